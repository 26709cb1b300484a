#include "core/library/photos_operation.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "base/base64.h"
#include "base/logging.h"
#include "core/cache/cache_answer.h"
#include "core/cache/cache_manager.h"
#include "core/library/hub_notices.h"
#include "core/library/kept_changes.h"
#include "core/net/net_errors.h"
#include "core/net/network_retry.h"
#include "core/net/transfer_encryptor.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/photo_importer.h"

namespace Brindle {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes hexadecimal text up to the first pair that is not hexadecimal.
std::string DecodeHexPrefix(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int high = HexValue(text[i]);
    int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) break;
    bytes.push_back(static_cast<char>((high << 4) | low));
  }
  return bytes;
}

}  // namespace

// One request of a photos operation: its reply, the photos it is about and
// the bytes of the answer being received.
class PhotosRequest : public ReplyCollector {
 public:
  PhotosRequest(PhotosOperation* operation, PhotosOperation::PhotosRequestKind kind,
                const UniqueID& photo_id, const scoped_refptr<Protobuf::IdList>& ids)
      : ReplyCollector(operation, kind), photo_id(photo_id), ids(ids) {}

  PhotosOperation::PhotosRequestKind photos_kind() const {
    return static_cast<PhotosOperation::PhotosRequestKind>(kind());
  }
  // Thumbnails: whether |id| was answered already (marks it answered).
  bool MarkAnswered(const UniqueID& id) { return answered_ids.insert(id).second; }

  const UniqueID photo_id;
  // Thumbnails: the ids asked for.
  const scoped_refptr<Protobuf::IdList> ids;
  std::set<UniqueID> answered_ids;
  // The sector being received, its bytes and the length it announced
  // (64 bits: originals may pass 2 GiB).
  std::string sector_name;
  scoped_refptr<base::RefCountedString> data;
  int64 expected_length = 0;

 private:
  ~PhotosRequest() override {}
};

PhotosOperation::PhotosOperation(const Parts& parts)
    : m_parts(parts),
      m_priority(kDefaultPriority),
      m_expected(0),
      m_answered(0),
      m_gotReply(false) {}

PhotosOperation::~PhotosOperation() { ReleaseCallback(); }

void PhotosOperation::ReleaseCallback() {
  if (!m_photosCallback && !m_photoDataCallback && !m_thumbnailCallback) return;
  // The caller's callbacks go on the caller's loop, like every answer; when
  // there is none, or it has ended, they go here.
  m_loop.Post(FROM_HERE,
              [photos = std::move(m_photosCallback), data = std::move(m_photoDataCallback),
               thumbnails = std::move(m_thumbnailCallback)] {});
  m_photosCallback = nullptr;
  m_photoDataCallback = nullptr;
  m_thumbnailCallback.Reset();
}

void PhotosOperation::SetCallback(HeldPhotos::Callback callback, const CallerLoop& loop) {
  m_photosCallback = HeldPhotos::Hold(std::move(callback));
  m_loop = loop;
}

void PhotosOperation::SetCallback(HeldPhotoData::Callback callback, const CallerLoop& loop) {
  m_photoDataCallback = HeldPhotoData::Hold(std::move(callback));
  m_loop = loop;
}

void PhotosOperation::SetThumbnailCallback(ThumbnailCallback callback, const CallerLoop& loop) {
  m_thumbnailCallback = std::move(callback);
  m_loop = loop;
}

// Entry methods ---------------------------------------------------------------

void PhotosOperation::GetPhotos(const scoped_refptr<Protobuf::IdList>& ids) {
  m_parts.cache->GetPhotos(ids, CacheAnswer(this, &PhotosOperation::GetPhotosCallback));
}

void PhotosOperation::GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& ids) {
  m_expected = ids ? ids->id_size() : 0;
  m_answered = 0;
  m_parts.cache->GetPhotoThumbnails(
      ids, CacheAnswer(this, &PhotosOperation::GetPhotoThumbnailsCallback));
}

void PhotosOperation::GetPhotoDisplay(const UniqueID& id) {
  m_parts.cache->GetPhotoDisplay(id, CacheAnswer(this, &PhotosOperation::GetPhotoDisplayCallback));
}

