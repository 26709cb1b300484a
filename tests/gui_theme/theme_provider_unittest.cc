/*
 * Checks the theme provider's images against a text manifest, then its fonts, caches and dpi
 * arithmetic, and finally draws the art onto a sheet. The manifest is parsed once into a map by
 * id, and the image tests compare its rows with the loaded images or with tables of sizes that
 * layouts need. Several provider tests pass their own font list and dpi, so the result does not
 * hang on the fonts of the machine. Caching is proved by comparing addresses, not contents.
 */
#include "brindle/gui/themes/brindle_theme_provider.h"

#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextStream>

#include "brindle/gui/paint_utils.h"
#include "gtest/gtest.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// One image of the manifest. Width and height are those of a single frame; frames lie side by
// side, so 4 frames of 20 x 20 make an image of 80 x 20. The insets keep the manifest's order of
// left, right, top, bottom, which is not the order of QMargins.
struct ManifestRow {
  int id = 0;
  std::string kind;
  int frames = 0;
  int width = 0;
  int height = 0;
  bool has_insets = false;
  int left = 0, right = 0, top = 0, bottom = 0;
};

// Splits each line at whitespace and picks fields by position. Problems are reported with EXPECT,
// since ASSERT cannot be used in a function that returns a value; parsing therefore goes on, and a
// file that does not open gives an empty map.
std::map<int, ManifestRow> ReadManifest() {
  std::map<int, ManifestRow> rows;
  QFile file(QStringLiteral(BRINDLE_THEME_MANIFEST));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  while (!in.atEnd()) {
    QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    QStringList f = line.split(QRegularExpression("\\s+"));
    // Skipped before the field count is checked, so these lines may be shorter than image rows.
    if (f[0] == "skin") continue;  // Named image sets, no image of their own.
    EXPECT_GE(f.size(), 10) << line.toStdString();
    // The expectation above only records the failure; this keeps the indexing below in range.
    if (f.size() < 10) continue;
    ManifestRow row;
    row.id = f[0].toInt();
    row.kind = f[2].toStdString();
    row.frames = f[3].toInt();
    row.width = f[4].toInt();
    row.height = f[5].toInt();
    // A dash means no insets. "3,4,5,6" gives left 3, right 4, top 5 and bottom 6.
    if (f[6] != "-") {
      QStringList insets = f[6].split(',');
      EXPECT_EQ(insets.size(), 4) << line.toStdString();
      if (insets.size() == 4) {
        row.has_insets = true;
        row.left = insets[0].toInt();
        row.right = insets[1].toInt();
        row.top = insets[2].toInt();
        row.bottom = insets[3].toInt();
      }
    }
    EXPECT_EQ(rows.count(row.id), 0u) << "id " << row.id << " listed twice";
    // A repeated id fails the expectation above, and the later row replaces the earlier one.
    rows[row.id] = row;
  }
  return rows;
}

// The file is read on the first call, so a parse failure is reported in whichever test asks first.
// The map lives until the program ends, so references to its rows stay valid.
const std::map<int, ManifestRow>& Manifest() {
  static const std::map<int, ManifestRow> rows = ReadManifest();
  return rows;
}

TEST(ThemeImages, EveryManifestRowIsInTheResourceAtItsSize) {
  ASSERT_FALSE(Manifest().empty());
  BrindleThemeProvider* theme = &TestTheme();
  for (const auto& [id, row] : Manifest()) {
    ASSERT_TRUE(BrindleThemeProvider::HasImage(id)) << "no image " << id;
    const QImage* image = theme->GetBitmapNamed(id);
    ASSERT_NE(image, nullptr);
    // A missing id answers an empty image rather than a null pointer, so both have to be ruled
    // out.
    ASSERT_FALSE(image->isNull()) << id;
    EXPECT_EQ(image->width(), row.width * row.frames) << id;
    EXPECT_EQ(image->height(), row.height) << id;
    EXPECT_EQ(image->width() % row.frames, 0) << id;
    // Insets are measured against one frame, not the whole strip. Equality passes here and leaves
    // no middle to stretch; images whose painters need a middle are held to a stricter test below.
    if (row.has_insets) {
      // The unscaled parts fit in one frame.
      EXPECT_LE(row.left + row.right, row.width) << id;
      EXPECT_LE(row.top + row.bottom, row.height) << id;
    }
  }
}

