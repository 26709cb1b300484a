/*
 * Builds JPEG, DNG, PNG and Exif inputs for tests as byte strings in memory, either from scratch
 * or by editing an encoded image passed in. Small helpers write big-endian fields and
 * entropy-coded bits; the lossless JPEG encoders, the noise source and the PNG chunk writer are
 * layered on them. The DNG path runs from a layout choice through per-tile data to a TIFF
 * assembled around one data blob. No state outlives a call, so equal arguments give equal bytes.
 * Most editing functions find their place by searching for marker bytes and expect input of the
 * matching format.
 */
#include "tests/hostile/hostile_images.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "tests/image/test_images.h"

namespace hostile_test {

namespace {

// Overwrites two bytes in place, high byte first: 0x0102 at 4 puts 01 at 4 and 02 at 5. The string
// must already reach past at + 1, as nothing here grows it.
void PutU16(std::string* out, size_t at, uint16_t v) {
  (*out)[at] = static_cast<char>(v >> 8);
  (*out)[at + 1] = static_cast<char>(v & 0xFF);
}

void PutU32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// Does nothing because PngWrite has already stored the bytes. It is still passed, since with a
// null flush function libpng falls back to its own, which takes the io pointer for a FILE.
void PngFlush(png_structp) {}

void AppendU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v & 0xFF));
}

// The headers of a lossless JPEG up to its scan's data: one component,
// predictor 1, one Huffman table: difference class 0 (no change) the code
// "0", classes 1 to 16 the codes 100000 to 101111.
std::string LosslessJpegHeaders(int width, int height, int bits) {
  // The literals here carry an explicit length because several hold zero bytes, at which a plain C
  // string would end.
  std::string out("\xFF\xD8", 2);
  out += std::string("\xFF\xC3", 2);
  // Segment lengths count their own two bytes: 8 fixed plus 3 for the one component gives 11.
  AppendU16(&out, 11);
  out.push_back(static_cast<char>(bits));
  AppendU16(&out, static_cast<uint16_t>(height));
  AppendU16(&out, static_cast<uint16_t>(width));
  out += std::string("\x01\x00\x11\x00", 4);
  out += std::string("\xFF\xC4", 2);
  AppendU16(&out, 2 + 1 + 16 + 17);
  out.push_back(0);  // class 0, table 0
  // The sixteen counts say how many codes have each length: one of 1 bit, sixteen of 6 bits.
  // Canonical numbering then gives "0" and, starting from 1 shifted left by five, 32 to 47, which
  // LosslessJpeg writes directly as 31 + class.
  for (int length = 1; length <= 16; ++length) {
    out.push_back(static_cast<char>(length == 1 ? 1 : length == 6 ? 16 : 0));
  }
  for (int symbol = 0; symbol <= 16; ++symbol) out.push_back(static_cast<char>(symbol));
  out += std::string("\xFF\xDA", 2);
  AppendU16(&out, 8);
  out += std::string("\x01\x00\x00\x01\x00\x00", 6);
  return out;
}

// Writes bits most significant first, a 0 byte after each 0xFF.
class BitWriter {
 public:
  // Keeps only the pointer, so the string must outlive the writer. Call End() before appending a
  // marker, or up to seven pending bits are lost.
  explicit BitWriter(std::string* out) : out_(out) {}
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | ((value >> i) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  // Pads the last byte with ones.
  void End() {
    while (filled_ != 0) Put(1, 1);
  }

 private:
  // The 0 after 0xFF keeps entropy-coded data from looking like a marker. It applies to the padded
  // last byte too.
  void Flush() {
    out_->push_back(static_cast<char>(byte_));
    if (byte_ == 0xFF) out_->push_back('\0');
    byte_ = 0;
    filled_ = 0;
  }
  std::string* out_;
  uint8_t byte_ = 0;
  int filled_ = 0;
};

}  // namespace

