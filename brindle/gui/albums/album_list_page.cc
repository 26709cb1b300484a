/*
 * Shows the user's own albums or those shared with them as a grid, and turns button, mouse, key
 * and menu input into album commands. Grid item i stands for `album_ids_[i]`, so additions,
 * removals and reloads change both together. Commands go to the model or proxy, and the grid
 * follows when the model reports back through the observer methods, which also refresh the count
 * and the notice. A rename passes through `rename_album_`, first armed by a press and then open in
 * an editor. Covers are drawn from the thumbnail cache, or from `sharp_` once a sharper picture is
 * there. Two small subclasses choose the kind of page and translate navigation parameters.
 */
#include "brindle/gui/albums/album_list_page.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "base/logging.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/albums/title_views.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/share_dlg.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/transfer_dialogs.h"
#include "brindle/gui/frame/waiting_texts.h"
#include "brindle/gui/list/flow_container_view.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// The time between Escape in the name editor and the editor closing. A commit within it disarms
// the timer and wins.
const int kCancelRenameDelayMs = 100;

struct MenuEntry {
  AlbumMenuCommand command;
  UiTextId text;
};

// `AlbumMenuText` searches this table, so a command that `GetAlbumMenuCommands` offers needs a row
// here or its menu text is empty.
const MenuEntry kMenuEntries[] = {
    {ALBUM_MENU_OPEN, IDS_ALBUMS_OPEN},         {ALBUM_MENU_ADD_PHOTO, IDS_ALBUMS_ADD_PHOTO},
    {ALBUM_MENU_SHARE, IDS_ALBUMS_SHARE},       {ALBUM_MENU_RENAME, IDS_ALBUMS_RENAME},
    {ALBUM_MENU_DOWNLOAD, IDS_ALBUMS_DOWNLOAD}, {ALBUM_MENU_DELETE, IDS_ALBUMS_DELETE},
    {ALBUM_MENU_CREATE, IDS_ALBUMS_CREATE},     {ALBUM_MENU_REFUSE, IDS_ALBUMS_REFUSE},
};

QString AlbumMenuText(AlbumMenuCommand command) {
  for (const MenuEntry& entry : kMenuEntries) {
    if (entry.command == command) return UiText(entry.text);
  }
  return QString();
}

}  // namespace

// The result depends on the kind of page and on whether an item was hit. A shared page has nothing
// to offer beside its items, so the list is empty there, while the own page still offers creating
// an album.
std::vector<AlbumMenuCommand> GetAlbumMenuCommands(bool shared, bool on_item) {
  if (shared) {
    if (!on_item) return {};
    return {ALBUM_MENU_OPEN, ALBUM_MENU_DOWNLOAD, ALBUM_MENU_REFUSE};
  }
  if (!on_item) return {ALBUM_MENU_CREATE};
  return {ALBUM_MENU_OPEN,   ALBUM_MENU_ADD_PHOTO, ALBUM_MENU_SHARE,
          ALBUM_MENU_RENAME, ALBUM_MENU_DOWNLOAD,  ALBUM_MENU_DELETE};
}

// The order of the tests is the priority. The storage and waiting notices win even when albums are
// listed, whereas the syncing notice and the empty tip need an empty page. With no albums, not
// synced and not waiting the result is `kSyncing`; one album turns it into `kNone`.
AlbumPageNotice GetAlbumPageNotice(bool has_albums, bool synced, bool waiting, bool cannot_store) {
  if (cannot_store) return AlbumPageNotice::kCannotStore;
  if (waiting) return AlbumPageNotice::kWaiting;
  if (has_albums) return AlbumPageNotice::kNone;
  return synced ? AlbumPageNotice::kEmptyTip : AlbumPageNotice::kSyncing;
}

// Sharing and downloading take exactly one album, removing takes one or more. With three selected
// on an ordinary page, only `remove` is true; with `other_albums` set it stays false for any
// selection.
AlbumButtonStates GetAlbumButtonStates(int selected, bool other_albums) {
  AlbumButtonStates states;
  states.share = states.download = selected == 1;
  states.remove = selected >= 1 && !other_albums;
  return states;
}

// `LINKED_IN` divides the types: those below it belong to the own page, the rest to the shared
// one. On a shared page `other_albums` is tested before the owner, so the filter has no say in
// that mode. Otherwise a non-empty filter must equal `sharedFrom` exactly, and an empty one admits
// all shared types but `FROM_QUE_LORA`.
bool IsAlbumListed(const AlbumRecord& record, bool shared, bool other_albums,
                   const std::wstring& owner_filter) {
  const int type = record.type;
  if (!shared) return type < Protobuf::LINKED_IN;
  if (type < Protobuf::LINKED_IN) return false;
  if (other_albums) return type == Protobuf::FROM_QUE_LORA;
  if (!owner_filter.empty()) return record.sharedFrom == owner_filter;
  return type != Protobuf::FROM_QUE_LORA;
}

