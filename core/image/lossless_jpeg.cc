#include "core/image/lossless_jpeg.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace lossless_jpeg {

namespace {

// Codes up to this many bits are found with one look-up.
constexpr int kFastBits = 9;

// What the next kFastBits bits give.
enum class Fast : uint8_t {
  kLonger,      // a code longer than kFastBits
  kCategory,    // a code: |value| is its difference class, |bits| its length
  kDifference,  // a code and its extra bits: |value| is the difference
};
struct FastEntry {
  int32_t value = 0;
  uint8_t bits = 0;
  Fast kind = Fast::kLonger;
};

// The difference that |category| extra bits |extra| stand for.
inline int32_t Extend(int32_t extra, int category) {
  return extra < (1 << (category - 1)) ? extra - (1 << category) + 1 : extra;
}

// A Huffman table built from its code lengths, canonically: the codes of
// each length follow those of the length before, shifted by one bit.
struct HuffmanTable {
  bool defined = false;
  // By the next kFastBits bits.
  FastEntry fast[1 << kFastBits];
  // For lengths 1 to 16: the largest code (-1: none), the first code and
  // where its symbol is.
  int32_t max_code[17] = {};
  int32_t min_code[17] = {};
  int32_t first_value[17] = {};
  uint8_t values[256] = {};
};

// Builds |table| from a table definition's 16 counts and its symbols; false
// when the counts give more codes than their lengths hold.
bool BuildTable(const uint8_t* counts, const uint8_t* symbols, int total, HuffmanTable* table) {
  *table = HuffmanTable();
  memcpy(table->values, symbols, static_cast<size_t>(total));
  int32_t code = 0;
  int index = 0;
  for (int length = 1; length <= 16; ++length) {
    const int count = counts[length - 1];
    table->first_value[length] = index;
    table->min_code[length] = code;
    if (count > 0 && code + count > (1 << length)) return false;
    for (int i = 0; i < count && length <= kFastBits; ++i) {
      const int shift = kFastBits - length;
      const int category = symbols[index + i];
      for (int fill = (code + i) << shift; fill < (code + i + 1) << shift; ++fill) {
        FastEntry& entry = table->fast[fill];
        if (category == 0 || category == 16) {
          // No extra bits.
          entry = {category == 0 ? 0 : 32768, static_cast<uint8_t>(length), Fast::kDifference};
        } else if (category < 16 && length + category <= kFastBits) {
          const int32_t extra = (fill >> (shift - category)) & ((1 << category) - 1);
          entry = {Extend(extra, category), static_cast<uint8_t>(length + category),
                   Fast::kDifference};
        } else {
          entry = {category, static_cast<uint8_t>(length), Fast::kCategory};
        }
      }
    }
    code += count;
    index += count;
    table->max_code[length] = count > 0 ? code - 1 : -1;
    code <<= 1;
  }
  table->defined = true;
  return true;
}

struct Component {
  int id = 0;
  int table = 0;
};

struct Headers {
  Frame frame;
  Component components[4];
  HuffmanTable tables[4];
  size_t data_start = 0;  // the first byte of the coded data
};

uint32_t Read16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// The markers from SOI to the end of the scan header.
Outcome ReadHeaders(const uint8_t* data, size_t size, Headers* headers) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return Outcome::kDamaged;
  size_t pos = 2;
  bool frame = false;
  Frame& f = headers->frame;
  while (true) {
    if (pos >= size || data[pos] != 0xFF) return Outcome::kDamaged;
    while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= size) return Outcome::kDamaged;
    const uint8_t marker = data[pos++];
    // Markers without a segment have no place before the scan.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      return Outcome::kDamaged;
    }
    if (size - pos < 2) return Outcome::kDamaged;
    const size_t length = Read16(data + pos);
    if (length < 2 || length > size - pos) return Outcome::kDamaged;
    const uint8_t* body = data + pos + 2;
    const size_t body_length = length - 2;
    pos += length;
    if (marker == 0xC3) {
      if (frame || body_length < 6) return Outcome::kDamaged;
      f.precision = body[0];
      f.height = static_cast<int>(Read16(body + 1));
      f.width = static_cast<int>(Read16(body + 3));
      f.components = body[5];
      if (f.precision < 2 || f.precision > 16 || f.width == 0 || f.components == 0 ||
          body_length != 6 + 3 * static_cast<size_t>(f.components)) {
        return Outcome::kDamaged;
      }
      // A height given after the scan (a DNL marker), or more than four
      // components, is not read here.
      if (f.height == 0 || f.components > 4) return Outcome::kUnsupported;
      for (int c = 0; c < f.components; ++c) {
        const uint8_t* spec = body + 6 + 3 * c;
        headers->components[c].id = spec[0];
        if (spec[1] != 0x11) return Outcome::kUnsupported;  // sampled once a pixel
      }
      frame = true;
    } else if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      return Outcome::kUnsupported;  // another process
    } else if (marker == 0xC4) {
      size_t at = 0;
      while (at < body_length) {
        if (body_length - at < 17) return Outcome::kDamaged;
        const int table_class = body[at] >> 4;
        const int id = body[at] & 15;
        if (table_class != 0 || id > 3) return Outcome::kDamaged;
        int total = 0;
        for (int i = 0; i < 16; ++i) total += body[at + 1 + i];
        if (total > 256 || body_length - at - 17 < static_cast<size_t>(total)) {
          return Outcome::kDamaged;
        }
        if (!BuildTable(body + at + 1, body + at + 17, total, &headers->tables[id])) {
          return Outcome::kDamaged;
        }
        at += 17 + static_cast<size_t>(total);
      }
    } else if (marker == 0xDD) {
      if (body_length != 2) return Outcome::kDamaged;
      if (Read16(body) != 0) return Outcome::kUnsupported;  // restart intervals
    } else if (marker == 0xDA) {
      if (!frame || body_length < 4) return Outcome::kDamaged;
      const int count = body[0];
      if (body_length != 4 + 2 * static_cast<size_t>(count)) return Outcome::kDamaged;
      // One scan of every component, in the frame's order.
      if (count != f.components) return Outcome::kUnsupported;
      for (int c = 0; c < count; ++c) {
        if (body[1 + 2 * c] != headers->components[c].id) return Outcome::kUnsupported;
        const int table = body[2 + 2 * c] >> 4;
        if (table > 3) return Outcome::kDamaged;
        if (!headers->tables[table].defined) return Outcome::kDamaged;
        headers->components[c].table = table;
      }
      const uint8_t* tail = body + 1 + 2 * count;
      f.predictor = tail[0];
      if (f.predictor < 1 || f.predictor > 7) return Outcome::kDamaged;
      if (tail[2] != 0) return Outcome::kUnsupported;  // a point transform
      headers->data_start = pos;
      return Outcome::kDecoded;
    } else if (marker == 0xDC) {
      return Outcome::kUnsupported;
    }
    // Anything else (application data, comments) is skipped.
  }
}

