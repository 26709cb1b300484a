#include "core/image/inflate_stream.h"

#include <string.h>

#include <algorithm>
#include <memory>

namespace image_codec {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the bit buffer loads little-endian words");

using Result = InflateStream::Result;

constexpr size_t kWindow = 32768;
// Output made between two hand-overs to the sink.
constexpr size_t kChunk = 256 * 1024;
constexpr size_t kMaxMatch = 258;
// Matches are copied 8 or 16 bytes at a time, up to 15 bytes past their
// end; up to three literals follow a check of the limit.
constexpr size_t kSlack = 32;

// A code table entry: value << 16 | extra << 12 | kind | bits. |bits| is the
// codeword's length (in a subtable, what is left of it past the root); for
// a subtable link it is the root's bits, |extra| the subtable's index bits
// and |value| where the subtable starts. A length or distance carries its
// base in |value| and its extra bits in |extra|.
constexpr uint32 kLiteral = 1u << 8;
constexpr uint32 kEndOfBlock = 2u << 8;
constexpr uint32 kSubtable = 4u << 8;
constexpr uint32 kInvalid = 8u << 8;  // a code no stream may use

inline uint32 Bits(uint32 entry) { return entry & 0xFF; }
inline uint32 Extra(uint32 entry) { return (entry >> 12) & 15; }
inline uint32 Value(uint32 entry) { return entry >> 16; }
inline uint32 Entry(uint32 value, uint32 extra, uint32 kind) {
  return (value << 16) | (extra << 12) | kind;
}

constexpr unsigned kLitRoot = 12;
constexpr unsigned kDistRoot = 8;
constexpr unsigned kCodeRoot = 7;
// Root plus subtables: above the most any complete code of 286 (30)
// symbols of at most 15 bits needs with these roots.
constexpr unsigned kLitCapacity = (1u << kLitRoot) + 1024;
constexpr unsigned kDistCapacity = 1024;
constexpr unsigned kCodeCapacity = 1u << kCodeRoot;

constexpr uint16 kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8 kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16 kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                  33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                  1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8 kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives its code length code's lengths.
constexpr uint8 kCodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

uint32 LitEntry(unsigned symbol) {
  if (symbol < 256) return Entry(symbol, 0, kLiteral);
  if (symbol == 256) return Entry(0, 0, kEndOfBlock);
  if (symbol < 286) return Entry(kLengthBase[symbol - 257], kLengthExtra[symbol - 257], 0);
  return Entry(0, 0, kInvalid);
}

uint32 DistEntry(unsigned symbol) {
  if (symbol < 30) return Entry(kDistBase[symbol], kDistExtra[symbol], 0);
  return Entry(0, 0, kInvalid);
}

uint32 CodeEntry(unsigned symbol) { return Entry(symbol, 0, 0); }

enum class CodeKind { kCodeLengths, kSymbols };

// Builds the decoding table of the canonical code of |lengths| (|count|
// symbols). False for a set over-subscribed, or incomplete (allowed for
// symbols when it is one code of one bit, as zlib allows it), or too big
// for |capacity|. A code with no symbols decodes everything as invalid.
bool BuildTable(const uint8* lengths, unsigned count, uint32 (*entry_of)(unsigned), unsigned root,
                CodeKind kind, uint32* table, unsigned capacity) {
  unsigned counts[16] = {};
  for (unsigned i = 0; i < count; ++i) ++counts[lengths[i]];
  counts[0] = 0;
  unsigned max = 15;
  while (max > 0 && counts[max] == 0) --max;
  const unsigned root_size = 1u << root;
  if (max == 0) {
    if (kind == CodeKind::kCodeLengths) return false;
    std::fill(table, table + root_size, Entry(0, 0, kInvalid) | 1);
    return true;
  }
  int left = 1;
  for (unsigned len = 1; len <= 15; ++len) {
    left = 2 * left - static_cast<int>(counts[len]);
    if (left < 0) return false;
  }
  if (left > 0) {
    if (kind == CodeKind::kCodeLengths || max != 1) return false;
    std::fill(table, table + root_size, Entry(0, 0, kInvalid) | 1);
  }
  // The symbols by code length, then by value: canonical order.
  unsigned offsets[16];
  offsets[1] = 0;
  for (unsigned len = 1; len < 15; ++len) offsets[len + 1] = offsets[len] + counts[len];
  uint16 sorted[288];
  for (unsigned i = 0; i < count; ++i) {
    if (lengths[i]) sorted[offsets[lengths[i]]++] = static_cast<uint16>(i);
  }
  unsigned remaining[16];
  memcpy(remaining, counts, sizeof(counts));
  unsigned code = 0;  // the next codeword, first bit highest
  unsigned next_free = root_size;
  unsigned prefix = ~0u;  // root bits of the subtable being filled
  unsigned sub_start = 0;
  unsigned sub_bits = 0;
  unsigned index = 0;
  for (unsigned len = 1; len <= max; ++len, code <<= 1) {
    for (unsigned k = 0; k < counts[len]; ++k, ++code) {
      const unsigned symbol = sorted[index++];
      // Codewords come first bit first: reversed, they index the table.
      unsigned reversed = 0;
      for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
      if (len <= root) {
        const uint32 entry = entry_of(symbol) | len;
        for (unsigned i = reversed; i < root_size; i += 1u << len) table[i] = entry;
      } else {
        const unsigned low = reversed & (root_size - 1);
        if (low != prefix) {
          // A new subtable, as wide as the codes sharing this prefix need.
          sub_bits = len - root;
          int room = 1 << sub_bits;
          while (sub_bits + root < max) {
            room -= static_cast<int>(remaining[sub_bits + root]);
            if (room <= 0) break;
            ++sub_bits;
            room <<= 1;
          }
          if (next_free + (1u << sub_bits) > capacity) return false;
          sub_start = next_free;
          next_free += 1u << sub_bits;
          prefix = low;
          table[low] = Entry(sub_start, sub_bits, kSubtable) | root;
        }
        const uint32 entry = entry_of(symbol) | (len - root);
        for (unsigned i = reversed >> root; i < (1u << sub_bits); i += 1u << (len - root)) {
          table[sub_start + i] = entry;
        }
      }
      --remaining[len];
    }
  }
  return true;
}

class Inflater {
 public:
  Inflater(InflateStream::Source* source, InflateStream::Sink* sink)
      : source_(source),
        sink_(sink),
        buffer_(new uint8[kWindow + kChunk + kMaxMatch + kSlack]),
        out_(buffer_.get()),
        flushed_(buffer_.get()),
        limit_(buffer_.get() + kWindow + kChunk) {}

