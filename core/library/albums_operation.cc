#include "core/library/albums_operation.h"

#include <list>
#include <utility>

#include "base/logging.h"
#include "base/string_number_conversions.h"
#include "core/cache/cache_answer.h"
#include "core/cache/cache_manager.h"
#include "core/library/change_album_face.h"
#include "core/library/hub_notices.h"
#include "core/library/kept_changes.h"
#include "core/library/waiting_look_ups.h"
#include "core/net/network_retry.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/photo_importer.h"

namespace Brindle {

namespace {

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Raised on the UI thread in one go: for each moved photo, added to the
// target album, then removed from the source album.
void RaiseMoveNotices(EventNotification* hub, const UniqueID& from, const UniqueID& to,
                      const scoped_refptr<Protobuf::IdList>& photos) {
  for (int i = 0; photos && i < photos->id_size(); ++i) {
    UniqueID photo = UniqueID::FromBytes(photos->id(i));
    hub->NotifyAlbumPhotosAdded(to, photo);
    hub->NotifyAlbumPhotosRemoved(from, photo);
  }
}

}  // namespace

// One request of an albums operation: its reply, and the albums it is about.
class AlbumsRequest : public ReplyCollector {
 public:
  AlbumsRequest(AlbumsOperation* operation, int kind, const UniqueID& album, const UniqueID& second)
      : ReplyCollector(operation, kind), album_id(album), second_id(second) {}

  const UniqueID album_id;
  const UniqueID second_id;

 private:
  ~AlbumsRequest() override {}
};

AlbumsOperation::AlbumsOperation(const Parts& parts)
    : m_parts(parts),
      m_albumCreated(false),
      m_changeKind(CHANGE_ALBUM),
      m_shareRequestsOut(0),
      m_shareRemoveFailed(false),
      m_shareAddFailed(false) {}

AlbumsOperation::~AlbumsOperation() {}

void AlbumsOperation::SetCallback(AlbumListCallback callback, const CallerLoop& loop) {
  m_albumListCallback = HeldAlbumList::Hold(std::move(callback));
  m_loop = loop;
}

void AlbumsOperation::SetCallback(AlbumPhotoListCallback callback, const CallerLoop& loop) {
  m_albumPhotoListCallback = HeldAlbumPhotoList::Hold(std::move(callback));
  m_loop = loop;
}

void AlbumsOperation::SetCallback(ShareToListCallback callback, const CallerLoop& loop) {
  m_shareToListCallback = HeldShareToList::Hold(std::move(callback));
  m_loop = loop;
}

void AlbumsOperation::SetCallback(CreateAlbumCallback callback, const CallerLoop& loop) {
  m_createAlbumCallback = HeldCreateAlbum::Hold(std::move(callback));
  m_loop = loop;
}

void AlbumsOperation::SetCallback(MovePhotosCallback callback, const CallerLoop& loop) {
  m_movePhotosCallback = HeldMovePhotos::Hold(std::move(callback));
  m_loop = loop;
}

scoped_refptr<AlbumsRequest> AlbumsOperation::StartRequest(
    const scoped_refptr<Transfer::WSClient>& client, AlbumsRequestKind kind, const UniqueID& album,
    const UniqueID& second) {
  scoped_refptr<AlbumsRequest> request(new AlbumsRequest(this, kind, album, second));
  request->HoldOwner(this);
  if (kind == CREATE_ALBUM)
    request->ExpectMessage("Protobuf.Collection");
  else if (kind == FIND_CREATED_ALBUM)
    request->ExpectMessage("Protobuf.CollectionList");
  else if (kind == GET_SHARERS)
    request->ExpectMessage("Protobuf.ShareToList");
  else
    request->ExpectStatusOnly();
  // A request that can't start is answered as a failed one.
  request->StartOrFail(client, -2);
  return request;
}

// Reads from the cache ------------------------------------------------------------

void AlbumsOperation::GetAllAlbums() {
  m_parts.cache->GetAllCollection(CacheAnswer(this, &AlbumsOperation::GetAllAlbumsCallback));
}

void AlbumsOperation::GetAllAlbumsCallback(const scoped_refptr<Protobuf::CollectionList>& albums) {
  // The albums as the user left them: their pending changes laid over.
  if (CHECKED(m_albumListCallback)) {
    m_albumListCallback->Answer(FROM_HERE, m_loop, AlbumsAsShown(*m_parts.edits, albums));
  }
}

void AlbumsOperation::GetAlbumPhotoList(const UniqueID& album) {
  m_parts.cache->GetCollectionPhotoList(
      album, CacheAnswer(this, &AlbumsOperation::GetAlbumPhotoListCallback));
}

void AlbumsOperation::GetAlbumPhotoListCallback(const UniqueID& album,
                                                const scoped_refptr<Protobuf::IdList>& ids) {
  if (CHECKED(m_albumPhotoListCallback))
    m_albumPhotoListCallback->Answer(FROM_HERE, m_loop, album, ids);
}

void AlbumsOperation::GetAlbumShareToList(const UniqueID& album) {
  m_parts.cache->GetCollectionSharedList(
      album, CacheAnswer(this, &AlbumsOperation::GetAlbumShareToListCallback));
}

void AlbumsOperation::GetAlbumShareToListCallback(
    const UniqueID& album, const scoped_refptr<Protobuf::ShareToList>& list) {
  if (CHECKED(m_shareToListCallback)) m_shareToListCallback->Answer(FROM_HERE, m_loop, album, list);
}

// Create ----------------------------------------------------------------------------

void AlbumsOperation::CreateAlbum(const UniqueID& id, const std::string& name) {
  scoped_refptr<Protobuf::Collection> collection(new Protobuf::Collection);
  collection->set_id(id.ToBytes());
  collection->set_name(name);
  m_message = collection;
  m_request = StartRequest(m_parts.transport->CreateAlbum(collection.get()), CREATE_ALBUM, id);
}

void AlbumsOperation::OnCreateAlbum(const scoped_refptr<Protobuf::Collection>& album) {
  if (!album) return;
  m_albumCreated = true;
  m_parts.cache->AppendCollection(album, CacheAnswer(this, &AlbumsOperation::OnAppendCollection));
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumAdded, album);
  if (m_loop && m_createAlbumCallback) {
    m_createAlbumCallback->Answer(FROM_HERE, m_loop, true, album);
    m_createAlbumCallback = nullptr;
  }
}

