#include "core/transfer/collection_importer.h"

#include <functional>

#include "base/logging.h"
#include "base/once_closure.h"
#include "base/utf_string_conversions.h"
#include "core/net/network_retry.h"
#include "core/net/url_request_status.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/import_cache.h"

namespace Brindle {

// CollectionImporter --------------------------------------------------------

CollectionImporter::CollectionImporter(Host* host, const TransferParts& parts,
                                       const UniqueID& collection_id, const std::wstring& name,
                                       bool created_in_cache, bool is_event)
    : m_host(host),
      m_cache(parts.cache),
      m_transport(parts.transport),
      m_hub(parts.hub),
      m_collectionID(collection_id),
      m_name(name),
      m_createdInCache(created_in_cache),
      m_isEvent(is_event),
      m_needsCheck(true),
      m_gone(false),
      m_checking(false) {}

CollectionImporter::~CollectionImporter() {
  if (m_request) m_request->Detach();
}

void CollectionImporter::CreateCollectionInCache(const UniqueID& photo_id) {
  scoped_refptr<Protobuf::Collection> collection(new Protobuf::Collection);
  collection->set_name(WideToUTF8(m_name));
  collection->set_id(m_collectionID.ToBytes());
  collection->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  if (m_isEvent) collection->set_type(Protobuf::EVENT);
  if (m_cache) m_cache->AppendCollection(collection);
  const UniqueID id = m_collectionID;
  Host* host = m_host;
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [host, id]() { host->AddNotUploadedId(id); });
  m_createdInCache = true;
  m_faceCandidate = photo_id;
}

void CollectionImporter::MarkGone() {
  if (m_gone) return;
  m_gone = true;
  if (m_cache) m_cache->DeleteCollection(m_collectionID, true);
  PostToHub(m_hub, FROM_HERE, &EventNotification::NotifyAlbumDeleted, m_collectionID);
}

void CollectionImporter::EnsureCollection() {
  if (m_checking) return;  // the answer on its way settles the head
  m_checking = true;
  if (!m_name.empty()) {
    CreateCollectionOnServer();
    return;
  }
  ImportCache* cache = m_cache;
  if (!cache) {
    m_checking = false;
    return;
  }
  scoped_refptr<CollectionImporter> self(this);
  cache->GetCollection(m_collectionID, [self](const scoped_refptr<Protobuf::Collection>& found) {
    self->OnGetCollection(found);
  });
}

void CollectionImporter::OnGetCollection(const scoped_refptr<Protobuf::Collection>& collection) {
  m_checking = false;
  if (!collection.get()) {
    // Gone from the service before: it left the cache then, its photos
    // kept. Otherwise the cache lost it.
    if (!m_gone) {
      CHECK(collection.get());
      if (m_cache) m_cache->DeleteCollection(m_collectionID, false);
    }
    m_gone = true;
    m_host->OnCollectionComplected(m_collectionID, nullptr, false);
    return;
  }
  m_name = UTF8ToWide(collection->name());
  m_faceCandidate = collection->has_face_photoid() ? UniqueID::FromBytes(collection->face_photoid())
                                                   : UniqueID::Unset();
  m_isEvent = collection->type() == Protobuf::EVENT;
  if (!m_faceCandidate.IsValid()) {
    m_faceCandidate = m_host->GetFaceCandidate(m_collectionID);
  }
  m_needsCheck = collection->HasExtension(Protobuf::CollectionExtend::not_upload) &&
                 collection->GetExtension(Protobuf::CollectionExtend::not_upload);
  if (m_needsCheck) {
    m_checking = true;
    CreateCollectionOnServer();
    return;
  }
  m_host->OnCollectionComplected(m_collectionID, collection, false);
}

void CollectionImporter::CreateCollectionOnServer() {
  if (m_atService == AtService::kMaybeMade && m_transport) {
    LookUpOnServer();
    return;
  }
  scoped_refptr<Protobuf::Collection> collection(new Protobuf::Collection);
  collection->set_id(m_collectionID.ToBytes());
  collection->set_name(WideToUTF8(m_name));
  // Without a transport the request cannot start, as when the network
  // thread is gone.
  WSWrapper::ClientRef client;
  if (m_transport) {
    client = m_isEvent ? m_transport->CreateEvent(collection.get())
                       : m_transport->CreateAlbum(collection.get());
  }
  if (m_request) m_request->Detach();
  m_request = new ReplyCollector(this);
  m_request->ExpectMessage("Protobuf.Collection");
  m_asking = Asking::kCreate;
  if (!m_request->Start(client)) {
    m_request = nullptr;
    m_asking = Asking::kNothing;
    m_checking = false;
    LOG(ERROR) << "CollectionImporter::CreateCollectionOnServer: the request cannot start";
    m_host->OnCollectionNotSettled(m_collectionID, false);
  }
}

