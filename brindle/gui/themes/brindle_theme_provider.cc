#include "brindle/gui/themes/brindle_theme_provider.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include "base/logging.h"
#include "base/singleton.h"

// Registers the compiled-in theme images. Q_INIT_RESOURCE must be used outside
// any namespace; calling it keeps the resource in a static link.
static void InitThemeResources() { Q_INIT_RESOURCE(theme_images); }

namespace {

const int kUiFontPoints = 9;

QString ImagePath(int id) {
  return QStringLiteral(":/theme/%1.png").arg(id);
}

void EnsureResources() {
  static const bool initialised = (InitThemeResources(), true);
  (void)initialised;
}

QStringList DefaultFontFamilies() { return QFontDatabase::families(); }

QFont ApplicationFont() {
  if (QGuiApplication::instance()) return QGuiApplication::font();
  return QFont();
}

const QStringList& UiFaces() {
  static const QStringList faces = {
      QStringLiteral("微软雅黑"), QStringLiteral("宋体"),
      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
  return faces;
}

const QStringList& SimSunFaces() {
  static const QStringList faces = {QStringLiteral("宋体"),
                                    QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("WenQuanYi Micro Hei")};
  return faces;
}

}  // namespace

// static
BrindleThemeProvider* BrindleThemeProvider::GetInstance() {
  return Singleton<BrindleThemeProvider>::get();
}

BrindleThemeProvider::BrindleThemeProvider(FontFamilyLister lister, int dpi)
    : lister_(lister ? std::move(lister) : FontFamilyLister(DefaultFontFamilies)),
      dpi_(dpi) {
  EnsureResources();
}

BrindleThemeProvider::~BrindleThemeProvider() {}

const QImage* BrindleThemeProvider::GetBitmapNamed(int id) {
  auto it = images_.find(id);
  if (it != images_.end()) return &it->second;
  QImage image;
  if (!image.load(ImagePath(id)))
    LOG(ERROR) << "BrindleThemeProvider::GetBitmapNamed: no theme image " << id;
  return &images_.emplace(id, std::move(image)).first->second;
}

const QImage* BrindleThemeProvider::GetImage(const ThemeImage& image) {
  if (image.is_none()) return &images_[0];
  return GetBitmapNamed(image.id);
}

const QPixmap& BrindleThemeProvider::GetPixmap(const ThemeImage& image) {
  const int id = image.is_none() ? 0 : image.id;
  auto it = pixmaps_.find(id);
  if (it != pixmaps_.end()) return it->second;
  const QImage* bitmap = GetImage(image);
  QPixmap pixmap;
  if (!bitmap->isNull()) pixmap = QPixmap::fromImage(*bitmap);
  return pixmaps_.emplace(id, std::move(pixmap)).first->second;
}

// static
bool BrindleThemeProvider::HasImage(int id) {
  EnsureResources();
  return QFile::exists(ImagePath(id));
}

int BrindleThemeProvider::dpi() const {
  if (dpi_ > 0) return dpi_;
  if (QGuiApplication::instance()) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      int dpi = qRound(screen->logicalDotsPerInchY());
      if (dpi > 0) return dpi;
    }
  }
  return 96;
}

// static
int BrindleThemeProvider::PointsToPixels(int points, int dpi) {
  // MulDiv rounds half away from zero.
  long long product = static_cast<long long>(points) * dpi;
  long long half = 36;
  return static_cast<int>(product >= 0 ? (product + half) / 72
                                       : -((-product + half) / 72));
}

QFont BrindleThemeProvider::CreateFont(const QString& face, int points,
                                       bool bold) const {
  QFont font(face);
  int pixels = PointsToPixels(points, dpi());
  font.setPixelSize(pixels > 0 ? pixels : 1);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

bool BrindleThemeProvider::IsFontInstalled(const QString& face) {
  auto it = installed_fonts_.find(face);
  if (it != installed_fonts_.end()) return it->second;
  ++font_list_count_;
  QStringList families = lister_();
  bool installed = families.contains(face, Qt::CaseInsensitive);
  installed_fonts_[face] = installed;
  return installed;
}

QString BrindleThemeProvider::FirstInstalled(const QStringList& faces) {
  for (const QString& face : faces) {
    if (IsFontInstalled(face)) return face;
  }
  return QString();
}

QFont BrindleThemeProvider::MakeUiFont(bool bold) { return CreateUiFont(kUiFontPoints, bold); }

const QFont& BrindleThemeProvider::GetDefaultFont() {
  if (!default_font_) default_font_ = std::make_unique<QFont>(MakeUiFont(false));
  return *default_font_;
}

const QFont& BrindleThemeProvider::GetDefaultBoldFont() {
  if (!default_bold_font_)
    default_bold_font_ = std::make_unique<QFont>(MakeUiFont(true));
  return *default_bold_font_;
}

const QFont& BrindleThemeProvider::GetSimSunFont() {
  if (!simsun_font_) {
    QString face = FirstInstalled(SimSunFaces());
    simsun_font_ = std::make_unique<QFont>(
        face.isEmpty() ? ApplicationFont()
                       : CreateFont(face, kUiFontPoints, false));
  }
  return *simsun_font_;
}

const QFont& BrindleThemeProvider::GetMessageFont() {
  if (!message_font_) {
    message_font_ = std::make_unique<QFont>(
        QGuiApplication::instance()
            ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
            : QFont());
  }
  return *message_font_;
}

const QCursor& BrindleThemeProvider::GetHandCursor() {
  if (!hand_cursor_) hand_cursor_ = std::make_unique<QCursor>(Qt::PointingHandCursor);
  return *hand_cursor_;
}

QFont BrindleThemeProvider::CreateUiFont(int points, bool bold) {
  QString face = FirstInstalled(UiFaces());
  if (face.isEmpty()) face = ApplicationFont().family();
  return CreateFont(face, points, bold);
}