void PhotosOperation::GetPhotoOriginal(const UniqueID& id) {
  m_parts.cache->GetPhotoOriginal(id,
                                  CacheAnswer(this, &PhotosOperation::GetPhotoOriginalCallback));
}

void PhotosOperation::ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) {
  if (!photo) return;
  m_change = new Protobuf::Photo(*photo);
  // What only this computer knows of the photo (its files, whether it is
  // uploaded) is the cache's own: a caller's copy of it may be stale.
  Protobuf::ClearClientExtensions(m_change.get());
  m_changeId = UniqueID::FromBytes(m_change->id());
  // Goes out once the photo's changes before it are answered and it is
  // kept over an exit.
  scoped_refptr<PhotosOperation> self(this);
  m_parts.edits->Add(m_changeId, this, m_change,
                     SendOnceKept(m_parts.cache, KeptChangeKind::kPhoto, *m_change, &m_keptId,
                                  [self] { self->SendPhotoChange(); }));
  // News of the photo told before the change was queued may reach the GUI
  // after the GUI showed the change: the record as shown now follows it.
  ReadChangedPhoto(&PhotosOperation::OnPhotoChangeQueued);
}

void PhotosOperation::OnPhotoChangeQueued(const scoped_refptr<Protobuf::PhotoList>& found,
                                          const scoped_refptr<Protobuf::IdList>& missing) {
  if (!m_parts.edits->HasLaterChange(m_changeId, this)) NotifyPhotoAsShown(found, missing);
}

void PhotosOperation::ReadChangedPhoto(void (PhotosOperation::*answer)(
    const scoped_refptr<Protobuf::PhotoList>&, const scoped_refptr<Protobuf::IdList>&)) {
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(m_change->id());
  m_parts.cache->GetPhotos(ids, CacheAnswer(this, answer));
}

void PhotosOperation::SendPhotoChange() {
  // The record as the service confirmed it: the body is built on it.
  ReadChangedPhoto(&PhotosOperation::OnPhotoBeforeChange);
}

void PhotosOperation::OnPhotoBeforeChange(const scoped_refptr<Protobuf::PhotoList>& found,
                                          const scoped_refptr<Protobuf::IdList>& missing) {
  // A photo still waiting for its upload takes its record up with it: the
  // change is the cache's at once, as if taken.
  if (m_parts.importer->IsNotUploaded(m_changeId)) {
    OnPhotoChangeAnswered(true);
    return;
  }
  if (!found || found->photos_size() == 0) {
    // Deleted here, or by a synchronisation, since the change was made.
    LOG(INFO) << "Photo " << m_changeId << " is gone: its change is not sent";
    OnPhotoChangeGone();
    return;
  }
  // The service keeps the whole record it is sent, and another device may
  // have changed the record since this computer's last synchronisation:
  // the body is built on the record as the service holds it now.
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(m_change->id());
  StartRequest(m_parts.transport->GetPhotoMetadata(ids.get(), found->photos(0).shared_path()),
               CurrentMetadata, m_changeId, nullptr);
}

void PhotosOperation::OnServiceRecord(bool answered) {
  if (!answered) {
    // Not fetched: nothing can go without it, and the change failed.
    OnPhotoChangeAnswered(false);
    return;
  }
  if (!m_serviceRecord) {
    LOG(INFO) << "The service holds no photo " << m_changeId << ": its change is not sent";
    OnPhotoGoneAtService();
    return;
  }
  // The whole record as the service holds it, with only this change over
  // it, without what only this computer knows.
  scoped_refptr<Protobuf::Photo> body(new Protobuf::Photo(*m_serviceRecord));
  body->MergeFrom(*m_change);
  Protobuf::ClearClientExtensions(body.get());
  StartRequest(m_parts.transport->UpdatePhoto(body.get()), ChangeMetadata, m_changeId, nullptr);
}

void PhotosOperation::OnPhotoChangeGone() {
  ForgetKeptChange(m_parts.cache, &m_keptId);
  m_parts.edits->Resolve(m_changeId, this);
  // What the GUI shows of the photo, if anything is left of it, loses the
  // change; no failure is told about a photo that is gone.
  ReadChangedPhoto(&PhotosOperation::NotifyPhotoAsShown);
}

