#ifndef CORE_SYNC_SYNC_EVENTS_H_
#define CORE_SYNC_SYNC_EVENTS_H_

#include <functional>
#include <list>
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

// One event synchronisation run, the event counterpart of SyncAlbums (Worker
// thread only). It compares the service's event list with the cached events,
// works the events that differ one at a time and applies each event's photo
// list to the cache. An event gone from the service stays, as a local-only
// event, while it still holds photos waiting for upload; otherwise it goes
// with the photos no other collection holds.
//
// The service has no event-list or changed-photos request of its own, so the
// creator of a run starts it and hands it both event lists and the changed
// photos (OnGetServerEventList, OnGetCachedEventList, OnGetChangedPhotoList).
// At its end the run tells its host, which replaces it by an album run; a
// failed request ends it (SyncRun).
class SyncEvents : public SyncRun {
 public:
  // Whether a photo exists locally but not yet on the service.
  typedef std::function<bool(const UniqueID&)> NotUploadedTest;

  enum SyncRequestKind {
    REQUEST_EVENT_LIST = 0,
    REQUEST_EVENT_PHOTOS = 1,
    REQUEST_CHANGED_PHOTOS = 2,
    REQUEST_PHOTO_METADATA = 3,
  };

  // |is_not_uploaded| tells which photos wait for upload (by default the
  // import queue of |parts|).
  SyncEvents(Host* host, const SyncParts& parts);
  SyncEvents(Host* host, const NotUploadedTest& is_not_uploaded, const SyncParts& parts);
  ~SyncEvents() override;

  // Marks the run started (once).
  void Start();

  // The lists the run compares, and the changed photos.
  void OnGetServerEventList(const scoped_refptr<Protobuf::CollectionList>& events);
  void OnGetCachedEventList(const scoped_refptr<Protobuf::CollectionList>& events);
  void OnGetChangedPhotoList(const scoped_refptr<Protobuf::PhotoList>& photoList);

 private:
  typedef std::pair<scoped_refptr<Protobuf::Collection>, SyncKind> EventEntry;

  // SyncRun.
  void ClearWork() override;

  // Reply and cache handlers.
  void OnGetEventPhotoList(const scoped_refptr<Protobuf::IdList>& ids);
  void OnGetCachedPhotoList(const UniqueID& event, const scoped_refptr<Protobuf::IdList>& ids);
  void OnGetNotExistPhotos(const scoped_refptr<cache::CacheManager::UniqueIDList>& ids);
  void OnGetPhotoMetadatas(const scoped_refptr<Protobuf::PhotoList>& photoList);

  void CompareEventList();
  void SyncNextEventDetail();
  void ComparePhotoList();
  void GetNotExistPhotos();
  void FinishRun();

  bool m_eventListCompared;
  std::list<EventEntry> m_syncEvents;
  UniqueID m_curEventId;

  NotUploadedTest m_isNotUploaded;
  // Cache answers and posted steps reach the run only while it lives.
  base::WeakPtrFactory<SyncEvents> m_weakFactory;

  DISALLOW_COPY_AND_ASSIGN(SyncEvents);
};

}  // namespace Brindle

#endif  // CORE_SYNC_SYNC_EVENTS_H_
