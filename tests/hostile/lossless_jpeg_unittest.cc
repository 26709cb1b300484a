// The lossless-JPEG reader of raw files: every layout it takes decoded
// sample for sample, damaged streams refused, other kinds left to LibRaw,
// and DNGs read by it and by LibRaw alike.

#include "core/image/lossless_jpeg.h"

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/image/raw_decode.h"
#include "tests/hostile/hostile_images.h"
#include "tests/hostile/image_steps.h"

namespace {

using hostile_test::Bytes;
using hostile_test::EncodeLosslessJpeg;
using hostile_test::LosslessJpegLayout;
using lossless_jpeg::Outcome;

const uint8_t* Data(const std::string& s) { return Bytes(s); }

// Noise over the whole range of |bits|, with runs of one level and jumps
// between the extremes: every difference class, both signs, and (at 16
// bits) the difference of 32768.
uint16_t Sample(int x, int y, int c, int bits) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(c + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const uint32_t top = (1u << bits) - 1;
  switch (h % 5) {
    case 0: return 0;
    case 1: return static_cast<uint16_t>(top);
    case 2: return static_cast<uint16_t>((x + y) & top);  // a gentle ramp
    default: return static_cast<uint16_t>((h >> 8) & top);
  }
}

std::vector<uint16_t> Expected(const LosslessJpegLayout& layout) {
  std::vector<uint16_t> samples;
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      for (int c = 0; c < layout.components; ++c) samples.push_back(Sample(x, y, c, layout.bits));
    }
  }
  return samples;
}

std::string Encode(const LosslessJpegLayout& layout) {
  return EncodeLosslessJpeg(layout,
                            [&](int x, int y, int c) { return Sample(x, y, c, layout.bits); });
}

TEST(LosslessJpegTest, EveryLayoutDecodesSampleForSample) {
  for (int components = 1; components <= 4; ++components) {
    for (int bits : {2, 8, 12, 14, 16}) {
      for (int predictor = 1; predictor <= 7; ++predictor) {
        for (bool long_codes : {false, true}) {
          LosslessJpegLayout layout;
          layout.width = 37;
          layout.height = 23;
          layout.components = components;
          layout.bits = bits;
          layout.predictor = predictor;
          layout.long_codes = long_codes;
          SCOPED_TRACE(testing::Message()
                       << components << " components, " << bits << " bits, predictor " << predictor
                       << (long_codes ? ", codes up to 16 bits" : ""));
          const std::string jpeg = Encode(layout);
          const std::vector<uint16_t> expected = Expected(layout);
          std::vector<uint16_t> out(expected.size(), 0xABCD);
          lossless_jpeg::Frame frame;
          size_t end = 0;
          const int samples = layout.width * components;
          ASSERT_EQ(Outcome::kDecoded,
                    lossless_jpeg::Decode(Data(jpeg), jpeg.size(), out.data(), samples, samples,
                                          layout.height, &frame, &end));
          EXPECT_EQ(expected, out);
          EXPECT_EQ(layout.width, frame.width);
          EXPECT_EQ(layout.height, frame.height);
          EXPECT_EQ(components, frame.components);
          EXPECT_EQ(bits, frame.precision);
          EXPECT_EQ(predictor, frame.predictor);
          // Only the end marker is left.
          EXPECT_LE(jpeg.size() - end, 2u + 8u);
        }
      }
    }
  }
}

// A tile at the picture's edge: its lines are cut to the columns and rows
// inside the picture; nothing else is written.
TEST(LosslessJpegTest, LinesAreCutToTheColumnsAndRowsAsked) {
  LosslessJpegLayout layout;
  layout.width = 16;
  layout.height = 12;
  layout.components = 2;
  layout.bits = 14;
  layout.predictor = 6;
  const std::string jpeg = Encode(layout);
  const std::vector<uint16_t> expected = Expected(layout);
  const int stride = 40;
  const int columns = 21;
  const int rows = 7;
  std::vector<uint16_t> out(static_cast<size_t>(stride) * layout.height, 0xABCD);
  ASSERT_EQ(Outcome::kDecoded, lossless_jpeg::Decode(Data(jpeg), jpeg.size(), out.data(), stride,
                                                     columns, rows, nullptr, nullptr));
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < stride; ++x) {
      const bool inside = y < rows && x < columns;
      EXPECT_EQ(inside ? expected[static_cast<size_t>(y) * 32 + x] : 0xABCD,
                out[static_cast<size_t>(y) * stride + x])
          << x << ", " << y;
    }
  }
}

