/*
 * Shows one kind of album as a tree below a title row and follows the albums model as its
 * observer. Model notices end in AddAlbum or RemoveRow, which change the tree together with the
 * maps between ids and rows. A click takes the opposite way, from the row through those maps to a
 * navigation, and MatchesNavigation then sets the selection. Friends' albums form two levels,
 * friends above their albums, while the other two kinds are flat. The same maps serve the context
 * menus, photo drops and the search for a neighbouring album.
 */
#include "brindle/gui/frame/left_view_album_item.h"

#include <algorithm>
#include <vector>

#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "brindle/data/data_layer.h"
#include "brindle/data/data_proxy.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/controls/tree/skinned_tree_view.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/frame/album_menu.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/library/protobuf_clipboard_format.h"

namespace {

const int kAlbumListRowHeight = 24;
// The line below an empty list: indented as the album rows' names, as high
// as a row.
const int kEmptyNoteIndent = 30;
const int kLinkedOutType = 1;
const char kOtherAlbumsCommand[] = "quelora";
const char kFriendAlbumsCommand[] = "friends";
const char kOwnerCommand[] = "owner";
const char kDisplayCommand[] = "display";

// Gives an empty QImage when the theme or the image is missing. Returning by value is cheap, as
// QImage shares its pixels between copies.
QImage ThemeBitmap(BrindleThemeProvider* theme, const ThemeImage& image) {
  const QImage* bitmap = theme ? theme->GetImage(image) : nullptr;
  return bitmap ? *bitmap : QImage();
}

int OwnAlbumIcon(int type) {
  return type == kLinkedOutType ? kAlbumTreeSharedAlbumIcon.id : kAlbumTreeOwnAlbumIcon.id;
}

}  // namespace

// The ranges do not overlap and leave no gap, so each type falls into exactly one of the three
// lists: 3 into mine, 11 into other, 10 and 12 into friends.
bool AlbumTypeBelongsToList(int kind, int type) {
  switch (kind) {
    case ALBUM_LIST_MINE: return type < 10;
    case ALBUM_LIST_OTHER: return type == 11;
    case ALBUM_LIST_FRIENDS: return type == 10 || type > 11;
    default: return false;
  }
}

// Works out which photos a drop would move. Dragged ids that the source album does not hold are
// left out: with p1, p2 and p3 dragged and only p1 and p3 in the album, `photos` gets p1 and p3.
// The result is false when none remain.
bool PlanAlbumPhotoDrop(const std::string& data, const UniqueID& target, AlbumsModel* albums,
                        UniqueID* source, Protobuf::IdList* photos) {
  Protobuf::IdList dragged;
  if (!albums || !GetPhotoDropMove(data, target, source, &dragged)) return false;
  const AlbumRecord* record = albums->FindAlbum(*source);
  if (!record) return false;
  // Cleared only once the source album is found. After an earlier failure `photos` still has its
  // former content, so callers must go by the result.
  photos->Clear();
  for (const std::string& id : dragged.id()) {
    const UniqueID photo = UniqueID::FromBytes(id);
    if (record->HasPhoto(photo)) photos->add_id(id);
  }
  return photos->id_size() > 0;
}

// Hands downloaded face photos to the list while it exists.
class LeftViewAlbumItem::FacePhotoReceiver : public FacePhotoCallback {
 public:
  explicit FacePhotoReceiver(LeftViewAlbumItem* list) : list_(list) {}
  // Called when the list is destroyed; a download that ends later finds a null list and its answer
  // is dropped.
  void Detach() { list_ = nullptr; }
  void OnFacePhotoDownloaded(int64 user_id, bool success, const std::string& image) override {
    if (list_) list_->OnFacePhoto(user_id, success, image);
  }

 private:
  LeftViewAlbumItem* list_;
};