// The entropy-coded bits, most significant first, with the 0 byte after
// each 0xFF dropped. Past the data's end (a marker, or the end of the
// bytes) it gives zeros and counts them: a decode that used any of them
// ran out of data.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size, size_t start)
      : data_(data), size_(size), pos_(start) {}

  // At least 32 bits in the buffer.
  inline void Fill() {
    if (count_ >= 32) return;
    if (!ended_ && size_ - pos_ >= 8) {
      // Eight bytes without 0xFF go in at once, as many whole ones as fit
      // counted; the bits of the next byte that also go in are the ones
      // it will bring, so that bringing them again changes nothing.
      uint64_t word;
      memcpy(&word, data_ + pos_, 8);
      const uint64_t inverted = ~word;
      const bool has_ff =
          ((inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL) != 0;
      if (!has_ff) {
        buffer_ |= __builtin_bswap64(word) >> count_;
        pos_ += static_cast<size_t>((63 - count_) >> 3);
        count_ |= 56;
        return;
      }
    }
    *this = FilledByBytes(*this);
  }

  inline uint32_t Peek(int bits) const { return static_cast<uint32_t>(buffer_ >> (64 - bits)); }
  inline void Skip(int bits) {
    buffer_ <<= bits;
    count_ -= bits;
  }
  // Byte by byte, stuffed bytes dropped, zeros from the data's end on. Out
  // of the decoding loop, which keeps its reader in registers.
  __attribute__((noinline)) static BitReader FilledByBytes(BitReader bits) {
    while (bits.count_ <= 56) {
      uint32_t byte = 0;
      if (!bits.ended_ && bits.pos_ < bits.size_) {
        byte = bits.data_[bits.pos_];
        if (byte != 0xFF) {
          ++bits.pos_;
        } else if (bits.size_ - bits.pos_ >= 2 && bits.data_[bits.pos_ + 1] == 0x00) {
          bits.pos_ += 2;
        } else {
          bits.ended_ = true;
        }
      } else {
        bits.ended_ = true;
      }
      if (bits.ended_) {
        byte = 0;
        bits.padding_ += 8;
      }
      bits.buffer_ |= static_cast<uint64_t>(byte) << (56 - bits.count_);
      bits.count_ += 8;
    }
    return bits;
  }

  // Whether bits past the data's end were used.
  bool Overrun() const { return count_ < padding_; }
  // Just past the bytes the decode used, to within the bytes left in the
  // buffer that 0 bytes stood after.
  size_t End() const {
    const size_t unused = static_cast<size_t>(count_ - padding_) / 8;
    return pos_ - std::min(pos_, unused);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  uint64_t buffer_ = 0;
  int count_ = 0;
  int padding_ = 0;
  bool ended_ = false;
};

// A code longer than kFastBits at the top of |word|, the next 16 bits: its
// length and symbol as length << 8 | symbol, 0 when the table has no such
// code. Out of the decoding loop: such codes are rare.
__attribute__((noinline)) uint32_t LongCode(uint32_t word, const HuffmanTable& table) {
  for (int length = kFastBits + 1; length <= 16; ++length) {
    const int32_t code = static_cast<int32_t>(word >> (16 - length));
    if (code <= table.max_code[length]) {
      return static_cast<uint32_t>(length) << 8 |
             table.values[table.first_value[length] + code - table.min_code[length]];
    }
  }
  return 0;
}

// The next difference coded with |table|; false on a code the table does
// not have, or a category above 16.
__attribute__((always_inline)) inline bool ReadDifference(BitReader* bits,
                                                          const HuffmanTable& table,
                                                          int32_t* difference) {
  bits->Fill();
  const FastEntry& entry = table.fast[bits->Peek(kFastBits)];
  if (__builtin_expect(entry.kind == Fast::kDifference, 1)) {
    bits->Skip(entry.bits);
    *difference = entry.value;
    return true;
  }
  int category;
  if (entry.kind == Fast::kCategory) {
    bits->Skip(entry.bits);
    category = entry.value;
  } else {
    const uint32_t code = LongCode(bits->Peek(16), table);
    if (code == 0) return false;
    bits->Skip(static_cast<int>(code >> 8));
    category = static_cast<int>(code & 0xFF);
  }
  if (category == 0) {
    *difference = 0;
  } else if (category < 16) {
    const int32_t extra = static_cast<int32_t>(bits->Peek(category));
    bits->Skip(category);
    *difference = Extend(extra, category);
  } else if (category == 16) {
    *difference = 32768;
  } else {
    return false;
  }
  return true;
}

// The sample at |line[i]|: |prediction| plus the next difference, modulo
// 2^16, its bits also put into |all| (where a sample beyond the frame's
// precision shows); false when no difference comes (the sample is then
// left as it was).
__attribute__((always_inline)) inline bool Reconstruct(BitReader* bits, const HuffmanTable& table,
                                                       int32_t prediction, uint16_t* sample,
                                                       uint32_t* all) {
  int32_t difference;
  if (!ReadDifference(bits, table, &difference)) return false;
  const uint32_t value = static_cast<uint32_t>(prediction + difference) & 0xFFFF;
  *sample = static_cast<uint16_t>(value);
  *all |= value;
  return true;
}

// One line of |components|-interleaved samples into |line|, predicted from
// |above| (null on the first line) with predictor |kPredictor|: the line's
// first samples from the ones above them (the first line's from half the
// range), the first line's others from the samples on their left. False
// when a sample is damaged (no difference read, or beyond the frame's
// precision); the line is then decoded to its end all the same (a line's
// worth of work at most), so that the loop over its samples carries no
// exit, and is of no use.
//
// The reader is copied for the line: the compiler keeps the copy in
// registers.
template <int kPredictor, int kComponents>
bool DecodeLine(BitReader* reader, const Headers& headers, const uint16_t* above, uint16_t* line) {
  BitReader bits = *reader;
  const int components = kComponents ? kComponents : headers.frame.components;
  const int samples = headers.frame.width * components;
  const uint32_t limit = 1u << headers.frame.precision;
  const HuffmanTable* tables[4];
  for (int c = 0; c < components; ++c) tables[c] = &headers.tables[headers.components[c].table];
  bool sound = true;
  uint32_t all = 0;  // every sample's bits
  for (int c = 0; c < components; ++c) {
    const int32_t prediction = above ? above[c] : static_cast<int32_t>(limit >> 1);
    sound &= Reconstruct(&bits, *tables[c], prediction, &line[c], &all);
  }
  if (kComponents == 1) {
    // One table, and (predictor 1, or the first line) the sample on the
    // left kept at hand.
    const HuffmanTable& table = *tables[0];
    if (!above || kPredictor == 1) {
      int32_t left = line[0];
      for (int i = 1; i < samples; ++i) {
        uint16_t sample = 0;
        sound &= Reconstruct(&bits, table, left, &sample, &all);
        line[i] = sample;
        left = sample;
      }
      *reader = bits;
      return sound && all < limit;
    }
  } else if (!above) {
    for (int i = components, c = 0; i < samples; ++i) {
      sound &= Reconstruct(&bits, *tables[c], line[i - components], &line[i], &all);
      if (++c == components) c = 0;
    }
    *reader = bits;
    return sound && all < limit;
  }
  for (int i = components, c = 0; i < samples; ++i) {
    const int32_t a = line[i - components];
    const int32_t b = above[i];
    const int32_t ab = above[i - components];
    int32_t prediction;
    switch (kPredictor) {
      case 1: prediction = a; break;
      case 2: prediction = b; break;
      case 3: prediction = ab; break;
      case 4: prediction = a + b - ab; break;
      case 5: prediction = a + ((b - ab) >> 1); break;
      case 6: prediction = b + ((a - ab) >> 1); break;
      default: prediction = (a + b) >> 1; break;
    }
    sound &= Reconstruct(&bits, *tables[c], prediction, &line[i], &all);
    if (++c == components) c = 0;
  }
  *reader = bits;
  return sound && all < limit;
}

template <int kPredictor>
Outcome DecodeLines(BitReader* bits, const Headers& headers, uint16_t* out, size_t stride,
                    int columns, int rows) {
  const size_t samples = static_cast<size_t>(headers.frame.width) * headers.frame.components;
  std::vector<uint16_t> buffers(2 * samples);
  uint16_t* line = buffers.data();
  uint16_t* above = nullptr;
  const size_t copied = std::min(samples, static_cast<size_t>(std::max(columns, 0)));
  for (int y = 0; y < headers.frame.height; ++y) {
    const bool sound = headers.frame.components == 1
                           ? DecodeLine<kPredictor, 1>(bits, headers, above, line)
                           : DecodeLine<kPredictor, 0>(bits, headers, above, line);
    if (!sound || bits->Overrun()) {
      return Outcome::kDamaged;
    }
    if (y < rows && copied) memcpy(out + static_cast<size_t>(y) * stride, line, copied * 2);
    above = line;
    line = line == buffers.data() ? buffers.data() + samples : buffers.data();
  }
  return Outcome::kDecoded;
}

}  // namespace