void AlbumsOperation::FindCreatedAlbum(const UniqueID& album) {
  m_request = StartRequest(m_parts.transport->GetAlbums(), FIND_CREATED_ALBUM, album);
}

void AlbumsOperation::OnFindCreatedAlbum(ReplyCollector* reply) {
  const UniqueID id = static_cast<AlbumsRequest*>(reply)->album_id;
  scoped_refptr<Protobuf::CollectionList> albums = reply->Message<Protobuf::CollectionList>();
  if (WaitingLookUps* look_ups = m_parts.look_ups) {
    // No list: the service could not say yet. Asked again, the create
    // stays unanswered meanwhile.
    scoped_refptr<AlbumsOperation> self(this);
    if (!albums && look_ups->AskAgain(FROM_HERE, this, KindOfFailure(*reply),
                                      [self, id] { self->FindCreatedAlbum(id); })) {
      return;
    }
    look_ups->Answered(this);
  }
  for (int i = 0; albums && i < albums->collection_size(); ++i) {
    if (!(UniqueID::FromBytes(albums->collection(i).id()) == id)) continue;
    LOG(INFO) << "The album whose create had no reply is at the service";
    OnCreateAlbum(new Protobuf::Collection(albums->collection(i)));
    return;
  }
  // Not there (or the service would not say): the create failed as far as
  // anyone can tell. It is not sent again on its own (a create delayed on
  // its way could still arrive and make a second album); should it have
  // been made after all, the next synchronisation brings it.
  OnCreateAlbumError();
}

