#ifndef BRINDLE_GUI_PHOTO_VIEW_ZOOM_MODEL_H_
#define BRINDLE_GUI_PHOTO_VIEW_ZOOM_MODEL_H_

#include "base/basictypes.h"

// Told the zoom level whenever the zoom changes (the toolbar's slider).
class ZoomModelObserver {
 public:
  virtual void SetValue(int level) = 0;

 protected:
  virtual ~ZoomModelObserver() {}
};

// Applies a view percent (100: one bitmap pixel per screen pixel).
class ZoomModelDelegate {
 public:
  virtual void ApplyScale(float view_percent, bool from_slider) = 0;

 protected:
  virtual ~ZoomModelDelegate() {}
};

// The zoom of the photo view: the percent of the photo's real size and the
// 25 zoom levels from 12.5 % to 800 %. The shown bitmap may be a smaller copy
// of the photo; `base` (bitmap width / photo width) turns the view percent
// into the percent of the real size: percent = base x view percent.
class ZoomModel {
 public:
  static const int kLevelCount = 25;
  static constexpr float kMinPercent = 12.5f;
  static constexpr float kMaxPercent = 800.0f;

  ZoomModel();
  virtual ~ZoomModel();

  void set_observer(ZoomModelObserver* observer) { observer_ = observer; }
  void set_delegate(ZoomModelDelegate* delegate) { delegate_ = delegate; }

  // bitmap width / photo width; 1 when the photo's width is not known (a
  // width of 0 or less) or the bitmap has none.
  static float BaseFor(int bitmap_width, int photo_width);
  // The percent of real size of level `level` (clamped into 0 to 24).
  static float LevelPercent(int level);

  float base() const { return base_; }
  void set_base(float base) { base_ = base > 0 ? base : 1.0f; }

  virtual void SetScale(float view_percent);
  virtual int GetLevel() const;
  virtual void SetLevel(int level);
  virtual int GetLevelCount() const;
  virtual void GetLevelRange(int* minimum, int* maximum) const;
  virtual int LevelForPercent(float percent) const;
  virtual float NextScale(float view_percent, int step) const;
  virtual float GetMinScale() const;
  virtual float GetMaxScale() const;
  virtual float GetActualSizeScale() const;
  virtual float GetPercent() const;

 private:
  ZoomModelObserver* observer_ = nullptr;
  ZoomModelDelegate* delegate_ = nullptr;
  float percent_ = 1.0f;
  float base_ = 1.0f;

  DISALLOW_COPY_AND_ASSIGN(ZoomModel);
};

#endif  // BRINDLE_GUI_PHOTO_VIEW_ZOOM_MODEL_H_