// AlbumListPage ----------------------------------------------------------------

AlbumListPage::AlbumListPage(const PageContext& context, bool shared)
    : GridPageOf(context, kAlbumListPageStyle.item_width),
      shared_(shared),
      cancel_timer_(CreateQtOneShotTimer()),
      sharp_(Covers(), this, SharpTiles::Kind::kCover, CoverPlace()) {
  // Each registration here is undone in the destructor, because the models hold a pointer to this
  // page and would otherwise call it after it is gone.
  Covers()->AddObserver(this);
  Albums()->AddObserver(this);
  Albums()->AddSyncObserver(this);
  // The operation results may be absent, so both the constructor and the destructor test for null.
  if (OperationResultModel* results = context.data().operation_results())
    results->AddObserver(this);
}

AlbumListPage::~AlbumListPage() {
  if (OperationResultModel* results = context().data().operation_results())
    results->RemoveObserver(this);
  Covers()->RemoveObserver(this);
  sharp_.Clear();
  Albums()->RemoveObserver(this);
  Albums()->RemoveSyncObserver(this);
  cancel_timer_->Disarm();
  // The items give the hover bar back before it goes.
  if (list()) list()->DeleteAllItems();
}

// An album without a record is skipped, so the result can be shorter than `albums` and its
// positions need not match.
QStringList AlbumListPage::AlbumNames(const std::vector<UniqueID>& albums) const {
  QStringList names;
  for (const UniqueID& album : albums) {
    if (const AlbumRecord* record = Albums()->FindAlbum(album))
      names << QString::fromStdWString(record->name);
  }
  return names;
}

// The cast holds because `Reload` and `AddAlbum` put nothing but `AlbumGridItem` objects into the
// list.
AlbumGridItem* AlbumListPage::GetItem(int index) const {
  return list() ? static_cast<AlbumGridItem*>(list()->GetItemAt(index)) : nullptr;
}

void AlbumListPage::BuildTitle() {
  title_view_ = new AlbumListTitleView(context().navigator(), *context().theme(),
                                       shared_ ? ALBUM_TITLE_NONE : ALBUM_TITLE_MINE, this);
  title_view_->SetFont(PageDefaultFont(*context().theme()));
  if (!shared_) title_view_->SetText(UiText(IDS_ALBUM_TITLE_MINE));
}

void AlbumListPage::BuildContents() {
  if (!shared_) {
    create_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_CREATE,
                                       kToolbarAddIcon, true);
    share_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_SHARE,
                                      kToolbarShareIcon, false);
    delete_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_DELETE,
                                       kToolbarDeleteIcon, false);
  } else {
    // The refuse button of a shared page lives in `delete_button_`, so enabling and pressing it
    // share the code for deletion; `PageButtonPressed` tells the two apart by `shared_`. The
    // create and share buttons stay null on this page.
    delete_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_REFUSE,
                                       kToolbarDeleteIcon, false);
  }
  download_button_ = MakeToolbarButton(*context().theme(), this, kPageButton, IDS_ALBUMS_DOWNLOAD,
                                       kToolbarDownloadIcon, false);
  // The share button is made together with the create button, so one test covers both.
  if (create_button_) {
    toolbar()->AddChildView(create_button_);
    toolbar()->AddChildView(share_button_);
  }
  toolbar()->AddChildView(download_button_);
  toolbar()->AddChildView(delete_button_);

  if (!shared_) {
    // One bar serves all items, which receive a plain pointer to it while the page owns it. On a
    // shared page it stays null and the items are built with a null pointer.
    hover_bar_ = std::make_unique<ButtonStripView>();
    hover_add_photo_button_ = new BitmapButton(*context().theme(), this, kAlbumHoverAddPhotoButton);
    hover_add_photo_button_->setToolTip(UiText(IDS_ALBUMS_ADD_PHOTO));
    hover_share_button_ = new BitmapButton(*context().theme(), this, kAlbumHoverShareButton);
    hover_share_button_->setToolTip(UiText(IDS_ALBUMS_SHARE_ALBUM));
    hover_bar_->AddButton(hover_add_photo_button_);
    hover_bar_->AddButton(hover_share_button_);
  }
}

// A shared page without an owner filter starts with an empty grid, because its content depends on
// the parameters that `SetParams` brings. The filled cases go through `Reload`, which updates the
// tip itself.
void AlbumListPage::FillGrid() {
  if (!shared_ || !owner_filter_.empty())
    Reload();
  else
    UpdateEmptyTip();
}

const GridHeaderStyle& AlbumListPage::HeaderStyle() const {
  return shared_ ? kAlbumListPageStyle.shared_header : kAlbumListPageStyle.own_header;
}

QWidget* AlbumListPage::TitleView() const { return title_view_; }

