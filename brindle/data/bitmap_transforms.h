#ifndef BRINDLE_DATA_BITMAP_TRANSFORMS_H_
#define BRINDLE_DATA_BITMAP_TRANSFORMS_H_

#include <QImage>
#include <QSize>

// Bitmap transforms for thumbnails, display copies and theme images. They use
// QImage only and keep no shared state, so the thumbnail and image threads
// call them as well as the UI thread. Each returns a new image; the source is
// left unchanged. The result has the source's pixel format (formats QPainter
// cannot draw on are turned into 32-bit premultiplied ARGB).

// The image turned by `degrees` (clockwise) about its centre, in an image
// whose width is the source's height and whose height is the source's width.
// Meant for quarter turns (90 or -90).
QImage RotateBitmap(const QImage& bitmap, double degrees);

// The upright picture for the EXIF orientations 2 to 8; an empty image for
// any other value (1 included: callers keep the source for 1).
QImage RotateBitmapForExif(const QImage& bitmap, int orientation);

// A width x height image: the source's centred crop of the target's aspect
// ratio scaled down with filtering when the crop is larger than the target
// both ways; otherwise the source unscaled and centred on opaque white.
// Empty for an empty source or a target without area.
QImage CropToFitBitmap(const QImage& bitmap, int width, int height);

// A width x height image: the source's centred crop of the target's aspect
// ratio scaled with filtering, down or up, to fill the target exactly.
// Empty for an empty source or a target without area.
QImage ScaleToFillBitmap(const QImage& bitmap, int width, int height);

// The size of the largest centred crop of a `picture` sized image with the
// aspect of `place`, as CropToFitBitmap and ScaleToFillBitmap take it.
// Empty when either has no area.
QSize GetCentredCropSize(const QSize& picture, const QSize& place);

// (height, width) for the orientations 5 to 8, else (width, height).
QSize GetOrientedBitmapSize(const QImage& bitmap, int orientation);
QSize GetOrientedSize(const QSize& size, int orientation);

#endif  // BRINDLE_DATA_BITMAP_TRANSFORMS_H_
