#ifndef CORE_SYNC_SYNC_RUN_H_
#define CORE_SYNC_SYNC_RUN_H_

#include <functional>
#include <list>
#include <map>
#include <vector>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "core/net/network_retry.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_client.h"
#include "core/proto/message_ref.h"
#include "core/sync/sync_common.h"
#include "core/sync/sync_parts.h"

namespace Brindle {

// What every synchronisation run (SyncAlbums, SyncEvents) shares: its
// requests and their replies, the gate that holds GUI notifications back
// until the run's changed photos are stored, and the way a run ends. Worker
// thread only.
//
// A run routes the replies of each request kind to a method of its own
// (RouteReply) and sends requests (SendRequest); each reply's message goes
// to its kind's route (HandleReply). What both runs compare (the service's
// and the cache's lists, the photo changes found) is kept here and dropped
// with the run's work (ClearWork). A request that fails (cannot start, breaks off, answers with
// another status than 200, a raw body or wrong data) ends the run
// (EndWithFailure): its other requests are cancelled, what it holds is
// dropped, held notifications go out, and its host hears once that it
// failed. A run that did its work ends with Complete. An ended run does
// nothing more and may be deleted at any time.
class SyncRun : private ReplyCollector::Owner {
 public:
  enum Kind { ALBUMS, EVENTS };

  // The owner of a run (the sync manager).
  class Host {
   public:
    // The run did its work / a failure ended it. Told once, as the run's
    // last act: the host may delete it once this call has returned.
    virtual void OnSyncRunCompleted(SyncRun* run) = 0;
    virtual void OnSyncRunFailed(SyncRun* run) = 0;

   protected:
    virtual ~Host() {}
  };

  Kind kind() const { return m_kind; }
  // Whether the run has been started and has not ended.
  bool running() const { return m_running; }
  // Whether the run ended, completed, failed or stopped.
  bool ended() const { return m_ended; }
  bool failed() const { return m_failed; }
  // Whether the failure that ended the run was the network's (a transfer
  // that broke off or never started), not an answer of the service.
  bool failed_at_network() const { return m_failedAtNetwork; }
  // How the request that ended the run failed: also a reply that made no
  // sense is the service's error.
  FailureKind failure_kind() const { return m_failureKind; }
  // Requests sent and not yet ended.
  size_t request_count() const { return m_requests.size(); }

  // Shut-down: cancels the requests and drops held notifications; the host
  // hears nothing and the run does nothing afterwards.
  void Stop();

 protected:
  // |parts| as the run's host was made with.
  SyncRun(Host* host, Kind kind, const SyncParts& parts);
  ~SyncRun() override;

  // The parts the run was made with: the user's cache, the request
  // builders, the hub.
  const SyncParts& parts() const { return m_parts; }
  cache::CacheManager* cache() const { return m_parts.Cache(); }
  WSWrapper* transport() const { return m_parts.transport; }
  EventNotification* hub() const { return m_parts.hub; }

  // The message type a request of |kind| answers with (by default the one
  // its route names; none for a kind without a route).
  virtual const char* ExpectedReplyType(int kind) const;
  // The reply of a request of |kind| (a message of its expected type); by
  // default it goes to the kind's route.
  virtual void HandleReply(int kind, const scoped_refptr<google::protobuf::Message>& message);
  // Drops the lists and messages the run holds for its current work (by
  // default the compared lists and the photo changes; a run that holds more
  // drops that too and calls this one).
  virtual void ClearWork();

  // Routes the replies of requests of |kind|: they answer with a message of
  // |type| (its full name), which goes to |handler|, a method of the run.
  // Set at construction, one route per kind.
  template <class Run, class Message>
  void RouteReply(int kind, const char* type, void (Run::*handler)(const scoped_refptr<Message>&)) {
    m_routes[kind] =
        ReplyRoute{type, [handler](SyncRun* run, google::protobuf::Message* message) {
                     (static_cast<Run*>(run)->*handler)(static_cast<Message*>(message));
                   }};
  }
  // Drops the compared lists.
  void ReleaseLists();
  // Starts |request| with |client|; one that cannot start fails on a later
  // turn. (Tests play the transport instead.)
  virtual void StartRequest(ReplyCollector* request,
                            const scoped_refptr<Transfer::WSClient>& client);

  // Sends a request of |kind| made by the request factory (null: the
  // request could not be made, which fails the run).
  void SendRequest(const scoped_refptr<Transfer::WSClient>& client, int kind);
  // Cancels every outstanding request.
  void ReleaseRequests();
  // Runs |step| of |run| on a later turn of the Worker loop, while the run
  // lives.
  template <class Run>
  static void PostStep(const tracked_objects::Location& from_here, const base::WeakPtr<Run>& run,
                       void (Run::*step)()) {
    MessageLoop::current()->PostTask(from_here, base::BindWeak(run, step));
  }
  // A GUI notification, through the gate.
  void PostNotification(const tracked_objects::Location& from_here, base::OnceClosure notification);
  // Opens the gate: the changed photos are stored; what was held goes out.
  void OpenGate();
  // Sends out what the gate holds, in order.
  void FlushNotifications() { m_pendingNotifications.Flush(); }

  // Ends the run after a failure / after its work.
  void EndWithFailure();
  void Complete();

  // Stores the photo records of |photos| and tells the GUI of each.
  void StorePhotos(const tracked_objects::Location& from_here, const Protobuf::PhotoList& photos);
  // Applies |changes| to the photo pairs of |collection| in the cache.
  void ApplyPhotoChanges(const UniqueID& collection, const std::list<PhotoChange>& changes);

  // What a run compares: the service's and the cache's collections (albums
  // or events) and one collection's photo ids; and the photo changes found.
  scoped_refptr<Protobuf::CollectionList> m_serverCollections;
  scoped_refptr<Protobuf::CollectionList> m_cachedCollections;
  scoped_refptr<Protobuf::IdList> m_serverPhotoList;
  scoped_refptr<Protobuf::IdList> m_cachedPhotoList;
  std::list<PhotoChange> m_photoChanges;

  bool m_running;
  bool m_ended;
  bool m_failed;
  bool m_failedAtNetwork;
  FailureKind m_failureKind = FailureKind::kNone;
  // The gate: notifications go out once the changed photos are stored.
  bool m_changedPhotosDone;

 private:
  struct ReplyRoute {
    const char* type;
    std::function<void(SyncRun*, google::protobuf::Message*)> handle;
  };

  // ReplyCollector::Owner.
  void OnReplyMessage(ReplyCollector* reply,
                      const scoped_refptr<google::protobuf::Message>& message) override;
  void OnReplyData(ReplyCollector* reply, const char* data, int32 length) override;
  void OnReplyWrongData(ReplyCollector* reply) override;
  void OnReplyCompleted(ReplyCollector* reply) override;
  // A request failed: the run ends (once).
  void RequestFailed(ReplyCollector* reply);
  // A request brought a reply that makes no sense: the run ends (once) for
  // the service's error.
  void ReplyMadeNoSense(ReplyCollector* reply);

  Host* const m_host;
  const Kind m_kind;
  const SyncParts m_parts;
  std::vector<scoped_refptr<ReplyCollector> > m_requests;
  std::map<int, ReplyRoute> m_routes;
  sync_internal::NotificationGate m_pendingNotifications;

  DISALLOW_COPY_AND_ASSIGN(SyncRun);
};

}  // namespace Brindle

#endif  // CORE_SYNC_SYNC_RUN_H_
