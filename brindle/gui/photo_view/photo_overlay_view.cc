/*
 * Builds the photo detail's overlay: a title on top, a thumbnail strip along the bottom and,
 * between them, a pane with the photo, its toolbar and a side panel opened by a tab. The
 * constructors tie these together through the photo view, which is handed the title, the toolbar
 * and the EXIF panel and takes the toolbar's commands. Zoom runs both ways: the slider sets the
 * zoom model's level, and the model moves the slider through an adapter. Showing the overlay saves
 * the window's state and goes full screen; clearing the photo and restoring the window wait for
 * the hide event, not for HideOverlay.
 */
#include "brindle/gui/photo_view/photo_overlay_view.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QHideEvent>
#include <QPainter>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/thumbnail_strip_view.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/photo_view_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"

namespace {

const int kTitleHeight = 30;
const int kStripHeight = 56;
const int kExifWidth = 176;
// Shared albums (this type and above) take no notes.
const int kFirstSharedCollectionType = 10;
// The slider's track image is a stretchable strip: the slider spans the room
// between the two separators.
const int kSliderWidth = 110;

// UI_TEXT_COUNT as |tooltip| means no tooltip, as the EXIF tabs use it.
BitmapButton* MakeButton(BrindleThemeProvider& theme, ButtonListener* listener,
                         const ThemeImage& image, UiTextId tooltip, QWidget* parent) {
  BitmapButton* button = new BitmapButton(theme, listener, image, parent);
  if (tooltip != UI_TEXT_COUNT) button->setToolTip(UiText(tooltip));
  // A click must not take the keyboard focus from the photo view, which handles the keys.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// |height| is that of the bar, not of the child: the child is centred in it and then lowered by
// child_drop. A child 20 high in a bar of 40 lands at y = 10 + child_drop.
void PlaceAtPreferred(QWidget* child, int x, int height) {
  const QSize size = child->sizeHint();
  child->setGeometry(x, (height - size.height()) / 2 + kPhotoToolbarStyle.child_drop, size.width(),
                     size.height());
}

}  // namespace

// --- PhotoTitleView ---

PhotoTitleView::PhotoTitleView(const PageContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      back_button_(
          MakeButton(*context.theme(), this, kPhotoViewBackButton, IDS_PHOTO_BACK_TO_ALBUM, this)),
      close_button_(
          MakeButton(*context.theme(), this, kPhotoViewCloseButton, IDS_PHOTO_CLOSE, this)),
      registration_(context.views(), VIEW_ID_PHOTO_TITLE, this) {}

PhotoTitleView::~PhotoTitleView() {}

// Keeps the ids, not the text: the painted title is looked up afresh at each paint, so a record
// that arrives later shows with the next repaint. The accessible name is taken once, here.
void PhotoTitleView::SetIds(const UniqueID& photo, const UniqueID& album) {
  photo_ = photo;
  album_ = album;
  has_ids_ = true;
  setAccessibleName(TitleText());
  update();
}

void PhotoTitleView::Clear() {
  photo_ = UniqueID::Unset();
  album_ = UniqueID::Unset();
  has_ids_ = false;
  setAccessibleName(QString());
  update();
}

// Puts the title together from whatever records are held; a missing one drops just its own part.
// An own album "Rome" with photo "a.jpg" gives the own-album text followed by "Rome - a.jpg"; with
// the album unknown only "a.jpg" is left. From type 10 on, the sharer's name and the shared suffix
// stand in front instead.
QString PhotoTitleView::TitleText() const {
  if (!has_ids_) return QString();
  QString text;
  if (!album_.IsUnset()) {
    const AlbumRecord* album = context_.data().albums()->FindAlbum(album_);
    if (album) {
      if (album->type >= kFirstSharedCollectionType)
        text = QString::fromStdWString(album->sharedFrom) + UiText(IDS_PHOTO_TITLE_SHARED_SUFFIX);
      else
        text = UiText(IDS_PHOTO_TITLE_OWN);
      text += QString::fromStdWString(album->name) + QStringLiteral(" - ");
    }
  }
  if (!photo_.IsUnset()) {
    if (const PhotoRecord* photo = context_.data().photos()->FindPhoto(photo_)) {
      text += QString::fromStdWString(photo->name);
    }
  }
  return text;
}

// Back and close do the same, so the sender is not looked at.
void PhotoTitleView::ButtonPressed(QAbstractButton* sender) {
  context_.hub()->ReturnFromPhotoDetail();
}

void PhotoTitleView::paintEvent(QPaintEvent* event) {
  if (!has_ids_) return;
  QPainter painter(this);
  const QFont& font = context_.theme()->GetDefaultBoldFont();
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(kPhotoTitleTextColor));
  const int font_height = QFontMetrics(font).height();
  // Names come from the service: drawn as plain text, shortened in the
  // middle when too long, so that the album and the end of the photo's
  // file name both stay.
  const QString shown =
      ElideToWidth(QFontMetrics(font), TitleText(), kPhotoTitleStyle.text_width, Qt::ElideMiddle);
  // Centred by the font's height and then lowered by text_drop: a font 16 high in the title's 30
  // gives y = 7 + text_drop.
  PaintText(
      &painter,
      QRect(kPhotoTitleStyle.text_x, (kTitleHeight - font_height) / 2 + kPhotoTitleStyle.text_drop,
            kPhotoTitleStyle.text_width, font_height),
      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The back button has a fixed place at the left, while the close button is measured from the right
// edge and so moves with the width.
void PhotoTitleView::resizeEvent(QResizeEvent* event) {
  back_button_->setGeometry(kPhotoTitleStyle.back);
  close_button_->setGeometry(width() - kPhotoTitleStyle.close_right, kPhotoTitleStyle.close_top,
                             kPhotoTitleStyle.close_width, kPhotoTitleStyle.close_height);
}

// --- ZoomSliderAdapter ---

void ZoomSliderAdapter::SetValue(int level) {
  slider_->SetValue(level);
  slider_->update();
}

void ZoomSliderAdapter::SetRange(int minimum, int maximum) { slider_->SetRange(minimum, maximum); }

// --- PhotoToolbarView ---

PhotoToolbarView::PhotoToolbarView(const PageContext& context, ImageDisplayView* image,
                                   QWidget* parent)
    : QWidget(parent),
      context_(context),
      image_(image),
      download_(
          MakeButton(*context.theme(), this, kPhotoViewDownloadButton, IDS_PHOTO_DOWNLOAD, this)),
      rotate_(MakeButton(*context.theme(), this, kPhotoViewRotateButton, IDS_PHOTO_ROTATE, this)),
      note_(MakeButton(*context.theme(), this, kPhotoViewNoteButton, IDS_PHOTO_ADD_NOTE, this)),
      slider_(new RangeScrollBar(*context_.theme(), true, this, this)),
      best_size_(
          MakeButton(*context.theme(), this, kPhotoViewBestSizeButton, IDS_PHOTO_BEST_SIZE, this)),
      actual_size_(MakeButton(*context.theme(), this, kPhotoViewActualSizeButton,
                              IDS_PHOTO_ACTUAL_SIZE, this)),
      adapter_(slider_),
      registration_(context.views(), VIEW_ID_PHOTO_TOOLBAR, this) {
  download_->setObjectName(QStringLiteral("photo.download"));
  rotate_->setObjectName(QStringLiteral("photo.rotate"));
  note_->setObjectName(QStringLiteral("photo.note"));
  slider_->SetThumbImage(kZoomSliderThumb);
  slider_->SetTrackImage(kZoomSliderTrack);
  slider_->setFocusPolicy(Qt::NoFocus);
  // The slider starts from the model's present range and level. The model then keeps a pointer to
  // adapter_, a member of this toolbar, which is why the destructor has to take it back.
  ZoomModel* zoom = image_->zoom_model();
  int minimum = 0;
  int maximum = 0;
  zoom->GetLevelRange(&minimum, &maximum);
  adapter_.SetRange(minimum, maximum);
  adapter_.SetValue(zoom->GetLevel());
  zoom->set_observer(&adapter_);
}

PhotoToolbarView::~PhotoToolbarView() {
  // The photo view may be gone already (a sibling destroyed first).
  if (image_) image_->zoom_model()->set_observer(nullptr);
}

// The note button follows the album's type: a held record of type 9 enables it, type 10 or a
// missing record disables it.
void PhotoToolbarView::SetAlbum(const UniqueID& album) {
  if (album == album_) return;
  album_ = album;
  const AlbumRecord* record = context_.data().albums()->FindAlbum(album);
  // An album not known is not taken as the user's own.
  note_->setEnabled(record && record->type < kFirstSharedCollectionType);
}

void PhotoToolbarView::ButtonPressed(QAbstractButton* sender) {
  if (!image_) return;
  if (sender == download_)
    image_->DownloadPhoto();
  else if (sender == rotate_)
    image_->Rotate();
  else if (sender == note_)
    image_->OpenNoteDialog();
  else if (sender == best_size_)
    image_->SetFitMode(ImageDisplayView::kBestSize);
  else if (sender == actual_size_)
    image_->SetFitMode(ImageDisplayView::kActualSize);
}

// |value| is a level of the zoom model, the same unit the adapter writes to the slider, so nothing
// is converted in either direction.
void PhotoToolbarView::OnRangeValueChanged(RangeScrollBar* sender, int value) {
  if (image_) image_->zoom_model()->SetLevel(value);
}

// Centres a block 350 wide: a toolbar of 800 gives 225. One narrower than 350 gives 0, so that the
// first buttons stay in view and the row runs out at the right.
int PhotoToolbarView::LeftEdge() const { return std::max((width() - 350) / 2, 0); }

void PhotoToolbarView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kPhotoToolbarBackground));
  BrindleThemeProvider* theme = context_.theme();
  // Layout() counts from the same edge, which keeps the separators in place among the controls at
  // every width. In a toolbar of 800 they are drawn at 225 + 125 = 350 and 225 + 262 = 487. Moving
  // a control there means checking these offsets too.
  const int x0 = LeftEdge();
  if (const QImage* left = theme->GetImage(kPhotoToolbarSeparatorLeft))
    DrawThemeImage(*theme, &painter, QPoint(x0 + 125, (height() - left->height()) / 2), *left);
  if (const QImage* right = theme->GetImage(kPhotoToolbarSeparatorRight))
    DrawThemeImage(*theme, &painter, QPoint(x0 + 262, (height() - right->height()) / 2), *right);
}

