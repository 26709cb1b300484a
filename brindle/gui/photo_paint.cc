#include "brindle/gui/photo_paint.h"

#include <algorithm>

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"

namespace {

// Room in the pixmap cache for the scaled pictures of a screenful of tiles
// at 2x (a 2x photo tile's picture is 260 x 260 x 4 bytes), a few at 1x.
const int kPixmapCacheLimitKb = 16 * 1024;

// The most rows of a tile's picture scaled in one drawing.
const int kScaleBandRows = 32;

// The `crop` of `picture` scaled, without filtering, to `size` logical
// pixels at `ratio` device pixels each, as a pixmap in the painting format.
// Kept in the pixmap cache under the picture's cache key, so a tile that
// paints again (a scroll, the hover bar, a selection) blits a ready pixmap
// instead of scaling and converting the picture each time; a new picture
// has a new key. The cache bounds what is kept, and the thumbnail cache
// stays the one holder of the pictures themselves.
QPixmap ScaledCrop(const QImage& picture, const QRect& crop, const QSize& size, qreal ratio) {
  static const bool room = [] {
    if (QPixmapCache::cacheLimit() < kPixmapCacheLimitKb)
      QPixmapCache::setCacheLimit(kPixmapCacheLimitKb);
    return true;
  }();
  (void)room;
  const QSize pixels(qRound(size.width() * ratio), qRound(size.height() * ratio));
  PartPixmapId id;
  id.maker = PartPixmapId::TILE;
  id.image = picture.cacheKey();
  id.part = crop;
  id.size = pixels;
  id.ratio = ratio;
  QPixmap pixmap;
  if (!FindPartPixmap(id, &pixmap)) {
    QImage scaled(pixels, picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    scaled.fill(Qt::transparent);
    {
      QPainter painter(&scaled);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      // Row band by row band, each under a clip of its own, so that the
      // raster engine scales a band on this thread (see DrawPixmapInBands);
      // the whole crop is drawn each time, so every band samples the
      // picture as one drawing does.
      for (int y = 0; y < pixels.height(); y += kScaleBandRows) {
        painter.setClipRect(
            QRect(0, y, pixels.width(), std::min(kScaleBandRows, pixels.height() - y)));
        painter.drawImage(scaled.rect(), picture, crop);
      }
    }
    pixmap = QPixmap::fromImage(std::move(scaled));
    pixmap.setDevicePixelRatio(ratio);
    KeepPartPixmap(id, pixmap);
  }
  return pixmap;
}

qreal DeviceRatio(QPainter* painter) {
  QPaintDevice* device = painter->device();
  return device ? device->devicePixelRatio() : 1.0;
}

// Draws the `crop` of `picture` scaled into `target`, without filtering.
void DrawCrop(QPainter* painter, const QImage& picture, const QRect& crop, const QRect& target) {
  if (picture.isNull() || crop.isEmpty() || target.isEmpty()) return;
  const qreal ratio = DeviceRatio(painter);
  // Under a scaling or rotating transform (a drag image, a print) the
  // picture is drawn as it is.
  if (painter->worldTransform().type() > QTransform::TxTranslate) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(target, picture, crop);
    return;
  }
  // A crop that is already the target's size in device pixels (a thumbnail
  // at 1x), in a format the raster engine blits as it is, is drawn straight
  // from the picture: nothing to scale, convert or keep.
  const QSize pixels = DevicePixels(painter, target.size());
  const QImage::Format format = picture.format();
  if (crop.size() == pixels &&
      (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)) {
    DrawImageInBands(painter, target, picture, crop);
    return;
  }
  const QPixmap pixmap = ScaledCrop(picture, crop, target.size(), ratio);
  // At a density where the target is no whole number of device pixels the
  // pixmap keeps its own size.
  if (pixmap.deviceIndependentSize() == QSizeF(target.size()))
    DrawPixmapInBands(painter, target, pixmap);
  else
    painter->drawPixmap(target.topLeft(), pixmap);
}

}  // namespace

QSize DevicePixels(QPainter* painter, const QSize& logical) {
  const qreal ratio = DeviceRatio(painter);
  return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

void DrawPhoto(QPainter* painter, const QImage& picture, const QRect& crop, const QRect& target) {
  if (picture.isNull() || crop.isEmpty() || target.isEmpty()) return;
  if (PaintReaches(painter, target)) DrawCrop(painter, picture, crop, target);
  RecordPaintedImage(painter, target, picture, crop, PaintedImage::PHOTO);
}