void AlbumListPage::LayOutGrid(const QRect& list_area) {
  if (sync_line_ && !album_ids_.empty()) {
    // Above the albums: they stay in view, one line lower.
    const int line = std::min(kAlbumListPageStyle.sync_line_height, list_area.height());
    sync_line_->setGeometry(list_area.x(), list_area.y(), list_area.width(), line);
    scroll_view()->SetBounds(list_area.adjusted(0, line, 0, 0));
  } else {
    // In place of the placeholder, in the middle of the empty list.
    if (sync_line_) sync_line_->setGeometry(list_area);
    scroll_view()->SetBounds(list_area);
  }
}

// Returns -1 for an album that is not listed, which callers use to ignore model events about
// albums of other pages.
int AlbumListPage::IndexOf(const UniqueID& album) const {
  auto it = std::find(album_ids_.begin(), album_ids_.end(), album);
  return it == album_ids_.end() ? -1 : static_cast<int>(it - album_ids_.begin());
}

// The selection can be checked against `album_ids_` only by index, so an index past its end counts
// as no selection. The commands for a single album use this result and do nothing on -1.
int AlbumListPage::FirstSelectedIndex() const {
  if (!list() || list()->selection().empty()) return -1;
  const int index = list()->selection().front();
  return index < static_cast<int>(album_ids_.size()) ? index : -1;
}

void AlbumListPage::FillItem(AlbumGridItem* item, const AlbumRecord& record) {
  item->SetAlbum(record);
  // A cover the cache lacks is queued and arrives through
  // OnAlbumThumbnailReady.
  if (record.coverId.IsValid() && !Covers()->GetAlbumThumbnail(record.id, false).isNull())
    covers_ready_.insert(record.id);
  else
    covers_ready_.erase(record.id);
  item->ThumbnailChanged();
}

// Rebuilds the grid from the model, dropping an open rename without saving it and leaving nothing
// selected.
void AlbumListPage::Reload() {
  if (!list()) return;
  // This must come before the items and ids are cleared, because `CancelRename` finds the item
  // with the open editor through `album_ids_`.
  DropRename();
  list()->DeleteAllItems();
  album_ids_.clear();
  UpdateButtons();
  AlbumsModel* albums = Albums();
  // When the model cannot give the albums, the page stays empty and the notice chosen by
  // `UpdateEmptyTip` tells why.
  if (albums->GetAllAlbumIds(nullptr)) {
    std::vector<UniqueID> ids;
    albums->FilterAlbumIds(&ids, shared_);
    album_ids_.reserve(ids.size());
    for (const UniqueID& id : ids) {
      const AlbumRecord* record = albums->FindAlbum(id);
      // Skipped before an item is made, so that items and ids keep the same positions.
      if (!record || !IsAlbumListed(*record, shared_, other_albums_, owner_filter_)) continue;
      AlbumGridItem* item = new AlbumGridItem(*context().theme(), hover_bar_.get(), this);
      list()->AddItem(item);
      FillItem(item, *record);
      album_ids_.push_back(id);
    }
  }
  // The tip comes before `Layout`, since it creates or deletes the line that `LayOutGrid` places.
  UpdateEmptyTip();
  Layout();
  ScheduleShownUpdate();
}

// Appends one album without rebuilding the grid, so the selection and scroll position need no
// restoring. Albums that do not belong on this page are ignored.
void AlbumListPage::AddAlbum(const UniqueID& album) {
  if (!list()) return;
  const AlbumRecord* record = Albums()->FindAlbum(album);
  if (!record || !IsAlbumListed(*record, shared_, other_albums_, owner_filter_)) return;
  // An album the page lists already (the model may report it again) is
  // refreshed in place, never listed twice.
  if (IndexOf(album) >= 0) {
    RefreshAlbum(album);
    return;
  }
  album_ids_.push_back(album);
  AlbumGridItem* item = new AlbumGridItem(*context().theme(), hover_bar_.get(), this);
  list()->AddItem(item);
  FillItem(item, *record);
  scroll_view()->Layout();
  ScheduleShownUpdate();
  // This is the album `CreateAlbum` asked for. Clearing the pending id allows the next creation,
  // and the name editor opens on the new item, which is the last one.
  if (album == pending_album_) {
    pending_album_ = UniqueID::Null();
    BeginRenameItem(static_cast<int>(album_ids_.size()) - 1);
  }
}

// Without this a failed creation would leave `pending_album_` set, and `CreateAlbum` would refuse
// all further calls.
void AlbumListPage::OnOperationFailed(OperationFailure failure, const UniqueID& id) {
  if (failure == OperationFailure::kCreateAlbum && id == pending_album_)
    pending_album_ = UniqueID::Null();
}

