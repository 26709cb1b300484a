/*
 * Paints a band of thumbnails around the slide show's current photo and turns presses into moves
 * within the album or to a neighbouring one. A move goes to the SlideShowController, which calls
 * back OnSlideShowChanged; that copies the ids, tells the thumbnail cache which photos are on show
 * and schedules a repaint. Painting takes each crop from thumbnails_, or makes it from the cache's
 * picture, or requests that picture and leaves the slot without a photo. When the picture arrives,
 * the observer call repaints and the crop is made then.
 */
#include "brindle/gui/photo_view/thumbnail_strip_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "brindle/data/bitmap_transforms.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/thumbnail_strip_geometry.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/photo_view_styles.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"

namespace geometry = strip_geometry;

// The controller, the cache and the album model may each be null, and the strip then does without
// that source. The buttons are set once by hand at the end, because observers hear of later
// changes only.
ThumbnailStripView::ThumbnailStripView(const PageContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      previous_button_(new BitmapButton(*context_.theme(), this, kThumbStripPrevButton, this)),
      next_button_(new BitmapButton(*context_.theme(), this, kThumbStripNextButton, this)),
      registration_(context.views(), VIEW_ID_THUMBNAIL_STRIP, this) {
  previous_button_->setToolTip(UiText(IDS_PHOTO_PREVIOUS));
  next_button_->setToolTip(UiText(IDS_PHOTO_NEXT));
  previous_button_->setFocusPolicy(Qt::NoFocus);
  next_button_->setFocusPolicy(Qt::NoFocus);
  if (SlideShowController* show = context_.slide_show()) {
    show_ = show->GetWeakPtr();
    show->AddObserver(this);
  }
  const PageDataDoor& data = context_.data();
  thumbnails_cache_ = data.thumbnails();
  albums_ = data.albums();
  if (thumbnails_cache_) thumbnails_cache_->AddObserver(this);
  if (albums_) albums_->AddAlbumPhotosObserver(this);
  UpdateNavigationButtons();
}

// The controller is reached through a weak pointer because it may already be gone. The empty set
// withdraws the photos this view had listed with the cache under its own pointer.
ThumbnailStripView::~ThumbnailStripView() {
  if (SlideShowController* show = show_.get()) show->RemoveObserver(this);
  if (albums_) albums_->RemoveAlbumPhotosObserver(this);
  if (thumbnails_cache_) {
    thumbnails_cache_->RemoveObserver(this);
    thumbnails_cache_->SetShownPhotos(this, {});
  }
}

void ThumbnailStripView::set_image_view(ImageDisplayView* image) { image_ = image; }

// Reset comes before UpdateShownPhotos, which then finds an empty window and hands the cache an
// empty list. Reset notifies nobody, so that call has to be made here.
void ThumbnailStripView::Clear() {
  thumbnails_.clear();
  album_ = UniqueID::Unset();
  photo_ = UniqueID::Unset();
  if (SlideShowController* show = show_.get()) show->Reset();
  UpdateShownPhotos();
}

void ThumbnailStripView::UpdateShownPhotos() {
  std::vector<UniqueID> shown;
  SlideShowController* show = show_.get();
  // The window must be tested for empty: VisibleRange gives 0 and 0 for it, and the loop below
  // would still read one id.
  if (show && !show->window().empty() && album_.IsValid()) {
    const std::vector<UniqueID>& window = show->window();
    int before = 0;
    int after = 0;
    // The same run that paintEvent draws. With 41 ids and index 20 it is 13 to 27; with index 2 it
    // is 0 to 14.
    geometry::VisibleRange(show->index(), static_cast<int>(window.size()), &before, &after);
    for (int k = show->index() - before; k <= show->index() + after; ++k)
      shown.push_back(window[k]);
  }
  if (ThumbCache* cache = context_.data().thumbnails()) cache->SetShownPhotos(this, shown);
}

// The album is stored first because UpdateShownPhotos lists nothing without a valid one.
void ThumbnailStripView::OnSlideShowChanged(const UniqueID& album, const UniqueID& photo) {
  album_ = album;
  photo_ = photo;
  UpdateShownPhotos();
  UpdateNavigationButtons();
  update();
}

void ThumbnailStripView::OnThumbnailReady(const AlbumPhotoKey& key) {
  // A thumbnail stored anew (the photo turned elsewhere) replaces the crop
  // made from the old one, whichever album asked for it.
  if (thumbnails_.erase(key.photo)) {
    update();
    return;
  }
  // No crop was held, so the slot may be waiting for this picture; the repaint makes
  // GetStripThumbnail look in the cache again. The validity test keeps a key without an album from
  // matching a strip that has none.
  if (key.album.IsValid() && key.album == album_) update();
}

// The controller refuses the current photo and ids outside its window, and the crop then stays. On
// success it has already called OnPhotoRemoved on this view before returning.
void ThumbnailStripView::RemovePhoto(const UniqueID& album, const UniqueID& photo) {
  if (album != album_) return;
  SlideShowController* show = show_.get();
  if (!show || !show->RemovePhoto(photo)) return;
  thumbnails_.erase(photo);
  UpdateNavigationButtons();
}

void ThumbnailStripView::OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                               const QImage& thumbnail) {
  // Also a thumbnail fetched for no album (a photo turned elsewhere): the
  // strip may hold a crop of its old picture.
  OnThumbnailReady(AlbumPhotoKey(album, photo));
}

