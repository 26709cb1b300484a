/*
 * Makes sure a collection exists on the server and tells PhotoImporter how that turned out.
 * EnsureCollection starts the work: with a name in hand it sends the create request, otherwise it
 * first loads the collection from ImportCache and sends the request if the stored copy is marked
 * not_upload. A CollectionImporterDelegate receives the network events of one request and passes
 * the created collection, then the final status, back to its importer. m_checking spans both the
 * cache lookup and the request, so that one attempt runs at a time; a path that ends an attempt
 * has to clear it, or later calls return without doing anything.
 */
#include "core/CollectionImporter.h"

#include <functional>

#include "base/logging.h"
#include "base/task.h"
#include "base/utf_string_conversions.h"
#include "core/ImportCache.h"
#include "core/PhotoImporter.h"
#include "core/WSWrapper.h"
#include "core/brindle_thread.h"

namespace Brindle {

// CollectionImporterDelegate ----------------------------------------------

CollectionImporterDelegate::CollectionImporterDelegate(CollectionImporter* owner)
    : m_owner(owner), m_statusCode(0), m_gotCollection(false) {}

// The client is swapped into a local first, so m_client is already null if Cancel leads back into
// this object.
CollectionImporterDelegate::~CollectionImporterDelegate() {
  scoped_refptr<Transfer::WSClient> client;
  client.swap(m_client);
  if (client.get()) {
    client->Cancel();
    client->DetachDelegate();
  }
}

void CollectionImporterDelegate::OnReceivedResponse(const Transfer::ResourceResponseInfo& info) {
  m_statusCode = info.response_code();
}

// Accepts the created collection if its id matches the owner's or is absent. After a mismatch
// m_gotCollection stays false, so a request that then completes with 200 is still reported as an
// upload error.
void CollectionImporterDelegate::OnReceivedMessage(
    const std::string& name, const scoped_refptr<google::protobuf::Message>& message) {
  bool is_collection = message.get() && message->GetTypeName() == "Protobuf.Collection";
  CHECK(is_collection);
  if (!is_collection || !m_owner) return;
  scoped_refptr<Protobuf::Collection> collection(
      static_cast<Protobuf::Collection*>(message.get()));
  // A collection of another id does not settle the request.
  if (collection->has_id() && !(UniqueID::FromBytes(collection->id()) == m_owner->m_collectionID)) {
    LOG(ERROR) << "CollectionImporter: the service answered another collection";
    return;
  }
  m_gotCollection = true;
  m_owner->OnCollectionCreated(collection);
}

void CollectionImporterDelegate::OnReceivedSertor(const std::string& name,
                                                  const std::string& content_type,
                                                  int32 length) {
  CHECK(false);
}

void CollectionImporterDelegate::OnCompletedRequest(const net::URLRequestStatus& status,
                                                    const std::string& security_info,
                                                    const base::Time& completion_time) {
  // Dropping the client, or the owner replacing its delegate during the call below, may release
  // the last other reference to this object.
  scoped_refptr<CollectionImporterDelegate> keep(this);
  // The request is over; with m_client null the destructor has nothing to cancel.
  m_client = nullptr;
  LOG(INFO) << "OnCompletedRequest";
  // A 200 header doesn't prove that the body arrived. If the connection breaks after it, the code
  // goes from 200 to 0 and the owner takes its error branch; a failure with 503 keeps 503.
  if (!status.is_success() && m_statusCode == 200) m_statusCode = 0;
  if (m_owner) m_owner->OnCompletedRequest(m_statusCode, this);
}

void CollectionImporterDelegate::OnSSLCertificateError(Transfer::SSLErrorHandler* handler) {
  CHECK(false);
}

// CollectionImporter --------------------------------------------------------

CollectionImporter::CollectionImporter(const UniqueID& collection_id, const std::wstring& name,
                                       bool created_in_cache, bool is_event)
    : m_collectionID(collection_id),
      m_name(name),
      m_createdInCache(created_in_cache),
      m_isEvent(is_event),
      m_needsCheck(true),
      m_gone(false),
      m_checking(false) {}

CollectionImporter::~CollectionImporter() {
  if (m_delegate.get()) m_delegate->Detach();
}

// Stores the collection locally with not_upload set, the mark OnGetCollection later reads to
// decide that the server still has to be asked. The first photo becomes the face candidate.
void CollectionImporter::CreateCollectionInCache(const UniqueID& photo_id) {
  scoped_refptr<Protobuf::Collection> collection(new Protobuf::Collection);
  collection->set_name(WideToUTF8(m_name));
  collection->set_id(m_collectionID.ToBytes());
  collection->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  if (m_isEvent) collection->set_type(Protobuf::EVENT);
  if (ImportCache* cache = ImportCache::Get()) cache->AppendCollection(collection);
  // The task captures a copy of the id rather than this, so it doesn't depend on the importer
  // still existing when the worker runs it.
  const UniqueID id = m_collectionID;
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, base::NewClosureTask([id]() {
                            PhotoImporter::GetInstance()->AddNotUploadedId(id);
                          }));
  m_createdInCache = true;
  m_faceCandidate = photo_id;
}

