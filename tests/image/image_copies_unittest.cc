/*
 * Tests how a photo gets its thumbnail and display copies before upload, from the size arithmetic
 * through decoding to JPEG encoding. The end-to-end tests put source bytes in an UploadData, run
 * CreateThumbnailAndDisplay on it and look at the fields it leaves behind. Buffer identity carries
 * meaning there: a copy that is the same object as its source was reused, while any other was
 * encoded anew and is decoded again to measure it. DecodeImage and the encoders are also driven
 * alone, to pin down decode scales, pixel limits and what they answer on failure. Sources are
 * built in memory by the image_test helpers, so the expected sizes can be worked out by hand.
 */
#include "core/image/image_copies.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "core/image/image_codec.h"
#include "core/transfer/upload_data.h"
#include "gtest/gtest.h"
#include "tests/image/test_images.h"

namespace {

// Views the string's own storage without copying, so |s| must outlive the pointer; the callers
// pass named strings, not temporaries.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Each call makes a new object, which is what lets the tests compare pointers to tell a reused
// buffer from a fresh one.
scoped_refptr<base::RefCountedString> Buffer(const std::string& s) {
  return new base::RefCountedString(s);
}

// The size of JPEG |bytes|, or (-1, -1).
std::pair<int, int> JpegSize(const scoped_refptr<base::RefCountedString>& bytes) {
  // A missing copy gives the same answer as an undecodable one, so a caller that must tell them
  // apart checks the pointer first.
  if (!bytes) return {-1, -1};
  QImage image;
  int32 width = -1;
  int32 height = -1;
  // The empty size hint asks for no reduction.
  if (!image_codec::DecodeJpeg(bytes->front(), bytes->size(), image_codec::DecodeSizeHint(), &image,
                               &width, &height)) {
    return {-1, -1};
  }
  return {width, height};
}

// Needs a non-null buffer. The decoder's result is not looked at here: a failure shows up as a
// null image, which the caller can test for.
QImage DecodeFull(const scoped_refptr<base::RefCountedString>& bytes) {
  QImage image;
  int32 width = 0;
  int32 height = 0;
  image_codec::DecodeJpeg(bytes->front(), bytes->size(), image_codec::DecodeSizeHint(), &image,
                          &width, &height);
  return image;
}

// The tolerance of 24 is there because JPEG is lossy: a margin painted pure black comes back from
// the decoder slightly off, above all near the picture's edge.
bool IsBlack(QRgb pixel) { return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24; }

// The two functions differ in direction. The short side is only ever brought down: 4000 x 3000
// gives 4000 * 130 / 3000 = 173.3, so 173 x 130, while 150 x 100 stays as it is. The long side is
// set to the target both ways, so 150 x 100 grows to 1366 x 910. Fractions are cut, not rounded
// (1366 * 100 / 150 = 910.67), and a side that would come to 0 becomes 1.
TEST(ImageSizeTest, ShortAndLongSide) {
  struct Case {
    int width, height;
    int short_w, short_h;  // GetShortSideSize (130)
    int long_w, long_h;    // GetLongSideSize (1366)
  } cases[] = {
      {4000, 3000, 173, 130, 1366, 1024},
      {3000, 4000, 130, 173, 1024, 1366},
      {6000, 1000, 780, 130, 1366, 227},
      {1024, 768, 173, 130, 1366, 1024},
      {800, 600, 173, 130, 1366, 1024},
      {150, 100, 150, 100, 1366, 910},
      {1000, 1000, 130, 130, 1366, 1366},
      {200, 130, 200, 130, 1366, 887},
      {201, 130, 201, 130, 1366, 883},
      {1367, 1366, 130, 130, 1366, 1365},
      {100, 5000, 100, 5000, 27, 1366},
      {40000, 10, 40000, 10, 1366, 1},  // at least one pixel across
      {536870911, 1, 536870911, 1, 1366, 1},
      {200000, 2000, 13000, 130, 1366, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    int32 w = 0, h = 0;
    GetShortSideSize(c.width, c.height, 130, &w, &h);
    EXPECT_EQ(c.short_w, w);
    EXPECT_EQ(c.short_h, h);
    GetLongSideSize(c.width, c.height, 1366, &w, &h);
    EXPECT_EQ(c.long_w, w);
    EXPECT_EQ(c.long_h, h);
  }
  // 2^29 - 1 pixels wide times the minimum needs 64-bit arithmetic.
  int32 w = 0, h = 0;
  // The product 536870911 * 130 is about 69.8 billion, far past 32 bits; divided by 200 it is
  // 348966092.15, which fits again.
  GetShortSideSize(536870911, 200, 130, &w, &h);
  EXPECT_EQ(348966092, w);
  EXPECT_EQ(130, h);
}

// The worked sizes with the default settings, through the whole production.
TEST(CreateThumbnailAndDisplayTest, WorkedSizeTable) {
  // The thumbnail is a fixed box, 200 x 130 for a source wider than high and 130 x 200 otherwise,
  // squares included. A source that already fits the box is kept, so 200 x 130 is reused and 201 x
  // 130 is not. The display copy reuses a JPEG whose long side is at most 1366, but a PNG is
  // always re-encoded and even enlarged, as 150 x 100 to 1366 x 910.
  enum Kind { JPEG, PNG };
  const std::pair<int, int> kSame = {0, 0};  // the source's own bytes
  const std::pair<int, int> kMissing = {-1, -1};
  struct Case {
    Kind kind;
    int width, height;
    std::pair<int, int> thumbnail;  // box size, or kSame
    std::pair<int, int> display;    // size, or kSame
  } cases[] = {
      {JPEG, 4000, 3000, {200, 130}, {1366, 1024}},
      {JPEG, 3000, 4000, {130, 200}, {1024, 1366}},
      {JPEG, 6000, 1000, {200, 130}, {1366, 227}},
      {JPEG, 1024, 768, {200, 130}, kSame},
      {PNG, 800, 600, {200, 130}, {1366, 1024}},
      {PNG, 150, 100, kSame, {1366, 910}},
      {JPEG, 200, 130, kSame, kSame},
      {JPEG, 201, 130, {200, 130}, kSame},
      {JPEG, 1366, 1366, {130, 200}, kSame},
      {JPEG, 1367, 1366, {130, 200}, {1366, 1365}},
      {JPEG, 1000, 1000, {130, 200}, kSame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.kind == JPEG ? "JPEG " : "PNG ") << c.width << "x" << c.height);
    std::string source = c.kind == JPEG ? image_test::MakeJpeg(c.width, c.height)
                                        : image_test::MakePng(c.width, c.height);
    scoped_refptr<UploadData> data = new UploadData;
    data->m_original = Buffer(source);
    // With false the source is m_original; with true, as in the embedded thumbnail test, it is
    // m_thumbnail.
    CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
    EXPECT_EQ(c.kind == JPEG ? IMAGE_TYPE_JPEG : IMAGE_TYPE_PNG, data->m_imageType);
    // These two stop the test because the lines below dereference or measure both buffers.
    ASSERT_TRUE(data->m_thumbnail);
    ASSERT_TRUE(data->m_display);
    if (c.thumbnail == kSame) {
      EXPECT_EQ(data->m_original.get(), data->m_thumbnail.get());
    } else {
      EXPECT_EQ(c.thumbnail, JpegSize(data->m_thumbnail));
    }
    if (c.display == kSame) {
      EXPECT_EQ(data->m_original.get(), data->m_display.get());
    } else {
      EXPECT_EQ(c.display, JpegSize(data->m_display));
    }
    // Holds for reused buffers too: whatever the source format, the display copy can be decoded as
    // a JPEG.
    EXPECT_NE(kMissing, JpegSize(data->m_display));
  }
}

// The parts of the box the image does not cover are black, and the image
// sits in the middle.
TEST(CreateThumbnailAndDisplayTest, ThumbnailMarginsAreCleared) {
  struct Case {
    int width, height;
    QPoint margin[2];
    QPoint inside;
  } cases[] = {
      // 173 x 130 at left 13.5 in 200 x 130.
      {4000, 3000, {QPoint(2, 65), QPoint(197, 65)}, QPoint(100, 65)},
      // 130 x 130 at top 35 in 130 x 200.
      {1000, 1000, {QPoint(65, 5), QPoint(65, 194)}, QPoint(65, 100)},
  };
  for (const Case& c : cases) {
    scoped_refptr<UploadData> data = new UploadData;
    data->m_original = Buffer(image_test::MakeJpeg(c.width, c.height));
    CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
    ASSERT_TRUE(data->m_thumbnail);
    QImage thumb = DecodeFull(data->m_thumbnail);
    ASSERT_FALSE(thumb.isNull());
    // The margin points lie well away from the picture. For 4000 x 3000 the picture covers about
    // columns 13 to 186, so columns 2 and 197 are clear of it on either side.
    for (const QPoint& p : c.margin) EXPECT_TRUE(IsBlack(thumb.pixel(p))) << p.x() << "," << p.y();
    EXPECT_FALSE(IsBlack(thumb.pixel(c.inside)));
  }
  // The exact edges of the 1000 x 1000 case: rows 0-34 and 165-199 are margin.
  scoped_refptr<UploadData> data = new UploadData;
  // The 130 rows of picture start at (200 - 130) / 2 = 35 and end at 164. The probes at 30, 40,
  // 160 and 169 keep four or five rows away from those edges, because JPEG compression smears a
  // sharp edge over its neighbours.
  data->m_original = Buffer(image_test::MakeJpeg(1000, 1000));
  CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
  QImage thumb = DecodeFull(data->m_thumbnail);
  EXPECT_TRUE(IsBlack(thumb.pixel(100, 30)));
  EXPECT_FALSE(IsBlack(thumb.pixel(100, 40)));
  EXPECT_FALSE(IsBlack(thumb.pixel(100, 160)));
  EXPECT_TRUE(IsBlack(thumb.pixel(100, 169)));
}

// Here the thumbnail is both the source and one of the results. A small JPEG is not reused as the
// display copy, unlike in the m_original case: m_display is left empty instead.
TEST(CreateThumbnailAndDisplayTest, FromEmbeddedThumbnail) {
  struct Case {
    int width, height;
    bool thumbnail_kept;
    std::pair<int, int> display;  // (-1, -1): missing
  } cases[] = {
      {160, 120, true, {-1, -1}},   // a small JPEG makes no display copy
      {640, 480, false, {-1, -1}},  // re-encoded thumbnail, no display copy
      {1600, 1200, false, {1366, 1024}},
  };
  for (const Case& c : cases) {
    scoped_refptr<UploadData> data = new UploadData;
    data->m_thumbnail = Buffer(image_test::MakeJpeg(c.width, c.height));
    // A stale display copy is planted so that the first two cases prove it is cleared, not just
    // never set.
    data->m_display = Buffer("old display");
    // Holding a reference keeps the old buffer alive, so a newly made thumbnail cannot land at the
    // same address and pass for the old one.
    scoped_refptr<base::RefCountedString> before = data->m_thumbnail;
    CreateThumbnailAndDisplay(data.get(), true, ImageCopySizes());
    EXPECT_EQ(IMAGE_TYPE_JPEG, data->m_imageType);
    EXPECT_EQ(c.thumbnail_kept, data->m_thumbnail.get() == before.get());
    ASSERT_TRUE(data->m_thumbnail);
    if (c.display.first < 0) {
      EXPECT_FALSE(data->m_display);
    } else {
      EXPECT_EQ(c.display, JpegSize(data->m_display));
    }
    // Working from the thumbnail must not fill in m_original.
    EXPECT_FALSE(data->m_original);
  }
  // A PNG thumbnail gets a display copy: it is no JPEG.
  scoped_refptr<UploadData> data = new UploadData;
  data->m_thumbnail = Buffer(image_test::MakePng(160, 120));
  CreateThumbnailAndDisplay(data.get(), true, ImageCopySizes());
  EXPECT_EQ(IMAGE_TYPE_PNG, data->m_imageType);
  EXPECT_EQ(std::make_pair(1366, 1024), JpegSize(data->m_display));
}

// A source that cannot be decoded or loaded must leave the object as it was, so that an earlier
// display copy survives a failed attempt.
TEST(CreateThumbnailAndDisplayTest, SourcesThatCannotBeUsedChangeNothing) {
  // Taken before the cases run, so that the comparison at the end counts only the failures they
  // add.
  const int checks = logging::GetCheckFailureCount();
  struct Case {
    const char* name;
    bool from_thumbnail;
    std::string thumbnail;  // empty: none
    std::string original;   // empty: none
    std::string file;       // written to m_filePath when not empty
  } cases[] = {
      {"no thumbnail", true, "", "", ""},
      {"undecodable original", false, "", std::string(5000, 'x'), ""},
      {"cut JPEG", false, "", image_test::MakeJpeg(300, 300).substr(0, 100), ""},
      {"no original, no file", false, "", "", ""},
      {"no original, empty file", false, "", "", std::string()},
  };
  // A writable array is needed, since mkdtemp replaces the trailing X characters in place.
  char dir_name[] = "/tmp/image_copies_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir_name));
  FilePath dir(dir_name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scoped_refptr<UploadData> data = new UploadData;
    if (!c.thumbnail.empty()) data->m_thumbnail = Buffer(c.thumbnail);
    if (!c.original.empty()) data->m_original = Buffer(c.original);
    // No file of this name is created, so the cases without an original have nothing to fall back
    // on.
    data->m_filePath = dir.Append("missing.jpg");
    // The display text and the type 0 are markers: if either changes, the failed call wrote to its
    // output.
    data->m_display = Buffer("display before");
    data->m_imageType = 0;
    scoped_refptr<base::RefCountedString> original = data->m_original;
    CreateThumbnailAndDisplay(data.get(), c.from_thumbnail, ImageCopySizes());
    EXPECT_EQ("display before", data->m_display->data());
    EXPECT_EQ(0, data->m_imageType);
    EXPECT_EQ(original.get(), data->m_original.get());
  }
  EXPECT_GT(logging::GetCheckFailureCount(), checks);  // the missing buffers are reported
  file_util::Delete(dir, true);
}

// With no m_original, the bytes come from m_filePath and are kept in m_original, so the display
// copy of this 800 x 600 JPEG can share that same buffer.
TEST(CreateThumbnailAndDisplayTest, ReadsAMissingOriginalFromTheFile) {
  char dir_name[] = "/tmp/image_copies_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir_name));
  FilePath dir(dir_name);
  const std::string jpeg = image_test::MakeJpeg(800, 600);
  FilePath path = dir.Append("photo.jpg");
  ASSERT_EQ(static_cast<int>(jpeg.size()),
            file_util::WriteFile(path, jpeg.data(), static_cast<int>(jpeg.size())));
  scoped_refptr<UploadData> data = new UploadData;
  data->m_filePath = path;
  CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
  ASSERT_TRUE(data->m_original);
  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary string.
  EXPECT_TRUE(jpeg == data->m_original->data());
  EXPECT_EQ(data->m_original.get(), data->m_display.get());
  EXPECT_EQ(std::make_pair(200, 130), JpegSize(data->m_thumbnail));
  file_util::Delete(dir, true);
}

// With a 500 pixel display size the 800 x 600 JPEG is no longer small enough to reuse and becomes
// 500 x 375. The landscape box is thumbnail_max wide and thumbnail_min high.
TEST(CreateThumbnailAndDisplayTest, SettingsAreHonoured) {
  ImageCopySizes sizes;
  sizes.display_size = 500;
  sizes.thumbnail_max = 100;
  sizes.thumbnail_min = 60;
  sizes.jpeg_quality = 50;
  scoped_refptr<UploadData> data = new UploadData;
  data->m_original = Buffer(image_test::MakeJpeg(800, 600));
  CreateThumbnailAndDisplay(data.get(), false, sizes);
  EXPECT_EQ(std::make_pair(100, 60), JpegSize(data->m_thumbnail));
  EXPECT_EQ(std::make_pair(500, 375), JpegSize(data->m_display));
}

TEST(CreateThumbnailAndDisplayTest, RawSource) {
  // The third argument is EXIF orientation 6, a quarter turn. Were it applied to the pixels, the
  // display copy would be 1024 x 1366 and the thumbnail box upright.
  const std::string dng = image_test::MakeDng(400, 300, 6, std::string());
  scoped_refptr<UploadData> data = new UploadData;
  data->m_original = Buffer(dng);
  CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
  EXPECT_EQ(IMAGE_TYPE_RAW, data->m_imageType);
  EXPECT_EQ(std::make_pair(200, 130), JpegSize(data->m_thumbnail));
  EXPECT_EQ(std::make_pair(1366, 1024), JpegSize(data->m_display));  // not rotated
}

// The decoder can shrink by eighths while decoding. For a need of 1366 x 1024, 2/8 gives only 1000
// columns, and 3/8 gives 1500 x 1125, which covers both sides. A need of 1501 columns is one too
// many for 3/8, so it takes 4/8.
TEST(DecodeImageTest, JpegIsDecodedAtTheSmallestCoveringScale) {
  const std::string jpeg = image_test::MakeJpeg(4000, 3000);
  struct Case {
    int need_width, need_height;
    int bitmap_width;
  } cases[] = {
      {1366, 1024, 1500},                      // 3/8
      {173, 130, 500},                         // 1/8
      {1, 1, 500},        {1501, 10, 2000},    // 4/8
      {4000, 3000, 4000}, {9000, 9000, 4000},  // never above full size
  };
  for (const Case& c : cases) {
    DecodedImage image;
    // The hint receives the full size and answers with the least size the caller needs.
    auto hint = [&](int32 w, int32 h, int32* nw, int32* nh) {
      EXPECT_EQ(4000, w);
      EXPECT_EQ(3000, h);
      *nw = c.need_width;
      *nh = c.need_height;
    };
    ASSERT_TRUE(DecodeImage(Bytes(jpeg), jpeg.size(), &image, hint));
    // The width and height stay those of the full picture even when the bitmap is smaller, so
    // target sizes are not derived from a reduced decode.
    EXPECT_EQ(4000, image.width);
    EXPECT_EQ(3000, image.height);
    EXPECT_EQ(IMAGE_TYPE_JPEG, image.type);
    EXPECT_EQ(c.bitmap_width, image.bitmap.width());
  }
  DecodedImage full;
  ASSERT_TRUE(DecodeImage(Bytes(jpeg), jpeg.size(), &full));
  EXPECT_EQ(4000, full.bitmap.width());
  EXPECT_EQ(3000, full.bitmap.height());
}

// A JPEG whose frame header claims |width| x |height|.
std::string JpegClaiming(std::string jpeg, int width, int height) {
  // FF C0 marks a baseline frame header. After the marker come two length bytes and one precision
  // byte, so the height starts at offset 5 and the width at 7, both with the high byte first. Only
  // these claims change; the compressed data still holds the small picture.
  size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return std::string();
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

// The 32768 x 16384 case is exactly 2^29 pixels, one more than the largest size in the arithmetic
// tests, and is already refused. Each failure must also leave the bitmap null, not half filled.
TEST(DecodeImageTest, Failures) {
  const std::string small = image_test::MakeJpeg(64, 48);
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"JPEG of 65535 x 65535", JpegClaiming(small, 65535, 65535)},
      {"JPEG of 32768 x 16384 (2^29)", JpegClaiming(small, 32768, 16384)},
      {"JPEG cut in its header", small.substr(0, 120)},
      {"PNG cut", image_test::MakePng(64, 48).substr(0, 60)},
      {"RAW that is no RAW", std::string(3000, '\x5a')},
      {"too short to sniff", "\xFF\xD8\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    EXPECT_FALSE(DecodeImage(Bytes(c.data), c.data.size(), &image));
    EXPECT_TRUE(image.bitmap.isNull());
  }
}

TEST(DecodeImageTest, PngAndRaw) {
  const std::string png = image_test::MakePng(150, 100);
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(Bytes(png), png.size(), &image));
  EXPECT_EQ(IMAGE_TYPE_PNG, image.type);
  EXPECT_EQ(150, image.bitmap.width());
  EXPECT_EQ(100, image.bitmap.height());

