// The streaming inflater against zlib: whatever zlib takes it takes, with
// the same bytes; whatever zlib refuses it refuses, having written the same
// bytes first; in any pieces of input; within its bounded buffer.

#include "core/image/inflate_stream.h"

#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using image_codec::InflateStream;
using Result = InflateStream::Result;

// Hands |bytes| over in pieces of |piece| bytes (an empty piece between
// every two).
class PieceSource : public InflateStream::Source {
 public:
  PieceSource(const std::string& bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
  bool Next(const uint8** data, size_t* size) override {
    EXPECT_FALSE(finished_) << "asked again after the end";
    if (pos_ >= bytes_.size()) {
      finished_ = true;
      return false;
    }
    empty_ = !empty_;
    *data = reinterpret_cast<const uint8*>(bytes_.data()) + pos_;
    *size = empty_ ? 0 : std::min(piece_, bytes_.size() - pos_);
    pos_ += *size;
    return true;
  }

 private:
  const std::string& bytes_;
  const size_t piece_;
  size_t pos_ = 0;
  bool empty_ = false;
  bool finished_ = false;
};

class StringSink : public InflateStream::Sink {
 public:
  explicit StringSink(size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}
  bool Write(const uint8* data, size_t size) override {
    largest_piece = std::max(largest_piece, size);
    out.append(reinterpret_cast<const char*>(data), size);
    return out.size() < stop_after_;
  }
  std::string out;
  size_t largest_piece = 0;

 private:
  const size_t stop_after_;
};

struct Inflated {
  Result result;
  std::string out;
};

Inflated Ours(const std::string& stream, size_t piece = SIZE_MAX) {
  PieceSource source(stream, piece);
  StringSink sink;
  const Result result = InflateStream::Inflate(&source, &sink);
  return {result, sink.out};
}

// zlib's verdict and output, its check not verified (as the PNG reader
// never did), its output taken 64 KB at a time.
Inflated Zlib(const std::string& stream) {
  z_stream z = {};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  inflateValidate(&z, 0);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  std::vector<Bytef> buffer(64 * 1024);
  int ret;
  do {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    ret = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
  } while (ret == Z_OK);
  inflateEnd(&z);
  Result result = Result::kMalformed;
  if (ret == Z_STREAM_END) {
    result = Result::kDone;
  } else if (ret == Z_BUF_ERROR) {
    result = Result::kCutShort;
  }
  return {result, out};
}

std::string Deflate(const std::string& data, int level, int strategy, int window_bits = 15) {
  z_stream z = {};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, window_bits, 9, strategy), Z_OK);
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Data with runs, repeats near and far, and noise: every kind of symbol.
std::string SampleData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string data;
  while (data.size() < size) {
    switch (random() % 4) {
      case 0: data.append(1 + random() % 300, static_cast<char>(random())); break;
      case 1:
        for (int i = 0, n = 1 + random() % 200; i < n; ++i)
          data.push_back(static_cast<char>(random()));
        break;
      default:
        if (data.empty()) break;
        const size_t from = data.size() - 1 - random() % std::min<size_t>(data.size(), 40000);
        const size_t n = 3 + random() % 400;
        for (size_t i = 0; i < n; ++i) data.push_back(data[from + i]);
        break;
    }
  }
  data.resize(size);
  return data;
}

struct StreamCase {
  const char* name;
  size_t size;
  int level;
  int strategy;
};

const StreamCase kStreams[] = {
    {"stored", 70000, 0, Z_DEFAULT_STRATEGY},
    {"fast", 300000, 1, Z_DEFAULT_STRATEGY},
    {"default", 300000, 6, Z_DEFAULT_STRATEGY},
    {"best", 300000, 9, Z_DEFAULT_STRATEGY},
    {"fixed codes", 100000, 6, Z_FIXED},
    {"literals only", 100000, 6, Z_HUFFMAN_ONLY},
    {"runs", 100000, 6, Z_RLE},
    {"tiny", 5, 6, Z_DEFAULT_STRATEGY},
    {"empty", 0, 6, Z_DEFAULT_STRATEGY},
};

TEST(InflateStreamTest, InflatesWhatZlibInflatesInAnyPieces) {
  for (const StreamCase& c : kStreams) {
    SCOPED_TRACE(c.name);
    const std::string data = SampleData(c.size, 7);
    const std::string stream = Deflate(data, c.level, c.strategy);
    for (size_t piece : {SIZE_MAX, size_t{1}, size_t{7}, size_t{4096}}) {
      SCOPED_TRACE(piece);
      const Inflated ours = Ours(stream, piece);
      EXPECT_EQ(ours.result, Result::kDone);
      EXPECT_TRUE(ours.out == data);
    }
  }
  // A long zero run (matches of distance 1) across many hand-overs.
  const std::string zeros(5 * 1000 * 1000, '\0');
  const Inflated ours = Ours(Deflate(zeros, 9, Z_DEFAULT_STRATEGY));
  EXPECT_EQ(ours.result, Result::kDone);
  EXPECT_TRUE(ours.out == zeros);
}

