/*
 * Checks bitmap rotation, EXIF turning and crop-to-fit by painting sources whose pixels can be
 * told apart and looking up where each one lands. MakeImage builds the source, a Mapping gives the
 * expected place of every source pixel, and ExpectMapped compares the two images through it. The
 * scaling tests use wide colour bands instead, because scaled pixels no longer match single source
 * pixels. The last test repeats the calls on a worker thread and compares them with the main
 * thread's results.
 */
#include "brindle/data/bitmap_transforms.h"

#include <functional>
#include <string>
#include <thread>

#include <QColor>
#include <QImage>

#include "gtest/gtest.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// qRgb keeps the low 8 bits of a channel, so x = 8 gives 260, stored as 4. Steps of 30 repeat
// modulo 256 only after 128 values, so colours stay distinct up to 128 x 128, enough for the 100 x
// 60 source below.
QRgb Unique(int x, int y) { return qRgb(20 + x * 30, 20 + y * 30, 90); }

// A w x h image in which every pixel is different.
QImage MakeImage(int w, int h, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, Unique(x, y));
  // Every pixel is opaque, so going to the premultiplied or RGB formats used here changes no
  // colour.
  return image.convertToFormat(format);
}

// Where source pixel (x, y) of a w x h image lands.
typedef std::function<QPoint(int x, int y, int w, int h)> Mapping;

// Walks the source, so result pixels that no source pixel maps to go unchecked; tests that need
// the exact size compare it themselves. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void ExpectMapped(const QImage& source, const QImage& result, const Mapping& map) {
  const int w = source.width(), h = source.height();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      QPoint to = map(x, y, w, h);
      ASSERT_TRUE(result.rect().contains(to)) << x << "," << y;
      // QColor built from a QRgb drops the alpha, so only red, green and blue are compared.
      ASSERT_EQ(QColor(result.pixel(to)).rgb(), QColor(source.pixel(x, y)).rgb())
          << "source (" << x << ", " << y << ") -> (" << to.x() << ", " << to.y() << ")";
    }
  }
}

// For a 4 x 3 source, (0, 0) lands at (2, 0) and (3, 2) at (0, 3): the top row becomes the right
// column.
QPoint Clockwise(int x, int y, int w, int h) { return QPoint(h - 1 - y, x); }
QPoint CounterClockwise(int x, int y, int w, int h) { return QPoint(y, w - 1 - x); }

TEST(RotateBitmap, QuarterTurnsSwapSidesAndMovePixels) {
  // The sides differ, so a result that kept the old width and height fails the size check.
  QImage source = MakeImage(4, 3);
  QImage cw = RotateBitmap(source, 90);
  ASSERT_EQ(cw.size(), QSize(3, 4));
  ExpectMapped(source, cw, Clockwise);
  QImage ccw = RotateBitmap(source, -90);
  ASSERT_EQ(ccw.size(), QSize(3, 4));
  ExpectMapped(source, ccw, CounterClockwise);
  // The source is left alone.
  EXPECT_EQ(source, MakeImage(4, 3));
}

TEST(RotateBitmap, EmptyGivesEmpty) { EXPECT_TRUE(RotateBitmap(QImage(), 90).isNull()); }

// One EXIF orientation: whether it exchanges width and height, and where it sends each pixel,
// given the size of the source and not of the result.
struct ExifCase {
  int orientation;
  bool swaps;
  Mapping map;
};

class ExifTest : public testing::TestWithParam<ExifCase> {};

TEST_P(ExifTest, TurnsThePictureUpright) {
  const ExifCase& c = GetParam();
  QImage source = MakeImage(5, 3);
  QImage result = RotateBitmapForExif(source, c.orientation);
  ASSERT_FALSE(result.isNull());
  EXPECT_EQ(result.size(), c.swaps ? QSize(3, 5) : QSize(5, 3));
  EXPECT_EQ(result.format(), source.format());
  ExpectMapped(source, result, c.map);
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, ExifTest,
    testing::Values(
        // 2: mirrored left to right.
        ExifCase{2, false, [](int x, int y, int w, int h) { return QPoint(w - 1 - x, y); }},
        // 3: upside down.
        ExifCase{3, false, [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); }},
        // 4: mirrored top to bottom.
        ExifCase{4, false, [](int x, int y, int w, int h) { return QPoint(x, h - 1 - y); }},
        // 5: transposed.
        ExifCase{5, true, [](int x, int y, int w, int h) { return QPoint(y, x); }},
        // 6: a quarter turn clockwise.
        ExifCase{6, true, Clockwise},
        // 7: transversed.
        ExifCase{7, true, [](int x, int y, int w, int h) { return QPoint(h - 1 - y, w - 1 - x); }},
        // 8: a quarter turn counter-clockwise.
        ExifCase{8, true, CounterClockwise}),
    [](const testing::TestParamInfo<ExifCase>& info) {
      // gtest needs unique names of letters, digits and underscores here; the orientations listed
      // are distinct and positive, so no minus sign gets in.
      return "Orientation" + std::to_string(info.param.orientation);
    });

// A null result stands both for 1, where nothing needs turning, and for values outside 1 to 8, so
// a caller cannot tell these apart by the result.
TEST(RotateBitmapForExif, OtherOrientationsGiveAnEmptyImage) {
  QImage source = MakeImage(5, 3);
  for (int orientation : {-1, 0, 1, 9, 100})
    EXPECT_TRUE(RotateBitmapForExif(source, orientation).isNull()) << orientation;
  EXPECT_TRUE(RotateBitmapForExif(QImage(), 6).isNull());
}

