#ifndef BRINDLE_GUI_PHOTO_VIEW_THUMBNAIL_STRIP_VIEW_H_
#define BRINDLE_GUI_PHOTO_VIEW_THUMBNAIL_STRIP_VIEW_H_

#include <map>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/data/albums.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/view_registry.h"
#include "core/runtime/unique_id.h"

class BitmapButton;
class ImageDisplayView;

// The bottom bar of the photo detail (view id 36): up to seven thumbnails
// on each side of the current photo, from the slide show's window, and the
// previous / next buttons. The image view and the EXIF panel load the
// current photo themselves, on the slide show's notice.
//
// The strip hears itself what concerns it, from construction to
// destruction: the slide show of its context, thumbnails stored or turned
// (the thumbnail cache) and photos leaving an album (the albums model). A
// press on the band beside the thumbnails moves the photo detail to the
// album before or after in the left panel (MainUIHub::OpenAdjacentAlbum).
class ThumbnailStripView : public QWidget,
                           public SlideShowObserver,
                           public ThumbCacheObserver,
                           public AlbumPhotosObserver,
                           public ButtonListener {
  Q_OBJECT

 public:
  // |context|: the slide show, the albums and thumbnail cache the band
  // shows, the hub and the theme.
  explicit ThumbnailStripView(const PageContext& context, QWidget* parent = nullptr);
  ~ThumbnailStripView() override;

  // The photo view whose toolbar hides when the pointer comes onto the
  // strip (not owned; may go first); the overlay hands it over.
  void set_image_view(ImageDisplayView* image);

  // Empties the thumbnails, forgets the photo and resets the slide show.
  void Clear();
  // A thumbnail was stored: repaints for the strip's album, and a photo
  // the strip had cropped is cropped again from the new thumbnail.
  void OnThumbnailReady(const AlbumPhotoKey& key);
  // The photo was turned: its crop goes, the next paint crops the cache's
  // turned thumbnail (or asks for it anew).
  void OnThumbnailRotated(const UniqueID& photo);
  // Photos removed from an album.
  void RemovePhoto(const UniqueID& album, const UniqueID& photo);
  void UpdateNavigationButtons();

  // The thumbnail the strip paints for `photo` (45 x 45 logical pixels, a
  // pixel for each device pixel of the screen), cropped once from the
  // cache's; empty (and queued) when the cache does not hold it yet.
  QImage GetStripThumbnail(const UniqueID& photo);

  size_t thumbnail_count() const { return thumbnails_.size(); }
  BitmapButton* previous_button() const { return previous_button_; }
  BitmapButton* next_button() const { return next_button_; }

  // SlideShowObserver:
  void OnSlideShowChanged(const UniqueID& album, const UniqueID& photo) override;
  void OnPhotoDropped(const UniqueID& photo) override;
  void OnPhotoRemoved() override;

  // ThumbCacheObserver:
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override;
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override;

  // AlbumPhotosObserver:
  void OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) override;

  // ButtonListener:
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  void MoveBy(int step);
  // Tells the thumbnail cache which photos the band shows (failed
  // thumbnails among them are asked for again).
  void UpdateShownPhotos();

  const PageContext context_;
  // What the strip observes, held until it stops observing: the slide show
  // weakly (its owner may end first in a test's tear-down), the modules by
  // reference.
  base::WeakPtr<SlideShowController> show_;
  scoped_refptr<AlbumsModel> albums_;
  scoped_refptr<ThumbCache> thumbnails_cache_;
  QPointer<ImageDisplayView> image_;
  UniqueID album_;
  UniqueID photo_;
  std::map<UniqueID, QImage> thumbnails_;
  // The density the crops were made for.
  qreal thumbnails_ratio_ = 0;
  BitmapButton* previous_button_;
  BitmapButton* next_button_;
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(ThumbnailStripView);
};

#endif  // BRINDLE_GUI_PHOTO_VIEW_THUMBNAIL_STRIP_VIEW_H_