// Needs size of at least 32, as the subtraction is unsigned. The result has 32 + 16L bytes, at
// most size: 100 gives L = 4 and 96 bytes. A reader that follows each listed offset meets L + (L -
// 1) + ... + 1 entries, 10 for L = 4, so the work grows with the square of the size.
std::string ExifFanOutBlock(size_t size) {
  // Layout: header (8), IFD0 (18) with one SubIFDs entry listing L offsets
  // (4L), then the lattice: L IFDs 12 bytes apart, IFD k counting L - k
  // entries from its own place on, so all of them share the entries.
  const size_t lattice_count = (size - 32) / 16;
  const uint32_t count = static_cast<uint32_t>(lattice_count);
  const size_t directory = 26;
  const size_t base = directory + 4 * lattice_count;
  // The 6 extra bytes are the first IFD's count and one next-IFD link. All the lattice's IFDs end
  // at that same link, which stays zero.
  const size_t total = base + 12 * lattice_count + 6;
  std::string out(total, '\0');
  out[0] = 'M';
  out[1] = 'M';
  PutU16(&out, 2, 42);
  PutU32(&out, 4, 8);
  // IFD0: SubIFDs (330), LONG, count L, the list at |directory|.
  PutU16(&out, 8, 1);
  PutU16(&out, 10, 330);
  PutU16(&out, 12, 4);
  PutU32(&out, 14, count);
  PutU32(&out, 18, static_cast<uint32_t>(directory));
  PutU32(&out, 22, 0);
  for (uint32_t k = 0; k < count; ++k) {
    PutU32(&out, directory + 4 * k, static_cast<uint32_t>(base + 12 * k));
  }
  // The value of an entry points at offset (its last two bytes, which are
  // the next IFD's count): that far from the start, nearly the whole block
  // is one UNDEFINED value.
  const uint32_t value_length = static_cast<uint32_t>(total - lattice_count - 2);
  // Only the first IFD's count is written on its own; the loop's offsets supply the others. The
  // field has 16 bits, so L must not exceed 65535 for the count to hold.
  PutU16(&out, base, static_cast<uint16_t>(count));
  for (uint32_t k = 0; k < count; ++k) {
    const size_t entry = base + 12 * k + 2;
    PutU16(&out, entry, 37500);  // a maker note
    PutU16(&out, entry + 2, 7);  // UNDEFINED
    PutU32(&out, entry + 4, value_length);
    // The four bytes start 10 past IFD k, so their low half lies at 12 past it, where IFD k + 1
    // begins. With L = 4, entry 0 stores 3, the count of IFD 1, and the last entry stores 0.
    PutU32(&out, entry + 8, count - k - 1);  // the next IFD's count, and the offset
  }
  return out;
}

// The input must hold a scan and end with its two-byte end marker, which is cut off and put back
// after the copies. The result has times + 1 copies of the scan, all decoded with the tables
// already in force.
std::string RepeatLastScan(const std::string& jpeg, int times) {
  const size_t sos = jpeg.rfind("\xFF\xDA");
  const size_t eoi = jpeg.size() - 2;
  const std::string scan = jpeg.substr(sos, eoi - sos);
  std::string out = jpeg.substr(0, eoi);
  for (int i = 0; i < times; ++i) out += scan;
  return out + "\xFF\xD9";
}

// The index counts from 0, and the input must have that scan and a marker after it. The copies go
// right behind the original, before any tables meant for the next scan.
std::string RepeatScan(const std::string& jpeg, int index, int times) {
  // A scan runs from its SOS to the next marker that is no restart, no
  // stuffed byte and no fill.
  size_t sos = 0;
  for (int i = 0; i <= index; ++i) sos = jpeg.find("\xFF\xDA", i == 0 ? 0 : sos + 2);
  size_t end = sos + 2;
  while (true) {
    // Moving on by one byte handles fill: in FF FF C4 the first FF is passed over and the second
    // is taken as the marker's start.
    end = jpeg.find('\xFF', end + 1);
    const unsigned char next = static_cast<unsigned char>(jpeg[end + 1]);
    if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) break;
  }
  std::string out = jpeg.substr(0, end);
  for (int i = 0; i < times; ++i) out += jpeg.substr(sos, end - sos);
  return out + jpeg.substr(end);
}