void PhotosOperation::OnPhotoGoneAtService() {
  m_parts.cache->GetAllCollection(CacheAnswer(this, &PhotosOperation::OnAlbumsOfGonePhoto));
}

void PhotosOperation::OnAlbumsOfGonePhoto(const scoped_refptr<Protobuf::CollectionList>& albums) {
  m_albumsHoldingGone.clear();
  m_albumsToRead = albums ? albums->collection_size() : 0;
  if (m_albumsToRead == 0) {
    RemoveGonePhoto();
    return;
  }
  for (const Protobuf::Collection& album : albums->collection()) {
    m_parts.cache->GetCollectionPhotoList(
        UniqueID::FromBytes(album.id()),
        CacheAnswer(this, &PhotosOperation::OnAlbumPhotosOfGonePhoto));
  }
}

void PhotosOperation::OnAlbumPhotosOfGonePhoto(const UniqueID& album,
                                               const scoped_refptr<Protobuf::IdList>& ids) {
  for (int i = 0; ids && i < ids->id_size(); ++i) {
    if (ids->id(i) != m_change->id()) continue;
    m_albumsHoldingGone.push_back(album);
    break;
  }
  if (--m_albumsToRead == 0) RemoveGonePhoto();
}

void PhotosOperation::RemoveGonePhoto() {
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(m_change->id());
  for (const UniqueID& album : m_albumsHoldingGone) {
    m_parts.cache->DeletePhotoFromCollection(album, ids, false);
    PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumPhotosRemoved, album,
               m_changeId);
  }
  m_albumsHoldingGone.clear();
  OnPhotoChangeGone();
}

void PhotosOperation::OnPhotoChangeAnswered(bool taken) {
  PhotoEdits* edits = m_parts.edits;
  // Answered: stored when taken, told when not.
  ForgetKeptChange(m_parts.cache, &m_keptId);
  if (taken) {
    // Written over the record the cache holds, once it is read.
    ReadChangedPhoto(&PhotosOperation::OnPhotoChangeTaken);
    return;
  }
  LOG(WARNING) << "The service did not take the change of photo " << m_changeId;
  edits->Resolve(m_changeId, this);
  // The GUI hears the record as it stands now, the photo's other changes
  // still pending over it, then the failure.
  ReadChangedPhoto(&PhotosOperation::OnPhotoChangeRefused);
}

void PhotosOperation::OnPhotoChangeTaken(const scoped_refptr<Protobuf::PhotoList>& found,
                                         const scoped_refptr<Protobuf::IdList>&) {
  PhotoEdits* edits = m_parts.edits;
  if (!found || found->photos_size() == 0) {
    // Gone from the cache meanwhile (deleted here, or by a
    // synchronisation): the change alone makes no record again.
    edits->Resolve(m_changeId, this);
    return;
  }
  // Deleted in the meantime, it stays deleted.
  m_parts.cache->UpdateHeldPhoto(scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(*m_change)));
  // Laid over the record until the cache answers a read posted after the
  // write: a read answered meanwhile still shows the change.
  m_settleToken = edits->ResolveTaken(m_changeId, this);
  ReadChangedPhoto(&PhotosOperation::OnPhotoChangeStored);
}

void PhotosOperation::OnPhotoChangeStored(const scoped_refptr<Protobuf::PhotoList>&,
                                          const scoped_refptr<Protobuf::IdList>&) {
  m_parts.edits->Settled(m_changeId, m_settleToken);
}

void PhotosOperation::NotifyPhotoAsShown(const scoped_refptr<Protobuf::PhotoList>& found,
                                         const scoped_refptr<Protobuf::IdList>&) {
  if (!found || found->photos_size() == 0) return;
  scoped_refptr<Protobuf::Photo> shown(new Protobuf::Photo(found->photos(0)));
  m_parts.edits->Overlay(m_changeId, shown.get());
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyPhotoChanged, shown);
}

void PhotosOperation::OnPhotoChangeRefused(const scoped_refptr<Protobuf::PhotoList>& found,
                                           const scoped_refptr<Protobuf::IdList>& missing) {
  // A photo deleted meanwhile (here or by a synchronisation) is not told
  // about: there is nothing left whose change failed.
  if (!found || found->photos_size() == 0) return;
  NotifyPhotoAsShown(found, missing);
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyChangePhotoError, m_changeId);
}

