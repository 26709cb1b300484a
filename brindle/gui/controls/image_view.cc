/*
 * Holds one picture and paints it nine-part over the whole widget, as a cropped photo, or as a
 * theme image placed by the alignments. A theme image is kept undecoded until image() is called,
 * and both measuring and painting go through that method. The setters only store values and
 * schedule a repaint, so placement is worked out afresh by GetImageBounds() whenever it is needed.
 */
#include "brindle/gui/controls/image_view.h"

#include <QPainter>

#include "base/logging.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"

namespace {

// The setters store alignments unchecked, so the range is tested here, when the bounds are
// computed. The return gives LEADING if execution goes on past the CHECK.
int CheckedAlignment(int alignment) {
  if (alignment < ImageView::LEADING || alignment > ImageView::TRAILING) {
    CHECK(false);
    return ImageView::LEADING;
  }
  return alignment;
}

}  // namespace

ImageView::ImageView(BrindleThemeProvider& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {}

ImageView::~ImageView() {}

void ImageView::SetImage(const QImage& image) {
  photo_ = false;
  theme_image_.reset();
  image_ = image;
  updateGeometry();
  update();
}

void ImageView::SetPhoto(const QImage& picture) {
  // SetImage() clears photo_, so the flag can only be set after it.
  SetImage(picture);
  photo_ = true;
}

void ImageView::SetImage(const ThemeImage& image) {
  // This drops the old picture, the photo flag and a theme image still pending. It has to come
  // before theme_image_ is set, because it resets that too.
  SetImage(QImage());
  if (!image.is_none()) theme_image_ = image;
  SetNinePartInsets(image.insets.left(), image.insets.right(), image.insets.top(),
                    image.insets.bottom());
}

// Const for callers, but the first call after a theme image was set fills the mutable image_ and
// clears theme_image_.
const QImage& ImageView::image() const {
  if (theme_image_) {
    image_ = *theme_.GetImage(*theme_image_);
    theme_image_.reset();
  }
  return image_;
}

void ImageView::SetImageSize(const QSize& size) {
  has_image_size_ = true;
  image_size_ = size;
  updateGeometry();
  update();
}

void ImageView::ResetImageSize() {
  has_image_size_ = false;
  updateGeometry();
  update();
}

bool ImageView::GetImageSize(QSize* image_size) const {
  CHECK(image_size);
  if (!image_size) return has_image_size_;
  if (has_image_size_) *image_size = image_size_;
  return has_image_size_;
}

void ImageView::SetHorizontalAlignment(int alignment) {
  horizontal_alignment_ = alignment;
  update();
}

void ImageView::SetVerticalAlignment(int alignment) {
  vertical_alignment_ = alignment;
  update();
}

void ImageView::SetNinePartInsets(int left, int right, int top, int bottom) {
  nine_left_ = left;
  nine_right_ = right;
  nine_top_ = top;
  nine_bottom_ = bottom;
  update();
}

void ImageView::SetTooltipText(const QString& text) {
  tooltip_text_ = text;
  setToolTip(text);
}

QSize ImageView::sizeHint() const {
  const QMargins m = contentsMargins();
  // With a fixed size image() is not called, so measuring decodes nothing.
  const QSize s = has_image_size_ ? image_size_ : image().size();
  return QSize(m.left() + m.right() + qMax(s.width(), 0),
               m.top() + m.bottom() + qMax(s.height(), 0));
}

QRect ImageView::GetImageBounds() const {
  if (image().isNull()) return QRect();
  const QSize s = has_image_size_ ? image_size_ : image().size();
  const QMargins m = contentsMargins();
  int h = CheckedAlignment(horizontal_alignment_);
  // Right-to-left layouts swap the two sides; CENTER and the vertical alignment stay as they are.
  if (layoutDirection() == Qt::RightToLeft && h != CENTER) h = h == LEADING ? TRAILING : LEADING;
  int x = m.left();
  // Centring ignores the margins: a 40 wide image in a 100 wide view starts at 30. TRAILING with a
  // right margin of 5 starts at 55.
  if (h == CENTER) x = (width() - s.width()) / 2;
  if (h == TRAILING) x = width() - s.width() - m.right();
  const int v = CheckedAlignment(vertical_alignment_);
  int y = m.top();
  if (v == CENTER) y = (height() - s.height()) / 2;
  if (v == TRAILING) y = height() - s.height() - m.bottom();
  return QRect(QPoint(x, y), s);
}

void ImageView::paintEvent(QPaintEvent*) {
  const QImage& picture = image();
  if (picture.isNull()) return;
  QPainter canvas(this);
  if (nine_left_ || nine_right_ || nine_top_ || nine_bottom_) {
    PaintNinePart(theme_, &canvas, picture, 0, 0, width(), height(), nine_left_, nine_right_,
                  nine_top_, nine_bottom_, true);
    return;
  }
  const QRect bounds = GetImageBounds();
  // Also keeps the divisions by the bounds' width and height below from dividing by zero.
  if (bounds.isEmpty()) return;
  if (photo_) {
    // The largest part of the picture with the bounds' shape.
    const qint64 w = picture.width(), h = picture.height();
    // Cross-multiplied in 64 bits to compare the shapes without rounding. A 400x200 picture for
    // 100x100 bounds is too wide, so the crop is 200x200 and starts at x = 100.
    const QSize crop =
        w * bounds.height() > h * bounds.width()
            ? QSize(static_cast<int>(h * bounds.width() / bounds.height()), static_cast<int>(h))
            : QSize(static_cast<int>(w), static_cast<int>(w * bounds.height() / bounds.width()));
    // Rounding down can leave nothing: a picture 1 high for bounds of 1x2 gives a crop 0 wide.
    if (crop.isEmpty()) return;
    const QRect source(
        QPoint((picture.width() - crop.width()) / 2, (picture.height() - crop.height()) / 2), crop);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(bounds, picture, source);
    RecordPaintedImage(&canvas, bounds, picture, source, PaintedImage::PHOTO);
    return;
  }
  if (bounds.size() == picture.size()) {
    DrawThemeImage(theme_, &canvas, bounds.topLeft(), picture);
  } else {
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    DrawThemeImage(theme_, &canvas, bounds, picture);
  }
}
