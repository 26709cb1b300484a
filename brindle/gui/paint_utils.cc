#include "brindle/gui/paint_utils.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QHash>
#include <QImage>
#include <QMargins>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QTransform>

#include "brindle/gui/paint_record.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_image.h"

namespace {

// The `source` part of `bitmap` as a pixmap in the painting format,
// converted at its first paint and kept in the pixmap cache (keyed by the
// image's cache key and the part): an image drawn as it was loaded (not
// premultiplied) would be converted again at every paint. `ratio`, when not
// 0, is the pixmap's device pixel ratio (else the image's).
QPixmap PartPixmap(const QImage& bitmap, const QRect& source, qreal ratio = 0) {
  PartPixmapId id;
  id.maker = PartPixmapId::PART;
  id.image = bitmap.cacheKey();
  id.part = source;
  id.ratio = ratio;
  QPixmap pixmap;
  if (!FindPartPixmap(id, &pixmap)) {
    pixmap = QPixmap::fromImage(source == bitmap.rect() ? bitmap : bitmap.copy(source));
    if (ratio > 0) pixmap.setDevicePixelRatio(ratio);
    KeepPartPixmap(id, pixmap);
  }
  return pixmap;
}

qreal PixelRatio(QPainter* canvas) {
  QPaintDevice* device = canvas->device();
  return device ? device->devicePixelRatio() : 1.0;
}

// `theme`'s 2x twin of `bitmap` when `canvas` is denser than 1x and there
// is one, else null.
const QImage* TwinFor(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap) {
  if (PixelRatio(canvas) <= 1.0) return nullptr;
  return theme.HiDpiTwin(bitmap);
}

QRect Doubled(const QRect& rect) {
  return QRect(rect.x() * 2, rect.y() * 2, rect.width() * 2, rect.height() * 2);
}

// Qt's raster engine hands a fill of more than about a hundred lines of
// spans to its thread pool and waits for the pool to finish. On a busy
// machine that wait (for pool threads to get a core) costs more than the
// fill itself, and a page paints two tall fills per frame (its background
// and the scroll bar's track). Bands of this many logical lines (twice as
// many device lines at 2x, and room for a few spans per line under a
// clip region) are filled on the painting thread.
const int kFillBandLines = 16;

// The most device lines of a pixmap blended in one call, for the same
// reason: well under the hundred where the raster engine turns to its pool,
// with room for a few spans per line under a clip region.
const int kPixmapBandRows = 32;

bool IsWholeNumber(qreal value) { return std::abs(value - std::round(value)) < 1e-6; }

// Whether every pixel of the `source` part of `bitmap` is `*color`, one
// opaque colour (a plain fill, such as a page's background, kept as an
// image); looked at once per image and part (UI thread only, like the theme
// provider).
bool IsPlainPart(const QImage& bitmap, const QRect& source, QRgb* color) {
  static QHash<PartPixmapId, QRgb>* const plain = new QHash<PartPixmapId, QRgb>();
  PartPixmapId key;
  key.image = bitmap.cacheKey();
  key.part = source;
  auto found = plain->constFind(key);
  if (found == plain->constEnd()) {
    // Images made while the program runs have keys of their own: the
    // record stays small.
    if (plain->size() >= 4096) plain->clear();
    // 0 (transparent) stands for "not plain".
    QRgb first = 0;
    if (!source.isEmpty() && bitmap.rect().contains(source)) {
      first = bitmap.pixel(source.topLeft());
      for (int y = source.top(); y <= source.bottom() && first; ++y) {
        for (int x = source.left(); x <= source.right(); ++x) {
          if (bitmap.pixel(x, y) != first) {
            first = 0;
            break;
          }
        }
      }
      if (qAlpha(first) != 255) first = 0;
    }
    found = plain->insert(key, first);
  }
  *color = found.value();
  return *color != 0;
}

// Repeats the `source` part of `bitmap` over `target`, starting at the
// target's top-left corner.
void TileImage(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap,
               const QRect& source, const QRect& target) {
  if (source.isEmpty() || target.isEmpty()) return;
  const QImage* twin = TwinFor(theme, canvas, bitmap);
  // A part of one opaque colour is a plain fill, which the raster engine
  // sets without blending a pattern.
  QRgb color = 0;
  if (twin ? IsPlainPart(*twin, Doubled(source), &color) : IsPlainPart(bitmap, source, &color)) {
    FillInBands(canvas, target, QBrush(QColor::fromRgba(color)));
    return;
  }
  if (twin) {
    // The twin's pixels at half a logical pixel each: the brush scales a
    // pixmap taken at ratio 1.
    const QPixmap part = PartPixmap(*twin, Doubled(source), 1);
    if (part.isNull()) return;
    QBrush brush(part);
    brush.setTransform(QTransform::fromTranslate(target.x(), target.y()).scale(0.5, 0.5));
    FillInBands(canvas, target, brush);
    return;
  }
  const QPixmap part = PartPixmap(bitmap, source);
  if (part.isNull()) return;
  QBrush brush(part);
  brush.setTransform(QTransform::fromTranslate(target.x(), target.y()));
  FillInBands(canvas, target, brush);
}

// Draws the `source` part of `bitmap` unscaled at (x, y).
void DrawPart(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap,
              const QRect& source, int x, int y) {
  if (source.isEmpty()) return;
  if (const QImage* twin = TwinFor(theme, canvas, bitmap)) {
    // At 2x each twin pixel is a device pixel: the part is drawn from a
    // pixmap converted once. At other densities the twin is scaled, from
    // the whole image as before.
    if (PixelRatio(canvas) == 2.0)
      canvas->drawPixmap(QPoint(x, y), PartPixmap(*twin, Doubled(source), 2.0));
    else
      canvas->drawImage(QRect(QPoint(x, y), source.size()), *twin, Doubled(source));
    return;
  }
  canvas->drawPixmap(QPoint(x, y), PartPixmap(bitmap, bitmap.rect()), source);
}

bool CanPaint(QPainter* canvas, const QImage& bitmap) {
  return canvas && !bitmap.isNull() && bitmap.width() > 0 && bitmap.height() > 0;
}

}  // namespace