void PhotosOperation::Cancel() {
  ReleaseCallback();
  m_loop = CallerLoop();
  std::list<scoped_refptr<PhotosRequest> > requests;
  requests.swap(m_requests);
  for (auto& request : requests) request->Detach();
}

// Photo records -----------------------------------------------------------------

void PhotosOperation::GetPhotosCallback(const scoped_refptr<Protobuf::PhotoList>& found,
                                        const scoped_refptr<Protobuf::IdList>& missing) {
  if (!m_photosCallback) return;
  // Without a caller's loop nothing is answered. The records as the user
  // left them: their pending changes laid over.
  if (m_loop) {
    m_photosCallback->Answer(FROM_HERE, m_loop, PhotosAsShown(*m_parts.edits, found));
  }
  if (missing && missing->id_size() > 0) {
    m_parts.cache->GetNotExistPhotosSharePath(
        missing, CacheAnswer(this, &PhotosOperation::GetNotExistPhotosSharePathCallback));
  }
}

void PhotosOperation::GetNotExistPhotosSharePathCallback(const scoped_refptr<Protobuf::IdList>& ids,
                                                         const std::string& share_path) {
  if (ids && ids->id_size() > 0) RequestPhotoMetadata(ids, share_path);
}

void PhotosOperation::RequestPhotoMetadata(const scoped_refptr<Protobuf::IdList>& ids,
                                           const std::string& share_path) {
  scoped_refptr<Protobuf::IdList> body(new Protobuf::IdList(*ids));
  StartRequest(m_parts.transport->GetPhotoMetadata(body.get(), share_path), Metadata, UniqueID(),
               nullptr);
}

// Thumbnails ----------------------------------------------------------------------

void PhotosOperation::GetPhotoThumbnailsCallback(const UniqueID& id,
                                                 const scoped_refptr<base::RefCountedString>& data,
                                                 const std::string& share_path) {
  if (!m_thumbnailCallback) return;
  ++m_answered;
  if (data) {
    // Handed over together, once the cache has answered every id.
    m_found.emplace_back(id, data);
  } else {
    // The batch in hand is sent when the share path changes; a batch is in
    // hand exactly when ids are pending (its share path may be empty).
    if (m_pendingIds && share_path != m_sharePath) {
      RequestThumbnails(m_pendingIds, m_sharePath);
      m_pendingIds = nullptr;
    }
    if (!m_pendingIds) {
      m_pendingIds = new Protobuf::IdList;
      m_sharePath = share_path;
    }
    m_pendingIds->add_id(id.ToBytes());
  }
  if (m_answered == m_expected && !m_found.empty()) PostFoundThumbnails();
  if (m_answered == m_expected && m_pendingIds) {
    RequestThumbnails(m_pendingIds, m_sharePath);
    m_sharePath.clear();
    m_pendingIds = nullptr;
  }
}

void PhotosOperation::PostFoundThumbnails() {
  // Read together, but handed over in pieces of a bounded count, each a
  // task of its own: the caller's loop (the UI) paints and takes input
  // between them. The loop runs them in the order posted; a piece it
  // refuses is destroyed unrun with its copy of the callback.
  std::vector<FoundThumbnail> found = std::move(m_found);
  m_found.clear();
  for (size_t start = 0; start < found.size(); start += kThumbnailsPerTask) {
    const size_t end = std::min(found.size(), start + kThumbnailsPerTask);
    std::vector<FoundThumbnail> piece(std::make_move_iterator(found.begin() + start),
                                      std::make_move_iterator(found.begin() + end));
    m_loop.Post(FROM_HERE, [piece = std::move(piece), callback = m_thumbnailCallback] {
      for (const auto& answer : piece) RunThumbnailCallback(answer.first, answer.second, callback);
    });
  }
}

void PhotosOperation::RequestThumbnails(const scoped_refptr<Protobuf::IdList>& ids,
                                        const std::string& share_path) {
  StartRequest(m_parts.transport->GetThumbnails(ids.get(), share_path), Thumbnails, UniqueID(),
               ids);
}