void CollectionImporter::EnsureCollection() {
  if (m_checking) return;  // the answer on its way settles the head
  m_checking = true;
  if (!m_name.empty()) {
    CreateCollectionOnServer();
    return;
  }
  ImportCache* cache = ImportCache::Get();
  if (!cache) {
    m_checking = false;
    return;
  }
  // The reference held by the callback keeps the importer alive until the cache answers.
  scoped_refptr<CollectionImporter> self(this);
  cache->GetCollection(m_collectionID, [self](const scoped_refptr<Protobuf::Collection>& found) {
    self->OnGetCollection(found);
  });
}

// Fills in name, type and face from the stored copy. Since m_name is now set, a later
// EnsureCollection skips the cache if that name isn't empty.
void CollectionImporter::OnGetCollection(const scoped_refptr<Protobuf::Collection>& collection) {
  m_checking = false;
  CHECK(collection.get());
  if (!collection.get()) {
    if (ImportCache* cache = ImportCache::Get()) cache->DeleteCollection(m_collectionID, false);
    m_gone = true;
    PhotoImporter::GetInstance()->OnCollectionComplected(m_collectionID, nullptr, false);
    return;
  }
  m_name = UTF8ToWide(collection->name());
  m_faceCandidate = collection->has_face_photoid() ? UniqueID::FromBytes(collection->face_photoid())
                                                   : UniqueID::Unset();
  m_isEvent = collection->type() == Protobuf::EVENT;
  // Without a stored face photo, the candidate known to PhotoImporter is used.
  if (!m_faceCandidate.IsValid()) {
    m_faceCandidate = PhotoImporter::GetInstance()->GetFaceCandidate(m_collectionID);
  }
  // A missing extension counts as already uploaded, so both tests are needed.
  m_needsCheck = collection->HasExtension(Protobuf::CollectionExtend::not_upload) &&
                 collection->GetExtension(Protobuf::CollectionExtend::not_upload);
  if (m_needsCheck) {
    // Set again because the attempt goes on with a server request; a call to EnsureCollection
    // meanwhile must not start a second one.
    m_checking = true;
    CreateCollectionOnServer();
    return;
  }
  // The last argument is false here, for a collection that was already uploaded, and true in
  // OnCollectionCreated, where this importer has just created it.
  PhotoImporter::GetInstance()->OnCollectionComplected(m_collectionID, collection, false);
}

void CollectionImporter::CreateCollectionOnServer() {
  scoped_refptr<Protobuf::Collection> collection(new Protobuf::Collection);
  collection->set_id(m_collectionID.ToBytes());
  collection->set_name(WideToUTF8(m_name));
  WSWrapper::ClientRef client = m_isEvent ? WSWrapper::GetInstance()->CreateEvent(collection.get())
                                          : WSWrapper::GetInstance()->CreateAlbum(collection.get());
  // The earlier delegate is detached before it is replaced, as each request gets a fresh one with
  // its own status code and m_gotCollection.
  if (m_delegate.get()) m_delegate->Detach();
  m_delegate = new CollectionImporterDelegate(this);
  m_delegate->SetClient(client.get());
  // A request that fails to start is settled here: the client is taken back from the delegate and
  // m_checking cleared, so that a later EnsureCollection can try again.
  if (!client->Start(m_delegate.get())) {
    m_delegate->SetClient(nullptr);
    m_checking = false;
    LOG(ERROR) << "CollectionImporter::OnCompletedRequest net error";
    PhotoImporter::GetInstance()->OnUploadError();
  }
}

// Runs when the reply message arrives, ahead of the request's completion. The cache is marked
// uploaded with the server's last_modify before PhotoImporter hears of the collection.
void CollectionImporter::OnCollectionCreated(const scoped_refptr<Protobuf::Collection>& reply) {
  m_checking = false;
  if (ImportCache* cache = ImportCache::Get()) {
    cache->SetCollectionUploaded(m_collectionID, true, reply->last_modify());
  }
  m_needsCheck = false;
  PhotoImporter* importer = PhotoImporter::GetInstance();
  importer->OnCollectionComplected(m_collectionID, reply, true);
  if (m_isEvent) {
    importer->OnImportEvent(reply);
  } else {
    importer->OnImportAlbum(reply);
  }
}

void CollectionImporter::OnCompletedRequest(int32 status_code,
                                            CollectionImporterDelegate* delegate) {
  // m_checking is cleared as soon as the collection arrives, so a new request may have begun
  // before the old one completes. Without this test the old completion would clear the new
  // request's m_checking.
  if (delegate != m_delegate.get()) return;  // an earlier request
  m_checking = false;
  if (status_code != 200) {
    LOG(ERROR) << "CollectionImporter::OnCompletedRequest net error";
    PhotoImporter::GetInstance()->OnUploadError();
    return;
  }
  if (!delegate->got_collection()) {
    // A 200 answer without the created collection settles nothing: ask
    // again later instead of leaving the queue waiting.
    LOG(ERROR) << "CollectionImporter::OnCompletedRequest no collection in the reply";
    PhotoImporter::GetInstance()->OnUploadError();
  }
}

}  // namespace Brindle