LeftViewAlbumItem::LeftViewAlbumItem(const PageContext& context, LeftViewItemListener* listener,
                                     int kind, const QString& title, const std::string& page_id,
                                     AlbumSectionHeader* header, QWidget* parent)
    : LeftViewItem(*context.theme(), listener, kNoThemeImage, title, page_id, parent),
      context_(context),
      kind_(kind),
      header_(header),
      factory_(new SkinnedTreeViewFactory(*context.theme())),
      tree_(nullptr) {
  set_row_height(kAlbumListRowHeight);
  SetArrowImages(kAlbumListCollapsedArrow, kAlbumListExpandedArrow);
  // Albums may be reported here and also be found by Refill; AddAlbum refuses a second row for the
  // same album, so the two can overlap.
  if (AlbumsModel* model = albums()) model->AddObserver(this);

  BrindleThemeProvider* theme = context_.theme();
  factory_->SetSelectedRowImage(ThemeBitmap(theme, kSkinnedTreeSelectedRow));
  factory_->SetHotRowImage(ThemeBitmap(theme, kSkinnedTreeHotRow));
  factory_->SetExpandedImage(ThemeBitmap(theme, kSkinnedTreeExpanded));
  factory_->SetCollapsedImage(ThemeBitmap(theme, kSkinnedTreeCollapsed));
  factory_->SetSelectedExpandedImage(ThemeBitmap(theme, kSkinnedTreeExpandedSelected));
  factory_->SetSelectedCollapsedImage(ThemeBitmap(theme, kSkinnedTreeCollapsedSelected));
  factory_->SetTrailingImage(ThemeBitmap(theme, kSkinnedTreeTrailingMark));
  factory_->SetIndent(0);
  for (const ThemeImage* image :
       {&kAlbumTreeAlbumIcon, &kAlbumTreeOwnAlbumIcon, &kAlbumTreeOtherAlbumIcon,
        &kAlbumTreeFriendIcon, &kAlbumTreeSharedAlbumIcon})
    factory_->SetImage(image->id, ThemeBitmap(theme, *image));
  tree_ = new TreeScrollView(*context_.theme(), this);
  tree_->SetFactory(factory_);
  // The "other" list has no note, because UpdateVisibility hides that list as a whole when it is
  // empty.
  if (kind_ != ALBUM_LIST_OTHER) {
    empty_note_ = NewPlainLabel(*context_.theme(), this,
                                UiText(kind_ == ALBUM_LIST_MINE ? IDS_LEFT_PANEL_NO_OWN_ALBUMS
                                                                : IDS_LEFT_PANEL_NO_FRIEND_ALBUMS),
                                kLeftPanelNoticeTextColor);
    empty_note_->setObjectName(QStringLiteral("left.albums.empty.%1").arg(kind_));
    empty_note_->setIndent(kEmptyNoteIndent);
    empty_note_->setVisible(false);
  }
  // Needs the tree and its factory in place, since AddAlbum puts rows into the tree directly.
  Refill();
  SetContent(tree_);
  // AddAlbum calls this for each new row, but with no albums it never runs, and the empty state
  // has to be set here.
  UpdateVisibility();
}

LeftViewAlbumItem::~LeftViewAlbumItem() {
  if (AlbumsModel* model = albums()) model->RemoveObserver(this);
  if (face_receiver_) face_receiver_->Detach();
}

AlbumsModel* LeftViewAlbumItem::albums() const { return context_.data().albums(); }

// The friends' and other lists open the same page and differ only in the command.
// MatchesNavigation compares with the same constants, so the two must change together.
void LeftViewAlbumItem::Activate() {
  PageNavigator* navigator = context_.navigator();
  switch (kind_) {
    case ALBUM_LIST_MINE: navigator->NavigateTo(kMyAlbumsPageId); break;
    case ALBUM_LIST_OTHER:
      navigator->NavigateWithParams(kShareAlbumsPageId, kOtherAlbumsCommand);
      break;
    case ALBUM_LIST_FRIENDS:
      navigator->NavigateWithParams(kShareAlbumsPageId, kFriendAlbumsCommand);
      break;
  }
}

TreeViewItem* LeftViewAlbumItem::FindAlbumRow(const UniqueID& album) const {
  auto it = album_rows_.find(album);
  return it == album_rows_.end() ? nullptr : it->second;
}

