#ifndef BRINDLE_GUI_ALBUMS_ALBUM_LIST_PAGE_H_
#define BRINDLE_GUI_ALBUMS_ALBUM_LIST_PAGE_H_

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include "base/basictypes.h"
#include "base/weak_ptr.h"
#include "brindle/data/albums.h"
#include "brindle/data/operation_result_model.h"
#include "brindle/data/sharp_screen.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/grid_page.h"
#include "brindle/gui/albums/title_views.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/repeat_timer.h"
#include "core/runtime/unique_id.h"

class AlbumListTitleView;
class AlbumRecord;
class BitmapButton;
class ButtonStripView;
class EmptyTipView;
class ExtensiveScrollView;
class FlowContainerView;
class QAction;
class QLabel;
class QMenu;

// The context menu's commands.
enum AlbumMenuCommand {
  ALBUM_MENU_OPEN = 200,
  ALBUM_MENU_ADD_PHOTO = 201,
  ALBUM_MENU_SHARE = 203,
  ALBUM_MENU_RENAME = 204,
  ALBUM_MENU_DOWNLOAD = 205,
  ALBUM_MENU_DELETE = 206,
  ALBUM_MENU_CREATE = 207,
  ALBUM_MENU_REFUSE = 208,
};

// The menu's commands, in order, for a right click on an item or beside
// the items of the own (`shared` false) or shared page. Empty: no menu.
std::vector<AlbumMenuCommand> GetAlbumMenuCommands(bool shared, bool on_item);

// Which toolbar buttons are enabled with `selected` albums selected.
struct AlbumButtonStates {
  bool share = false;
  bool download = false;
  bool remove = false;  // 删除 / 拒绝该分享
};
AlbumButtonStates GetAlbumButtonStates(int selected, bool other_albums);

// Whether a page lists the album: own page types below 10; shared page
// types 10 and up, then in other-albums mode type 11 only, else type 10,
// and with an owner filter only that friend's albums (names equal exactly).
bool IsAlbumListed(const AlbumRecord& record, bool shared, bool other_albums,
                   const std::wstring& owner_filter);

// What an album page shows besides its albums, from whether it lists any
// and how far the synchronisation has come: the empty-list placeholder only
// once a synchronisation completed (before that an empty list only means
// "not here yet"), a line saying the albums are on their way until then, and
// a line saying that the service cannot be reached while a failed
// synchronisation waits to start again (in place of the placeholder, or
// above the albums); while the cache cannot be written, a line saying so
// in place of both.
enum class AlbumPageNotice { kNone, kEmptyTip, kSyncing, kWaiting, kCannotStore };
AlbumPageNotice GetAlbumPageNotice(bool has_albums, bool synced, bool waiting,
                                   bool cannot_store = false);

