/*
 * Tells an image's type from its leading bytes alone, and maps type numbers to MIME types and file
 * extensions with stateless lookups.
 */
#include "core/image/image_type.h"

#include <cstring>

namespace {

// The PNG signature followed by the high half of the first chunk's length.
const unsigned char kPngHead[10] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00};

}  // namespace

ImageType GetImageType(const void* data, int32 length) {
  // This minimum also keeps the ten-byte signature comparison below inside the data.
  if (!data || length < 20) return IMAGE_TYPE_UNKNOWN;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (std::memcmp(bytes, kPngHead, sizeof(kPngHead)) == 0) return IMAGE_TYPE_PNG;
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) return IMAGE_TYPE_JPEG;
  // Reached without any check of its own: 20 bytes of plain text also come out as RAW.
  return IMAGE_TYPE_RAW;
}

std::string GetImageMimeType(int32 type) {
  switch (type) {
    case IMAGE_TYPE_JPEG: return "image/jpeg";
    case IMAGE_TYPE_PNG: return "image/png";
    case IMAGE_TYPE_RAW: return "image/x-raw";
    // The parameter is a plain int32, so numbers outside ImageType land here too.
    default: return std::string();
  }
}

std::string GetImageExtension(int32 type) {
  switch (type) {
    case IMAGE_TYPE_JPEG: return ".jpg";
    case IMAGE_TYPE_PNG: return ".png";
    default: return std::string();
  }
}