// The offset of the first byte of the coded data.
size_t CodedDataStart(const std::string& jpeg) {
  const size_t scan = jpeg.find("\xFF\xDA");
  return scan + 2 +
         ((static_cast<uint8_t>(jpeg[scan + 2]) << 8) | static_cast<uint8_t>(jpeg[scan + 3]));
}

TEST(LosslessJpegTest, DamagedAndOtherKindsOfStreams) {
  LosslessJpegLayout layout;
  layout.width = 64;
  layout.height = 32;
  layout.bits = 12;
  const std::string sound = Encode(layout);
  const size_t data = CodedDataStart(sound);
  const size_t coded_end = sound.size() - 2;  // before the end marker
  auto replaced = [&](size_t at, const std::string& bytes) {
    std::string out = sound;
    out.replace(at, bytes.size(), bytes);
    return out;
  };
  // The 12-bit stream under an 8-bit frame: samples beyond its precision.
  std::string beyond = sound;
  beyond[sound.find("\xFF\xC3") + 4] = 8;
  struct Case {
    const char* name;
    std::string jpeg;
    Outcome outcome;
  } cases[] = {
      {"whole", sound, Outcome::kDecoded},
      {"the last coded byte missing", sound.substr(0, coded_end - 1) + std::string("\xFF\xD9", 2),
       Outcome::kDamaged},
      {"cut in the middle of the coded data", sound.substr(0, data + (coded_end - data) / 2),
       Outcome::kDamaged},
      {"cut after the scan header", sound.substr(0, data), Outcome::kDamaged},
      {"a marker in the coded data", replaced(data + 40, std::string("\xFF\xD9", 2)),
       Outcome::kDamaged},
      // 32 bits of ones: the table has no code that starts 11.
      {"a code no table has",
       replaced(data + 10, std::string("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8)), Outcome::kDamaged},
      {"samples beyond the frame's precision", beyond, Outcome::kDamaged},
      // The scan header's last byte.
      {"a point transform", replaced(data - 1, std::string("\x01", 1)), Outcome::kUnsupported},
      {"no frame before the scan", sound.substr(0, 2) + sound.substr(sound.find("\xFF\xC4")),
       Outcome::kDamaged},
      {"a baseline frame", replaced(sound.find("\xFF\xC3"), std::string("\xFF\xC0", 2)),
       Outcome::kUnsupported},
      {"not a JPEG", std::string(100, 'x'), Outcome::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> out(static_cast<size_t>(layout.width) * layout.height);
    EXPECT_EQ(c.outcome,
              lossless_jpeg::Decode(Data(c.jpeg), c.jpeg.size(), out.data(), layout.width,
                                    layout.width, layout.height, nullptr, nullptr));
  }
  // Restart intervals, and a component sampled twice across.
  std::string restarts = sound;
  restarts.insert(sound.find("\xFF\xDA"), std::string("\xFF\xDD\x00\x04\x00\x10", 6));
  std::string sampled = sound;
  sampled[sound.find("\xFF\xC3") + 11] = 0x21;
  for (const std::string& jpeg : {restarts, sampled}) {
    lossless_jpeg::Frame frame;
    EXPECT_EQ(Outcome::kUnsupported, lossless_jpeg::ReadFrame(Data(jpeg), jpeg.size(), &frame));
  }
}

// A DNG read by the own reader and by LibRaw gives the same picture, in
// every layout the own reader takes: one strip or tiles (those at the right
// and bottom edges cut), of one to four components side by side, 8 to 16
// bits, each predictor. Tiles of two components LibRaw lays out its own
// way: they are left to it.
TEST(LosslessJpegTest, DngsDecodeAsLibRawDecodesThem) {
  struct Case {
    const char* name;
    int width;
    int height;
    int tile_width;  // 0: one strip
    int tile_length;
    int components;
    int bits;
    int predictor;
    bool long_codes;
    bool own = true;  // read by the own reader (else left to LibRaw)
  } cases[] = {
      {"strip, 12 bits", 96, 64, 0, 0, 1, 12, 1, false},
      {"strip of two components, 16 bits", 96, 64, 0, 0, 2, 16, 1, true},
      {"tiles, 14 bits", 128, 96, 32, 32, 1, 14, 1, false},
      {"tiles cut at the edges, 12 bits", 120, 90, 32, 32, 1, 12, 1, true},
      {"tiles of two components, 14 bits", 128, 64, 64, 32, 2, 14, 1, false, false},
      {"tiles of four components, 10 bits", 128, 64, 64, 32, 4, 10, 1, false},
      {"tiles of three components", 96, 64, 48, 32, 3, 12, 1, false},
      {"strip of three components", 96, 64, 0, 0, 3, 12, 1, false},
      {"strip of four components", 96, 64, 0, 0, 4, 12, 1, false},
      {"square tiles of two components", 128, 128, 64, 64, 2, 12, 1, false, false},
      {"wide tiles of two components", 256, 64, 128, 32, 2, 12, 1, false, false},
      {"tiles, 8 bits", 128, 64, 64, 32, 1, 8, 1, false},
      {"tiles, 16 bits", 128, 64, 64, 32, 1, 16, 1, true},
      {"tiles, predictor 2", 128, 64, 64, 32, 1, 12, 2, false},
      {"tiles, predictor 3", 128, 64, 64, 32, 1, 12, 3, false},
      {"tiles, predictor 4", 128, 64, 64, 32, 1, 12, 4, false},
      {"tiles, predictor 5", 128, 64, 64, 32, 1, 12, 5, false},
      {"tiles, predictor 6", 128, 64, 64, 32, 1, 12, 6, false},
      {"tiles, predictor 7", 128, 64, 64, 32, 1, 12, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostile_test::DngData dng;
    dng.width = c.width;
    dng.height = c.height;
    dng.bits = c.bits;
    dng.compression = 7;
    dng.tile_width = c.tile_width;
    dng.tile_length = c.tile_length;
    const int piece_width = c.tile_width ? c.tile_width : c.width;
    const int piece_length = c.tile_length ? c.tile_length : c.height;
    for (int ty = 0; ty < c.height; ty += piece_length) {
      for (int tx = 0; tx < c.width; tx += piece_width) {
        LosslessJpegLayout layout;
        layout.width = piece_width / c.components;
        layout.height = piece_length;
        layout.components = c.components;
        layout.bits = c.bits;
        layout.predictor = c.predictor;
        layout.long_codes = c.long_codes;
        dng.tiles.push_back(EncodeLosslessJpeg(layout, [&](int x, int y, int component) {
          const int column = tx + x * c.components + component;
          return Sample(column, ty + y, 0, c.bits);
        }));
      }
    }
    const std::string file = hostile_test::MakeDngOver(dng);
    std::vector<uint32_t> pictures[2];
    for (bool own : {true, false}) {
      void* handle = nullptr;
      InitRawDecode(&handle);
      SetRawOwnLosslessReader(handle, own);
      ASSERT_EQ(0, RawDecode(handle, Data(file), static_cast<int>(file.size())));
      EXPECT_EQ(own && c.own, RawDecodeUsedOwnReader(handle));
      int width = 0;
      int height = 0;
      GetRawDecPara(handle, &width, &height, nullptr, nullptr);
      ASSERT_EQ(c.width, width);
      ASSERT_EQ(c.height, height);
      std::vector<uint32_t>& picture = pictures[own ? 0 : 1];
      picture.resize(static_cast<size_t>(width) * height);
      GetRawOutput(handle, picture.data(), width * 4);
      CloseRawDecode(handle);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
  }
}

}  // namespace