void PhotoToolbarView::resizeEvent(QResizeEvent* event) { Layout(); }

void PhotoToolbarView::Layout() {
  const int h = height();
  const int x0 = LeftEdge();
  const int download = download_->sizeHint().width();
  const int rotate = rotate_->sizeHint().width();
  // The three buttons stand 3 pixels apart: with widths of 30 and 28 they start at x0, x0 + 33 and
  // x0 + 64.
  PlaceAtPreferred(download_, x0, h);
  PlaceAtPreferred(rotate_, x0 + download + 3, h);
  PlaceAtPreferred(note_, x0 + download + rotate + 6, h);
  const int slider_height = slider_->sizeHint().height();
  slider_->setGeometry(x0 + kPhotoToolbarStyle.slider_x,
                       (h - slider_height) / 2 + kPhotoToolbarStyle.child_drop, kSliderWidth,
                       slider_height);
  const int best_x = x0 + kSliderWidth + 190;
  PlaceAtPreferred(best_size_, best_x, h);
  // Read back only after best size has been placed: actual size takes its y and its size from it
  // and touches its right side, whatever its own size hint says.
  const QRect best = best_size_->geometry();
  actual_size_->setGeometry(best_x + best.width(), best.y(), best.width(), best.height());
}

// The toolbar lies over the photo, so moving from it onto the photo, or onto one of its own
// controls, must not hide it. Outside the application's windows widgetAt() gives null and the
// toolbar goes.
void PhotoToolbarView::leaveEvent(QEvent* event) {
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  if (under && (under == image_ || under == this || isAncestorOf(under))) return;
  image_->SetToolbarShown(false);
}