void AlbumListPage::RemoveAlbum(const UniqueID& album) {
  const int index = IndexOf(album);
  if (index < 0 || !list()) return;
  // Before the id is erased, as the editor's item can no longer be found afterwards.
  if (album == rename_album_) DropRename();
  // The id and the item go at the same index, which keeps all later positions in step.
  album_ids_.erase(album_ids_.begin() + index);
  list()->DeleteItem(index);
  scroll_view()->Layout();
  UpdateButtons();
  ScheduleShownUpdate();
}

void AlbumListPage::RefreshAlbum(const UniqueID& album) {
  const int index = IndexOf(album);
  const AlbumRecord* record = Albums()->FindAlbum(album);
  if (index < 0 || !record) return;
  FillItem(GetItem(index), *record);
  // Its cover may have come or gone.
  ScheduleShownUpdate();
}

// To be called after each change of the selection or the items. Before the page is built the
// buttons do not exist yet, hence the early return.
void AlbumListPage::UpdateButtons() {
  if (!built()) return;
  const AlbumButtonStates states = GetAlbumButtonStates(
      list() ? static_cast<int>(list()->selection().size()) : 0, other_albums_);
  if (share_button_) share_button_->setEnabled(states.share);
  download_button_->setEnabled(states.download);
  delete_button_->setEnabled(states.remove);
}

// Brings the title count, the notice line and the empty tip in line with `album_ids_` and the
// model's state. Any old tip is dropped first and shown again only at the end, so repeated calls
// do not pile up.
void AlbumListPage::UpdateEmptyTip() {
  if (!built()) return;
  DropEmptyTip();
  AlbumsModel* albums = Albums();
  // The count only once the albums are known: before a synchronisation
  // completed they may be on their way still.
  if (albums->albums_synced())
    title_view_->SetCount(static_cast<int>(album_ids_.size()));
  else
    title_view_->ClearCount();
  const AlbumPageNotice notice =
      GetAlbumPageNotice(!album_ids_.empty(), albums->albums_synced(), albums->sync_waiting(),
                         albums->cache_cannot_store());
  // The line sits above the albums, or alone in the middle of the list.
  const bool line_above = !album_ids_.empty();
  // The place of the line counts as well as the notice. If the first album arrives while the model
  // is waiting, the notice stays `kWaiting`, but the line has to move from the middle to the top.
  const bool relayout = notice != notice_ || line_above != line_above_;
  notice_ = notice;
  line_above_ = line_above;
  if (notice == AlbumPageNotice::kSyncing || notice == AlbumPageNotice::kWaiting ||
      notice == AlbumPageNotice::kCannotStore) {
    const QString text =
        UiText(notice == AlbumPageNotice::kSyncing ? IDS_ALBUMS_SYNCING
               : notice == AlbumPageNotice::kWaiting
                   ? WaitingTextId(WaitingLine::kAlbumPages, albums->sync_wait_reason())
                   : IDS_ALBUMS_CANNOT_STORE);
    if (!sync_line_) {
      sync_line_ = NewPlainLabel(*context().theme(), this, text, kPageNoticeTextColor);
      sync_line_->setObjectName(QStringLiteral("albums.sync_line"));
      sync_line_->setAlignment(Qt::AlignCenter);
    }
    sync_line_->setText(text);
    sync_line_->show();
    sync_line_->raise();
  } else {
    // Deleted and set to null before `Layout`, because `LayOutGrid` makes room for the line
    // whenever the pointer is set.
    delete sync_line_;
    sync_line_ = nullptr;
  }
  if (relayout) Layout();
  if (notice != AlbumPageNotice::kEmptyTip) return;
  ShowEmptyTip(kEmptyAlbumsPicture, shared_ ? kNoThemeImage : kEmptyTipLinkButton,
               kEmptyTipCreateAlbumIcon, UiText(IDS_ALBUMS_EMPTY_LINK),
               UiText(shared_ ? IDS_ALBUMS_EMPTY_SHARED : IDS_ALBUMS_EMPTY_MINE), 0);
}

// Sets the heading and the owner filter together and reloads, as the filter decides which albums
// are listed. `text` is stored as the filter in every mode, but appears in the title only for
// `ALBUM_TITLE_FRIEND`.
void AlbumListPage::SetTitle(const std::wstring& text, AlbumTitleMode mode) {
  if (!title_view_) return;
  owner_filter_ = text;
  title_view_->SetMode(mode);
  if (mode == ALBUM_TITLE_MINE) {
    title_view_->SetText(UiText(IDS_ALBUM_TITLE_MINE));
  } else if (mode == ALBUM_TITLE_FRIENDS || mode == ALBUM_TITLE_FRIEND) {
    title_view_->SetText(UiText(IDS_ALBUM_TITLE_FRIENDS));
    if (mode == ALBUM_TITLE_FRIEND && !text.empty())
      title_view_->SetOwnerText(QString::fromStdWString(text) +
                                UiText(IDS_ALBUM_TITLE_OWNER_SUFFIX));
  }
  Reload();
}

// Commands ---------------------------------------------------------------------

