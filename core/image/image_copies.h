#ifndef CORE_IMAGE_IMAGE_COPIES_H_
#define CORE_IMAGE_IMAGE_COPIES_H_

#include <stddef.h>

#include <string>

#include <QImage>

#include "base/basictypes.h"
#include "core/image/image_codec.h"
#include "core/image/image_type.h"

class UploadData;

// The sizes and quality of the derived copies.
struct ImageCopySizes {
  int32 display_size = 1366;  // long side of the display copy
  int32 thumbnail_max = 200;  // long side of the thumbnail box
  int32 thumbnail_min = 130;  // short side of the thumbnail box
  int32 jpeg_quality = 85;
};

// A decoded image: its pixels, possibly decoded at a reduced scale, with the
// image's own size and type. Size decisions always use width and height.
struct DecodedImage {
  QImage bitmap;
  int32 width = 0;
  int32 height = 0;
  ImageType type = IMAGE_TYPE_UNKNOWN;
};

// Decodes by the sniffed type: JPEG, PNG or camera RAW, each at the reduced
// size |hint| allows, and within image_codec::DecodeLimits (a picture above
// its bitmap limit comes reduced). True when a bitmap was produced.
bool DecodeImage(const unsigned char* data, size_t length, DecodedImage* image,
                 const image_codec::DecodeSizeHint& hint = image_codec::DecodeSizeHint());

// Decodes camera RAW bytes into a new Format_RGB32 bitmap (not rotated), or
// a null image; a picture above the bitmap limit comes at half size. Uses a
// decoder handle of its own, so it may run on any thread.
QImage DecodeRawImage(const unsigned char* data, size_t length);

// The size of an image scaled so that its short side is |min| (unchanged
// when that side is already at most |min|).
void GetShortSideSize(int32 width, int32 height, int32 min, int32* out_width, int32* out_height);
// The size of an image scaled so that its long side is |length|.
void GetLongSideSize(int32 width, int32 height, int32 length, int32* out_width, int32* out_height);

// The thumbnail: the image scaled to short side |min| and centred in a box
// of |box_long| by at most |min| (landscape) or the other way round; parts
// outside the box are cut, margins are black.
bool EncodeThumbnailJpeg(const DecodedImage& image, int32 box_long, int32 min, int32 quality,
                         std::string* output);
// The image scaled to long side |long_side|.
bool EncodeScaledJpeg(const DecodedImage& image, int32 long_side, int32 quality,
                      std::string* output);

// An image within a copy's size keeps its own bytes as that copy only when
// they are few for its pixels (kOwnBytesPerPixel each, plus kOwnBytesSlack
// for its headers); otherwise the copy is re-encoded at the image's size.
inline constexpr int64 kOwnBytesPerPixel = 4;
inline constexpr int64 kOwnBytesSlack = 65536;
bool OwnBytesAreSmall(size_t bytes, int32 width, int32 height);

// True when |bytes| (a thumbnail embedded in a photo of photo_width x
// photo_height) are a JPEG that decodes to its last row, at a size no larger
// than the photo's and at least 16 pixels (or the photo's size) across; then
// |thumb_width| and |thumb_height| (when given) get its size.
bool IsUsableEmbeddedThumbnail(const std::string& bytes, int32 photo_width, int32 photo_height,
                               int32* thumb_width = nullptr, int32* thumb_height = nullptr);

// True when a picture of width x height is no larger than a thumbnail: both
// sides within the thumbnail box's long side. An embedded thumbnail serves
// as the thumbnail as it is only then; a larger one is a photo of its own.
bool FitsThumbnailSize(int32 width, int32 height, const ImageCopySizes& sizes);

// Makes data's thumbnail and display copy from its thumbnail bytes or from
// its original (read from m_filePath when missing), and sets m_imageType.
// An image that cannot be read or decoded leaves the data as it was.
// The image is decoded once, at the smallest size that covers both copies
// (a JPEG's DCT scale, a PNG's block averaging, a RAW file's half size), and
// its rows stream through the scaling into the encoders; only a PNG or RAW
// image within the display size, whose display copy is scaled up, is held
// whole. A RAW file's copies are always JPEGs.
void CreateThumbnailAndDisplay(UploadData* data, bool from_thumbnail, const ImageCopySizes& sizes);
// The same, and |why| gets why the picture gave no copies (kNone when it was
// decoded whole).
void CreateThumbnailAndDisplay(UploadData* data, bool from_thumbnail, const ImageCopySizes& sizes,
                               image_codec::DecodeFailure* why);

// The import error (error_code::...) that tells a picture refused for
// |failure|: too many pixels, damaged, or else not a picture we read.
int32 ImportErrorOf(image_codec::DecodeFailure failure);

#endif  // CORE_IMAGE_IMAGE_COPIES_H_