// --- PhotoPaneView ---

PhotoPaneView::PhotoPaneView(const PageContext& context, QWidget* parent)
    : QWidget(parent),
      image_(new ImageDisplayView(context, this)),
      exif_(new ExifSideView(context, this)),
      close_tab_(MakeButton(*context.theme(), this, kExifCloseTab, UI_TEXT_COUNT, this)),
      open_tab_(MakeButton(*context.theme(), this, kExifOpenTab, UI_TEXT_COUNT, this)),
      toolbar_(new PhotoToolbarView(context, image_, this)) {
  // The toolbar is built with the photo view as an argument, so the photo view can be told of it
  // only now.
  image_->set_toolbar(toolbar_);
  image_->set_exif_panel(exif_->panel());
  // The pane starts with the panel closed, so of the two tabs only the open one shows.
  exif_->hide();
  close_tab_->hide();
  open_tab_->setObjectName(QStringLiteral("photo.exif.open"));
  close_tab_->setObjectName(QStringLiteral("photo.exif.close"));
}

PhotoPaneView::~PhotoPaneView() {}

// Any sender but the open tab closes the panel. The visibility is set before Layout(), which reads
// it to divide the width.
void PhotoPaneView::ButtonPressed(QAbstractButton* sender) {
  const bool open = sender == open_tab_;
  open_tab_->setVisible(!open);
  close_tab_->setVisible(open);
  exif_->setVisible(open);
  Layout();
  update();
}

