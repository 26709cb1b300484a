#ifndef BRINDLE_GUI_PAINT_UTILS_H_
#define BRINDLE_GUI_PAINT_UTILS_H_

#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QtGlobal>

class BrindleThemeProvider;
class QBrush;
class QImage;
class QMargins;
class QPainter;
class QPixmap;
class QPoint;
struct ThemeImage;

// What a paint can change, so that painters of many parts (a tile, a frame,
// a bar's track) leave out the parts a repaint does not reach: a scroll
// repaints only the band that comes into view, and every part drawn outside
// it costs its set-up for nothing.
//
// The bounds, in `painter`'s logical coordinates, of the area the current
// paint can change: the region the paint was asked for (the paint engine's
// system clip, which a widget's paint and QWidget::render set) within the
// painter's own clip. A painter with neither (a picture painted whole)
// reaches everything; an inactive or null one nothing.
QRect PaintedBounds(QPainter* painter);
// Whether something drawn within `rect` (logical) can show in the current
// paint.
bool PaintReaches(QPainter* painter, const QRect& rect);

// Painters for theme images. Every painter returns at once when the canvas is
// null or the image is empty. "Tiled" parts repeat the source part from the
// target's top-left corner and are clipped at the target rectangle; caps and
// corners are drawn unscaled.
//
// Image strips hold `frame_count` frames side by side, each
// strip width / frame_count pixels wide and as high as the strip.
//
// Every painter of theme images takes the theme provider first: the one the
// painting control was handed, which loaded the images it paints. On a
// device denser than 1x (a HiDPI screen) it draws that provider's 2x twin of
// a theme image, or of a part cut with BrindleThemeProvider::CopyPart, at
// the image's logical size; any other image (one another provider loaded
// among them) is drawn as it is. Theme images are always drawn through
// these.
//
// The overloads taking a ThemeImage constant (theme_constants.h) paint the
// provider's image with the constant's insets and frame count (UI thread
// only, like the provider).

// Draws `bitmap` into (x, y, width, height) keeping the corners at their size
// and tiling the edges and, with `fill_centre`, the centre. Insets are given in
// the order left, right, top, bottom.
void PaintNinePart(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap, int x,
                   int y, int width, int height, int left, int right, int top, int bottom,
                   bool fill_centre);

// The same with the insets as margins.
void PaintNinePart(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap,
                   const QRect& rect, const QMargins& insets, bool fill_centre);
// A theme image nine-part over `rect` with its insets.
void PaintNinePart(BrindleThemeProvider& theme, QPainter* canvas, const ThemeImage& image,
                   const QRect& rect, bool fill_centre = true);

// PaintNinePart without the centre.
void PaintNinePartBorder(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap, int x,
                         int y, int width, int height, int left, int right, int top, int bottom);

// A horizontal bar: the left cap, the tiled middle and the right cap.
// A `height` of 0 means the bitmap's own height.
void PaintThreePartH(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap, int x,
                     int y, int width, int height, int left_cap, int right_cap);
// A theme image as a three-part bar over `rect`, its left and right insets
// being the caps.
void PaintThreePartH(BrindleThemeProvider& theme, QPainter* canvas, const ThemeImage& image,
                     const QRect& rect);

// Frame `frame_index` of the strip, unscaled at (x, y). An index outside the
// strip draws nothing.
void PaintStripFrame(BrindleThemeProvider& theme, QPainter* canvas, const QImage& strip, int x,
                     int y, int frame_count, int frame_index);
// Frame `frame_index` of a theme image's strip, unscaled at `point`.
void PaintStripFrame(BrindleThemeProvider& theme, QPainter* canvas, const ThemeImage& image,
                     const QPoint& point, int frame_index);

// One frame of the strip as a horizontal three-part bar at (0, 0), `width`
// wide and as high as the strip. Caps wider than the frame are cut to it, so
// that a neighbouring frame never shows.
void PaintStripFrameThreePartH(BrindleThemeProvider& theme, QPainter* canvas, const QImage& strip,
                               int width, int frame_count, int frame_index, int left_cap,
                               int right_cap);

// One frame of the strip as a vertical three-part bar at (0, 0), one frame
// wide and `height` high.
void PaintStripFrameThreePartV(BrindleThemeProvider& theme, QPainter* canvas, const QImage& strip,
                               int height, int frame_count, int frame_index, int top_cap,
                               int bottom_cap);