TEST(ThemeImages, ApplicationIconAndTheIdRange) {
  for (const auto& [id, row] : Manifest())
    EXPECT_TRUE(id == 2000 || (id >= 5500 && id <= 6733)) << id;
  EXPECT_EQ(Manifest().count(2000), 1u);
}

// Sizes and frame counts that layouts and painters rely on.
struct FixedSize {
  int id;
  int frames;       // 0 = any
  int frame_width;  // 0 = any
  int height;       // 0 = any
};

// Compares the table with the manifest only; that the manifest matches the loaded images is
// checked by the test of every row. Frame width means one frame, so {6308, 4, 20, 20} stands for a
// strip 80 pixels wide.
TEST(ThemeImages, FixedSizesHold) {
  const FixedSize fixed[] = {
      {6114, 1, 0, 2},    // left panel separator: 2 px
      {6313, 4, 0, 22},   // dialog buttons: 22 px, 4 states
      {6308, 4, 20, 20},  // dialog close button: 20 x 20
      {6027, 4, 0, 0},    // default button strip
      {6029, 8, 0, 0},    // check box: 2 statuses x 4 states
      {6031, 8, 0, 0},    // radio button
      {6064, 8, 0, 0},    // login check boxes
      {6104, 8, 0, 0},    // contact picker check box
      {6030, 8, 0, 0},    // tree check box
      {6260, 2, 0, 0},    // tree expander: collapsed, expanded
      {6263, 4, 0, 0},     {6264, 4, 0, 0},     {6265, 4, 0, 0},
      {6266, 4, 0, 0},     {6267, 1, 200, 23},  // skinned tree rows
      {6268, 1, 200, 23},  {6270, 4, 0, 0},     {6271, 4, 0, 0},
      {6272, 4, 0, 0},     {6275, 4, 0, 0},     {6276, 4, 0, 0},
      {6115, 2, 0, 0},     {6116, 2, 0, 0},     {6118, 2, 0, 0},
      {6119, 2, 0, 0},     {6121, 4, 0, 0},     {6122, 4, 0, 0},
      {6123, 4, 0, 0},     {6124, 4, 0, 0},     {6125, 4, 0, 0},
      {6126, 4, 0, 0},     {6014, 1, 0, 31},  // top bar
      {6162, 1, 165, 157},                    // album item
      {6163, 1, 155, 126}, {6164, 1, 155, 126}, {6166, 1, 130, 100},
      {6155, 1, 20, 20},   {6156, 1, 20, 20},   {6178, 1, 151, 169},  // photo item
      {6176, 1, 140, 140}, {6177, 1, 140, 140}, {6135, 4, 80, 80},    // home shortcut buttons
      {6134, 2, 287, 80},  {6106, 2, 110, 46},  {6107, 2, 110, 46},
      {6108, 2, 110, 46},  {6109, 2, 110, 46},  {6110, 2, 110, 46},
      {6066, 1, 28, 28},   {6067, 1, 28, 28},   {6068, 1, 28, 28},
      {6061, 1, 255, 205}, {6062, 1, 255, 205}, {6212, 1, 45, 45},  // current thumbnail frame
      {6201, 4, 0, 45},    {6202, 4, 0, 45},    {6217, 1, 0, 56},   // photo overlay bottom band
      {6318, 1, 0, 23},                                             // task section header
      {6300, 4, 0, 0},     {6301, 4, 0, 0},     {6183, 4, 0, 0},
      {6184, 4, 0, 0},     {6186, 4, 0, 0},     {6044, 1, 20, 20},
  };
  for (const FixedSize& f : fixed) {
    auto it = Manifest().find(f.id);
    // Must stop the test here, because the iterator is dereferenced next.
    ASSERT_NE(it, Manifest().end()) << f.id;
    const ManifestRow& row = it->second;
    // Zero leaves a property unchecked: {6027, 4, 0, 0} fixes the frame count and nothing else.
    if (f.frames) {
      EXPECT_EQ(row.frames, f.frames) << f.id;
    }
    if (f.frame_width) {
      EXPECT_EQ(row.width, f.frame_width) << f.id;
    }
    if (f.height) {
      EXPECT_EQ(row.height, f.height) << f.id;
    }
  }
}

