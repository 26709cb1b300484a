#include "brindle/gui/albums/photo_list_page.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMetaObject>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include "base/logging.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/albums/title_views.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/remark_view.h"
#include "brindle/gui/dialogs/share_dlg.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/list/flow_container_view.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/workflow_controller.h"
#include "core/protobuf_clipboard_format.h"

namespace {

const int kSharedToolbarOffset = 170;
const int kSharedToolbarWidth = 190;
const int kOwnToolbarOffset = 290;
const int kOwnToolbarWidth = 315;
const int kTitleGap = 71;
const int kOwnEmptyTipOffset = 50;
const int kSharedEmptyTipOffset = 30;

UiTextId MenuText(int command) {
  switch (command) {
    case PHOTO_MENU_OPEN:
      return IDS_ALBUMS_OPEN;
    case PHOTO_MENU_DOWNLOAD:
      return IDS_ALBUMS_DOWNLOAD;
    case PHOTO_MENU_NOTE:
      return IDS_PHOTOS_NOTE;
    case PHOTO_MENU_DELETE:
      return IDS_ALBUMS_DELETE;
    case PHOTO_MENU_ADD_PHOTO:
      return IDS_ALBUMS_ADD_PHOTO;
    case PHOTO_MENU_REFUSE:
      return IDS_ALBUMS_REFUSE;
    default:
      return IDS_PHOTOS_SELECT_ALL;
  }
}

AlbumsModel* Albums() {
  return GuiDataManager::GetInstance()->GetAlbumsModel();
}

PhotosModel* Photos() {
  return GuiDataManager::GetInstance()->GetPhotosModel();
}

ThumbCache* Thumbs() {
  return GuiDataManager::GetInstance()->GetThumbCache();
}

// A toolbar button made again after the album changed kind keeps the
// button's own font.
void RefitToolbarButton(ButtonListener* listener, BitmapButton** button, UiTextId text,
                        const ThemeImage& icon) {
  if (!*button)
    *button = new BitmapButton(listener, kPhotoListButton);
  (*button)->SetText(UiText(text));
  (*button)->SetTextColor(kPageButtonTextColor);
  (*button)->SetIcon(icon);
}

void DropButton(BitmapButton** button) {
  if (!*button)
    return;
  (*button)->hide();
  (*button)->setParent(nullptr);
  (*button)->deleteLater();
  *button = nullptr;
}

}  // namespace

std::vector<int> GetPhotoMenuCommands(bool shared, bool on_photo) {
  if (shared) {
    if (on_photo)
      return {PHOTO_MENU_OPEN, PHOTO_MENU_DOWNLOAD};
    return {PHOTO_MENU_REFUSE, PHOTO_MENU_SELECT_ALL};
  }
  if (on_photo)
    return {PHOTO_MENU_OPEN, PHOTO_MENU_DOWNLOAD, PHOTO_MENU_NOTE, PHOTO_MENU_DELETE};
  return {PHOTO_MENU_ADD_PHOTO, PHOTO_MENU_SELECT_ALL};
}

PhotoButtonStates GetPhotoButtonStates(int selected, bool shared, bool other_album,
                                       bool remove_now) {
  PhotoButtonStates states;
  states.download = selected > 0;
  if (selected > 0)
    states.remove = other_album ? remove_now : true;
  else
    states.remove = shared && !other_album;
  return states;
}

QString GetPhotoCountText(int photos, bool shared, bool other_album, const AlbumRecord* record) {
  if (shared && !other_album && record)
    return UiText(IDS_PHOTOS_COUNT_SHARED).arg(photos).arg(record->shareCount);
  return UiText(IDS_PHOTOS_COUNT).arg(photos);
}