// Changes only the declared size; the scan data stays as it was. For each of the four frame
// markers the first match is patched, and a JPEG with none of them comes back unchanged.
std::string WithFrameSize(const std::string& jpeg, int width, int height) {
  std::string out = jpeg;
  for (const char* marker : {"\xFF\xC0", "\xFF\xC2", "\xFF\xC9", "\xFF\xCA"}) {
    size_t sof = out.find(marker);
    if (sof == std::string::npos) continue;
    // After the marker come two bytes of length and one of precision, so height is at 5 and width
    // at 7.
    PutU16(&out, sof + 5, static_cast<uint16_t>(height));
    PutU16(&out, sof + 7, static_cast<uint16_t>(width));
  }
  return out;
}

// Puts comment segments straight after the start marker, adding exactly the bytes asked for unless
// the remainder is too small for a segment. For 100000 it adds one of 65004 bytes and one of
// 34996; a remainder of 4 or less is left out.
std::string PadWithComments(const std::string& jpeg, size_t bytes) {
  std::string padding;
  while (padding.size() + 4 < bytes) {
    // The cap keeps body + 2 within the segment's 16-bit length field.
    const size_t body = std::min<size_t>(65000, bytes - padding.size() - 4);
    std::string segment = "\xFF\xFE";
    segment.push_back(static_cast<char>((body + 2) >> 8));
    segment.push_back(static_cast<char>((body + 2) & 0xFF));
    segment.append(body, 'c');
    padding += segment;
  }
  return jpeg.substr(0, 2) + padding + jpeg.substr(2);
}

// Keeps everything through the first scan's header and drops the rest, later scans included. Input
// without a scan header, or cut inside its length field, is returned as it is.
std::string WithoutScanData(const std::string& jpeg, bool end_marker) {
  const size_t sos = jpeg.find("\xFF\xDA");
  if (sos == std::string::npos || sos + 4 > jpeg.size()) return jpeg;
  const size_t length =
      (static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]);
  // The header's length counts itself but not the marker, hence sos + 2 + length; the minimum
  // covers a header that claims more than the input holds.
  std::string out = jpeg.substr(0, std::min(jpeg.size(), sos + 2 + length));
  if (end_marker) out += "\xFF\xD9";
  return out;
}

