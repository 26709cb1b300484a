#ifndef BRINDLE_GUI_PHOTO_PAINT_H_
#define BRINDLE_GUI_PHOTO_PAINT_H_

#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

// Painting a photo's picture (a tile's thumbnail, cover or a sharper
// picture made for the tile) the way every tile does.

// `logical` in the device pixels of what `painter` paints.
QSize DevicePixels(QPainter* painter, const QSize& logical);

// Draws the `crop` of `picture` scaled into `target` without filtering (a
// crop of the target's device pixels as it is), and tells the screen
// checks' recorder. Nothing for an empty picture, crop or target.
void DrawPhoto(QPainter* painter, const QImage& picture, const QRect& crop, const QRect& target);

#endif  // BRINDLE_GUI_PHOTO_PAINT_H_