std::vector<int> GetPlacesAround(int first, int last, int count, int reach) {
  std::vector<int> places;
  first = std::clamp(first, 0, count);
  last = std::clamp(last, first, count);
  for (int distance = 1; distance <= reach; ++distance) {
    const int below = last - 1 + distance;
    const int above = first - distance;
    if (below >= count && above < 0)
      break;
    if (below < count)
      places.push_back(below);
    if (above >= 0)
      places.push_back(above);
  }
  return places;
}

// PhotoListPage ----------------------------------------------------------------

PhotoListPage::PhotoListPage() : menu_runner_(&RunPageMenu) {
  setFocusPolicy(Qt::StrongFocus);
  Thumbs()->AddObserver(this);
  Albums()->AddObserver(this);
  Albums()->AddAlbumPhotosObserver(this);
  Photos()->AddObserver(this);
}

PhotoListPage::~PhotoListPage() {
  Thumbs()->SetShownPhotos(this, {});
  Albums()->RemoveObserver(this);
  Albums()->RemoveAlbumPhotosObserver(this);
  Thumbs()->RemoveObserver(this);
  Photos()->RemoveObserver(this);
  // The items give the hover bar back before it goes; no tile is made for
  // a page being destroyed.
  if (list_) {
    list_->SetItemFactory(nullptr);
    list_->DeleteAllItems();
  }
  hover_bar_.reset();
  delete empty_tip_;
}

PhotoGridItem* PhotoListPage::GetItem(int index) const {
  return list_ ? static_cast<PhotoGridItem*>(list_->GetItemAt(index)) : nullptr;
}

bool PhotoListPage::event(QEvent* event) {
  // Built once the page is in a view tree (the navigator's host).
  if (IsPageBuildEvent(this, event, built_))
    BuildChildren();
  // What the cache retries is what a user sees.
  if (event->type() == QEvent::Hide)
    Thumbs()->SetShownPhotos(this, {});
  else if (event->type() == QEvent::Show)
    ScheduleVisibleUpdate();
  return QWidget::event(event);
}

void PhotoListPage::BuildChildren() {
  if (built_)
    return;
  built_ = true;
  back_button_ = MakeBackHomeButton(this, this);

  list_ = MakePageGrid(this, this, this, &scroll_view_);
  list_->SetItemFactory(this);
  // Scrolling moves the list; a new width or length resizes it.
  list_->installEventFilter(this);
  scroll_view_->viewport()->installEventFilter(this);

  title_view_ = new PhotoListTitleView(this);
  title_view_->SetFont(PageDefaultFont());

  if (!shared_with_me_) {
    add_photo_button_ =
        MakeToolbarButton(this, kPageButton, IDS_ALBUMS_ADD_PHOTO, kToolbarAddIcon, true);
    download_button_ =
        MakeToolbarButton(this, kPageButton, IDS_ALBUMS_DOWNLOAD, kToolbarDownloadIcon, false);
    delete_button_ =
        MakeToolbarButton(this, kPageButton, IDS_ALBUMS_DELETE, kToolbarDeleteIcon, false);
    share_button_ =
        MakeToolbarButton(this, kPageButton, IDS_ALBUMS_SHARE, kToolbarShareIcon, true);
  } else {
    download_button_ =
        MakeToolbarButton(this, kPageButton, IDS_ALBUMS_DOWNLOAD, kToolbarDownloadIcon, false);
    delete_button_ =
        MakeToolbarButton(this, kPageButton, IDS_ALBUMS_REFUSE, kToolbarDeleteIcon, true);
  }
  toolbar_ = new FlowContainerView(this);
  if (add_photo_button_) {
    toolbar_->AddChildView(add_photo_button_);
    toolbar_->AddChildView(share_button_);
  }
  toolbar_->AddChildView(download_button_);
  toolbar_->AddChildView(delete_button_);

  hover_bar_ = std::make_unique<ButtonStripView>();
  hover_rotate_button_ = new BitmapButton(this, kPhotoHoverRotateButton);
  hover_rotate_button_->setToolTip(UiText(IDS_PHOTO_ROTATE));
  hover_note_button_ = new BitmapButton(this, kPhotoHoverNoteButton);
  hover_note_button_->setToolTip(UiText(IDS_PHOTO_ADD_NOTE));
  hover_cover_button_ = new BitmapButton(this, kPhotoHoverCoverButton);
  hover_cover_button_->setToolTip(UiText(IDS_PHOTOS_SET_COVER));
  hover_bar_->AddButton(hover_rotate_button_);
  hover_bar_->AddButton(hover_note_button_);
  hover_bar_->AddButton(hover_cover_button_);

  // An album set before the page was built.
  if (album_id_.IsValid())
    UpdateTitle();
  Layout();
  LoadPhotoIds();
}

