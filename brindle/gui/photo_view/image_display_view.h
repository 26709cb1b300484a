#ifndef BRINDLE_GUI_PHOTO_VIEW_IMAGE_DISPLAY_VIEW_H_
#define BRINDLE_GUI_PHOTO_VIEW_IMAGE_DISPLAY_VIEW_H_

#include <map>
#include <memory>

#include <QPointer>

#include <QImage>
#include <QWidget>

#include "base/basictypes.h"
#include "base/weak_ptr.h"
#include "brindle/data/ask_again.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/photo_view/image_view_state.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/view_registry.h"
#include "core/runtime/unique_id.h"

class BitmapButton;
class ExifPanelView;
class LoadingThrobber;
class PhotoTitleView;
class PhotoToolbarView;

// The large photo of the photo detail (view id 33): shows the display copy
// as soon as it is decoded, swaps in the original when a zoom wants more
// detail, zooms by wheel, slider and the two fit commands, pans by dragging,
// turns by quarters, and steps through the slide show with its buttons,
// Ctrl + wheel and the keyboard. The geometry is ImageViewState's.
//
// The picture is always of the photo the title names: until its display
// copy arrives the view shows the photo's thumbnail scaled up, when the
// thumbnail cache holds it, else nothing but the busy indicator (never the
// previous photo's picture).
//
// A display copy or original that could not be had is asked for again
// (AskAgain): after a growing pause, kImageRetries times while the service
// answers, and whenever it failed for the network, once the network is
// back. A display copy that failed shows IDS_PHOTO_LOAD_FAILED instead of
// a picture while it waits for the network or when its tries are spent;
// asked again, the view loads anew. Every SetPhoto asks anew.
//
// The view loads the slide show's current photo itself, on the slide
// show's notice: at once when the photos model holds the photo's record,
// else once the record arrives or the model gives it up (meanwhile it shows
// that photo's thumbnail or the busy indicator). It asks the thumbnail
// cache for the pictures with a callback that answers it alone (a picture
// goes to SetPhotoImage, a failure to OnPhotoImageFailed), and hears the
// cache's thumbnails, which stand in while a picture loads.
class ImageDisplayView : public QWidget,
                         public ImageViewState::Client,
                         public SlideShowObserver,
                         public ThumbCacheObserver,
                         public PhotosModelObserver,
                         public ButtonListener {
  Q_OBJECT

 public:
  static const int kBusyDelayMs = 200;
  static const int kThrobberFrameMs = 50;
  static const int kImageRetries = 4;

  // Null timers mean QTimers (tests hand in their own).
  // |context|: the slide show, the photos, the thumbnail cache, the hub and
  // the theme.
  explicit ImageDisplayView(const PageContext& context, QWidget* parent = nullptr,
                            std::unique_ptr<OneShotTimer> busy_timer = nullptr,
                            std::unique_ptr<OneShotTimer> throbber_timer = nullptr);
  ~ImageDisplayView() override;

  enum FitMode { kBestSize = 0, kActualSize = 1 };

  // The photo detail's views this one works with, handed over by the views
  // that hold them all (the pane, the overlay); none owned, each may go
  // first. Without them (a view shown alone) it names no photo, shows no
  // toolbar and updates no panel.
  // The title names the photo shown; the toolbar over the view follows the
  // album (SetAlbum) and shows while the pointer is over the photo; a note
  // saved in the note dialog shows at once in the EXIF panel.
  void set_title(PhotoTitleView* title);
  void set_toolbar(PhotoToolbarView* toolbar);
  void set_exif_panel(ExifPanelView* panel);

  // Shows |photo| of |album| and asks for its display copy.
  void SetPhoto(const UniqueID& album, const UniqueID& photo, bool fit);
  // A display copy or original of a photo (the thumbnail cache's answer);
  // kept for the current photo and its pre-fetched neighbours. A later
  // image of the current photo is taken only as the original asked for,
  // when it is more detailed than the one shown.
  void SetPhotoImage(const UniqueID& photo, const QImage& image);
  // The display copy (|original| false) or the original of |photo| could
  // not be had (the thumbnail cache's answer): asked again as AskAgain
  // says, the failure text once that gives up on a display copy.
  void OnPhotoImageFailed(const UniqueID& photo, bool original);
  void RequestOriginal() override;
  void SetFitMode(FitMode mode);
  void Rotate();
  // The note dialog for the current photo, as an in-window dialog.
  void OpenNoteDialog();
  // Exports the current photo to a file the user chooses.
  void DownloadPhoto();
  // Shows or hides the toolbar over the photo (nothing when unchanged).
  void SetToolbarShown(bool shown);
  bool toolbar_shown() const { return toolbar_shown_; }
  // Resets the ids and empties the bitmap and the pre-fetched copies.
  void Clear();

  const UniqueID& album() const { return album_; }
  const UniqueID& photo() const { return photo_; }
  // Whether the slide show's current photo waits for its record before it
  // is loaded.
  bool waiting_for_record() const { return waiting_for_record_; }
  ZoomModel* zoom_model() { return state_.zoom(); }
  const ImageViewState& state() const { return state_; }
  const QImage& bitmap() const { return bitmap_; }
  bool busy() const;
  // Whether the busy indicator shows or waits for its delay.
  bool busy_pending() const;
  BitmapButton* previous_button() const { return previous_button_; }
  BitmapButton* next_button() const { return next_button_; }
  // The photos whose display copies are kept ready.
  std::vector<UniqueID> prefetched() const;
  // Whether the display copy of |photo| is decoded and kept ready.
  bool HasPrefetchedImage(const UniqueID& photo) const;
  // What the view shows of the current photo.
  enum class Picture {
    // Nothing of it yet: its thumbnail scaled up, or the busy indicator.
    kLoading,
    kDisplayCopy,
    // The original asked for replaced the display copy.
    kOriginal,
    // Its display copy could not be had: the failure text.
    kFailed,
  };
  Picture picture() const { return picture_; }
  // Whether the bitmap is a picture of the current photo.
  bool shows_current_photo() const {
    return picture_ == Picture::kDisplayCopy || picture_ == Picture::kOriginal;
  }
  // Whether the current photo's picture could not be had (the failure
  // text shows).
  bool load_failed() const { return picture_ == Picture::kFailed; }
  // Whether the photo's thumbnail stands in for its picture now.
  bool shows_thumbnail() const;
  // Where the thumbnail standing in is drawn (empty when none is).
  QRect ThumbnailRect() const;
  // When the display copy and the original are asked for again.
  const AskAgain& display_again() const { return display_again_; }
  const AskAgain& original_again() const { return original_again_; }

  // ImageViewState::Client:
  void Repaint() override;

  // SlideShowObserver: the current photo changed; it is loaded here.
  void OnSlideShowChanged(const UniqueID& album, const UniqueID& photo) override;
  void OnPhotoRemoved() override;

  // PhotosModelObserver: the record the current photo waits for arrived,
  // or the photos model gave it up (the photo is then loaded without it).
  void OnPhotoAdded(const PhotoRecord& record) override;
  void OnPhotoNotFound(const UniqueID& photo) override;

  // ThumbCacheObserver: the current photo's thumbnail arrived or turned: it
  // stands in for the picture still loading.
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override;
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override;

  // ButtonListener:
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Takes |photo| of |album| as the one shown, its picture still to come.
  void StartShowing(const UniqueID& album, const UniqueID& photo, bool fit);
  // Lets go of the picture shown (the busy indicator or the photo's
  // thumbnail stands in).
  void ClearPicture();
  // Loads the current photo when it waits for its record: |photo|'s
  // record arrived or was given up.
  void LoadWaitingPhoto(const UniqueID& photo);
  // The thumbnail cache's answer for the display copy or the original.
  ThumbCache::ImageCallback ImageAnswer(bool original);
  void OnImageAnswer(bool original, const UniqueID& photo, const QImage& image);
  void StartBusyTimer();
  void StopBusy();
  // Shows |image| of the current photo as |picture|.
  void TakeImage(const QImage& image, Picture picture);
  // Asks again for the current photo's display copy or original unless
  // |showing| is over or the image has come meanwhile.
  void RetryImage(uint64 showing, bool original);
  void Prefetch();
  void MoveBy(int step);
  void UpdateButtons();
  ThumbCache* Cache() const { return context_.data().thumbnails(); }
  // The current photo's EXIF orientation as its record holds it (1 when
  // not held).
  int32 PhotoOrientation() const;
  PhotosModel* Photos() const { return context_.data().photos(); }

  const PageContext context_;
  // What the view observes, held until it stops observing: the slide show
  // weakly (its owner may end first in a test's tear-down), the thumbnail
  // cache and the photos model by reference.
  base::WeakPtr<SlideShowController> show_;
  scoped_refptr<ThumbCache> observed_cache_;
  scoped_refptr<PhotosModel> observed_photos_;
  QPointer<PhotoTitleView> title_;
  QPointer<PhotoToolbarView> toolbar_;
  QPointer<ExifPanelView> exif_panel_;
  UniqueID album_;
  UniqueID photo_;
  bool waiting_for_record_ = false;
  QImage bitmap_;
  // The photo's recorded (unturned) size, 0 x 0 when unknown.
  QSize stored_size_;
  // The EXIF orientation the shown bitmap was turned upright with, and the
  // quarter turns made on screen since.
  int bitmap_orientation_ = 1;
  int screen_turns_ = 0;
  bool toolbar_shown_ = false;
  ImageViewState state_;
  // Display copies of the current photo's neighbours; asked for once the
  // current one has arrived. An empty image: asked for, not arrived yet.
  std::map<UniqueID, QImage> prefetched_;
  // Counts SetPhoto and Clear calls: a retry of an earlier showing is void.
  uint64 showing_ = 0;
  Picture picture_ = Picture::kLoading;
  AskAgain display_again_;
  AskAgain original_again_;
  LoadingThrobber* throbber_;
  std::unique_ptr<OneShotTimer> busy_timer_;
  BitmapButton* previous_button_;
  BitmapButton* next_button_;
  ScopedViewRegistration registration_;

  base::WeakPtrFactory<ImageDisplayView> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(ImageDisplayView);
};

#endif  // BRINDLE_GUI_PHOTO_VIEW_IMAGE_DISPLAY_VIEW_H_