  Result Run() {
    const Result result = Stream();
    // Whatever was inflated is handed over, however the stream ended.
    if (result != Result::kStopped && out_ > flushed_ &&
        !sink_->Write(flushed_, static_cast<size_t>(out_ - flushed_))) {
      return Result::kStopped;
    }
    return result;
  }

 private:
  // Input.

  bool NextPiece() {
    if (source_done_) return false;
    const uint8* data = nullptr;
    size_t size = 0;
    while (source_->Next(&data, &size)) {
      if (size > 0) {
        in_ = data;
        in_end_ = data + size;
        return true;
      }
    }
    source_done_ = true;
    return false;
  }

  // At least 56 bits in the buffer. Past the end of the input it is filled
  // with zero bytes, counted in |padding_|: a symbol that took any of them
  // was not in the stream.
  inline void Refill() {
    if (in_end_ - in_ >= 8) {
      uint64 word;
      memcpy(&word, in_, 8);
      bits_ |= word << count_;
      in_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      SlowRefill();
    }
  }

  void SlowRefill() {
    while (count_ <= 55) {
      if (in_ == in_end_ && !NextPiece()) {
        padding_ += 8;
        count_ += 8;
        continue;
      }
      bits_ |= static_cast<uint64>(*in_++) << count_;
      count_ += 8;
    }
  }

