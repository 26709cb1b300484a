#include "brindle/gui/paint_utils.h"

#include <string>

#include <QCoreApplication>
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegion>
#include <QWidget>

#include "brindle/gui/themes/theme_constants.h"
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

// A frame (insets 3, 7, 3, 7 around a wholly transparent middle) drawn
// without its middle shows the very pixels of the frame drawn whole, at
// every density and clip of the table: left out where its insets fall on
// whole device pixels and it is drawn unscaled, drawn whole elsewhere.
TEST_P(DrawPixmapInBandsTest, AFramesHoleLeftOutSamePixels) {
  const BandsCase c = GetParam();
  const QMargins insets(3, 7, 3, 7);
  const QMargins pixel_insets(qRound(3 * c.ratio), qRound(7 * c.ratio), qRound(3 * c.ratio),
                              qRound(7 * c.ratio));
  QImage picture(c.pixels, QImage::Format_ARGB32_Premultiplied);
  const QRect middle = picture.rect().marginsRemoved(pixel_insets);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      picture.setPixel(x, y,
                       middle.contains(x, y)
                           ? 0u
                           : qPremultiply(qRgba(x * 7 % 256, y * 3 % 256, 60, x % 3 ? 255 : 100)));
    }
  }
  QPixmap pixmap = QPixmap::fromImage(picture);
  pixmap.setDevicePixelRatio(c.ratio);
  auto paint = [&](bool hole, QPainter::CompositionMode mode) {
    QImage canvas(QSize(180, 300) * c.ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(c.ratio);
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        canvas.setPixel(x, y, qRgb(x % 7 * 30, y % 5 * 40, 90));
    QPainter painter(&canvas);
    painter.setCompositionMode(mode);
    if (c.region_clip) painter.setClipRegion(QRegion(0, 0, 70, 300) + QRegion(90, 20, 90, 260));
    painter.translate(3, 5);
    if (hole)
      DrawPixmapInBands(&painter, c.target, pixmap, insets);
    else
      painter.drawPixmap(c.target, pixmap);
    return canvas;
  };
  // Under a composition that writes transparent pixels too, the middle
  // counts: it is drawn.
  for (const QPainter::CompositionMode mode :
       {QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Source}) {
    const QImage whole = paint(false, mode);
    const QImage framed = paint(true, mode);
    for (int y = 0; y < whole.height(); ++y) {
      for (int x = 0; x < whole.width(); ++x)
        ASSERT_EQ(framed.pixel(x, y), whole.pixel(x, y))
            << c.what << ", mode " << mode << ": device pixel " << x << "," << y;
    }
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

// Under a clip of a strip (a scroll's repaint), the bands the strip misses
// are left out, and the strip shows the pixels of one whole drawing: a
// picture, an image's part and a frame without its middle, at 1x and 2x.
TEST(DrawInBands, OnlyTheBandsTheRepaintReachesSamePixels) {
  for (const qreal ratio : {1.0, 2.0}) {
    QImage picture(QSize(130, 130) * ratio, QImage::Format_ARGB32_Premultiplied);
    const QRect middle =
        picture.rect().marginsRemoved(QMargins(3, 7, 3, 7) * static_cast<int>(ratio));
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, y, middle.contains(x, y) ? 0u : qRgb(x % 251, y % 241, 77));
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(ratio);
    for (int way = 0; way < 3; ++way) {
      auto paint = [&](bool bands) {
        QImage canvas(QSize(160, 170) * ratio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(qRgb(20, 90, 160));
        QPainter painter(&canvas);
        painter.setClipRect(QRect(0, 97, 160, 21));
        const QRect target(10, 9, 130, 130);
        if (!bands)
          painter.drawPixmap(target, pixmap);
        else if (way == 0)
          DrawPixmapInBands(&painter, target, pixmap);
        else if (way == 1)
          DrawImageInBands(&painter, target, picture, picture.rect());
        else
          DrawPixmapInBands(&painter, target, pixmap, QMargins(3, 7, 3, 7));
        return canvas;
      };
      EXPECT_EQ(paint(false), paint(true)) << "ratio " << ratio << ", way " << way;
    }
  }
}

// A tile's frame has a transparent middle and is drawn without it; a
// picture without insets is drawn whole.
TEST(TransparentMiddle, TileFramesHaveOnePanelsDoNot) {
  EXPECT_TRUE(TransparentMiddle(TestTheme(), kPhotoItemFrame));
  EXPECT_TRUE(TransparentMiddle(TestTheme(), kPhotoItemFrameSelected));
  EXPECT_FALSE(TransparentMiddle(TestTheme(), kPhotoItemSelected));
  EXPECT_FALSE(TransparentMiddle(TestTheme(), kNoThemeImage));
}

// A widget that notes what PaintedBounds and PaintReaches say in its paint.
class BoundsProbe : public QWidget {
 public:
  BoundsProbe() { resize(200, 150); }
  QRect bounds;
  bool reaches_left = false;   // the 20 columns at its left edge
  bool reaches_right = false;  // the 20 columns at its right edge

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    bounds = PaintedBounds(&painter);
    reaches_left = PaintReaches(&painter, QRect(0, 0, 20, height()));
    reaches_right = PaintReaches(&painter, QRect(width() - 20, 0, 20, height()));
  }
};

// What a paint can change: the region a widget is asked to paint, in its
// own coordinates whatever the density and the place it is painted to.
struct PaintedBoundsCase {
  const char* what;
  qreal ratio;       // of the picture the widget is rendered into
  QPoint offset;     // where in the picture
  QRegion region;    // asked for, in the widget's coordinates
  QRect expected;    // PaintedBounds
  bool left, right;  // PaintReaches of the two edges
};

class PaintedBoundsTest : public testing::TestWithParam<PaintedBoundsCase> {};

TEST_P(PaintedBoundsTest, TheRegionAskedForInTheWidgetsCoordinates) {
  const PaintedBoundsCase c = GetParam();
  BoundsProbe probe;
  QImage picture(QSize(260, 220) * c.ratio, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(c.ratio);
  picture.fill(Qt::white);
  probe.render(&picture, c.offset, c.region);
  EXPECT_EQ(c.expected, probe.bounds) << c.what;
  EXPECT_EQ(c.left, probe.reaches_left) << c.what;
  EXPECT_EQ(c.right, probe.reaches_right) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaintedBoundsTest,
    testing::Values(PaintedBoundsCase{"the whole widget", 1.0, QPoint(), QRegion(0, 0, 200, 150),
                                      QRect(0, 0, 200, 150), true, true},
                    PaintedBoundsCase{"a band at the bottom", 1.0, QPoint(),
                                      QRegion(0, 130, 200, 20), QRect(0, 130, 200, 20), true, true},
                    PaintedBoundsCase{"a band, moved in the picture", 1.0, QPoint(30, 40),
                                      QRegion(0, 130, 200, 20), QRect(0, 130, 200, 20), true, true},
                    PaintedBoundsCase{"two rectangles: their bounds", 1.0, QPoint(),
                                      QRegion(30, 10, 10, 10) + QRegion(60, 100, 20, 5),
                                      QRect(30, 10, 50, 95), false, false},
                    PaintedBoundsCase{"at 2x, moved", 2.0, QPoint(11, 7), QRegion(150, 20, 50, 30),
                                      QRect(150, 20, 50, 30), false, true},
                    PaintedBoundsCase{"at 1.5x", 1.5, QPoint(4, 4), QRegion(0, 0, 20, 40),
                                      QRect(0, 0, 20, 40), true, false}));

// A widget shown in a window, away from its corner, repaints part of itself
// through the window's backing store: the bounds are that part, in the
// widget's coordinates.
TEST(PaintedBounds, AShownWidgetsRepaintInItsOwnCoordinates) {
  QWidget window;
  window.resize(300, 250);
  BoundsProbe* probe = new BoundsProbe();
  probe->setParent(&window);
  probe->move(30, 40);
  window.show();
  QCoreApplication::processEvents();
  probe->repaint(QRect(170, 100, 25, 30));
  EXPECT_EQ(QRect(170, 100, 25, 30), probe->bounds);
  EXPECT_FALSE(probe->reaches_left);
  EXPECT_TRUE(probe->reaches_right);
}

// Without a region asked for, a painter reaches all of its device or its
// own clip; an inactive one nothing.
TEST(PaintedBounds, APaintersOwnClipAndNoneAtAll) {
  QImage canvas(100, 80, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  EXPECT_TRUE(PaintedBounds(&painter).contains(QRect(-1000, -1000, 5000, 5000)));
  EXPECT_TRUE(PaintReaches(&painter, QRect(90, 70, 5, 5)));
  painter.setClipRect(QRect(10, 20, 30, 40));
  painter.translate(5, 5);
  EXPECT_EQ(QRect(5, 15, 30, 40), PaintedBounds(&painter));
  EXPECT_FALSE(PaintReaches(&painter, QRect(40, 0, 10, 10)));
  EXPECT_TRUE(PaintReaches(&painter, QRect(30, 50, 10, 10)));
  painter.end();
  EXPECT_TRUE(PaintedBounds(&painter).isEmpty());
  EXPECT_TRUE(PaintedBounds(nullptr).isEmpty());
}

// A fill limited to what the paint reaches sets the very pixels of a whole
// fill: a patterned brush stays anchored where its transform puts it.
TEST(PaintedBounds, AFillWithinTheClipSamePixelsAsAWholeFill) {
  QImage tile(7, 5, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < tile.height(); ++y)
    for (int x = 0; x < tile.width(); ++x) tile.setPixel(x, y, qRgb(x * 30, y * 50, 90));
  QBrush brush(QPixmap::fromImage(tile));
  brush.setTransform(QTransform::fromTranslate(3, 4));
  auto paint = [&](bool bands) {
    QImage canvas(120, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setClipRegion(QRegion(20, 50, 40, 33) + QRegion(70, 120, 30, 60));
    if (bands)
      FillInBands(&painter, QRect(3, 4, 110, 190), brush);
    else
      painter.fillRect(QRect(3, 4, 110, 190), brush);
    return canvas;
  };
  EXPECT_EQ(paint(false), paint(true));
}

// A pixmap kept under a part's id is found under that id alone, and is lost
// with the pixmap cache's contents; kept again, it is found again.
TEST(PartPixmapId, KeptUnderEveryFieldAndLostWithTheCache) {
  QPixmap pixmap(4, 3);
  pixmap.fill(Qt::red);
  PartPixmapId id;
  id.maker = PartPixmapId::TILE;
  id.image = 123456789;
  id.part = QRect(1, 2, 3, 4);
  id.size = QSize(8, 9);
  id.ratio = 2;
  KeepPartPixmap(id, pixmap);
  QPixmap found;
  ASSERT_TRUE(FindPartPixmap(id, &found));
  EXPECT_EQ(pixmap.cacheKey(), found.cacheKey());
  auto differs = [&](auto change) {
    PartPixmapId other = id;
    change(&other);
    QPixmap none;
    return !FindPartPixmap(other, &none);
  };
  EXPECT_TRUE(differs([](PartPixmapId* other) { other->maker = PartPixmapId::PART; }));
  EXPECT_TRUE(differs([](PartPixmapId* other) { other->image += 1; }));
  EXPECT_TRUE(differs([](PartPixmapId* other) { other->part.translate(1, 0); }));
  EXPECT_TRUE(differs([](PartPixmapId* other) { other->size = QSize(9, 8); }));
  EXPECT_TRUE(differs([](PartPixmapId* other) { other->ratio = 1; }));
  QPixmapCache::clear();
  EXPECT_FALSE(FindPartPixmap(id, &found));
  QPixmap again(2, 2);
  again.fill(Qt::blue);
  KeepPartPixmap(id, again);
  ASSERT_TRUE(FindPartPixmap(id, &found));
  EXPECT_EQ(again.cacheKey(), found.cacheKey());
}

}  // namespace
