#include "brindle/gui/controls/bitmap_portrait_button.h"

#include <QPainter>

BitmapPortraitButton::BitmapPortraitButton(ButtonListener* listener,
                                           const ThemeImage& image, QWidget* parent)
    : BitmapButton(listener, image, parent) {}

BitmapPortraitButton::~BitmapPortraitButton() {}

void BitmapPortraitButton::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (!image().isNull()) {
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(rect(), image());
  }
  PaintIconAndText(&canvas, -1);
}