void PhotosOperation::OnGetThumbnail(const UniqueID& id,
                                     const scoped_refptr<base::RefCountedString>& data) {
  m_gotReply = true;
  if (!m_thumbnailCallback) return;
  if (data && data->size() > 0) m_parts.cache->SetPhotoThumbnail(id, data);
  m_loop.Post(FROM_HERE, [id, data, callback = m_thumbnailCallback] {
    RunThumbnailCallback(id, data, callback);
  });
}

// static
void PhotosOperation::RunThumbnailCallback(const UniqueID& id,
                                           const scoped_refptr<base::RefCountedString>& data,
                                           const ThumbnailCallback& callback) {
  scoped_refptr<base::RefCountedString> bytes = data;
  if (!bytes) bytes = new base::RefCountedString;
  if (!CHECKED(callback)) return;
  callback.Run(id, bytes);
}

// Display copies and originals --------------------------------------------------

void PhotosOperation::GetPhotoDisplayCallback(const UniqueID& id,
                                              const scoped_refptr<base::RefCountedString>& data,
                                              const std::string& share_path) {
  if (!m_photoDataCallback) return;
  if (data) {
    AnswerPhotoDataOnce(id, data);
    return;
  }
  StartRequest(m_parts.transport->GetPhotoDisplay(id, share_path), Display, id, nullptr);
}

void PhotosOperation::GetPhotoOriginalCallback(const UniqueID& id,
                                               const scoped_refptr<base::RefCountedString>& data,
                                               const std::string& share_path) {
  if (!m_photoDataCallback) return;
  if (data) {
    AnswerPhotoDataOnce(id, data);
    return;
  }
  StartRequest(m_parts.transport->GetPhotoOriginal(id, share_path), Original, id, nullptr);
}

void PhotosOperation::OnGetPhotoDisplay(const UniqueID& id,
                                        const scoped_refptr<base::RefCountedString>& data) {
  m_gotReply = true;
  if (data && data->size() > 0) m_parts.cache->SetPhotoDisplay(id, data);
  AnswerPhotoDataOnce(id, data);
}

void PhotosOperation::OnGetPhotoOriginal(const UniqueID& id,
                                         const scoped_refptr<base::RefCountedString>& data) {
  m_gotReply = true;
  if (data && data->size() > 0) m_parts.cache->SetPhotoOriginal(id, data);
  AnswerPhotoDataOnce(id, data);
}

void PhotosOperation::AnswerPhotoDataOnce(const UniqueID& id,
                                          const scoped_refptr<base::RefCountedString>& data) {
  // At most once: afterwards the holder is gone. Without a caller's loop
  // nothing is answered.
  if (!m_photoDataCallback || !m_loop) return;
  m_photoDataCallback->Answer(FROM_HERE, m_loop, id, data);
  m_photoDataCallback = nullptr;
}

// Requests --------------------------------------------------------------------------

void PhotosOperation::StartRequest(const scoped_refptr<Transfer::WSClient>& client,
                                   PhotosRequestKind kind, const UniqueID& photo_id,
                                   const scoped_refptr<Protobuf::IdList>& ids) {
  scoped_refptr<PhotosRequest> request(new PhotosRequest(this, kind, photo_id, ids));
  request->HoldOwner(this);
  switch (kind) {
    case Thumbnails: request->ExpectMessage("Protobuf.PhotoEncryptKeyList"); break;
    case Metadata: request->ExpectMessage("Protobuf.PhotoList"); break;
    case Display:
    case Original: request->ExpectMessage("Protobuf.PhotoEncryptKey"); break;
    case ChangeMetadata:
      // The photo's key may come with it; else the answer is the service's
      // code.
      request->ExpectMessage("Protobuf.PhotoEncryptKey");
      request->ExpectStatusOnly();
      break;
    case CurrentMetadata: request->ExpectMessage("Protobuf.PhotoList"); break;
  }
  m_requests.push_back(request);
  if (client && kind != ChangeMetadata && kind != CurrentMetadata) client->SetPriority(m_priority);
  // A request that can't start is answered as a failed one.
  request->StartOrFail(client, net::ERR_FAILED);
}

void PhotosOperation::RemoveRequest(PhotosRequest* request) {
  for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
    if (it->get() == request) {
      m_requests.erase(it);
      return;
    }
  }
}