QRect PaintedBounds(QPainter* painter) {
  if (!painter || !painter->isActive()) return QRect();
  // Far beyond any device, yet clear of overflow when moved or mapped.
  const int far = 1 << 24;
  QRectF bounds(-far, -far, 2 * far, 2 * far);
  const QPaintEngine* engine = painter->paintEngine();
  const QRegion asked = engine ? engine->systemClip() : QRegion();
  if (!asked.isEmpty()) {
    // The system clip is in the device's pixels.
    bool invertible = false;
    const QTransform to_logical = painter->deviceTransform().inverted(&invertible);
    if (invertible) bounds = to_logical.mapRect(QRectF(asked.boundingRect()));
  }
  if (painter->hasClipping()) bounds &= painter->clipBoundingRect();
  return bounds.toAlignedRect();
}

bool PaintReaches(QPainter* painter, const QRect& rect) {
  return PaintedBounds(painter).intersects(rect);
}

size_t qHash(const PartPixmapId& id, size_t seed) {
  return qHashMulti(seed, static_cast<int>(id.maker), id.image, id.part.x(), id.part.y(),
                    id.part.width(), id.part.height(), id.size.width(), id.size.height(), id.ratio);
}

namespace {

// The pixmap cache's handles of the part pixmaps (UI thread only).
QHash<PartPixmapId, QPixmapCache::Key>& PartPixmapKeys() {
  static QHash<PartPixmapId, QPixmapCache::Key>* const keys =
      new QHash<PartPixmapId, QPixmapCache::Key>();
  return *keys;
}

// Handles of pixmaps the cache has dropped go once the record holds this
// many (a new picture has a new id; the old ones' pixmaps age out).
const qsizetype kPartPixmapKeysToSweep = 4096;

}  // namespace