  // The embedded preview is 32 x 24, so a result of 64 x 48 shows that the RAW data itself was
  // decoded. The same DecodedImage is used again, so the PNG's values must be overwritten.
  const std::string dng = image_test::MakeDng(64, 48, 8, image_test::MakeJpeg(32, 24));
  ASSERT_TRUE(DecodeImage(Bytes(dng), dng.size(), &image));
  EXPECT_EQ(IMAGE_TYPE_RAW, image.type);
  EXPECT_EQ(64, image.width);
  EXPECT_EQ(48, image.height);
  EXPECT_EQ(QImage::Format_RGB32, image.bitmap.format());
  EXPECT_EQ(0xFFu, static_cast<unsigned>(qAlpha(image.bitmap.pixel(10, 10))));

  EXPECT_TRUE(DecodeRawImage(Bytes(png), png.size()).isNull());
  EXPECT_TRUE(DecodeRawImage(nullptr, 0).isNull());
}

// With inverted values each colour scales with the last channel: red is roughly cyan * black /
// 255. So a last channel of 0 gives black whatever the rest, and a first channel of 0 takes away
// only the red. The margin of 6 allows for JPEG loss.
TEST(DecodeImageTest, CmykJpeg) {
  struct Case {
    unsigned char cmyk[4];  // Adobe-inverted: 255 is no ink
    QRgb expected;
  } cases[] = {
      {{255, 255, 255, 255}, qRgb(255, 255, 255)},
      {{255, 255, 255, 0}, qRgb(0, 0, 0)},
      {{0, 255, 255, 255}, qRgb(0, 255, 255)},
  };
  for (const Case& c : cases) {
    const std::string jpeg = image_test::MakeCmykJpeg(32, 16, c.cmyk);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(Bytes(jpeg), jpeg.size(), &image));
    QRgb pixel = image.bitmap.pixel(8, 8);
    EXPECT_NEAR(qRed(c.expected), qRed(pixel), 6);
    EXPECT_NEAR(qGreen(c.expected), qGreen(pixel), 6);
    EXPECT_NEAR(qBlue(c.expected), qBlue(pixel), 6);
  }
}

