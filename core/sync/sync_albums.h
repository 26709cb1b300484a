#ifndef CORE_SYNC_SYNC_ALBUMS_H_
#define CORE_SYNC_SYNC_ALBUMS_H_

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "core/cache/cache_manager.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/sync/sync_common.h"
#include "core/sync/sync_run.h"

namespace Brindle {

// One album synchronisation run. The sync manager makes one per
// synchronisation on the Worker thread and calls Start at once; everything of
// the run happens on the Worker thread.
//
// A run has two passes. The own pass compares the service's album list with
// the cached albums and fetches the photos changed since "PhotoTimestamp";
// the external pass does the same with the albums others share with the user
// and "SharedPhotoTimestamp". Each pass queues the albums that differ and
// works them one at a time: the album's photo ids on the service and in the
// cache, its share list when the user shares it out, and the records of the
// photos the cache lacks. After the external pass the photos no album holds
// any more leave the cache and the host is told the run completed. An
// added or changed album's record is stored once its photos are, and the
// records of all its photos that the cache lacks are fetched, so that a run
// that failed half-way leaves the album to be worked again by the next run.
//
// The GUI hears every change through the event hub. Notifications made before
// a pass has stored its changed photos are held and go out, in order, as soon
// as those photos are stored, or at the end of the pass.
//
// A request that fails ends the run (SyncRun). A run that ended does nothing
// more; it may be deleted at any time on the Worker thread (cache answers
// and posted steps that arrive later are dropped).
class SyncAlbums : public SyncRun {
 public:
  // Request kinds of a run.
  enum SyncRequestKind {
    REQUEST_ALBUM_LIST = 0,
    REQUEST_ALBUM_PHOTOS = 1,
    REQUEST_CHANGED_PHOTOS = 2,
    REQUEST_ALBUM_SHARERS = 3,
    REQUEST_PHOTO_METADATA = 5,
    REQUEST_CONTACTS = 6,
  };

  SyncAlbums(Host* host, const SyncParts& parts);
  ~SyncAlbums() override;

  // Begins the run (once).
  void Start();

 private:
  typedef std::pair<scoped_refptr<Protobuf::Collection>, SyncKind> AlbumEntry;

  // SyncRun.
  void ClearWork() override;

  // Reply handlers.
  void OnGetContactList(const scoped_refptr<Protobuf::ContactList>& contacts);
  void OnGetChangedPhotoList(const scoped_refptr<Protobuf::PhotoList>& photoList);
  void OnGetServerAlbumList(const scoped_refptr<Protobuf::CollectionList>& albums);
  void OnGetAlbumPhotoList(const scoped_refptr<Protobuf::IdList>& ids);
  void OnGetAlbumShareList(const scoped_refptr<Protobuf::ShareToList>& shareList);
  void OnGetPhotoMetadatas(const scoped_refptr<Protobuf::PhotoList>& photoList);

  // Cache answers.
  void OnGetPhotoTimestamp(int64 timestamp);
  void OnGetCachedAlbumList(const scoped_refptr<Protobuf::CollectionList>& albums);
  void OnGetCachedPhotoList(const UniqueID& album, const scoped_refptr<Protobuf::IdList>& ids);
  void OnGetNotExistPhotos(const scoped_refptr<cache::CacheManager::UniqueIDList>& ids);

  // Steps.
  void CompareAlbumList();
  void FinishPass();
  void SyncNextAlbumDetail();
  void ComparePhotoList();
  void GetNotExistPhotos();
  void NotifyPhotoList();
  // Sends the album list and cached list requests of the current pass.
  void RequestAlbumLists();
  // The photo work of the current album is done: its record is stored, the
  // next album follows when its share list is known too, and the GUI hears
  // of its photos.
  void FinishAlbumPhotos();
  // Stores the record of the album being worked (added or changed) and tells
  // the GUI.
  void StoreAlbum();

  bool m_albumListCompared;
  bool m_albumPhotosDone;
  bool m_detailsDone;
  bool m_externalPass;
  bool m_contactsDone;
  scoped_refptr<Protobuf::ShareToList> m_shareToList;
  std::list<AlbumEntry> m_syncAlbums;
  scoped_refptr<Protobuf::Collection> m_curAlbum;
  UniqueID m_curAlbumId;

  // The record of the album being worked, stored only once its photos are
  // (so that an album whose work failed is worked again by the next run),
  // and whether it is new or changed.
  scoped_refptr<Protobuf::Collection> m_pendingAlbum;
  SyncKind m_pendingAlbumKind;

  // Cache answers and posted steps reach the run only while it lives.
  base::WeakPtrFactory<SyncAlbums> m_weakFactory;

  DISALLOW_COPY_AND_ASSIGN(SyncAlbums);
};

}  // namespace Brindle

#endif  // CORE_SYNC_SYNC_ALBUMS_H_
