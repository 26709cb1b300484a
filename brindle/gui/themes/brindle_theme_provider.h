#ifndef BRINDLE_GUI_THEMES_BRINDLE_THEME_PROVIDER_H_
#define BRINDLE_GUI_THEMES_BRINDLE_THEME_PROVIDER_H_

#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>

#include "base/basictypes.h"
#include "brindle/gui/themes/theme_image.h"

class ThemeImageWarmup;

// The program's images by integer resource id and its UI fonts. The program
// root owns the program's one (brindle/shell/program_root.h) and hands it
// down: pages through their PageContext, views and kit controls through
// their constructors, painters as a parameter. UI thread only. Code names images by their
// constants (brindle/gui/themes/theme_constants.h) and asks GetImage.
//
// Images live in the Qt resource ":/theme/<id>.png". Each is decoded once and
// kept for the life of the provider; a missing id is logged once and answers
// an empty image (never null), which every painter tolerates.
//
// High density screens: every image also has a drawing at twice the size,
// ":/theme/<id>@2x.png". Code keeps laying out with the 1x image GetImage
// answers (its sizes are the logical ones) and paints through the theme
// painters (brindle/gui/paint_utils.h), which take the 2x twin, with its
// device pixel ratio set to 2, where the painter's device is denser than 1x.
// A part cut from a theme image with CopyPart keeps its twin too.
//
// Fonts: the UI faces 微软雅黑 and 宋体 are rare on Linux, so each font walks a
// fallback list and takes the first installed face, else the application's
// default font.
class BrindleThemeProvider {
 public:
  // Lists the installed font families (the font database by default).
  typedef std::function<QStringList()> FontFamilyLister;

  // `lister` replaces the font database and `dpi` (when positive) the
  // screen's vertical pixels per inch (tests); the program's takes neither.
  explicit BrindleThemeProvider(FontFamilyLister lister = FontFamilyLister(), int dpi = 0);
  ~BrindleThemeProvider();

  // The image for `id`; an empty image when there is none.
  const QImage* GetBitmapNamed(int id);
  // The same for a theme constant; kNoThemeImage answers an empty image
  // without logging.
  const QImage* GetImage(const ThemeImage& image);
  // The image as a pixmap ready for drawing, converted once: a theme image
  // loads as plain ARGB, which the painter would convert at every drawing.
  // Empty when there is none. Needs the GUI application.
  const QPixmap& GetPixmap(const ThemeImage& image);
  // Whether the resources hold an image for `id` (without logging).
  static bool HasImage(int id);
  // The 1x drawing of `id` read from the resources, as GetBitmapNamed reads
  // it; null when there is none. Any thread.
  static QImage DecodeImage(int id);
  // Images decoded beforehand on another thread (not owned; null: none).
  // GetBitmapNamed takes an image from it before decoding one itself. Set
  // before the first image is asked for; it must outlive the provider or be
  // set to null first.
  void SetImageWarmup(ThemeImageWarmup* warmup) { warmup_ = warmup; }
  // The 2x drawing of `id` (device pixel ratio 2); an empty image when there
  // is none or it is not twice the 1x size.
  const QImage* GetBitmapNamedAt2x(int id);

  // The twin drawn at twice the density of `image`, an image GetImage (or
  // GetBitmapNamed) answered or a part CopyPart cut from one; null for any
  // other image, or when the twin is missing.
  const QImage* HiDpiTwin(const QImage& image);
  // The `rect` part of `image` (QImage::copy), whose twin is the matching
  // part of `image`'s twin, cut when HiDpiTwin first asks for it.
  QImage CopyPart(const QImage& image, const QRect& rect);
  // `image` for a painter whose device has `device_pixel_ratio`: its twin
  // above 1x when there is one, else `image` itself.
  const QImage& ForPixelRatio(const QImage& image, qreal device_pixel_ratio);
  // GetPixmap at a device pixel ratio: the twin's pixmap (ratio 2) above 1x.
  const QPixmap& GetPixmap(const ThemeImage& image, qreal device_pixel_ratio);