bool FindPartPixmap(const PartPixmapId& id, QPixmap* pixmap) {
  QHash<PartPixmapId, QPixmapCache::Key>& keys = PartPixmapKeys();
  auto found = keys.find(id);
  if (found == keys.end()) return false;
  if (QPixmapCache::find(found.value(), pixmap)) return true;
  keys.erase(found);
  return false;
}

void KeepPartPixmap(const PartPixmapId& id, const QPixmap& pixmap) {
  QHash<PartPixmapId, QPixmapCache::Key>& keys = PartPixmapKeys();
  auto found = keys.find(id);
  if (found != keys.end() && QPixmapCache::replace(found.value(), pixmap)) return;
  if (keys.size() >= kPartPixmapKeysToSweep) {
    keys.removeIf([](const auto& entry) { return !entry.value().isValid(); });
    // Still full of pixmaps the cache holds: they go, and the record starts
    // again.
    if (keys.size() >= kPartPixmapKeysToSweep) {
      for (const QPixmapCache::Key& key : std::as_const(keys)) QPixmapCache::remove(key);
      keys.clear();
    }
  }
  keys.insert(id, QPixmapCache::insert(pixmap));
}

void PaintNinePart(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap, int x,
                   int y, int width, int height, int left, int right, int top, int bottom,
                   bool fill_centre) {
  if (!CanPaint(canvas, bitmap)) return;
  // Without insets it is a plain fill, whose edges are no part of it.
  const bool plain = !left && !right && !top && !bottom;
  RecordPaintedImage(canvas, QRect(x, y, width, height), bitmap, bitmap.rect(),
                     plain ? PaintedImage::TILE : PaintedImage::STRETCH);
  const int sw = bitmap.width();
  const int sh = bitmap.height();
  const int smw = std::max(sw - left - right, 0);
  const int tmw = std::max(width - left - right, 0);
  const int smh = std::max(sh - top - bottom, 0);
  const int tmh = std::max(height - top - bottom, 0);

  if (fill_centre && smw && tmw && smh && tmh) {
    TileImage(theme, canvas, bitmap, QRect(left, top, smw, smh),
              QRect(x + left, y + top, tmw, tmh));
  }
  if (smw && tmw) {
    if (top > 0) {
      TileImage(theme, canvas, bitmap, QRect(left, 0, smw, top), QRect(x + left, y, tmw, top));
    }
    if (bottom > 0) {
      TileImage(theme, canvas, bitmap, QRect(left, top + smh, smw, bottom),
                QRect(x + left, y + top + tmh, tmw, bottom));
    }
  }
  if (smh && tmh) {
    if (left > 0) {
      TileImage(theme, canvas, bitmap, QRect(0, top, left, smh), QRect(x, y + top, left, tmh));
    }
    if (right > 0) {
      TileImage(theme, canvas, bitmap, QRect(left + smw, top, right, smh),
                QRect(x + left + tmw, y + top, right, tmh));
    }
  }
  if (top > 0 && left > 0) DrawPart(theme, canvas, bitmap, QRect(0, 0, left, top), x, y);
  if (top > 0 && right > 0)
    DrawPart(theme, canvas, bitmap, QRect(left + smw, 0, right, top), x + left + tmw, y);
  if (bottom > 0 && left > 0) {
    DrawPart(theme, canvas, bitmap, QRect(0, top + smh, left, bottom), x, y + top + tmh);
  }
  if (bottom > 0 && right > 0) {
    DrawPart(theme, canvas, bitmap, QRect(left + smw, top + smh, right, bottom), x + left + tmw,
             y + top + tmh);
  }
}

void PaintNinePartBorder(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap, int x,
                         int y, int width, int height, int left, int right, int top, int bottom) {
  PaintNinePart(theme, canvas, bitmap, x, y, width, height, left, right, top, bottom, false);
}

