#ifndef CORE_IMAGE_IMAGE_TYPE_H_
#define CORE_IMAGE_IMAGE_TYPE_H_

#include <string>

#include "base/basictypes.h"

// The kind of image data, recognised by its first bytes.
enum ImageType {
  IMAGE_TYPE_UNKNOWN = 0,  // fewer than 20 bytes
  IMAGE_TYPE_JPEG = 1,
  IMAGE_TYPE_PNG = 2,
  IMAGE_TYPE_RAW = 3,  // any other data, taken for a camera RAW file
};

// Null data or a negative length count as fewer than 20 bytes.
ImageType GetImageType(const void* data, int32 length);

// "image/jpeg", "image/png", "image/x-raw"; empty for anything else.
std::string GetImageMimeType(int32 type);

// ".jpg", ".png"; empty for anything else (RAW included).
std::string GetImageExtension(int32 type);

#endif  // CORE_IMAGE_IMAGE_TYPE_H_
