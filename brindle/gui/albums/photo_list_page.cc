/*
 * Shows the photos of one album as tiles made on demand, and turns toolbar, menu, hover bar and
 * drag actions into calls on the models and dialogs. SetParams finds the album, SetAlbum resets
 * the page for it, and ShowAlbumPhotos fills it, at once when the ids are loaded or later from the
 * model's event. photo_ids_ and the list must keep the same order and count, because an index from
 * one is used in the other. A deletion is first asked of the model; the tile goes when
 * OnAlbumPhotoRemoved reports it.
 */
#include "brindle/gui/albums/photo_list_page.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include "base/logging.h"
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
#include "brindle/gui/frame/transfer_dialogs.h"
#include "brindle/gui/list/flow_container_view.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/library/protobuf_clipboard_format.h"

namespace {

UiTextId PhotoMenuText(PhotoMenuCommand command) {
  switch (command) {
    case PHOTO_MENU_OPEN: return IDS_ALBUMS_OPEN;
    case PHOTO_MENU_DOWNLOAD: return IDS_ALBUMS_DOWNLOAD;
    case PHOTO_MENU_NOTE: return IDS_PHOTOS_NOTE;
    case PHOTO_MENU_DELETE: return IDS_ALBUMS_DELETE;
    case PHOTO_MENU_ADD_PHOTO: return IDS_ALBUMS_ADD_PHOTO;
    case PHOTO_MENU_REFUSE: return IDS_ALBUMS_REFUSE;
    // PHOTO_MENU_SELECT_ALL has no case of its own and gets its text here, as would a command
    // added without one.
    default: return IDS_PHOTOS_SELECT_ALL;
  }
}

// A toolbar button made again after the album changed kind keeps the
// button's own font.
void RefitToolbarButton(BrindleThemeProvider& theme, ButtonListener* listener,
                        BitmapButton** button, UiTextId text, const ThemeImage& icon) {
  // A button that still exists just takes the new text, colour and icon. Its enabled state stays
  // as it was, so the caller sets that afterwards.
  if (!*button) *button = new BitmapButton(theme, listener, kPhotoListButton);
  (*button)->SetText(UiText(text));
  (*button)->SetTextColor(kPageButtonTextColor);
  (*button)->SetIcon(icon);
}

// deleteLater waits for the event loop, so a button can be dropped while one of its own events is
// still being handled. The caller's pointer is nulled at once, because the rest of the page tells
// by it whether the button exists.
void DropButton(BitmapButton** button) {
  if (!*button) return;
  (*button)->hide();
  (*button)->setParent(nullptr);
  (*button)->deleteLater();
  *button = nullptr;
}

}  // namespace

std::vector<PhotoMenuCommand> GetPhotoMenuCommands(bool shared, bool on_photo) {
  if (shared) {
    if (on_photo) return {PHOTO_MENU_OPEN, PHOTO_MENU_DOWNLOAD};
    return {PHOTO_MENU_REFUSE, PHOTO_MENU_SELECT_ALL};
  }
  if (on_photo) return {PHOTO_MENU_OPEN, PHOTO_MENU_DOWNLOAD, PHOTO_MENU_NOTE, PHOTO_MENU_DELETE};
  return {PHOTO_MENU_ADD_PHOTO, PHOTO_MENU_SELECT_ALL};
}

// With nothing selected, removal is on just for a shared album that is not `other_album`: there
// the button refuses the whole album and needs no photo. In an `other_album` a selection keeps the
// state the button has, so 2 selected with `remove_now` false leaves it off. In the remaining
// cases a selection turns it on.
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
  // The shared wording needs shareCount from the record, so without a record the plain count is
  // used.
  if (shared && !other_album && record)
    return UiText(IDS_PHOTOS_COUNT_SHARED).arg(photos).arg(record->shareCount);
  return UiText(IDS_PHOTOS_COUNT).arg(photos);
}