void PaintThreePartH(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap, int x,
                     int y, int width, int height, int left_cap, int right_cap) {
  if (!CanPaint(canvas, bitmap)) return;
  const int h = height ? height : bitmap.height();
  RecordPaintedImage(canvas, QRect(x, y, width, h), bitmap, bitmap.rect(), PaintedImage::STRETCH);
  const int smw = std::max(bitmap.width() - left_cap - right_cap, 0);
  const int tmw = std::max(width - left_cap - right_cap, 0);
  if (smw && tmw) {
    TileImage(theme, canvas, bitmap, QRect(left_cap, 0, smw, h), QRect(x + left_cap, y, tmw, h));
  }
  if (left_cap) DrawPart(theme, canvas, bitmap, QRect(0, 0, left_cap, h), x, y);
  if (right_cap) {
    DrawPart(theme, canvas, bitmap, QRect(left_cap + smw, 0, right_cap, h), x + width - right_cap,
             y);
  }
}

void PaintStripFrame(BrindleThemeProvider& theme, QPainter* canvas, const QImage& strip, int x,
                     int y, int frame_count, int frame_index) {
  if (!CanPaint(canvas, strip) || frame_count <= 0) return;
  if (frame_index < 0 || frame_index >= frame_count) return;
  const int fw = strip.width() / frame_count;
  const QRect frame(frame_index * fw, 0, fw, strip.height());
  RecordPaintedImage(canvas, QRect(QPoint(x, y), frame.size()), strip, frame,
                     PaintedImage::PICTURE);
  DrawPart(theme, canvas, strip, frame, x, y);
}

void PaintStripFrameThreePartH(BrindleThemeProvider& theme, QPainter* canvas, const QImage& strip,
                               int width, int frame_count, int frame_index, int left_cap,
                               int right_cap) {
  if (!CanPaint(canvas, strip) || frame_count <= 0) return;
  if (frame_index < 0 || frame_index >= frame_count) return;
  const int fw = strip.width() / frame_count;
  const int fx = frame_index * fw;
  const int h = strip.height();
  RecordPaintedImage(canvas, QRect(0, 0, width, h), strip, QRect(fx, 0, fw, h),
                     PaintedImage::STRETCH);
  left_cap = std::clamp(left_cap, 0, fw);
  right_cap = std::clamp(right_cap, 0, fw - left_cap);
  const int smw = std::max(fw - left_cap - right_cap, 0);
  const int tmw = std::max(width - left_cap - right_cap, 0);
  if (smw && tmw) {
    TileImage(theme, canvas, strip, QRect(fx + left_cap, 0, smw, h), QRect(left_cap, 0, tmw, h));
  }
  DrawPart(theme, canvas, strip, QRect(fx, 0, left_cap, h), 0, 0);
  DrawPart(theme, canvas, strip, QRect(fx + left_cap + smw, 0, right_cap, h), width - right_cap, 0);
}

void PaintStripFrameThreePartV(BrindleThemeProvider& theme, QPainter* canvas, const QImage& strip,
                               int height, int frame_count, int frame_index, int top_cap,
                               int bottom_cap) {
  if (!CanPaint(canvas, strip) || frame_count <= 0) return;
  if (frame_index < 0 || frame_index >= frame_count) return;
  const int fw = strip.width() / frame_count;
  const int fx = frame_index * fw;
  const int sh = strip.height();
  RecordPaintedImage(canvas, QRect(0, 0, fw, height), strip, QRect(fx, 0, fw, sh),
                     PaintedImage::STRETCH);
  top_cap = std::clamp(top_cap, 0, sh);
  bottom_cap = std::clamp(bottom_cap, 0, sh - top_cap);
  const int smh = std::max(sh - top_cap - bottom_cap, 0);
  const int tmh = std::max(height - top_cap - bottom_cap, 0);
  if (smh && tmh) {
    TileImage(theme, canvas, strip, QRect(fx, top_cap, fw, smh), QRect(0, top_cap, fw, tmh));
  }
  DrawPart(theme, canvas, strip, QRect(fx, 0, fw, top_cap), 0, 0);
  DrawPart(theme, canvas, strip, QRect(fx, top_cap + smh, fw, bottom_cap), 0, height - bottom_cap);
}