void PhotoListPage::Layout() {
  if (!built_)
    return;
  const int W = width();
  const int H = height();
  back_button_->setGeometry(QRect(QPoint(0, 0), back_button_->sizeHint()));
  const int offset = shared_with_me_ ? kSharedToolbarOffset : kOwnToolbarOffset;
  const int toolbar_width = shared_with_me_ ? kSharedToolbarWidth : kOwnToolbarWidth;
  toolbar_->setGeometry(W - offset, 0, toolbar_width, toolbar_->height());
  title_view_->setGeometry(back_button_->width() + 5, 1,
                           std::max(0, W - toolbar_width - kTitleGap), 24);
  toolbar_->Layout();
  toolbar_->resize(toolbar_->GetPreferredSize());
  const int b = toolbar_->geometry().bottom() + 1;
  scroll_view_->SetBounds(QRect(0, b, W, std::max(0, H - b)));
  if (empty_tip_)
    empty_tip_->setGeometry(scroll_view_->geometry());
}

void PhotoListPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void PhotoListPage::paintEvent(QPaintEvent* event) {
  PaintPageBackground(this);
}

// The album ---------------------------------------------------------------------

void PhotoListPage::SetParams(const NavigationParams* params) {
  UniqueID album;
  params->GetUniqueID(kAlbumParamKey, &album);
  album_id_ = album;
  CHECK(album_id_.IsValid());
  AlbumsModel* albums = Albums();
  const AlbumRecord* record = albums ? albums->FindAlbum(album_id_) : nullptr;
  if (record)
    SetAlbum(*record, record->sharedFrom);
  else
    SetAlbum(AlbumRecord(), std::wstring());
}

void PhotoListPage::SetAlbum(const AlbumRecord& record, const std::wstring& owner_name) {
  owner_name_ = owner_name;
  album_id_ = record.id;
  album_name_ = record.name;
  shared_with_me_ = record.type >= Protobuf::LINKED_IN;
  other_album_ = record.type == Protobuf::FROM_QUE_LORA;
  UpdateTitle();
  if (toolbar_)
    UpdateToolbarButtons();
  if (list_) {
    list_->DeleteAllItems();
    scroll_view_->ScrollContentsRegionToBeVisible(QRect(0, 0, 10, 10));
    LoadPhotoIds();
    Layout();
  }
}

void PhotoListPage::UpdateTitle() {
  if (!title_view_)
    return;
  if (!shared_with_me_) {
    title_view_->set_mode(1);
    title_view_->albums_link()->setText(UiText(IDS_ALBUM_TITLE_MINE));
  } else if (other_album_) {
    title_view_->set_mode(2);
    title_view_->albums_link()->setText(UiText(IDS_PHOTOS_TITLE_OTHERS));
  } else {
    title_view_->set_mode(3);
    title_view_->albums_link()->setText(UiText(IDS_ALBUM_TITLE_FRIENDS));
    title_view_->set_owner_name(owner_name_);
    title_view_->owner_link()->setText(QString::fromStdWString(owner_name_) +
                                       UiText(IDS_ALBUM_TITLE_OWNER_SUFFIX));
  }
  title_view_->album_name_label()->SetText(QString::fromStdWString(album_name_));
  title_view_->Layout();
}