// Lists the places outside [first, last), nearest first, taking the one below before the one above
// at each distance. For first 4, last 6, count 8 and reach 3 the result is 6, 3, 7, 2, 1: place 8
// does not exist, but the upper side goes on until both sides have run out.
std::vector<int> GetPlacesAround(int first, int last, int count, int reach) {
  std::vector<int> places;
  // Clamped in this order, 0 <= first <= last <= count holds for a non-negative count, and the
  // second clamp never gets a lower bound above its upper one.
  first = std::clamp(first, 0, count);
  last = std::clamp(last, first, count);
  for (int distance = 1; distance <= reach; ++distance) {
    const int below = last - 1 + distance;
    const int above = first - distance;
    if (below >= count && above < 0) break;
    if (below < count) places.push_back(below);
    if (above >= 0) places.push_back(above);
  }
  return places;
}

// PhotoListPage ----------------------------------------------------------------

PhotoListPage::PhotoListPage(const PageContext& context)
    : GridPageOf(context, kPhotoListPageStyle.item_width),
      sharp_(Thumbs(), this, SharpTiles::Kind::kPhoto, PicturePlace()) {
  // Each registration here has its removal in the destructor; one left behind would have the model
  // call a destroyed page.
  Thumbs()->AddObserver(this);
  Albums()->AddObserver(this);
  Albums()->AddAlbumPhotosObserver(this);
  Albums()->AddSyncObserver(this);
  Photos()->AddObserver(this);
}

PhotoListPage::~PhotoListPage() {
  // The cache was given this page's pointer along with the photos it shows, so the empty list has
  // to go out while the page still exists.
  Thumbs()->SetShownPhotos(this, {});
  sharp_.Clear();
  Albums()->RemoveObserver(this);
  Albums()->RemoveAlbumPhotosObserver(this);
  Albums()->RemoveSyncObserver(this);
  Thumbs()->RemoveObserver(this);
  Photos()->RemoveObserver(this);
  // The items give the hover bar back before it goes; no tile is made for
  // a page being destroyed.
  if (list()) {
    list()->SetItemFactory(nullptr);
    list()->DeleteAllItems();
  }
  hover_bar_.reset();
  DropEmptyTip();
}

PhotoGridItem* PhotoListPage::GetItem(int index) const {
  // The cast holds because the items of this list come from CreateItem, which makes nothing but
  // PhotoGridItem. Callers test the result for null.
  return list() ? static_cast<PhotoGridItem*>(list()->GetItemAt(index)) : nullptr;
}

bool PhotoListPage::event(QEvent* event) {
  // What the cache retries, and sharpens, is what a user sees.
  if (event->type() == QEvent::Hide) {
    Thumbs()->SetShownPhotos(this, {});
    sharp_.Clear();
  }
  return GridPage::event(event);
}

void PhotoListPage::BuildTitle() {
  // This is the first building step that runs after the list is made, and the factory has to be in
  // place before FillList adds items that are created through it.
  list()->SetItemFactory(this);

  title_view_ = new PhotoListTitleView(context().navigator(), *context().theme(), this);
  title_view_->SetFont(PageDefaultFont(*context().theme()));
}

void PhotoListPage::BuildContents() {
  // Download and delete act on the selection and start disabled, as nothing is selected yet.
  // Adding, sharing and refusing act on the album itself and start enabled.
  if (!shared_with_me_) {
    add_photo_button_ = MakeToolbarButton(*context().theme(), this, kPageButton,
                                          IDS_ALBUMS_ADD_PHOTO, kToolbarAddIcon, true);
    download_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_DOWNLOAD,
                                         kToolbarDownloadIcon, false);
    delete_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_DELETE,
                                       kToolbarDeleteIcon, false);
    share_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_SHARE,
                                      kToolbarShareIcon, true);
  } else {
    download_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_DOWNLOAD,
                                         kToolbarDownloadIcon, false);
    delete_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_REFUSE,
                                       kToolbarDeleteIcon, true);
  }
  // The add and share buttons are made and dropped together, so one test stands for both.
  if (add_photo_button_) {
    toolbar()->AddChildView(add_photo_button_);
    toolbar()->AddChildView(share_button_);
  }
  toolbar()->AddChildView(download_button_);
  toolbar()->AddChildView(delete_button_);

  // Made for a shared album too, although MakeItem then keeps it from the tiles: the same page can
  // later be given an album of the user's own. It has to exist before the first tile, which
  // receives a plain pointer to it.
  hover_bar_ = std::make_unique<ButtonStripView>();
  hover_rotate_button_ = new BitmapButton(*context().theme(), this, kPhotoHoverRotateButton);
  hover_rotate_button_->setToolTip(UiText(IDS_PHOTO_ROTATE));
  hover_note_button_ = new BitmapButton(*context().theme(), this, kPhotoHoverNoteButton);
  hover_note_button_->setToolTip(UiText(IDS_PHOTO_ADD_NOTE));
  hover_cover_button_ = new BitmapButton(*context().theme(), this, kPhotoHoverCoverButton);
  hover_cover_button_->setToolTip(UiText(IDS_PHOTOS_SET_COVER));
  hover_bar_->AddButton(hover_rotate_button_);
  hover_bar_->AddButton(hover_note_button_);
  hover_bar_->AddButton(hover_cover_button_);

  // An album set before the page was built.
  if (album_id_.IsValid()) UpdateTitle();
}