void PaintNinePart(BrindleThemeProvider& theme, QPainter* canvas, const QImage& bitmap,
                   const QRect& rect, const QMargins& insets, bool fill_centre) {
  PaintNinePart(theme, canvas, bitmap, rect.x(), rect.y(), rect.width(), rect.height(),
                insets.left(), insets.right(), insets.top(), insets.bottom(), fill_centre);
}

void PaintNinePart(BrindleThemeProvider& theme, QPainter* canvas, const ThemeImage& image,
                   const QRect& rect, bool fill_centre) {
  PaintNinePart(theme, canvas, *theme.GetImage(image), rect, image.insets, fill_centre);
}

void PaintThreePartH(BrindleThemeProvider& theme, QPainter* canvas, const ThemeImage& image,
                     const QRect& rect) {
  PaintThreePartH(theme, canvas, *theme.GetImage(image), rect.x(), rect.y(), rect.width(),
                  rect.height(), image.insets.left(), image.insets.right());
}

void PaintStripFrame(BrindleThemeProvider& theme, QPainter* canvas, const ThemeImage& image,
                     const QPoint& point, int frame_index) {
  PaintStripFrame(theme, canvas, *theme.GetImage(image), point.x(), point.y(), image.frames,
                  frame_index);
}

void DrawThemeImage(BrindleThemeProvider& theme, QPainter* canvas, const QPoint& point,
                    const QImage& image) {
  if (!CanPaint(canvas, image)) return;
  RecordPaintedImage(canvas, QRect(point, image.size()), image, image.rect(),
                     PaintedImage::PICTURE);
  DrawPart(theme, canvas, image, image.rect(), point.x(), point.y());
}

void DrawThemeImage(BrindleThemeProvider& theme, QPainter* canvas, const QRect& target,
                    const QImage& image, const QRect& source) {
  if (!CanPaint(canvas, image) || target.isEmpty()) return;
  const QRect part = source.isNull() ? image.rect() : source;
  if (part.isEmpty()) return;
  RecordPaintedImage(canvas, target, image, part,
                     target.size() == part.size() ? PaintedImage::PICTURE : PaintedImage::STRETCH);
  if (const QImage* twin = TwinFor(theme, canvas, image)) {
    canvas->drawImage(target, *twin, Doubled(part));
    return;
  }
  canvas->drawImage(target, image, part);
}

void TileThemeImage(BrindleThemeProvider& theme, QPainter* canvas, const QRect& target,
                    const QImage& image) {
  if (!CanPaint(canvas, image)) return;
  RecordPaintedImage(canvas, target, image, image.rect(), PaintedImage::TILE);
  TileImage(theme, canvas, image, image.rect(), target);
}

void TileThemeImage(BrindleThemeProvider& theme, QPainter* canvas, const QRect& target,
                    const ThemeImage& image) {
  TileThemeImage(theme, canvas, target, *theme.GetImage(image));
}

void DrawThemePixmap(BrindleThemeProvider& theme, QPainter* canvas, const QRect& target,
                     const ThemeImage& image) {
  if (!canvas || target.isEmpty()) return;
  const QPixmap& pixmap = theme.GetPixmap(image, PixelRatio(canvas));
  if (pixmap.isNull()) return;
  if (GetPaintRecorder()) {
    const QImage* bitmap = theme.GetImage(image);
    RecordPaintedImage(
        canvas, target, *bitmap, bitmap->rect(),
        target.size() == bitmap->size() ? PaintedImage::PICTURE : PaintedImage::STRETCH);
  }
  if (!PaintReaches(canvas, target)) return;
  // A frame's transparent middle changes nothing where it is drawn.
  if (TransparentMiddle(theme, image))
    DrawPixmapInBands(canvas, target, pixmap, image.insets);
  else
    DrawPixmapInBands(canvas, target, pixmap);
}

void DrawThemePixmap(BrindleThemeProvider& theme, QPainter* canvas, const QPoint& point,
                     const ThemeImage& image) {
  const QImage* bitmap = theme.GetImage(image);
  if (!bitmap->isNull()) DrawThemePixmap(theme, canvas, QRect(point, bitmap->size()), image);
}