// The old crop is discarded rather than turned; the next paint makes a new one from whatever the
// cache then holds.
void ThumbnailStripView::OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                                 int32 degrees) {
  OnThumbnailRotated(photo);
}

void ThumbnailStripView::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {
  // Dropped when the strip shows that album and the slide show held it.
  RemovePhoto(album, photo);
}

// Needs no repaint of its own: MoveTo reports trimmed ids before it calls OnSlideShowChanged,
// which schedules one.
void ThumbnailStripView::OnPhotoDropped(const UniqueID& photo) { thumbnails_.erase(photo); }

void ThumbnailStripView::OnThumbnailRotated(const UniqueID& photo) {
  if (thumbnails_.erase(photo)) update();
}

// Removing an id shifts the run, so another photo may enter the band and the cache needs the new
// list.
void ThumbnailStripView::OnPhotoRemoved() {
  UpdateNavigationButtons();
  UpdateShownPhotos();
}

void ThumbnailStripView::UpdateNavigationButtons() {
  SlideShowController* show = show_.get();
  previous_button_->setEnabled(show && !show->IsAtFirst());
  next_button_->setEnabled(show && !show->IsAtLast());
}

// Returns a null image while the picture is missing. Nothing is stored in that case, so a later
// paint tries the cache again.
QImage ThumbnailStripView::GetStripThumbnail(const UniqueID& photo) {
  // Crops made for another density (the window moved to another screen)
  // are made again.
  const qreal ratio = devicePixelRatioF();
  if (ratio != thumbnails_ratio_) {
    thumbnails_.clear();
    thumbnails_ratio_ = ratio;
  }
  auto found = thumbnails_.find(photo);
  if (found != thumbnails_.end()) return found->second;
  ThumbCache* cache = context_.data().thumbnails();
  const QImage thumbnail = cache->PeekPhotoThumbnail(photo);
  if (!thumbnail.isNull()) {
    // A pixel of the crop for each device pixel of the slot: sharp on a
    // dense screen (a thumbnail smaller than that is not blown up).
    const int side = qRound(geometry::kThumbnailSize * ratio);
    QImage cropped = CropToFitBitmap(thumbnail, side, side);
    cropped.setDevicePixelRatio(ratio);
    thumbnails_.emplace(photo, cropped);
    return cropped;
  }
  cache->GetPhotoThumbnail(album_, photo, false);
  return QImage();
}

// Needs no range check, since MoveTo refuses an index outside the window. The strip itself is
// updated through OnSlideShowChanged.
void ThumbnailStripView::MoveBy(int step) {
  if (SlideShowController* show = show_.get()) show->MoveTo(show->index() + step);
}

void ThumbnailStripView::ButtonPressed(QAbstractButton* sender) {
  if (sender == previous_button_)
    MoveBy(-1);
  else if (sender == next_button_)
    MoveBy(1);
}

