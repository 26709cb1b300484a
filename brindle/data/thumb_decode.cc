/*
 * Turns encoded photo bytes into upright bitmaps that fit a given frame. The square thumbnail and
 * the sharper picture share a path: decode with a size hint, turn by the orientation, then crop
 * and scale, ending early without a picture when decoding fails. Reorienting starts from an
 * already upright bitmap, so it needs no second decode.
 */
#include "brindle/data/thumb_decode.h"

#include <algorithm>
#include <cstdint>

#include "brindle/data/bitmap_transforms.h"
#include "core/image/image_copies.h"

QImage DecodeImageData(const scoped_refptr<base::RefCountedString>& bytes, int min_short_side) {
  if (!bytes || !bytes->front()) return QImage();
  image_codec::DecodeSizeHint hint;
  if (min_short_side > 0) {
    // With a minimum of 130, a 400 by 100 picture asks for 130 by 100, so no side is asked to
    // grow.
    hint = [min_short_side](int32 width, int32 height, int32* need_width, int32* need_height) {
      // Both sides at least the minimum, or whole where shorter.
      *need_width = std::min(width, min_short_side);
      *need_height = std::min(height, min_short_side);
    };
  }
  DecodedImage decoded;
  if (!DecodeImage(bytes->front(), bytes->size(), &decoded, hint)) return QImage();
  return decoded.bitmap;
}

QImage UprightBitmap(const QImage& image, int orientation) {
  QImage upright = RotateBitmapForExif(image, orientation);
  return upright.isNull() ? image : upright;
}

int ExifOrientation(int orientation) {
  // Values such as 0 or 9 become 1, so ReorientBitmap finds 0 and 1 equal and skips the turn.
  return orientation >= 2 && orientation <= 8 ? orientation : 1;
}

QImage ReorientBitmap(const QImage& upright, int from, int to) {
  from = ExifOrientation(from);
  to = ExifOrientation(to);
  if (from == to || upright.isNull()) return upright;
  // Each orientation undoes itself but the two quarter turns, which undo
  // each other.
  const int undo = from == 6 ? 8 : from == 8 ? 6 : from;
  // Going from 6 to 3, this turns by 8 first, then by 3.
  return UprightBitmap(UprightBitmap(upright, undo), to);
}

DecodedThumbnail DecodeThumbnail(const scoped_refptr<base::RefCountedString>& bytes,
                                 int orientation, bool keep_image) {
  DecodedThumbnail result;
  QImage image = DecodeImageData(bytes, keep_image ? 0 : kPhotoThumbnailSize);
  if (image.isNull()) return result;
  image = UprightBitmap(image, orientation);
  result.thumbnail = CropToFitBitmap(image, kPhotoThumbnailSize, kPhotoThumbnailSize);
  if (keep_image) result.image = image;
  return result;
}

QImage MakeSharpPicture(const scoped_refptr<base::RefCountedString>& bytes, int orientation,
                        const QSize& pixels, const QSize& held_crop) {
  if (pixels.isEmpty()) return QImage();
  // The longer target side is the minimum for both decoded sides, so a quarter turn, which swaps
  // them, cannot leave one too short.
  QImage image = DecodeImageData(bytes, std::max(pixels.width(), pixels.height()));
  if (image.isNull()) return QImage();
  image = UprightBitmap(image, orientation);
  const QSize crop = GetCentredCropSize(image.size(), pixels);
  // Widened before multiplying, since the product of two ints may overflow. An equal pixel count
  // also returns null.
  if (static_cast<int64_t>(crop.width()) * crop.height() <=
      static_cast<int64_t>(held_crop.width()) * held_crop.height())
    return QImage();
  QImage sharp = ScaleToFillBitmap(image, pixels.width(), pixels.height());
  // Blitted as it is by the tiles (no conversion at each paint).
  if (sharp.format() != QImage::Format_RGB32 &&
      sharp.format() != QImage::Format_ARGB32_Premultiplied) {
    sharp = sharp.convertToFormat(sharp.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
  }
  return sharp;
}