Outcome ReadFrame(const uint8_t* data, size_t size, Frame* frame) {
  Headers headers;
  const Outcome outcome = ReadHeaders(data, size, &headers);
  if (frame) *frame = headers.frame;
  return outcome;
}

Outcome Decode(const uint8_t* data, size_t size, uint16_t* out, size_t stride, int columns,
               int rows, Frame* frame, size_t* end) {
  // Built on the heap: the tables are a few KB.
  std::unique_ptr<Headers> headers(new Headers);
  Outcome outcome = ReadHeaders(data, size, headers.get());
  if (frame) *frame = headers->frame;
  if (outcome != Outcome::kDecoded) return outcome;
  BitReader bits(data, size, headers->data_start);
  switch (headers->frame.predictor) {
    case 1: outcome = DecodeLines<1>(&bits, *headers, out, stride, columns, rows); break;
    case 2: outcome = DecodeLines<2>(&bits, *headers, out, stride, columns, rows); break;
    case 3: outcome = DecodeLines<3>(&bits, *headers, out, stride, columns, rows); break;
    case 4: outcome = DecodeLines<4>(&bits, *headers, out, stride, columns, rows); break;
    case 5: outcome = DecodeLines<5>(&bits, *headers, out, stride, columns, rows); break;
    case 6: outcome = DecodeLines<6>(&bits, *headers, out, stride, columns, rows); break;
    default: outcome = DecodeLines<7>(&bits, *headers, out, stride, columns, rows); break;
  }
  if (end) *end = bits.End();
  return outcome;
}

}  // namespace lossless_jpeg