// The album grid of the own albums page and the shared albums page: covers
// from the albums model and the thumbnail cache, a toolbar, a context menu,
// in-place rename on the own page.
class AlbumListPage : public GridPageOf<AlbumMenuCommand>,
                      public AlbumsObserver,
                      public AlbumSyncObserver,
                      public OperationResultModelObserver,
                      public ThumbCacheObserver,
                      public GridThumbnailSource {
  Q_OBJECT

 public:
  // Runs a context menu at a screen point: the command chosen, or 0.
  typedef PageMenuRunner MenuRunner;

  AlbumListPage(const PageContext& context, bool shared);
  ~AlbumListPage() override;

  void Reload();
  void SetTitle(const std::wstring& text, AlbumTitleMode mode);

  // Commands.
  void OpenSelectedAlbum();
  void CreateAlbum();
  void DeleteSelectedAlbums();
  void RefuseSelectedShares();
  void ShareSelectedAlbum();
  void ShareHotAlbum();
  void ExportSelectedAlbum();
  void AddPhotosToHotAlbum();
  void RenameSelectedAlbum();
  void ExecuteCommand(AlbumMenuCommand command) override;

  // Rename.
  void BeginRenameItem(int index);
  void CommitRename();
  void CancelRename();

  // For tests and the photo page's paint.
  bool shared() const { return shared_; }
  bool other_albums() const { return other_albums_; }
  const std::wstring& owner_filter() const { return owner_filter_; }
  const std::vector<UniqueID>& album_ids() const { return album_ids_; }
  AlbumListTitleView* title_view() const { return title_view_; }
  BitmapButton* create_button() const { return create_button_; }
  BitmapButton* share_button() const { return share_button_; }
  BitmapButton* download_button() const { return download_button_; }
  BitmapButton* delete_button() const { return delete_button_; }
  ButtonStripView* hover_bar() const { return hover_bar_.get(); }
  BitmapButton* hover_add_photo_button() const { return hover_add_photo_button_; }
  BitmapButton* hover_share_button() const { return hover_share_button_; }
  // The synchronisation's line (null while there is nothing to say).
  QLabel* sync_line() const { return sync_line_; }
  AlbumPageNotice notice() const { return notice_; }
  AlbumGridItem* GetItem(int index) const;
  // The album whose rename is armed or under way (unset: none).
  const UniqueID& rename_album() const { return rename_album_; }
  const UniqueID& pending_album() const { return pending_album_; }
  // The Escape key's delayed cancel; tests hand in a fake clock's timer.
  void set_cancel_timer(std::unique_ptr<OneShotTimer> timer) { cancel_timer_ = std::move(timer); }
  bool cancel_pending() const { return cancel_timer_->IsArmed(); }

  // ListCtrlListener:
  void OnItemPressed(int index, const QPoint& point) override;
  void OnItemRightPressed(int index, const QPoint& point) override;
  void OnItemClicked(int index, const QPoint& point) override;
  bool CanDrag() override { return false; }

  // AlbumsObserver:
  void OnAlbumsLoaded() override;
  void OnAlbumAdded(UniqueID album) override;
  void OnAlbumImported(UniqueID album) override;
  void OnAlbumDeleted(const UniqueID& album) override;
  void OnAlbumChanged(const UniqueID& album) override;
  void OnAlbumShareCountChanged(const UniqueID& album) override;

  // AlbumSyncObserver:
  void OnAlbumSyncChanged() override;
  // OperationResultModelObserver: a refused create no longer holds the
  // next one back.
  void OnOperationFailed(OperationFailure failure, const UniqueID& id) override;

  // ThumbCacheObserver:
  void OnAlbumThumbnailReady(const UniqueID& album) override;
  void OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& album) override;

  // GridThumbnailSource:
  QImage GetAlbumCover(const UniqueID& album) override;
  QImage GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo) override;
  // A sharper cover made for `pixels` when the cache has one.
  QImage GetAlbumPicture(const UniqueID& album, const QSize& pixels) override;

 protected:
  // Shared page: whether it lists the other albums, and the friend filter.
  void set_other_albums(bool other) { other_albums_ = other; }
  // The albums model and the covers' cache, through the page's data door.
  AlbumsModel* Albums() const { return context().data().albums(); }
  ThumbCache* Covers() const { return context().data().thumbnails(); }
  // The names of the albums the model knows, in the order given.
  QStringList AlbumNames(const std::vector<UniqueID>& albums) const;
  void set_owner_filter(const std::wstring& filter) { owner_filter_ = filter; }

  void UpdateButtons() override;
  void UpdateEmptyTip();

  // GridPage:
  void BuildTitle() override;
  void BuildContents() override;
  void FillGrid() override;
  const GridHeaderStyle& HeaderStyle() const override;
  QWidget* TitleView() const override;
  void LayOutGrid(const QRect& area) override;
  void PageButtonPressed(QAbstractButton* sender) override;
  std::vector<AlbumMenuCommand> MenuCommands(bool on_item) const override;
  QString MenuText(AlbumMenuCommand command) const override;
  void OpenSelection() override { OpenSelectedAlbum(); }
  bool CanDeleteByKey() const override { return !shared_; }
  void DeleteSelection() override { DeleteSelectedAlbums(); }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  // GridPage: tells the thumbnail cache which covers are on screen.
  void OnShownTilesChanged() override;

 private:
  int IndexOf(const UniqueID& album) const;
  int FirstSelectedIndex() const;
  // The selected albums, in selection order.
  std::vector<UniqueID> SelectedAlbumIds() const;
  void AddAlbum(const UniqueID& album);
  void RemoveAlbum(const UniqueID& album);
  void RefreshAlbum(const UniqueID& album);
  void FillItem(AlbumGridItem* item, const AlbumRecord& record);
  void ShareAlbumAt(int index);
  // The armed or open rename ends here when the list changes under it.
  void DropRename();
  // Starts an armed rename when `point` (list coordinates) is on its label.
  void StartArmedRename(const QPoint& point);
  bool HandleEditorKey(QKeyEvent* event);
  void OnDeleteConfirmed(bool ok);
  void OnRefuseConfirmed(bool ok);
  // A cover's place, in logical pixels.
  static QSize CoverPlace();

  std::vector<UniqueID> album_ids_;
  // Albums whose cover the thumbnail cache holds: painted from the cache
  // (asking for the others at each paint would queue them again and again).
  std::set<UniqueID> covers_ready_;
  UniqueID pending_album_;
  AlbumListTitleView* title_view_ = nullptr;
  std::wstring owner_filter_;
  BitmapButton* create_button_ = nullptr;
  BitmapButton* share_button_ = nullptr;
  BitmapButton* download_button_ = nullptr;
  BitmapButton* delete_button_ = nullptr;
  // Lent to the hot item, never a child of the page.
  std::unique_ptr<ButtonStripView> hover_bar_;
  BitmapButton* hover_add_photo_button_ = nullptr;
  BitmapButton* hover_share_button_ = nullptr;
  QLabel* sync_line_ = nullptr;
  AlbumPageNotice notice_ = AlbumPageNotice::kNone;
  bool line_above_ = false;
  // The album whose name is armed for or under renaming.
  UniqueID rename_album_;
  bool shared_;
  bool other_albums_ = false;
  std::unique_ptr<OneShotTimer> cancel_timer_;
  // The covers on screen whose pictures the cache sharpens.
  SharpScreen sharp_;

  base::WeakPtrFactory<AlbumListPage> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(AlbumListPage);
};