  inline void Drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  inline uint32 Take(unsigned n) {
    const uint32 value = static_cast<uint32>(bits_) & ((1u << n) - 1);
    Drop(n);
    return value;
  }
  // The bits taken so far reach past the input.
  inline bool Overrun() const { return count_ < padding_; }

  // Output.

  // Hands the new output over and keeps the last window of it at the
  // buffer's start; false when the sink stops.
  bool Slide() {
    if (!sink_->Write(flushed_, static_cast<size_t>(out_ - flushed_))) return false;
    memmove(buffer_.get(), out_ - kWindow, kWindow);
    out_ = buffer_.get() + kWindow;
    flushed_ = out_;
    return true;
  }

  static inline void CopyMatch(uint8* out, uint32 distance, uint32 length) {
    const uint8* from = out - distance;
    uint8* const end = out + length;
    if (distance >= 16) {
      do {
        memcpy(out, from, 16);
        out += 16;
        from += 16;
      } while (out < end);
    } else if (distance >= 8) {
      do {
        memcpy(out, from, 8);
        out += 8;
        from += 8;
      } while (out < end);
    } else if (distance == 1) {
      const uint64 word = from[0] * 0x0101010101010101ull;
      do {
        memcpy(out, &word, 8);
        memcpy(out + 8, &word, 8);
        out += 16;
      } while (out < end);
    } else {
      do {
        *out++ = *from++;
      } while (out < end);
    }
  }

  // The stream.

  Result Stream() {
    Refill();
    const uint32 cmf = Take(8);
    const uint32 flg = Take(8);
    if (Overrun()) return Result::kCutShort;
    if ((cmf * 256 + flg) % 31 != 0 || (cmf & 15) != 8 || (cmf >> 4) > 7 || (flg & 0x20)) {
      return Result::kMalformed;
    }
    window_ = 1u << ((cmf >> 4) + 8);
    bool last = false;
    while (!last) {
      Refill();
      last = Take(1);
      const uint32 type = Take(2);
      if (Overrun()) return Result::kCutShort;
      Result result;
      switch (type) {
        case 0: result = Stored(); break;
        case 1: result = Fixed(); break;
        case 2: result = Dynamic(); break;
        default: return Result::kMalformed;
      }
      if (result != Result::kDone) return result;
    }
    // The Adler-32, from the next whole byte.
    Drop(count_ & 7);
    Refill();
    Drop(32);
    return Overrun() ? Result::kCutShort : Result::kDone;
  }

  Result Stored() {
    Drop(count_ & 7);
    Refill();
    const uint32 length = Take(16);
    const uint32 complement = Take(16);
    if (Overrun()) return Result::kCutShort;
    if (length != (~complement & 0xFFFF)) return Result::kMalformed;
    uint32 left = length;
    while (left > 0) {
      if (out_ >= limit_ && !Slide()) return Result::kStopped;
      if (count_ >= 8) {
        // Whole bytes still in the bit buffer.
        if (count_ <= padding_) return Result::kCutShort;
        *out_++ = static_cast<uint8>(bits_);
        Drop(8);
        --left;
        continue;
      }
      bits_ = 0;  // what is left of a word load lies ahead of |in_|
      if (in_ == in_end_ && !NextPiece()) return Result::kCutShort;
      const size_t n = std::min<size_t>(
          {left, static_cast<size_t>(limit_ - out_), static_cast<size_t>(in_end_ - in_)});
      memcpy(out_, in_, n);
      out_ += n;
      in_ += n;
      left -= static_cast<uint32>(n);
    }
    return Result::kDone;
  }

