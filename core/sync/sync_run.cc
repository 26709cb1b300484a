#include "core/sync/sync_run.h"

#include "base/logging.h"
#include "base/message_loop.h"
#include "core/cache/cache_manager.h"
#include "core/library/photo_provider.h"
#include "core/net/net_errors.h"
#include "core/net/network_retry.h"
#include "core/runtime/event_notification.h"

namespace Brindle {

SyncRun::SyncRun(Host* host, Kind kind, const SyncParts& parts)
    : m_running(false),
      m_ended(false),
      m_failed(false),
      m_failedAtNetwork(false),
      m_changedPhotosDone(false),
      m_host(host),
      m_kind(kind),
      m_parts(parts) {}

SyncRun::~SyncRun() {
  // Held notifications of a run deleted before it ended are dropped with it.
  ReleaseRequests();
}

void SyncRun::Stop() {
  ReleaseRequests();
  ClearWork();
  m_pendingNotifications.Drop();
  m_running = false;
  m_ended = true;
}

const char* SyncRun::ExpectedReplyType(int kind) const {
  auto route = m_routes.find(kind);
  return route == m_routes.end() ? "" : route->second.type;
}

void SyncRun::HandleReply(int kind, const scoped_refptr<google::protobuf::Message>& message) {
  if (m_ended) return;
  auto route = m_routes.find(kind);
  if (route != m_routes.end()) route->second.handle(this, message.get());
}

void SyncRun::ClearWork() {
  ReleaseLists();
  m_photoChanges.clear();
}

void SyncRun::ReleaseLists() {
  m_serverCollections = nullptr;
  m_cachedCollections = nullptr;
  m_serverPhotoList = nullptr;
  m_cachedPhotoList = nullptr;
}

void SyncRun::SendRequest(const scoped_refptr<Transfer::WSClient>& client, int kind) {
  scoped_refptr<ReplyCollector> request(new ReplyCollector(this, kind));
  request->ExpectMessage(ExpectedReplyType(kind));
  m_requests.push_back(request);
  StartRequest(request.get(), client);
}

void SyncRun::StartRequest(ReplyCollector* request,
                           const scoped_refptr<Transfer::WSClient>& client) {
  // Waiting for the reply of a request that cannot start would wait for
  // ever: it fails on a later turn.
  if (!request->StartOrFail(client, net::ERR_FAILED))
    LOG(ERROR) << "request " << request->kind() << " could not start";
}

void SyncRun::ReleaseRequests() {
  std::vector<scoped_refptr<ReplyCollector> > requests;
  requests.swap(m_requests);
  // Detached requests tell nothing; the last references cancel them.
  for (const scoped_refptr<ReplyCollector>& request : requests) request->Detach();
}

void SyncRun::PostNotification(const tracked_objects::Location& from_here,
                               base::OnceClosure notification) {
  m_pendingNotifications.Post(from_here, std::move(notification), m_changedPhotosDone);
}

void SyncRun::OpenGate() {
  m_changedPhotosDone = true;
  // What was held goes out now, not with a later notice.
  m_pendingNotifications.Flush();
}

void SyncRun::EndWithFailure() {
  m_ended = true;
  m_failed = true;
  m_running = false;
  ReleaseRequests();
  ClearWork();
  // What the cache was given stays; the GUI hears of it before the failure.
  m_pendingNotifications.Flush();
  m_host->OnSyncRunFailed(this);
  // The host may delete the run from now on.
}

void SyncRun::Complete() {
  ReleaseRequests();
  ClearWork();
  m_pendingNotifications.Flush();
  m_running = false;
  m_ended = true;
  m_host->OnSyncRunCompleted(this);
  // The host may delete the run from now on.
}

void SyncRun::StorePhotos(const tracked_objects::Location& from_here,
                          const Protobuf::PhotoList& photos) {
  cache::CacheManager* cache = this->cache();
  PhotoProvider* provider = m_parts.Provider();
  for (const Protobuf::Photo& photo : photos.photos()) {
    cache->UpdatePhoto(new Protobuf::Photo(photo));
    // The GUI hears the photo as the user left it: the changes the service
    // has not answered yet stay over it.
    scoped_refptr<Protobuf::Photo> copy(new Protobuf::Photo(photo));
    if (provider) provider->photo_edits()->Overlay(UniqueID::FromBytes(photo.id()), copy.get());
    PostNotification(from_here, BindToHub(hub(), &EventNotification::NotifyPhotoChanged, copy));
  }
}

void SyncRun::ApplyPhotoChanges(const UniqueID& collection, const std::list<PhotoChange>& changes) {
  cache::CacheManager* cache = this->cache();
  scoped_refptr<Protobuf::IdList> removed(new Protobuf::IdList);
  for (const PhotoChange& change : changes) {
    if (change.first == SYNC_ADD)
      cache->AppendPhotoToCollection(collection, change.second, nullptr);
    else if (change.first == SYNC_REMOVE)
      removed->add_id(change.second.ToBytes());
  }
  if (removed->id_size() > 0) cache->DeletePhotoFromCollection(collection, removed, true);
}

void SyncRun::OnReplyMessage(ReplyCollector* reply,
                             const scoped_refptr<google::protobuf::Message>& message) {
  if (m_ended) return;
  HandleReply(reply->kind(), message);
}

void SyncRun::OnReplyData(ReplyCollector* reply, const char* data, int32 length) {
  // A raw body is no reply a run can read.
  ReplyMadeNoSense(reply);
}

void SyncRun::OnReplyWrongData(ReplyCollector* reply) { ReplyMadeNoSense(reply); }

void SyncRun::OnReplyCompleted(ReplyCollector* reply) {
  if (!reply->succeeded()) {
    RequestFailed(reply);  // reported once, whatever went wrong
    return;
  }
  // A "200" that carried no message of the expected type (an empty body)
  // is no reply either: waiting for its message would wait for ever.
  const char* expected = ExpectedReplyType(reply->kind());
  if (expected && *expected && !reply->MessageOfType(expected)) {
    LOG(WARNING) << "request " << reply->kind() << " was answered without its " << expected;
    ReplyMadeNoSense(reply);
    return;
  }
  for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
    if (it->get() == reply) {
      m_requests.erase(it);
      return;
    }
  }
}

void SyncRun::RequestFailed(ReplyCollector* reply) {
  if (m_ended) return;
  LOG(ERROR) << "request " << reply->kind() << " failed (HTTP " << reply->status_code() << ")";
  m_failedAtNetwork = FailedAtNetworkLevel(*reply);
  m_failureKind = KindOfFailure(*reply);
  // A failure the transport did not see is the reply's own: it made no sense.
  if (m_failureKind == FailureKind::kNone) m_failureKind = FailureKind::kServiceErrors;
  EndWithFailure();
}

void SyncRun::ReplyMadeNoSense(ReplyCollector* reply) {
  if (m_ended) return;
  LOG(ERROR) << "request " << reply->kind() << " brought a reply that makes no sense";
  // Heard before the request ended (its end is called off with the run): an
  // error status or a "200" that makes no sense is the service's error; an
  // answer that refuses the request stays a refusal.
  FailureKind kind = KindOfFailure(*reply);
  if (kind != FailureKind::kRefused || reply->status_code() == 200) {
    kind = FailureKind::kServiceErrors;
    ServiceAnswers::NoteOddReply();
  }
  m_failedAtNetwork = false;
  m_failureKind = kind;
  EndWithFailure();
}

}  // namespace Brindle