// "w4k.my_albums".
class MyAlbumsPage : public AlbumListPage, public AppPage {
  Q_OBJECT

 public:
  explicit MyAlbumsPage(const PageContext& context);
  ~MyAlbumsPage() override;

  // "delete" (after a confirmation) or "add_photo" for the album under
  // "album".
  void SetParams(const NavigationParams* params) override;
  QWidget* GetView() override { return this; }
  void WillShow() override { AskFreshData(); }

 private:
  void OnDeleteParamConfirmed(bool ok);

  UniqueID param_album_;
  base::WeakPtrFactory<MyAlbumsPage> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(MyAlbumsPage);
};

// "w4k.share_albums".
class SharedAlbumsPage : public AlbumListPage, public AppPage {
  Q_OBJECT

 public:
  explicit SharedAlbumsPage(const PageContext& context);
  ~SharedAlbumsPage() override;

  // "quelora" (the other albums), "friends" (all friends' albums),
  // "refuse_share" (after a confirmation) for the album under "album", or
  // any other command: the albums of the friend named under "owner".
  void SetParams(const NavigationParams* params) override;
  QWidget* GetView() override { return this; }
  void WillShow() override { AskFreshData(); }

 private:
  void OnRefuseParamConfirmed(bool ok);

  UniqueID param_album_;
  base::WeakPtrFactory<SharedAlbumsPage> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(SharedAlbumsPage);
};

#endif  // BRINDLE_GUI_ALBUMS_ALBUM_LIST_PAGE_H_
