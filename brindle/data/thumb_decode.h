#ifndef BRINDLE_DATA_THUMB_DECODE_H_
#define BRINDLE_DATA_THUMB_DECODE_H_

// The thumbnail cache's decoding steps: bytes from the service or the cache
// to bitmaps, turned upright and framed. Plain functions over their
// arguments, run on the cache's worker threads (and inline in tests).

#include <QImage>
#include <QSize>

#include "base/ref_counted.h"

// The side of a photo thumbnail.
inline constexpr int kPhotoThumbnailSize = 130;

// Decodes |bytes| by their sniffed type (JPEG, PNG, camera RAW) through the
// data layer's decoders, which refuse oversized images before allocating
// them. A null image for missing bytes, fewer than 20 bytes or bytes that do
// not decode. With |min_short_side| above 0 a JPEG decodes at the smallest
// DCT scale whose short side still covers it.
QImage DecodeImageData(const scoped_refptr<base::RefCountedString>& bytes, int min_short_side = 0);

// |image| turned upright for EXIF |orientation|; |image| itself for 1 and
// for values outside 2 to 8.
QImage UprightBitmap(const QImage& image, int orientation);

// |orientation| when it is one of the EXIF orientations 2 to 8, else 1 (the
// picture stands as stored).
int ExifOrientation(int orientation);

// |upright|, a picture turned upright for EXIF |from|, turned upright for
// |to| instead: the turn of |from| undone, then that of |to| made. Lossless
// (quarter turns and mirrors only); |upright| itself when both agree.
QImage ReorientBitmap(const QImage& upright, int from, int to);

struct DecodedThumbnail {
  // kPhotoThumbnailSize square; null when the bytes did not decode.
  QImage thumbnail;
  // The whole upright image at its decoded size, only when asked for.
  QImage image;
};

// The thumbnail of |bytes|: decoded (a JPEG at a reduced scale unless
// |keep_image|), turned upright and cropped to fit the square. With
// |keep_image| the whole upright image comes along (an album cover).
DecodedThumbnail DecodeThumbnail(const scoped_refptr<base::RefCountedString>& bytes,
                                 int orientation, bool keep_image);

// A tile's sharper picture on a denser screen: |bytes| (a display copy, or
// whatever larger picture of the photo the data layer has) decoded at the
// smallest scale that still covers |pixels|, turned upright for
// |orientation|, and its centred crop of |pixels|' aspect scaled to exactly
// |pixels|, in a format painted as it is. Null when the bytes do not decode
// or when that crop holds no more pixels than |held_crop|, the part of the
// tile's present picture it shows (nothing sharper to be had).
QImage MakeSharpPicture(const scoped_refptr<base::RefCountedString>& bytes, int orientation,
                        const QSize& pixels, const QSize& held_crop);

#endif  // BRINDLE_DATA_THUMB_DECODE_H_