// Matches the whole entry, value included, so only a little-endian file marked uncompressed is
// changed; otherwise the copy comes back untouched. The image data is not converted.
std::string WithDngCompression(const std::string& dng, uint16_t compression) {
  // The little-endian IFD entry: tag 259, SHORT, one value, 1.
  const std::string entry("\x03\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10);
  std::string out = dng;
  const size_t at = out.find(entry);
  if (at == std::string::npos) return out;
  out[at + 8] = static_cast<char>(compression & 0xFF);
  out[at + 9] = static_cast<char>(compression >> 8);
  return out;
}

// Without both tile sizes the data is described as a strip of the full height, so tiles should
// then hold one element. Tile data must already be compressed in the way dng.compression says.
std::string MakeDngOver(const DngData& dng) {
  const bool tiled = dng.tile_width > 0 && dng.tile_length > 0;
  std::string data;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> counts;
  for (const std::string& tile : dng.tiles) {
    offsets.push_back(static_cast<uint32_t>(data.size()));
    counts.push_back(static_cast<uint32_t>(tile.size()));
    data += tile;
    // Padding starts each tile at an even distance from the data's start; counts was filled before
    // it and so leaves the pad byte out.
    if (data.size() & 1) data.push_back('\0');
  }
  // The data goes last, as the builder's one blob: its place is the file's
  // size less its own, the same whatever the offsets say.
  auto build = [&](uint32_t base) {
    image_test::TiffBuilder tiff(dng.big_endian);
    const int raw = tiff.AddIfd();
    tiff.AddLongs(raw, 254, {0});
    tiff.AddLongs(raw, 256, {static_cast<uint32_t>(dng.width)});
    tiff.AddLongs(raw, 257, {static_cast<uint32_t>(dng.height)});
    tiff.AddShorts(raw, 258, {static_cast<uint16_t>(dng.bits)});
    tiff.AddShorts(raw, 259, {dng.compression});
    tiff.AddShorts(raw, 262, {32803});
    tiff.AddAscii(raw, 271, std::string("Brindle\0", 8));
    tiff.AddAscii(raw, 272, std::string("Test DNG\0", 9));
    std::vector<uint32_t> placed;
    for (uint32_t offset : offsets) placed.push_back(base + offset);
    if (!tiled) {
      tiff.AddLongs(raw, 273, placed);
      tiff.AddLongs(raw, 278, {static_cast<uint32_t>(dng.height)});
      tiff.AddLongs(raw, 279, counts);
    }
    tiff.AddShorts(raw, 277, {1});
    tiff.AddShorts(raw, 284, {1});
    if (tiled) {
      tiff.AddLongs(raw, 322, {static_cast<uint32_t>(dng.tile_width)});
      tiff.AddLongs(raw, 323, {static_cast<uint32_t>(dng.tile_length)});
      tiff.AddLongs(raw, 324, placed);
      tiff.AddLongs(raw, 325, counts);
    }
    // Passes the largest sample value for the bit depth, 4095 for 12 bits.
    image_test::AddDngMosaicTags(&tiff, raw, (1u << dng.bits) - 1);
    if (!dng.linearization.empty()) tiff.AddShorts(raw, 50712, dng.linearization);
    if (dng.black_level > 0) tiff.AddShorts(raw, 50714, {dng.black_level});
    // Type 10 is a signed rational, so the negative numerators travel as their two's complement in
    // unsigned fields.
    if (dng.tinted) {
      // Read after the neutral ones, these take their place.
      tiff.AddRationals(raw, 50721,
                        {{7034, 10000},
                         {static_cast<uint32_t>(-1978), 10000},
                         {static_cast<uint32_t>(-531), 10000},
                         {static_cast<uint32_t>(-7443), 10000},
                         {15059, 10000},
                         {2366, 10000},
                         {static_cast<uint32_t>(-1325), 10000},
                         {1962, 10000},
                         {6413, 10000}},
                        10);
      tiff.AddRationals(raw, 50728, {{4, 9}, {1, 1}, {5, 8}});
    }
    if (!dng.preview.empty()) {
      const int preview = tiff.AddIfd();
      tiff.AddLongs(preview, 254, {1});
      tiff.AddShorts(preview, 259, {6});
      tiff.AddBlobOffset(preview, 513, tiff.AddBlob(dng.preview));
      tiff.AddLongs(preview, 514, {static_cast<uint32_t>(dng.preview.size())});
      tiff.SetNext(raw, preview);
    }
    // This has to stay the last blob added, after the preview's, because the base is worked out
    // from the end of the file.
    tiff.AddBlob(data);
    return tiff.Build();
  };
  // The first build serves only to measure: its size less the data's is where the data starts. The
  // second has the same number of entries and values, so that place does not move.
  const std::string first = build(0);
  return build(static_cast<uint32_t>(first.size() - data.size()));
}

std::string MakeStripDng(int width, int height, int bits, uint16_t compression, std::string data,
                         std::string preview) {
  DngData dng;
  dng.width = width;
  dng.height = height;
  dng.bits = bits;
  dng.compression = compression;
  dng.tiles.push_back(std::move(data));
  dng.preview = std::move(preview);
  return MakeDngOver(dng);
}

// Each sample is predicted from its left neighbour, and a row's first from the first sample of the
// row above. The difference goes out as a class code, then as many extra bits as the class number.
// Bits of a sample above the given depth are masked off.
std::string LosslessJpeg(int width, int height, int bits,
                         const std::function<uint16_t(int, int)>& sample) {
  std::string out = LosslessJpegHeaders(width, height, bits);
  BitWriter writer(&out);
  const int mask = (1 << bits) - 1;
  int first = 1 << (bits - 1);  // the prediction of a row's first sample
  for (int y = 0; y < height; ++y) {
    int left = 0;
    for (int x = 0; x < width; ++x) {
      const int value = sample(x, y) & mask;
      const int prediction = x == 0 ? first : left;
      if (x == 0) first = value;
      left = value;
      const int diff = value - prediction;
      int magnitude = diff < 0 ? -diff : diff;
      int category = 0;
      // The class is the bit length of the magnitude: 5 is 101 in binary, so class 3.
      while (magnitude) {
        ++category;
        magnitude >>= 1;
      }
      if (category == 0) {
        writer.Put(0, 1);
      } else {
        writer.Put(static_cast<uint32_t>(31 + category), 6);
      }
      if (category) {
        // Negative differences are sent less one, so that their top extra bit is 0 and a decoder
        // can tell the sign. In class 3, 5 gives 101, while -5 becomes -6 and gives 010.
        const int extra = diff < 0 ? diff - 1 : diff;
        writer.Put(static_cast<uint32_t>(extra) & ((1u << category) - 1), category);
      }
    }
  }
  writer.End();
  return out + std::string("\xFF\xD9", 2);
}

// The general encoder: interleaved components, seven predictors and a choice of code tables. It
// derives the codes from lengths, so table and scan cannot disagree.
std::string EncodeLosslessJpeg(const LosslessJpegLayout& layout,
                               const std::function<uint16_t(int x, int y, int c)>& sample) {
  const int components = layout.components;
  // Code lengths by difference class (0 to 16) of each table.
  int lengths[2][17];
  for (int category = 0; category <= 16; ++category) {
    lengths[0][category] = category == 0 ? 1 : 6;
    // Lengths 1 to 14 leave room for four codes of 16 bits. Classes 14 to 16 take three of them,
    // which keeps the code of all ones unused, as JPEG requires.
    lengths[1][category] = category < 14 ? category + 1 : 16;
  }
  const int tables = layout.long_codes ? 2 : 1;
  std::string out("\xFF\xD8", 2);
  out += std::string("\xFF\xC3", 2);
  AppendU16(&out, static_cast<uint16_t>(8 + 3 * components));
  out.push_back(static_cast<char>(layout.bits));
  AppendU16(&out, static_cast<uint16_t>(layout.height));
  AppendU16(&out, static_cast<uint16_t>(layout.width));
  out.push_back(static_cast<char>(components));
  for (int c = 0; c < components; ++c) {
    out.push_back(static_cast<char>(c + 1));
    out.push_back(0x11);
    out.push_back(0);
  }
  // Canonical codes: by length, then by class.
  uint32_t codes[2][17];
  out += std::string("\xFF\xC4", 2);
  AppendU16(&out, static_cast<uint16_t>(2 + tables * (1 + 16 + 17)));
  for (int t = 0; t < tables; ++t) {
    out.push_back(static_cast<char>(t));
    std::vector<int> order;
    for (int length = 1; length <= 16; ++length) {
      int count = 0;
      for (int category = 0; category <= 16; ++category) {
        if (lengths[t][category] == length) {
          order.push_back(category);
          ++count;
        }
      }
      out.push_back(static_cast<char>(count));
    }
    // Numbers the codes in the order the symbols are written: one more than the last, shifted left
    // whenever the length grows. The second table starts 0, 10, 110.
    uint32_t code = 0;
    int length = 1;
    for (int category : order) {
      while (length < lengths[t][category]) {
        code <<= 1;
        ++length;
      }
      codes[t][category] = code++;
      out.push_back(static_cast<char>(category));
    }
  }
  out += std::string("\xFF\xDA", 2);
  AppendU16(&out, static_cast<uint16_t>(6 + 2 * components));
  out.push_back(static_cast<char>(components));
  for (int c = 0; c < components; ++c) {
    out.push_back(static_cast<char>(c + 1));
    // The high half of the byte selects the table. With long codes, odd components use table 1,
    // which must match the choice of t below.
    out.push_back(static_cast<char>((layout.long_codes ? c % 2 : 0) << 4));
  }
  out.push_back(static_cast<char>(layout.predictor));
  out.push_back(0);
  out.push_back(0);

  BitWriter writer(&out);
  const int samples = layout.width * components;
  const uint32_t mask = (1u << layout.bits) - 1;
  std::vector<int> above(static_cast<size_t>(samples)), line(static_cast<size_t>(samples));
  for (int y = 0; y < layout.height; ++y) {
    for (int i = 0; i < samples; ++i) {
      const int c = i % components;
      const int value = static_cast<int>(sample(i / components, y, c) & mask);
      int prediction;
      if (i < components) {
        // The first pixel has no neighbours and starts from mid-range, 2048 for 12 bits. The rest
        // of the first row uses the left sample and the first column the one above, whatever the
        // predictor.
        prediction = y == 0 ? 1 << (layout.bits - 1) : above[i];
      } else if (y == 0) {
        prediction = line[i - components];
      } else {
        const int a = line[i - components];
        const int b = above[i];
        const int ab = above[i - components];
        switch (layout.predictor) {
          case 1: prediction = a; break;
          case 2: prediction = b; break;
          case 3: prediction = ab; break;
          case 4: prediction = a + b - ab; break;
          case 5: prediction = a + ((b - ab) >> 1); break;
          case 6: prediction = b + ((a - ab) >> 1); break;
          default: prediction = (a + b) >> 1; break;
        }
      }
      // Stored before the class 16 branch can skip the rest, since later predictions read it.
      line[i] = value;
      // The difference modulo 2^16, from -32768 to 32767.
      int diff = (value - prediction) & 0xFFFF;
      // Wrapping keeps 16-bit samples within the classes: 65535 predicted as 0 gives -1, class 1,
      // instead of a 17-bit signed difference.
      if (diff >= 32768) diff -= 65536;
      const int t = layout.long_codes ? c % 2 : 0;
      // Class 16 stands for this single value, so no extra bits follow its code.
      if (diff == -32768) {
        writer.Put(codes[t][16], lengths[t][16]);
        continue;
      }
      int magnitude = diff < 0 ? -diff : diff;
      int category = 0;
      while (magnitude) {
        ++category;
        magnitude >>= 1;
      }
      writer.Put(codes[t][category], lengths[t][category]);
      if (category) {
        const int extra = diff < 0 ? diff - 1 : diff;
        writer.Put(static_cast<uint32_t>(extra) & ((1u << category) - 1), category);
      }
    }
    // The finished row becomes the one above; the old one is overwritten from the left before any
    // of it is read.
    std::swap(above, line);
  }
  writer.End();
  return out + std::string("\xFF\xD9", 2);
}

// A xorshift generator, so the bytes depend only on size and seed. A state of 0 would stay 0, so
// seed 0 is replaced by 1 and gives the same bytes as seed 1.
std::string Noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t state = seed ? seed : 1;
  for (size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    out[i] = static_cast<char>(state >> 24);
  }
  return out;
}