const GridHeaderStyle& PhotoListPage::HeaderStyle() const {
  return shared_with_me_ ? kPhotoListPageStyle.shared_header : kPhotoListPageStyle.own_header;
}

QWidget* PhotoListPage::TitleView() const { return title_view_; }

// The album ---------------------------------------------------------------------

void PhotoListPage::SetParams(const NavigationParams* params) {
  UniqueID album;
  params->GetUniqueID(kAlbumParamKey, &album);
  album_id_ = album;
  // Navigation to this page must carry a valid album id; there is no page without an album to fall
  // back on.
  CHECK(album_id_.IsValid());
  // An album opened (also another one in the same page).
  AskFreshData();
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
  // Relies on the order of the enum: each type from LINKED_IN upwards counts as shared, so the
  // number given to a new type decides which title, buttons and commands its albums get.
  shared_with_me_ = record.type >= Protobuf::LINKED_IN;
  other_album_ = record.type == Protobuf::FROM_QUE_LORA;
  UpdateTitle();
  // Before the build there is neither toolbar nor list. BuildContents then makes the buttons from
  // the flags set above.
  if (toolbar()) UpdateToolbarButtons();
  if (list()) {
    // The former album's tiles go before photo_ids_ is refilled, since an index has to mean the
    // same photo in both.
    list()->DeleteAllItems();
    const int corner = kPhotoListPageStyle.top_corner_size;
    // Bringing a small square at the content's origin into view returns the grid to its top,
    // wherever the former album was scrolled to.
    scroll_view()->ScrollContentsRegionToBeVisible(QRect(0, 0, corner, corner));
    LoadPhotoIds();
    // The header style depends on the kind of album, and other buttons can give the toolbar
    // another height, which moves the top of the grid.
    Layout();
  }
}

void PhotoListPage::UpdateTitle() {
  if (!title_view_) return;
  if (!shared_with_me_) {
    title_view_->set_mode(PHOTO_TITLE_MINE);
    title_view_->albums_link()->setText(UiText(IDS_ALBUM_TITLE_MINE));
  } else if (other_album_) {
    title_view_->set_mode(PHOTO_TITLE_OTHERS);
    title_view_->albums_link()->setText(UiText(IDS_PHOTOS_TITLE_OTHERS));
  } else {
    title_view_->set_mode(PHOTO_TITLE_FRIEND);
    title_view_->albums_link()->setText(UiText(IDS_ALBUM_TITLE_FRIENDS));
    title_view_->set_owner_name(owner_name_);
    title_view_->owner_link()->setText(QString::fromStdWString(owner_name_) +
                                       UiText(IDS_ALBUM_TITLE_OWNER_SUFFIX));
  }
  title_view_->album_name_label()->SetText(QString::fromStdWString(album_name_));
  title_view_->Layout();
}