TreeViewItem* LeftViewAlbumItem::FindFriendRow(int64 user_id) const {
  auto it = friends_.find(user_id);
  return it == friends_.end() ? nullptr : it->second.row;
}

// Each list hears of every album, and the type test here picks the one that shows it. Null means
// that no row was added: the model has no such album, it has a row already, or it belongs to
// another list.
TreeViewItem* LeftViewAlbumItem::AddAlbum(const UniqueID& album) {
  AlbumsModel* model = albums();
  const AlbumRecord* record = model ? model->FindAlbum(album) : nullptr;
  if (!record || FindAlbumRow(album)) return nullptr;
  const int type = static_cast<int>(record->type);
  if (!AlbumTypeBelongsToList(kind_, type)) return nullptr;
  const QString name = QString::fromStdWString(record->name);
  TreeViewItem* row = nullptr;
  if (kind_ == ALBUM_LIST_FRIENDS) {
    // The first album of an owner creates the friend row, and later ones join it by owner id, even
    // if their sharedFrom name differs.
    TreeViewItem* friend_row = FindOrAddFriendRow(record->ownerId, record->sharedFrom);
    row = tree_->AddItem(friend_row, name, kAlbumTreeSharedAlbumIcon.id, false, true);
  } else {
    const int icon = kind_ == ALBUM_LIST_MINE ? OwnAlbumIcon(type) : kAlbumTreeOtherAlbumIcon.id;
    row = tree_->AddItem(nullptr, name, icon, false, true);
  }
  if (!row) return nullptr;
  // The two maps mirror each other; RemoveRow erases from both, and a change to only one would
  // leave a dangling row pointer or a lost album.
  album_rows_[album] = row;
  row_albums_[row] = album;
  UpdateVisibility();
  return row;
}

TreeViewItem* LeftViewAlbumItem::FindOrAddFriendRow(int64 user_id, const std::wstring& name) {
  if (TreeViewItem* row = FindFriendRow(user_id)) return row;
  TreeViewItem* row =
      tree_->AddItem(nullptr, QString::fromStdWString(name), kAlbumTreeFriendIcon.id, false, false);
  // The name is kept beside the row because ShowFriendPage passes it to the page.
  friends_[user_id] = FriendRow{row, name};
  friend_of_row_[row] = user_id;
  // Asked only after the maps know the friend, since OnFacePhoto finds the row through them.
  AskFacePhoto(user_id);
  return row;
}

void LeftViewAlbumItem::AskFacePhoto(int64 user_id) {
  // One receiver, made on first use, serves all friends of the list; the user id in the answer
  // tells the rows apart.
  if (!face_receiver_) face_receiver_ = new FacePhotoReceiver(this);
  if (DataLayer* layer = context_.data().layer())
    layer->DownloadFacePhoto(user_id, face_receiver_.get());
}

void LeftViewAlbumItem::RetryFacePhoto(int64 user_id) {
  // The friend may have lost the row between the failure and this call, and then the asking ends.
  if (FindFriendRow(user_id)) AskFacePhoto(user_id);
}

void LeftViewAlbumItem::OnFacePhoto(int64 user_id, bool success, const std::string& bytes) {
  // Looked up by id instead of keeping a row pointer during the download, as the row can be
  // removed before the answer comes.
  TreeViewItem* row = FindFriendRow(user_id);
  if (!row) return;
  if (!success) {
    // The retry is bound to a weak pointer, so it does nothing once the list is gone.
    face_again_.Failed(
        FROM_HERE, user_id, context_.data().layer(),
        base::BindWeak(weak_factory_.GetWeakPtr(), &LeftViewAlbumItem::RetryFacePhoto, user_id));
    return;
  }
  // Erased before decoding: bytes that arrive but cannot be decoded are not asked for again, and
  // the row keeps its present icon.
  face_again_.Erase(user_id);
  // Service bytes: JPEG or PNG only.
  QImage face;
  if (!DecodeAvatarImage(bytes, &face) || face.isNull()) return;
  row->SetIconImage(&face);
}

