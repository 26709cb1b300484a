#include "brindle/gui/paint_utils.h"

#include <string>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include "gtest/gtest.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// Every source pixel has its own opaque colour.
QRgb SourceColor(int x, int y) { return qRgb(10 + x * 25, 10 + y * 25, 200); }

QImage MakeSource(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, SourceColor(x, y));
  return image;
}

QImage MakeCanvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// Maps a target offset along one axis to the source offset: caps unscaled at
// both ends, the middle repeated. -1 where nothing is drawn.
int MapAxis(int t, int target, int source, int lead, int trail, bool* middle) {
  int sm = std::max(source - lead - trail, 0);
  int tm = std::max(target - lead - trail, 0);
  *middle = false;
  if (t < lead) return t;
  if (t >= lead + tm) return lead + sm + (t - lead - tm);
  *middle = true;
  return sm ? lead + (t - lead) % sm : -1;
}

struct NinePartCase {
  int width, height;
  bool fill_centre;
};

class NinePartTest : public testing::TestWithParam<NinePartCase> {};

TEST_P(NinePartTest, CornersExactEdgesAndCentreTiled) {
  const NinePartCase c = GetParam();
  const int left = 2, right = 3, top = 2, bottom = 3;
  QImage source = MakeSource(9, 9);
  QImage canvas = MakeCanvas(c.width + 10, c.height + 10);
  {
    QPainter p(&canvas);
    PaintNinePart(TestTheme(), &p, source, 4, 5, c.width, c.height, left, right, top, bottom,
                  c.fill_centre);
  }
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      int tx = x - 4, ty = y - 5;
      QRgb expected = 0;
      if (tx >= 0 && ty >= 0 && tx < c.width && ty < c.height) {
        bool mid_x, mid_y;
        int sx = MapAxis(tx, c.width, 9, left, right, &mid_x);
        int sy = MapAxis(ty, c.height, 9, top, bottom, &mid_y);
        bool centre = mid_x && mid_y;
        if (sx >= 0 && sy >= 0 && (!centre || c.fill_centre)) expected = SourceColor(sx, sy);
      }
      ASSERT_EQ(canvas.pixel(x, y), expected)
          << "at (" << x << ", " << y << ") for " << c.width << " x " << c.height;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, NinePartTest,
                         testing::Values(NinePartCase{9, 9, true},     // the image's own size
                                         NinePartCase{23, 17, true},   // middles repeat
                                         NinePartCase{23, 17, false},  // border only
                                         NinePartCase{6, 30, true},    // one middle only
                                         NinePartCase{5, 5, true}),    // exactly the caps
                         [](const testing::TestParamInfo<NinePartCase>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) +
                                  (info.param.fill_centre ? "Filled" : "Border");
                         });

