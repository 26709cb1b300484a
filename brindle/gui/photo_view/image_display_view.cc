#include "brindle/gui/photo_view/image_display_view.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "base/logging.h"
#include "brindle/data/albums.h"
#include "brindle/data/bitmap_transforms.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/loading_throbber.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/transfer_dialogs.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/photo_note_dialog.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/photo_view_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "core/image/photo_orientation_convert.h"

namespace {

// Shared albums (this type and above) keep a turn on screen only.
const int kFirstSharedCollectionType = 10;
const int kButtonMargin = 10;

}  // namespace

ImageDisplayView::ImageDisplayView(const PageContext& context, QWidget* parent,
                                   std::unique_ptr<OneShotTimer> busy_timer,
                                   std::unique_ptr<OneShotTimer> throbber_timer)
    : QWidget(parent),
      context_(context),
      state_(this),
      display_again_(base::BackoffPolicy(), kImageRetries),
      original_again_(base::BackoffPolicy(), kImageRetries),
      throbber_(new LoadingThrobber(*context_.theme(), kThrobberFrameMs, false, this,
                                    std::move(throbber_timer))),
      busy_timer_(busy_timer ? std::move(busy_timer) : CreateQtOneShotTimer()),
      previous_button_(new BitmapButton(*context_.theme(), this, kImageViewPrevButton, this)),
      next_button_(new BitmapButton(*context_.theme(), this, kImageViewNextButton, this)),
      registration_(context.views(), VIEW_ID_IMAGE_DISPLAY, this) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // The toolbar lies over the view's bottom: a fitted photo stays above it.
  state_.SetBottomReserve(kPhotoPaneStyle.toolbar_height);
  if (const QImage* frames = context_.theme()->GetImage(kLoadingThrobber))
    throbber_->SetFrames(*frames);
  previous_button_->setToolTip(UiText(IDS_PHOTO_PREVIOUS));
  next_button_->setToolTip(UiText(IDS_PHOTO_NEXT));
  previous_button_->setObjectName(QStringLiteral("photo.previous"));
  next_button_->setObjectName(QStringLiteral("photo.next"));
  // These two take the focus when clicked, so the keys keep working.
  previous_button_->setFocusPolicy(Qt::ClickFocus);
  next_button_->setFocusPolicy(Qt::ClickFocus);
  if (SlideShowController* show = context_.slide_show()) {
    show_ = show->GetWeakPtr();
    show->AddObserver(this);
  }
  observed_cache_ = Cache();
  if (observed_cache_) observed_cache_->AddObserver(this);
  observed_photos_ = Photos();
  if (observed_photos_) observed_photos_->AddObserver(this);
  UpdateButtons();
}

ImageDisplayView::~ImageDisplayView() {
  if (observed_photos_) observed_photos_->RemoveObserver(this);
  if (observed_cache_) observed_cache_->RemoveObserver(this);
  if (SlideShowController* show = show_.get()) show->RemoveObserver(this);
}

void ImageDisplayView::set_title(PhotoTitleView* title) { title_ = title; }

void ImageDisplayView::set_toolbar(PhotoToolbarView* toolbar) { toolbar_ = toolbar; }

void ImageDisplayView::set_exif_panel(ExifPanelView* panel) { exif_panel_ = panel; }

void ImageDisplayView::StartShowing(const UniqueID& album, const UniqueID& photo, bool fit) {
  album_ = album;
  photo_ = photo;
  ++showing_;
  picture_ = Picture::kLoading;
  display_again_.Reset();
  original_again_.Reset();
  state_.StartPhoto(fit);
  stored_size_ = QSize();
  if (title_) {
    if (photo.IsUnset())
      title_->Clear();
    else
      title_->SetIds(photo, album);
  }
}

void ImageDisplayView::ClearPicture() {
  bitmap_ = QImage();
  state_.ClearImage();
  screen_turns_ = 0;
}