void PhotoListPage::UpdateToolbarButtons() {
  // The buttons leave the toolbar first, so that the calls below settle their order anew: add,
  // share, download, delete for an own album, and download, delete for a shared one.
  for (BitmapButton* button :
       {add_photo_button_, share_button_, download_button_, delete_button_}) {
    if (button) button->setParent(nullptr);
  }
  if (shared_with_me_) {
    DropButton(&add_photo_button_);
    DropButton(&share_button_);
    RefitToolbarButton(*context().theme(), this, &download_button_, IDS_ALBUMS_DOWNLOAD,
                       kToolbarDownloadIcon);
    // SetAlbum removes the tiles right after this, so what needs a selection starts disabled,
    // while refusing, which concerns the album, is enabled below.
    download_button_->setEnabled(false);
    toolbar()->AddChildView(download_button_);
    RefitToolbarButton(*context().theme(), this, &delete_button_, IDS_ALBUMS_REFUSE,
                       kToolbarDeleteIcon);
    delete_button_->setEnabled(true);
  } else {
    RefitToolbarButton(*context().theme(), this, &add_photo_button_, IDS_ALBUMS_ADD_PHOTO,
                       kToolbarAddIcon);
    toolbar()->AddChildView(add_photo_button_);
    RefitToolbarButton(*context().theme(), this, &share_button_, IDS_ALBUMS_SHARE,
                       kToolbarShareIcon);
    toolbar()->AddChildView(share_button_);
    RefitToolbarButton(*context().theme(), this, &download_button_, IDS_ALBUMS_DOWNLOAD,
                       kToolbarDownloadIcon);
    download_button_->setEnabled(false);
    toolbar()->AddChildView(download_button_);
    RefitToolbarButton(*context().theme(), this, &delete_button_, IDS_ALBUMS_DELETE,
                       kToolbarDeleteIcon);
    delete_button_->setEnabled(false);
  }
  toolbar()->AddChildView(delete_button_);
}

void PhotoListPage::LoadPhotoIds() {
  if (!album_id_.IsValid()) return;
  // Emptied before asking the model, so that while the new ids are on their way no count,
  // selection or click can refer to the former album's photos.
  photo_ids_.Clear();
  // Loaded already: read in place now; else the model's event fills the
  // page.
  if (Albums()->GetAlbumPhotoIds(album_id_, nullptr)) ShowAlbumPhotos();
  // Matters when the ids are still to come: photo_ids_ is empty then, and the placeholder covers
  // the grid until ShowAlbumPhotos runs.
  UpdateCountAndEmptyTip();
}

// Takes the ids from the album's record and not from the event's list, so that LoadPhotoIds and
// OnAlbumPhotosLoaded share one path. An album without a record shows as empty.
void PhotoListPage::ShowAlbumPhotos() {
  const AlbumRecord* record = Albums()->FindAlbum(album_id_);
  if (record)
    photo_ids_.Assign(record->GetPhotoIdVector());
  else
    photo_ids_.Clear();
  FillList();
  UpdateCountAndEmptyTip();
}

// `name` is null while the photo has no record, and the tile then stays unnamed until one arrives.
// The hover bar's buttons change the photo or the album's cover, so tiles of a shared album get no
// bar.
PhotoGridItem* PhotoListPage::MakeItem(const UniqueID& photo, const std::wstring* name) {
  PhotoGridItem* item =
      new PhotoGridItem(*context().theme(), shared_with_me_ ? nullptr : hover_bar_.get(), this);
  if (name) item->SetName(*name);
  item->SetAlbumId(album_id_);
  item->SetPhotoId(photo);
  return item;
}

void PhotoListPage::FillList() {
  if (!list() || !album_id_.IsValid()) return;
  list()->DeleteAllItems();
  // Reads the selection again now that the old tiles are gone, before new ones are added.
  UpdateButtons();
  PhotosModel* photos = Photos();
  for (const UniqueID& photo : photo_ids_.ids()) {
    // A name not known yet is asked for (the requests of this turn go out
    // together) and arrives through OnPhotoAdded.
    const PhotoRecord* record = photos->FindPhoto(photo);
    // A record can be there without its photo data, and is then requested just like a missing one.
    if (!record || !record->photo.get()) photos->RequestPhoto(photo);
  }
  // The tiles are made by CreateItem when they come near the view.
  list()->AddLazyItems(photo_ids_.size(), PhotoGridItem::GetTileSize());
  // UpdateVisibleThumbnails gives up while a layout is pending, so without this flush the call
  // after it would do nothing.
  list()->FlushLayout();
  UpdateVisibleThumbnails();
}

// Looks the name up when the tile is made, not when the list is filled, so a name that arrived in
// between is already used.
ListItem* PhotoListPage::CreateItem(int index) {
  if (index < 0 || index >= photo_ids_.size()) return nullptr;
  const UniqueID& photo = photo_ids_.at(index);
  const PhotoRecord* record = Photos()->FindPhoto(photo);
  return MakeItem(photo, record ? &record->name : nullptr);
}