void CollectionImporter::LookUpOnServer() {
  if (m_request) m_request->Detach();
  m_request = new ReplyCollector(this);
  // An album is among the service's own albums; an event, which no list
  // holds, is asked for by its id: the service knows its photo list only
  // once it has made it.
  m_request->ExpectMessage(m_isEvent ? "Protobuf.IdList" : "Protobuf.CollectionList");
  m_asking = Asking::kLookUp;
  WSWrapper::ClientRef client =
      m_isEvent ? m_transport->GetEventPhotoIds(m_collectionID, "") : m_transport->GetAlbums();
  if (!m_request->Start(client)) {
    m_request = nullptr;
    m_asking = Asking::kNothing;
    m_checking = false;
    LOG(ERROR) << "CollectionImporter::LookUpOnServer: the request cannot start";
    m_host->OnCollectionNotSettled(m_collectionID, false);
  }
}

void CollectionImporter::OnLookUpCompleted(ReplyCollector* reply) {
  if (m_isEvent) {
    OnEventLookUpCompleted(reply);
    return;
  }
  scoped_refptr<Protobuf::CollectionList> albums = reply->Message<Protobuf::CollectionList>();
  if (!reply->succeeded() || !albums) {
    // Still unknown: asked again at the next try, as a create would be.
    m_checking = false;
    m_host->OnCollectionNotSettled(m_collectionID, KindOfFailure(*reply) == FailureKind::kRefused);
    return;
  }
  m_atService = AtService::kNotMade;
  for (const Protobuf::Collection& album : albums->collection()) {
    if (!(UniqueID::FromBytes(album.id()) == m_collectionID)) continue;
    LOG(INFO) << "CollectionImporter: the album whose reply was lost is at the service";
    OnCollectionCreated(scoped_refptr<Protobuf::Collection>(new Protobuf::Collection(album)));
    return;
  }
  // The lost create never took effect: it goes now.
  CreateCollectionOnServer();
}

void CollectionImporter::OnEventLookUpCompleted(ReplyCollector* reply) {
  if (reply->succeeded() && reply->Message<Protobuf::IdList>()) {
    LOG(INFO) << "CollectionImporter: the event whose reply was lost is at the service";
    m_atService = AtService::kNotMade;
    // The service's record is not part of the answer: the event as it was
    // asked for stands in for it.
    scoped_refptr<Protobuf::Collection> event(new Protobuf::Collection);
    event->set_id(m_collectionID.ToBytes());
    event->set_name(WideToUTF8(m_name));
    event->set_type(Protobuf::EVENT);
    OnCollectionCreated(event);
    return;
  }
  if (RefusedAsGone(*reply)) {
    // The service has no such event: the lost create never took effect.
    m_atService = AtService::kNotMade;
    CreateCollectionOnServer();
    return;
  }
  // Still unknown: asked again at the next try, as a create would be.
  m_checking = false;
  m_host->OnCollectionNotSettled(m_collectionID, KindOfFailure(*reply) == FailureKind::kRefused);
}

void CollectionImporter::OnCollectionCreated(const scoped_refptr<Protobuf::Collection>& reply) {
  m_checking = false;
  if (ImportCache* cache = m_cache) {
    cache->SetCollectionUploaded(m_collectionID, true, reply->last_modify());
  }
  m_needsCheck = false;
  m_host->OnCollectionComplected(m_collectionID, reply, true);
  if (m_isEvent) {
    m_host->OnImportEvent(reply);
  } else {
    m_host->OnImportAlbum(reply);
  }
}

void CollectionImporter::OnReplyCompleted(ReplyCollector* reply) {
  if (reply != m_request.get()) return;  // an earlier request
  scoped_refptr<ReplyCollector> request;
  request.swap(m_request);
  const Asking asked = m_asking;
  m_asking = Asking::kNothing;
  if (asked == Asking::kLookUp) {
    OnLookUpCompleted(reply);
    return;
  }
  // Called off at the service's return after it went out, or timed out
  // after it was sent: it may have been applied, and is not sent again
  // before the service is asked.
  if (reply->request_status().may_have_been_applied()) m_atService = AtService::kMaybeMade;
  // A collection of another id does not settle the request.
  scoped_refptr<Protobuf::Collection> collection = reply->Message<Protobuf::Collection>();
  if (collection && collection->has_id() &&
      !(UniqueID::FromBytes(collection->id()) == m_collectionID)) {
    LOG(ERROR) << "CollectionImporter: the service answered another collection";
    collection = nullptr;
  }
  if (collection) OnCollectionCreated(collection);
  m_checking = false;
  if (reply->status_code() != 200 || !reply->request_status().is_success()) {
    LOG(ERROR) << "CollectionImporter::OnReplyCompleted net error";
    // The service's errors (5xx, busy) pass like a cut network; only an
    // answer that refuses the request is a refusal.
    m_host->OnCollectionNotSettled(m_collectionID, KindOfFailure(*reply) == FailureKind::kRefused);
    return;
  }
  if (!collection) {
    // A 200 answer without the created collection settles nothing: ask
    // again later instead of leaving the queue waiting.
    LOG(ERROR) << "CollectionImporter::OnReplyCompleted no collection in the reply";
    m_host->OnCollectionNotSettled(m_collectionID, true);
  }
}

}  // namespace Brindle