void ImageDisplayView::SetPhoto(const UniqueID& album, const UniqueID& photo, bool fit) {
  waiting_for_record_ = false;
  StartShowing(album, photo, fit);
  PhotoRecord record;
  if (Photos()->GetPhoto(photo, &record)) {
    if (record.photo && record.photo->has_width() && record.photo->has_height())
      stored_size_ = QSize(record.photo->width(), record.photo->height());
    else
      stored_size_ = GetOrientedSize(record.size, record.orientation);
  } else if (photo.IsValid()) {
    // Shown without its record when that could not be had: the picture
    // alone, its real size unknown.
    LOG(WARNING) << "photo " << photo << " shown without its record";
  }
  auto ready = prefetched_.find(photo);
  if (ready != prefetched_.end() && !ready->second.isNull()) {
    // Decoded in advance: shown at once.
    const QImage image = ready->second;
    prefetched_.erase(ready);
    StopBusy();
    TakeImage(image, Picture::kDisplayCopy);
    Prefetch();
  } else {
    // The previous photo's picture goes: this one's thumbnail, or the busy
    // indicator alone, stands in until its own picture comes.
    ClearPicture();
    if (ready != prefetched_.end()) {
      // Asked for as a neighbour and under way: its answer (the picture or
      // the failure notice) comes for the current photo now.
      prefetched_.erase(ready);
    } else if (photo.IsValid()) {
      Cache()->RequestPhotoDisplay(photo, ImageAnswer(false));
    }
    StartBusyTimer();
  }
  Repaint();
}

void ImageDisplayView::OnSlideShowChanged(const UniqueID& album, const UniqueID& photo) {
  if (toolbar_) toolbar_->SetAlbum(album);
  UpdateButtons();
  if (Photos()->GetPhoto(photo, nullptr)) {
    SetPhoto(album, photo, true);
    return;
  }
  // The photos model asks for the record; its arrival, or the model giving
  // it up, loads the photo. Meanwhile the photo's thumbnail (asked for now)
  // or the busy indicator stands for it, never the photo shown before.
  StartShowing(album, photo, true);
  waiting_for_record_ = true;
  ClearPicture();
  Cache()->GetPhotoThumbnail(album, photo, false);
  StartBusyTimer();
  Repaint();
}

void ImageDisplayView::OnPhotoAdded(const PhotoRecord& record) { LoadWaitingPhoto(record.id); }

void ImageDisplayView::OnPhotoNotFound(const UniqueID& photo) { LoadWaitingPhoto(photo); }

void ImageDisplayView::LoadWaitingPhoto(const UniqueID& photo) {
  // Loaded once: a later record of the same photo must not load it again
  // (that would reset the zoom and drop the original).
  if (!waiting_for_record_ || photo != photo_) return;
  SetPhoto(album_, photo_, true);
}

ThumbCache::ImageCallback ImageDisplayView::ImageAnswer(bool original) {
  return base::BindWeak(weak_factory_.GetWeakPtr(), &ImageDisplayView::OnImageAnswer, original);
}

void ImageDisplayView::OnImageAnswer(bool original, const UniqueID& photo, const QImage& image) {
  if (image.isNull())
    OnPhotoImageFailed(photo, original);
  else
    SetPhotoImage(photo, image);
}

void ImageDisplayView::SetPhotoImage(const UniqueID& photo, const QImage& image) {
  if (image.isNull() || image.width() == 0) return;
  // A neighbour's, or the current photo's while it waits for its record:
  // kept for its showing.
  if (photo != photo_ || waiting_for_record_) {
    auto wanted = prefetched_.find(photo);
    if (wanted != prefetched_.end()) wanted->second = image;
    return;
  }
  StopBusy();
  Picture picture = Picture::kDisplayCopy;
  if (shows_current_photo()) {
    // A later image of the photo on screen is the original asked for when
    // it has more detail; a display copy that came twice, or after the
    // original, changes nothing.
    const int shown_side = std::max(bitmap_.width(), bitmap_.height());
    if (!state_.original_requested() || picture_ == Picture::kOriginal ||
        std::max(image.width(), image.height()) <= shown_side) {
      return;
    }
    picture = Picture::kOriginal;
  }
  const bool first = !state_.has_bitmap() || state_.fit_on_next_image();
  TakeImage(image, picture);
  display_again_.Reset();
  if (picture == Picture::kOriginal) original_again_.Reset();
  if (first) Prefetch();
}