TEST(BitmapTransforms, KeepThePixelFormat) {
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
    QImage source = MakeImage(6, 4, format);
    EXPECT_EQ(RotateBitmap(source, 90).format(), format);
    EXPECT_EQ(RotateBitmapForExif(source, 3).format(), format);
    EXPECT_EQ(CropToFitBitmap(source, 3, 3).format(), format);
  }
  // A format QPainter cannot draw on becomes 32-bit premultiplied ARGB.
  QImage indexed = MakeImage(6, 4).convertToFormat(QImage::Format_Indexed8);
  QImage turned = RotateBitmapForExif(indexed, 6);
  EXPECT_EQ(turned.format(), QImage::Format_ARGB32_Premultiplied);
  // Compared with the indexed image itself, whose pixel() looks up the colour table, so a colour
  // changed on the way to the palette would not matter.
  ExpectMapped(indexed, turned, Clockwise);
}

// Values outside 5 to 8, even invalid ones, give the size unchanged, while RotateBitmapForExif
// answers some of them with a null image.
TEST(GetOrientedSize, SwapsForFiveToEight) {
  for (int o = -1; o <= 10; ++o) {
    bool swaps = o >= 5 && o <= 8;
    EXPECT_EQ(GetOrientedSize(QSize(40, 30), o), swaps ? QSize(30, 40) : QSize(40, 30)) << o;
    EXPECT_EQ(GetOrientedBitmapSize(MakeImage(4, 3), o), swaps ? QSize(3, 4) : QSize(4, 3)) << o;
  }
}

// Three vertical bands: red, green, blue.
QImage Bands(int w, int h, int left, int middle) {
  // `left` and `middle` are widths: Bands(400, 200, 100, 200) is red in columns 0 to 99, green in
  // 100 to 299 and blue in the rest.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y,
                     x < left            ? qRgb(255, 0, 0)
                     : x < left + middle ? qRgb(0, 255, 0)
                                         : qRgb(0, 0, 255));
  return image;
}

TEST(CropToFitBitmap, WideSourceScalesItsMiddle) {
  // 400 x 200 into 130 x 130: the middle 200 x 200 (x from 100) scaled.
  QImage result = CropToFitBitmap(Bands(400, 200, 100, 200), 130, 130);
  ASSERT_EQ(result.size(), QSize(130, 130));
  // Samples 2, 7 and so on to 127 keep two pixels away from the edges, where smoothing could mix
  // in red or blue.
  for (int y = 2; y < 128; y += 5)
    for (int x = 2; x < 128; x += 5)
      ASSERT_EQ(QColor(result.pixel(x, y)).rgb(), qRgb(0, 255, 0)) << x << "," << y;
}

TEST(CropToFitBitmap, TallSourceScalesItsMiddle) {
  // 200 x 400 into 130 x 130: the middle 200 x 200 (y from 100) scaled.
  QImage source = Bands(400, 200, 100, 200).transformed(QTransform().rotate(90));
  // The turn lays the bands across the image: red in rows 0 to 99, green in 100 to 299, blue
  // below.
  ASSERT_EQ(source.size(), QSize(200, 400));
  QImage result = CropToFitBitmap(source, 130, 130);
  ASSERT_EQ(result.size(), QSize(130, 130));
  for (int y = 2; y < 128; y += 5)
    for (int x = 2; x < 128; x += 5)
      ASSERT_EQ(QColor(result.pixel(x, y)).rgb(), qRgb(0, 255, 0)) << x << "," << y;
}

TEST(CropToFitBitmap, SmallSourceSitsCentredOnWhite) {
  // 100 x 60 into 130 x 130: white with the source unscaled at (15, 35).
  QImage source = MakeImage(100, 60, QImage::Format_RGB32);
  QImage result = CropToFitBitmap(source, 130, 130);
  ASSERT_EQ(result.size(), QSize(130, 130));
  for (int y = 0; y < 130; ++y) {
    for (int x = 0; x < 130; ++x) {
      // The margins are (130 - 100) / 2 = 15 and (130 - 60) / 2 = 35, so the source covers columns
      // 15 to 114 and rows 35 to 94.
      bool inside = x >= 15 && x < 115 && y >= 35 && y < 95;
      QRgb expected = inside ? source.pixel(x - 15, y - 35) : qRgb(255, 255, 255);
      ASSERT_EQ(QColor(result.pixel(x, y)).rgb(), QColor(expected).rgb()) << x << "," << y;
    }
  }
}

TEST(CropToFitBitmap, EmptyInputOrTargetGivesEmpty) {
  EXPECT_TRUE(CropToFitBitmap(QImage(), 130, 130).isNull());
  EXPECT_TRUE(CropToFitBitmap(MakeImage(10, 10), 0, 130).isNull());
  EXPECT_TRUE(CropToFitBitmap(MakeImage(10, 10), 130, -1).isNull());
}

TEST(BitmapTransforms, WorkOffTheGuiThread) {
  QImage source = MakeImage(40, 30, QImage::Format_RGB32);
  QImage turned, cropped, rotated;
  std::thread worker([&] {
    turned = RotateBitmapForExif(source, 6);
    cropped = CropToFitBitmap(source, 13, 13);
    rotated = RotateBitmap(source, -90);
  });
  // The worker writes the three images by reference, so they may be read only after the join.
  worker.join();
  EXPECT_EQ(turned, RotateBitmapForExif(source, 6));
  EXPECT_EQ(cropped, CropToFitBitmap(source, 13, 13));
  EXPECT_EQ(rotated, RotateBitmap(source, -90));
}

}  // namespace
