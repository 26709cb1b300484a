/*
 * Paints a progress bar in three layers, with the images and insets copied from the theme once,
 * when the bar is made. A new percentage or a new widget width is turned into a cached fill width
 * by FillWidthFor, and painting reads that cached width rather than the percentage.
 */
#include "brindle/gui/controls/image_progress_bar.h"

#include <QPainter>
#include <QPainterPath>

#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"

ImageProgressBar::ImageProgressBar(BrindleThemeProvider& theme, bool kind, QWidget* parent)
    : QWidget(parent), theme_(theme), kind_(kind) {
  const ThemeImage& background = kind ? kProgressGreenBackground : kProgressBlueBackground;
  const ThemeImage& fill = kind ? kProgressGreenFill : kProgressBlueFill;
  const ThemeImage& frame = kind ? kProgressGreenFrame : kProgressBlueFrame;
  background_ = *theme.GetImage(background);
  fill_ = *theme.GetImage(fill);
  frame_ = *theme.GetImage(frame);
  background_insets_ = background.insets;
  frame_insets_ = frame.insets;
}

ImageProgressBar::~ImageProgressBar() {}

int ImageProgressBar::FillWidthFor(int percent) const {
  if (percent <= 0) return 0;
  if (percent >= 100) return width();
  // Rounds down: 50 percent of 125 px gives 62. Converting the width to double first keeps the
  // product from overflowing an int.
  return static_cast<int>(static_cast<double>(width()) * percent / 100.0);
}

void ImageProgressBar::SetPercent(int percent) {
  if (percent < 0) {
    percent_ = 0;
    fill_width_ = 0;
    return;
  }
  percent_ = percent > 100 ? 100 : percent;
  fill_width_ = FillWidthFor(percent_);
  update();
}

QSize ImageProgressBar::sizeHint() const { return frame_.size(); }

void ImageProgressBar::resizeEvent(QResizeEvent*) {
  // The fill follows the bar's width.
  fill_width_ = FillWidthFor(percent_);
}

void ImageProgressBar::paintEvent(QPaintEvent*) {
  // A missing image leaves the whole bar unpainted rather than drawn in part.
  if (background_.isNull() || fill_.isNull() || frame_.isNull()) return;
  QPainter canvas(this);
  PaintNinePart(theme_, &canvas, background_, rect(), background_insets_, true);
  // The bar's ends are round: the fill keeps inside them at either end.
  const qreal radius = height() / 2.0;
  QPainterPath inside;
  inside.addRoundedRect(QRectF(rect()), radius, radius);
  canvas.save();
  canvas.setClipPath(inside);
  PaintNinePart(theme_, &canvas, fill_, 0, 1, fill_width_, height(), 0, 0, 0, 0, true);
  // Lifts the clip so that the frame is drawn over the full widget, on top of the fill's edges.
  canvas.restore();
  PaintNinePart(theme_, &canvas, frame_, rect(), frame_insets_, true);
}