void ImageDisplayView::OnPhotoImageFailed(const UniqueID& photo, bool original) {
  if (photo != photo_ || waiting_for_record_) {
    // A neighbour's display copy: asked for anew when it is shown.
    auto wanted = prefetched_.find(photo);
    if (!original && wanted != prefetched_.end() && wanted->second.isNull())
      prefetched_.erase(wanted);
    return;
  }
  if (!photo_.IsValid()) return;
  if (original ? (!state_.original_requested() || picture_ == Picture::kOriginal)
               : shows_current_photo())
    return;
  AskAgain* again = original ? &original_again_ : &display_again_;
  const AskAgain::State next =
      again->Failed(FROM_HERE, context_.data().layer(),
                    base::BindWeak(weak_factory_.GetWeakPtr(), &ImageDisplayView::RetryImage,
                                   showing_, original));
  // After a pause it is asked again: still loading.
  if (next == AskAgain::State::kPausing) return;
  if (original) {
    // The display copy stays; zooming goes on with it.
    if (shows_current_photo()) StopBusy();
    return;
  }
  // Nothing of this photo could be had (for now): say so rather than leave
  // an empty view. Asked again, or shown again, it loads anew.
  StopBusy();
  bitmap_ = QImage();
  state_.ClearImage();
  picture_ = Picture::kFailed;
  Repaint();
}

void ImageDisplayView::RetryImage(uint64 showing, bool original) {
  if (showing != showing_) return;
  if (original) {
    if (picture_ == Picture::kOriginal) return;
    Cache()->RequestPhotoOriginal(photo_, ImageAnswer(true));
  } else {
    if (shows_current_photo()) return;
    Cache()->RequestPhotoDisplay(photo_, ImageAnswer(false));
    if (picture_ == Picture::kFailed) {
      picture_ = Picture::kLoading;
      Repaint();
    }
  }
  StartBusyTimer();
}

void ImageDisplayView::OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                             const QImage& thumbnail) {
  if (photo == photo_ && picture_ == Picture::kLoading) Repaint();
}

void ImageDisplayView::OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                               int32 degrees) {
  if (photo == photo_ && picture_ == Picture::kLoading) Repaint();
}

int32 ImageDisplayView::PhotoOrientation() const {
  int32 orientation = 1;
  Photos()->GetPhotoOrientation(photo_, &orientation);
  return orientation;
}

bool ImageDisplayView::shows_thumbnail() const { return !ThumbnailRect().isEmpty(); }

