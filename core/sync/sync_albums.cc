/*
 * Brings the cached albums, photos and contacts in line with the service, in two passes: ordinary
 * albums first, then external ones. In each pass the service's album list is compared with the
 * cached one to fill m_syncAlbums, and that queue is then worked one album at a time. Replies may
 * come in either order, so flags and null lists record what is still awaited, and whichever
 * handler completes a set takes the next step. FinishPass starts the external pass after the first
 * and completes the run after the second.
 */
#include "core/sync/sync_albums.h"

#include <algorithm>

#include "base/logging.h"
#include "base/message_loop.h"
#include "core/library/photo_provider.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/event_notification.h"

namespace Brindle {

namespace {

// Whether an album of |type| is judged in the external pass.
bool IsExternalType(int type) { return type >= Protobuf::LINKED_IN; }

}  // namespace

SyncAlbums::SyncAlbums(Host* host, const SyncParts& parts)
    : SyncRun(host, ALBUMS, parts),
      m_albumListCompared(false),
      m_albumPhotosDone(false),
      m_detailsDone(false),
      m_externalPass(false),
      m_contactsDone(false),
      m_curAlbumId(UniqueID::Unset()),
      m_pendingAlbumKind(SYNC_KEEP),
      m_weakFactory(this) {
  // Each REQUEST_ kind sent below is paired here with the message its reply carries and the method
  // that takes it.
  RouteReply(REQUEST_ALBUM_LIST, "Protobuf.CollectionList", &SyncAlbums::OnGetServerAlbumList);
  RouteReply(REQUEST_ALBUM_PHOTOS, "Protobuf.IdList", &SyncAlbums::OnGetAlbumPhotoList);
  RouteReply(REQUEST_CHANGED_PHOTOS, "Protobuf.PhotoList", &SyncAlbums::OnGetChangedPhotoList);
  RouteReply(REQUEST_ALBUM_SHARERS, "Protobuf.ShareToList", &SyncAlbums::OnGetAlbumShareList);
  RouteReply(REQUEST_PHOTO_METADATA, "Protobuf.PhotoList", &SyncAlbums::OnGetPhotoMetadatas);
  RouteReply(REQUEST_CONTACTS, "Protobuf.ContactList", &SyncAlbums::OnGetContactList);
}

SyncAlbums::~SyncAlbums() {}

// Requests --------------------------------------------------------------------

void SyncAlbums::ClearWork() {
  SyncRun::ClearWork();
  m_pendingAlbum = nullptr;
  m_shareToList = nullptr;
  m_syncAlbums.clear();
  m_curAlbum = nullptr;
}

// The run ------------------------------------------------------------------------

void SyncAlbums::Start() {
  // Only one run at a time, and none once the object has ended.
  if (m_running || m_ended) return;

  Protobuf::Contact contact;
  contact.set_ownerid(cache()->user_id());
  // Contacts are asked for once per run: m_contactsDone is not cleared between the passes, so the
  // external pass does not wait for them again.
  SendRequest(transport()->GetContacts(contact), REQUEST_CONTACTS);

  m_running = true;
  m_albumListCompared = false;
  m_changedPhotosDone = false;
  m_externalPass = false;
  m_contactsDone = false;
  m_detailsDone = false;
  ReleaseLists();
  m_pendingAlbum = nullptr;
  m_shareToList = nullptr;

  // The changed photos can be requested only once this timestamp is known, so that request is sent
  // from the callback. Bound weakly, the callback does nothing if this object is gone by then.
  cache()->GetPhotoTimestamp(
      base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncAlbums::OnGetPhotoTimestamp));
  RequestAlbumLists();
}

void SyncAlbums::RequestAlbumLists() {
  WSWrapper* factory = transport();
  // Both passes use the same request kind, so one handler takes either list. The cached list below
  // is not split by pass; CompareAlbumList filters it.
  SendRequest(m_externalPass ? factory->GetExternalAlbums() : factory->GetAlbums(),
              REQUEST_ALBUM_LIST);
  cache()->GetAllCollection(
      base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncAlbums::OnGetCachedAlbumList));
}

