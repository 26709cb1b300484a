/*
 * Draws the image scaled to the button's full rectangle, the same in every state, then the icon
 * and text.
 */
#include "brindle/gui/controls/bitmap_portrait_button.h"

#include <QPainter>

#include "brindle/gui/paint_utils.h"

BitmapPortraitButton::BitmapPortraitButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                           const ThemeImage& image, QWidget* parent)
    : BitmapButton(theme, listener, image, parent) {}

BitmapPortraitButton::~BitmapPortraitButton() {}

void BitmapPortraitButton::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (!image().isNull()) {
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    DrawThemeImage(theme(), &canvas, rect(), image());
  }
  // Painted last to stay above the image; -1 asks for centring.
  PaintIconAndText(&canvas, -1);
}