// Random damage to real streams: a byte changed, bits flipped, the stream
// cut, bytes inserted. zlib's verdict and bytes are the reference. (The
// two-byte header is left alone: zlib allows distances past the window a
// header states as long as they stay within the output of the call that
// makes them, which depends on its caller's buffers; the header's rules
// are cased apart.)
TEST(InflateStreamTest, DamagedStreamsAsZlibJudgesThem) {
  std::mt19937 random(12345);
  int refused = 0;
  int cases = 0;
  for (const StreamCase& c : kStreams) {
    if (c.size < 1000) continue;
    const std::string data = SampleData(std::min<size_t>(c.size, 40000), 99);
    const std::string stream = Deflate(data, c.level, c.strategy);
    for (int trial = 0; trial < 300; ++trial) {
      std::string damaged = stream;
      const size_t at = 2 + random() % (damaged.size() - 2);
      switch (trial % 4) {
        case 0: damaged[at] = static_cast<char>(random()); break;
        case 1: damaged[at] ^= static_cast<char>(1 << (random() % 8)); break;
        case 2: damaged.resize(at); break;
        default: damaged.insert(at, 1 + random() % 3, static_cast<char>(random())); break;
      }
      const Inflated zlib = Zlib(damaged);
      const size_t piece = trial % 3 == 0 ? 13 : SIZE_MAX;
      const Inflated ours = Ours(damaged, piece);
      SCOPED_TRACE(testing::Message() << c.name << " trial " << trial << " at " << at);
      const bool zlib_ok = zlib.result == Result::kDone;
      ASSERT_EQ(ours.result == Result::kDone, zlib_ok);
      if (!zlib_ok) {
        // Cut short or malformed: zlib needs more input, or gives up.
        ASSERT_EQ(ours.result, zlib.result);
      }
      ASSERT_EQ(ours.out.size(), zlib.out.size());
      ASSERT_TRUE(ours.out == zlib.out);
      refused += !zlib_ok;
      ++cases;
    }
  }
  // The damage is mostly caught: the comparison covers refusals.
  EXPECT_GT(refused, cases / 4);
}

// Writes a stream bit by bit, first bit lowest, as deflate orders them.
class BitWriter {
 public:
  BitWriter& Bits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // A Huffman code, its first bit highest.
  BitWriter& Code(uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) Bit((code >> i) & 1);
    return *this;
  }
  // A symbol of the fixed literal/length code.
  BitWriter& FixedLit(int symbol) {
    if (symbol < 144) return Code(0x30 + symbol, 8);
    if (symbol < 256) return Code(0x190 + symbol - 144, 9);
    if (symbol < 280) return Code(symbol - 256, 7);
    return Code(0xC0 + symbol - 280, 8);
  }
  std::string Zlib(int window_code = 7) {
    std::string out;
    const int cmf = window_code << 4 | 8;
    int flg = 0;
    while ((cmf * 256 + flg) % 31) ++flg;
    out.push_back(static_cast<char>(cmf));
    out.push_back(static_cast<char>(flg));
    out.append(bytes_);
    if (used_) out.push_back(static_cast<char>(last_));
    return out + std::string(4, '\0');
  }

 private:
  void Bit(int b) {
    last_ |= b << used_;
    if (++used_ == 8) {
      bytes_.push_back(static_cast<char>(last_));
      last_ = 0;
      used_ = 0;
    }
  }
  std::string bytes_;
  int last_ = 0;
  int used_ = 0;
};

// A dynamic block's header: its |lengths| of the literal/length and then
// distance codes, written with a complete code length code (symbols 0-12
// of 4 bits, 13-18 of 5).
std::string DynamicBlock(int lit_count, int dist_count, const std::vector<int>& lengths) {
  BitWriter w;
  w.Bits(1, 1).Bits(2, 2).Bits(lit_count - 257, 5).Bits(dist_count - 1, 5).Bits(19 - 4, 4);
  const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int code_length[19];
  for (int s = 0; s < 19; ++s) code_length[s] = s <= 12 ? 4 : 5;
  for (int i = 0; i < 19; ++i) w.Bits(code_length[order[i]], 3);
  // Canonical codes: 0-12 are 4-bit 0000..1100; 13-18 are 5-bit 11010..11111.
  for (int length : lengths) {
    if (length <= 12) {
      w.Code(length, 4);
    } else {
      w.Code(0x1A + (length - 13), 5);
    }
  }
  return w.Zlib();
}