void PhotosOperation::OnReplyMessage(ReplyCollector* reply,
                                     const scoped_refptr<google::protobuf::Message>& message) {
  PhotosRequest* request = static_cast<PhotosRequest*>(reply);
  switch (request->photos_kind()) {
    case Thumbnails: {
      const Protobuf::PhotoEncryptKeyList* keys =
          static_cast<const Protobuf::PhotoEncryptKeyList*>(message.get());
      for (int i = 0; i < keys->encryptkeys_size(); ++i) {
        const Protobuf::PhotoEncryptKey& key = keys->encryptkeys(i);
        m_keys[UniqueID::FromBytes(key.id())] = new Protobuf::PhotoEncryptKey(key);
      }
      break;
    }
    case Metadata: {
      m_gotReply = true;
      const Protobuf::PhotoList* photos = static_cast<const Protobuf::PhotoList*>(message.get());
      for (int i = 0; i < photos->photos_size(); ++i) {
        m_parts.cache->UpdatePhoto(
            scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(photos->photos(i))));
      }
      break;
    }
    case CurrentMetadata: {
      const Protobuf::PhotoList* photos = static_cast<const Protobuf::PhotoList*>(message.get());
      for (int i = 0; i < photos->photos_size(); ++i) {
        if (photos->photos(i).id() != m_change->id()) continue;
        m_serviceRecord = new Protobuf::Photo(photos->photos(i));
        // What the service holds is what the cache keeps of the photo, as
        // long as the cache still holds the photo.
        m_parts.cache->UpdateHeldPhoto(
            scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(*m_serviceRecord)));
      }
      break;
    }
    case Display:
    case Original:
    case ChangeMetadata:
      m_keys[request->photo_id] = new Protobuf::PhotoEncryptKey(
          *static_cast<const Protobuf::PhotoEncryptKey*>(message.get()));
      break;
  }
}

void PhotosOperation::OnReplySector(ReplyCollector* reply, const std::string& name,
                                    const std::string& content_type, int32 length) {
  PhotosRequest* request = static_cast<PhotosRequest*>(reply);
  request->sector_name = name;
  request->expected_length = length;
  request->data = new base::RefCountedString;
}

void PhotosOperation::OnReplySectorCompleted(ReplyCollector* reply, const std::string& name) {
  PhotosRequest* request = static_cast<PhotosRequest*>(reply);
  scoped_refptr<base::RefCountedString> data;
  data.swap(request->data);
  OnRequestData(request, data);
}

void PhotosOperation::OnReplyData(ReplyCollector* reply, const char* bytes, int32 length) {
  PhotosRequest* request = static_cast<PhotosRequest*>(reply);
  if (!request->data) request->data = new base::RefCountedString;
  if (reply->status_code() != 200) return;
  request->data->data().append(bytes, static_cast<size_t>(length));
  if (request->photos_kind() == Original) {
    NotifyDownloadProgress(request->photo_id, static_cast<uint64>(request->data->size()),
                           static_cast<uint64>(request->expected_length));
  }
}

void PhotosOperation::OnReplyWrongData(ReplyCollector* reply) {
  PhotosRequest* request = static_cast<PhotosRequest*>(reply);
  OnRequestData(request, nullptr);
  if (request->photos_kind() == Original) NotifyGetPhotoOriginalError(request->photo_id, 6);
}

void PhotosOperation::OnReplyCompleted(ReplyCollector* reply) {
  scoped_refptr<PhotosRequest> request(static_cast<PhotosRequest*>(reply));
  if (request->photos_kind() == ChangeMetadata || request->photos_kind() == CurrentMetadata) {
    // Refused because the photo is no longer at the service.
    if (!reply->succeeded() && RefusedAsGone(*reply))
      OnPhotoGoneAtService();
    else if (request->photos_kind() == ChangeMetadata)
      OnPhotoChangeAnswered(reply->succeeded());
    else
      OnServiceRecord(reply->succeeded());
    request->data = nullptr;
    RemoveRequest(request.get());
    return;
  }
  if (m_failureNote && request->photos_kind() != Thumbnails) {
    // Before any answer of this completion: the asker can tell a fetch the
    // network broke off from an answer of the service.
    if (FailedAtNetworkLevel(*request))
      m_failureNote->store(FetchFailure::kNetwork);
    else if (FailedForAPassingReason(*request))
      m_failureNote->store(FetchFailure::kPassing);
  }
  if (request->sector_name.empty()) {
    // A plain reply: its body is the data, unless it broke off.
    scoped_refptr<base::RefCountedString> data;
    if (reply->request_status().is_success()) data = request->data;
    OnRequestData(request.get(), data);
  }
  request->data = nullptr;
  OnRequestCompleted(request.get());
  RemoveRequest(request.get());
}