void ThumbnailStripView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const int left = geometry::BandLeft(width());
  PaintNinePart(*context_.theme(), &painter, kThumbStripBackground,
                QRect(left, kThumbnailStripStyle.band_top, geometry::kBandWidth,
                      height() - kThumbnailStripStyle.band_height_slack),
                true);
  SlideShowController* show = show_.get();
  if (!show || show->window().empty()) return;
  const std::vector<UniqueID>& window = show->window();
  const int index = show->index();
  // VisibleRange answers 0 and 0 for an index out of range, and the loop would then read
  // window[index].
  if (index < 0 || index >= static_cast<int>(window.size())) return;
  int before = 0;
  int after = 0;
  geometry::VisibleRange(index, static_cast<int>(window.size()), &before, &after);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The run shown starts at the band's first slot.
  for (int k = 0; k <= before + after; ++k) {
    const UniqueID id = window[index - before + k];
    const int x = geometry::SlotX(left, k);
    const QImage thumbnail = GetStripThumbnail(id);
    QRect target(x, geometry::kThumbnailTop, geometry::kThumbnailSize, geometry::kThumbnailSize);
    // The frame is drawn first so that the smaller current photo lies on top of it. In a strip 902
    // wide the band starts at 68, and slot 7 at 68 + 4 + 7 * 47 = 401.
    if (k == before) {
      if (const QImage* frame = context_.theme()->GetImage(kThumbStripCurrentFrame))
        DrawThemeImage(*context_.theme(), &painter, QPoint(x, geometry::kThumbnailTop), *frame);
      target = QRect(x + kThumbnailStripStyle.current_inset, kThumbnailStripStyle.current_top,
                     kThumbnailStripStyle.current_size, kThumbnailStripStyle.current_size);
    }
    // Skipped only after the frame, so the current slot stays marked while its picture loads.
    if (thumbnail.isNull()) continue;
    painter.drawImage(target, thumbnail);
    RecordPaintedImage(&painter, target, thumbnail, thumbnail.rect(), PaintedImage::PHOTO);
  }
}

// Both buttons are placed back from the same right end, so they meet exactly when equally wide: in
// a strip 902 wide, 30 pixel buttons go to 789 and 819.
void ThumbnailStripView::resizeEvent(QResizeEvent* event) {
  const int left = geometry::BandLeft(width());
  const QSize previous = previous_button_->sizeHint();
  previous_button_->setGeometry(geometry::PreviousButtonX(left, previous.width()),
                                (height() - previous.height()) / 2, previous.width(),
                                previous.height());
  const QSize next = next_button_->sizeHint();
  next_button_->setGeometry(geometry::NextButtonX(left, next.width()),
                            (height() - next.height()) / 2, next.width(), next.height());
}

void ThumbnailStripView::mousePressEvent(QMouseEvent* event) {
  // An ignored press goes on to the parent widget as well, even when the strip acts on it below.
  event->ignore();
  SlideShowController* show = show_.get();
  if (!show) return;
  const QPoint p = event->position().toPoint();
  const int hit = geometry::HitTest(p.x(), p.y(), width(), show->index(),
                                    static_cast<int>(show->window().size()));
  // With width 902, index 20 of 41 and a press at x 460, the slot is (460 - 72) / 47 = 8, which is
  // id 21. A hit on the current photo ends here too, as MoveTo refuses it.
  if (hit >= 0) {
    show->MoveTo(hit);
    return;
  }
  // The band beside the thumbnails: the left half opens the previous album,
  // the right half the next one, through the left panel.
  const int direction = geometry::AdjacentAlbumDirection(p.x(), width());
  // Only x decides, so a press above or below the thumbnails counts as well. In a strip 902 wide,
  // 69 to 422 means the previous album and 423 to 778 the next.
  if (direction != 0 && album_.IsValid() && context_.hub())
    context_.hub()->OpenAdjacentAlbum(album_, direction < 0);
}

// Hides the photo's toolbar once the pointer reaches the strip; does nothing until set_image_view
// has supplied a view.
void ThumbnailStripView::enterEvent(QEnterEvent* event) {
  if (image_) image_->SetToolbarShown(false);
}
