/*
 * Brings the cached events and their photos into line with the service. The service's and the
 * cache's event lists may arrive in either order; the second one triggers a compare that queues
 * the events that differ, while changed photos are stored on a separate path. The queue is worked
 * one event at a time: both photo id lists are gathered, their difference is applied to the cache,
 * missing photo records are fetched, and a posted step moves on to the next event. An empty queue
 * completes the run. The reply and cache handlers share this state and return at once when the run
 * has ended.
 */
#include "core/sync/sync_events.h"

#include <algorithm>

#include "base/logging.h"
#include "base/message_loop.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/photo_importer.h"

namespace Brindle {

// Builds the upload test from the importer getter in the parts. The getter is copied into the
// lambda and called at each test, so the queue is looked up when it is needed. Without a getter or
// a queue the test answers false, and a photo found only in the cache then counts as removed.
SyncEvents::SyncEvents(Host* host, const SyncParts& parts)
    : SyncEvents(
          host,
          [importer = parts.importer](const UniqueID& id) {
            PhotoImporter* queue = importer ? importer() : nullptr;
            return queue && queue->IsNotUploaded(id);
          },
          parts) {}

SyncEvents::SyncEvents(Host* host, const NotUploadedTest& is_not_uploaded, const SyncParts& parts)
    : SyncRun(host, EVENTS, parts),
      m_eventListCompared(false),
      m_curEventId(UniqueID::Unset()),
      m_isNotUploaded(is_not_uploaded),
      m_weakFactory(this) {
  // Ties each request kind to the message type and the handler of its reply; a kind passed to
  // SendRequest needs its route here.
  RouteReply(REQUEST_EVENT_LIST, "Protobuf.CollectionList", &SyncEvents::OnGetServerEventList);
  RouteReply(REQUEST_EVENT_PHOTOS, "Protobuf.IdList", &SyncEvents::OnGetEventPhotoList);
  RouteReply(REQUEST_CHANGED_PHOTOS, "Protobuf.PhotoList", &SyncEvents::OnGetChangedPhotoList);
  RouteReply(REQUEST_PHOTO_METADATA, "Protobuf.PhotoList", &SyncEvents::OnGetPhotoMetadatas);
}

SyncEvents::~SyncEvents() {}

void SyncEvents::Start() {
  if (m_ended) return;
  m_running = true;
}

// With the queue empty, a cached photo list that still arrives is dropped by OnGetCachedPhotoList.
void SyncEvents::ClearWork() {
  SyncRun::ClearWork();
  m_syncEvents.clear();
}

// The run ----------------------------------------------------------------------------

void SyncEvents::OnGetServerEventList(const scoped_refptr<Protobuf::CollectionList>& events) {
  if (m_ended) return;
  m_serverCollections = sync_internal::OrEmpty(events);
  if (m_cachedCollections.get()) CompareEventList();
}

void SyncEvents::OnGetCachedEventList(const scoped_refptr<Protobuf::CollectionList>& events) {
  if (m_ended) return;
  m_cachedCollections = sync_internal::OrEmpty(events);
  if (m_serverCollections.get()) CompareEventList();
}

// Queues changed events first, then those found only in the cache, then new ones. An event whose
// last_modify is equal on both sides gets no entry, so its photo lists are not requested.
void SyncEvents::CompareEventList() {
  const Protobuf::CollectionList* server_list = m_serverCollections.get();
  const Protobuf::CollectionList* cached_list = m_cachedCollections.get();
  if (!CHECKED(server_list && cached_list)) return;

  sync_internal::IdMerge merge = sync_internal::MergeIdLists(
      sync_internal::CollectionIds(*server_list), sync_internal::CollectionIds(*cached_list));
  for (const auto& pair : merge.common) {
    const Protobuf::Collection& server = server_list->collection(pair.first);
    // Any difference counts, not just a newer value on the service. The service's record is
    // copied, as it is the one written to the cache later.
    if (server.last_modify() != cached_list->collection(pair.second).last_modify())
      m_syncEvents.emplace_back(new Protobuf::Collection(server), SYNC_MODIFY);
  }
  for (size_t index : merge.cached_only) {
    const Protobuf::Collection& cached = cached_list->collection(index);
    bool local_only = cached.GetExtension(Protobuf::CollectionExtend::not_upload);
    m_syncEvents.emplace_back(new Protobuf::Collection(cached),
                              local_only ? SYNC_KEEP : SYNC_REMOVE);
  }
  // The merge yields indexes by ascending id; sorting them restores the service's own order. For
  // service ids 9, 3 and an empty cache the merge gives indexes 1, 0, which become 0, 1, so event
  // 9 is queued first.
  std::vector<size_t> server_only = merge.server_only;
  std::sort(server_only.begin(), server_only.end());
  for (size_t index : server_only)
    m_syncEvents.emplace_back(new Protobuf::Collection(server_list->collection(index)), SYNC_ADD);

  m_serverCollections = nullptr;
  m_cachedCollections = nullptr;
  m_eventListCompared = true;
  // If the changed photos are still outstanding, OnGetChangedPhotoList starts the details instead.
  if (m_changedPhotosDone) SyncNextEventDetail();
}

void SyncEvents::OnGetChangedPhotoList(const scoped_refptr<Protobuf::PhotoList>& photoList) {
  if (m_ended) return;
  scoped_refptr<Protobuf::PhotoList> list = sync_internal::OrEmpty(photoList);
  StorePhotos(FROM_HERE_NAMED("Brindle::SyncEvents::OnGetChangedPhotoList"), *list);
  OpenGate();
  int64 latest = -1;
  for (const Protobuf::Photo& photo : list->photos())
    latest = std::max<int64>(latest, photo.lastmodify());
  // The timestamp moves to the highest lastmodify received: 50, 70, 60 gives 70. An empty list
  // leaves latest at -1 and the stored value untouched.
  if (latest > 0) cache()->SetPhotoTimestamp(latest);
  if (m_eventListCompared) SyncNextEventDetail();
}

// Starts the work on the front entry, which stays queued until ComparePhotoList pops it. Both
// photo lists are reset first, since a list left from the previous event would be paired with the
// first answer for this one.
void SyncEvents::SyncNextEventDetail() {
  if (m_ended) return;
  m_serverPhotoList = nullptr;
  m_cachedPhotoList = nullptr;

  if (m_syncEvents.empty()) {
    // Posted rather than called, because completing lets the host replace the run while a caller
    // may still be using it.
    PostStep(FROM_HERE_NAMED("Brindle::SyncEvents::SyncNextEventDetail"),
             m_weakFactory.GetWeakPtr(), &SyncEvents::FinishRun);
    return;
  }

  scoped_refptr<Protobuf::Collection> event = m_syncEvents.front().first;
  UniqueID id = UniqueID::FromBytes(event->id());
  WSWrapper* factory = transport();
  switch (m_syncEvents.front().second) {
    case SYNC_ADD:
      m_curEventId = id;
      SendRequest(factory->GetEventPhotoIds(id, event->shared_path()), REQUEST_EVENT_PHOTOS);
      // A new event has no cached photos, so an empty list stands in and the service's reply alone
      // leads to the compare.
      m_cachedPhotoList = new Protobuf::IdList;
      break;

    case SYNC_MODIFY:
      m_curEventId = id;
      SendRequest(factory->GetEventPhotoIds(id, event->shared_path()), REQUEST_EVENT_PHOTOS);
      cache()->GetCollectionPhotoList(
          id, base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncEvents::OnGetCachedPhotoList));
      break;

    case SYNC_REMOVE:
      // The mirror case: the event is gone from the service, so each cached photo will show up as
      // cached only.
      m_serverPhotoList = new Protobuf::IdList;
      m_curEventId = id;
      cache()->GetCollectionPhotoList(
          id, base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncEvents::OnGetCachedPhotoList));
      break;

