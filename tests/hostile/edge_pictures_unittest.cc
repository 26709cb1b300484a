// Pictures cameras, phones and painting programs write, at the edges of what
// the decoders take: each is imported with both copies, its samples decode
// as a reference reader gives them, and a picture refused is refused for
// its true reason.

#include <stdint.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "tests/hostile/hostile_images.h"
#include "tests/hostile/image_steps.h"
#include "tests/image/test_images.h"

namespace {

using hostile_test::Bytes;
using hostile_test::ImportCopies;
using hostile_test::JpegSize;
using hostile_test::ScopedDecodeLimits;

const int64_t kMiB = 1024 * 1024;

// Limits as they stand, changed by |change|.
image_codec::DecodeLimits Limits(const std::function<void(image_codec::DecodeLimits*)>& change) {
  image_codec::DecodeLimits limits;
  if (change) change(&limits);
  return limits;
}

// The limits that stand admit every picture within the pixel limit: a
// baseline JPEG of four full components (4:4:4 or CMYK) passes over each
// once, a PNG of 16-bit RGBA inflates to 8 bytes a pixel.
TEST(EdgePicturesTest, StandingLimitsAdmitEveryPictureWithinThePixelLimit) {
  const image_codec::DecodeLimits limits;
  EXPECT_GE(limits.max_jpeg_scan_pixels, 4 * limits.max_pixels);
  const int64_t side = 14142;  // a square at the pixel limit
  ASSERT_LE(side * side, limits.max_pixels);
  EXPECT_GE(limits.max_png_data_bytes, (side * 8 + 1) * side);
}

// Each imported with a thumbnail of the thumbnail box and a display copy of
// the display size. Where the edge lies at a size too costly to make here,
// the limit it met is scaled down with the picture.
TEST(EdgePicturesTest, EveryKindOfPhotoIsImportedWithItsCopies) {
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(image_codec::DecodeLimits*)> limits;
  } cases[] = {
      // Coefficients of every block at full size would take 11.5 MB and 23 MB.
      {"progressive 4:2:0, coefficients beyond the memory limit at full size",
       image_test::MakePhotoJpeg({.width = 2400, .height = 1600, .progressive = true}),
       [](image_codec::DecodeLimits* l) { l->max_jpeg_memory = 8 * kMiB; }},
      {"progressive 4:4:4, coefficients beyond the memory limit at full size",
       image_test::MakePhotoJpeg(
           {.width = 2400, .height = 1600, .progressive = true, .subsampled = false}),
       [](image_codec::DecodeLimits* l) { l->max_jpeg_memory = 12 * kMiB; }},
      // Wide enough for 1/8: its AC scans are left out.
      {"progressive, decoded at 1/8",
       image_test::MakePhotoJpeg({.width = 12000, .height = 1200, .progressive = true}), nullptr},
      {"baseline 4:4:4",
       image_test::MakePhotoJpeg({.width = 1600, .height = 1200, .subsampled = false}), nullptr},
      {"arithmetic-coded, flat from the middle",
       image_test::MakePhotoJpeg(
           {.width = 1600, .height = 1200, .arithmetic = true, .flat_from = 600}),
       nullptr},
      {"arithmetic-coded progressive, flat from the middle",
       image_test::MakePhotoJpeg({.width = 1600,
                                  .height = 1200,
                                  .progressive = true,
                                  .arithmetic = true,
                                  .flat_from = 600}),
       nullptr},
      {"arithmetic-coded, one flat colour",
       image_test::MakePhotoJpeg(
           {.width = 1600, .height = 1200, .arithmetic = true, .flat_from = 0}),
       nullptr},
      {"8-bit RGB PNG",
       image_test::MakeBandPng(
           {.width = 1600, .height = 1200, .color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8}),
       nullptr},
      {"16-bit RGB PNG",
       image_test::MakeBandPng(
           {.width = 1600, .height = 1200, .color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 16}),
       nullptr},
      {"16-bit gray and alpha PNG",
       image_test::MakeBandPng({.width = 1600,
                                .height = 1200,
                                .color_type = PNG_COLOR_TYPE_GRAY_ALPHA,
                                .bit_depth = 16}),
       nullptr},
      {"2-bit palette PNG with transparency",
       image_test::MakeBandPng({.width = 1600,
                                .height = 1200,
                                .color_type = PNG_COLOR_TYPE_PALETTE,
                                .bit_depth = 2,
                                .transparency = true}),
       nullptr},
      {"1-bit gray PNG",
       image_test::MakeBandPng(
           {.width = 1600, .height = 1200, .color_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 1}),
       nullptr},
      {"interlaced RGBA PNG",
       image_test::MakeBandPng({.width = 1600,
                                .height = 1200,
                                .color_type = PNG_COLOR_TYPE_RGB_ALPHA,
                                .bit_depth = 8,
                                .interlaced = true}),
       nullptr},
      // Held whole it would take 4 bytes a pixel.
      {"interlaced PNG beyond what may be held whole",
       image_test::MakeBandPng({.width = 2000,
                                .height = 1500,
                                .color_type = PNG_COLOR_TYPE_RGB,
                                .bit_depth = 8,
                                .interlaced = true}),
       [](image_codec::DecodeLimits* l) { l->max_interlaced_png_pixels = 1000000; }},
      {"interlaced PNG within the display size",
       image_test::MakeBandPng({.width = 900,
                                .height = 700,
                                .color_type = PNG_COLOR_TYPE_RGB,
                                .bit_depth = 16,
                                .interlaced = true}),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDecodeLimits scoped(Limits(c.limits));
    scoped_refptr<UploadData> data;
    ASSERT_EQ(0, ImportCopies(c.bytes, &data));
    const std::pair<int, int> thumbnail = JpegSize(data->m_thumbnail);
    const std::pair<int, int> display = JpegSize(data->m_display);
    EXPECT_EQ(200, std::max(thumbnail.first, thumbnail.second));
    EXPECT_EQ(1366, std::max(display.first, display.second));
  }
}

// Every colour type and depth, with and without transparency and
// interlacing, decodes to the premultiplied pixels Qt's own PNG reader
// gives (to within a level of rounding); where that reader does not read a
// kind right (16-bit RGB with a transparent colour), to those of the same
// picture at 8 bits. A reduced decoding of an interlaced picture averages
// the same pixels as of the same picture not interlaced.
TEST(EdgePicturesTest, PngSamplesDecodeAsTheReferenceReaderGivesThem) {
  struct Case {
    int color_type;
    int depth;
    bool transparency;
    int reference_depth;  // of the picture whose reading by Qt is the reference
  } cases[] = {
      {PNG_COLOR_TYPE_GRAY, 1, false, 1},         {PNG_COLOR_TYPE_GRAY, 2, true, 2},
      {PNG_COLOR_TYPE_GRAY, 4, false, 4},         {PNG_COLOR_TYPE_GRAY, 8, false, 8},
      {PNG_COLOR_TYPE_GRAY, 8, true, 8},          {PNG_COLOR_TYPE_GRAY, 16, false, 16},
      {PNG_COLOR_TYPE_GRAY, 16, true, 16},        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 8},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 16}, {PNG_COLOR_TYPE_RGB, 8, false, 8},
      {PNG_COLOR_TYPE_RGB, 8, true, 8},           {PNG_COLOR_TYPE_RGB, 16, false, 16},
      {PNG_COLOR_TYPE_RGB, 16, true, 8},          {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 8},
      {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 16},  {PNG_COLOR_TYPE_PALETTE, 1, false, 1},
      {PNG_COLOR_TYPE_PALETTE, 2, true, 2},       {PNG_COLOR_TYPE_PALETTE, 4, true, 4},
      {PNG_COLOR_TYPE_PALETTE, 8, true, 8},
  };
  const image_codec::DecodeSizeHint quarter = [](int32 w, int32 h, int32* nw, int32* nh) {
    *nw = w / 4;
    *nh = h / 4;
  };
  for (const Case& c : cases) {
    QImage reduced[2];
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "colour type " << c.color_type << ", " << c.depth
                                      << " bits" << (c.transparency ? ", transparency" : "")
                                      << (interlaced ? ", interlaced" : ""));
      image_test::BandPngSpec spec{.width = 203,
                                   .height = 77,
                                   .color_type = c.color_type,
                                   .bit_depth = c.depth,
                                   .interlaced = interlaced,
                                   .transparency = c.transparency};
      const std::string png = image_test::MakeBandPng(spec);
      spec.bit_depth = c.reference_depth;
      const std::string reference_png = image_test::MakeBandPng(spec);
      QImage reference;
      ASSERT_TRUE(reference.loadFromData(Bytes(reference_png),
                                         static_cast<int>(reference_png.size()), "PNG"));
      reference = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QImage decoded;
      ASSERT_TRUE(image_codec::DecodePng(Bytes(png), png.size(), &decoded));
      ASSERT_EQ(reference.size(), decoded.size());
      int worst = 0;
      for (int y = 0; y < decoded.height(); ++y) {
        const uint8_t* ours = decoded.constScanLine(y);
        const uint8_t* theirs = reference.constScanLine(y);
        for (int i = 0; i < decoded.width() * 4; ++i)
          worst = std::max(worst, abs(ours[i] - theirs[i]));
      }
      EXPECT_LE(worst, 1);
      ASSERT_TRUE(image_codec::DecodePng(Bytes(png), png.size(), &reduced[interlaced], quarter));
    }
    EXPECT_EQ(QSize(51, 20), reduced[0].size());
    EXPECT_TRUE(reduced[0] == reduced[1]);
  }
}

