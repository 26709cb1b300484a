// libFuzzer target for the PNG and RAW readers and the JPEG row decoder on
// their own, each under small decode limits so that every input is cheap:
// the row decoders must deliver exactly the rows they announced, at no more
// than the size asked for, and the bitmap decoder must keep to its bitmap
// limit. A PNG's chunk checksums are set right first, so that the fuzzer
// reaches the pixels rather than the CRC check.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include <zlib.h>

#include "core/image/exif_reader.h"
#include "core/image/image_codec.h"
#include "core/image/image_copies.h"
#include "core/image/image_type.h"
#include "tests/common/fuzz_support.h"

using fuzz::Check;

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t ReadU32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// Rewrites the CRC of every whole chunk.
void FixPngChecksums(std::string* png) {
  size_t at = 8;
  while (at + 12 <= png->size()) {
    const uint64_t length = ReadU32(*png, at);
    if (at + 12 + length > png->size()) break;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png->data() + at + 4),
                            static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i) {
      (*png)[at + 8 + length + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    }
    at += 12 + length;
  }
}

// Checks what a row decoder delivers against what it announced.
class CheckingConsumer : public image_codec::RowConsumer {
 public:
  explicit CheckingConsumer(int32 need) : need_(need) {}
  void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) override {
    Check(width > 0 && height > 0);
    width_ = width;
    height_ = height;
    *need_width = std::min(width, need_);
    *need_height = std::min(height, need_);
  }
  bool Begin(int32 width, int32 height) override {
    Check(!begun_);
    begun_ = true;
    // Never larger than the picture, never smaller than asked for.
    Check(width > 0 && height > 0 && width <= width_ && height <= height_);
    Check(width >= std::min(width_, need_) && height >= std::min(height_, need_));
    out_width_ = width;
    out_height_ = height;
    return true;
  }
  bool Row(const uint32* pixels) override {
    Check(begun_ && rows_ < out_height_);
    // Touch every pixel, so that ASan sees a short row.
    uint32 sum = 0;
    for (int32 x = 0; x < out_width_; ++x) sum += pixels[x];
    (void)sum;
    ++rows_;
    return true;
  }
  bool complete() const { return begun_ && rows_ == out_height_; }

 private:
  const int32 need_;
  bool begun_ = false;
  int32 width_ = 0, height_ = 0, out_width_ = 0, out_height_ = 0, rows_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLogging();
  static const bool limited = [] {
    image_codec::DecodeLimits limits;
    limits.max_pixels = 4000000;
    limits.max_bitmap_pixels = 1000000;
    limits.max_jpeg_scan_pixels = 40000000;
    limits.max_jpeg_memory = 64 * 1024 * 1024;
    limits.max_interlaced_png_pixels = 1000000;
    image_codec::SetDecodeLimits(limits);
    return true;
  }();
  (void)limited;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= 8 && memcmp(bytes.data(), kPngSignature, 8) == 0) FixPngChecksums(&bytes);
  const unsigned char* input = reinterpret_cast<const unsigned char*>(bytes.data());
  const int32 clamped = bytes.size() > 0x7fffffff ? 0x7fffffff : static_cast<int32>(bytes.size());
  const ImageType type = GetImageType(input, clamped);

  const int32 need = size > 0 ? 1 + data[size - 1] : 1;
  CheckingConsumer consumer(need);
  bool rows = false;
  if (type == IMAGE_TYPE_PNG) {
    rows = image_codec::DecodePngRows(input, bytes.size(), &consumer);
    int32 width = 0;
    int32 height = 0;
    const bool complete = image_codec::CheckPngComplete(input, bytes.size(), &width, &height);
    // Rows that all came mean a complete stream.
    if (rows) Check(complete);
  } else if (type == IMAGE_TYPE_JPEG) {
    rows = image_codec::DecodeJpegRows(input, bytes.size(), &consumer);
  } else if (type == IMAGE_TYPE_RAW) {
    Exif::RawExif reader;
    if (reader.Read(input, bytes.size(), true)) {
      Check(reader.thumbnail().size() <= bytes.size());
    }
  }
  if (rows) Check(consumer.complete());

  DecodedImage image;
  const image_codec::DecodeSizeHint hint = [need](int32 w, int32 h, int32* nw, int32* nh) {
    *nw = std::min(w, need);
    *nh = std::min(h, need);
  };
  for (const image_codec::DecodeSizeHint* h :
       {&hint, static_cast<const image_codec::DecodeSizeHint*>(nullptr)}) {
    if (DecodeImage(input, bytes.size(), &image, h ? *h : image_codec::DecodeSizeHint())) {
      Check(!image.bitmap.isNull() && image.width > 0 && image.height > 0);
      Check(int64_t(image.bitmap.width()) * image.bitmap.height() <= 1000000 ||
            image.type == IMAGE_TYPE_RAW);
      Check(image.bitmap.width() <= image.width && image.bitmap.height() <= image.height);
    }
  }
  return 0;
}