void PhotoPaneView::Layout() {
  const int w = width();
  const int h = height();
  open_tab_->setGeometry(w - kPhotoPaneStyle.open_tab_right, kPhotoPaneStyle.tab_top,
                         kPhotoPaneStyle.tab_width, kPhotoPaneStyle.tab_height);
  close_tab_->setGeometry(w - kPhotoPaneStyle.close_tab_right, kPhotoPaneStyle.tab_top,
                          kPhotoPaneStyle.tab_width, kPhotoPaneStyle.tab_height);
  // Full width is the default; the branch with the panel open narrows it again.
  toolbar_->setGeometry(0, h - kPhotoPaneStyle.toolbar_height, w, kPhotoPaneStyle.toolbar_height);
  if (w <= 2) return;
  // isVisibleTo() tells whether the panel is open even while the overlay itself is hidden, so a
  // layout made then is right too. At a width of 277 or less an open panel gets no width and the
  // photo takes the room.
  if (w > 277 && exif_->isVisibleTo(this)) {
    image_->setGeometry(kPhotoPaneStyle.image_x, 0, w - kPhotoPaneStyle.image_width_slack_with_exif,
                        h);
    exif_->setGeometry(w - kPhotoPaneStyle.exif_right, 0, kExifWidth, h);
    // The toolbar is the photo's: it lies over the photo only, never over
    // the panel's last rows, its buttons centred under the photo.
    toolbar_->setGeometry(0, h - kPhotoPaneStyle.toolbar_height, w - kPhotoPaneStyle.exif_right,
                          kPhotoPaneStyle.toolbar_height);
  } else {
    image_->setGeometry(kPhotoPaneStyle.image_x, 0, w - kPhotoPaneStyle.image_width_slack, h);
    exif_->setGeometry(w, 0, 0, h);
  }
}