// Finds the first album with photos after `from` in tree order, or before it when `previous`. With
// A, B and C where B is empty, starting at A gives C, and starting at C with `previous` gives A.
// On failure `from` tells the caller how to go on in the next list.
bool LeftViewAlbumItem::FindAdjacentAlbum(UniqueID* from, bool previous, UniqueID* album,
                                          UniqueID* photo) {
  AlbumsModel* model = albums();
  if (!model) return false;
  // The album rows in tree order: friends' albums friend by friend.
  std::vector<UniqueID> order;
  order.reserve(row_albums_.size());
  // Friend rows are not in row_albums_, so they add nothing and only the albums below them are
  // collected.
  auto append = [this, &order](TreeViewItem* row) {
    auto album = row_albums_.find(row);
    if (album != row_albums_.end()) order.push_back(album->second);
  };
  TreeViewItem* root = tree_->GetRoot();
  for (int i = 0; i < root->child_count(); ++i) {
    TreeViewItem* row = root->GetChild(i);
    append(row);
    for (int j = 0; j < row->child_count(); ++j) append(row->GetChild(j));
  }
  if (previous) std::reverse(order.begin(), order.end());

  // An invalid `from` means that an earlier list already passed the starting album, so the first
  // album here may be the answer.
  bool skipping = from->IsValid();
  for (const UniqueID& id : order) {
    if (skipping) {
      skipping = id != *from;
      continue;
    }
    // The null output asks only whether the ids can be had; an album that fails this is passed
    // over like one without photos.
    if (!model->GetAlbumPhotoIds(id, nullptr)) continue;
    const AlbumRecord* record = model->FindAlbum(id);
    if (!record) continue;
    const std::vector<UniqueID>& photos = record->GetPhotoIdVector();
    if (photos.empty()) continue;
    *album = id;
    *photo = photos.front();
    return true;
  }
  // Still skipping means the starting album is not in this list, so `from` is kept for the next
  // one. Otherwise it was found with nothing usable after it, and clearing it lets the next list
  // begin at its first album.
  if (!skipping) *from = UniqueID::Unset();
  return false;
}

// Only adds: albums that have a row are refused by AddAlbum, and rows of albums no longer in the
// model are not removed here.
void LeftViewAlbumItem::Refill() {
  AlbumsModel* model = albums();
  std::list<UniqueID> ids;
  if (!model || !model->GetAllAlbumIds(&ids)) return;
  for (const UniqueID& id : ids) AddAlbum(id);
}

// Forgets a row and its children in the maps before the tree drops them, because the children can
// be reached only while the row exists. Within each pair the mirrored map is erased first, as its
// key is read through the iterator that is erased next.
void LeftViewAlbumItem::RemoveRow(TreeViewItem* row) {
  for (int i = 0; i < row->child_count(); ++i) {
    TreeViewItem* child = row->GetChild(i);
    auto album = row_albums_.find(child);
    if (album != row_albums_.end()) {
      album_rows_.erase(album->second);
      row_albums_.erase(album);
    }
  }
  auto album = row_albums_.find(row);
  if (album != row_albums_.end()) {
    album_rows_.erase(album->second);
    row_albums_.erase(album);
  }
  auto owner = friend_of_row_.find(row);
  if (owner != friend_of_row_.end()) {
    friends_.erase(owner->second);
    friend_of_row_.erase(owner);
  }
  tree_->RemoveItem(row);
}

// A null row just clears the selection.
void LeftViewAlbumItem::SelectRow(TreeViewItem* row) {
  tree_->ClearSelection();
  if (row) row->SetSelected(true);
  tree_->update();
}

void LeftViewAlbumItem::ShowFriendPage(TreeViewItem* friend_row) {
  auto owner = friend_of_row_.find(friend_row);
  // Rows that are not friends are ignored, so callers may pass one without testing it.
  if (owner == friend_of_row_.end()) return;
  NavigationParams params(kOwnerCommand);
  params.SetString(kOwnerParamKey, friends_[owner->second].name);
  context_.navigator()->NavigateWithParamsObject(kShareAlbumsPageId, &params);
}