QRect ImageDisplayView::ThumbnailRect() const {
  if (picture_ != Picture::kLoading || !photo_.IsValid() || !Cache()) return QRect();
  const QImage thumbnail = Cache()->PeekPhotoThumbnail(photo_);
  if (thumbnail.isNull() || width() <= 0 || height() <= 0) return QRect();
  // The square the photo's fitted picture will cover at least: its short
  // side, or the view's when the photo's size is not known.
  QSize photo = GetOrientedSize(stored_size_, PhotoOrientation());
  if (photo.isEmpty()) photo = size();
  const float percent = ImageViewState::FitPercent(photo, size());
  const int side =
      std::max(1, static_cast<int>(std::min(photo.width(), photo.height()) * percent / 100.0f));
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void ImageDisplayView::TakeImage(const QImage& image, Picture picture) {
  int32 orientation = 1;
  Photos()->GetPhotoOrientation(photo_, &orientation);
  QImage bitmap = image;
  const bool same_photo = state_.has_bitmap() && !state_.fit_on_next_image();
  if (same_photo) {
    // The cache turned this image by the orientation held now; turns made
    // on screen that the orientation does not hold yet are applied here, so
    // the picture keeps its turn and the widths compared are of one turn.
    const int shown = RotateOrientation(bitmap_orientation_, 270 * screen_turns_);
    screen_turns_ = ImageViewState::MissingQuarterTurns(orientation, shown);
    for (int k = 0; k < screen_turns_; ++k) bitmap = RotateBitmap(bitmap, 270);
  } else {
    screen_turns_ = 0;
  }
  bitmap_orientation_ = orientation;
  bitmap_ = bitmap;
  picture_ = picture;
  state_.SetViewSize(size());
  state_.TakeImage(bitmap_.size(),
                   ImageViewState::PhotoWidthInTurn(stored_size_, orientation, screen_turns_));
  Repaint();
}

void ImageDisplayView::Prefetch() {
  SlideShowController* show = show_.get();
  std::map<UniqueID, QImage> kept;
  if (show && show->photo() == photo_ && !show->window().empty()) {
    const std::vector<UniqueID>& window = show->window();
    for (int index : {show->index() - 1, show->index() + 1}) {
      if (index < 0 || index >= static_cast<int>(window.size())) continue;
      const UniqueID& id = window[index];
      auto held = prefetched_.find(id);
      if (held != prefetched_.end()) {
        kept.insert(*held);
        continue;
      }
      kept.emplace(id, QImage());
      Cache()->RequestPhotoDisplay(id, ImageAnswer(false));
    }
  }
  prefetched_.swap(kept);
}

std::vector<UniqueID> ImageDisplayView::prefetched() const {
  std::vector<UniqueID> ids;
  for (const auto& entry : prefetched_) ids.push_back(entry.first);
  return ids;
}

void ImageDisplayView::RequestOriginal() {
  if (!CHECKED(!photo_.IsNull())) return;
  if (state_.original_requested()) return;
  state_.set_original_requested();
  Cache()->RequestPhotoOriginal(photo_, ImageAnswer(true));
  StartBusyTimer();
}

void ImageDisplayView::SetFitMode(FitMode mode) {
  state_.SetViewSize(size());
  if (mode == kBestSize) {
    state_.BestSize();
    return;
  }
  if (!state_.original_requested()) RequestOriginal();
  state_.ActualSize();
}

void ImageDisplayView::Rotate() {
  if (state_.has_bitmap()) {
    bitmap_ = RotateBitmap(bitmap_, 270);
    ++screen_turns_;
    state_.SetViewSize(size());
    state_.Rotate();
  }
  if (!photo_.IsValid()) return;
  // A turn is recorded in the photo's own albums only; an album not known is
  // taken as someone else's.
  const AlbumRecord* album = context_.data().albums()->FindAlbum(album_);
  if (album && album->type < kFirstSharedCollectionType) Cache()->StartRotateThumbnail(photo_, 270);
}

void ImageDisplayView::OpenNoteDialog() {
  if (!photo_.IsValid()) return;
  // An empty bitmap when the thumbnail is not cached yet.
  const QImage thumbnail = Cache()->GetPhotoThumbnail(album_, photo_, false);
  context_.hub()->ShowDialog(new PhotoNoteDialog(context_, photo_, thumbnail, exif_panel_));
}

void ImageDisplayView::DownloadPhoto() {
  if (!photo_.IsValid()) return;
  TransferDialogs(context_.hub(), context_.data()).ExportPhotos({photo_});
}

void ImageDisplayView::Clear() {
  album_ = UniqueID::Unset();
  photo_ = UniqueID::Unset();
  waiting_for_record_ = false;
  ++showing_;
  picture_ = Picture::kLoading;
  display_again_.Reset();
  original_again_.Reset();
  bitmap_ = QImage();
  state_.ClearImage();
  prefetched_.clear();
  screen_turns_ = 0;
  StopBusy();
  Repaint();
}

bool ImageDisplayView::busy() const { return throbber_->running(); }

bool ImageDisplayView::busy_pending() const { return busy() || busy_timer_->IsArmed(); }

bool ImageDisplayView::HasPrefetchedImage(const UniqueID& photo) const {
  auto held = prefetched_.find(photo);
  return held != prefetched_.end() && !held->second.isNull();
}

void ImageDisplayView::StartBusyTimer() {
  if (busy_timer_->IsArmed() || throbber_->running()) return;
  busy_timer_->Arm(kBusyDelayMs, [this]() { throbber_->Start(); });
}

void ImageDisplayView::StopBusy() {
  busy_timer_->Disarm();
  throbber_->Stop();
}

void ImageDisplayView::Repaint() {
  if (isVisible()) update();
}

void ImageDisplayView::SetToolbarShown(bool shown) {
  if (shown == toolbar_shown_) return;
  toolbar_shown_ = shown;
  if (toolbar_) toolbar_->setVisible(shown);
  Repaint();
}

void ImageDisplayView::OnPhotoRemoved() { UpdateButtons(); }

void ImageDisplayView::UpdateButtons() {
  SlideShowController* show = show_.get();
  previous_button_->setEnabled(show && !show->IsAtFirst());
  next_button_->setEnabled(show && !show->IsAtLast());
}

void ImageDisplayView::MoveBy(int step) {
  if (SlideShowController* show = show_.get()) show->MoveTo(show->index() + step);
}

void ImageDisplayView::ButtonPressed(QAbstractButton* sender) {
  if (sender == previous_button_)
    MoveBy(-1);
  else if (sender == next_button_)
    MoveBy(1);
}

void ImageDisplayView::paintEvent(QPaintEvent* event) {
  const QRect thumbnail_rect = ThumbnailRect();
  if (!thumbnail_rect.isEmpty()) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(thumbnail_rect, Cache()->PeekPhotoThumbnail(photo_));
    return;
  }
  if (picture_ == Picture::kFailed) {
    QPainter painter(this);
    painter.setFont(context_.theme()->GetDefaultFont());
    painter.setPen(QColor::fromRgba(kPhotoLoadFailedTextColor));
    painter.drawText(rect(), Qt::AlignCenter, UiText(IDS_PHOTO_LOAD_FAILED));
    return;
  }
  if (!state_.has_bitmap() || bitmap_.isNull()) return;
  QPainter painter(this);
  const double scale = state_.view_percent() / 100.0;
  // Only the part of the bitmap inside the view is drawn, so a large
  // original costs no more than the screen it covers.
  const QPointF top_left = QPointF(state_.anchor()) - QPointF(state_.origin()) / scale;
  QRectF source(top_left, QSizeF(width() / scale, height() / scale));
  source = source.intersected(QRectF(QPointF(0, 0), QSizeF(bitmap_.size())));
  if (source.isEmpty()) return;
  const QRectF target(state_.MapToView(source.topLeft()), state_.MapToView(source.bottomRight()));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, bitmap_, source);
}

