#ifndef CORE_NET_CURL_MESSAGE_PUMP_H_
#define CORE_NET_CURL_MESSAGE_PUMP_H_

#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/message_pump.h"
#include "base/time.h"

typedef void CURLM;
typedef void CURL;

namespace net {

class URLRequest;

// Loads libcurl (core/net/curl_library.h) and calls curl_global_init, once;
// a second call does nothing. The pump calls it on the network thread as its
// loop starts.
void InitializeCurl();

// The network thread's message pump: between runs of the tasks queued it
// drives libcurl's multi interface, and it waits in curl_multi_poll bounded by the next delayed
// task and by libcurl's own timers. ScheduleWork wakes it with
// curl_multi_wakeup, from any thread.
//
// The pump also schedules the transfers of its thread's requests: at most
// kMaxConnectionsPerOrigin run at once per scheme/host/port, and when more
// wait, the one of highest priority (then the oldest) starts next.
//
// A network that drops what is sent leaves requests on connections that
// will never answer; nothing tells them apart from a service that thinks
// until their own limits run out. When the service answers again after
// trouble (ServiceReturned), such requests are sent again on a fresh
// connection, or ended, see SendAgainUnanswered.
class CurlMessagePump : public base::MessagePump {
 public:
  static const int kMaxConnectionsPerOrigin = 6;
  // The longest wait between two looks at running transfers.
  static const int kTransferCheckMs = 1000;
  // Tasks run in a row before libcurl is driven again. A turn of libcurl
  // may write a body of hundreds of kilobytes per transfer; a request's next
  // step (its start, the read that ends it and hands the answer on) is a
  // task, and waiting a turn for each would hold every request up by the
  // others' writing. The bound keeps a task that posts itself again from
  // stalling the transfers.
  static const int kMaxTasksPerTurn = 64;

  CurlMessagePump();

  // The pump running on the calling thread, or null.
  static CurlMessagePump* current();

  void Run(Delegate* delegate) override;
  void Quit() override;
  void ScheduleWork() override;
  void ScheduleDelayedWork(const base::TimeTicks& delayed_work_time) override;

  // The multi handle, made at the first call (the pump's thread only).
  CURLM* multi();

  // Easy handles for transfers (the pump's thread only). A handle given
  // back is reset (curl_easy_reset: no option, callback, header list or
  // error buffer of its last transfer stays) and kept for the next
  // transfer, up to kMaxIdleEasyHandles; its connections stay in the multi
  // handle's cache either way. Null when libcurl cannot make one.
  static const size_t kMaxIdleEasyHandles = 8;
  CURL* TakeEasyHandle();
  void GiveBackEasyHandle(CURL* easy);
  size_t idle_easy_handles() const { return idle_easy_.size(); }

  // Request bookkeeping (the pump's thread only).
  void AddRequest(URLRequest* request);
  void RemoveRequest(URLRequest* request);
  // Queues a transfer: starts it when its origin has a free connection.
  void QueueTransfer(URLRequest* request);
  // The transfer of |request| has ended or was withdrawn.
  void TransferEnded(URLRequest* request);
  // |request| has something to tell its delegate.
  void MarkDirty(URLRequest* request);

  // The service answered again after trouble (any thread), its last answer
  // before having come at |heard_before| (null: none): every pump, at its
  // next turn, sends again what went unanswered until now.
  static void ServiceReturned(base::TimeTicks heard_before);
  // Every transfer begun before |returned_at| that has received no byte of
  // its reply is called off, its connection closed. It goes again on a
  // fresh connection when sending it twice can do no harm: nothing of it
  // was sent yet, its method is GET, HEAD, PUT or DELETE, or it carries
  // LOAD_SAFE_TO_REPEAT. Any other ends with ERR_REPLY_LOST, but only when
  // its bytes went out after the service's last answer before the return
  // (|heard_before|) and before the return: they may have been lost in the
  // drop. One that went out earlier reached a live service that answered
  // others since, and one that went out after the return reached it too:
  // either is merely slow, and is left to its own limits rather than risk
  // being applied twice. Transfers waiting for a connection of their origin
  // are left to go in their turn. The pump's thread only.
  void SendAgainUnanswered(base::TimeTicks returned_at, base::TimeTicks heard_before);

 private:
  ~CurlMessagePump() override;

  // Runs the tasks queued (at most kMaxTasksPerTurn); whether one ran.
  bool RunQueuedTasks(Delegate* delegate);
  // curl_multi_perform, completion messages, then the requests' events.
  bool DoCurlWork();
  bool DispatchDirty();
  void StartWaitingTransfers(const std::string& origin);

  // Set on the pump's thread; ScheduleWork reads it from any thread.
  std::atomic<CURLM*> multi_{nullptr};
  bool keep_running_ = true;
  std::atomic<bool> work_scheduled_{false};
  // The time of the service's last return not yet acted on (0: none), set
  // from any thread.
  std::atomic<int64> returned_at_{0};
  // The service's last answer before that return (0: none).
  std::atomic<int64> heard_before_{0};
  base::TimeTicks delayed_work_time_;
  int run_depth_ = 0;

  std::set<URLRequest*> requests_;
  std::deque<URLRequest*> dirty_;
  std::map<std::string, int> active_per_origin_;
  std::vector<URLRequest*> waiting_;
  std::vector<CURL*> idle_easy_;
};

}  // namespace net

#endif  // CORE_NET_CURL_MESSAGE_PUMP_H_