TEST(PaintNinePart, TargetSmallerThanInsetsDrawsOnlyCorners) {
  QImage source = MakeSource(9, 9);
  QImage canvas = MakeCanvas(20, 20);
  {
    QPainter p(&canvas);
    PaintNinePart(TestTheme(), &p, source, 0, 0, 3, 3, 2, 3, 2, 3, true);
  }
  // The four corners are drawn at the target's origin plus the insets they
  // follow (the middles are 0 wide); nothing else appears.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      QRgb expected = 0;
      bool in_x = x < 5, in_y = y < 5;
      if (in_x && in_y) {
        int sx = x < 2 ? x : 6 + (x - 2);
        int sy = y < 2 ? y : 6 + (y - 2);
        expected = SourceColor(sx, sy);
      }
      ASSERT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST(PaintNinePart, BorderVariantLeavesCentreEmpty) {
  QImage source = MakeSource(9, 9);
  QImage canvas = MakeCanvas(30, 30);
  {
    QPainter p(&canvas);
    PaintNinePartBorder(TestTheme(), &p, source, 0, 0, 30, 30, 3, 3, 3, 3);
  }
  EXPECT_EQ(canvas.pixel(15, 15), 0u);
  EXPECT_EQ(canvas.pixel(0, 0), SourceColor(0, 0));
  EXPECT_EQ(canvas.pixel(29, 29), SourceColor(8, 8));
}

TEST(Painters, TolerateNullCanvasAndEmptyImages) {
  QImage empty;
  QImage source = MakeSource(8, 8);
  QImage canvas = MakeCanvas(16, 16);
  {
    QPainter p(&canvas);
    PaintNinePart(TestTheme(), &p, empty, 0, 0, 16, 16, 2, 2, 2, 2, true);
    PaintThreePartH(TestTheme(), &p, empty, 0, 0, 16, 0, 2, 2);
    PaintStripFrame(TestTheme(), &p, empty, 0, 0, 4, 0);
    PaintStripFrameThreePartH(TestTheme(), &p, empty, 16, 4, 0, 2, 2);
    PaintStripFrameThreePartV(TestTheme(), &p, empty, 16, 4, 0, 2, 2);
    // Frame counts and indexes outside the strip draw nothing.
    PaintStripFrame(TestTheme(), &p, source, 0, 0, 0, 0);
    PaintStripFrame(TestTheme(), &p, source, 0, 0, 4, 4);
    PaintStripFrame(TestTheme(), &p, source, 0, 0, 4, -1);
    PaintStripFrameThreePartH(TestTheme(), &p, source, 16, 4, 7, 1, 1);
  }
  PaintNinePart(TestTheme(), nullptr, source, 0, 0, 16, 16, 2, 2, 2, 2, true);
  PaintThreePartH(TestTheme(), nullptr, source, 0, 0, 16, 0, 2, 2);
  PaintStripFrame(TestTheme(), nullptr, source, 0, 0, 4, 0);
  PaintStripFrameThreePartH(TestTheme(), nullptr, source, 16, 4, 0, 2, 2);
  PaintStripFrameThreePartV(TestTheme(), nullptr, source, 16, 4, 0, 2, 2);
  EXPECT_EQ(canvas, MakeCanvas(16, 16));
}

TEST(PaintThreePartH, CapsUnscaledAndMiddleTiled) {
  QImage source = MakeSource(8, 4);  // caps 2 and 3, middle 3 wide
  QImage canvas = MakeCanvas(30, 6);
  {
    QPainter p(&canvas);
    PaintThreePartH(TestTheme(), &p, source, 1, 1, 20, 0, 2, 3);
  }
  for (int x = 0; x < 30; ++x) {
    for (int y = 0; y < 6; ++y) {
      int tx = x - 1, ty = y - 1;
      QRgb expected = 0;
      if (tx >= 0 && tx < 20 && ty >= 0 && ty < 4) {
        bool mid;
        expected = SourceColor(MapAxis(tx, 20, 8, 2, 3, &mid), ty);
      }
      ASSERT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
    }
  }
}

// A strip of 4 frames, each 5 x 3, each frame one colour per column.
QImage MakeStrip() { return MakeSource(20, 3); }

TEST(PaintStripFrame, DrawsOneFrameUnscaled) {
  QImage strip = MakeStrip();
  for (int frame = 0; frame < 4; ++frame) {
    QImage canvas = MakeCanvas(10, 6);
    {
      QPainter p(&canvas);
      PaintStripFrame(TestTheme(), &p, strip, 2, 1, 4, frame);
    }
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 10; ++x) {
        QRgb expected = 0;
        if (x >= 2 && x < 7 && y >= 1 && y < 4) expected = SourceColor(frame * 5 + x - 2, y - 1);
        ASSERT_EQ(canvas.pixel(x, y), expected) << frame << ": " << x << "," << y;
      }
    }
  }
}

TEST(PaintStripFrameThreePartH, StretchesOneFrameWithCaps) {
  QImage strip = MakeStrip();
  QImage canvas = MakeCanvas(14, 3);
  {
    QPainter p(&canvas);
    PaintStripFrameThreePartH(TestTheme(), &p, strip, 14, 4, 2, 1, 2);
  }
  for (int x = 0; x < 14; ++x) {
    bool mid;
    int sx = MapAxis(x, 14, 5, 1, 2, &mid);
    ASSERT_EQ(canvas.pixel(x, 1), SourceColor(10 + sx, 1)) << x;
  }
}