// Turns a tile made for one photo into the tile of another, so it has to set all that MakeItem
// sets. The name is set even when unknown, or the former photo's would remain. A false result
// leaves the tile untouched.
bool PhotoListPage::ReuseItem(ListItem* item, int index) {
  PhotoGridItem* tile = qobject_cast<PhotoGridItem*>(item);
  if (!tile || index < 0 || index >= photo_ids_.size()) return false;
  const UniqueID& photo = photo_ids_.at(index);
  const PhotoRecord* record = Photos()->FindPhoto(photo);
  tile->SetName(record ? record->name : std::wstring());
  tile->SetAlbumId(album_id_);
  tile->SetPhotoId(photo);
  tile->ThumbnailChanged();
  return true;
}

void PhotoListPage::UpdateButtons() {
  if (!built()) return;
  const int selected = list() ? static_cast<int>(list()->selection().size()) : 0;
  // The delete button's present state is passed in because one of the cases keeps it unchanged.
  const PhotoButtonStates states =
      GetPhotoButtonStates(selected, shared_with_me_, other_album_, delete_button_->isEnabled());
  download_button_->setEnabled(states.download);
  delete_button_->setEnabled(states.remove);
}

void PhotoListPage::UpdateCount() {
  if (!title_view_) return;
  const AlbumRecord* record = Albums()->FindAlbum(album_id_);
  // A count is shown only once known: while no synchronisation has
  // completed, the album's photos may be on their way still.
  title_view_->count_label()->SetText(
      Albums()->albums_synced()
          ? GetPhotoCountText(photo_ids_.size(), shared_with_me_, other_album_, record)
          : QString());
  title_view_->Layout();
}

// UpdateCount leaves the text empty until the albums are synchronised, so the end of a
// synchronisation has to fill it in.
void PhotoListPage::OnAlbumSyncChanged() { UpdateCount(); }

void PhotoListPage::UpdateCountAndEmptyTip() {
  if (!title_view_) return;
  UpdateCount();
  // Made anew each time, because the link and the offset depend on the kind of album. The link
  // imports photos, so a shared album's placeholder has none.
  DropEmptyTip();
  if (!photo_ids_.empty()) return;
  ShowEmptyTip(kEmptyPhotosPicture, shared_with_me_ ? kNoThemeImage : kEmptyTipLinkButton,
               kEmptyTipUploadIcon, UiText(IDS_PHOTOS_EMPTY_LINK), UiText(IDS_PHOTOS_EMPTY),
               shared_with_me_ ? kPhotoListPageStyle.shared_empty_tip_offset
                               : kPhotoListPageStyle.own_empty_tip_offset);
}

void PhotoListPage::UpdateVisibleThumbnails() {
  if (!list() || !album_id_.IsValid() || list()->layout_pending()) return;
  const ListGeometry& geometry = list()->list_layout()->geometry();
  const int count = photo_ids_.size();
  // The ids, the list and its geometry change one after another: with 10 ids and a geometry of 9
  // entries the shown range belongs to the older state. Nothing is reported then, which also keeps
  // the at() calls below within range.
  if (geometry.entry_count() != count || list()->GetItemCount() != count) return;
  int first = 0;
  int last = 0;
  if (!GetShownEntries(&first, &last)) return;
  std::vector<UniqueID> visible;
  visible.reserve(std::max(0, last - first));
  for (int i = first; i < last; ++i) visible.push_back(photo_ids_.at(i));
  // A page of rows above and below.
  std::vector<UniqueID> around;
  // At least one full row: 12 tiles shown in 4 columns reach 12 places each way, or three rows,
  // while 2 tiles shown still reach 4.
  const int reach = std::max(last - first, list()->GetColumnCount());
  for (int i : GetPlacesAround(first, last, count, reach)) around.push_back(photo_ids_.at(i));
  Thumbs()->SetVisiblePhotos(album_id_, visible, around);
  // A page updated while hidden reports no shown photos, or it would bring back what event()
  // cleared on Hide.
  Thumbs()->SetShownPhotos(this, isVisible() ? visible : std::vector<UniqueID>());
  // On a dense screen the thumbnails on screen get sharper pictures.
  sharp_.Show(isVisible() ? visible : std::vector<UniqueID>(), devicePixelRatioF());
}