void AlbumsOperation::OnCreateAlbumError() {
  LOG(ERROR) << "Create album error";
  scoped_refptr<Protobuf::Collection> requested;
  if (CHECKED(m_message && m_message->GetTypeName() == "Protobuf.Collection"))
    requested = static_cast<Protobuf::Collection*>(m_message.get());
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyCreateAlbumError, requested);
  // The caller hears of the failure once, with the album it asked for.
  if (m_loop && m_createAlbumCallback) {
    m_createAlbumCallback->Answer(FROM_HERE, m_loop, false, requested);
    m_createAlbumCallback = nullptr;
  }
}

// Change ----------------------------------------------------------------------------

void AlbumsOperation::ChangeAlbum(const scoped_refptr<Protobuf::Collection>& collection) {
  if (!collection) return;
  m_change = new Protobuf::Collection(*collection);
  m_album = UniqueID::FromBytes(collection->id());
  m_changeKind = CHANGE_ALBUM;
  // Goes out once the album's changes before it are answered and it is
  // kept over an exit.
  scoped_refptr<AlbumsOperation> self(this);
  m_parts.edits->Add(m_album, this, m_change,
                     SendOnceKept(m_parts.cache, KeptChangeKind::kAlbum, *m_change, &m_keptId,
                                  [self] { self->SendAlbumChange(); }));
  // News of the album told before the change was queued may reach the GUI
  // after the GUI showed the change: the album as shown now follows it.
  m_parts.cache->GetCollection(m_album, CacheAnswer(this, &AlbumsOperation::OnAlbumChangeQueued));
}

void AlbumsOperation::OnAlbumChangeQueued(const scoped_refptr<Protobuf::Collection>& album) {
  if (!m_parts.edits->HasLaterChange(m_album, this)) NotifyAlbumAsShown(album);
}

void AlbumsOperation::SendAlbumChange() {
  // Goes once the cache still knows the album.
  m_parts.cache->GetCollection(m_album,
                               CacheAnswer(this, &AlbumsOperation::ChangeAlbumFaceIDCallback));
}

void AlbumsOperation::OnAlbumChangeAnswered(bool taken) {
  cache::CacheManager* cache = m_parts.cache;
  // Answered: stored when taken, told when not (or its album is gone).
  ForgetKeptChange(m_parts.cache, &m_keptId);
  AlbumEdits* edits = m_parts.edits;
  if (taken) {
    cache->UpdateCollection(
        scoped_refptr<Protobuf::Collection>(new Protobuf::Collection(*m_change)));
    // Laid over the album until the cache answers a read posted after the
    // write: a read answered meanwhile still shows the change.
    m_settleToken = edits->ResolveTaken(m_album, this);
    cache->GetCollection(m_album, CacheAnswer(this, &AlbumsOperation::OnAlbumChangeStored));
    return;
  }
  LOG(WARNING) << "The service did not take the change of album " << m_album;
  edits->Resolve(m_album, this);
  // The GUI shows the change already; the cache never got it. The album as
  // the cache holds it, the album's other changes still pending over it,
  // goes back to the GUI, then the failure.
  cache->GetCollection(m_album, CacheAnswer(this, &AlbumsOperation::OnAlbumChangeRefused));
}

void AlbumsOperation::OnAlbumChangeGone() {
  LOG(INFO) << "Album " << m_album << " is gone from the service: its change is dropped";
  ForgetKeptChange(m_parts.cache, &m_keptId);
  // Out of the cache before the album's next change reads it there.
  OnAlbumGone(m_album);
  m_parts.edits->Resolve(m_album, this);
}

void AlbumsOperation::OnAlbumGone(const UniqueID& album) {
  m_parts.cache->DeleteCollection(album, true);
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumDeleted, album);
}

void AlbumsOperation::OnAlbumChangeStored(const scoped_refptr<Protobuf::Collection>&) {
  m_parts.edits->Settled(m_album, m_settleToken);
}

void AlbumsOperation::OnAlbumChangeRefused(const scoped_refptr<Protobuf::Collection>& album) {
  // An album deleted meanwhile (here or by a synchronisation) is not told
  // about: there is nothing left whose change failed.
  if (!album) return;
  NotifyAlbumAsShown(album);
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyChangeAlbumError, m_album);
}