TEST(ThemeImages, ScrollBarPartsShareTheBarThickness) {
  // {previous arrow, next arrow, thumb, track} of each vertical bar.
  const int bars[][4] = {{6245, 6246, 6247, 6244},
                         {6249, 6250, 6251, 6248},
                         {6257, 6258, 6259, 6256},
                         {6230, 6231, 6232, 6229}};
  for (const auto& bar : bars) {
    // at() throws for an id the manifest lacks, which fails the test instead of comparing an empty
    // row.
    const ManifestRow& prev = Manifest().at(bar[0]);
    const ManifestRow& next = Manifest().at(bar[1]);
    const ManifestRow& thumb = Manifest().at(bar[2]);
    const ManifestRow& track = Manifest().at(bar[3]);
    EXPECT_EQ(prev.frames, 4) << bar[0];
    EXPECT_EQ(next.frames, 4) << bar[1];
    EXPECT_EQ(thumb.frames, 4) << bar[2];
    EXPECT_EQ(track.frames, 1) << bar[3];
    // These are widths of one frame, so the four-frame arrows and thumb compare directly with the
    // single-frame track.
    EXPECT_EQ(next.width, prev.width) << bar[1];
    EXPECT_EQ(thumb.width, prev.width) << bar[2];
    EXPECT_EQ(track.width, prev.width) << bar[3];
    // Thumb caps of 4 and track caps of 8 fit.
    EXPECT_GT(thumb.height, 8) << bar[2];
    // Two caps of 8 take 16 pixels, so a track needs at least 17 to have a row left between them;
    // a thumb with two caps of 4 needs at least 9.
    EXPECT_GT(track.height, 16) << bar[3];
  }
}

TEST(ThemeImages, NinePartImagesHoldTheirPaintersInsets) {
  // {id, left, right, top, bottom} as the views paint them.
  const int uses[][5] = {
      {6306, 25, 25, 42, 15}, {6057, 17, 17, 42, 15}, {6065, 8, 15, 25, 5}, {6089, 25, 25, 42, 15},
      {6091, 8, 8, 8, 8},     {6014, 8, 8, 8, 8},     {6015, 3, 3, 3, 3},   {6279, 4, 4, 4, 4},
      {6218, 3, 3, 3, 3},     {6298, 2, 2, 2, 2},     {6310, 2, 2, 2, 2},   {6137, 8, 8, 0, 0},
      {6051, 20, 20, 0, 0},   {6291, 38, 2, 0, 0},    {6095, 16, 2, 0, 0},  {6101, 5, 3, 0, 0},
      {6102, 5, 3, 0, 0},     {6041, 8, 8, 8, 8},     {6069, 10, 10, 0, 0}, {6073, 10, 10, 0, 0}};
  for (const auto& u : uses) {
    const ManifestRow& row = Manifest().at(u[0]);
    // Strictly less, so at least one pixel stays between the insets. {6306, 25, 25, 42, 15} needs
    // a frame at least 51 wide and 58 high.
    EXPECT_LT(u[1] + u[2], row.width) << u[0];
    // Rows with zero top and bottom have no vertical insets, so their height is not checked.
    if (u[3] + u[4]) {
      EXPECT_LT(u[3] + u[4], row.height) << u[0];
    }
  }
}

