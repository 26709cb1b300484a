#ifndef BRINDLE_GUI_ALBUMS_PHOTO_LIST_PAGE_H_
#define BRINDLE_GUI_ALBUMS_PHOTO_LIST_PAGE_H_

#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "base/weak_ptr.h"
#include "brindle/data/albums.h"
#include "brindle/data/photos.h"
#include "brindle/data/sharp_screen.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/grid_page.h"
#include "brindle/gui/albums/photo_id_index.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/frame/page_container_view.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/list/list_ctrl.h"
#include "core/runtime/unique_id.h"

class AlbumRecord;
class BitmapButton;
class ButtonStripView;
class EmptyTipView;
class ExtensiveScrollView;
class FlowContainerView;
class PhotoListTitleView;
class QMenu;
class QMimeData;

// The context menu's commands.
enum PhotoMenuCommand {
  PHOTO_MENU_OPEN = 220,
  PHOTO_MENU_DOWNLOAD = 222,
  PHOTO_MENU_NOTE = 223,
  PHOTO_MENU_DELETE = 225,
  PHOTO_MENU_ADD_PHOTO = 226,
  PHOTO_MENU_REFUSE = 227,
  PHOTO_MENU_SELECT_ALL = 229,
};

// The menu's commands, in order, for a right click on a photo or beside the
// photos of an own (`shared` false) or shared album.
std::vector<PhotoMenuCommand> GetPhotoMenuCommands(bool shared, bool on_photo);

// The toolbar's download and delete (拒绝该分享) states with `selected`
// photos selected; `remove_now` is the delete button's state before.
struct PhotoButtonStates {
  bool download = false;
  bool remove = false;
};
PhotoButtonStates GetPhotoButtonStates(int selected, bool shared, bool other_album,
                                       bool remove_now);

// The title's count: " (n张)", or for a friend's album (shared with the
// user, not one of the other albums) whose record is known
// " (n张，分享给m人)".
QString GetPhotoCountText(int photos, bool shared, bool other_album, const AlbumRecord* record);

// The places whose thumbnails are wanted around the shown entries
// [first, last) of `count`: up to `reach` entries after and before them,
// nearest first, the one below before the one above at equal distance.
std::vector<int> GetPlacesAround(int first, int last, int count, int reach);