void LeftViewAlbumItem::ShowAlbumPage(const UniqueID& album) {
  NavigationParams params(kDisplayCommand);
  params.SetUniqueID(kAlbumParamKey, album);
  // The selection is not set here; the navigation comes back through MatchesNavigation, which
  // selects the album's row.
  context_.navigator()->NavigateWithParamsObject(kPhotosPageId, &params);
}

void LeftViewAlbumItem::UpdateVisibility() {
  if (empty_note_) {
    AlbumsModel* model = albums();
    // Until the first synchronisation is complete albums may still arrive, so an empty list is not
    // yet called empty.
    const bool empty = album_rows_.empty() && model && model->albums_synced();
    // Equal values mean that a change is due: empty with the note hidden shows it, not empty with
    // the note showing hides it. This limits size notices to real changes.
    if (empty == empty_note_->isHidden()) {
      empty_note_->setVisible(empty);
      PreferredSizeChanged();
    }
    return;
  }
  if (kind_ != ALBUM_LIST_OTHER) return;
  const bool visible = !album_rows_.empty();
  // isHidden() is the widget's own flag, so the test also holds while the window itself is not
  // shown.
  if (visible == !isHidden()) return;
  setVisible(visible);
  if (header_) header_->UpdateFromChildren();
  PreferredSizeChanged();
}

// Decides whether a navigation belongs to this list and, if so, takes the highlight and adjusts
// the row selection. For the photos page the album's type decides, so the list matches even when
// the album has no row yet.
bool LeftViewAlbumItem::MatchesNavigation(const std::string& page_id,
                                          const NavigationParams* params) {
  bool matches = false;
  if (page_id == kPhotosPageId) {
    UniqueID album;
    AlbumsModel* model = albums();
    const AlbumRecord* record = params && params->GetUniqueID(kAlbumParamKey, &album) && model
                                    ? model->FindAlbum(album)
                                    : nullptr;
    if (record && AlbumTypeBelongsToList(kind_, static_cast<int>(record->type))) {
      matches = true;
      if (TreeViewItem* row = FindAlbumRow(album)) SelectRow(row);
    }
  } else if (kind_ == ALBUM_LIST_MINE) {
    matches = page_id == kMyAlbumsPageId;
    if (matches) tree_->ClearSelection();
  } else if (kind_ == ALBUM_LIST_OTHER) {
    matches = page_id == kShareAlbumsPageId && params && params->IsCommand(kOtherAlbumsCommand);
    if (matches) tree_->ClearSelection();
  } else if (page_id == kShareAlbumsPageId) {
    // No command is checked, so this list takes each visit to the shared page that gets this far;
    // the "other" list has to be asked before it.
    matches = true;
    // Other commands, such as the one for an owner's page, leave the selected friend row as it is.
    if (params && params->IsCommand(kFriendAlbumsCommand)) tree_->ClearSelection();
  }
  if (matches) set_selected_quietly(true);
  return matches;
}

void LeftViewAlbumItem::SetSelected(bool selected) {
  // When the highlight moves to another entry, a row left selected here would make two places look
  // current.
  if (!selected) tree_->ClearSelection();
  LeftViewItem::SetSelected(selected);
}

QSize LeftViewAlbumItem::GetPreferredSize() const {
  // An empty "other" list takes no space, not even for its title.
  if (kind_ == ALBUM_LIST_OTHER && album_rows_.empty()) return QSize(0, 0);
  QSize size = LeftViewItem::GetPreferredSize();
  // Makes room for one more row, 24 pixels, which resizeEvent gives to the note.
  if (empty_note_ && !empty_note_->isHidden()) size.rheight() += row_height();
  return size;
}

void LeftViewAlbumItem::resizeEvent(QResizeEvent* event) {
  LeftViewItem::resizeEvent(event);
  // The note takes the lowest row: in an item 48 high with rows of 24 it starts at 24.
  if (empty_note_) empty_note_->setGeometry(0, height() - row_height(), width(), row_height());
}

void LeftViewAlbumItem::OnAlbumsLoaded() {
  Refill();
  PreferredSizeChanged();
}