void SyncAlbums::OnGetPhotoTimestamp(int64 timestamp) {
  if (m_ended) return;
  WSWrapper* factory = transport();
  // |timestamp| is the ordinary mark in the first pass and the shared-photo mark in the second,
  // matching the request chosen here.
  SendRequest(m_externalPass ? factory->GetChangedExternalPhotos(timestamp)
                             : factory->GetChangedPhotos(timestamp),
              REQUEST_CHANGED_PHOTOS);
}

void SyncAlbums::OnGetServerAlbumList(const scoped_refptr<Protobuf::CollectionList>& albums) {
  if (m_ended) return;
  m_serverCollections = albums;
  // The comparison needs both lists, so the handler that finds the other list already there starts
  // it.
  if (m_cachedCollections.get()) CompareAlbumList();
}

void SyncAlbums::OnGetCachedAlbumList(const scoped_refptr<Protobuf::CollectionList>& albums) {
  if (m_ended) return;
  m_cachedCollections = sync_internal::OrEmpty(albums);
  if (m_serverCollections.get()) CompareAlbumList();
}

void SyncAlbums::CompareAlbumList() {
  const Protobuf::CollectionList* server_list = m_serverCollections.get();
  const Protobuf::CollectionList* cached_list = m_cachedCollections.get();
  if (!CHECKED(server_list && cached_list)) return;

  // With A, B, C on the service and B, C, D in the cache, where only C's last_modify differs, the
  // queue becomes C to modify, D to remove (or keep, if it was never uploaded) and A to add; B is
  // not queued at all.
  sync_internal::IdMerge merge = sync_internal::MergeIdLists(
      sync_internal::CollectionIds(*server_list), sync_internal::CollectionIds(*cached_list));
  for (const auto& pair : merge.common) {
    const Protobuf::Collection& server = server_list->collection(pair.first);
    const Protobuf::Collection& cached = cached_list->collection(pair.second);
    if (server.last_modify() != cached.last_modify())
      m_syncAlbums.emplace_back(new Protobuf::Collection(server), SYNC_MODIFY);
  }
  for (size_t index : merge.cached_only) {
    const Protobuf::Collection& cached = cached_list->collection(index);
    // The cached list covers both passes but the service's list only one. Without this test the
    // first pass would take each cached external album for a deleted one.
    if (IsExternalType(cached.type()) != m_externalPass) continue;  // the other pass's album
    bool local_only = cached.GetExtension(Protobuf::CollectionExtend::not_upload);
    m_syncAlbums.emplace_back(new Protobuf::Collection(cached),
                              local_only ? SYNC_KEEP : SYNC_REMOVE);
  }
  std::vector<size_t> server_only = merge.server_only;
  std::sort(server_only.begin(), server_only.end());  // the service's order
  for (size_t index : server_only)
    m_syncAlbums.emplace_back(new Protobuf::Collection(server_list->collection(index)), SYNC_ADD);

  // Released so that the first list to arrive in the next pass is not compared with one left over
  // from this pass.
  m_serverCollections = nullptr;
  m_cachedCollections = nullptr;
  m_albumListCompared = true;
  // The queue starts only when the changed photos are in as well; if they come later,
  // OnGetChangedPhotoList starts it.
  if (m_changedPhotosDone) SyncNextAlbumDetail();
}

void SyncAlbums::OnGetChangedPhotoList(const scoped_refptr<Protobuf::PhotoList>& photoList) {
  if (m_ended) return;
  scoped_refptr<Protobuf::PhotoList> list = sync_internal::OrEmpty(photoList);
  StorePhotos(FROM_HERE_NAMED("Brindle::SyncAlbums::OnGetChangedPhotoList"), *list);
  OpenGate();
  // The newest lastmodify becomes the point from which the next run asks for changes: photos at
  // 100, 250 and 180 give 250. An empty list leaves -1, and the stored mark is not moved.
  int64 latest = -1;
  for (const Protobuf::Photo& photo : list->photos())
    latest = std::max<int64>(latest, photo.lastmodify());
  if (latest > 0) {
    // Each pass keeps its own mark, so progress in one does not hide changes from the other.
    if (m_externalPass)
      cache()->SetSharedPhotoTimestamp(latest);
    else
      cache()->SetPhotoTimestamp(latest);
  }
  if (m_albumListCompared) SyncNextAlbumDetail();
}

