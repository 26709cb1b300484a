// Shared machinery of the album and event synchronisation runs: the kinds of
// queue entries and photo changes, the sorted merge of two id lists, the
// reply delegate of one request and the set of a run's outstanding requests,
// and the gate that holds GUI notifications back. (A run's cache answers and
// posted steps reach it through its weak pointers: base/weak_ptr.h.)
//
// Everything here is used on the Worker thread.

#ifndef CORE_SYNC_COMMON_H_
#define CORE_SYNC_COMMON_H_

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/callback.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/ref_counted.h"
#include "base/task.h"
#include "core/Net/ws_client.h"
#include "core/brindle_thread.h"
#include "core/proto/message_ref.h"
#include "core/unique_id.h"

namespace Brindle {

// Kinds of album queue entries and of photo changes.
enum SyncKind {
  SYNC_KEEP = 1,    // local-only album (or, for events, a photo still to upload): left alone
  SYNC_ADD = 4,     // on the service, not in the cache
  SYNC_REMOVE = 5,  // in the cache, gone from the service
  SYNC_MODIFY = 6,  // in both, with different last_modify
};

namespace sync_internal {

// The result of merging two id lists sorted by UniqueID.
struct IdMerge {
  std::vector<std::pair<size_t, size_t> > common;  // (server index, cached index), ascending id
  std::vector<size_t> server_only;                 // ascending id
  std::vector<size_t> cached_only;                 // ascending id
};

// Sorts both lists as (id, position) and walks them once. Equal ids pair off
// one to one; a surplus duplicate counts as present on its side only.
inline IdMerge MergeIdLists(const std::vector<UniqueID>& server,
                            const std::vector<UniqueID>& cached) {
  typedef std::pair<UniqueID, size_t> Entry;
  std::vector<Entry> a, b;
  a.reserve(server.size());
  b.reserve(cached.size());
  for (size_t i = 0; i < server.size(); ++i) a.emplace_back(server[i], i);
  for (size_t i = 0; i < cached.size(); ++i) b.emplace_back(cached[i], i);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  IdMerge merge;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].first == b[j].first) {
      merge.common.emplace_back(a[i].second, b[j].second);
      ++i;
      ++j;
    } else if (a[i].first < b[j].first) {
      merge.server_only.push_back(a[i++].second);
    } else {
      merge.cached_only.push_back(b[j++].second);
    }
  }
  for (; i < a.size(); ++i) merge.server_only.push_back(a[i].second);
  for (; j < b.size(); ++j) merge.cached_only.push_back(b[j].second);
  return merge;
}

// |message|, or a new empty message when it is null.
template <class T>
scoped_refptr<T> OrEmpty(const scoped_refptr<T>& message) {
  return message.get() ? message : scoped_refptr<T>(new T);
}

// Reports a failed check whose condition text is made at run time.
inline void ReportCheck(const char* file, int line, const char* function,
                        const std::string& condition) {
  ::logging::LogMessage(file, line, function, condition.c_str()).stream();
}

// GUI notifications of a run, held back until the run's gate opens.
class NotificationGate {
 public:
  NotificationGate() {}
  ~NotificationGate() { Drop(); }

  // Posts |task| to the UI thread after everything held, or holds it while
  // |open| is false.
  void Post(const tracked_objects::Location& from_here, Task* task, bool open) {
    if (!open) {
      m_pending.emplace_back(from_here, task);
      return;
    }
    Flush();
    BrindleThread::PostTask(BrindleThread::UI, from_here, task);
  }
  // Posts everything held, in order.
  void Flush() {
    while (!m_pending.empty()) {
      std::pair<tracked_objects::Location, Task*> entry = m_pending.front();
      m_pending.pop_front();
      BrindleThread::PostTask(BrindleThread::UI, entry.first, entry.second);
    }
  }
  // Deletes everything held without posting it.
  void Drop() {
    for (auto& entry : m_pending) delete entry.second;
    m_pending.clear();
  }
  size_t held() const { return m_pending.size(); }

 private:
  std::list<std::pair<tracked_objects::Location, Task*> > m_pending;

  DISALLOW_COPY_AND_ASSIGN(NotificationGate);
};