  Result Fixed() {
    if (!fixed_built_) {
      uint8 lengths[288];
      memset(lengths, 8, 144);
      memset(lengths + 144, 9, 112);
      memset(lengths + 256, 7, 24);
      memset(lengths + 280, 8, 8);
      uint8 distances[32];
      memset(distances, 5, 32);
      BuildTable(lengths, 288, LitEntry, kLitRoot, CodeKind::kSymbols, fixed_lit_, kLitCapacity);
      BuildTable(distances, 32, DistEntry, kDistRoot, CodeKind::kSymbols, fixed_dist_,
                 kDistCapacity);
      fixed_built_ = true;
    }
    return Codes(fixed_lit_, fixed_dist_);
  }

  Result Dynamic() {
    Refill();
    const uint32 lit_count = Take(5) + 257;
    const uint32 dist_count = Take(5) + 1;
    const uint32 code_count = Take(4) + 4;
    if (Overrun()) return Result::kCutShort;
    if (lit_count > 286 || dist_count > 30) return Result::kMalformed;
    uint8 code_lengths[19] = {};
    for (uint32 i = 0; i < code_count; ++i) {
      Refill();
      code_lengths[kCodeOrder[i]] = static_cast<uint8>(Take(3));
    }
    if (Overrun()) return Result::kCutShort;
    uint32 code_table[kCodeCapacity];
    if (!BuildTable(code_lengths, 19, CodeEntry, kCodeRoot, CodeKind::kCodeLengths, code_table,
                    kCodeCapacity)) {
      return Result::kMalformed;
    }
    uint8 lengths[286 + 30];
    const uint32 total = lit_count + dist_count;
    uint32 n = 0;
    while (n < total) {
      Refill();
      const uint32 entry = code_table[bits_ & (kCodeCapacity - 1)];
      Drop(Bits(entry));
      const uint32 symbol = Value(entry);
      if (symbol < 16) {
        if (Overrun()) return Result::kCutShort;
        lengths[n++] = static_cast<uint8>(symbol);
        continue;
      }
      uint8 value = 0;
      uint32 repeat;
      if (symbol == 16) {
        repeat = 3 + Take(2);
        if (Overrun()) return Result::kCutShort;
        if (n == 0) return Result::kMalformed;
        value = lengths[n - 1];
      } else if (symbol == 17) {
        repeat = 3 + Take(3);
      } else {
        repeat = 11 + Take(7);
      }
      if (Overrun()) return Result::kCutShort;
      if (n + repeat > total) return Result::kMalformed;
      memset(lengths + n, value, repeat);
      n += repeat;
    }
    if (lengths[256] == 0) return Result::kMalformed;
    if (!BuildTable(lengths, lit_count, LitEntry, kLitRoot, CodeKind::kSymbols, lit_,
                    kLitCapacity) ||
        !BuildTable(lengths + lit_count, dist_count, DistEntry, kDistRoot, CodeKind::kSymbols,
                    dist_, kDistCapacity)) {
      return Result::kMalformed;
    }
    return Codes(lit_, dist_);
  }

