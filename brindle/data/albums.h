#ifndef BRINDLE_DATA_ALBUMS_H_
#define BRINDLE_DATA_ALBUMS_H_

#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/observer_list.h"
#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"
#include "core/runtime/wait_reason.h"

class DataProxy;
class NotificationModel;
class PhotosModel;
class ThumbCache;

// Told about the album list and its albums.
class AlbumsObserver {
 public:
  // The album list arrived.
  virtual void OnAlbumsLoaded() {}
  virtual void OnAlbumAdded(UniqueID album) {}
  // An album an import created.
  virtual void OnAlbumImported(UniqueID album) {}
  virtual void OnAlbumDeleted(const UniqueID& album) {}
  // Also after a rename.
  virtual void OnAlbumChanged(const UniqueID& album) {}
  virtual void OnAlbumShareCountChanged(const UniqueID& album) {}

 protected:
  virtual ~AlbumsObserver() {}
};

// Told how far the album list is known from the service.
class AlbumSyncObserver {
 public:
  // albums_synced(), sync_waiting(), sync_wait_reason() or
  // cache_cannot_store() changed.
  virtual void OnAlbumSyncChanged() {}

 protected:
  virtual ~AlbumSyncObserver() {}
};

// Told about the photos of the albums.
class AlbumPhotosObserver {
 public:
  // The album's photo list arrived: |photos| in album order.
  virtual void OnAlbumPhotosLoaded(UniqueID album, const std::list<UniqueID>* photos) {}
  virtual void OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) {}
  virtual void OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {}
  // No album holds the photo any more (told before OnAlbumPhotoRemoved).
  virtual void OnPhotoRemovedEverywhere(const UniqueID& photo) {}
  // A shared album's list of share targets arrived.
  virtual void OnAlbumShareToChanged(const UniqueID& album) {}

 protected:
  virtual ~AlbumPhotosObserver() {}
};

// The albums module: the signed-in user's albums, own and shared, each with
// its photo ids. The album list and each album's photo list are asked for
// once, the first time somebody wants them; from then on the data layer's
// events (through the data proxy, the handlers below) keep them current.
// UI thread only.
//
// Built for albums of many thousand photos: lookups by album or photo id
// are logarithmic (a photo-to-albums index answers which albums hold a
// photo), a whole photo list goes in at O(n log n) and is told in one call,
// and pages read an album's ids in place (FindAlbum()->GetPhotoIdVector()).
class AlbumsModel : public DataModule {
 public:
  AlbumsModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(NotificationModel* notification, DataProxy* proxy, PhotosModel* photos,
               ThumbCache* thumbnails);
  // Keeps the notification, proxy, photos and thumbnail modules.
  bool Init() override;
  // Forgets every album and request (the observers stay): after the next
  // Init everything is asked for afresh.
  void Shutdown() override;

  void AddObserver(AlbumsObserver* observer);
  void RemoveObserver(AlbumsObserver* observer);
  void AddAlbumPhotosObserver(AlbumPhotosObserver* observer);
  void RemoveAlbumPhotosObserver(AlbumPhotosObserver* observer);
  void AddSyncObserver(AlbumSyncObserver* observer);
  void RemoveSyncObserver(AlbumSyncObserver* observer);

  // --- The synchronisation with the service ---
  // A synchronisation completed since the log-in: the album list holds what
  // the service holds (until then an empty list may only mean "not here
  // yet").
  bool albums_synced() const { return albums_synced_; }
  // The last synchronisation failed and waits to start again by itself
  // (until one starts again).
  bool sync_waiting() const { return sync_waiting_; }
  // What the waiting synchronisation waits for (kNone when none waits).
  Brindle::WaitReason sync_wait_reason() const { return sync_wait_reason_; }
  // The cache cannot be written (told by the cache): nothing the service
  // holds can be kept nor shown until a synchronisation completes.
  bool cache_cannot_store() const { return cache_cannot_store_; }
  // From the data proxy.
  virtual void OnSyncStarted();
  virtual void OnSyncCompleted();
  virtual void OnCacheCannotStore();
  virtual void OnSyncWaiting(Brindle::WaitReason reason);

  // --- Queries ---
  // The held record, or null; valid until the album leaves the model.
  const AlbumRecord* FindAlbum(const UniqueID& album) const;
  bool GetAlbumName(const UniqueID& album, std::wstring* name) const;
  bool GetAlbumCover(const UniqueID& album, UniqueID* cover) const;
  // The first call asks for the album list; true (|out| filled in model
  // order) once it has arrived.
  bool GetAllAlbumIds(std::list<UniqueID>* out);
  // Shared albums (type LINKED_IN and above) or the others, in model order.
  void FilterAlbumIds(std::vector<UniqueID>* out, bool shared) const;
  // The first call for an album asks for its photo list; true (|out|, when
  // given, filled in album order) once it has arrived.
  bool GetAlbumPhotoIds(const UniqueID& album, std::list<UniqueID>* out);
  // Up to |before_count| ids before |photo| and |after_count| after it, in
  // album order, added to the vectors (not cleared). False for an album not
  // held; true without ids when the album does not hold the photo.
  bool GetNeighbourPhotoIds(const UniqueID& album, const UniqueID& photo,
                            std::vector<UniqueID>* before, std::vector<UniqueID>* after,
                            int before_count, int after_count) const;
  // Adds to |out| (not cleared) every album that holds |photo|.
  bool FindAlbumsWithPhoto(const UniqueID& photo, std::set<UniqueID>* out) const;