TEST(PaintStripFrameThreePartH, CapsWiderThanTheFrameStayInsideIt) {
  QImage strip = MakeStrip();
  QImage canvas = MakeCanvas(12, 3);
  {
    QPainter p(&canvas);
    PaintStripFrameThreePartH(TestTheme(), &p, strip, 12, 4, 1, 8, 8);
  }
  // Only frame 1 (source x 5..9) ever shows.
  for (int x = 0; x < 12; ++x) {
    QRgb pixel = canvas.pixel(x, 0);
    if (!qAlpha(pixel)) continue;
    bool found = false;
    for (int sx = 5; sx < 10; ++sx) found |= pixel == SourceColor(sx, 0);
    EXPECT_TRUE(found) << "column " << x << " shows another frame";
  }
  EXPECT_EQ(canvas.pixel(0, 0), SourceColor(5, 0));
}

TEST(PaintStripFrameThreePartV, StretchesOneFrameVertically) {
  QImage strip = MakeSource(8, 7);  // 4 frames of 2 x 7
  QImage canvas = MakeCanvas(4, 20);
  {
    QPainter p(&canvas);
    PaintStripFrameThreePartV(TestTheme(), &p, strip, 20, 4, 3, 2, 2);
  }
  for (int y = 0; y < 20; ++y) {
    bool mid;
    int sy = MapAxis(y, 20, 7, 2, 2, &mid);
    for (int x = 0; x < 4; ++x) {
      QRgb expected = x < 2 ? SourceColor(6 + x, sy) : 0;
      ASSERT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
    }
  }
}

// An image of one opaque colour tiles as that colour over exactly the
// target; one with a single other pixel still tiles as a pattern.
TEST(TileThemeImage, PlainImageFillsExactlyItsTarget) {
  for (const bool speck : {false, true}) {
    QImage plain(8, 8, QImage::Format_ARGB32);
    plain.fill(qRgb(41, 45, 52));
    if (speck) plain.setPixel(3, 2, qRgb(200, 0, 0));
    QImage canvas = MakeCanvas(40, 60);
    {
      QPainter p(&canvas);
      p.setClipRegion(QRegion(0, 0, 40, 30) + QRegion(0, 32, 20, 28));
      TileThemeImage(TestTheme(), &p, QRect(5, 3, 30, 50), plain);
    }
    const QRegion clip = QRegion(0, 0, 40, 30) + QRegion(0, 32, 20, 28);
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        const bool inside = QRect(5, 3, 30, 50).contains(x, y) && clip.contains(QPoint(x, y));
        const QRgb expected = !inside ? 0 : plain.pixel((x - 5) % 8, (y - 3) % 8);
        ASSERT_EQ(canvas.pixel(x, y), expected) << (speck ? "speck " : "plain ") << x << "," << y;
      }
    }
  }
}

// A picture drawn in bands shows the very pixels of the picture drawn whole:
// no seam, no row twice or missing, at 1x, 2x and a fractional density, from
// any position, under a clip of several rectangles, and a pixmap that is
// scaled (drawn whole) alike.
struct BandsCase {
  const char* what;
  qreal ratio;       // of the canvas
  QRect target;      // logical
  QSize pixels;      // of the pixmap (its ratio is the canvas's)
  bool region_clip;  // a clip of two rectangles side by side
};

class DrawPixmapInBandsTest : public testing::TestWithParam<BandsCase> {};