TEST(EncodeTest, EncodersAnswerFalseWithoutPixels) {
  DecodedImage empty;
  // Starts non-empty to show that a failed encode clears old output instead of leaving it to be
  // taken for a result.
  std::string out = "x";
  EXPECT_FALSE(EncodeThumbnailJpeg(empty, 200, 130, 85, &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(EncodeScaledJpeg(empty, 1366, 85, &out));
  EXPECT_FALSE(image_codec::EncodeJpeg(QImage(), 85, &out));
}

// An encoder takes one successful Start, then exactly as many rows as the height, then Finish. Too
// few rows or one too many make Finish fail, so a truncated or overfilled picture never comes out
// as a JPEG.
TEST(EncodeTest, RowEncoderChecksItsRows) {
  std::vector<uint32> row(8, 0xFF808080u);
  {
    image_codec::JpegRowEncoder encoder;
    ASSERT_TRUE(encoder.Start(8, 2, 85));
    EXPECT_TRUE(encoder.WriteRow(row.data()));
    std::string out = "x";
    EXPECT_FALSE(encoder.Finish(&out));  // a row is missing
    EXPECT_TRUE(out.empty());
  }
  {
    image_codec::JpegRowEncoder encoder;
    ASSERT_TRUE(encoder.Start(8, 2, 85));
    EXPECT_TRUE(encoder.WriteRow(row.data()));
    EXPECT_TRUE(encoder.WriteRow(row.data()));
    EXPECT_FALSE(encoder.WriteRow(row.data()));  // past the height
    std::string out;
    EXPECT_FALSE(encoder.Finish(&out));
  }
  {
    image_codec::JpegRowEncoder encoder;
    ASSERT_TRUE(encoder.Start(8, 2, 85));
    EXPECT_FALSE(encoder.Start(8, 2, 85));  // only once
  }
  {
    image_codec::JpegRowEncoder encoder;
    EXPECT_FALSE(encoder.Start(0, 2, 85));
    // After a refused Start the encoder takes no rows.
    EXPECT_FALSE(encoder.WriteRow(row.data()));
    image_codec::JpegRowEncoder big;
    EXPECT_FALSE(big.Start(65535, 65535, 85));  // above the pixel limit
  }
  image_codec::JpegRowEncoder encoder;
  ASSERT_TRUE(encoder.Start(8, 2, 85));
  EXPECT_TRUE(encoder.WriteRow(row.data()));
  EXPECT_TRUE(encoder.WriteRow(row.data()));
  std::string out;
  ASSERT_TRUE(encoder.Finish(&out));
  EXPECT_EQ(std::make_pair(8, 2), JpegSize(Buffer(out)));
}

// The streamed copies of a JPEG look like the ones drawn from a whole
// decode.
TEST(CreateThumbnailAndDisplayTest, StreamedJpegCopiesMatchTheBitmapPath) {
  // At 3000 x 2000 the display copy is 1366 x 910, so both paths really have to scale; a source
  // within 1366 would just be reused.
  const std::string jpeg = image_test::MakeJpeg(3000, 2000);
  scoped_refptr<UploadData> data = new UploadData;
  data->m_original = Buffer(jpeg);
  CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
  ASSERT_TRUE(data->m_display);
  DecodedImage full;
  ASSERT_TRUE(DecodeImage(Bytes(jpeg), jpeg.size(), &full));
  std::string display;
  ASSERT_TRUE(EncodeScaledJpeg(full, 1366, 85, &display));
  QImage streamed = DecodeFull(data->m_display);
  QImage drawn = DecodeFull(Buffer(display));
  // Stops here on a mismatch, because the loops read both images at the same coordinates.
  ASSERT_EQ(drawn.size(), streamed.size());
  double total = 0;
  // A step of 7 does not divide the 8 x 8 JPEG blocks evenly, so the samples fall on varying
  // positions within them.
  for (int y = 0; y < drawn.height(); y += 7) {
    for (int x = 0; x < drawn.width(); x += 7) {
      QRgb a = streamed.pixel(x, y);
      QRgb b = drawn.pixel(x, y);
      total += abs(qRed(a) - qRed(b)) + abs(qGreen(a) - qGreen(b)) + abs(qBlue(a) - qBlue(b));
    }
  }
  // The divisions round up to the number of loop steps: 196 across by 130 down here. The limit of
  // 6 is for the three channels together, about 2 for each.
  const double samples = ((drawn.width() + 6) / 7) * ((drawn.height() + 6) / 7);
  EXPECT_LT(total / samples, 6.0);
}

}  // namespace