void PhotoListPage::UpdateToolbarButtons() {
  for (BitmapButton* button : {add_photo_button_, share_button_, download_button_, delete_button_}) {
    if (button)
      button->setParent(nullptr);
  }
  if (shared_with_me_) {
    DropButton(&add_photo_button_);
    DropButton(&share_button_);
    RefitToolbarButton(this, &download_button_, IDS_ALBUMS_DOWNLOAD, kToolbarDownloadIcon);
    download_button_->setEnabled(false);
    toolbar_->AddChildView(download_button_);
    RefitToolbarButton(this, &delete_button_, IDS_ALBUMS_REFUSE, kToolbarDeleteIcon);
    delete_button_->setEnabled(true);
  } else {
    RefitToolbarButton(this, &add_photo_button_, IDS_ALBUMS_ADD_PHOTO, kToolbarAddIcon);
    toolbar_->AddChildView(add_photo_button_);
    RefitToolbarButton(this, &share_button_, IDS_ALBUMS_SHARE, kToolbarShareIcon);
    toolbar_->AddChildView(share_button_);
    RefitToolbarButton(this, &download_button_, IDS_ALBUMS_DOWNLOAD, kToolbarDownloadIcon);
    download_button_->setEnabled(false);
    toolbar_->AddChildView(download_button_);
    RefitToolbarButton(this, &delete_button_, IDS_ALBUMS_DELETE, kToolbarDeleteIcon);
    delete_button_->setEnabled(false);
  }
  toolbar_->AddChildView(delete_button_);
}

void PhotoListPage::LoadPhotoIds() {
  if (!album_id_.IsValid())
    return;
  photo_ids_.Clear();
  // Loaded already: read in place now; else the model's event fills the
  // page.
  if (Albums()->GetAlbumPhotoIds(album_id_, nullptr))
    ShowAlbumPhotos();
  UpdateCountAndEmptyTip();
}

void PhotoListPage::ShowAlbumPhotos() {
  const AlbumRecord* record = Albums()->FindAlbum(album_id_);
  if (record)
    photo_ids_.Assign(record->GetPhotoIdVector());
  else
    photo_ids_.Clear();
  FillList();
  UpdateCountAndEmptyTip();
}

PhotoGridItem* PhotoListPage::MakeItem(const UniqueID& photo, const std::wstring* name) {
  PhotoGridItem* item = new PhotoGridItem(shared_with_me_ ? nullptr : hover_bar_.get(), this);
  if (name)
    item->SetName(*name);
  item->SetAlbumId(album_id_);
  item->SetPhotoId(photo);
  return item;
}

void PhotoListPage::FillList() {
  if (!list_ || !album_id_.IsValid())
    return;
  list_->DeleteAllItems();
  UpdateButtons();
  PhotosModel* photos = Photos();
  for (const UniqueID& photo : photo_ids_.ids()) {
    // A name not known yet is asked for (the requests of this turn go out
    // together) and arrives through OnPhotoAdded.
    const PhotoRecord* record = photos->FindPhoto(photo);
    if (!record || !record->photo.get())
      photos->RequestPhoto(photo);
  }
  // The tiles are made by CreateItem when they come near the view.
  list_->AddLazyItems(photo_ids_.size(), PhotoGridItem::GetTileSize());
  list_->FlushLayout();
  UpdateVisibleThumbnails();
}

ListItem* PhotoListPage::CreateItem(int index) {
  if (index < 0 || index >= photo_ids_.size())
    return nullptr;
  const UniqueID& photo = photo_ids_.at(index);
  const PhotoRecord* record = Photos()->FindPhoto(photo);
  return MakeItem(photo, record ? &record->name : nullptr);
}