void AlbumsOperation::NotifyAlbumAsShown(const scoped_refptr<Protobuf::Collection>& album) {
  if (!album) return;
  scoped_refptr<Protobuf::Collection> shown(new Protobuf::Collection(*album));
  m_parts.edits->Overlay(m_album, shown.get());
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumChanged, m_album, shown);
}

// Delete and decline ----------------------------------------------------------------

void AlbumsOperation::DeleteAlbum(const UniqueID& album) {
  // The album's imports and uploads stay queued until the service has let
  // the album go: a refused delete keeps both.
  m_request = StartRequest(m_parts.transport->DeleteAlbum(album), DELETE_ALBUM, album);
}

void AlbumsOperation::DenySharedAlbum(const UniqueID& album) {
  m_parts.cache->GetCollection(album, CacheAnswer(this, &AlbumsOperation::DenySharedAlbumCallback));
}

void AlbumsOperation::DenySharedAlbumCallback(
    const scoped_refptr<Protobuf::Collection>& collection) {
  if (!collection) {
    NOTREACHED();
    return;
  }
  scoped_refptr<Protobuf::Collection> body(new Protobuf::Collection(*collection));
  m_request = StartRequest(m_parts.transport->DeclineAlbums(body.get()), DENY_SHARED_ALBUM,
                           UniqueID::FromBytes(collection->id()));
}

void AlbumsOperation::OnDeleteAlbum(const UniqueID& album, bool cancel_imports) {
  if (cancel_imports) m_parts.importer->CancelImportCollection(album);
  m_parts.cache->DeleteCollection(album, false);
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumDeleted, album);
}

void AlbumsOperation::OnDeleteAlbumError(const UniqueID& album) {
  LOG(ERROR) << "Delete album error";
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyDeleteAlbumError, album);
}

// Photos ----------------------------------------------------------------------------

scoped_refptr<Protobuf::IdList> AlbumsOperation::MessageAsIdList() {
  if (!CHECKED(m_message && m_message->GetTypeName() == "Protobuf.IdList")) return nullptr;
  return scoped_refptr<Protobuf::IdList>(static_cast<Protobuf::IdList*>(m_message.get()));
}

void AlbumsOperation::DeletePhotoFromAlbum(const UniqueID& album,
                                           const scoped_refptr<Protobuf::IdList>& photos) {
  if (!photos) return;
  m_message = photos;
  scoped_refptr<Protobuf::CollectionPhotoList> body(new Protobuf::CollectionPhotoList);
  body->set_collection_id(album.ToBytes());
  for (int i = 0; i < photos->id_size(); ++i) body->add_photo_ids(photos->id(i));
  m_request = StartRequest(m_parts.transport->DeleteAlbumPhotos(body.get()), DELETE_PHOTOS, album);
}

void AlbumsOperation::OnDeletePhotoFromAlbum(const UniqueID& album,
                                             const std::string& removed_size) {
  scoped_refptr<Protobuf::IdList> photos = MessageAsIdList();
  if (!photos) return;
  DeletePhotoFromAlbumInCache(album, photos);
  int64 removed = 0;
  if (base::StringToInt64(removed_size, &removed))
    m_parts.cache->DeductingCollectionSize(album, removed);
  scoped_refptr<ChangeAlbumFaceForDelete> face(
      new ChangeAlbumFaceForDelete(m_parts.face(), photos));
  m_parts.cache->GetCollection(album, face->NewGetCollectionCallback());
}

void AlbumsOperation::OnDeletePhotoFromAlbumError(const UniqueID& album) {
  scoped_refptr<Protobuf::IdList> photos = MessageAsIdList();
  LOG(ERROR) << "Delete photo from album error";
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyDeletePhotosError, album, photos);
}

void AlbumsOperation::DeletePhotoFromAlbumInCache(const UniqueID& album,
                                                  const scoped_refptr<Protobuf::IdList>& photos) {
  m_parts.cache->DeletePhotoFromCollection(album, photos, false);
  for (int i = 0; i < photos->id_size(); ++i) {
    PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumPhotosRemoved, album,
               UniqueID::FromBytes(photos->id(i)));
  }
}