QImage PaintedCanvas(const BandsCase& c, const QPixmap& pixmap, bool bands) {
  const QSize logical(180, 300);
  QImage canvas(logical * c.ratio, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(c.ratio);
  // A background the picture's translucent pixels blend with.
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      canvas.setPixel(x, y, qRgb(x % 7 * 30, y % 5 * 40, 90));
  QPainter painter(&canvas);
  if (c.region_clip) painter.setClipRegion(QRegion(0, 0, 70, 300) + QRegion(90, 20, 90, 260));
  painter.translate(3, 5);
  if (bands)
    DrawPixmapInBands(&painter, c.target, pixmap);
  else
    painter.drawPixmap(c.target, pixmap);
  return canvas;
}

TEST_P(DrawPixmapInBandsTest, SamePixelsAsOneDrawing) {
  const BandsCase c = GetParam();
  QImage picture(c.pixels, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y,
                       qPremultiply(qRgba(x * 3 % 256, y % 256, (x + y) % 256, y % 3 ? 255 : 128)));
  QPixmap pixmap = QPixmap::fromImage(picture);
  pixmap.setDevicePixelRatio(c.ratio);
  const QImage whole = PaintedCanvas(c, pixmap, false);
  const QImage banded = PaintedCanvas(c, pixmap, true);
  ASSERT_EQ(whole.size(), banded.size());
  for (int y = 0; y < whole.height(); ++y) {
    for (int x = 0; x < whole.width(); ++x)
      ASSERT_EQ(banded.pixel(x, y), whole.pixel(x, y))
          << c.what << ": device pixel " << x << "," << y;
  }
}

// The same for a part of an image drawn in bands: the pixels of the part
// drawn whole, with the rows and columns around the part left out.
TEST_P(DrawPixmapInBandsTest, ImagePartSamePixelsAsOneDrawing) {
  const BandsCase c = GetParam();
  const QPoint offset(5, 3);
  QImage picture(c.pixels + QSize(9, 7), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(
          x, y, qPremultiply(qRgba(x * 5 % 256, y * 3 % 256, (x + 2 * y) % 256, x % 4 ? 255 : 96)));
  const QRect source(offset, c.pixels);
  auto paint = [&](bool bands) {
    QImage canvas(QSize(180, 300) * c.ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(c.ratio);
    canvas.fill(qRgb(20, 90, 160));
    QPainter painter(&canvas);
    if (c.region_clip) painter.setClipRegion(QRegion(0, 0, 70, 300) + QRegion(90, 20, 90, 260));
    painter.translate(3, 5);
    if (bands)
      DrawImageInBands(&painter, c.target, picture, source);
    else
      painter.drawImage(c.target, picture, source);
    return canvas;
  };
  const QImage whole = paint(false);
  const QImage banded = paint(true);
  for (int y = 0; y < whole.height(); ++y) {
    for (int x = 0; x < whole.width(); ++x)
      ASSERT_EQ(banded.pixel(x, y), whole.pixel(x, y))
          << c.what << ": device pixel " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawPixmapInBandsTest,
    testing::Values(
        BandsCase{"1x tile picture", 1.0, QRect(10, 7, 130, 130), QSize(130, 130), false},
        BandsCase{"1x under a region", 1.0, QRect(10, 7, 130, 130), QSize(130, 130), true},
        BandsCase{"1x rows not a multiple of a band", 1.0, QRect(0, 0, 50, 97), QSize(50, 97),
                  false},
        BandsCase{"1x short (one band)", 1.0, QRect(4, 4, 40, 20), QSize(40, 20), false},
        BandsCase{"2x tile picture", 2.0, QRect(11, 7, 130, 130), QSize(260, 260), false},
        BandsCase{"2x under a region", 2.0, QRect(11, 7, 130, 130), QSize(260, 260), true},
        // (11 + 3, 9 + 5) is on device pixel (21, 21); (10 + 3, 8 + 5) on 19.5.
        BandsCase{"1.5x tile picture", 1.5, QRect(11, 9, 130, 130), QSize(195, 195), true},
        BandsCase{"1.5x on a half device pixel", 1.5, QRect(10, 8, 130, 130), QSize(195, 195),
                  false},
        BandsCase{"2x scaled (drawn whole)", 2.0, QRect(5, 5, 130, 130), QSize(200, 300), false}));

}  // namespace