// One bit per sample makes 256 by 256 samples 8192 zero bytes. The division rounds down, so width
// times height should be a multiple of 8.
std::string LosslessJpegOfOneLevel(int width, int height, int bits) {
  // Every sample is the first prediction, 2^(bits - 1): the code "0" each.
  return LosslessJpegHeaders(width, height, bits) +
         std::string(static_cast<size_t>(width) * height / 8, '\0') + std::string("\xFF\xD9", 2);
}

// Unlike BitWriter's output, the noise gets no 0 after 0xFF, so the scan data can contain byte
// pairs that read as markers.
std::string LosslessJpegOverNoise(int width, int height, int bits, size_t bytes, uint32_t seed) {
  return LosslessJpegHeaders(width, height, bits) + Noise(bytes, seed) + std::string("\xFF\xD9", 2);
}

// Encodes stored_rows rows of zeros, then makes the header claim height rows. With the two equal,
// the PNG is left as libpng wrote it.
std::string MakeZeroPng(int width, int height, int stored_rows, bool interlaced, int bit_depth,
                        bool rgba) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, &PngWrite, &PngFlush);
  png_set_IHDR(png, info, width, stored_rows, bit_depth,
               rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  // Eight bytes per pixel is the widest case, 16-bit RGBA; other formats use only the front of the
  // row.
  std::vector<png_byte> row(static_cast<size_t>(width) * 8, 0);
  for (int pass = 0; pass < passes; ++pass) {
    // With interlacing, libpng wants every row in every pass and picks out the pixels it needs.
    for (int y = 0; y < stored_rows; ++y) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (stored_rows != height) {
    // IHDR's height, then its CRC over type and data.
    PutU32(&out, 20, static_cast<uint32_t>(height));
    // The header's type starts at 12, after the signature and length; 4 bytes of type and 13 of
    // data make 17, which puts the CRC at 29. Without a new CRC a reader could reject the header
    // before using the height.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 12), 17);
    PutU32(&out, 29, static_cast<uint32_t>(crc));
  }
  return out;
}

// The image data stays in one chunk as long as the compressed stream fits the 64 MiB buffer, since
// libpng writes a chunk when that buffer fills. Each pass is given the same pixels, which
// interlacing requires.
std::string NoisePng(int width, int height, bool interlaced, uint32_t seed) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, &PngWrite, &PngFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // One IDAT chunk for the whole stream.
  png_set_compression_buffer_size(png, 64 * 1024 * 1024);
  png_write_info(png, info);
  const std::string pixels = Noise(static_cast<size_t>(width) * height * 3, seed);
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      png_write_row(png, reinterpret_cast<png_const_bytep>(pixels.data() +
                                                           static_cast<size_t>(y) * width * 3));
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string MakeLayoutDng(DngLayout layout, int bits, double megapixels, bool level,
                          size_t* data_end) {
  // Rounds the height down to a multiple of 256: 24 megapixels gives 4000, then 3840, and a width
  // of 5760. Anything under 98304 pixels would round to 0, so ask for more.
  const int height = static_cast<int>(sqrt(megapixels * 1e6 / 1.5)) & ~255;
  const int width = height / 2 * 3;
  const int mask = (1 << bits) - 1;
  auto ramp = [mask](int x, int y) { return static_cast<uint16_t>((1000 + x / 2 + y / 3) & mask); };
  auto lossless = [&](int w, int h, int x0, int y0) {
    return level ? hostile_test::LosslessJpegOfOneLevel(w, h, bits)
                 : hostile_test::LosslessJpeg(w, h, bits,
                                              [&](int x, int y) { return ramp(x0 + x, y0 + y); });
  };
  hostile_test::DngData dng;
  dng.width = width;
  dng.height = height;
  dng.bits = bits;
  dng.compression = layout == DngLayout::kFlat ? 1 : 7;
  switch (layout) {
    case DngLayout::kFlat: {
      const size_t bytes = static_cast<size_t>(width) * height * bits / 8;
      if (level) {
        dng.tiles.push_back(std::string(bytes, '\x40'));
        break;
      }
      // Samples packed big-endian (16 bits: in the file's order, little).
      std::string data;
      data.reserve(bytes);
      uint32_t pending = 0;
      int filled = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          if (bits == 16) {
            data.push_back(static_cast<char>(ramp(x, y) & 0xFF));
            data.push_back(static_cast<char>(ramp(x, y) >> 8));
            continue;
          }
          // At most 7 bits wait here, so 14-bit samples still fit. Two 12-bit samples of 1000
          // (0x3E8) come out as 3E 83 E8. The width is a multiple of 384, so each row ends on a
          // whole byte.
          pending = pending << bits | ramp(x, y);
          filled += bits;
          while (filled >= 8) {
            filled -= 8;
            data.push_back(static_cast<char>(pending >> filled));
          }
        }
      }
      dng.tiles.push_back(std::move(data));
      break;
    }
    case DngLayout::kLosslessStrip: dng.tiles.push_back(lossless(width, height, 0, 0)); break;
    case DngLayout::kLosslessTiles:
      dng.tile_width = 256;
      dng.tile_length = 256;
      // Tiles are always full size, so the last column may reach past the image: a width of 5760
      // takes 23 columns. Passing tx and ty lets the ramp run on across tiles.
      for (int ty = 0; ty < height; ty += 256) {
        for (int tx = 0; tx < width; tx += 256) dng.tiles.push_back(lossless(256, 256, tx, ty));
      }
      break;
  }
  // MakeDngOver puts the tile data last and pads an odd tile with one byte; data_end leaves that
  // byte out and so marks where the last tile really ends.
  const std::string dng_bytes = hostile_test::MakeDngOver(dng);
  *data_end = dng_bytes.size() - (dng.tiles.back().size() & 1);
  return dng_bytes;
}