    case SYNC_KEEP:
    default:
      m_syncEvents.pop_front();
      // Posting instead of recursing keeps a long row of kept events from nesting calls.
      PostStep(FROM_HERE_NAMED("Brindle::SyncEvents::SyncNextEventDetail"),
               m_weakFactory.GetWeakPtr(), &SyncEvents::SyncNextEventDetail);
      break;
  }
}

void SyncEvents::OnGetEventPhotoList(const scoped_refptr<Protobuf::IdList>& ids) {
  if (m_ended) return;
  if (!CHECKED(!m_syncEvents.empty())) return;
  m_serverPhotoList = sync_internal::OrEmpty(ids);
  if (m_cachedPhotoList.get()) ComparePhotoList();
}

void SyncEvents::OnGetCachedPhotoList(const UniqueID& event,
                                      const scoped_refptr<Protobuf::IdList>& ids) {
  if (m_ended) return;
  // Drops an answer for an event that is no longer the current one.
  if (event != m_curEventId || m_syncEvents.empty()) return;
  m_cachedPhotoList = sync_internal::OrEmpty(ids);
  if (m_serverPhotoList.get()) ComparePhotoList();
}

// Turns the two id lists into photo changes and applies them with the event's record. With cached
// photos 1, 2, 5, service photos 2, 7, and 5 waiting for upload, the changes are: remove 1, keep
// 5, add 7. Photo 2 is on both sides and yields none.
void SyncEvents::ComparePhotoList() {
  m_photoChanges.clear();
  bool fetch = false;

  sync_internal::IdMerge merge = sync_internal::MergeIdLists(
      sync_internal::PhotoIds(*m_serverPhotoList), sync_internal::PhotoIds(*m_cachedPhotoList));
  for (size_t index : merge.cached_only) {
    UniqueID id = UniqueID::FromBytes(m_cachedPhotoList->id(index));
    if (m_isNotUploaded && m_isNotUploaded(id)) {
      // Exists locally and waits for upload: stays in the event.
      m_photoChanges.emplace_back(SYNC_KEEP, id);
      // Here the flag means that the event must survive: a removed event with a photo still to
      // upload skips the deletion at the end.
      fetch = true;
    } else {
      m_photoChanges.emplace_back(SYNC_REMOVE, id);
    }
  }
  for (size_t index : merge.server_only) {  // ascending id order
    m_photoChanges.emplace_back(SYNC_ADD, UniqueID::FromBytes(m_serverPhotoList->id(index)));
    fetch = true;
  }

  if (!CHECKED(!m_syncEvents.empty())) return;
  EventEntry entry = m_syncEvents.front();
  switch (entry.second) {
    case SYNC_ADD:
      cache()->AppendCollection(entry.first, nullptr);
      fetch = true;
      break;
    case SYNC_MODIFY:
      cache()->UpdateCollection(entry.first);
      fetch = true;
      break;
    case SYNC_REMOVE:
      // A local-only event from now on, unless it goes below.
      cache()->SetCollectionUploaded(m_curEventId, false, 0);
      break;
    default: break;
  }
  // Popped only now, as the handlers need the entry while the lists are gathered; the next step
  // must find the following event in front.
  m_syncEvents.pop_front();

  ApplyPhotoChanges(m_curEventId, m_photoChanges);

  if (fetch) {
    GetNotExistPhotos();
    return;
  }
  PostStep(FROM_HERE_NAMED("Brindle::SyncEvents::ComparePhotoList"), m_weakFactory.GetWeakPtr(),
           &SyncEvents::SyncNextEventDetail);
  // Reached only for a removed event with no photo waiting for upload, since the other cases set
  // fetch. The step posted above runs later, so m_curEventId still names this event.
  cache()->DeleteCollection(m_curEventId, false);
  // The hub has no event notifications: nothing to tell the GUI.
}

