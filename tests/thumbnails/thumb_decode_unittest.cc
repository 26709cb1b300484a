// The decoding steps: bytes by sniffed type through the data layer's
// decoders, EXIF orientations 1 to 8, the 130 by 130 framing (cropped and
// scaled, or centred on white), JPEGs decoded at a reduced DCT scale that
// frame like the full decode, and bytes that give nothing.

#include "brindle/data/thumb_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "core/image/image_codec.h"
#include "tests/image/test_images.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace {

using thumb_test::kBottomLeft;
using thumb_test::kBottomRight;
using thumb_test::kTopLeft;
using thumb_test::Near;
using thumb_test::Quarters;
using thumb_test::QuarterText;

scoped_refptr<base::RefCountedString> Bytes(const std::string& bytes) {
  return scoped_refptr<base::RefCountedString>(new base::RefCountedString(bytes));
}

scoped_refptr<base::RefCountedString> Png(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(std::string(data.constData(), static_cast<size_t>(data.size())));
}

scoped_refptr<base::RefCountedString> Jpeg(const QImage& image) {
  std::string out;
  EXPECT_TRUE(image_codec::EncodeJpeg(image, 95, &out));
  return Bytes(out);
}

struct OrientationCase {
  int orientation;
  const char* quarters;  // top left, top right, bottom left, bottom right
  QSize image_size;      // of the upright image of a 200 x 150 picture
};

TEST(DecodeThumbnail, TurnsEveryOrientationUpright) {
  const OrientationCase cases[] = {
      {1, "RGBY", QSize(200, 150)}, {2, "GRYB", QSize(200, 150)}, {3, "YBGR", QSize(200, 150)},
      {4, "BYRG", QSize(200, 150)}, {5, "RBGY", QSize(150, 200)}, {6, "BRYG", QSize(150, 200)},
      {7, "YGBR", QSize(150, 200)}, {8, "GYRB", QSize(150, 200)}, {0, "RGBY", QSize(200, 150)},
      {9, "RGBY", QSize(200, 150)},
  };
  const QImage picture = Quarters(200, 150);
  for (const OrientationCase& c : cases) {
    for (bool jpeg : {false, true}) {
      DecodedThumbnail decoded =
          DecodeThumbnail(jpeg ? Jpeg(picture) : Png(picture), c.orientation, true);
      ASSERT_EQ(QSize(130, 130), decoded.thumbnail.size()) << c.orientation;
      EXPECT_EQ(c.quarters, QuarterText(decoded.thumbnail)) << c.orientation << " jpeg " << jpeg;
      EXPECT_EQ(c.image_size, decoded.image.size()) << c.orientation;
      EXPECT_EQ(c.quarters, QuarterText(decoded.image)) << c.orientation;
    }
  }
}

// A picture upright for one orientation becomes, pixel for pixel, the
// picture upright for any other (values outside 2 to 8 stand as stored).
TEST(ReorientBitmap, TurnsAPictureUprightForOneOrientationUprightForAnother) {
  const QImage picture = Quarters(40, 30);
  for (int from = 0; from <= 9; ++from) {
    for (int to = 0; to <= 9; ++to) {
      EXPECT_EQ(UprightBitmap(picture, to), ReorientBitmap(UprightBitmap(picture, from), from, to))
          << from << " to " << to;
    }
  }
  EXPECT_TRUE(ReorientBitmap(QImage(), 6, 1).isNull());
}

