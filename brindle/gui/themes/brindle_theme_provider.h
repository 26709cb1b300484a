#ifndef BRINDLE_GUI_THEMES_BRINDLE_THEME_PROVIDER_H_
#define BRINDLE_GUI_THEMES_BRINDLE_THEME_PROVIDER_H_

#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "base/basictypes.h"
#include "brindle/gui/themes/theme_image.h"

// The program's images by integer resource id and its UI fonts. One
// process-wide instance, UI thread only. Code names images by their
// constants (brindle/gui/themes/theme_constants.h) and asks GetImage.
//
// Images live in the Qt resource ":/theme/<id>.png". Each is decoded once and
// kept for the life of the provider; a missing id is logged once and answers
// an empty image (never null), which every painter tolerates.
//
// Fonts: the UI faces 微软雅黑 and 宋体 are rare on Linux, so each font walks a
// fallback list and takes the first installed face, else the application's
// default font.
class BrindleThemeProvider {
 public:
  // Lists the installed font families (the font database by default).
  typedef std::function<QStringList()> FontFamilyLister;

  static BrindleThemeProvider* GetInstance();

  // A provider of its own, for tests: `lister` replaces the font database
  // and `dpi` (when positive) the screen's vertical pixels per inch.
  explicit BrindleThemeProvider(FontFamilyLister lister = FontFamilyLister(),
                                int dpi = 0);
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

 private:
  // The first installed face of `faces`, or an empty string.
  QString FirstInstalled(const QStringList& faces);
  QFont MakeUiFont(bool bold);

  FontFamilyLister lister_;
  int dpi_;
  int font_list_count_ = 0;
  std::map<int, QImage> images_;
  std::map<int, QPixmap> pixmaps_;
  std::map<QString, bool> installed_fonts_;
  std::unique_ptr<QFont> default_font_;
  std::unique_ptr<QFont> default_bold_font_;
  std::unique_ptr<QFont> simsun_font_;
  std::unique_ptr<QFont> message_font_;
  std::unique_ptr<QCursor> hand_cursor_;

  DISALLOW_COPY_AND_ASSIGN(BrindleThemeProvider);
};

#endif  // BRINDLE_GUI_THEMES_BRINDLE_THEME_PROVIDER_H_
