/*
 * Loads numbered images from the compiled-in resources and builds UI fonts, each on first request,
 * and keeps the results in maps and owned pointers. Decoding a 1x image also records its QImage
 * cache key in `origins_`; `CopyPart` adds the keys of cut parts, and `HiDpiTwin` follows a key
 * back to the id and rectangle to find the 2x drawing. Failed lookups are stored as empty entries,
 * so they are neither retried nor logged again. Entries are never erased, and map nodes do not
 * move, so returned pointers and references stay valid while other images load.
 */
#include "brindle/gui/themes/brindle_theme_provider.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include "base/logging.h"
#include "brindle/gui/themes/theme_image_warmup.h"

// Registers the compiled-in theme images. Q_INIT_RESOURCE must be used outside
// any namespace; calling it keeps the resource in a static link.
static void InitThemeResources() { Q_INIT_RESOURCE(theme_images); }

namespace {

const int kUiFontPoints = 9;

QString ImagePath(int id) { return QStringLiteral(":/theme/%1.png").arg(id); }

QString ImagePath2x(int id) { return QStringLiteral(":/theme/%1@2x.png").arg(id); }

// Position and size both scale, since the 2x drawing is addressed in its own pixels: (3, 4, 10 x
// 20) becomes (6, 8, 20 x 40).
QRect Doubled(const QRect& rect) {
  return QRect(rect.x() * 2, rect.y() * 2, rect.width() * 2, rect.height() * 2);
}

// `image` in `marker` wherever it is not fully transparent.
QImage PaintedOver(const QImage& image, QRgb marker) {
  // ARGB32 gives one QRgb per pixel, which the cast below relies on; `scanLine` detaches, so the
  // caller's image keeps its pixels.
  QImage marked = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < marked.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(marked.scanLine(y));
    for (int x = 0; x < marked.width(); ++x) {
      if (qAlpha(line[x]) > 0) line[x] = marker;
    }
  }
  return marked;
}

void EnsureResources() {
  // A local static is initialised once even when threads race here, which matters because
  // `DecodeImage` may run on any thread.
  static const bool initialised = (InitThemeResources(), true);
  (void)initialised;
}

QStringList DefaultFontFamilies() { return QFontDatabase::families(); }

QFont ApplicationFont() {
  if (QGuiApplication::instance()) return QGuiApplication::font();
  return QFont();
}

// In order of preference: `FirstInstalled` stops at the first match.
const QStringList& UiFaces() {
  static const QStringList faces = {QStringLiteral("微软雅黑"), QStringLiteral("宋体"),
                                    QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("WenQuanYi Micro Hei")};
  return faces;
}

const QStringList& SimSunFaces() {
  static const QStringList faces = {QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("WenQuanYi Micro Hei")};
  return faces;
}

}  // namespace

// Calling an empty std::function would throw, so an absent lister is replaced here and
// `IsFontInstalled` can call it unchecked.
BrindleThemeProvider::BrindleThemeProvider(FontFamilyLister lister, int dpi)
    : lister_(lister ? std::move(lister) : FontFamilyLister(DefaultFontFamilies)), dpi_(dpi) {
  EnsureResources();
}

BrindleThemeProvider::~BrindleThemeProvider() {}

const QImage* BrindleThemeProvider::GetBitmapNamed(int id) {
  auto it = images_.find(id);
  if (it != images_.end()) return &it->second;
  QImage image;
  if (!warmup_ || !warmup_->Take(id, &image)) image = DecodeImage(id);
  if (image.isNull()) LOG(ERROR) << "BrindleThemeProvider::GetBitmapNamed: no theme image " << id;
  // Painting gives the image a new cache key, so it has to come before the key is recorded below.
  if (one_x_marker_ && !image.isNull()) image = PaintedOver(image, one_x_marker_);
  const QImage& kept = images_.emplace(id, std::move(image)).first->second;
  if (!kept.isNull()) origins_[kept.cacheKey()] = Origin{id, kept.rect()};
  return &kept;
}

const QImage* BrindleThemeProvider::GetBitmapNamedAt2x(int id) {
  auto it = images_2x_.find(id);
  if (it != images_2x_.end()) return &it->second;
  QImage twin;
  // The 1x image is the size reference, so it is loaded first; without it no twin is tried.
  const QImage* one_x = GetBitmapNamed(id);
  if (!one_x->isNull() && twin.load(ImagePath2x(id))) {
    ++twins_decoded_;
    // A 24 x 24 image needs a twin of exactly 48 x 48; otherwise the doubled rectangles of cut
    // parts would miss their place.
    if (twin.size() == one_x->size() * 2) {
      twin.setDevicePixelRatio(2);
    } else {
      LOG(ERROR) << "BrindleThemeProvider: the 2x theme image " << id << " is not twice the 1x";
      twin = QImage();
    }
  }
  return &images_2x_.emplace(id, std::move(twin)).first->second;
}