namespace {

// Whether `rows` rows of a picture `columns` wide drawn into `target` land
// one on each device line, starting on a whole line: a transform that only
// moves and scales (a drag image or a print may do more), the picture at
// its own size on the device. Only then do bands of rows meet on device
// lines.
bool DrawsUnscaled(QPainter* canvas, const QRect& target, int columns, int rows) {
  const QTransform& device = canvas->deviceTransform();
  const QRectF on_device = device.mapRect(QRectF(target));
  return device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
         std::abs(on_device.width() - columns) < 1e-6 &&
         std::abs(on_device.height() - rows) < 1e-6 && IsWholeNumber(on_device.left()) &&
         IsWholeNumber(on_device.top());
}

// Calls draw(target part, first row, row count) for each band of rows of a
// picture `rows` high drawn into `target`.
// Bands the current paint does not reach (a scroll repaints the strip that
// comes into view) are left out.
template <class Draw>
void ForEachBand(QPainter* canvas, const QRect& target, int rows, const Draw& draw) {
  const QRectF reached(PaintedBounds(canvas));
  const qreal lines_per_row = static_cast<qreal>(target.height()) / rows;
  for (int row = 0; row < rows; row += kPixmapBandRows) {
    const int count = std::min(kPixmapBandRows, rows - row);
    const QRectF part(target.x(), target.y() + row * lines_per_row, target.width(),
                      count * lines_per_row);
    if (reached.intersects(part)) draw(part, row, count);
  }
}

}  // namespace

void DrawPixmapInBands(QPainter* canvas, const QRect& target, const QPixmap& pixmap) {
  if (!canvas || target.isEmpty() || pixmap.isNull()) return;
  const int rows = pixmap.height();
  if (rows <= kPixmapBandRows || !DrawsUnscaled(canvas, target, pixmap.width(), rows)) {
    canvas->drawPixmap(target, pixmap);
    return;
  }
  ForEachBand(canvas, target, rows, [&](const QRectF& part, int row, int count) {
    canvas->drawPixmap(part, pixmap, QRectF(0, row, pixmap.width(), count));
  });
}

namespace {

// Draws the `source` pixels of `pixmap`, which is drawn unscaled into
// `target`, where they land, in bands of rows (those the paint reaches).
void DrawPixmapPartInBands(QPainter* canvas, const QRect& target, const QPixmap& pixmap,
                           const QRect& source) {
  if (source.isEmpty()) return;
  const QRectF reached(PaintedBounds(canvas));
  const qreal across = static_cast<qreal>(target.width()) / pixmap.width();
  const qreal down = static_cast<qreal>(target.height()) / pixmap.height();
  for (int row = source.top(); row <= source.bottom(); row += kPixmapBandRows) {
    const int count = std::min(kPixmapBandRows, source.bottom() + 1 - row);
    const QRectF part(target.x() + source.x() * across, target.y() + row * down,
                      source.width() * across, count * down);
    if (reached.intersects(part))
      canvas->drawPixmap(part, pixmap, QRectF(source.x(), row, source.width(), count));
  }
}

}  // namespace

void DrawPixmapInBands(QPainter* canvas, const QRect& target, const QPixmap& pixmap,
                       const QMargins& frame) {
  if (!canvas || target.isEmpty() || pixmap.isNull()) return;
  // The insets in the pixmap's pixels, whole ones only.
  const qreal ratio = pixmap.devicePixelRatio();
  const QMarginsF pixels = QMarginsF(frame) * ratio;
  const int left = qRound(pixels.left());
  const int top = qRound(pixels.top());
  const int right = qRound(pixels.right());
  const int bottom = qRound(pixels.bottom());
  const int columns = pixmap.width();
  const int rows = pixmap.height();
  const bool whole_insets = IsWholeNumber(pixels.left()) && IsWholeNumber(pixels.top()) &&
                            IsWholeNumber(pixels.right()) && IsWholeNumber(pixels.bottom());
  if (frame.isNull() || !whole_insets || left < 0 || top < 0 || right < 0 || bottom < 0 ||
      left + right >= columns || top + bottom >= rows ||
      canvas->compositionMode() != QPainter::CompositionMode_SourceOver ||
      !DrawsUnscaled(canvas, target, columns, rows)) {
    DrawPixmapInBands(canvas, target, pixmap);
    return;
  }
  const int middle = rows - top - bottom;
  DrawPixmapPartInBands(canvas, target, pixmap, QRect(0, 0, columns, top));
  DrawPixmapPartInBands(canvas, target, pixmap, QRect(0, top, left, middle));
  DrawPixmapPartInBands(canvas, target, pixmap, QRect(columns - right, top, right, middle));
  DrawPixmapPartInBands(canvas, target, pixmap, QRect(0, rows - bottom, columns, bottom));
}

