#include "brindle/gui/photo_view/image_view_state.h"

#include <algorithm>

#include "base/logging.h"
#include "brindle/data/bitmap_transforms.h"
#include "core/image/photo_orientation_convert.h"

ImageViewState::ImageViewState(Client* client) : client_(client) { zoom_.set_delegate(this); }

ImageViewState::~ImageViewState() {}

void ImageViewState::StartPhoto(bool fit) {
  original_requested_ = false;
  if (fit) fit_on_next_ = true;
}

void ImageViewState::TakeImage(const QSize& bitmap_size, int photo_width) {
  if (bitmap_size.width() <= 0 || bitmap_size.height() <= 0) return;
  if (!has_bitmap()) fit_on_next_ = true;
  if (fit_on_next_) {
    bitmap_size_ = bitmap_size;
    zoom_.set_base(ZoomModel::BaseFor(bitmap_size.width(), photo_width));
    BestSize();
    fit_on_next_ = false;
    return;
  }
  // A more detailed image of the same photo (the original, at real size).
  const float ratio =
      static_cast<float>(bitmap_size.width()) / static_cast<float>(bitmap_size_.width());
  zoom_.set_base(1.0f);
  bitmap_size_ = bitmap_size;
  Rescale(ratio);
}

void ImageViewState::ClearImage() {
  bitmap_size_ = QSize();
  fitted_ = false;
}

void ImageViewState::SetViewSize(const QSize& size) {
  if (size == view_size_) return;
  view_size_ = size;
  if (fitted_) BestSize();
}

void ImageViewState::SetBottomReserve(int pixels) {
  if (pixels == bottom_reserve_) return;
  bottom_reserve_ = std::max(pixels, 0);
  if (fitted_) BestSize();
}

QSize ImageViewState::FitArea() const {
  if (view_size_.height() <= bottom_reserve_) return view_size_;
  return QSize(view_size_.width(), view_size_.height() - bottom_reserve_);
}

void ImageViewState::Rescale(float ratio) {
  anchor_ = QPoint(static_cast<int>(anchor_.x() * ratio), static_cast<int>(anchor_.y() * ratio));
  zoom_.SetScale(view_percent_ / ratio);
}

// static
int ImageViewState::PhotoWidthInTurn(const QSize& stored, int orientation, int screen_turns) {
  QSize size = GetOrientedSize(stored, orientation);
  if (screen_turns % 2 != 0) size.transpose();
  return std::max(size.width(), 0);
}

// static
int ImageViewState::MissingQuarterTurns(int image_orientation, int shown_orientation) {
  int orientation = image_orientation;
  for (int turns = 0; turns < 4; ++turns) {
    if (orientation == shown_orientation) return turns;
    orientation = RotateOrientation(orientation, 270);
  }
  return 0;
}

// static
float ImageViewState::FitPercent(const QSize& bitmap, const QSize& view) {
  if (bitmap.width() <= 0 || bitmap.height() <= 0) return 100.0f;
  double r;
  if (static_cast<double>(view.width()) / view.height() <
      static_cast<double>(bitmap.width()) / bitmap.height()) {
    r = static_cast<double>(view.width()) / bitmap.width();
  } else {
    r = static_cast<double>(view.height()) / bitmap.height();
  }
  // A small photo is not enlarged.
  if (r > 1) return 100.0f;
  return static_cast<float>(100 * r);
}

void ImageViewState::BestSize() {
  if (!has_bitmap() || view_size_.width() <= 0 || view_size_.height() <= 0) return;
  view_percent_ = FitPercent(bitmap_size_, FitArea());
  Recentre();
  fitted_ = true;
  // A photo more than eight times the view's size fits below the zoom's
  // least step: the steps bound the wheel and the slider, not the fit.
  fitting_ = true;
  zoom_.SetScale(view_percent_);
  fitting_ = false;
}

void ImageViewState::ActualSize() {
  if (!CHECKED(has_bitmap())) return;
  fitted_ = false;
  view_percent_ = zoom_.GetActualSizeScale();
  Recentre();
  zoom_.SetScale(view_percent_);
}

void ImageViewState::Recentre() {
  const double scale = view_percent_ / 100.0;
  const QSize area = FitArea();
  origin_ = QPoint(area.width() / 2 - static_cast<int>(scale * bitmap_size_.width() * 0.5),
                   area.height() / 2 - static_cast<int>(scale * bitmap_size_.height() * 0.5));
  anchor_ = QPoint(0, 0);
}

void ImageViewState::Rotate() {
  if (!has_bitmap()) return;
  bitmap_size_.transpose();
  // A turned photo is a new picture to the eye: fitted as a newly opened
  // one is (a landscape photo turned upright would otherwise keep the
  // scale of its width and run past the view's top and bottom).
  if (view_size_.width() > 0 && view_size_.height() > 0) {
    BestSize();
  } else {
    fitted_ = false;
    Recentre();
  }
  client_->Repaint();
}

void ImageViewState::Wheel(int offset, const QPoint& cursor) {
  if (!original_requested_) client_->RequestOriginal();
  float next = zoom_.NextScale(view_percent_, offset > 0 ? 1 : -1);
  const float low = zoom_.GetMinScale();
  const float high = zoom_.GetMaxScale();
  // Fitted below the least step, a roll toward the user keeps the fit.
  if (offset <= 0 && view_percent_ < low) return;
  CHECK(next >= low && next <= high);
  next = std::clamp(next, low, high);
  if (next == view_percent_) return;
  fitted_ = false;
  // Keep the bitmap point under the cursor where it is.
  const QPoint d = cursor - origin_;
  anchor_ += QPoint(static_cast<int>(d.x() * 100 / view_percent_),
                    static_cast<int>(d.y() * 100 / view_percent_));
  origin_ = cursor;
  view_percent_ = next;
  zoom_.SetScale(next);
}

void ImageViewState::Drag(const QPoint& position) {
  if (has_bitmap()) {
    if (position != last_mouse_) fitted_ = false;
    origin_ += position - last_mouse_;
    client_->Repaint();
  }
  last_mouse_ = position;
}

void ImageViewState::ApplyScale(float view_percent, bool from_slider) {
  if (!fitting_) view_percent = std::max(view_percent, zoom_.GetMinScale());
  if (from_slider) {
    fitted_ = false;
    if (!original_requested_) client_->RequestOriginal();
    // Zoom about the bitmap's centre without moving the picture.
    const QPoint centre(bitmap_size_.width() / 2, bitmap_size_.height() / 2);
    const double scale = view_percent_ / 100.0;
    origin_ += QPoint(static_cast<int>((centre.x() - anchor_.x()) * scale),
                      static_cast<int>((centre.y() - anchor_.y()) * scale));
    anchor_ = centre;
  }
  view_percent_ = std::min(view_percent, zoom_.GetMaxScale());
  client_->Repaint();
}

QPointF ImageViewState::MapToView(const QPointF& p) const {
  return QPointF(origin_) + (p - QPointF(anchor_)) * (view_percent_ / 100.0);
}