TEST(InflateStreamTest, RefusesMalformedStreams) {
  // Lengths of 258 literal/length codes and one distance code (unused).
  std::vector<int> over_subscribed(258 + 1, 0);
  over_subscribed[65] = 1;
  over_subscribed[66] = 1;
  over_subscribed[256] = 1;  // three codes of one bit
  std::vector<int> incomplete(258 + 1, 0);
  incomplete[65] = 2;
  incomplete[256] = 1;  // 1/2 + 1/4
  std::vector<int> no_end(258 + 1, 0);
  no_end[65] = 1;
  no_end[66] = 1;
  struct Case {
    const char* name;
    std::string stream;
    Result expected;
  };
  const Case cases[] = {
      {"header check",
       std::string("\x78\x9d", 2) +
           BitWriter().Bits(1, 1).Bits(1, 2).FixedLit(256).Zlib().substr(2),
       Result::kMalformed},
      {"method 7", std::string("\x77\x85", 2) + std::string(8, '\0'), Result::kMalformed},
      {"window past 32 KB", std::string("\x88\x98", 2) + std::string(8, '\0'), Result::kMalformed},
      {"preset dictionary", std::string("\x78\xbb", 2) + std::string(8, '\0'), Result::kMalformed},
      {"block type 3", BitWriter().Bits(1, 1).Bits(3, 2).Zlib(), Result::kMalformed},
      {"stored length unmatched",
       BitWriter().Bits(1, 1).Bits(0, 2).Bits(0, 5).Bits(5, 16).Bits(5, 16).Zlib(),
       Result::kMalformed},
      {"fixed length code 286", BitWriter().Bits(1, 1).Bits(1, 2).FixedLit(65).FixedLit(286).Zlib(),
       Result::kMalformed},
      {"fixed length code 287", BitWriter().Bits(1, 1).Bits(1, 2).FixedLit(287).Zlib(),
       Result::kMalformed},
      {"fixed distance code 30",
       BitWriter().Bits(1, 1).Bits(1, 2).FixedLit(65).FixedLit(257).Code(30, 5).Zlib(),
       Result::kMalformed},
      {"fixed distance code 31",
       BitWriter().Bits(1, 1).Bits(1, 2).FixedLit(65).FixedLit(257).Code(31, 5).Zlib(),
       Result::kMalformed},
      {"distance before the output",
       BitWriter().Bits(1, 1).Bits(1, 2).FixedLit(65).FixedLit(257).Code(1, 5).Zlib(),
       Result::kMalformed},
      {"distance past the stated window",
       [] {
         BitWriter w;
         w.Bits(1, 1).Bits(1, 2);
         for (int i = 0; i < 300; ++i) w.FixedLit(65);
         // Distance 257 (code 16, 7 extra bits 0) in a 256-byte window.
         return w.FixedLit(257).Code(16, 5).Bits(0, 7).FixedLit(256).Zlib(0);
       }(),
       Result::kMalformed},
      {"too many length codes",
       BitWriter().Bits(1, 1).Bits(2, 2).Bits(30, 5).Bits(0, 5).Bits(0, 4).Zlib(),
       Result::kMalformed},
      {"too many distance codes",
       BitWriter().Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(30, 5).Bits(0, 4).Zlib(),
       Result::kMalformed},
      {"over-subscribed lengths", DynamicBlock(258, 1, over_subscribed), Result::kMalformed},
      {"incomplete lengths", DynamicBlock(258, 1, incomplete), Result::kMalformed},
      {"no end of block", DynamicBlock(258, 1, no_end), Result::kMalformed},
      {"cut in the header", std::string("\x78", 1), Result::kCutShort},
      {"cut in a block", BitWriter().Bits(1, 1).Bits(1, 2).FixedLit(65).Zlib().substr(0, 3),
       Result::kCutShort},
      {"no check", BitWriter().Bits(1, 1).Bits(1, 2).FixedLit(65).FixedLit(256).Zlib().substr(0, 5),
       Result::kCutShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ours(c.stream).result, c.expected);
    // zlib agrees, save where it reads past the window a stream states.
    if (strcmp(c.name, "distance past the stated window") != 0) {
      EXPECT_EQ(Zlib(c.stream).result, c.expected);
    }
  }
}

// A sink that stops is not written to again, and the output comes in
// pieces of bounded size whatever the stream inflates to.
TEST(InflateStreamTest, StopsWhenTheSinkStopsAndHandsOverBoundedPieces) {
  const std::string data(3 * 1000 * 1000, 'x');
  const std::string stream = Deflate(data, 9, Z_DEFAULT_STRATEGY);
  PieceSource source(stream, SIZE_MAX);
  StringSink sink(1000 * 1000);
  EXPECT_EQ(InflateStream::Inflate(&source, &sink), Result::kStopped);
  EXPECT_GE(sink.out.size(), 1000u * 1000);
  EXPECT_LT(sink.out.size(), 2000u * 1000);
  EXPECT_LE(sink.largest_piece, 400u * 1024);
}

}  // namespace