// A progressive file and its baseline twin hold the same coefficients: at
// every scale they decode alike. Where the scaled transform reads only the
// coefficients kept (DC alone at 1/8, N x N at N/8 for N = 3, 5, 6, 7, all
// at 8/8) to the level; at 2/8 and 4/8, whose transforms also read a few
// higher ones, to within a small mean difference.
TEST(EdgePicturesTest, ProgressiveFilesDecodeAsTheirBaselineTwinsAtEveryScale) {
  struct Case {
    const char* name;
    std::string baseline;
    std::string progressive;
    bool exact_at_one_eighth;  // gray: no chroma decoded larger than DC
  } cases[] = {
      {"gray", image_test::MakeGrayJpeg(1000, 700, false),
       image_test::MakeGrayJpeg(1000, 700, true), true},
      {"4:2:0", image_test::MakePhotoJpeg({.width = 1000, .height = 700}),
       image_test::MakePhotoJpeg({.width = 1000, .height = 700, .progressive = true}), false},
      {"4:4:4", image_test::MakePhotoJpeg({.width = 1000, .height = 700, .subsampled = false}),
       image_test::MakePhotoJpeg(
           {.width = 1000, .height = 700, .progressive = true, .subsampled = false}),
       true},
      // Grain and flat colour in turns, a band of blocks each: the blocks a
      // band is unpacked into must not keep what the band before held.
      {"4:2:0, flat every other band",
       image_test::MakePhotoJpeg({.width = 1000, .height = 700, .flat_bands = 16}),
       image_test::MakePhotoJpeg(
           {.width = 1000, .height = 700, .progressive = true, .flat_bands = 16}),
       false},
      {"4:4:4, flat every other band",
       image_test::MakePhotoJpeg(
           {.width = 1000, .height = 700, .subsampled = false, .flat_bands = 8}),
       image_test::MakePhotoJpeg({.width = 1000,
                                  .height = 700,
                                  .progressive = true,
                                  .subsampled = false,
                                  .flat_bands = 8}),
       true},
  };
  for (const Case& c : cases) {
    for (int scale = 1; scale <= 8; ++scale) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << scale << "/8");
      const image_codec::DecodeSizeHint hint = [scale](int32 w, int32 h, int32* nw, int32* nh) {
        *nw = (w * scale + 7) / 8;
        *nh = (h * scale + 7) / 8;
      };
      QImage decoded[2];
      int32 width = 0;
      int32 height = 0;
      ASSERT_TRUE(image_codec::DecodeJpeg(Bytes(c.baseline), c.baseline.size(), hint, &decoded[0],
                                          &width, &height));
      ASSERT_TRUE(image_codec::DecodeJpeg(Bytes(c.progressive), c.progressive.size(), hint,
                                          &decoded[1], &width, &height));
      ASSERT_EQ(decoded[0].size(), decoded[1].size());
      ASSERT_EQ((1000 * scale + 7) / 8, decoded[0].width());
      int64_t total = 0;
      int worst = 0;
      for (int y = 0; y < decoded[0].height(); ++y) {
        const uint8_t* a = decoded[0].constScanLine(y);
        const uint8_t* b = decoded[1].constScanLine(y);
        for (int i = 0; i < decoded[0].width() * 4; ++i) {
          total += abs(a[i] - b[i]);
          worst = std::max(worst, abs(a[i] - b[i]));
        }
      }
      const bool exact = scale == 1 ? c.exact_at_one_eighth : scale != 2 && scale != 4;
      if (exact) {
        EXPECT_EQ(0, worst);
      } else {
        EXPECT_LT(static_cast<double>(total) / (decoded[0].width() * decoded[0].height() * 3), 2.0)
            << "worst " << worst;
      }
    }
  }
}