  // The image as an icon with both drawings; null when there is none.
  QIcon GetIcon(const ThemeImage& image);

  // Tests: every 1x image loaded from now on is painted over in `marker`
  // wherever it is not transparent (0 ends it). A screen at 2x that paints
  // only twins then shows no marker colour; any marker pixel is a 1x image
  // blown up.
  void SetOneXMarkerForTesting(QRgb marker);

  // The theme-provider answers the program does not use: no colours, no
  // display properties, no custom images, no raw data; the program draws
  // its own window frame.
  QColor GetColor(int id) const { return QColor::fromRgba(0); }
  bool GetDisplayProperty(int id, int* result) const { return false; }
  bool ShouldUseNativeFrame() const { return false; }
  bool HasCustomImage(int id) const { return false; }
  QByteArray GetRawData(int id) const { return QByteArray(); }

  // `points` at `dpi` pixels per inch, rounded like MulDiv(points, dpi, 72).
  static int PointsToPixels(int points, int dpi);

  // A new font: `face` at `points` on this screen, bold or normal weight.
  QFont CreateFont(const QString& face, int points, bool bold) const;

  // Whether a font family of that name is installed; each face is looked up
  // once per provider.
  bool IsFontInstalled(const QString& face);

  // 微软雅黑 9 points, else 宋体, Noto Sans CJK SC, WenQuanYi Micro Hei, else
  // the default font at 9 points. Chosen on the first call.
  const QFont& GetDefaultFont();
  // The same, bold.
  const QFont& GetDefaultBoldFont();
  // 宋体 9 points, else Noto Sans CJK SC, WenQuanYi Micro Hei, else the
  // application's default font.
  const QFont& GetSimSunFont();
  // The system's message font.
  const QFont& GetMessageFont();
  // The hand cursor shown over enabled buttons.
  const QCursor& GetHandCursor();

  // --- Page fonts ---
  // A new font of the UI faces (微软雅黑, else 宋体, Noto Sans CJK SC, WenQuanYi
  // Micro Hei, else the application's default font) at `points`, bold or
  // normal weight. Pages keep what they make.
  QFont CreateUiFont(int points, bool bold);

  // The screen's vertical pixels per logical inch (96 without a screen).
  int dpi() const;
  // How many times the font families were listed (tests).
  int font_list_count() const { return font_list_count_; }
  // How many 2x drawings were decoded (tests).
  int twins_decoded() const { return twins_decoded_; }

 private:
  // The first installed face of `faces`, or an empty string.
  QString FirstInstalled(const QStringList& faces);
  QFont MakeUiFont(bool bold);

  FontFamilyLister lister_;
  int dpi_;
  ThemeImageWarmup* warmup_ = nullptr;
  int font_list_count_ = 0;
  int twins_decoded_ = 0;
  // Where a 1x image or part came from: its id and its rectangle in the
  // image (the whole image for GetImage's, and `part` false).
  struct Origin {
    int id = 0;
    QRect rect;
    bool part = false;
  };
  std::map<int, QImage> images_;
  std::map<int, QImage> images_2x_;
  std::map<int, QPixmap> pixmaps_;
  std::map<int, QPixmap> pixmaps_2x_;
  // By QImage::cacheKey, which copies sharing the data keep.
  std::map<qint64, Origin> origins_;
  std::map<qint64, QImage> part_twins_;
  QRgb one_x_marker_ = 0;
  std::map<QString, bool> installed_fonts_;
  std::unique_ptr<QFont> default_font_;
  std::unique_ptr<QFont> default_bold_font_;
  std::unique_ptr<QFont> simsun_font_;
  std::unique_ptr<QFont> message_font_;
  std::unique_ptr<QCursor> hand_cursor_;

  DISALLOW_COPY_AND_ASSIGN(BrindleThemeProvider);
};

#endif  // BRINDLE_GUI_THEMES_BRINDLE_THEME_PROVIDER_H_