// Asks the cache which of the added photos it lacks. With no added photos, as for a removed event
// that is kept, the run goes straight on to the next event.
void SyncEvents::GetNotExistPhotos() {
  scoped_refptr<cache::CacheManager::UniqueIDList> added(new cache::CacheManager::UniqueIDList);
  for (const PhotoChange& change : m_photoChanges) {
    if (change.first == SYNC_ADD) added->data.push_back(change.second);
  }
  if (!added->data.empty()) {
    cache()->GetNotExistPhotos(
        added, base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncEvents::OnGetNotExistPhotos));
    return;
  }
  PostStep(FROM_HERE_NAMED("Brindle::SyncEvents::GetNotExistPhotos"), m_weakFactory.GetWeakPtr(),
           &SyncEvents::SyncNextEventDetail);
}

void SyncEvents::OnGetNotExistPhotos(const scoped_refptr<cache::CacheManager::UniqueIDList>& ids) {
  if (m_ended) return;
  if (ids.get() && !ids->data.empty()) {
    scoped_refptr<Protobuf::IdList> body(new Protobuf::IdList);
    for (const UniqueID& id : ids->data) body->add_id(id.ToBytes());
    SendRequest(transport()->GetPhotoMetadata(body.get(), std::string()), REQUEST_PHOTO_METADATA);
    return;
  }
  // The cache already holds the added photos, so no metadata request is needed.
  PostStep(FROM_HERE_NAMED("Brindle::SyncEvents::OnGetNotExistPhotos"), m_weakFactory.GetWeakPtr(),
           &SyncEvents::SyncNextEventDetail);
}

void SyncEvents::OnGetPhotoMetadatas(const scoped_refptr<Protobuf::PhotoList>& photoList) {
  if (m_ended) return;
  // The step only runs once this handler has returned, so the photos are handed over for storing
  // before the next event starts.
  PostStep(FROM_HERE_NAMED("Brindle::SyncEvents::OnGetPhotoMetadatas"), m_weakFactory.GetWeakPtr(),
           &SyncEvents::SyncNextEventDetail);
  StorePhotos(FROM_HERE_NAMED("Brindle::SyncEvents::OnGetPhotoMetadatas"), *photoList);
}

void SyncEvents::FinishRun() {
  if (m_ended) return;
  Complete();
  // The host replaces this run: nothing of it may be touched any more.
}

}  // namespace Brindle