void DrawImageInBands(QPainter* canvas, const QRect& target, const QImage& image,
                      const QRect& source) {
  if (!canvas || target.isEmpty() || image.isNull() || source.isEmpty()) return;
  const int rows = source.height();
  if (rows <= kPixmapBandRows || !DrawsUnscaled(canvas, target, source.width(), rows)) {
    canvas->drawImage(target, image, source);
    return;
  }
  ForEachBand(canvas, target, rows, [&](const QRectF& part, int row, int count) {
    canvas->drawImage(part, image, QRectF(source.x(), source.y() + row, source.width(), count));
  });
}

void FillInBands(QPainter* canvas, const QRect& target, const QBrush& brush) {
  if (!canvas) return;
  // A brush's pattern is anchored by its transform, not by the rectangle
  // filled: filling less of the target leaves the pixels filled the same.
  const QRect reached = target & PaintedBounds(canvas);
  for (int y = reached.top(); y <= reached.bottom(); y += kFillBandLines) {
    const int lines = std::min(kFillBandLines, reached.bottom() + 1 - y);
    canvas->fillRect(QRect(reached.left(), y, reached.width(), lines), brush);
  }
}

namespace {

// Whether every pixel of `image` inside `insets` (in its pixels) is wholly
// transparent.
bool IsTransparentInside(const QImage& image, const QMargins& insets) {
  const QRect middle = image.rect().marginsRemoved(insets);
  if (middle.isEmpty() || !image.hasAlphaChannel()) return false;
  for (int y = middle.top(); y <= middle.bottom(); ++y) {
    for (int x = middle.left(); x <= middle.right(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return false;
    }
  }
  return true;
}

}  // namespace

bool TransparentMiddle(BrindleThemeProvider& theme, const ThemeImage& image) {
  if (image.is_none() || image.insets.isNull()) return false;
  // Per theme image id and the image's pixels (UI thread only, like the
  // provider).
  static QHash<PartPixmapId, bool>* const known = new QHash<PartPixmapId, bool>();
  const QImage* bitmap = theme.GetImage(image);
  if (!bitmap || bitmap->isNull()) return false;
  // The part the middle: the image less its insets.
  PartPixmapId key;
  key.image = bitmap->cacheKey();
  key.part = bitmap->rect().marginsRemoved(image.insets);
  auto found = known->constFind(key);
  if (found != known->constEnd()) return found.value();
  bool transparent = IsTransparentInside(*bitmap, image.insets);
  if (transparent) {
    if (const QImage* twin = theme.HiDpiTwin(*bitmap))
      transparent = IsTransparentInside(*twin, image.insets * 2);
  }
  if (known->size() >= 4096) known->clear();
  known->insert(key, transparent);
  return transparent;
}

bool IsPlainThemeImage(BrindleThemeProvider& theme, const ThemeImage& image, QRgb* color) {
  const QImage* bitmap = theme.GetImage(image);
  if (!bitmap || bitmap->isNull() || !IsPlainPart(*bitmap, bitmap->rect(), color)) return false;
  const QImage* twin = theme.HiDpiTwin(*bitmap);
  QRgb twin_color = 0;
  return !twin || (IsPlainPart(*twin, twin->rect(), &twin_color) && twin_color == *color);
}