const QImage* BrindleThemeProvider::HiDpiTwin(const QImage& image) {
  if (image.isNull()) return nullptr;
  // Parts cut earlier are found here; an empty entry means the twin is known to be missing.
  auto part = part_twins_.find(image.cacheKey());
  if (part != part_twins_.end()) return part->second.isNull() ? nullptr : &part->second;
  auto origin = origins_.find(image.cacheKey());
  if (origin == origins_.end()) return nullptr;
  const Origin from = origin->second;
  const QImage* twin = GetBitmapNamedAt2x(from.id);
  if (!from.part) return twin->isNull() ? nullptr : twin;
  // A part's twin is cut from the whole twin the first time it is asked for:
  // a screen at 1x never decodes a 2x drawing.
  QImage twin_part;
  if (!twin->isNull()) {
    // `copy` takes device pixels whatever the image's pixel ratio, hence the doubled rectangle.
    twin_part = twin->copy(Doubled(from.rect));
    twin_part.setDevicePixelRatio(2);
  }
  const QImage& kept = part_twins_.emplace(image.cacheKey(), std::move(twin_part)).first->second;
  return kept.isNull() ? nullptr : &kept;
}

QImage BrindleThemeProvider::CopyPart(const QImage& image, const QRect& rect) {
  QImage part = image.copy(rect);
  if (part.isNull()) return part;
  auto origin = origins_.find(image.cacheKey());
  // An image of unknown origin still yields its part, only without a twin.
  if (origin == origins_.end()) return part;
  // The part's place in the whole image, for a part of a part.
  const QRect in_image = rect.intersected(image.rect()).translated(origin->second.rect.topLeft());
  // A part at (10, 5) of a part that lies at (20, 30) is recorded at (30, 35), so its twin is cut
  // from (60, 70) of the whole 2x drawing.
  origins_[part.cacheKey()] = Origin{origin->second.id, in_image, true};
  return part;
}

// May return `image` itself by reference, so the argument must outlive the use of the result. Any
// ratio above 1, such as 1.25, takes the 2x twin.
const QImage& BrindleThemeProvider::ForPixelRatio(const QImage& image, qreal device_pixel_ratio) {
  if (device_pixel_ratio <= 1.0) return image;
  const QImage* twin = HiDpiTwin(image);
  return twin ? *twin : image;
}

const QPixmap& BrindleThemeProvider::GetPixmap(const ThemeImage& image, qreal device_pixel_ratio) {
  if (device_pixel_ratio <= 1.0 || image.is_none()) return GetPixmap(image);
  auto it = pixmaps_2x_.find(image.id);
  if (it != pixmaps_2x_.end()) return it->second;
  const QImage* twin = GetBitmapNamedAt2x(image.id);
  // The 1x pixmap is not stored under the 2x map; repeated calls stay cheap because the missing
  // twin is itself cached.
  if (twin->isNull()) return GetPixmap(image);
  QPixmap pixmap = QPixmap::fromImage(*twin);
  pixmap.setDevicePixelRatio(2);
  return pixmaps_2x_.emplace(image.id, std::move(pixmap)).first->second;
}

QIcon BrindleThemeProvider::GetIcon(const ThemeImage& image) {
  QIcon icon;
  const QImage* one_x = GetImage(image);
  if (one_x->isNull()) return icon;
  icon.addPixmap(QPixmap::fromImage(*one_x));
  if (const QImage* twin = HiDpiTwin(*one_x)) icon.addPixmap(QPixmap::fromImage(*twin));
  return icon;
}

void BrindleThemeProvider::SetOneXMarkerForTesting(QRgb marker) { one_x_marker_ = marker; }

const QImage* BrindleThemeProvider::GetImage(const ThemeImage& image) {
  // Indexing creates a null image under key 0 on first use, which bypasses the error log of
  // `GetBitmapNamed`.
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
QImage BrindleThemeProvider::DecodeImage(int id) {
  // Static callers may come before any provider exists, so the resources are registered here too.
  EnsureResources();
  QImage image;
  image.load(ImagePath(id));
  return image;
}

// static
bool BrindleThemeProvider::HasImage(int id) {
  EnsureResources();
  return QFile::exists(ImagePath(id));
}

// Read afresh at each call, whereas the cached fonts keep the pixel size they were made with.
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
  // Half of the divisor 72: 9 points at 100 dpi is 900, and (900 + 36) / 72 gives 13 for 12.5; the
  // negative branch mirrors it to -13.
  long long half = 36;
  return static_cast<int>(product >= 0 ? (product + half) / 72 : -((-product + half) / 72));
}

QFont BrindleThemeProvider::CreateFont(const QString& face, int points, bool bold) const {
  QFont font(face);
  int pixels = PointsToPixels(points, dpi());
  // Qt rejects a pixel size of zero or less, so the smallest font is 1 pixel.
  font.setPixelSize(pixels > 0 ? pixels : 1);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

// Each new face lists the families once, and the answer is shared by all fonts. With only Noto
// Sans CJK SC installed, the default font costs three listings and the SimSun font after it none.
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
  if (!default_bold_font_) default_bold_font_ = std::make_unique<QFont>(MakeUiFont(true));
  return *default_bold_font_;
}

const QFont& BrindleThemeProvider::GetSimSunFont() {
  if (!simsun_font_) {
    QString face = FirstInstalled(SimSunFaces());
    // With no face installed the application's font is taken whole, with its own size, unlike
    // `CreateUiFont`, which borrows only the family.
    simsun_font_ = std::make_unique<QFont>(face.isEmpty() ? ApplicationFont()
                                                          : CreateFont(face, kUiFontPoints, false));
  }
  return *simsun_font_;
}

const QFont& BrindleThemeProvider::GetMessageFont() {
  if (!message_font_) {
    message_font_ = std::make_unique<QFont>(
        QGuiApplication::instance() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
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