// |png| with the CRC of its first IDAT chunk spoilt.
std::string WithBadImageDataCrc(const std::string& png) {
  std::string out = png;
  const size_t idat = out.find("IDAT");
  const size_t length =
      (static_cast<uint8_t>(out[idat - 4]) << 24) | (static_cast<uint8_t>(out[idat - 3]) << 16) |
      (static_cast<uint8_t>(out[idat - 2]) << 8) | static_cast<uint8_t>(out[idat - 1]);
  out[idat + 4 + length] = static_cast<char>(out[idat + 4 + length] ^ 0x5A);
  return out;
}

// |jpeg| with its baseline frame marker made |marker| and its precision
// |precision|.
std::string WithFrame(const std::string& jpeg, char marker, char precision) {
  std::string out = jpeg;
  const size_t sof = out.find("\xFF\xC0");
  out[sof + 1] = marker;
  out[sof + 4] = precision;
  return out;
}

TEST(EdgePicturesTest, RefusedPicturesAreRefusedForTheirTrueReason) {
  const std::string jpeg = image_test::MakePhotoJpeg({.width = 1600, .height = 1200});
  const std::string png = image_test::MakeBandPng(
      {.width = 1600, .height = 1200, .color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8});
  const std::string progressive = image_test::MakeGrayJpeg(256, 256, true);
  struct Case {
    const char* name;
    std::string bytes;
    int32 reason;
  } cases[] = {
      {"a JPEG of too many pixels",
       hostile_test::WithFrameSize(image_test::MakeGrayJpeg(64, 64, false), 30000, 30000),
       error_code::FILE_TOO_LARGE},
      {"a PNG of too many pixels", hostile_test::MakeZeroPng(30000, 30000, 1, false, 1),
       error_code::FILE_TOO_LARGE},
      {"a JPEG cut inside its header", jpeg.substr(0, 300), error_code::FILE_DAMAGED},
      {"a JPEG cut half-way", jpeg.substr(0, jpeg.size() / 2), error_code::FILE_DAMAGED},
      {"a progressive JPEG cut between its scans",
       progressive.substr(0, progressive.rfind("\xFF\xDA")), error_code::FILE_DAMAGED},
      {"a PNG cut half-way", png.substr(0, png.size() / 2), error_code::FILE_DAMAGED},
      {"a PNG whose image data fails its CRC", WithBadImageDataCrc(png), error_code::FILE_DAMAGED},
      {"a PNG short of its rows", hostile_test::MakeZeroPng(1600, 1200, 16),
       error_code::FILE_DAMAGED},
      {"a lossless JPEG", WithFrame(jpeg, '\xC3', 8), error_code::UNSUPPORTED_TYPE},
      {"a 12-bit JPEG", WithFrame(jpeg, '\xC1', 12), error_code::UNSUPPORTED_TYPE},
      // A first pass repeated, each repeat whole.
      {"a JPEG of a thousand scans", hostile_test::RepeatScan(progressive, 2, 1000),
       error_code::UNSUPPORTED_TYPE},
      {"text", std::string(4000, 't'), error_code::UNSUPPORTED_TYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scoped_refptr<UploadData> data;
    EXPECT_EQ(c.reason, ImportCopies(c.bytes, &data));
    EXPECT_FALSE(data->m_thumbnail);
    EXPECT_FALSE(data->m_display);
  }
}

}  // namespace