// The image unscaled at `point` (its logical size).
void DrawThemeImage(BrindleThemeProvider& theme, QPainter* canvas, const QPoint& point,
                    const QImage& image);
// The `source` part of the image (in its 1x pixels; all of it when null)
// scaled into `target`.
void DrawThemeImage(BrindleThemeProvider& theme, QPainter* canvas, const QRect& target,
                    const QImage& image, const QRect& source = QRect());
// The image repeated over `target` from its top-left corner.
void TileThemeImage(BrindleThemeProvider& theme, QPainter* canvas, const QRect& target,
                    const QImage& image);
void TileThemeImage(BrindleThemeProvider& theme, QPainter* canvas, const QRect& target,
                    const ThemeImage& image);
// The image's pixmap, converted once by the theme provider (the 2x one on a
// denser device), scaled into `target`, or unscaled at `point`: for items
// painted often, such as the grid's tiles.
void DrawThemePixmap(BrindleThemeProvider& theme, QPainter* canvas, const QRect& target,
                     const ThemeImage& image);
void DrawThemePixmap(BrindleThemeProvider& theme, QPainter* canvas, const QPoint& point,
                     const ThemeImage& image);

// Draws `pixmap` scaled into `target`, as canvas->drawPixmap(target, pixmap)
// does and with the same pixels. A pixmap drawn unscaled (one of its pixels
// on one device pixel, as a tile's picture or frame is at any density) and
// taller than a few dozen lines is drawn as horizontal bands of whole device
// lines: Qt's raster engine hands a blend of more than about a hundred lines
// to its thread pool and waits for the pool, which on a busy machine costs
// more than the blend itself. Any other pixmap is drawn whole.
void DrawPixmapInBands(QPainter* canvas, const QRect& target, const QPixmap& pixmap);
// The same for a pixmap whose middle, inside the logical `frame` insets, is
// wholly transparent (a tile's frame): drawn unscaled under the usual
// composition, the middle changes no pixel and is left out, and only the
// four sides are blended. Drawn any other way it is drawn whole.
void DrawPixmapInBands(QPainter* canvas, const QRect& target, const QPixmap& pixmap,
                       const QMargins& frame);
// The same for the `source` part of `image`, as canvas->drawImage(target,
// image, source) draws it: a picture one of whose pixels lands on one device
// pixel is blitted from the image as it is, in bands, with no copy made.
void DrawImageInBands(QPainter* canvas, const QRect& target, const QImage& image,
                      const QRect& source);

// What a pixmap made from the `part` of an image is kept under in the
// pixmap cache: which maker made it, the image's cache key (a new image has
// a new key), the part, and what else the pixmap depends on (the size it
// was scaled to, its device pixel ratio). Numbers, so that a paint that
// finds its pixmap formats no text.
struct PartPixmapId {
  enum Maker { PART, TILE };
  Maker maker = PART;
  qint64 image = 0;
  QRect part;
  QSize size;
  qreal ratio = 0;

  bool operator==(const PartPixmapId& other) const {
    return maker == other.maker && image == other.image && part == other.part &&
           size == other.size && ratio == other.ratio;
  }
};
size_t qHash(const PartPixmapId& id, size_t seed = 0);
// The pixmap kept under `id`, if the cache still holds it (UI thread only).
bool FindPartPixmap(const PartPixmapId& id, QPixmap* pixmap);
// Keeps `pixmap` under `id` in the pixmap cache, which may drop it at any
// time to stay within its limit.
void KeepPartPixmap(const PartPixmapId& id, const QPixmap& pixmap);

// Fills `target` with `brush` in bands of a few lines, for the same reason:
// a fill of more than about a hundred lines (of spans: under a clip region
// every rectangle of a line is one) would be handed to the pool. Only the
// part the current paint reaches is filled (PaintedBounds).
void FillInBands(QPainter* canvas, const QRect& target, const QBrush& brush);

// Whether the theme image, and its 2x twin if it has one, is all one opaque
// colour, and which (a plain fill kept as an image, such as the pages'
// background).
bool IsPlainThemeImage(BrindleThemeProvider& theme, const ThemeImage& image, QRgb* color);

// Whether the theme image has insets and, inside them, a middle of wholly
// transparent pixels, in its 2x twin too if it has one (a tile's frame):
// such an image is drawn without its middle. Looked at once per image.
bool TransparentMiddle(BrindleThemeProvider& theme, const ThemeImage& image);

#endif  // BRINDLE_GUI_PAINT_UTILS_H_