bool PhotoListPage::ReuseItem(ListItem* item, int index) {
  PhotoGridItem* tile = qobject_cast<PhotoGridItem*>(item);
  if (!tile || index < 0 || index >= photo_ids_.size())
    return false;
  const UniqueID& photo = photo_ids_.at(index);
  const PhotoRecord* record = Photos()->FindPhoto(photo);
  tile->SetName(record ? record->name : std::wstring());
  tile->SetAlbumId(album_id_);
  tile->SetPhotoId(photo);
  tile->ThumbnailChanged();
  return true;
}

void PhotoListPage::UpdateButtons() {
  if (!built_)
    return;
  const int selected = list_ ? static_cast<int>(list_->selection().size()) : 0;
  const PhotoButtonStates states = GetPhotoButtonStates(selected, shared_with_me_, other_album_,
                                                        delete_button_->isEnabled());
  download_button_->setEnabled(states.download);
  delete_button_->setEnabled(states.remove);
}

void PhotoListPage::UpdateCount() {
  if (!title_view_)
    return;
  const AlbumRecord* record = Albums()->FindAlbum(album_id_);
  title_view_->count_label()->SetText(
      GetPhotoCountText(photo_ids_.size(), shared_with_me_, other_album_, record));
  title_view_->Layout();
}

void PhotoListPage::UpdateCountAndEmptyTip() {
  if (!title_view_)
    return;
  UpdateCount();
  delete empty_tip_;
  empty_tip_ = nullptr;
  if (!photo_ids_.empty())
    return;
  const QRect bounds = scroll_view_ ? scroll_view_->geometry() : QRect(0, 0, 1, 1);
  empty_tip_ = CreateEmptyTipView(
      this, bounds.x(), bounds.y(), bounds.width(), bounds.height(), kEmptyPhotosPicture, this,
      shared_with_me_ ? kNoThemeImage : kEmptyTipLinkButton, kEmptyTipUploadIcon,
      UiText(IDS_PHOTOS_EMPTY_LINK), UiText(IDS_PHOTOS_EMPTY),
      shared_with_me_ ? kSharedEmptyTipOffset : kOwnEmptyTipOffset, nullptr);
}

void PhotoListPage::UpdateVisibleThumbnails() {
  if (!list_ || !album_id_.IsValid() || list_->layout_pending())
    return;
  const ListGeometry& geometry = list_->list_layout()->geometry();
  const int count = photo_ids_.size();
  if (geometry.entry_count() != count || list_->GetItemCount() != count)
    return;
  // The part of the list the viewport shows.
  QWidget* viewport = scroll_view_->viewport();
  const QRect shown =
      QRect(list_->mapFrom(viewport, QPoint(0, 0)), viewport->size()) & list_->rect();
  if (shown.isEmpty())
    return;
  int first = 0;
  int last = 0;
  geometry.EntriesInBand(shown.top(), shown.bottom() + 1, &first, &last);
  std::vector<UniqueID> visible;
  visible.reserve(std::max(0, last - first));
  for (int i = first; i < last; ++i)
    visible.push_back(photo_ids_.at(i));
  // A page of rows above and below.
  std::vector<UniqueID> around;
  const int reach = std::max(last - first, list_->GetColumnCount());
  for (int i : GetPlacesAround(first, last, count, reach))
    around.push_back(photo_ids_.at(i));
  Thumbs()->SetVisiblePhotos(album_id_, visible, around);
  Thumbs()->SetShownPhotos(this, isVisible() ? visible : std::vector<UniqueID>());
}

void PhotoListPage::ScheduleVisibleUpdate() {
  if (visible_update_posted_)
    return;
  visible_update_posted_ = true;
  // Runs after the list's own layout of this turn, posted before it.
  QMetaObject::invokeMethod(
      this,
      [this]() {
        visible_update_posted_ = false;
        UpdateVisibleThumbnails();
      },
      Qt::QueuedConnection);
}

void PhotoListPage::RefreshPhoto(const UniqueID& photo) {
  PhotoGridItem* item = GetItem(IndexOf(photo));
  if (!item)
    return;
  if (const PhotoRecord* record = Photos()->FindPhoto(photo))
    item->SetName(record->name);
  item->ThumbnailChanged();
}