TEST(ThemeProvider, MissingIdAnswersACachedEmptyImage) {
  BrindleThemeProvider theme([] { return QStringList(); }, 96);
  const QImage* missing = theme.GetBitmapNamed(5999);
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->isNull());
  // The same address shows that the empty answer is kept too, not made afresh on each request.
  EXPECT_EQ(theme.GetBitmapNamed(5999), missing);
  EXPECT_FALSE(BrindleThemeProvider::HasImage(5999));
  // Every painter takes it.
  QImage canvas(10, 10, QImage::Format_ARGB32);
  // A new QImage has undefined pixels until it is filled.
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  // Nothing is compared afterwards: the test is that each painter returns normally when given an
  // empty image.
  PaintNinePart(TestTheme(), &p, *missing, 0, 0, 10, 10, 2, 2, 2, 2, true);
  PaintThreePartH(TestTheme(), &p, *missing, 0, 0, 10, 0, 2, 2);
  PaintStripFrame(TestTheme(), &p, *missing, 0, 0, 4, 0);
}

TEST(ThemeProvider, ImagesAreLoadedOnce) {
  BrindleThemeProvider theme([] { return QStringList(); }, 96);
  const QImage* first = theme.GetBitmapNamed(6313);
  EXPECT_EQ(theme.GetBitmapNamed(6313), first);
  EXPECT_FALSE(first->isNull());
}

TEST(ThemeProvider, PixmapsAreConvertedOnceAndDrawLikeTheirImages) {
  BrindleThemeProvider theme([] { return QStringList(); }, 96);
  const ThemeImage frame{6313, 1, QMargins()};
  const QPixmap& pixmap = theme.GetPixmap(frame);
  // Compares addresses, since two separate conversions could look alike.
  EXPECT_EQ(&theme.GetPixmap(frame), &pixmap);
  ASSERT_FALSE(pixmap.isNull());
  // Drawn over the same background, the pixmap and the image give the same
  // pixels.
  const QImage* image = theme.GetImage(frame);
  QImage from_image(image->size(), QImage::Format_ARGB32_Premultiplied);
  QImage from_pixmap(image->size(), QImage::Format_ARGB32_Premultiplied);
  // Both canvases need the same defined start, or the comparison would see leftover memory instead
  // of the drawing.
  from_image.fill(Qt::white);
  from_pixmap.fill(Qt::white);
  {
    // The inner block ends the painter before its canvas is compared.
    QPainter painter(&from_image);
    painter.drawImage(QPoint(0, 0), *image);
  }
  {
    QPainter painter(&from_pixmap);
    painter.drawPixmap(QPoint(0, 0), pixmap);
  }
  EXPECT_EQ(from_image, from_pixmap);
  // No image, no pixmap (and no log for "none").
  EXPECT_TRUE(theme.GetPixmap(kNoThemeImage).isNull());
  EXPECT_TRUE(theme.GetPixmap(ThemeImage{5999, 1, QMargins()}).isNull());
}