// static
QSize PhotoListPage::PicturePlace() {
  // Must not use any state of the page: the constructor calls it to initialise sharp_, before
  // there is a list or a tile.
  return GetPhotoItemGeometry(PhotoGridItem::GetTileSize(), false).image.size();
}

// A photo whose tile has not been made needs nothing here, since CreateItem reads the record when
// the tile is wanted.
void PhotoListPage::RefreshPhoto(const UniqueID& photo) {
  PhotoGridItem* item = GetItem(IndexOf(photo));
  if (!item) return;
  if (const PhotoRecord* record = Photos()->FindPhoto(photo)) item->SetName(record->name);
  item->ThumbnailChanged();
}

void PhotoListPage::RepaintThumbnail(const UniqueID& photo) {
  if (PhotoGridItem* item = GetItem(IndexOf(photo))) item->ThumbnailChanged();
}

bool PhotoListPage::LocatePhoto(const UniqueID& photo) {
  const int index = IndexOf(photo);
  // The list can hold fewer items than photo_ids_ while it is being filled, so the index is
  // checked against both. False means the photo cannot be selected now.
  if (index < 0 || !list() || index >= list()->GetItemCount()) return false;
  list()->ClearSelection();
  list()->SetItemSelected(index, true);
  // Places the item first, since scrolling to it needs its final position.
  list()->FlushLayout();
  list()->EnsureItemVisible(index);
  return true;
}

// Commands ------------------------------------------------------------------------

UniqueID PhotoListPage::HotPhoto() const {
  // The hover bar's buttons and the note command act on this photo, whatever the selection is.
  // When no tile is hot, or its index is past the ids held, the id is unset and the callers do
  // nothing.
  const int index = list() ? list()->GetHotItemIndex() : -1;
  return index >= 0 && index < photo_ids_.size() ? photo_ids_.at(index) : UniqueID();
}

std::vector<UniqueID> PhotoListPage::SelectedPhotoIds() const {
  std::vector<UniqueID> photos;
  if (!list()) return photos;
  for (int index : list()->selection()) {
    if (index < photo_ids_.size()) photos.push_back(photo_ids_.at(index));
  }
  return photos;
}

void PhotoListPage::ShowSelectedPhoto() {
  const std::vector<UniqueID> photos = SelectedPhotoIds();
  // With several photos selected, the first in the selection's order is opened.
  if (!photos.empty()) context().hub()->OpenPhotoDetail(album_id_, photos.front());
}

void PhotoListPage::OpenItem(int index) {
  if (index >= 0 && index < photo_ids_.size())
    context().hub()->OpenPhotoDetail(album_id_, photo_ids_.at(index));
}

void PhotoListPage::ExportSelectedPhotos() {
  const std::vector<UniqueID> photos = SelectedPhotoIds();
  if (!photos.empty()) TransferDialogs(context().hub(), context().data()).ExportPhotos(photos);
}

void PhotoListPage::DeleteSelectedPhotos() {
  if (!list() || list()->selection().empty()) return;
  QStringList names;
  // A photo without a record has no name to show in the question, but it stays in the selection
  // that is deleted.
  for (const UniqueID& photo : SelectedPhotoIds()) {
    if (const PhotoRecord* record = Photos()->FindPhoto(photo))
      names << QString::fromStdWString(record->GetName());
  }
  // The answer comes later and through a weak pointer, so a page destroyed while the question is
  // open is not called.
  context().hub()->ShowConfirm(
      UiText(IDS_ALBUMS_DELETE), ConfirmSubject(names, IDS_CONFIRM_SUBJECT_PHOTOS),
      UiText(IDS_PHOTOS_DELETE_TEXT),
      base::BindWeak(weak_factory_.GetWeakPtr(), &PhotoListPage::OnDeleteConfirmed));
}

void PhotoListPage::OnDeleteConfirmed(bool ok) {
  // The selection as it is now; the items go when the model reports the
  // removals.
  const std::vector<UniqueID> photos = ok ? SelectedPhotoIds() : std::vector<UniqueID>();
  if (!photos.empty()) Albums()->DeletePhotosFromAlbum(album_id_, photos);
}