void AlbumListPage::OpenSelectedAlbum() {
  const int index = FirstSelectedIndex();
  if (index < 0) return;
  NavigationParams params("display");
  params.SetUniqueID(kAlbumParamKey, album_ids_[index]);
  context().navigator()->Navigate(kPhotosPageId, &params);
}

void AlbumListPage::CreateAlbum() {
  // One creation at a time: until the album arrives or the failure is reported, further calls do
  // nothing.
  if (pending_album_.IsValid()) return;
  // The id is known before the album is listed; `AddAlbum` compares against it to start the
  // rename.
  pending_album_ =
      context().data().proxy()->CreateAlbum(UiText(IDS_ALBUMS_NEW_NAME).toStdWString());
}

std::vector<UniqueID> AlbumListPage::SelectedAlbumIds() const {
  std::vector<UniqueID> albums;
  if (!list()) return albums;
  for (int index : list()->selection()) {
    if (index < static_cast<int>(album_ids_.size())) albums.push_back(album_ids_[index]);
  }
  return albums;
}

void AlbumListPage::DeleteSelectedAlbums() {
  if (shared_ || !list() || list()->selection().empty()) return;
  // The answer comes through a weak pointer, so a page that is gone by then is not called.
  context().hub()->ShowConfirm(
      UiText(IDS_ALBUMS_DELETE),
      ConfirmSubject(AlbumNames(SelectedAlbumIds()), IDS_CONFIRM_SUBJECT_ALBUMS),
      UiText(IDS_ALBUMS_DELETE_TEXT),
      base::BindWeak(weak_factory_.GetWeakPtr(), &AlbumListPage::OnDeleteConfirmed));
}

void AlbumListPage::OnDeleteConfirmed(bool ok) {
  // The selection as it is now; the items go when the model reports the
  // deletions.
  for (const UniqueID& album : ok ? SelectedAlbumIds() : std::vector<UniqueID>())
    Albums()->DeleteAlbum(album);
}

// Refusing does not apply to the other albums, so `other_albums_` ends it here even if the command
// comes from somewhere other than the disabled button.
void AlbumListPage::RefuseSelectedShares() {
  if (!shared_ || other_albums_ || !list() || list()->selection().empty()) return;
  context().hub()->ShowConfirm(
      UiText(IDS_ALBUMS_REFUSE_TITLE),
      ConfirmSubject(AlbumNames(SelectedAlbumIds()), IDS_CONFIRM_SUBJECT_ALBUMS),
      UiText(IDS_ALBUMS_REFUSE_TEXT),
      base::BindWeak(weak_factory_.GetWeakPtr(), &AlbumListPage::OnRefuseConfirmed));
}

// As with deletion, the selection is read again at the time of the answer.
void AlbumListPage::OnRefuseConfirmed(bool ok) {
  for (const UniqueID& album : ok ? SelectedAlbumIds() : std::vector<UniqueID>())
    Albums()->DenySharedAlbum(album);
}

void AlbumListPage::ShareSelectedAlbum() { ShareAlbumAt(FirstSelectedIndex()); }

void AlbumListPage::ShareHotAlbum() { ShareAlbumAt(list() ? list()->GetHotItemIndex() : -1); }

void AlbumListPage::ExportSelectedAlbum() {
  const int index = FirstSelectedIndex();
  if (index < 0) return;
  TransferDialogs(context().hub(), context().data()).ExportAlbum(album_ids_[index]);
}

void AlbumListPage::AddPhotosToHotAlbum() {
  const int index = list() ? list()->GetHotItemIndex() : -1;
  if (index < 0 || index >= static_cast<int>(album_ids_.size())) return;
  TransferDialogs(context().hub(), context().data()).ImportPhotos(album_ids_[index]);
}

void AlbumListPage::RenameSelectedAlbum() { BeginRenameItem(FirstSelectedIndex()); }

void AlbumListPage::ExecuteCommand(AlbumMenuCommand command) {
  switch (command) {
    case ALBUM_MENU_OPEN: OpenSelectedAlbum(); break;
    // Unlike its neighbours this acts on the hot item, not on the selection; without a hot item
    // nothing happens.
    case ALBUM_MENU_ADD_PHOTO: AddPhotosToHotAlbum(); break;
    case ALBUM_MENU_SHARE: ShareSelectedAlbum(); break;
    case ALBUM_MENU_RENAME: RenameSelectedAlbum(); break;
    case ALBUM_MENU_DOWNLOAD: ExportSelectedAlbum(); break;
    case ALBUM_MENU_DELETE: DeleteSelectedAlbums(); break;
    case ALBUM_MENU_CREATE: CreateAlbum(); break;
    case ALBUM_MENU_REFUSE: RefuseSelectedShares(); break;
    default: break;
  }
}

std::vector<AlbumMenuCommand> AlbumListPage::MenuCommands(bool on_item) const {
  return GetAlbumMenuCommands(shared_, on_item);
}