// The reply delegate of one request of a run. The run keeps it in its list
// of outstanding requests; it calls the run back with the reply of its kind
// (HandleReply), with the end of its request (RequestDone) or with a failure
// (RequestFailed). After Detach, or once the last reference goes, it tells
// nothing more; the last reference cancels a request still running.
//
// Run needs: void HandleReply(int kind, const scoped_refptr<google::protobuf::Message>&);
//            void RequestDone(SyncRequestDelegate<Run>*);
//            void RequestFailed(SyncRequestDelegate<Run>*);
//            static const char* ExpectedReplyType(int kind);
template <class Run>
class SyncRequestDelegate : public Transfer::WSResponseDelegate,
                            public base::RefCountedThreadSafe<SyncRequestDelegate<Run> > {
 public:
  SyncRequestDelegate(Run* run, int kind) : m_run(run), m_kind(kind), m_httpStatus(0) {}

  int kind() const { return m_kind; }
  int http_status() const { return m_httpStatus; }
  void set_client(const scoped_refptr<Transfer::WSClient>& client) { m_client = client; }
  // The run is going: no more calls to it.
  void Detach() { m_run = nullptr; }

  void OnUploadProgress(uint64 position, uint64 size) override {}

  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override {
    m_httpStatus = info.response_code();
    m_responseType = info.mime_type;
  }

  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override {
    scoped_refptr<SyncRequestDelegate> protect(this);
    if (!m_run) return;
    const char* expected = Run::ExpectedReplyType(m_kind);
    if (!message.get() || message->GetTypeName() != expected) {
      ReportCheck(__FILE__, __LINE__, __PRETTY_FUNCTION__,
                  std::string("message->GetTypeName() == \"") + expected + "\"");
      // The reply cannot be read as what the step waits for: the run ends.
      m_run->RequestFailed(this);
      return;
    }
    m_run->HandleReply(m_kind, message);
  }

  void OnReceivedSertor(const std::string& name, const std::string& content_type,
                        int32 length) override {
    m_sectorName = name;
  }

  void OnRawdataCompleted(std::string name) override { CHECK(false); }

  void OnReceivedData(const char* data, int32 length) override { Fail(); }

  void OnReceivedWrongData() override { Fail(); }

  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override {
    scoped_refptr<SyncRequestDelegate> protect(this);
    m_client = nullptr;
    if (!m_run) return;
    if (m_httpStatus != 200 || !status.is_success())
      m_run->RequestFailed(this);  // reported once, whatever went wrong
    else
      m_run->RequestDone(this);
  }

  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override { CHECK(false); }

 private:
  friend class base::RefCountedThreadSafe<SyncRequestDelegate<Run> >;
  virtual ~SyncRequestDelegate() {
    if (m_client.get()) {
      m_client->Cancel();
      m_client->DetachDelegate();
      m_client = nullptr;
    }
  }

  void Fail() {
    scoped_refptr<SyncRequestDelegate> protect(this);
    if (m_run) m_run->RequestFailed(this);
  }

  Run* m_run;
  int m_kind;
  scoped_refptr<Transfer::WSClient> m_client;
  int m_httpStatus;
  // Filled from the reply and never read by the run.
  std::string m_responseType;
  std::string m_sectorName;

  DISALLOW_COPY_AND_ASSIGN(SyncRequestDelegate);
};

// The outstanding requests of a run, each with its reply delegate. Letting
// go of the last reference to a delegate cancels a request still running.
template <class Run>
class SyncRequestSet {
 public:
  typedef SyncRequestDelegate<Run> Delegate;

  SyncRequestSet() {}
  ~SyncRequestSet() { ReleaseAll(); }

  // Starts |client| with a new delegate of |kind| that calls |run| back.
  // False when there is no client or the transport cannot start it; nothing
  // of that request is kept then.
  bool Send(Run* run, const scoped_refptr<Transfer::WSClient>& client, int kind) {
    if (!client.get()) return false;
    scoped_refptr<Delegate> delegate(new Delegate(run, kind));
    delegate->set_client(client);
    m_requests.push_back(delegate);
    if (!client->Start(delegate.get())) {
      // The transport cannot send it: waiting for its reply would wait forever.
      LOG(ERROR) << "request " << kind << " could not start";
      delegate->set_client(nullptr);
      delegate->Detach();
      m_requests.pop_back();
      return false;
    }
    return true;
  }

  // Forgets a request that has ended.
  void Remove(Delegate* delegate) {
    auto it = std::find_if(
        m_requests.begin(), m_requests.end(),
        [delegate](const scoped_refptr<Delegate>& entry) { return entry.get() == delegate; });
    CHECK(it != m_requests.end());
    if (it != m_requests.end()) m_requests.erase(it);
  }

  // Detaches every outstanding request from the run and lets go of it.
  void ReleaseAll() {
    std::vector<scoped_refptr<Delegate> > requests;
    requests.swap(m_requests);
    for (const scoped_refptr<Delegate>& delegate : requests) delegate->Detach();
    // Releasing the last references cancels the requests still running.
  }

  size_t size() const { return m_requests.size(); }

 private:
  std::vector<scoped_refptr<Delegate> > m_requests;

  DISALLOW_COPY_AND_ASSIGN(SyncRequestSet);
};

// Logs a request of a run that failed.
template <class Run>
void LogRequestFailure(const SyncRequestDelegate<Run>* delegate) {
  LOG(ERROR) << "request " << delegate->kind() << " failed (HTTP " << delegate->http_status()
             << ")";
}

}  // namespace sync_internal
}  // namespace Brindle

#endif  // CORE_SYNC_COMMON_H_