void LeftViewAlbumItem::OnAlbumAdded(UniqueID album) {
  // The size is reported only if this list took the album, so albums of the other lists cause no
  // new layout here.
  if (AddAlbum(album)) PreferredSizeChanged();
}

void LeftViewAlbumItem::OnAlbumImported(UniqueID album) { OnAlbumAdded(album); }

// Removes the row and, if it was selected, moves on to what remains. While the friend has other
// albums, the friend's row and page take over; with the last album the friend row goes too and the
// list's own page opens.
void LeftViewAlbumItem::OnAlbumDeleted(const UniqueID& album) {
  TreeViewItem* row = FindAlbumRow(album);
  if (!row) return;
  // Selection and parent must be read now, as the row is gone after RemoveRow.
  const bool was_selected = row->IsSelected();
  TreeViewItem* friend_row = kind_ == ALBUM_LIST_FRIENDS ? row->GetParent() : nullptr;
  RemoveRow(row);
  if (friend_row && friend_row->child_count() == 0) {
    // The friend row can be selected without the album being so, for example after an earlier
    // deletion led to the friend's page; that page has nothing left to show either.
    const bool friend_selected = friend_row->IsSelected();
    RemoveRow(friend_row);
    if (was_selected || friend_selected) Activate();
  } else if (friend_row && was_selected) {
    SelectRow(friend_row);
    ShowFriendPage(friend_row);
  } else if (was_selected) {
    // The list's page, as the friends' list does.
    Activate();
  }
  UpdateVisibility();
  PreferredSizeChanged();
}

void LeftViewAlbumItem::OnAlbumChanged(const UniqueID& album) {
  TreeViewItem* row = FindAlbumRow(album);
  std::wstring name;
  AlbumsModel* model = albums();
  // Each list gets this notice, and the one without a row for the album ends here.
  if (!row || !model || !model->GetAlbumName(album, &name)) return;
  row->SetText(QString::fromStdWString(name));
}

void LeftViewAlbumItem::OnAlbumShareCountChanged(const UniqueID& album) {
  // Only own albums show whether they are shared.
  if (kind_ != ALBUM_LIST_MINE) return;
  TreeViewItem* row = FindAlbumRow(album);
  AlbumsModel* model = albums();
  const AlbumRecord* record = model ? model->FindAlbum(album) : nullptr;
  if (!row || !record) return;
  // The icon follows the record's present type, which need not be the one the row was added with.
  const int type = static_cast<int>(record->type);
  row->SetIconId(type == kLinkedOutType || type > 11 ? kAlbumTreeSharedAlbumIcon.id
                                                     : kAlbumTreeOwnAlbumIcon.id);
}

bool LeftViewAlbumItem::OnItemClicked(TreeViewItem* item, int part) {
  if (!item) return false;
  SetSelected(true);
  // Only friend rows have children in this tree, and a row that is neither a friend nor an album
  // leads nowhere.
  if (item->HasChildren() || friend_of_row_.count(item)) {
    ShowFriendPage(item);
  } else {
    auto album = row_albums_.find(item);
    if (album != row_albums_.end()) ShowAlbumPage(album->second);
  }
  return false;
}

// Picks the menu for a row, or null for none. The own albums' list gives a menu even without a
// row, with an invalid album id; the friends' list needs a row and distinguishes a friend, passed
// by user id, from one of the friend's albums.
std::unique_ptr<AlbumMenu> LeftViewAlbumItem::MakeAlbumMenu(TreeViewItem* row) const {
  if (kind_ == ALBUM_LIST_OTHER) return nullptr;
  auto album = row ? row_albums_.find(row) : row_albums_.end();
  const UniqueID id = album != row_albums_.end() ? album->second : UniqueID();
  if (kind_ == ALBUM_LIST_MINE)
    return std::make_unique<AlbumMenu>(context_, AlbumMenu::OWN_ALBUM, id, 0);
  if (!row) return nullptr;
  auto owner = friend_of_row_.find(row);
  if (owner != friend_of_row_.end())
    return std::make_unique<AlbumMenu>(context_, AlbumMenu::FRIEND, UniqueID(), owner->second);
  if (album == row_albums_.end()) return nullptr;
  return std::make_unique<AlbumMenu>(context_, AlbumMenu::FRIEND_ALBUM, id, 0);
}