QString AlbumListPage::MenuText(AlbumMenuCommand command) const { return AlbumMenuText(command); }

// Rename -----------------------------------------------------------------------

void AlbumListPage::BeginRenameItem(int index) {
  // An editor still open on another item is closed without saving its text. Callers that want it
  // saved call `CommitRename` first.
  if (AlbumGridItem* open = GetItem(IndexOf(rename_album_))) open->EndRename();
  // Cleared before the checks below, so an invalid index such as -1 leaves no rename behind.
  rename_album_ = UniqueID();
  AlbumGridItem* item = GetItem(index);
  if (!item || index >= static_cast<int>(album_ids_.size())) return;
  item->BeginRename();
  // The filter brings the editor's key presses to `eventFilter`, which handles Enter and Escape.
  // It is installed after `BeginRename`, when the item has its field.
  if (QLineEdit* field = item->GetEditorTextfield()) field->installEventFilter(this);
  rename_album_ = album_ids_[index];
  list()->EnsureItemVisible(index);
}

// Does nothing when the rename is merely armed, since there is no field to read then.
void AlbumListPage::CommitRename() {
  const int index = IndexOf(rename_album_);
  AlbumGridItem* item = GetItem(index);
  QLineEdit* field = item ? item->GetEditorTextfield() : nullptr;
  if (!field) return;
  const std::wstring name = field->text().toStdWString();
  // An Escape pressed just before must not cancel after the commit.
  cancel_timer_->Disarm();
  // The item's name first: the model tells OnAlbumChanged at once.
  item->SetName(name);
  item->EndRename();
  // The id is copied and the member cleared before the model is called, so the `OnAlbumChanged`
  // that comes back during the call finds no rename in progress.
  const UniqueID album = rename_album_;
  rename_album_ = UniqueID();
  Albums()->RenameAlbum(album, name);
}

void AlbumListPage::CancelRename() {
  if (AlbumGridItem* item = GetItem(IndexOf(rename_album_))) item->EndRename();
  rename_album_ = UniqueID();
}

// For callers about to remove the item: it also stops a cancellation that Escape has already
// scheduled.
void AlbumListPage::DropRename() {
  cancel_timer_->Disarm();
  CancelRename();
}

// Second half of a rename by mouse: `OnItemPressed` arms it and the release gets here. The editor
// opens if the release is still on the label, otherwise the rename is disarmed. `point` is in list
// coordinates; with an item at (120, 100), a point of (130, 210) is tested as (10, 110).
void AlbumListPage::StartArmedRename(const QPoint& point) {
  if (rename_album_.IsUnset()) return;
  const int index = IndexOf(rename_album_);
  AlbumGridItem* item = GetItem(index);
  // The editor is open already, so this release must neither restart it nor clear `rename_album_`.
  if (item && item->IsRenaming()) return;
  if (item && item->IsPointOnLabel(point - item->pos())) {
    item->BeginRename();
    if (QLineEdit* field = item->GetEditorTextfield()) field->installEventFilter(this);
  } else {
    rename_album_ = UniqueID();
  }
}

// Returns true for the keys it uses up, which keeps them from the field; all others go on to it.
// There must be a rename in progress.
bool AlbumListPage::HandleEditorKey(QKeyEvent* event) {
  CHECK(!rename_album_.IsUnset());
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: CommitRename(); return true;
    case Qt::Key_Escape: {
      base::WeakPtr<AlbumListPage> page = weak_factory_.GetWeakPtr();
      // The cancellation runs from the timer, after this key event has returned. The page may be
      // destroyed meanwhile, so the weak pointer is tested first.
      cancel_timer_->Arm(kCancelRenameDelayMs, [page]() {
        if (page) page->CancelRename();
      });
      return true;
    }
    default: return false;
  }
}

// Events -----------------------------------------------------------------------

void AlbumListPage::PageButtonPressed(QAbstractButton* sender) {
  // The link in the empty tip works like the create button.
  if (sender == create_button_ || (empty_tip() && sender == empty_tip()->link_button())) {
    CreateAlbum();
  } else if (share_button_ && sender == share_button_) {
    ShareSelectedAlbum();
  } else if (sender == download_button_) {
    ExportSelectedAlbum();
  } else if (sender == delete_button_) {
    // The other albums can be neither deleted nor refused.
    if (other_albums_) return;
    if (shared_)
      RefuseSelectedShares();
    else
      DeleteSelectedAlbums();
  } else if (hover_add_photo_button_ && sender == hover_add_photo_button_) {
    AddPhotosToHotAlbum();
  } else if (hover_share_button_ && sender == hover_share_button_) {
    ShareHotAlbum();
  }
}