void AlbumsOperation::MovePhotos(const UniqueID& from, const UniqueID& to,
                                 const scoped_refptr<Protobuf::IdList>& photos) {
  scoped_refptr<Protobuf::IdList> list =
      photos ? photos : scoped_refptr<Protobuf::IdList>(new Protobuf::IdList);
  if (list->id_size() == 0) {
    AnswerMovePhotos(false, from, to, list);
    return;
  }
  m_message = list;
  m_request =
      StartRequest(m_parts.transport->MoveAlbumPhotos(from, to, list.get()), MOVE_PHOTOS, from, to);
}

void AlbumsOperation::AnswerMovePhotos(bool ok, const UniqueID& from, const UniqueID& to,
                                       const scoped_refptr<Protobuf::IdList>& photos) {
  if (!m_movePhotosCallback) return;
  m_movePhotosCallback->Answer(FROM_HERE, m_loop, ok, from, to, photos);
  m_movePhotosCallback = nullptr;
}

void AlbumsOperation::OnMovePhotos(const UniqueID& from, const UniqueID& to, bool ok) {
  scoped_refptr<Protobuf::IdList> photos = MessageAsIdList();
  AnswerMovePhotos(ok, from, to, photos);
  if (!ok) {
    PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyPhotosMoved, from, to, photos);
    return;
  }
  if (!photos) return;
  cache::CacheManager* cache = m_parts.cache;
  cache->MovePhotos(from, to, photos);
  BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, [hub = m_parts.hub, from, to, photos] {
    RaiseMoveNotices(hub, from, to, photos);
  });
  scoped_refptr<ChangeAlbumFaceForDelete> source(
      new ChangeAlbumFaceForDelete(m_parts.face(), photos));
  cache->GetCollection(from, source->NewGetCollectionCallback());
  scoped_refptr<ChangeAlbumFaceForAppend> target(
      new ChangeAlbumFaceForAppend(m_parts.face(), photos));
  cache->GetCollection(to, target->NewGetCollectionCallback());
}

// Cover -----------------------------------------------------------------------------

void AlbumsOperation::ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) {
  m_album = album;
  m_change = new Protobuf::Collection;
  m_change->set_id(album.ToBytes());
  m_change->set_face_photoid(photo.ToBytes());
  m_changeKind = CHANGE_FACE;
  m_parts.cache->GetCollection(album, CacheAnswer(this, &AlbumsOperation::OnCoverAlbum));
}

void AlbumsOperation::OnCoverAlbum(const scoped_refptr<Protobuf::Collection>& album) {
  if (!album) {
    NOTREACHED();
    return;
  }
  AlbumEdits* edits = m_parts.edits;
  // Goes out once the album's changes before it are answered; the GUI
  // hears the album with the new cover at once, after any news of it told
  // before the cover was queued.
  scoped_refptr<AlbumsOperation> self(this);
  edits->Add(m_album, this, m_change,
             SendOnceKept(m_parts.cache, KeptChangeKind::kCover, *m_change, &m_keptId,
                          [self] { self->SendAlbumChange(); }));
  NotifyAlbumAsShown(album);
}

void AlbumsOperation::ChangeAlbumFaceIDCallback(
    const scoped_refptr<Protobuf::Collection>& collection) {
  if (!collection) {
    // The album left the cache meanwhile (deleted here, or by a
    // synchronisation): there is nothing to send, nor to tell.
    LOG(INFO) << "No album " << m_album << " to change";
    OnAlbumChangeAnswered(false);
    return;
  }
  // The album's id and the changed fields alone (its name, or its cover):
  // the service merges them, and what another device changed of the album
  // meanwhile stays as it made it.
  m_request = StartRequest(m_parts.transport->ChangeAlbum(m_change.get()), m_changeKind, m_album);
}

// Share lists -----------------------------------------------------------------------

// static
int AlbumsOperation::FindShareTarget(const Protobuf::ShareToList& list,
                                     const Protobuf::User& user) {
  for (int i = 0; i < list.share_to_size(); ++i) {
    const Protobuf::User& other = list.share_to(i);
    if (EqualsIgnoringAsciiCase(other.login_id(), user.login_id()) &&
        EqualsIgnoringAsciiCase(other.account_type(), user.account_type()))
      return i;
  }
  return -1;
}