void LeftViewAlbumItem::OnContextMenu(TreeViewItem* item, const QPoint& location) {
  std::unique_ptr<AlbumMenu> commands = MakeAlbumMenu(item);
  if (!commands) return;
  // Kept in a member because popup() returns at once and the menu must live on while it is open;
  // the next menu replaces it.
  menu_ = std::make_unique<QMenu>();
  commands->Populate(menu_.get());
  // A friend who is a contact already has nothing to offer.
  if (menu_->isEmpty()) return;
  menu_->popup(tree_->tree_view()->mapToGlobal(location));
}

// Types from 10 up belong to the other two lists, so only own albums accept photos. An invalid id
// means that the row is no target.
UniqueID LeftViewAlbumItem::GetDropTarget(TreeViewItem* row) const {
  auto album = row ? row_albums_.find(row) : row_albums_.end();
  if (album == row_albums_.end()) return UniqueID();
  AlbumsModel* model = albums();
  const AlbumRecord* record = model ? model->FindAlbum(album->second) : nullptr;
  if (!record || static_cast<int>(record->type) >= 10) return UniqueID();
  return album->second;
}

// Looks at the format alone; the bytes are read only when the drop happens.
bool LeftViewAlbumItem::CanDrop(const QMimeData* data) {
  return data && data->hasFormat(QString::fromLatin1(GetProtobufClipboardFormat()));
}

int LeftViewAlbumItem::OnDragUpdated(TreeViewItem* item, QDropEvent* event) {
  // Uses the same target test as OnPerformDrop, so a row that refuses photos shows it during the
  // drag.
  return GetDropTarget(item).IsValid() ? Qt::MoveAction : Qt::IgnoreAction;
}

int LeftViewAlbumItem::OnPerformDrop(TreeViewItem* item, QDropEvent* event) {
  // Worked out again at the drop, as the album may have changed or gone since the last drag
  // update.
  const UniqueID target = GetDropTarget(item);
  if (!target.IsValid() || !event->mimeData()) return Qt::IgnoreAction;
  const QByteArray bytes =
      event->mimeData()->data(QString::fromLatin1(GetProtobufClipboardFormat()));
  UniqueID source;
  scoped_refptr<Protobuf::IdList> photos(new Protobuf::IdList);
  if (!PlanAlbumPhotoDrop(bytes.toStdString(), target, albums(), &source, photos.get()))
    return Qt::IgnoreAction;
  if (DataProxy* proxy = context_.data().proxy()) proxy->MovePhotos(source, target, photos);
  return Qt::MoveAction;
}

void LeftViewAlbumItem::PaintBackground(QPainter* canvas, const QRect& rect) {
  const QImage* image =
      context_.theme()->GetImage(hovered() ? kAlbumListHeaderHot : kAlbumListHeader);
  if (image && !image->isNull()) TileThemeImage(*context_.theme(), canvas, rect, *image);
}

// The title has the same colour whether or not the list is selected.
QRgb LeftViewAlbumItem::GetTextColor() const { return kLeftPanelSelectedTextColor; }

void LeftViewAlbumItem::OnCollapsed() {
  // The section header governs several lists, so it has to look at them again whenever one of them
  // folds or unfolds.
  if (header_) header_->UpdateFromChildren();
}

void LeftViewAlbumItem::OnExpanded() {
  if (header_) header_->UpdateFromChildren();
}

void LeftViewAlbumItem::OnRowPressed(QMouseEvent* event) {
  Activate();
  update();
}

// Folds or unfolds the list without opening a page, which is left to OnRowPressed. Accepting the
// event keeps Qt from passing it on to the parent widget.
void LeftViewAlbumItem::mouseDoubleClickEvent(QMouseEvent* event) {
  if (collapsed())
    Expand();
  else
    Collapse();
  event->accept();
}