// A press anywhere on an item first saves the open rename. On the own page it then arms a new one,
// provided the pressed item is the sole selected one and the point is on its label.
void AlbumListPage::OnItemPressed(int index, const QPoint& point) {
  if (!rename_album_.IsUnset()) CommitRename();
  rename_album_ = UniqueID();
  if (shared_ || !list()) return;
  const std::vector<int>& selection = list()->selection();
  AlbumGridItem* item = GetItem(index);
  if (selection.size() == 1 && selection[0] == index && item &&
      index < static_cast<int>(album_ids_.size()) && item->IsPointOnLabel(point - item->pos())) {
    rename_album_ = album_ids_[index];
  }
}

void AlbumListPage::OnItemRightPressed(int index, const QPoint& point) {
  OnItemPressed(index, point);
}

void AlbumListPage::OnItemClicked(int index, const QPoint& point) {
  if (!shared_) StartArmedRename(point);
}

// A press on the page beside the items saves an open rename and clears the selection; the buttons
// are updated afterwards because they depend on it.
void AlbumListPage::mousePressEvent(QMouseEvent* event) {
  if (!rename_album_.IsUnset()) CommitRename();
  if (list()) list()->ClearSelection();
  UpdateButtons();
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void AlbumListPage::mouseReleaseEvent(QMouseEvent* event) {
  // `StartArmedRename` compares with item positions inside the list, so the page coordinates are
  // converted first.
  if (!shared_ && list()) StartArmedRename(list()->mapFrom(this, event->position().toPoint()));
  GridPage::mouseReleaseEvent(event);
}

bool AlbumListPage::eventFilter(QObject* watched, QEvent* event) {
  // Key presses from the scroll view are left to the base class. Of the other widgets, only the
  // field of the current rename is handled here.
  if (event->type() == QEvent::KeyPress && watched != scroll_view()) {
    AlbumGridItem* item = GetItem(IndexOf(rename_album_));
    if (item && watched == item->GetEditorTextfield())
      return HandleEditorKey(static_cast<QKeyEvent*>(event));
    return false;
  }
  return GridPage::eventFilter(watched, event);
}

// Model events -----------------------------------------------------------------

void AlbumListPage::OnAlbumsLoaded() { Reload(); }

// The tip is updated after the album is added, since both the count and the notice are taken from
// `album_ids_`.
void AlbumListPage::OnAlbumAdded(UniqueID album) {
  AddAlbum(album);
  UpdateEmptyTip();
}

void AlbumListPage::OnAlbumImported(UniqueID album) {
  AddAlbum(album);
  UpdateEmptyTip();
}

void AlbumListPage::OnAlbumDeleted(const UniqueID& album) {
  RemoveAlbum(album);
  UpdateEmptyTip();
}

void AlbumListPage::OnAlbumChanged(const UniqueID& album) {
  RefreshAlbum(album);
  UpdateEmptyTip();
}

void AlbumListPage::OnAlbumShareCountChanged(const UniqueID& album) {
  RefreshAlbum(album);
  UpdateEmptyTip();
}

void AlbumListPage::OnAlbumSyncChanged() { UpdateEmptyTip(); }

void AlbumListPage::OnAlbumThumbnailReady(const UniqueID& album) {
  const int index = IndexOf(album);
  if (index < 0) return;
  // Marked as ready before the item is told, or `GetAlbumPicture` would still answer with a null
  // image.
  covers_ready_.insert(album);
  GetItem(index)->ThumbnailChanged();
}

void AlbumListPage::OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& album) {
  // Pictures of other kinds are mapped to -1 and ignored.
  const int index = kind == SharpTiles::Kind::kCover ? IndexOf(album) : -1;
  if (index >= 0) GetItem(index)->ThumbnailChanged();
}

bool AlbumListPage::event(QEvent* event) {
  // A hidden page gives up its sharp pictures; `OnShownTilesChanged` asks for them again when
  // tiles are visible.
  if (event->type() == QEvent::Hide) sharp_.Clear();
  return GridPage::event(event);
}

// Tells `sharp_` which covers are in view. A hidden page passes an empty list, so nothing is
// requested for it.
void AlbumListPage::OnShownTilesChanged() {
  int first = 0;
  int last = 0;
  std::vector<UniqueID> shown;
  if (isVisible() && GetShownEntries(&first, &last)) {
    // `last` is exclusive and may lie past the albums: with 15 albums, a range of 8 to 20 visits
    // the indices 8 to 14.
    last = std::min(last, static_cast<int>(album_ids_.size()));
    for (int i = first; i < last; ++i) {
      // Albums with a cover (the cache sharpens one once it holds it).
      const AlbumRecord* record = Albums()->FindAlbum(album_ids_[i]);
      if (record && record->coverId.IsValid()) shown.push_back(album_ids_[i]);
    }
  }
  sharp_.Show(shown, devicePixelRatioF());
}

// static
QSize AlbumListPage::CoverPlace() {
  return GetAlbumItemGeometry(QSize(kAlbumTileStyle.width, kAlbumTileStyle.height), false)
      .image.size();
}