void AlbumsOperation::ChangeAlbumShareToList(
    const UniqueID& album, const scoped_refptr<Protobuf::ShareToList>& requested) {
  scoped_refptr<Protobuf::ShareToList> list =
      requested ? requested : scoped_refptr<Protobuf::ShareToList>(new Protobuf::ShareToList);
  list->set_id(album.ToBytes());
  m_message = list;
  m_parts.cache->GetCollectionSharedList(album,
                                         CacheAnswer(this, &AlbumsOperation::OnGetOldShareToList));
}

void AlbumsOperation::OnGetOldShareToList(const UniqueID& album,
                                          const scoped_refptr<Protobuf::ShareToList>& old_list) {
  if (!CHECKED(m_message && m_message->GetTypeName() == "Protobuf.ShareToList")) return;
  scoped_refptr<Protobuf::ShareToList> requested(
      static_cast<Protobuf::ShareToList*>(m_message.get()));
  Protobuf::ShareToList empty;
  const Protobuf::ShareToList& old = old_list ? *old_list : empty;

  scoped_refptr<Protobuf::ShareToList> removed(new Protobuf::ShareToList);
  for (int i = 0; i < old.share_to_size(); ++i) {
    if (FindShareTarget(*requested, old.share_to(i)) < 0)
      *removed->add_share_to() = old.share_to(i);
  }
  scoped_refptr<Protobuf::ShareToList> added(new Protobuf::ShareToList);
  for (int i = 0; i < requested->share_to_size(); ++i) {
    if (FindShareTarget(old, requested->share_to(i)) < 0)
      *added->add_share_to() = requested->share_to(i);
  }

  m_shareRemoved = removed;
  m_shareAdded = added;
  m_shareBefore = new Protobuf::ShareToList(old);
  const bool removing = removed->share_to_size() > 0;
  const bool adding = added->share_to_size() > 0;
  const bool sent = removing || adding;
  m_shareRequestsOut = (removing ? 1 : 0) + (adding ? 1 : 0);
  if (removing) {
    removed->set_id(album.ToBytes());
    m_request =
        StartRequest(m_parts.transport->DeleteAlbumSharers(removed.get()), DELETE_SHARERS, album);
  }
  if (adding) {
    added->set_id(album.ToBytes());
    m_secondRequest =
        StartRequest(m_parts.transport->AddAlbumSharers(added.get()), ADD_SHARERS, album);
  }

  cache::CacheManager* cache = m_parts.cache;
  if (requested->share_to_size() == 0)
    cache->SetCollectionSharedList(album, scoped_refptr<Protobuf::ShareToList>());
  else
    cache->SetCollectionSharedList(album, requested);

  if (sent) {
    PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumSharedCount, album,
               static_cast<int32>(requested->share_to_size()));
  }
}

namespace {

bool SameShareTargets(const Protobuf::ShareToList& a, const Protobuf::ShareToList& b) {
  if (a.share_to_size() != b.share_to_size()) return false;
  for (int i = 0; i < a.share_to_size(); ++i) {
    if (AlbumsOperation::FindShareTarget(b, a.share_to(i)) < 0) return false;
  }
  return true;
}

}  // namespace

void AlbumsOperation::OnShareRequestCompleted(const UniqueID& album, bool adding, bool success,
                                              bool gone) {
  if (!success) (adding ? m_shareAddFailed : m_shareRemoveFailed) = true;
  if (gone) m_shareAlbumGone = true;
  if (--m_shareRequestsOut > 0) return;
  if (m_shareAlbumGone) {
    // Nothing is left whose share list failed.
    LOG(INFO) << "Album " << album << " is gone from the service: its share list is dropped";
    OnAlbumGone(album);
    return;
  }
  if (!m_shareAddFailed && !m_shareRemoveFailed) return;
  LOG(WARNING) << "The service did not take the whole share list of album " << album;
  // The cache holds the requested list; unless a later change replaced it
  // since, it gets what the service holds now.
  m_parts.cache->GetCollectionSharedList(album,
                                         CacheAnswer(this, &AlbumsOperation::OnShareListNow));
}