void PhotoPaneView::resizeEvent(QResizeEvent* event) { Layout(); }

// --- PhotoOverlayView ---

PhotoOverlayView::PhotoOverlayView(const PageContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      title_(new PhotoTitleView(context_, this)),
      pane_(new PhotoPaneView(context_, this)),
      strip_(new ThumbnailStripView(context_, this)),
      registration_(context.views(), VIEW_ID_PHOTO_OVERLAY, this) {
  // The title and the strip belong to the overlay and the photo view to the pane, so this is where
  // they can be joined.
  pane_->image()->set_title(title_);
  strip_->set_image_view(pane_->image());
  // Mouse events only while shown.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

PhotoOverlayView::~PhotoOverlayView() {}

void PhotoOverlayView::ShowOverlay() {
  shown_ = true;
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  context_.hub()->HideMainPanes();
  // The keyboard steps through the photos, so the photo view needs the focus.
  pane_->image()->setFocus(Qt::OtherFocusReason);
  QWidget* top = window();
  // A window already full screen is not saved, so hiding the overlay leaves it as it is, and a
  // second call does not overwrite the state saved by the first.
  if (top && top != this && !top->isFullScreen()) {
    saved_state_ = top->windowState();
    saved_geometry_ = top->geometry();
    window_saved_ = true;
    top->showFullScreen();
  }
}

// Hands the closing to the hub; the photo and the window's state are dealt with in hideEvent().
void PhotoOverlayView::HideOverlay() {
  shown_ = false;
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  context_.hub()->ClosePhotoDetail();
}

// Both pointers must be valid. Once hideEvent() has cleared the photo view, the ids returned are
// the reset ones.
void PhotoOverlayView::GetCurrentPhoto(UniqueID* album, UniqueID* photo) {
  *album = pane_->image()->album();
  *photo = pane_->image()->photo();
}

void PhotoOverlayView::hideEvent(QHideEvent* event) {
  // A minimised window hides its children spontaneously: nothing is reset.
  if (event->spontaneous()) return;
  strip_->Clear();
  pane_->image()->Clear();
  RestoreWindow();
}

void PhotoOverlayView::RestoreWindow() {
  if (!window_saved_) return;
  // Each saved state is used once; a later hide without a new save leaves the window alone.
  window_saved_ = false;
  QWidget* top = window();
  if (!top || top == this) return;
  top->setWindowState(saved_state_ & ~Qt::WindowFullScreen);
  // For a maximised window the saved rectangle is the maximised one, so setting it would put that
  // in place of the window's normal size; the state alone is enough.
  if (!(saved_state_ & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    top->setGeometry(saved_geometry_);
}

void PhotoOverlayView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const int h = height();
  // The page ends where the strip begins, so the two pictures meet without overlapping. An image
  // the theme does not have leaves its part unpainted.
  if (const QImage* page = context_.theme()->GetImage(kPageBackground))
    PaintNinePart(*context_.theme(), &painter, *page, QRect(0, 0, width(), h - kStripHeight),
                  QMargins(25, 42, 25, 15), true);
  if (const QImage* band = context_.theme()->GetImage(kPhotoOverlayBottomBand))
    DrawThemeImage(*context_.theme(), &painter, QRect(0, h - kStripHeight, width(), kStripHeight),
                   *band);
}

void PhotoOverlayView::resizeEvent(QResizeEvent* event) {
  const int w = width();
  const int h = height();
  title_->setGeometry(0, 0, w, kTitleHeight);
  // The title and the strip keep their heights and the pane takes the rest: of 1080 it gets 1080 -
  // 30 - 56 = 994, from y = 30 down to the strip at 1024.
  pane_->setGeometry(0, kTitleHeight, w, h - kTitleHeight - kStripHeight);
  strip_->setGeometry(0, h - kStripHeight, w, kStripHeight);
}
