#ifndef BRINDLE_GUI_PHOTO_VIEW_IMAGE_VIEW_STATE_H_
#define BRINDLE_GUI_PHOTO_VIEW_IMAGE_VIEW_STATE_H_

#include <QPoint>
#include <QPointF>
#include <QSize>

#include "base/basictypes.h"
#include "brindle/gui/photo_view/zoom_model.h"

// The geometry of the photo view without the painting: the shown bitmap's
// size, the view percent (100: one bitmap pixel per screen pixel), and where
// the bitmap lies: the bitmap point at `anchor` is drawn at `origin`, so a
// bitmap point p lands at origin + (p - anchor) x view percent / 100.
// Owns the zoom model and is its delegate.
class ImageViewState : public ZoomModelDelegate {
 public:
  class Client {
   public:
    // The original is wanted (a zoom by wheel or slider); the client asks
    // for it once per photo and calls set_original_requested.
    virtual void RequestOriginal() = 0;
    virtual void Repaint() = 0;

   protected:
    virtual ~Client() {}
  };

  explicit ImageViewState(Client* client);
  ~ImageViewState() override;

  ZoomModel* zoom() { return &zoom_; }
  const ZoomModel& zoom() const { return zoom_; }

  // A new photo: the original is not asked for yet; `fit` fits its first
  // image into the view.
  void StartPhoto(bool fit);
  // An image of the current photo arrived, `bitmap_size` big, already in the
  // turn of the one on screen. `photo_width`: the photo's width in that same
  // turn (0 or less when not known). The first image (or one after a fit
  // request) is fitted; a later one (the original) replaces the shown one
  // keeping the picture's size and place on screen.
  void TakeImage(const QSize& bitmap_size, int photo_width);
  // No bitmap any more (the overlay was hidden, a double click).
  void ClearImage();

  // The view's size. A photo shown at best size is fitted again into a
  // view of another size (the panel opened, the window resized).
  void SetViewSize(const QSize& size);
  // The band along the view's bottom that a fitted or centred photo keeps
  // clear of (the toolbar lies there); 0 by default.
  void SetBottomReserve(int pixels);
  // The part of the view a fitted photo fills: the view less the reserve
  // (the whole view when the reserve leaves nothing).
  QSize FitArea() const;

  // The photo's width as it stands on screen: `stored` is the photo's size
  // as recorded (unturned), `orientation` the EXIF orientation the shown
  // bitmap was turned upright with, `screen_turns` the quarter turns made on
  // screen since. 0 when the size is not known.
  static int PhotoWidthInTurn(const QSize& stored, int orientation, int screen_turns);
  // How many quarter turns (270 degrees each, as the rotate command turns)
  // an image turned upright for `image_orientation` still needs to stand
  // like one shown in `shown_orientation`; 0 when they are not related.
  static int MissingQuarterTurns(int image_orientation, int shown_orientation);

  // The percent that fits `bitmap` into `view` (never above 100).
  static float FitPercent(const QSize& bitmap, const QSize& view);
  void BestSize();
  void ActualSize();
  void Recentre();
  // The bitmap turned a quarter: its sides swap and it is fitted into the
  // view again (best size), whatever its zoom was.
  void Rotate();
  // The photo stands as best size placed it: no zoom, move or turn since.
  bool fitted() const { return fitted_; }

  // Wheel: `offset` > 0 rolled away from the user (zoom in) at `cursor`.
  void Wheel(int offset, const QPoint& cursor);
  void Press(const QPoint& position) { last_mouse_ = position; }
  void Drag(const QPoint& position);

  // ZoomModelDelegate:
  void ApplyScale(float view_percent, bool from_slider) override;

  bool has_bitmap() const { return bitmap_size_.width() > 0; }
  const QSize& bitmap_size() const { return bitmap_size_; }
  float view_percent() const { return view_percent_; }
  const QPoint& origin() const { return origin_; }
  const QPoint& anchor() const { return anchor_; }
  bool original_requested() const { return original_requested_; }
  void set_original_requested() { original_requested_ = true; }
  bool fit_on_next_image() const { return fit_on_next_; }
  // Where bitmap point `p` is drawn.
  QPointF MapToView(const QPointF& p) const;

 private:
  void Rescale(float ratio);

  Client* client_;
  ZoomModel zoom_;
  QSize view_size_;
  QSize bitmap_size_;
  float view_percent_ = 100.0f;
  QPoint origin_;
  QPoint anchor_;
  QPoint last_mouse_;
  bool original_requested_ = false;
  bool fit_on_next_ = false;
  bool fitted_ = false;
  // Best size is being applied: the zoom's least step does not bind.
  bool fitting_ = false;
  int bottom_reserve_ = 0;

  DISALLOW_COPY_AND_ASSIGN(ImageViewState);
};

#endif  // BRINDLE_GUI_PHOTO_VIEW_IMAGE_VIEW_STATE_H_