void AlbumsOperation::OnShareListNow(const UniqueID& album,
                                     const scoped_refptr<Protobuf::ShareToList>& now) {
  if (CHECKED(m_message && m_message->GetTypeName() == "Protobuf.ShareToList" && m_shareBefore &&
              m_shareRemoved && m_shareAdded)) {
    const Protobuf::ShareToList& requested = static_cast<Protobuf::ShareToList&>(*m_message);
    Protobuf::ShareToList empty;
    if (SameShareTargets(now ? *now : empty, requested)) {
      // The users before the change, less those whose removal went
      // through, then those whose addition went through.
      scoped_refptr<Protobuf::ShareToList> held(new Protobuf::ShareToList);
      held->set_id(album.ToBytes());
      for (const Protobuf::User& user : m_shareBefore->share_to()) {
        if (m_shareRemoveFailed || FindShareTarget(*m_shareRemoved, user) < 0)
          *held->add_share_to() = user;
      }
      if (!m_shareAddFailed) {
        for (const Protobuf::User& user : m_shareAdded->share_to()) *held->add_share_to() = user;
      }
      m_parts.cache->SetCollectionSharedList(
          album, held->share_to_size() ? held : scoped_refptr<Protobuf::ShareToList>());
      PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumSharedCount, album,
                 static_cast<int32>(held->share_to_size()));
    }
  }
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyShareAlbumError, album);
}

void AlbumsOperation::GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                          const std::wstring& path) {
  m_request =
      StartRequest(m_parts.transport->GetSharedAlbumSharers(album, path), GET_SHARERS, album);
}

void AlbumsOperation::OnGetSharedAlbumShareToListFromServer(
    const scoped_refptr<Protobuf::ShareToList>& list) {
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifySharedAlbumShareToList, list);
}

// Replies -----------------------------------------------------------------------------

void AlbumsOperation::OnReplyCompleted(ReplyCollector* reply) {
  const AlbumsRequest* request = static_cast<AlbumsRequest*>(reply);
  const bool success = reply->succeeded();
  // Refused because the album is no longer at the service (deleted from
  // another device since this computer's last sync).
  const bool gone = !success && RefusedAsGone(*reply);
  const UniqueID& album = request->album_id;
  switch (reply->kind()) {
    case DELETE_ALBUM:
    case DENY_SHARED_ALBUM:
      // An album already gone is as good as deleted.
      if (success || gone)
        OnDeleteAlbum(album, reply->kind() == DELETE_ALBUM);
      else
        OnDeleteAlbumError(album);
      break;
    case DELETE_PHOTOS:
      if (success)
        OnDeletePhotoFromAlbum(album, reply->Header("removed_size"));
      else if (gone)
        OnAlbumGone(album);
      else
        OnDeletePhotoFromAlbumError(album);
      break;
    case MOVE_PHOTOS: OnMovePhotos(album, request->second_id, success); break;
    case CREATE_ALBUM:
      // The service's album counts whatever else the reply says; a reply
      // without a usable album is a failure.
      if (scoped_refptr<Protobuf::Collection> created = reply->Message<Protobuf::Collection>())
        OnCreateAlbum(created);
      if (m_albumCreated) break;
      if (reply->request_status().may_have_been_applied())
        FindCreatedAlbum(album);
      else
        OnCreateAlbumError();
      break;
    case FIND_CREATED_ALBUM: OnFindCreatedAlbum(reply); break;
    case CHANGE_ALBUM:
    case CHANGE_FACE:
      if (gone)
        OnAlbumChangeGone();
      else
        OnAlbumChangeAnswered(success);
      break;
    case GET_SHARERS:
      if (scoped_refptr<Protobuf::ShareToList> list = reply->Message<Protobuf::ShareToList>())
        OnGetSharedAlbumShareToListFromServer(list);
      break;
    case ADD_SHARERS:
    case DELETE_SHARERS:
      OnShareRequestCompleted(album, reply->kind() == ADD_SHARERS, success, gone);
      break;
  }
}

}  // namespace Brindle