  // --- Commands ---
  void RenameAlbum(const UniqueID& album, const std::wstring& name);
  // The album leaves the model when the data layer's deletion event comes.
  void DeleteAlbum(const UniqueID& album);
  // Only for an album shared with the user (LINKED_IN).
  void DenySharedAlbum(const UniqueID& album);
  // True when a cached cover was dropped.
  bool ChangeAlbumCover(const UniqueID& album, const UniqueID& photo);
  // The photos leave the model at once.
  void DeletePhotosFromAlbum(const UniqueID& album, const std::vector<UniqueID>& photos);
  // Asks for the album's photo list again (when it was asked for before):
  // it replaces the ids held when it arrives.
  void AskAlbumPhotosAgain(const UniqueID& album);
  void ExportAlbum(const UniqueID& album, const std::wstring& folder);

  // --- Replies and events (from the data proxy) ---
  virtual void OnAllAlbums(const std::list<AlbumRecord>& albums);
  virtual void OnAlbumPhotoList(const UniqueID& album, const std::list<UniqueID>& photos);
  virtual void OnAlbumAdded(const AlbumRecord& album);
  virtual void OnAlbumImported(const AlbumRecord& album);
  virtual void OnAlbumChanged(const UniqueID& album, const AlbumRecord& record);
  virtual void OnAlbumDeleted(const UniqueID& album);
  virtual void OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo);
  virtual void OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo);
  virtual void OnAlbumSharedCount(const UniqueID& album, int count);
  virtual void OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& list);

 protected:
  ~AlbumsModel() override;

 private:
  typedef std::map<UniqueID, AlbumRecord> AlbumMap;

  AlbumRecord* Find(const UniqueID& album);
  // Inserts a new album (appended to the order) or replaces the held one.
  // A held record that is loaded or holds ids keeps its ids and counts as
  // loaded; |record|'s own ids are taken only when there are none to keep.
  // Sets |*cover_changed| when the ids were kept and the cover differs.
  AlbumRecord* Store(const AlbumRecord& record, bool* cover_changed = nullptr);
  // False (reported) when the album is held already.
  bool AddAlbum(const AlbumRecord& record);
  // Asks for a shared album's share targets.
  void AskShareTargets(const AlbumRecord& record);
  void RemovePhotoFromAlbum(const UniqueID& album, const UniqueID& photo);
  // When no album holds |photo| now: its record and thumbnail go and the
  // observers are told it left every album.
  void ForgetPhotoIfUnheld(const UniqueID& photo);
  bool RemoveAlbum(const UniqueID& album);

  // The photo-to-albums index: (photo, album) for every id every record
  // holds.
  void IndexPhoto(const UniqueID& album, const UniqueID& photo);
  void UnindexPhoto(const UniqueID& album, const UniqueID& photo);
  void UnindexAlbum(const AlbumRecord& record);
  bool AnyAlbumHolds(const UniqueID& photo) const;

  NotificationModel* notification_;
  DataProxy* proxy_;
  PhotosModel* photos_;
  ThumbCache* thumbnails_;

  AlbumMap albums_;
  // The albums in model order: the album list's order, later ones after.
  std::vector<UniqueID> album_ids_;
  std::set<UniqueID> photo_list_requested_;
  // Albums whose photo list was asked for again: its order holds.
  std::set<UniqueID> asked_again_;
  bool albums_requested_;
  bool albums_loaded_;
  bool albums_synced_ = false;
  bool sync_waiting_ = false;
  bool cache_cannot_store_ = false;
  Brindle::WaitReason sync_wait_reason_ = Brindle::WaitReason::kNone;
  std::set<std::pair<UniqueID, UniqueID> > photo_albums_;

  ObserverList<AlbumsObserver> observers_;
  ObserverList<AlbumPhotosObserver> photo_observers_;
  ObserverList<AlbumSyncObserver> sync_observers_;

  void SetSyncState(bool synced, bool waiting,
                    Brindle::WaitReason reason = Brindle::WaitReason::kNone);
  // Given by Connect.
  NotificationModel* connected_notification_ = nullptr;
  DataProxy* connected_proxy_ = nullptr;
  PhotosModel* connected_photos_ = nullptr;
  ThumbCache* connected_thumbnails_ = nullptr;
};

#endif  // BRINDLE_DATA_ALBUMS_H_