void PhotoListPage::RepaintThumbnail(const UniqueID& photo) {
  if (PhotoGridItem* item = GetItem(IndexOf(photo)))
    item->ThumbnailChanged();
}

bool PhotoListPage::LocatePhoto(const UniqueID& photo) {
  const int index = IndexOf(photo);
  if (index < 0 || !list_ || index >= list_->GetItemCount())
    return false;
  list_->ClearSelection();
  list_->SetItemSelected(index, true);
  list_->FlushLayout();
  list_->EnsureItemVisible(index);
  return true;
}

// Commands ------------------------------------------------------------------------

UniqueID PhotoListPage::HotPhoto() const {
  const int index = list_ ? list_->GetHotItemIndex() : -1;
  return index >= 0 && index < photo_ids_.size() ? photo_ids_.at(index) : UniqueID();
}

std::vector<UniqueID> PhotoListPage::SelectedPhotoIds() const {
  std::vector<UniqueID> photos;
  if (!list_)
    return photos;
  for (int index : list_->selection()) {
    if (index < photo_ids_.size())
      photos.push_back(photo_ids_.at(index));
  }
  return photos;
}

void PhotoListPage::ShowSelectedPhoto() {
  const std::vector<UniqueID> photos = SelectedPhotoIds();
  if (photos.empty())
    return;
  if (WorkflowController* controller = WorkflowController::GetInstance())
    controller->ShowPhoto(album_id_, photos.front());
}

void PhotoListPage::ExportSelectedPhotos() {
  const std::vector<UniqueID> photos = SelectedPhotoIds();
  if (photos.empty())
    return;
  if (WorkflowController* controller = WorkflowController::GetInstance())
    controller->ExportPhotos(photos);
}

void PhotoListPage::DeleteSelectedPhotos() {
  if (!list_ || list_->selection().empty())
    return;
  QStringList names;
  for (const UniqueID& photo : SelectedPhotoIds()) {
    if (const PhotoRecord* record = Photos()->FindPhoto(photo))
      names << QString::fromStdWString(record->GetName());
  }
  MainUIHub::GetInstance()->ShowConfirm(
      UiText(IDS_ALBUMS_DELETE), ConfirmSubject(names, IDS_CONFIRM_SUBJECT_PHOTOS),
      UiText(IDS_PHOTOS_DELETE_TEXT),
      NewWeakCallback(weak_factory_.GetWeakPtr(), &PhotoListPage::OnDeleteConfirmed));
}

void PhotoListPage::OnDeleteConfirmed(bool ok) {
  // The selection as it is now; the items go when the model reports the
  // removals.
  const std::vector<UniqueID> photos = ok ? SelectedPhotoIds() : std::vector<UniqueID>();
  if (!photos.empty())
    Albums()->DeletePhotosFromAlbum(album_id_, photos);
}

void PhotoListPage::RemoveSharedAlbum() {
  QStringList names;
  if (const AlbumRecord* album = Albums()->FindAlbum(album_id_))
    names << QString::fromStdWString(album->name);
  MainUIHub::GetInstance()->ShowConfirm(
      UiText(IDS_PHOTOS_REFUSE_TITLE), ConfirmSubject(names, IDS_CONFIRM_SUBJECT_ALBUMS),
      UiText(IDS_PHOTOS_REFUSE_TEXT),
      NewWeakCallback(weak_factory_.GetWeakPtr(), &PhotoListPage::OnRefuseConfirmed));
}

void PhotoListPage::OnRefuseConfirmed(bool ok) {
  if (ok)
    Albums()->DenySharedAlbum(album_id_);
}

void PhotoListPage::ImportPhotos() {
  if (WorkflowController* controller = WorkflowController::GetInstance())
    controller->ImportPhotos(album_id_);
}