void SyncAlbums::OnGetContactList(const scoped_refptr<Protobuf::ContactList>& contacts) {
  if (m_ended) return;
  m_contactsDone = true;
  scoped_refptr<Protobuf::ContactList> list = sync_internal::OrEmpty(contacts);
  // The reply is the whole list, so the old contacts are dropped first; otherwise those removed on
  // the service would remain.
  cache()->RemoveAllNewContacts();
  for (const Protobuf::Contact& contact : list->contacts())
    cache()->AddNewContact(new Protobuf::Contact(contact));
  // The GUI hears the contacts as the user left them (nicknames the service
  // has not answered yet stay).
  PhotoProvider* provider = parts().Provider();
  PostNotification(FROM_HERE_NAMED("Brindle::SyncAlbums::OnGetContactList"),
                   BindToHub(hub(), &EventNotification::NotifyContactList,
                             provider ? ContactsAsShown(*provider->contact_edits(), list) : list));
  // Covers the case where the contacts arrive last. When the album queue ends last,
  // SyncNextAlbumDetail posts FinishPass instead.
  if (m_changedPhotosDone && m_detailsDone)
    PostStep(FROM_HERE_NAMED("Brindle::SyncAlbums::OnGetContactList"), m_weakFactory.GetWeakPtr(),
             &SyncAlbums::FinishPass);
}

void SyncAlbums::FinishPass() {
  if (m_ended) return;
  ClearWork();
  ReleaseRequests();
  // Nothing of this pass stays held.
  FlushNotifications();

  if (!m_externalPass) {
    m_albumListCompared = false;
    m_changedPhotosDone = false;
    m_detailsDone = false;
    // Has to be set before the requests below, because RequestAlbumLists and OnGetPhotoTimestamp
    // choose their calls by it.
    m_externalPass = true;
    RequestAlbumLists();
    cache()->GetSharedPhotoTimestamp(
        base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncAlbums::OnGetPhotoTimestamp));
    return;
  }

  // Left until both passes are over, so that the external albums have been worked before photos
  // are judged unreferenced.
  cache()->DeleteAllNotrefPhotos();
  m_externalPass = false;
  m_contactsDone = false;
  Complete();
}

// The album queue -----------------------------------------------------------------

