// The raw decoder's own passes in LibRaw's stead give LibRaw's pixels: every
// layout and depth of mosaic, every colour order, odd sizes, black levels
// and uneven colours, whole and at half size.

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/image/raw_decode.h"
#include "tests/hostile/hostile_images.h"
#include "tests/hostile/image_steps.h"

namespace {

using hostile_test::Bytes;

// |dng| with its 2 x 2 colour pattern (CFAPattern, four bytes held in the
// tag's entry) made |pattern|.
std::string WithColourPattern(std::string dng, const std::string& pattern) {
  const std::string big_endian("\x82\x8e\x00\x01\x00\x00\x00\x04\0\1\1\2", 12);
  const std::string little_endian("\x8e\x82\x01\x00\x04\x00\x00\x00\0\1\1\2", 12);
  size_t at = dng.find(big_endian);
  if (at == std::string::npos) at = dng.find(little_endian);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) dng.replace(at + 8, 4, pattern);
  return dng;
}

// The picture RawDecode gives, with the own passes or without them.
std::vector<uint32_t> Decode(const std::string& file, bool own, bool half, int* width,
                             int* height) {
  void* handle = nullptr;
  InitRawDecode(&handle);
  SetRawOwnPasses(handle, own);
  *width = 0;
  *height = 0;
  std::vector<uint32_t> picture;
  if (RawDecodeHead(handle, Bytes(file), static_cast<int>(file.size())) == 0) {
    GetRawDecPara(handle, width, height, nullptr, nullptr);
    if (half) SetRawDecodeNeed(handle, *width / 2, *height / 2);
    if (RawDecode(handle, Bytes(file), static_cast<int>(file.size())) == 0) {
      GetRawDecPara(handle, width, height, nullptr, nullptr);
      picture.resize(static_cast<size_t>(*width) * *height);
      GetRawOutput(handle, picture.data(), *width * 4);
    }
  }
  CloseRawDecode(handle);
  return picture;
}

TEST(RawPassesTest, PixelsAsLibRawGivesThem) {
  enum class Kind { kFlat, kLosslessStrip, kLosslessTiles };
  struct Case {
    const char* name;
    Kind kind;
    int bits;
    int width;
    int height;
    bool big_endian = false;
    bool linearization = false;  // a table that maps every sample
    uint16_t black_level = 0;
    bool tinted = false;  // a camera's colour matrix and white balance
  } cases[] = {
      {"flat, 8 bits", Kind::kFlat, 8, 96, 64},
      {"flat, 8 bits, odd size", Kind::kFlat, 8, 95, 67},
      {"flat, 8 bits, linearisation table", Kind::kFlat, 8, 94, 66, false, true},
      {"flat, 12 bits, odd height", Kind::kFlat, 12, 98, 63},
      // A row of 145.5 bytes: each starts on a byte.
      {"flat, 12 bits, odd width", Kind::kFlat, 12, 97, 64},
      {"flat, 12 bits, odd size, big-endian file", Kind::kFlat, 12, 61, 47, true},
      {"flat, 12 bits, linearisation table", Kind::kFlat, 12, 63, 40, false, true},
      {"flat, 16 bits", Kind::kFlat, 16, 96, 64},
      {"flat, 16 bits, odd size", Kind::kFlat, 16, 61, 47},
      {"flat, 16 bits, big-endian file", Kind::kFlat, 16, 96, 64, true},
      {"flat, 16 bits, odd size, big-endian file", Kind::kFlat, 16, 61, 47, true},
      {"flat, 16 bits, linearisation table", Kind::kFlat, 16, 62, 48, false, true},
      {"lossless strip, 12 bits", Kind::kLosslessStrip, 12, 96, 64},
      {"lossless strip, 14 bits, odd size", Kind::kLosslessStrip, 14, 95, 67},
      {"lossless tiles, 14 bits", Kind::kLosslessTiles, 14, 128, 96},
      {"lossless tiles cut at the edges, 12 bits", Kind::kLosslessTiles, 12, 120, 90},
      // Black taken off (samples under it, and zeros), colours scaled
      // unevenly and mixed by a matrix with negative terms.
      {"flat, 12 bits, black level", Kind::kFlat, 12, 96, 64, false, false, 256},
      {"flat, 16 bits, odd size, tinted", Kind::kFlat, 16, 61, 47, false, false, 0, true},
      {"flat, 8 bits, black level, tinted", Kind::kFlat, 8, 95, 67, false, false, 16, true},
      {"lossless strip, 14 bits, black level, tinted", Kind::kLosslessStrip, 14, 95, 67, false,
       false, 1024, true},
  };
  // The four Bayer orders, and a cell with one colour twice and one
  // missing (its rows cannot fill a pixel at half size between them).
  const std::string patterns[] = {std::string("\0\1\1\2", 4), std::string("\1\0\2\1", 4),
                                  std::string("\2\1\1\0", 4), std::string("\1\2\0\1", 4),
                                  std::string("\0\1\0\2", 4)};
  for (const Case& c : cases) {
    hostile_test::DngData dng;
    dng.width = c.width;
    dng.height = c.height;
    dng.bits = c.bits;
    dng.big_endian = c.big_endian;
    dng.black_level = c.black_level;
    dng.tinted = c.tinted;
    if (c.linearization) {
      // Rising unevenly, from 3: no sample keeps its value.
      for (uint32_t v = 0; v < (1u << c.bits); ++v) {
        dng.linearization.push_back(static_cast<uint16_t>(3 + v - v / 8 + v * v % 7));
      }
    }
    const auto sample = [&](int x, int y) {
      uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      h ^= h >> 15;
      // Dark, mid and bright samples, and zeros.
      return static_cast<uint16_t>(h % 7 == 0 ? 0 : h & ((1u << c.bits) - 1));
    };
    if (c.kind == Kind::kFlat) {
      dng.compression = 1;
      dng.tiles.push_back(hostile_test::Noise(
          static_cast<size_t>((c.width * c.bits + 7) / 8) * c.height, c.width + c.bits));
    } else if (c.kind == Kind::kLosslessStrip) {
      dng.compression = 7;
      dng.tiles.push_back(hostile_test::LosslessJpeg(c.width, c.height, c.bits, sample));
    } else {
      dng.compression = 7;
      dng.tile_width = 32;
      dng.tile_length = 32;
      for (int ty = 0; ty < c.height; ty += 32) {
        for (int tx = 0; tx < c.width; tx += 32) {
          dng.tiles.push_back(hostile_test::LosslessJpeg(
              32, 32, c.bits, [&](int x, int y) { return sample(tx + x, ty + y); }));
        }
      }
    }
    const std::string file = hostile_test::MakeDngOver(dng);
    for (const std::string& pattern : patterns) {
      for (bool half : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", pattern " << int(pattern[0]) << int(pattern[1])
                     << int(pattern[2]) << int(pattern[3]) << (half ? ", half size" : ", whole"));
        const std::string patterned = WithColourPattern(file, pattern);
        int width[2] = {};
        int height[2] = {};
        const std::vector<uint32_t> ours = Decode(patterned, true, half, &width[0], &height[0]);
        const std::vector<uint32_t> libraw = Decode(patterned, false, half, &width[1], &height[1]);
        ASSERT_FALSE(libraw.empty());
        EXPECT_EQ(width[0], width[1]);
        EXPECT_EQ(height[0], height[1]);
        EXPECT_EQ(width[1], half ? (c.width + 1) / 2 : c.width);
        EXPECT_TRUE(ours == libraw);
      }
    }
  }
}

}  // namespace