void PhotoListPage::ShareAlbum() {
  ShareDlg* dialog = new ShareDlg();
  dialog->SetAlbum(album_id_);
  MainUIHub::GetInstance()->ShowDialog(dialog);
}

void PhotoListPage::EditNoteOfHotPhoto() {
  const UniqueID photo = HotPhoto();
  if (photo.IsUnset())
    return;
  const QImage thumbnail = Thumbs()->GetPhotoThumbnail(album_id_, photo, false);
  MainUIHub::GetInstance()->ShowDialog(new RemarkDialog(photo, thumbnail));
}

void PhotoListPage::RotateHotPhoto() {
  const UniqueID photo = HotPhoto();
  if (!photo.IsUnset())
    Thumbs()->StartRotateThumbnail(photo, 270);
}

void PhotoListPage::SetHotPhotoAsCover() {
  const UniqueID photo = HotPhoto();
  if (!photo.IsUnset())
    Albums()->ChangeAlbumCover(album_id_, photo);
}

void PhotoListPage::ExecuteCommand(int command) {
  switch (command) {
    case PHOTO_MENU_OPEN:
      ShowSelectedPhoto();
      break;
    case PHOTO_MENU_DOWNLOAD:
      ExportSelectedPhotos();
      break;
    case PHOTO_MENU_NOTE:
      EditNoteOfHotPhoto();
      break;
    case PHOTO_MENU_DELETE:
      DeleteSelectedPhotos();
      break;
    case PHOTO_MENU_ADD_PHOTO:
      ImportPhotos();
      break;
    case PHOTO_MENU_REFUSE:
      RemoveSharedAlbum();
      break;
    case PHOTO_MENU_SELECT_ALL:
      if (list_)
        list_->SelectAll();
      UpdateButtons();
      break;
    default:
      break;
  }
}

void PhotoListPage::RunContextMenu(const QPoint& screen_point, bool on_photo) {
  QMenu menu(this);
  for (int command : GetPhotoMenuCommands(shared_with_me_, on_photo))
    menu.addAction(UiText(MenuText(command)))->setData(command);
  base::WeakPtr<PhotoListPage> alive = weak_factory_.GetWeakPtr();
  const int chosen = menu_runner_(&menu, screen_point);
  if (alive && chosen)
    ExecuteCommand(chosen);
}

// Events --------------------------------------------------------------------------

void PhotoListPage::ButtonPressed(QAbstractButton* sender) {
  if (sender == back_button_) {
    PageNavigator::GetInstance()->NavigateTo(kHomePageId);
  } else if ((add_photo_button_ && sender == add_photo_button_) ||
             (empty_tip_ && sender == empty_tip_->link_button())) {
    ImportPhotos();
  } else if (share_button_ && sender == share_button_) {
    ShareAlbum();
  } else if (sender == download_button_) {
    ExportSelectedPhotos();
  } else if (sender == delete_button_) {
    if (shared_with_me_)
      RemoveSharedAlbum();
    else
      DeleteSelectedPhotos();
  } else if (sender == hover_rotate_button_) {
    RotateHotPhoto();
  } else if (sender == hover_note_button_) {
    EditNoteOfHotPhoto();
  } else if (sender == hover_cover_button_) {
    SetHotPhotoAsCover();
  }
}

void PhotoListPage::OnSelectionChanged(ListCtrl* sender) {
  CHECK(sender == list_);
  UpdateButtons();
}

void PhotoListPage::ShowContextMenu(int index, const QPoint& point) {
  RunContextMenu(list_->mapToGlobal(point), true);
}

bool PhotoListPage::OnItemDoubleClicked(int index) {
  ShowSelectedPhoto();
  return true;
}

bool PhotoListPage::CanDrag() {
  return list_ && !list_->selection().empty();
}

