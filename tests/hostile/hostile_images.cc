#include "tests/hostile/hostile_images.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace hostile_test {

namespace {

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

void PngFlush(png_structp) {}

}  // namespace

std::string ExifFanOutBlock(size_t size) {
  // Layout: header (8), IFD0 (18) with one SubIFDs entry listing L offsets
  // (4L), then the lattice: L IFDs 12 bytes apart, IFD k counting L - k
  // entries from its own place on, so all of them share the entries.
  const size_t lattice_count = (size - 32) / 16;
  const uint32_t count = static_cast<uint32_t>(lattice_count);
  const size_t directory = 26;
  const size_t base = directory + 4 * lattice_count;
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
  PutU16(&out, base, static_cast<uint16_t>(count));
  for (uint32_t k = 0; k < count; ++k) {
    const size_t entry = base + 12 * k + 2;
    PutU16(&out, entry, 37500);  // a maker note
    PutU16(&out, entry + 2, 7);  // UNDEFINED
    PutU32(&out, entry + 4, value_length);
    PutU32(&out, entry + 8, count - k - 1);  // the next IFD's count, and the offset
  }
  return out;
}

std::string RepeatLastScan(const std::string& jpeg, int times) {
  const size_t sos = jpeg.rfind("\xFF\xDA");
  const size_t eoi = jpeg.size() - 2;
  const std::string scan = jpeg.substr(sos, eoi - sos);
  std::string out = jpeg.substr(0, eoi);
  for (int i = 0; i < times; ++i) out += scan;
  return out + "\xFF\xD9";
}

std::string WithFrameSize(const std::string& jpeg, int width, int height) {
  std::string out = jpeg;
  for (const char* marker : {"\xFF\xC0", "\xFF\xC2", "\xFF\xC9", "\xFF\xCA"}) {
    size_t sof = out.find(marker);
    if (sof == std::string::npos) continue;
    PutU16(&out, sof + 5, static_cast<uint16_t>(height));
    PutU16(&out, sof + 7, static_cast<uint16_t>(width));
  }
  return out;
}

std::string PadWithComments(const std::string& jpeg, size_t bytes) {
  std::string padding;
  while (padding.size() + 4 < bytes) {
    const size_t body = std::min<size_t>(65000, bytes - padding.size() - 4);
    std::string segment = "\xFF\xFE";
    segment.push_back(static_cast<char>((body + 2) >> 8));
    segment.push_back(static_cast<char>((body + 2) & 0xFF));
    segment.append(body, 'c');
    padding += segment;
  }
  return jpeg.substr(0, 2) + padding + jpeg.substr(2);
}

std::string WithoutScanData(const std::string& jpeg, bool end_marker) {
  const size_t sos = jpeg.find("\xFF\xDA");
  if (sos == std::string::npos || sos + 4 > jpeg.size()) return jpeg;
  const size_t length =
      (static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]);
  std::string out = jpeg.substr(0, std::min(jpeg.size(), sos + 2 + length));
  if (end_marker) out += "\xFF\xD9";
  return out;
}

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
  std::vector<png_byte> row(static_cast<size_t>(width) * 8, 0);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < stored_rows; ++y) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (stored_rows != height) {
    // IHDR's height, then its CRC over type and data.
    PutU32(&out, 20, static_cast<uint32_t>(height));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 12), 17);
    PutU32(&out, 29, static_cast<uint32_t>(crc));
  }
  return out;
}

}  // namespace hostile_test
