#include "brindle/data/bitmap_transforms.h"

#include <algorithm>

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRectF>

#include "brindle/gui/themes/theme_colors.h"

namespace {

// QPainter draws on these formats; anything else is painted as ARGB32
// premultiplied.
QImage::Format PaintableFormat(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB16:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_Grayscale8: return format;
    default: return QImage::Format_ARGB32_Premultiplied;
  }
}

QImage NewImageLike(const QImage& source, int width, int height) {
  QImage image(width, height, PaintableFormat(source.format()));
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  return image;
}

// Rows drawn at a time by CropToFitBitmap and ScaleToFillBitmap: few enough that the raster
// engine fills them on the calling thread.
constexpr int kCropBandRows = 48;

bool IsEmpty(const QImage& image) {
  return image.isNull() || image.width() <= 0 || image.height() <= 0;
}

}  // namespace

QImage RotateBitmap(const QImage& bitmap, double degrees) {
  if (IsEmpty(bitmap)) return QImage();
  const int w = bitmap.width();
  const int h = bitmap.height();
  QImage result = NewImageLike(bitmap, h, w);
  if (result.isNull()) return result;
  QPainter canvas(&result);
  canvas.translate(h / 2.0, w / 2.0);
  canvas.rotate(degrees);
  canvas.translate(-w / 2.0, -h / 2.0);
  canvas.drawImage(0, 0, bitmap);
  return result;
}

QSize GetOrientedSize(const QSize& size, int orientation) {
  if (orientation >= 5 && orientation <= 8) return QSize(size.height(), size.width());
  return size;
}

QSize GetOrientedBitmapSize(const QImage& bitmap, int orientation) {
  return GetOrientedSize(QSize(bitmap.width(), bitmap.height()), orientation);
}

QImage RotateBitmapForExif(const QImage& bitmap, int orientation) {
  if (orientation < 2 || orientation > 8 || IsEmpty(bitmap)) return QImage();
  const QSize size = GetOrientedBitmapSize(bitmap, orientation);
  const int W = size.width();
  const int H = size.height();
  QImage result = NewImageLike(bitmap, W, H);
  if (result.isNull()) return result;
  QPainter canvas(&result);
  switch (orientation) {
    case 2:  // Mirrored left to right.
      canvas.translate(W, 0);
      canvas.scale(-1, 1);
      break;
    case 3:  // Upside down.
      canvas.translate(W, H);
      canvas.rotate(180);
      break;
    case 4:  // Mirrored top to bottom.
      canvas.translate(0, H);
      canvas.scale(1, -1);
      break;
    case 5:  // Transposed.
      canvas.rotate(270);
      canvas.scale(-1, 1);
      break;
    case 6:  // A quarter turn clockwise.
      canvas.translate(W, 0);
      canvas.rotate(90);
      break;
    case 7:  // Transversed.
      canvas.translate(W, H);
      canvas.rotate(90);
      canvas.scale(-1, 1);
      break;
    case 8:  // A quarter turn counter-clockwise.
      canvas.translate(0, H);
      canvas.rotate(270);
      break;
  }
  canvas.drawImage(0, 0, bitmap);
  return result;
}

namespace {

// The centred part of a `picture` sized image with the aspect of `place`.
QRect CentredCrop(const QSize& picture, const QSize& place) {
  const int sw = picture.width();
  const int sh = picture.height();
  if (sw <= 0 || sh <= 0 || place.width() <= 0 || place.height() <= 0) return QRect();
  const double r = static_cast<double>(place.width()) / place.height();
  const double s = static_cast<double>(sw) / sh;
  if (s > r) {
    const int w = std::clamp(static_cast<int>(r * sh + 0.2), 1, sw);
    return QRect((sw - w) / 2, 0, w, sh);
  }
  const int h = std::clamp(static_cast<int>(sw / r + 0.2), 1, sh);
  return QRect(0, (sh - h) / 2, sw, h);
}

// Runs `draw` on `canvas` band by band of a width x height image, each band
// clipped and drawn with the whole picture's geometry (the same pixels as
// one draw): the raster engine hands a draw of about a hundred rows or more
// to Qt's global thread pool in parts and waits for them, which on a
// thumbnail costs more in hand-overs than it saves and takes cores from the
// decoding threads this runs on.
template <class Draw>
void DrawInBands(QPainter* canvas, int width, int height, Draw draw) {
  for (int top = 0; top < height; top += kCropBandRows) {
    canvas->setClipRect(QRect(0, top, width, std::min(kCropBandRows, height - top)));
    draw();
  }
}

}  // namespace

QSize GetCentredCropSize(const QSize& picture, const QSize& place) {
  return CentredCrop(picture, place).size();
}

QImage CropToFitBitmap(const QImage& bitmap, int width, int height) {
  if (IsEmpty(bitmap) || width <= 0 || height <= 0) return QImage();
  const int sw = bitmap.width();
  const int sh = bitmap.height();
  QImage result = NewImageLike(bitmap, width, height);
  if (result.isNull()) return result;

  const double r = static_cast<double>(width) / height;
  const double s = static_cast<double>(sw) / sh;
  int src_x = 0, src_y = 0, src_w = sw, src_h = sh;
  if (s > r) {
    if (sw > width) {
      src_w = static_cast<int>(r * sh + 0.2);
      src_x = (sw - src_w) / 2;
    }
  } else {
    if (sh > height) {
      src_h = static_cast<int>(sw / r + 0.2);
      src_y = (sh - src_h) / 2;
    }
  }

  QPainter canvas(&result);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const bool scaled = src_w > width && src_h > height;
  if (!scaled) {
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.fillRect(QRect(0, 0, width, height), QColor::fromRgba(kCropMatteColor));
  }
  DrawInBands(&canvas, width, height, [&] {
    if (scaled)
      canvas.drawImage(QRectF(0, 0, width, height), bitmap, QRectF(src_x, src_y, src_w, src_h));
    else
      canvas.drawImage(QPointF((width - sw) / 2.0, (height - sh) / 2.0), bitmap);
  });
  return result;
}

QImage ScaleToFillBitmap(const QImage& bitmap, int width, int height) {
  if (IsEmpty(bitmap) || width <= 0 || height <= 0) return QImage();
  QImage result = NewImageLike(bitmap, width, height);
  if (result.isNull()) return result;
  const QRect crop = CentredCrop(bitmap.size(), QSize(width, height));
  QPainter canvas(&result);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
  DrawInBands(&canvas, width, height,
              [&] { canvas.drawImage(QRectF(0, 0, width, height), bitmap, QRectF(crop)); });
  return result;
}
