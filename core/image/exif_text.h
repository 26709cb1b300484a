#ifndef CORE_IMAGE_EXIF_TEXT_H_
#define CORE_IMAGE_EXIF_TEXT_H_

#include <stddef.h>

#include <string>

// The longest text of a camera's string that is kept or shown, in bytes.
inline constexpr size_t kMaxExifTextBytes = 255;

// A string from a photo's camera data (make, model) as it may be kept and
// shown: the text before the first zero byte (what follows one is no part
// of the text), with byte sequences that are no UTF-8 replaced by U+FFFD,
// control characters and bidirectional formatting characters left out (a
// tab or a line break becomes a space), cut at a character's end to at
// most kMaxExifTextBytes bytes.
std::string CleanExifText(const std::string& value);

#endif  // CORE_IMAGE_EXIF_TEXT_H_