void SyncAlbums::SyncNextAlbumDetail() {
  if (m_ended) return;
  // Clears what belonged to the previous album, since a null list means "still awaited" in the
  // handlers below.
  m_pendingAlbum = nullptr;
  m_serverPhotoList = nullptr;
  m_cachedPhotoList = nullptr;
  m_shareToList = nullptr;
  m_albumPhotosDone = false;

  if (m_syncAlbums.empty()) {
    m_detailsDone = true;
    if (m_contactsDone)
      PostStep(FROM_HERE_NAMED("Brindle::SyncAlbums::SyncNextAlbumDetail"),
               m_weakFactory.GetWeakPtr(), &SyncAlbums::FinishPass);
    return;
  }

  scoped_refptr<Protobuf::Collection> album = m_syncAlbums.front().first;
  UniqueID id = UniqueID::FromBytes(album->id());
  WSWrapper* factory = transport();
  // Each case presets the lists that need no reply. An added album waits for the service's photos
  // only, a modified one for both lists, a removed one for the cached photos only. A null
  // m_shareToList means the sharers are still on their way and holds the queue back until they
  // arrive.
  switch (m_syncAlbums.front().second) {
    case SYNC_ADD:
      SendRequest(factory->GetAlbumPhotos(id, album->shared_path()), REQUEST_ALBUM_PHOTOS);
      m_curAlbumId = id;
      m_albumPhotosDone = false;
      m_curAlbum = album;
      if (album->type() == Protobuf::LINKED_OUT) {
        SendRequest(factory->GetAlbumSharers(id), REQUEST_ALBUM_SHARERS);
        m_shareToList = nullptr;
      } else {
        m_shareToList = new Protobuf::ShareToList;
      }
      m_cachedPhotoList = new Protobuf::IdList;  // the cache holds none of its photos
      m_serverPhotoList = nullptr;
      break;

    case SYNC_MODIFY:
      m_cachedPhotoList = nullptr;
      m_serverPhotoList = nullptr;
      m_albumPhotosDone = false;
      SendRequest(factory->GetAlbumPhotos(id, album->shared_path()), REQUEST_ALBUM_PHOTOS);
      m_curAlbumId = id;
      m_curAlbum = album;
      // Asked for alongside the service's list; whichever of the two arrives second runs
      // ComparePhotoList.
      cache()->GetCollectionPhotoList(
          id, base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncAlbums::OnGetCachedPhotoList));
      if (album->type() == Protobuf::LINKED_OUT) {
        SendRequest(factory->GetAlbumSharers(id), REQUEST_ALBUM_SHARERS);
        m_shareToList = nullptr;
      } else {
        // The cache forgets a share list the album no longer has.
        m_shareToList = new Protobuf::ShareToList;
        cache()->SetCollectionSharedList(id, m_shareToList);
      }
      break;

    case SYNC_REMOVE:
      // An empty service list makes every cached photo of the album come out as removed in
      // ComparePhotoList.
      m_serverPhotoList = new Protobuf::IdList;
      m_shareToList = new Protobuf::ShareToList;
      m_cachedPhotoList = nullptr;
      m_albumPhotosDone = false;
      m_curAlbum = album;
      m_curAlbumId = id;
      cache()->GetCollectionPhotoList(
          id, base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncAlbums::OnGetCachedPhotoList));
      break;

    case SYNC_KEEP:
    default:
      // The other kinds stay at the front of the queue until ComparePhotoList takes them off. The
      // next album is started by a posted step, so a long row of kept albums does not nest calls.
      m_syncAlbums.pop_front();
      PostStep(FROM_HERE_NAMED("Brindle::SyncAlbums::SyncNextAlbumDetail"),
               m_weakFactory.GetWeakPtr(), &SyncAlbums::SyncNextAlbumDetail);
      break;
  }
}

void SyncAlbums::OnGetAlbumPhotoList(const scoped_refptr<Protobuf::IdList>& ids) {
  if (m_ended) return;
  auto it = m_syncAlbums.begin();
  if (!CHECKED(it != m_syncAlbums.end())) return;
  m_serverPhotoList = sync_internal::OrEmpty(ids);
  if (m_cachedPhotoList.get()) ComparePhotoList();
}

void SyncAlbums::OnGetCachedPhotoList(const UniqueID& album,
                                      const scoped_refptr<Protobuf::IdList>& ids) {
  if (m_ended) return;
  if (album != m_curAlbumId || m_syncAlbums.empty()) return;  // not the album being worked
  m_cachedPhotoList = sync_internal::OrEmpty(ids);
  if (m_serverPhotoList.get()) ComparePhotoList();
}