void PhotosOperation::OnRequestData(PhotosRequest* request,
                                    const scoped_refptr<base::RefCountedString>& received) {
  scoped_refptr<base::RefCountedString> data = received;
  switch (request->photos_kind()) {
    case Thumbnails: {
      // Without a sector there is no photo to name; the request's
      // completion answers the ids that got nothing.
      if (request->sector_name.empty()) return;
      std::string bytes = DecodeHexPrefix(request->sector_name);
      if (bytes.size() < 16) {
        LOG(ERROR) << "A thumbnail sector names no photo: " << request->sector_name;
        return;
      }
      UniqueID id = UniqueID::FromBytes(bytes.data(), 16);
      if (data && !DecryptPhotoData(id, &data)) data = nullptr;
      request->MarkAnswered(id);
      OnGetThumbnail(id, data);
      break;
    }
    case Display:
      if (data && !DecryptPhotoData(request->photo_id, &data)) data = nullptr;
      OnGetPhotoDisplay(request->photo_id, data);
      break;
    case Original:
      if (data && !DecryptPhotoData(request->photo_id, &data)) data = nullptr;
      OnGetPhotoOriginal(request->photo_id, data);
      break;
    case Metadata:
    case CurrentMetadata: break;
    case ChangeMetadata: m_gotReply = true; break;
  }
}

void PhotosOperation::OnRequestCompleted(PhotosRequest* request) {
  const net::URLRequestStatus& status = request->request_status();
  if (request->photos_kind() == Thumbnails) {
    // Every id of the request that got no thumbnail is answered without
    // one, so that the caller stops waiting for it.
    const scoped_refptr<Protobuf::IdList>& ids = request->ids;
    for (int i = 0; ids && i < ids->id_size(); ++i) {
      UniqueID id = UniqueID::FromBytes(ids->id(i));
      if (request->MarkAnswered(id)) OnGetThumbnail(id, nullptr);
    }
    return;
  }
  if (m_gotReply) return;
  bool original = request->photos_kind() == Original;
  if (request->status_code() == 200) {
    if (!original) {
      OnRequestData(request, nullptr);
      return;
    }
    NotifyGetPhotoOriginalError(request->photo_id, 6);
  }
  if (original && !status.is_success() && status.status() != net::URLRequestStatus::CANCELED)
    NotifyGetPhotoOriginalError(request->photo_id, 5);
  OnRequestData(request, nullptr);
}

bool PhotosOperation::DecryptPhotoData(const UniqueID& id,
                                       scoped_refptr<base::RefCountedString>* data) {
  auto found = m_keys.find(id);
  if (found == m_keys.end() || !found->second) return true;  // sent in the clear
  std::string raw_key;
  if (!base::Base64Decode(found->second->encryptkey(), &raw_key) || raw_key.size() != 16) {
    LOG(ERROR) << "The key of photo " << id << " is not a 16-byte Base64 key.";
    return false;
  }
  scoped_refptr<TransferEncryptor> encryptor(new TransferEncryptor);
  std::string plain;
  if (!encryptor->InitWithRawKey(raw_key) || !encryptor->Decrypt((*data)->data(), &plain)) {
    LOG(WARNING) << "The data of photo " << id << " does not decipher with its key.";
    return false;
  }
  *data = base::RefCountedString::TakeString(&plain);
  return true;
}

void PhotosOperation::NotifyDownloadProgress(const UniqueID& id, uint64 received, uint64 expected) {
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyDownloadProgress, id, received,
             expected);
}

void PhotosOperation::NotifyGetPhotoOriginalError(const UniqueID& id, int32 code) {
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyGetPhotoOriginalError, id, code);
}

}  // namespace Brindle