void ImageDisplayView::resizeEvent(QResizeEvent* event) {
  state_.SetViewSize(size());
  const QSize throbber = throbber_->sizeHint();
  throbber_->setGeometry((width() - throbber.width()) / 2, (height() - throbber.height()) / 2,
                         throbber.width(), throbber.height());
  const QSize previous = previous_button_->sizeHint();
  previous_button_->setGeometry(kButtonMargin, (height() - previous.height()) / 2, previous.width(),
                                previous.height());
  const QSize next = next_button_->sizeHint();
  next_button_->setGeometry(width() - next.width() - kButtonMargin, (height() - next.height()) / 2,
                            next.width(), next.height());
}

void ImageDisplayView::wheelEvent(QWheelEvent* event) {
  event->accept();
  const int offset = event->angleDelta().y();
  if (offset == 0) return;
  if (event->modifiers() & Qt::ControlModifier) {
    // Rolling toward the user goes to the next photo.
    MoveBy(offset > 0 ? -1 : 1);
    return;
  }
  state_.SetViewSize(size());
  state_.Wheel(offset, event->position().toPoint());
}

void ImageDisplayView::mousePressEvent(QMouseEvent* event) {
  state_.Press(event->position().toPoint());
  event->accept();
}

void ImageDisplayView::mouseDoubleClickEvent(QMouseEvent* event) {
  state_.Press(event->position().toPoint());
  event->accept();
  bitmap_ = QImage();
  state_.ClearImage();
  picture_ = Picture::kLoading;
  context_.hub()->ReturnFromPhotoDetail();
}

void ImageDisplayView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) state_.Drag(event->position().toPoint());
}

void ImageDisplayView::keyPressEvent(QKeyEvent* event) {
  event->accept();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: context_.hub()->ReturnFromPhotoDetail(); break;
    case Qt::Key_Space:
    case Qt::Key_Right: MoveBy(1); break;
    case Qt::Key_Left: MoveBy(-1); break;
    default: break;
  }
}

void ImageDisplayView::enterEvent(QEnterEvent* event) {
  if (!toolbar_shown_) SetToolbarShown(true);
}

void ImageDisplayView::leaveEvent(QEvent* event) {
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  QWidget* toolbar = toolbar_;
  if (under && (under == this || isAncestorOf(under) ||
                (toolbar && (under == toolbar || toolbar->isAncestorOf(under))))) {
    return;
  }
  SetToolbarShown(false);
}