void SyncAlbums::ComparePhotoList() {
  m_photoChanges.clear();
  bool fetch = false;

  sync_internal::IdMerge merge = sync_internal::MergeIdLists(
      sync_internal::PhotoIds(*m_serverPhotoList), sync_internal::PhotoIds(*m_cachedPhotoList));
  // With photos 1 and 2 on the service and 2 and 3 in the cache, 3 is recorded as removed and 1 as
  // added; 2 needs no change of its pair.
  for (size_t index : merge.cached_only)
    m_photoChanges.emplace_back(SYNC_REMOVE, UniqueID::FromBytes(m_cachedPhotoList->id(index)));
  std::vector<size_t> server_only = merge.server_only;
  std::sort(server_only.begin(), server_only.end());  // the service's order
  for (size_t index : server_only) {
    m_photoChanges.emplace_back(SYNC_ADD, UniqueID::FromBytes(m_serverPhotoList->id(index)));
    fetch = true;
  }

  if (!CHECKED(!m_syncAlbums.empty())) return;
  // Copied, not referenced, because the entry is popped below and its kind and album are still
  // used.
  AlbumEntry entry = m_syncAlbums.front();
  scoped_refptr<Protobuf::Collection> album = entry.first;
  if (entry.second == SYNC_ADD || entry.second == SYNC_MODIFY) {
    // The record is complete before the cache and the GUI get it.
    if (album->type() == Protobuf::LINKED_OUT && m_shareToList.get())
      album->SetExtension(Protobuf::CollectionExtend::shared_count, m_shareToList->share_to_size());
    fetch = true;
    // Stored once the album's photos are: a run that fails before leaves the
    // album's old record, so that the next run works the album again.
    m_pendingAlbum = album;
    m_pendingAlbumKind = entry.second;
  }
  m_curAlbum = album;
  m_syncAlbums.pop_front();

  ApplyPhotoChanges(m_curAlbumId, m_photoChanges);

  // Added and modified albums always go this way, even with no new photo, because their record is
  // stored at the end of it. Only a removed album continues below.
  if (fetch) {
    GetNotExistPhotos();
    return;
  }
  // An album gone from the service: its pairs went above, the album goes now.
  if (m_shareToList.get())
    PostStep(FROM_HERE_NAMED("Brindle::SyncAlbums::ComparePhotoList"), m_weakFactory.GetWeakPtr(),
             &SyncAlbums::SyncNextAlbumDetail);
  m_albumPhotosDone = true;
  cache()->DeleteCollection(m_curAlbumId, true);
  PostNotification(FROM_HERE_NAMED("Brindle::SyncAlbums::ComparePhotoList"),
                   BindToHub(hub(), &EventNotification::NotifyAlbumDeleted, m_curAlbumId));
}

void SyncAlbums::GetNotExistPhotos() {
  // Every photo of the album on the service, not only the added ones: a
  // record that an earlier, failed run could not fetch is fetched now.
  scoped_refptr<cache::CacheManager::UniqueIDList> added(new cache::CacheManager::UniqueIDList);
  if (m_serverPhotoList.get()) {
    for (const std::string& id : m_serverPhotoList->id())
      added->data.push_back(UniqueID::FromBytes(id));
  }
  // An album with no photos on the service has nothing to look up and is finished at once.
  if (!added->data.empty()) {
    cache()->GetNotExistPhotos(
        added, base::BindWeak(m_weakFactory.GetWeakPtr(), &SyncAlbums::OnGetNotExistPhotos));
    return;
  }
  FinishAlbumPhotos();
}

void SyncAlbums::StoreAlbum() {
  scoped_refptr<Protobuf::Collection> album = m_pendingAlbum;
  // Taken out first, so an album is stored once only, and a sharers reply that comes later is
  // announced by itself instead of being put into a record already stored.
  m_pendingAlbum = nullptr;
  if (!album.get()) return;
  if (m_pendingAlbumKind == SYNC_ADD) {
    cache()->AppendCollection(album, nullptr);
    PostNotification(FROM_HERE_NAMED("Brindle::SyncAlbums::ComparePhotoList"),
                     BindToHub(hub(), &EventNotification::NotifyAlbumAdded, album));
  } else {
    cache()->UpdateCollection(album);
    // The GUI hears the album as the user left it: the changes the service
    // has not answered yet stay over it.
    const UniqueID id = UniqueID::FromBytes(album->id());
    // The user's pending edits are laid over a copy, so that they do not end up in the record
    // given to the cache.
    scoped_refptr<Protobuf::Collection> shown(new Protobuf::Collection(*album));
    if (PhotoProvider* provider = parts().Provider())
      provider->album_edits()->Overlay(id, shown.get());
    PostNotification(FROM_HERE_NAMED("Brindle::SyncAlbums::ComparePhotoList"),
                     BindToHub(hub(), &EventNotification::NotifyAlbumChanged, id, shown));
  }
}

