#ifndef BRINDLE_GUI_FRAME_LEFT_VIEW_ALBUM_ITEM_H_
#define BRINDLE_GUI_FRAME_LEFT_VIEW_ALBUM_ITEM_H_

#include <map>
#include <memory>
#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/data/albums.h"
#include "brindle/data/ask_again.h"
#include "brindle/gui/controls/tree/tree_view_delegate.h"
#include "brindle/gui/frame/left_view_item.h"
#include "brindle/gui/frame/page_context.h"
#include "core/account/config_operation.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

class AlbumMenu;
class AlbumSectionHeader;
class QLabel;
class QMenu;
class SkinnedTreeViewFactory;
class TreeScrollView;
class TreeViewItem;

// The kinds of album lists of the left panel.
enum LeftAlbumListKind {
  ALBUM_LIST_MINE = 0,     // "我的相册": own albums (type below 10)
  ALBUM_LIST_OTHER = 1,    // "我的其他相册": type 11
  ALBUM_LIST_FRIENDS = 2,  // "朋友的相册": type 10 and above 11, by friend
};

// Whether an album of |type| belongs in the list of |kind|.
bool AlbumTypeBelongsToList(int kind, int type);

// What a drop of photo drag |data| (from any program) on the own album
// |target| moves: the source album must be known to |albums| and differ from
// |target|, and only the dragged ids its loaded photo list holds move. False
// (nothing to do) when none remain.
bool PlanAlbumPhotoDrop(const std::string& data, const UniqueID& target, AlbumsModel* albums,
                        UniqueID* source, Protobuf::IdList* photos);

// An album list entry of the left panel: its row opens the list's page, its
// tree holds a row per album (friends' albums below a row per friend, keyed
// by the friend's user id) and follows the albums model. Rows are found
// through id -> row maps; the rows carry no data of their own. UI thread.
class LeftViewAlbumItem : public LeftViewItem, public AlbumsObserver, public TreeViewDelegate {
 public:
  // |context|: the albums model, the face photos, the navigator and the
  // commands of the album menu.
  LeftViewAlbumItem(const PageContext& context, LeftViewItemListener* listener, int kind,
                    const QString& title, const std::string& page_id, AlbumSectionHeader* header,
                    QWidget* parent = nullptr);
  ~LeftViewAlbumItem() override;

  int kind() const { return kind_; }
  TreeScrollView* tree() const { return tree_; }

  // Shows the list's page.
  virtual void Activate();
  // The album's row, or null.
  TreeViewItem* FindAlbumRow(const UniqueID& album) const;
  // The friend's row, or null (friends' albums).
  TreeViewItem* FindFriendRow(int64 user_id) const;
  // Adds the album's row when the album belongs here and has none yet.
  TreeViewItem* AddAlbum(const UniqueID& album);
  // Fills the tree from the model (once the albums are loaded).
  void Refill();
  // "我的其他相册" takes no space while it has no album; "我的相册" and
  // "朋友的相册" say so below their row once the albums are synced and
  // none belongs to them.
  void UpdateVisibility();
  // The line below an empty list (null for "我的其他相册").
  QLabel* empty_note() const { return empty_note_; }
  // The photo viewer's next (or |previous|) album: walks the album rows in
  // tree order (backwards for |previous|) from the row after |*from| (from
  // the first row when |*from| is not valid) and answers the first album
  // whose photo list is loaded and holds a photo, with its first photo. An
  // album whose list is not loaded is asked for and skipped this time. When
  // the list holds |*from| but nothing follows it, |*from| becomes unset, so
  // the next list starts at its first album.
  bool FindAdjacentAlbum(UniqueID* from, bool previous, UniqueID* album, UniqueID* photo);

  bool MatchesNavigation(const std::string& page_id, const NavigationParams* params) override;
  void SetSelected(bool selected) override;
  QSize GetPreferredSize() const override;

  // AlbumsObserver.
  void OnAlbumsLoaded() override;
  void OnAlbumAdded(UniqueID album) override;
  void OnAlbumImported(UniqueID album) override;
  void OnAlbumDeleted(const UniqueID& album) override;
  void OnAlbumChanged(const UniqueID& album) override;
  void OnAlbumShareCountChanged(const UniqueID& album) override;

  // The menu of |row|: none for "我的其他相册" rows (nothing there to act on).
  std::unique_ptr<AlbumMenu> MakeAlbumMenu(TreeViewItem* row) const;
  QMenu* menu() const { return menu_.get(); }

  // TreeViewDelegate.
  bool OnItemClicked(TreeViewItem* item, int part) override;
  void OnContextMenu(TreeViewItem* item, const QPoint& location) override;
  bool CanDrop(const QMimeData* data) override;
  int OnDragUpdated(TreeViewItem* item, QDropEvent* event) override;
  int OnPerformDrop(TreeViewItem* item, QDropEvent* event) override;
  // The own album a drop on |row| would move photos to; unset for any other
  // row.
  UniqueID GetDropTarget(TreeViewItem* row) const;

  // A friend's face photo arrived, or could not be had: one that failed
  // for the network is asked for again once it is back.
  void OnFacePhoto(int64 user_id, bool success, const std::string& bytes);

 protected:
  void PaintBackground(QPainter* canvas, const QRect& rect) override;
  QRgb GetTextColor() const override;
  void OnCollapsed() override;
  void OnExpanded() override;
  void OnRowPressed(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class FacePhotoReceiver;
  struct FriendRow {
    TreeViewItem* row = nullptr;
    std::wstring name;
  };

  AlbumsModel* albums() const;
  TreeViewItem* FindOrAddFriendRow(int64 user_id, const std::wstring& name);
  void AskFacePhoto(int64 user_id);
  void RetryFacePhoto(int64 user_id);
  // Removes a row and every index entry of it (and of its children).
  void RemoveRow(TreeViewItem* row);
  // Selects |row| alone in the tree.
  void SelectRow(TreeViewItem* row);
  void ShowFriendPage(TreeViewItem* friend_row);
  void ShowAlbumPage(const UniqueID& album);

  const PageContext context_;
  const int kind_;
  AlbumSectionHeader* header_;
  // Owned by the tree.
  SkinnedTreeViewFactory* factory_;
  TreeScrollView* tree_;
  QLabel* empty_note_ = nullptr;

  std::map<UniqueID, TreeViewItem*> album_rows_;
  std::map<TreeViewItem*, UniqueID> row_albums_;
  std::map<int64, FriendRow> friends_;
  std::map<TreeViewItem*, int64> friend_of_row_;
  scoped_refptr<FacePhotoReceiver> face_receiver_;
  AskAgainMap<int64> face_again_{base::BackoffPolicy(), 0};
  std::unique_ptr<QMenu> menu_;

  base::WeakPtrFactory<LeftViewAlbumItem> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(LeftViewAlbumItem);
};

#endif  // BRINDLE_GUI_FRAME_LEFT_VIEW_ALBUM_ITEM_H_