// The length field covers data alone, while the CRC covers type and data. The type must be four
// characters.
std::string PngChunk(const std::string& type, const std::string& data, bool bad_crc) {
  std::string out(4, '\0');
  PutU32(&out, 0, static_cast<uint32_t>(data.size()));
  out += type + data;
  uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(out.data() + 4), static_cast<uInt>(out.size() - 4));
  // Flipping one bit ensures the stored CRC differs from the right one.
  if (bad_crc) crc ^= 1;
  out.append(4, '\0');
  PutU32(&out, out.size() - 4, static_cast<uint32_t>(crc));
  return out;
}

// Replaces the image data with a single recompressed chunk. Everything behind the original image
// data is dropped, so after must bring the closing chunk if one is wanted.
std::string RecompressedPng(const std::string& png, size_t drop, ZlibEnd end,
                            const std::string& after) {
  // The image data chunks' data, and where the first one begins.
  std::string stream_in;
  // Zero can mean "none found yet" because chunks start at 8 or later.
  size_t first = 0;
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(png.data() + pos);
    const size_t length = (static_cast<size_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    if (png.compare(pos + 4, 4, "IDAT") == 0) {
      if (!first) first = pos;
      stream_in.append(png, pos + 8, length);
    } else if (first) {
      break;
    }
    pos += 12 + length;
  }
  // The inflated image data.
  std::string rows;
  z_stream in = {};
  inflateInit(&in);
  in.next_in = reinterpret_cast<Bytef*>(stream_in.data());
  in.avail_in = static_cast<uInt>(stream_in.size());
  char buffer[1 << 16];
  int result;
  // Ends at the stream's end or at the first error, keeping whatever was inflated by then.
  do {
    in.next_out = reinterpret_cast<Bytef*>(buffer);
    in.avail_out = sizeof(buffer);
    result = inflate(&in, Z_NO_FLUSH);
    rows.append(buffer, sizeof(buffer) - in.avail_out);
  } while (result == Z_OK);
  inflateEnd(&in);
  // Cuts from the end of the still filtered rows; a drop larger than the data leaves none.
  rows.resize(rows.size() - std::min(drop, rows.size()));
  // Compressed again, ending as asked.
  std::string stream;
  z_stream out = {};
  deflateInit(&out, Z_DEFAULT_COMPRESSION);
  out.next_in = reinterpret_cast<Bytef*>(rows.data());
  out.avail_in = static_cast<uInt>(rows.size());
  // A sync flush writes out all the data without marking a last block or adding the checksum;
  // finishing does both.
  const int flush = end == ZlibEnd::kNoLastBlock ? Z_SYNC_FLUSH : Z_FINISH;
  do {
    out.next_out = reinterpret_cast<Bytef*>(buffer);
    out.avail_out = sizeof(buffer);
    result = deflate(&out, flush);
    stream.append(buffer, sizeof(buffer) - out.avail_out);
  } while (out.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  deflateEnd(&out);
  // A zlib stream ends with a four-byte Adler-32 checksum, removed here while the last block stays
  // complete.
  if (end == ZlibEnd::kNoCheck) stream.resize(stream.size() - 4);
  return png.substr(0, first) + PngChunk("IDAT", stream) + after;
}

}  // namespace hostile_test