QImage AlbumListPage::GetAlbumCover(const UniqueID& album) {
  if (!covers_ready_.count(album)) return QImage();
  return Covers()->GetAlbumThumbnail(album, false);
}

// Prefers the sharp picture of exactly this size and falls back to the ordinary cover, so the tile
// is not blank in the meantime. When the sharp pictures are stale for this size, an update is
// scheduled to renew them.
QImage AlbumListPage::GetAlbumPicture(const UniqueID& album, const QSize& pixels) {
  if (!covers_ready_.count(album)) return QImage();
  const QImage sharp = sharp_.Find(album, pixels);
  if (!sharp.isNull()) return sharp;
  if (sharp_.IsStale(pixels)) ScheduleShownUpdate();
  return GetAlbumCover(album);
}

// The tiles of this page show album covers, not single photos, so the answer is a null image.
QImage AlbumListPage::GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo) {
  return QImage();
}

// Accepts -1 from callers that found no selected or hot item, and does nothing then.
void AlbumListPage::ShareAlbumAt(int index) {
  if (index < 0 || index >= static_cast<int>(album_ids_.size())) return;
  ShareDlg* dialog = new ShareDlg(context());
  dialog->SetAlbum(album_ids_[index]);
  context().hub()->ShowDialog(dialog);
}

// MyAlbumsPage -----------------------------------------------------------------

MyAlbumsPage::MyAlbumsPage(const PageContext& context) : AlbumListPage(context, false) {}

MyAlbumsPage::~MyAlbumsPage() {}

void MyAlbumsPage::SetParams(const NavigationParams* params) {
  UniqueID album;
  if (params->IsCommand("delete")) {
    if (!params->GetUniqueID(kAlbumParamKey, &album)) return;
    // The callback receives just the answer, so the album is kept here. It comes from the
    // parameters and need not be selected in the grid.
    param_album_ = album;
    context().hub()->ShowConfirm(
        UiText(IDS_ALBUMS_DELETE), ConfirmSubject(AlbumNames({album}), IDS_CONFIRM_SUBJECT_ALBUMS),
        UiText(IDS_ALBUMS_DELETE_TEXT),
        base::BindWeak(weak_factory_.GetWeakPtr(), &MyAlbumsPage::OnDeleteParamConfirmed));
  } else if (params->IsCommand("add_photo")) {
    if (!params->GetUniqueID(kAlbumParamKey, &album)) return;
    param_album_ = album;
    TransferDialogs(context().hub(), context().data()).ImportPhotos(album);
  }
}

void MyAlbumsPage::OnDeleteParamConfirmed(bool ok) {
  if (ok && param_album_.IsValid()) Albums()->DeleteAlbum(param_album_);
}

// SharedAlbumsPage -------------------------------------------------------------

SharedAlbumsPage::SharedAlbumsPage(const PageContext& context) : AlbumListPage(context, true) {}

SharedAlbumsPage::~SharedAlbumsPage() {}

void SharedAlbumsPage::SetParams(const NavigationParams* params) {
  if (params->IsCommand("quelora")) {
    set_other_albums(true);
    // In this mode the filter is not compared with any owner. Being non-empty, it serves as the
    // title and makes `FillGrid` load the albums if the page is built later.
    set_owner_filter(UiText(IDS_ALBUM_TITLE_OTHERS).toStdWString());
    if (title_view()) {
      title_view()->SetMode(ALBUM_TITLE_OTHERS);
      title_view()->SetText(QString::fromStdWString(owner_filter()));
      Reload();
    }
  } else if (params->IsCommand("friends")) {
    // Set before `SetTitle`, which reloads and lists the albums according to this flag. The empty
    // filter then admits the albums of all friends.
    set_other_albums(false);
    SetTitle(std::wstring(), ALBUM_TITLE_FRIENDS);
  } else if (params->IsCommand("refuse_share")) {
    UniqueID album;
    if (!params->GetUniqueID(kAlbumParamKey, &album)) return;
    param_album_ = album;
    context().hub()->ShowConfirm(
        UiText(IDS_ALBUMS_REFUSE_TITLE),
        ConfirmSubject(AlbumNames({album}), IDS_CONFIRM_SUBJECT_ALBUMS),
        UiText(IDS_ALBUMS_REFUSE_TEXT),
        base::BindWeak(weak_factory_.GetWeakPtr(), &SharedAlbumsPage::OnRefuseParamConfirmed));
  } else {
    // Any other command shows the albums of one owner. If the name is empty, the same albums are
    // listed as for "friends".
    std::wstring owner;
    params->GetString(kOwnerParamKey, &owner);
    set_other_albums(false);
    SetTitle(owner, ALBUM_TITLE_FRIEND);
  }
}

void SharedAlbumsPage::OnRefuseParamConfirmed(bool ok) {
  if (ok && param_album_.IsValid()) Albums()->DenySharedAlbum(param_album_);
}