void PhotoListPage::RemoveSharedAlbum() {
  QStringList names;
  if (const AlbumRecord* album = Albums()->FindAlbum(album_id_))
    names << QString::fromStdWString(album->name);
  context().hub()->ShowConfirm(
      UiText(IDS_PHOTOS_REFUSE_TITLE), ConfirmSubject(names, IDS_CONFIRM_SUBJECT_ALBUMS),
      UiText(IDS_PHOTOS_REFUSE_TEXT),
      base::BindWeak(weak_factory_.GetWeakPtr(), &PhotoListPage::OnRefuseConfirmed));
}

void PhotoListPage::OnRefuseConfirmed(bool ok) {
  if (ok) Albums()->DenySharedAlbum(album_id_);
}

void PhotoListPage::ImportPhotos() {
  TransferDialogs(context().hub(), context().data()).ImportPhotos(album_id_);
}

void PhotoListPage::ShareAlbum() {
  ShareDlg* dialog = new ShareDlg(context());
  dialog->SetAlbum(album_id_);
  context().hub()->ShowDialog(dialog);
}

void PhotoListPage::EditNoteOfHotPhoto() {
  // Taken before the dialog opens, because the hot tile changes as soon as the pointer moves.
  const UniqueID photo = HotPhoto();
  if (photo.IsUnset()) return;
  const QImage thumbnail = Thumbs()->GetPhotoThumbnail(album_id_, photo, false);
  context().hub()->ShowDialog(new RemarkDialog(context(), photo, thumbnail));
}

void PhotoListPage::RotateHotPhoto() {
  const UniqueID photo = HotPhoto();
  // Only starts the rotation; the tile is repainted when OnPhotoThumbnailRotated reports the
  // result.
  if (!photo.IsUnset()) Thumbs()->StartRotateThumbnail(photo, 270);
}

void PhotoListPage::SetHotPhotoAsCover() {
  const UniqueID photo = HotPhoto();
  if (!photo.IsUnset()) Albums()->ChangeAlbumCover(album_id_, photo);
}

void PhotoListPage::ExecuteCommand(PhotoMenuCommand command) {
  switch (command) {
    case PHOTO_MENU_OPEN: ShowSelectedPhoto(); break;
    case PHOTO_MENU_DOWNLOAD: ExportSelectedPhotos(); break;
    case PHOTO_MENU_NOTE: EditNoteOfHotPhoto(); break;
    case PHOTO_MENU_DELETE: DeleteSelectedPhotos(); break;
    case PHOTO_MENU_ADD_PHOTO: ImportPhotos(); break;
    case PHOTO_MENU_REFUSE: RemoveSharedAlbum(); break;
    case PHOTO_MENU_SELECT_ALL:
      if (list()) list()->SelectAll();
      // Updates the buttons directly, so they are right whether or not the list reports a
      // selection made by code.
      UpdateButtons();
      break;
    default: break;
  }
}

std::vector<PhotoMenuCommand> PhotoListPage::MenuCommands(bool on_photo) const {
  return GetPhotoMenuCommands(shared_with_me_, on_photo);
}

QString PhotoListPage::MenuText(PhotoMenuCommand command) const {
  return UiText(PhotoMenuText(command));
}

// Events --------------------------------------------------------------------------