// "w4k.photos": the photos of one album as a grid of thumbnails. Own
// albums: add, share, download, delete, notes, rotation, cover; a friend's
// album: download and refuse the share. Selected photos drag onto an album
// of the left panel as a move.
//
// Built for albums of ten thousand photos: the ids are read in place from
// the albums model, a photo's entry is found through an id index, the list's
// entries are lazy (a tile is made only near the view, from the models'
// current data), and only the thumbnails on screen (first) and a page around
// them are asked for, again at every scroll; tiles paint from the thumbnail
// cache.
class PhotoListPage : public GridPageOf<PhotoMenuCommand>,
                      public ListItemFactory,
                      public AlbumsObserver,
                      public AlbumPhotosObserver,
                      public AlbumSyncObserver,
                      public PhotosModelObserver,
                      public ThumbCacheObserver,
                      public AppPage,
                      public LocatablePhotoPage,
                      public GridThumbnailSource {
  Q_OBJECT

 public:
  explicit PhotoListPage(const PageContext& context);
  ~PhotoListPage() override;

  // AppPage: the album under "album" (the command is not looked at).
  void SetParams(const NavigationParams* params) override;
  QWidget* GetView() override { return this; }

  // LocatablePhotoPage: selects the listed photo and scrolls it into view;
  // false (the selection kept) when it is not listed.
  bool LocatePhoto(const UniqueID& photo) override;

  void SetAlbum(const AlbumRecord& record, const std::wstring& owner_name);

  // Commands.
  void ShowSelectedPhoto();
  void ExportSelectedPhotos();
  void DeleteSelectedPhotos();
  void RemoveSharedAlbum();
  void ImportPhotos();
  void ShareAlbum();
  void EditNoteOfHotPhoto();
  void RotateHotPhoto();
  void SetHotPhotoAsCover();
  void ExecuteCommand(PhotoMenuCommand command) override;

  // For tests and benchmarks.
  const UniqueID& album_id() const { return album_id_; }
  const std::vector<UniqueID>& photo_ids() const { return photo_ids_.ids(); }
  int IndexOf(const UniqueID& photo) const { return photo_ids_.IndexOf(photo); }
  bool shared_with_me() const { return shared_with_me_; }
  bool other_album() const { return other_album_; }
  PhotoListTitleView* title_view() const { return title_view_; }
  BitmapButton* add_photo_button() const { return add_photo_button_; }
  BitmapButton* share_button() const { return share_button_; }
  BitmapButton* download_button() const { return download_button_; }
  BitmapButton* delete_button() const { return delete_button_; }
  ButtonStripView* hover_bar() const { return hover_bar_.get(); }
  BitmapButton* hover_rotate_button() const { return hover_rotate_button_; }
  BitmapButton* hover_note_button() const { return hover_note_button_; }
  BitmapButton* hover_cover_button() const { return hover_cover_button_; }
  // The tile of entry `index`, or null (none made now: far from the view).
  PhotoGridItem* GetItem(int index) const;

  // ListItemFactory: the tile of the photo at `index`.
  ListItem* CreateItem(int index) override;
  bool CanReuseItems() const override { return true; }
  bool ReuseItem(ListItem* item, int index) override;
  // The list paints the tiles; only the hot one is shown as a widget.
  bool PaintsItems() const override { return true; }

  // ListCtrlListener:
  bool CanDrag() override;
  void WriteDragData(QMimeData* data) override;

  // AlbumsObserver:
  void OnAlbumChanged(const UniqueID& album) override;
  // AlbumSyncObserver: the count shows once the albums are known.
  void OnAlbumSyncChanged() override;

  // AlbumPhotosObserver:
  void OnAlbumPhotosLoaded(UniqueID album, const std::list<UniqueID>* photos) override;
  void OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) override;
  void OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) override;
  void OnAlbumShareToChanged(const UniqueID& album) override;

  // PhotosModelObserver:
  void OnPhotoAdded(const PhotoRecord& record) override;
  void OnPhotoUpdated(const UniqueID& photo) override;
  void OnPhotoOrientationChanged(const UniqueID& photo) override;

  // ThumbCacheObserver:
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override;
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override;
  void OnPhotoThumbnailFailed(const UniqueID& photo) override;
  void OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& id) override;

  // GridThumbnailSource: the cache's thumbnail, no request.
  QImage GetAlbumCover(const UniqueID& album) override;
  QImage GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo) override;
  // A sharper picture made for `pixels` when the cache has one.
  QImage GetPhotoPicture(const UniqueID& album, const UniqueID& photo,
                         const QSize& pixels) override;
  // The cache's tries for the thumbnail are spent.
  bool PhotoPictureFailed(const UniqueID& album, const UniqueID& photo) override;

 protected:
  // GridPage:
  void BuildTitle() override;
  void BuildContents() override;
  void FillGrid() override { LoadPhotoIds(); }
  const GridHeaderStyle& HeaderStyle() const override;
  QWidget* TitleView() const override;
  void UpdateButtons() override;
  void PageButtonPressed(QAbstractButton* sender) override;
  std::vector<PhotoMenuCommand> MenuCommands(bool on_photo) const override;
  QString MenuText(PhotoMenuCommand command) const override;
  void OpenSelection() override { ShowSelectedPhoto(); }
  // The photo double-clicked opens in the photo detail.
  void OpenItem(int index) override;
  bool CanDeleteByKey() const override { return !shared_with_me_; }
  void DeleteSelection() override { DeleteSelectedPhotos(); }

  bool event(QEvent* event) override;
  // GridPage: tells the thumbnail cache what is on screen.
  void OnShownTilesChanged() override { UpdateVisibleThumbnails(); }

 private:
  // The models and the thumbnail cache, through the page's data door.
  AlbumsModel* Albums() const { return context().data().albums(); }
  PhotosModel* Photos() const { return context().data().photos(); }
  ThumbCache* Thumbs() const { return context().data().thumbnails(); }

  void UpdateTitle();
  void UpdateToolbarButtons();
  void LoadPhotoIds();
  // The album's ids read in place from the model, then the items.
  void ShowAlbumPhotos();
  void FillList();
  PhotoGridItem* MakeItem(const UniqueID& photo, const std::wstring* name);
  void UpdateCount();
  void UpdateCountAndEmptyTip();
  // Tells the thumbnail cache what is on screen and around it.
  void UpdateVisibleThumbnails();
  // A tile's picture's place, in logical pixels.
  static QSize PicturePlace();
  // The item of a listed photo shows its name and thumbnail again.
  void RefreshPhoto(const UniqueID& photo);
  void RepaintThumbnail(const UniqueID& photo);
  // The hot photo, or an unset id.
  UniqueID HotPhoto() const;
  // The selected photos, ascending.
  std::vector<UniqueID> SelectedPhotoIds() const;
  void OnDeleteConfirmed(bool ok);
  void OnRefuseConfirmed(bool ok);

  PhotoIdIndex photo_ids_;
  UniqueID album_id_;
  std::wstring owner_name_;
  std::wstring album_name_;
  bool shared_with_me_ = false;
  bool other_album_ = false;

  PhotoListTitleView* title_view_ = nullptr;
  BitmapButton* add_photo_button_ = nullptr;
  BitmapButton* share_button_ = nullptr;
  BitmapButton* download_button_ = nullptr;
  BitmapButton* delete_button_ = nullptr;
  // Lent to the hot item, never a child of the page.
  std::unique_ptr<ButtonStripView> hover_bar_;
  BitmapButton* hover_rotate_button_ = nullptr;
  BitmapButton* hover_note_button_ = nullptr;
  BitmapButton* hover_cover_button_ = nullptr;
  // The tiles on screen whose pictures the cache sharpens.
  SharpScreen sharp_;

  base::WeakPtrFactory<PhotoListPage> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(PhotoListPage);
};

#endif  // BRINDLE_GUI_ALBUMS_PHOTO_LIST_PAGE_H_