void PhotoListPage::WriteDragData(QMimeData* data) {
  Protobuf::CollectionPhotoList message;
  for (const UniqueID& photo : SelectedPhotoIds())
    message.add_photo_ids(photo.ToBytes());
  message.set_collection_id(album_id_.ToBytes());
  const std::string bytes = WritePhotoDragData(message);
  if (bytes.empty())
    return;
  data->setData(QString::fromLatin1(GetProtobufClipboardFormat()),
                QByteArray(bytes.data(), static_cast<int>(bytes.size())));
}

void PhotoListPage::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

void PhotoListPage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && event->buttons() == Qt::NoButton && list_)
    RunContextMenu(event->globalPosition().toPoint(), false);
}

void PhotoListPage::keyPressEvent(QKeyEvent* event) {
  UpdateButtons();
  switch (event->key()) {
    case Qt::Key_Delete:
      if (shared_with_me_)
        break;
      DeleteSelectedPhotos();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ShowSelectedPhoto();
      event->accept();
      return;
    default:
      break;
  }
  event->ignore();
}

bool PhotoListPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_view_ && event->type() == QEvent::KeyPress) {
    // The list has moved its selection by now.
    UpdateButtons();
  } else if ((watched == list_ && (event->type() == QEvent::Move ||
                                   event->type() == QEvent::Resize)) ||
             (scroll_view_ && watched == scroll_view_->viewport() &&
              event->type() == QEvent::Resize)) {
    UpdateVisibleThumbnails();
  }
  return QWidget::eventFilter(watched, event);
}

// Model events ------------------------------------------------------------------

void PhotoListPage::OnAlbumChanged(const UniqueID& album) {
  const AlbumRecord* record = album == album_id_ ? Albums()->FindAlbum(album) : nullptr;
  if (!record || !title_view_)
    return;
  album_name_ = record->name;
  title_view_->album_name_label()->SetText(QString::fromStdWString(album_name_));
  title_view_->Layout();
}

void PhotoListPage::OnAlbumPhotosLoaded(UniqueID album, const std::list<UniqueID>* photos) {
  if (album == album_id_)
    ShowAlbumPhotos();
}

void PhotoListPage::OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) {
  if (album != album_id_ || !list_ || !photo_ids_.Append(photo))
    return;
  list_->AddLazyItems(1, PhotoGridItem::GetTileSize());
  UpdateCountAndEmptyTip();
  ScheduleVisibleUpdate();
}

void PhotoListPage::OnAlbumPhotoReserved(const UniqueID& album, const UniqueID& photo) {
  OnAlbumPhotoAdded(album, photo);
}

void PhotoListPage::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {
  if (album != album_id_ || !list_)
    return;
  const int index = photo_ids_.Remove(photo);
  if (index < 0)
    return;
  list_->DeleteItem(index);
  UpdateButtons();
  UpdateCountAndEmptyTip();
  ScheduleVisibleUpdate();
}

void PhotoListPage::OnAlbumShareToChanged(const UniqueID& album) {
  if (album == album_id_)
    UpdateCount();
}

void PhotoListPage::OnPhotoAdded(const PhotoRecord& record) {
  if (PhotoGridItem* item = GetItem(IndexOf(record.id)))
    item->SetName(record.name);
}

void PhotoListPage::OnPhotoUpdated(const UniqueID& photo) {
  RefreshPhoto(photo);
}

void PhotoListPage::OnPhotoReserved(const UniqueID& first, const UniqueID& second) {
  RefreshPhoto(first);
}

void PhotoListPage::OnPhotoOrientationChanged(const UniqueID& photo) {
  RefreshPhoto(photo);
}

void PhotoListPage::OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                          const QImage& thumbnail) {
  if (list_ && album == album_id_)
    RepaintThumbnail(photo);
}

void PhotoListPage::OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                            int32 degrees) {
  if (list_)
    RepaintThumbnail(photo);
}

QImage PhotoListPage::GetAlbumCover(const UniqueID& album) {
  return QImage();
}

QImage PhotoListPage::GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo) {
  return Thumbs()->PeekPhotoThumbnail(photo);
}