TEST(DecodeThumbnail, SmallImagesSitOnWhiteAndLargeOnesAreCroppedAndScaled) {
  // 100 x 80: unscaled, centred on white.
  DecodedThumbnail small = DecodeThumbnail(Png(Quarters(100, 80)), 1, false);
  ASSERT_EQ(QSize(130, 130), small.thumbnail.size());
  EXPECT_TRUE(small.image.isNull());
  EXPECT_EQ(qRgb(255, 255, 255), small.thumbnail.pixel(5, 5) | 0xFF000000u);
  EXPECT_EQ(qRgb(255, 255, 255), small.thumbnail.pixel(65, 10) | 0xFF000000u);
  EXPECT_EQ(kTopLeft, small.thumbnail.pixel(16, 26) | 0xFF000000u);
  EXPECT_EQ(kBottomRight, small.thumbnail.pixel(114, 104) | 0xFF000000u);

  // 400 x 300: the centred 300 x 300 square scaled to 130: the quarters meet
  // in the middle and the left and right 50 columns are gone.
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(kTopLeft);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 50; ++x) {
      picture.setPixel(x, y, kBottomLeft);
      picture.setPixel(399 - x, y, kBottomLeft);
    }
  DecodedThumbnail large = DecodeThumbnail(Png(picture), 1, false);
  ASSERT_EQ(QSize(130, 130), large.thumbnail.size());
  for (int x : {3, 64, 126}) EXPECT_TRUE(Near(kTopLeft, large.thumbnail.pixel(x, 64))) << x;
}

TEST(DecodeImageData, JpegDecodesAtTheSmallestScaleWhoseShortSideCovers) {
  struct Case {
    QSize picture;
    int min_side;
    QSize decoded;
  } cases[] = {
      {QSize(1040, 800), 130, QSize(260, 200)},  // 2/8: 1/8 would be 100 high
      {QSize(800, 600), 130, QSize(200, 150)},   // 2/8
      {QSize(600, 800), 130, QSize(150, 200)},
      {QSize(200, 150), 130, QSize(175, 132)},  // 7/8 still covers 130
      {QSize(120, 90), 130, QSize(120, 90)},    // already smaller
      {QSize(800, 600), 0, QSize(800, 600)},    // no hint: whole
  };
  for (const Case& c : cases) {
    QImage decoded =
        DecodeImageData(Jpeg(Quarters(c.picture.width(), c.picture.height())), c.min_side);
    EXPECT_EQ(c.decoded, decoded.size()) << c.picture.width() << "x" << c.picture.height();
  }
}

TEST(DecodeThumbnail, AReducedJpegDecodeFramesLikeTheFullOne) {
  scoped_refptr<base::RefCountedString> jpeg = Bytes(image_test::MakeJpeg(800, 600, 92));
  QImage reduced = DecodeThumbnail(jpeg, 1, false).thumbnail;
  QImage full = DecodeThumbnail(jpeg, 1, true).thumbnail;
  ASSERT_EQ(QSize(130, 130), reduced.size());
  ASSERT_EQ(QSize(130, 130), full.size());
  long long difference = 0;
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 130; ++x) {
      QRgb a = reduced.pixel(x, y), b = full.pixel(x, y);
      difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b));
    }
  // Same framing: on average within a few levels per channel.
  EXPECT_LT(difference / (130 * 130 * 3), 6);
}

TEST(DecodeImageData, BytesThatGiveNothing) {
  const std::string png = Png(Quarters(40, 30))->data();
  const struct {
    const char* name;
    scoped_refptr<base::RefCountedString> bytes;
  } cases[] = {
      {"no bytes", nullptr},
      {"empty", Bytes("")},
      {"fewer than 20 bytes", Bytes(std::string("\xFF\xD8\xFF\xE0", 4) + "0123456789")},
      {"a JPEG cut short", Bytes(image_test::MakeJpeg(64, 48).substr(0, 40))},
      {"a PNG cut short", Bytes(png.substr(0, png.size() / 2))},
      {"text taken for RAW", Bytes(std::string(200, 'x'))},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(DecodeImageData(c.bytes).isNull()) << c.name;
    DecodedThumbnail decoded = DecodeThumbnail(c.bytes, 6, true);
    EXPECT_TRUE(decoded.thumbnail.isNull()) << c.name;
    EXPECT_TRUE(decoded.image.isNull()) << c.name;
  }
}

}  // namespace