void PhotoListPage::PageButtonPressed(QAbstractButton* sender) {
  // The add and share buttons and the placeholder are null at times, so each is tested before it
  // is compared or used. The placeholder's link does the same as the add button.
  if ((add_photo_button_ && sender == add_photo_button_) ||
      (empty_tip() && sender == empty_tip()->link_button())) {
    ImportPhotos();
  } else if (share_button_ && sender == share_button_) {
    ShareAlbum();
  } else if (sender == download_button_) {
    ExportSelectedPhotos();
  } else if (sender == delete_button_) {
    // One button serves both kinds of album, with the text delete or refuse, so the flag decides
    // what a click means.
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

bool PhotoListPage::CanDrag() { return list() && !list()->selection().empty(); }

void PhotoListPage::WriteDragData(QMimeData* data) {
  Protobuf::CollectionPhotoList message;
  for (const UniqueID& photo : SelectedPhotoIds()) message.add_photo_ids(photo.ToBytes());
  message.set_collection_id(album_id_.ToBytes());
  // When nothing could be written, the data gets no format at all, and a drop target does not find
  // an empty message. QByteArray copies the bytes, so the local string may go afterwards.
  const std::string bytes = WritePhotoDragData(message);
  if (bytes.empty()) return;
  data->setData(QString::fromLatin1(GetProtobufClipboardFormat()),
                QByteArray(bytes.data(), static_cast<int>(bytes.size())));
}

// Model events ------------------------------------------------------------------

void PhotoListPage::OnAlbumChanged(const UniqueID& album) {
  // Takes over just the name; the flags behind the title mode and the buttons are set in SetAlbum.
  const AlbumRecord* record = album == album_id_ ? Albums()->FindAlbum(album) : nullptr;
  if (!record || !title_view_) return;
  album_name_ = record->name;
  title_view_->album_name_label()->SetText(QString::fromStdWString(album_name_));
  title_view_->Layout();
}

void PhotoListPage::OnAlbumPhotosLoaded(UniqueID album, const std::list<UniqueID>* photos) {
  if (album == album_id_) ShowAlbumPhotos();
}

void PhotoListPage::OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) {
  // Append stands last in the test, so it runs only for this album and once there is a list. It
  // refuses an id already held, and a photo reported twice gets no second tile. The new tile goes
  // to the end, where Append put the id.
  if (album != album_id_ || !list() || !photo_ids_.Append(photo)) return;
  list()->AddLazyItems(1, PhotoGridItem::GetTileSize());
  UpdateCountAndEmptyTip();
  ScheduleShownUpdate();
}

void PhotoListPage::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {
  if (album != album_id_ || !list()) return;
  const int index = photo_ids_.Remove(photo);
  if (index < 0) return;
  // The place Remove returns is also the tile's index, as the list still has the order photo_ids_
  // had before the removal.
  list()->DeleteItem(index);
  UpdateButtons();
  UpdateCountAndEmptyTip();
  ScheduleShownUpdate();
}

void PhotoListPage::OnAlbumShareToChanged(const UniqueID& album) {
  // The text for a friend's album includes the number of people it is shared with.
  if (album == album_id_) UpdateCount();
}

void PhotoListPage::OnPhotoAdded(const PhotoRecord& record) {
  if (PhotoGridItem* item = GetItem(IndexOf(record.id))) item->SetName(record.name);
}

void PhotoListPage::OnPhotoUpdated(const UniqueID& photo) { RefreshPhoto(photo); }

void PhotoListPage::OnPhotoOrientationChanged(const UniqueID& photo) { RefreshPhoto(photo); }

void PhotoListPage::OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                          const QImage& thumbnail) {
  if (list() && album == album_id_) RepaintThumbnail(photo);
}

void PhotoListPage::OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                            int32 degrees) {
  if (list()) RepaintThumbnail(photo);
}

void PhotoListPage::OnPhotoThumbnailFailed(const UniqueID& photo) {
  if (list()) RepaintThumbnail(photo);
}

// The tiles here are photos, so a question about an album cover gets a null image.
QImage PhotoListPage::GetAlbumCover(const UniqueID& album) { return QImage(); }

QImage PhotoListPage::GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo) {
  return Thumbs()->PeekPhotoThumbnail(photo);
}

QImage PhotoListPage::GetPhotoPicture(const UniqueID& album, const UniqueID& photo,
                                      const QSize& pixels) {
  const QImage sharp = sharp_.Find(photo, pixels);
  if (!sharp.isNull()) return sharp;
  // Without a sharp picture of this size the ordinary thumbnail is returned meanwhile. When sharp_
  // calls the size stale, a shown update is scheduled; UpdateVisibleThumbnails is where sharp_ is
  // given the current pixel ratio.
  if (sharp_.IsStale(pixels)) ScheduleShownUpdate();
  return GetPhotoThumbnail(album, photo);
}

bool PhotoListPage::PhotoPictureFailed(const UniqueID& album, const UniqueID& photo) {
  return Thumbs()->thumbnail_failed(photo);
}

void PhotoListPage::OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& id) {
  // The id alone does not tell what kind of picture is ready, so other kinds are turned away
  // before it is looked up among the photos.
  if (kind == SharpTiles::Kind::kPhoto && list()) RepaintThumbnail(id);
}