// Reached from three places: no photos to look up, none missing from the cache, or the missing
// records received. The album's own notice goes out before those of its photos.
void SyncAlbums::FinishAlbumPhotos() {
  StoreAlbum();
  // If the sharers are still missing, the queue waits, and OnGetAlbumShareList moves it on once it
  // sees m_albumPhotosDone.
  if (m_shareToList.get())
    PostStep(FROM_HERE_NAMED("Brindle::SyncAlbums::GetNotExistPhotos"), m_weakFactory.GetWeakPtr(),
             &SyncAlbums::SyncNextAlbumDetail);
  m_albumPhotosDone = true;
  NotifyPhotoList();
}

void SyncAlbums::OnGetNotExistPhotos(const scoped_refptr<cache::CacheManager::UniqueIDList>& ids) {
  if (m_ended) return;
  if (ids.get() && !ids->data.empty()) {
    scoped_refptr<Protobuf::IdList> body(new Protobuf::IdList);
    for (const UniqueID& id : ids->data) body->add_id(id.ToBytes());
    // The request carries the path of the album being worked, which ComparePhotoList kept in
    // m_curAlbum after taking the album off the queue.
    std::string path = m_curAlbum.get() ? m_curAlbum->shared_path() : std::string();
    SendRequest(transport()->GetPhotoMetadata(body.get(), path), REQUEST_PHOTO_METADATA);
    return;
  }
  FinishAlbumPhotos();
}

void SyncAlbums::OnGetPhotoMetadatas(const scoped_refptr<Protobuf::PhotoList>& photoList) {
  if (m_ended) return;
  FinishAlbumPhotos();
  StorePhotos(FROM_HERE_NAMED("Brindle::SyncAlbums::OnGetPhotoMetadatas"), *photoList);
}

// Announces the changes ComparePhotoList recorded, one notice per photo. A removed album does not
// come here; its single deletion notice stands for all its photos.
void SyncAlbums::NotifyPhotoList() {
  for (const PhotoChange& change : m_photoChanges) {
    if (change.first == SYNC_ADD) {
      PostNotification(FROM_HERE_NAMED("Brindle::SyncAlbums::NotifyPhotoList"),
                       BindToHub(hub(), &EventNotification::NotifyAlbumPhotosAdded, m_curAlbumId,
                                 change.second));
    } else if (change.first == SYNC_REMOVE) {
      PostNotification(FROM_HERE_NAMED("Brindle::SyncAlbums::NotifyPhotoList"),
                       BindToHub(hub(), &EventNotification::NotifyAlbumPhotosRemoved, m_curAlbumId,
                                 change.second));
    }
  }
}

// The sharers can arrive at three moments. Before the photo lists are compared, the list is only
// kept, and ComparePhotoList reads the count from it. While the album waits to be stored, the
// count goes into its record. After that, the count is sent as a notice of its own.
void SyncAlbums::OnGetAlbumShareList(const scoped_refptr<Protobuf::ShareToList>& shareList) {
  if (m_ended) return;
  scoped_refptr<Protobuf::ShareToList> list = sync_internal::OrEmpty(shareList);
  UniqueID album = UniqueID::FromBytes(list->id());
  if (m_pendingAlbum.get() && m_pendingAlbum->type() == Protobuf::LINKED_OUT) {
    // The album's record is not stored yet: it carries the count.
    m_pendingAlbum->SetExtension(Protobuf::CollectionExtend::shared_count, list->share_to_size());
  } else if (m_serverPhotoList.get() && m_cachedPhotoList.get()) {
    // The photos finished first and left the queue waiting for this reply, so it is this handler's
    // turn to start the next album.
    if (m_albumPhotosDone)
      PostStep(FROM_HERE_NAMED("Brindle::SyncAlbums::OnGetAlbumShareList"),
               m_weakFactory.GetWeakPtr(), &SyncAlbums::SyncNextAlbumDetail);
    PostNotification(FROM_HERE_NAMED("Brindle::SyncAlbums::OnGetAlbumShareList"),
                     BindToHub(hub(), &EventNotification::NotifyAlbumSharedCount, album,
                               static_cast<int32>(list->share_to_size())));
  }
  m_shareToList = list;
  if (list->share_to_size() > 0) cache()->SetCollectionSharedList(album, list);
}

}  // namespace Brindle