// A point is 1/72 inch, so pixels are points * dpi / 72, rounded to the nearest: 8 pt at 96 dpi is
// 10.67 and gives 11, 10 pt is 13.33 and gives 13.
TEST(ThemeProvider, PointsToPixelsRoundsLikeMulDiv) {
  const int cases[][3] = {{9, 96, 12},  {10, 96, 13}, {8, 96, 11}, {7, 96, 9},
                          {9, 120, 15}, {9, 144, 18}, {0, 96, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(BrindleThemeProvider::PointsToPixels(c[0], c[1]), c[2])
        << c[0] << " pt at " << c[1] << " dpi";
}

struct FontCase {
  QStringList installed;
  QString default_face;  // empty: the application's font
  QString simsun_face;   // empty: the application's font
};

// The table spells out two orders of preference. The default font tries 微软雅黑, 宋体, Noto Sans CJK
// SC, then WenQuanYi Micro Hei; the SimSun font tries the same list without 微软雅黑. With only 微软雅黑
// installed the SimSun font therefore falls back to the application's font.
TEST(ThemeProvider, FontFallbacks) {
  const QString yahei = QStringLiteral("微软雅黑");
  const QString simsun = QStringLiteral("宋体");
  const QString noto = QStringLiteral("Noto Sans CJK SC");
  const QString wqy = QStringLiteral("WenQuanYi Micro Hei");
  const FontCase cases[] = {
      {{yahei, simsun, noto}, yahei, simsun},
      {{simsun, noto}, simsun, simsun},
      {{noto, wqy, QStringLiteral("DejaVu Sans")}, noto, noto},
      {{wqy}, wqy, wqy},
      {{yahei}, yahei, QString()},
      {{QStringLiteral("DejaVu Sans")}, QString(), QString()},
  };
  for (const FontCase& c : cases) {
    QStringList installed = c.installed;
    // Captures its own copy of the list, so the provider does not refer back to the table.
    BrindleThemeProvider theme([installed] { return installed; }, 96);
    const QString app_family = QGuiApplication::font().family();
    const QFont& def = theme.GetDefaultFont();
    EXPECT_EQ(def.family(), c.default_face.isEmpty() ? app_family : c.default_face)
        << c.installed.join(',').toStdString();
    // Holds in the fallback case as well: only the family comes from the application's font, while
    // the size stays 12 pixels, as for 9 pt at 96 dpi.
    EXPECT_EQ(def.pixelSize(), 12);
    EXPECT_FALSE(def.bold());
    const QFont& bold = theme.GetDefaultBoldFont();
    EXPECT_EQ(bold.family(), def.family());
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(bold.pixelSize(), 12);
    const QFont& sim = theme.GetSimSunFont();
    if (c.simsun_face.isEmpty()) {
      // Unlike the default font, this fallback is the application's font whole, with its own size
      // and weight.
      EXPECT_EQ(sim, QGuiApplication::font());
    } else {
      EXPECT_EQ(sim.family(), c.simsun_face);
      EXPECT_EQ(sim.pixelSize(), 12);
    }
    // Fonts are made once.
    EXPECT_EQ(&theme.GetDefaultFont(), &def);
    EXPECT_EQ(&theme.GetSimSunFont(), &sim);
  }
}

// The counter shows when the font list is fetched: once for the first question about a face, then
// no more for that face. A "no" is remembered like a "yes", so two faces asked about twice each
// make 2 fetches, not 4.
TEST(ThemeProvider, IsFontInstalledListsEachFaceOnce) {
  int listed = 0;
  BrindleThemeProvider theme(
      [&listed] {
        ++listed;
        return QStringList({QStringLiteral("宋体")});
      },
      96);
  EXPECT_TRUE(theme.IsFontInstalled(QStringLiteral("宋体")));
  EXPECT_TRUE(theme.IsFontInstalled(QStringLiteral("宋体")));
  EXPECT_EQ(listed, 1);
  EXPECT_FALSE(theme.IsFontInstalled(QStringLiteral("微软雅黑")));
  EXPECT_FALSE(theme.IsFontInstalled(QStringLiteral("微软雅黑")));
  EXPECT_EQ(listed, 2);
}

TEST(ThemeProvider, CreateFontUsesTheScreenDpi) {
  BrindleThemeProvider theme([] { return QStringList(); }, 120);
  QFont font = theme.CreateFont(QStringLiteral("宋体"), 8, true);
  EXPECT_EQ(font.family(), QStringLiteral("宋体"));
  // 8 pt at 120 dpi is 13.33, rounded to 13; at 96 dpi it would be 11.
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(theme.CreateFont(QStringLiteral("宋体"), 10, false).weight(), QFont::Normal);
}

TEST(ThemeProvider, CursorAndMessageFont) {
  // Made without a font list or a dpi, so the values may differ between machines and only loose
  // facts are checked.
  BrindleThemeProvider theme;
  EXPECT_EQ(theme.GetHandCursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(&theme.GetHandCursor(), &theme.GetHandCursor());
  EXPECT_FALSE(theme.GetMessageFont().family().isEmpty());
  EXPECT_GT(theme.dpi(), 0);
}

TEST(ThemeProvider, InstalledCjkFontIsFoundOnThisSystem) {
  // The install script provides Noto Sans CJK; the UI fonts must not end on
  // a face without Chinese glyphs then.
  if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC")))
    GTEST_SKIP() << "fonts-noto-cjk is not installed";
  BrindleThemeProvider theme;
  // Any of the four passes, because a machine may also have a face that ranks above Noto Sans CJK
  // SC.
  const QStringList cjk = {QStringLiteral("微软雅黑"), QStringLiteral("宋体"),
                           QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("WenQuanYi Micro Hei")};
  EXPECT_TRUE(cjk.contains(theme.GetDefaultFont().family()))
      << theme.GetDefaultFont().family().toStdString();
  EXPECT_TRUE(cjk.contains(theme.GetSimSunFont().family()))
      << theme.GetSimSunFont().family().toStdString();
}

// Renders every theme image at twice its size onto one sheet so a person can
// look at the art; the sheet is a test artefact, not compared.
TEST(ThemeSheet, RendersEveryImage) {
  BrindleThemeProvider* theme = &TestTheme();
  const int kScale = 2, kColumnWidth = 300, kColumns = 6, kLabel = 14;
  std::vector<std::pair<int, const QImage*>> images;
  // Keeps pointers to images the provider holds, in id order because the map is sorted. The
  // provider must keep them until the sheet is drawn.
  for (const auto& [id, row] : Manifest()) images.emplace_back(id, theme->GetBitmapNamed(id));
  // Lay out in columns, each cell as tall as its image.
  int x = 0, y = 0, row_height = 0, sheet_height = 0;
  std::vector<QPoint> places;
  for (const auto& [id, image] : images) {
    // The extra 8 leaves a margin of 4 on either side.
    int w = image->width() * kScale + 8;
    // Rounds up to whole columns: an image 574 wide doubles to 1148, plus 8 is 1156, which takes 4
    // columns of 300. The cap keeps the count within the sheet; anything wider is cut off at its
    // edge.
    int cells = std::min((w + kColumnWidth - 1) / kColumnWidth, kColumns);
    // A cell that does not fit starts a new row below the tallest cell of the current one. As no
    // cell takes more than all the columns, this cannot happen on an empty row.
    if (x + cells > kColumns) {
      x = 0;
      y += row_height;
      row_height = 0;
    }
    // Stored at the same index as its image, which the drawing loop relies on.
    places.emplace_back(x * kColumnWidth, y);
    row_height = std::max(row_height, image->height() * kScale + kLabel + 10);
    x += cells;
    // Updated for each image because the last row is never closed by a wrap.
    sheet_height = y + row_height;
  }
  QImage sheet(kColumns * kColumnWidth, sheet_height, QImage::Format_ARGB32);
  sheet.fill(QColor(0xd8, 0xdc, 0xe2));
  {
    // Painting has to end before the sheet is saved, hence the block.
    QPainter p(&sheet);
    p.setFont(TestTheme().GetDefaultFont());
    for (size_t i = 0; i < images.size(); ++i) {
      const QImage& image = *images[i].second;
      QPoint at = places[i];
      p.setPen(Qt::black);
      // drawText takes the baseline, so the id sits just above the image, which starts 4 pixels
      // lower.
      p.drawText(at.x() + 4, at.y() + kLabel - 2, QString::number(images[i].first));
      QRect target(at.x() + 4, at.y() + kLabel + 2, image.width() * kScale,
                   image.height() * kScale);
      // A checkerboard shows transparency.
      for (int cy = target.top(); cy < target.bottom(); cy += 8)
        for (int cx = target.left(); cx < target.right(); cx += 8)
          p.fillRect(QRect(cx, cy, 8, 8).intersected(target),
                     ((cx / 8 + cy / 8) % 2) ? QColor(0xa8, 0xb0, 0xba) : QColor(0x94, 0x9d, 0xa8));
      // Stretches the image to the doubled target, drawn after the checkerboard so that the
      // squares show through its transparent parts.
      p.drawImage(target, image);
    }
  }
  // The macro must be a string literal, as it is joined to the file name at compile time. Its
  // folder must already exist, since saving does not create one.
  const QString path = QStringLiteral(BRINDLE_TEST_OUTPUT_DIR "/theme_sheet.png");
  ASSERT_TRUE(sheet.save(path));
  EXPECT_TRUE(QFile::exists(path));
}

}  // namespace
