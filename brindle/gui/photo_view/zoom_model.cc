/*
 * Keeps the photo's zoom as a percent of its real size and converts between that, slider levels
 * and view percents. SetScale takes a view percent and tells both the delegate and the observer;
 * SetLevel takes a level and tells only the delegate. Both use base_, so a new base has to be set
 * before them.
 */
#include "brindle/gui/photo_view/zoom_model.h"

#include <algorithm>

namespace {

// The levels as multiples of the smallest zoom.
const float kLevelFactors[ZoomModel::kLevelCount] = {1,  1.25f, 1.5f, 1.75f, 2,  2.5f, 3,  3.5f, 4,
                                                     5,  6,     7,    8,     10, 12,   14, 16,   20,
                                                     24, 28,    32,   40,    48, 56,   64};

}  // namespace

ZoomModel::ZoomModel() {}

ZoomModel::~ZoomModel() {}

// static
float ZoomModel::BaseFor(int bitmap_width, int photo_width) {
  if (photo_width <= 0 || bitmap_width <= 0) return 1.0f;
  return static_cast<float>(bitmap_width) / static_cast<float>(photo_width);
}

// static
float ZoomModel::LevelPercent(int level) {
  level = std::clamp(level, 0, kLevelCount - 1);
  return kLevelFactors[level] * kMinPercent;
}

void ZoomModel::SetScale(float view_percent) {
  percent_ = base_ * view_percent;
  if (delegate_) delegate_->ApplyScale(view_percent, false);
  if (observer_) observer_->SetValue(LevelForPercent(percent_));
}

int ZoomModel::GetLevel() const { return LevelForPercent(percent_); }

void ZoomModel::SetLevel(int level) {
  percent_ = LevelPercent(level);
  if (delegate_) delegate_->ApplyScale(percent_ / base_, true);
}

int ZoomModel::GetLevelCount() const { return kLevelCount; }

void ZoomModel::GetLevelRange(int* minimum, int* maximum) const {
  *minimum = 0;
  *maximum = kLevelCount - 1;
}

// Finds the nearest level: the loop stops at the first level not below percent, then the closer
// neighbour wins. 110 lies between level 12 (100) and level 13 (125), 10 from the lower and 15
// from the upper, so the answer is 12.
int ZoomModel::LevelForPercent(float percent) const {
  if (percent <= kMinPercent) return 0;
  if (percent >= kMaxPercent) return kLevelCount - 1;
  int i = 1;
  while (i < kLevelCount - 1 && percent > LevelPercent(i)) ++i;
  const float upper = LevelPercent(i);
  const float lower = LevelPercent(i - 1);
  // A tie goes to the higher level.
  if (percent != upper && upper - percent > percent - lower) return i - 1;
  return i;
}

// With base 0.5 a view percent of 100 is 50 % of the real size, level 8; one step up gives 62.5 %,
// a view percent of 125.
float ZoomModel::NextScale(float view_percent, int step) const {
  const int level = LevelForPercent(base_ * view_percent);
  if (level == 0 && step < 0) return kMinPercent / base_;
  if (level == kLevelCount - 1 && step > 0) return kMaxPercent / base_;
  return LevelPercent(level + step) / base_;
}

float ZoomModel::GetMinScale() const { return kMinPercent / base_; }

float ZoomModel::GetMaxScale() const { return kMaxPercent / base_; }

float ZoomModel::GetActualSizeScale() const { return 100.0f / base_; }

float ZoomModel::GetPercent() const { return percent_; }
