#ifndef CORE_IMAGE_JPEG_ORIENTATION_H_
#define CORE_IMAGE_JPEG_ORIENTATION_H_

// Writing the EXIF orientation of a JPEG file without decoding it: a turn
// the user gave a photo travels with the exported original as its
// Orientation tag (0x0112 of IFD0), every other byte as it was.

#include <string>

#include "base/basictypes.h"

namespace jpeg_orientation {

enum Result {
  // |out| holds the file with the orientation set.
  kReplaced,  // the tag was there and now holds the value
  kAdded,     // IFD0 had no tag: it was written again, at the end of the
              // EXIF block, with the tag among its entries
  kInserted,  // the file had no EXIF block: an APP1 segment holding one
              // was inserted after the SOI (and any leading JFIF APP0)
  // |out| is left alone: the file is to be used as it is.
  kUnchanged,       // the file already says so (no tag reads as 1)
  kNotJpeg,         // no JPEG start
  kMalformed,       // the segments or the EXIF block cannot be followed
  kNoRoom,          // the EXIF segment would pass its 64 KiB limit
  kBadOrientation,  // |orientation| is not 1 to 8
};

// Sets the EXIF orientation of the JPEG |jpeg| to |orientation| (1 to 8)
// into |out|. Every offset and length read from the file is checked
// against its size; a file that cannot be followed is left as it is.
Result SetOrientation(const std::string& jpeg, int32 orientation, std::string* out);

// Whether |result| left a new file in |out|.
inline bool Changed(Result result) {
  return result == kReplaced || result == kAdded || result == kInserted;
}

}  // namespace jpeg_orientation

#endif  // CORE_IMAGE_JPEG_ORIENTATION_H_