  // A block's symbols up to its end. After one refill the buffer holds the
  // longest length and distance with their extra bits (15 + 5 + 15 + 13).
  // The reader's and writer's state is kept in locals here (the byte
  // stores would otherwise have it reloaded at every symbol), and put back
  // around the slow steps and on the way out.
  Result Codes(const uint32* lit, const uint32* dist) {
    constexpr uint32 kLitMask = (1u << kLitRoot) - 1;
    constexpr uint32 kDistMask = (1u << kDistRoot) - 1;
    uint64 bits = bits_;
    uint32 count = count_;
    const uint8* in = in_;
    const uint8* in_end = in_end_;
    uint8* out = out_;
    uint32 padding = padding_;
    uint8* const start = buffer_.get();
    uint8* const limit = limit_;
    const size_t window = window_;
    auto save = [&] {
      bits_ = bits;
      count_ = count;
      in_ = in;
      out_ = out;
    };
    auto load = [&] {
      bits = bits_;
      count = count_;
      in = in_;
      in_end = in_end_;
      out = out_;
      padding = padding_;
    };
    auto finish = [&](Result result) {
      save();
      return result;
    };
    while (true) {
      if (out >= limit) {
        save();
        if (!Slide()) return Result::kStopped;
        load();
      }
      if (in_end - in >= 8) {
        uint64 word;
        memcpy(&word, in, 8);
        bits |= word << count;
        in += (63 - count) >> 3;
        count |= 56;
      } else {
        save();
        SlowRefill();
        load();
      }
      uint32 entry = lit[bits & kLitMask];
      if (entry & kSubtable) {
        bits >>= kLitRoot;
        count -= kLitRoot;
        entry = lit[Value(entry) + (bits & ((1u << Extra(entry)) - 1))];
      }
      bits >>= Bits(entry);
      count -= Bits(entry);
      if (entry & kLiteral) {
        if (count < padding) return finish(Result::kCutShort);
        *out++ = static_cast<uint8>(Value(entry));
        // At least 41 bits are left: two more literals of the root table
        // fit without a refill (the limit's slack takes the bytes).
        for (int more = 0; more < 2; ++more) {
          entry = lit[bits & kLitMask];
          if ((entry & (kLiteral | kSubtable)) != kLiteral) break;
          bits >>= Bits(entry);
          count -= Bits(entry);
          if (count < padding) return finish(Result::kCutShort);
          *out++ = static_cast<uint8>(Value(entry));
        }
        continue;
      }
      if (entry & (kEndOfBlock | kInvalid)) {
        if (count < padding) return finish(Result::kCutShort);
        return finish(entry & kEndOfBlock ? Result::kDone : Result::kMalformed);
      }
      const uint32 length_extra = Extra(entry);
      const uint32 length = Value(entry) + (static_cast<uint32>(bits) & ((1u << length_extra) - 1));
      bits >>= length_extra;
      count -= length_extra;
      uint32 code = dist[bits & kDistMask];
      if (code & kSubtable) {
        bits >>= kDistRoot;
        count -= kDistRoot;
        code = dist[Value(code) + (bits & ((1u << Extra(code)) - 1))];
      }
      bits >>= Bits(code);
      count -= Bits(code);
      if (code & kInvalid) {
        return finish(count < padding ? Result::kCutShort : Result::kMalformed);
      }
      const uint32 distance_extra = Extra(code);
      const uint32 distance =
          Value(code) + (static_cast<uint32>(bits) & ((1u << distance_extra) - 1));
      bits >>= distance_extra;
      count -= distance_extra;
      if (count < padding) return finish(Result::kCutShort);
      if (distance > std::min<size_t>(static_cast<size_t>(out - start), window)) {
        return finish(Result::kMalformed);
      }
      CopyMatch(out, distance, length);
      out += length;
    }
  }

  InflateStream::Source* const source_;
  InflateStream::Sink* const sink_;

  const uint8* in_ = nullptr;
  const uint8* in_end_ = nullptr;
  bool source_done_ = false;
  uint64 bits_ = 0;
  uint32 count_ = 0;    // bits in |bits_|
  uint32 padding_ = 0;  // bits of them past the input's end, the highest

  // The window, then the output not yet handed over, from |flushed_| to
  // |out_|; a symbol starts only below |limit_|.
  std::unique_ptr<uint8[]> buffer_;
  uint8* out_;
  uint8* flushed_;
  uint8* const limit_;
  size_t window_ = kWindow;

  uint32 lit_[kLitCapacity];
  uint32 dist_[kDistCapacity];
  bool fixed_built_ = false;
  uint32 fixed_lit_[kLitCapacity];
  uint32 fixed_dist_[kDistCapacity];
};

}  // namespace

InflateStream::Result InflateStream::Inflate(Source* source, Sink* sink) {
  std::unique_ptr<Inflater> inflater(new Inflater(source, sink));
  return inflater->Run();
}

}  // namespace image_codec
