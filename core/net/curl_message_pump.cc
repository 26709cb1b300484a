/*
 * Runs a thread's loop in turns: queued tasks, then libcurl transfers, then delayed work, then
 * idle work if none of these did anything, and a wait in curl_multi_poll when there is nothing
 * left to do. A request registers with AddRequest, gets one of its origin's slots through
 * QueueTransfer, and returns it through TransferEnded, which starts the next one waiting. Other
 * threads reach a pump through its atomic fields and, for ServiceReturned, through the registry
 * under g_pumps_mutex; the request lists have no lock and belong to the pump's thread.
 */
#include "core/net/curl_message_pump.h"

#include "core/net/curl_library.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "base/logging.h"
#include "core/net/url_request.h"

namespace net {

namespace {

// The pump of the innermost Run on this thread; Run puts the outer value back when it returns.
thread_local CurlMessagePump* g_current_pump = nullptr;
std::once_flag g_curl_init_once;

// The pumps alive, for ServiceReturned.
std::mutex g_pumps_mutex;
// Allocated once and never freed, so a pump destroyed late in the program's exit still finds it.
// Callers hold g_pumps_mutex.
std::set<CurlMessagePump*>& Pumps() {
  static std::set<CurlMessagePump*>* pumps = new std::set<CurlMessagePump*>;
  return *pumps;
}

}  // namespace

void InitializeCurl() {
  // Concurrent first callers wait here until global_init has returned, so none goes on to make a
  // handle before it.
  std::call_once(g_curl_init_once, [] {
    CURLcode rc = Curl().global_init(CURL_GLOBAL_ALL);
    CHECK(rc == CURLE_OK) << "curl_global_init: " << Curl().easy_strerror(rc);
  });
}

CurlMessagePump::CurlMessagePump() {
  std::lock_guard<std::mutex> hold(g_pumps_mutex);
  Pumps().insert(this);
}

CURLM* CurlMessagePump::multi() {
  CURLM* multi = multi_.load();
  if (multi) return multi;
  InitializeCurl();
  multi = Curl().multi_init();
  CHECK(multi);
  // Stored only once the handle is complete, so ScheduleWork on another thread sees either null or
  // a usable handle.
  multi_.store(multi);
  return multi;
}

CurlMessagePump::~CurlMessagePump() {
  {
    // Leaving the registry comes first: ServiceReturned holds the same mutex while it touches
    // pumps, so it cannot reach this one during the rest of the teardown.
    std::lock_guard<std::mutex> hold(g_pumps_mutex);
    Pumps().erase(this);
  }
  // Requests that outlive the loop lose their transfers; they can still be
  // deleted later without touching the multi handle.
  std::set<URLRequest*> left = requests_;
  // The walk is over a copy, so it stays valid even if a call leads to RemoveRequest, which erases
  // from requests_.
  for (URLRequest* r : left) r->OnPumpDestroyed();
  requests_.clear();
  for (CURL* easy : idle_easy_) Curl().easy_cleanup(easy);
  idle_easy_.clear();
  if (CURLM* multi = multi_.load()) Curl().multi_cleanup(multi);
}

CURL* CurlMessagePump::TakeEasyHandle() {
  if (idle_easy_.empty()) return Curl().easy_init();
  CURL* easy = idle_easy_.back();
  idle_easy_.pop_back();
  return easy;
}

void CurlMessagePump::GiveBackEasyHandle(CURL* easy) {
  if (!easy) return;
  if (idle_easy_.size() >= kMaxIdleEasyHandles) {
    Curl().easy_cleanup(easy);
    return;
  }
  // Reset on the way in, so TakeEasyHandle can hand it out as it is. The handle must already be
  // out of the multi handle.
  Curl().easy_reset(easy);
  idle_easy_.push_back(easy);
}

CurlMessagePump* CurlMessagePump::current() { return g_current_pump; }

// Runs may nest: the outer run's pump and keep_running_ are saved and restored, so Quit ends the
// innermost Run only. A Quit made before Run has no effect, since the flag is set to true here.
void CurlMessagePump::Run(Delegate* delegate) {
  CurlMessagePump* outer_pump = g_current_pump;
  g_current_pump = this;
  bool outer_keep_running = keep_running_;
  keep_running_ = true;
  ++run_depth_;
  // libcurl is loaded here, on the pump's thread, once the thread that
  // started it goes on.
  CURLM* const handle = multi();
  for (;;) {
    // Each step may call Quit, so the flag is tested after each one. Any work done starts a new
    // turn, because it may have queued more.
    bool did_work = RunQueuedTasks(delegate);
    if (!keep_running_) break;
    did_work |= DoCurlWork();
    if (!keep_running_) break;
    did_work |= delegate->DoDelayedWork(&delayed_work_time_);
    if (!keep_running_) break;
    if (did_work) continue;
    did_work = delegate->DoIdleWork();
    if (!keep_running_) break;
    if (did_work) continue;

    // Work announced during this turn gets another turn instead of a wait. If it is announced
    // after this exchange, the flag is set again and curl_multi_wakeup makes the coming poll
    // return at once.
    if (work_scheduled_.exchange(false)) continue;
    long curl_timeout = -1;
    Curl().multi_timeout(handle, &curl_timeout);
    // Running transfers are looked at every second, so that one that has
    // stalled is noticed (libcurl keeps no timer for that).
    int64 timeout_ms = active_per_origin_.empty() ? 60000 : kTransferCheckMs;
    if (curl_timeout >= 0) timeout_ms = std::min<int64>(timeout_ms, curl_timeout);
    // The shortest bound wins: with a transfer running (1000), a libcurl timer of 200 and a task
    // due in 50 ms, the wait is 50. An overdue task gives 0, which skips the poll.
    if (!delayed_work_time_.is_null()) {
      base::TimeDelta delay = delayed_work_time_ - base::TimeTicks::Now();
      timeout_ms = std::min<int64>(timeout_ms, std::max<int64>(0, delay.InMillisecondsRoundedUp()));
    }
    if (timeout_ms > 0)
      Curl().multi_poll(handle, nullptr, 0, static_cast<int>(timeout_ms), nullptr);
    // Cleared before the next turn looks at the queue, so whatever set it so far is found there,
    // and later calls set it anew.
    work_scheduled_.store(false);
  }
  --run_depth_;
  keep_running_ = outer_keep_running;
  g_current_pump = outer_pump;
}

bool CurlMessagePump::RunQueuedTasks(Delegate* delegate) {
  bool did_work = false;
  // After a full 64 tasks this returns true, so Run drives libcurl and comes back without waiting.
  for (int i = 0; i < kMaxTasksPerTurn && keep_running_; ++i) {
    if (!delegate->DoWork()) break;
    did_work = true;
  }
  return did_work;
}

void CurlMessagePump::Quit() { keep_running_ = false; }

void CurlMessagePump::ScheduleWork() {
  // On the pump's own thread the loop looks at the flag before it waits.
  // Before the loop made its handle there is nothing to wake: the loop looks
  // at the flag before its first wait.
  if (!work_scheduled_.exchange(true) && g_current_pump != this) {
    // Only the call that turns the flag from false to true wakes the poll; further calls in a
    // burst find it set and cost one exchange.
    if (CURLM* multi = multi_.load()) Curl().multi_wakeup(multi);
  }
}

void CurlMessagePump::ScheduleDelayedWork(const base::TimeTicks& delayed_work_time) {
  delayed_work_time_ = delayed_work_time;
}

// static
void CurlMessagePump::ServiceReturned(base::TimeTicks heard_before) {
  const int64 now = base::TimeTicks::Now().ToInternalValue();
  std::lock_guard<std::mutex> hold(g_pumps_mutex);
  for (CurlMessagePump* pump : Pumps()) {
    // Stored before returned_at_, whose nonzero value is the signal: DoCurlWork takes that first
    // and then reads this one.
    pump->heard_before_.store(heard_before.ToInternalValue());
    pump->returned_at_.store(now);
    pump->ScheduleWork();
  }
}

void CurlMessagePump::SendAgainUnanswered(base::TimeTicks returned_at,
                                          base::TimeTicks heard_before) {
  // In the order they were begun; each goes again at the back of its
  // origin's queue or ends, and no delegate is called meanwhile.
  std::vector<URLRequest*> begun(requests_.begin(), requests_.end());
  // requests_ is ordered by address, so the order of beginning has to come from start_sequence.
  std::sort(begun.begin(), begun.end(), [](const URLRequest* a, const URLRequest* b) {
    return a->start_sequence() < b->start_sequence();
  });
  for (URLRequest* request : begun) request->SendAgainIfUnanswered(returned_at, heard_before);
}

bool CurlMessagePump::DoCurlWork() {
  bool did_work = false;
  // The exchange takes the signal, so one return is acted on once.
  if (const int64 returned = returned_at_.exchange(0)) {
    SendAgainUnanswered(base::TimeTicks::FromInternalValue(returned),
                        base::TimeTicks::FromInternalValue(heard_before_.load()));
    did_work = true;
  }
  // Entries are erased when their count reaches zero, so an empty map means no transfer holds a
  // slot.
  if (!active_per_origin_.empty()) {
    int running = 0;
    Curl().multi_perform(multi(), &running);
    int left = 0;
    while (CURLMsg* msg = Curl().multi_info_read(multi(), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      URLRequest* request = nullptr;
      Curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&request));
      // Copied out first, because libcurl's message does not outlive the removal of its easy
      // handle.
      CURLcode result = msg->data.result;
      // The pointer is looked up among the registered requests before it is used. A perform that
      // finishes nothing does not count as work, or Run would spin while transfers are under way.
      if (request && requests_.count(request)) {
        request->OnTransferDone(result);
        did_work = true;
      }
    }
  }
  did_work |= DispatchDirty();
  return did_work;
}

bool CurlMessagePump::DispatchDirty() {
  bool did_work = false;
  // A delegate may delete requests or make others dirty while we walk.
  while (!dirty_.empty()) {
    URLRequest* request = dirty_.front();
    // Taken off before the dispatch, so a request marked dirty again meanwhile is queued anew. It
    // may be deleted by its delegate, so it is not touched afterwards.
    dirty_.pop_front();
    if (!requests_.count(request)) continue;
    did_work = true;
    request->DispatchEvents();
  }
  return did_work;
}

void CurlMessagePump::AddRequest(URLRequest* request) { requests_.insert(request); }

// Leaves active_per_origin_ alone: a request that holds a slot must give it back through
// TransferEnded.
void CurlMessagePump::RemoveRequest(URLRequest* request) {
  requests_.erase(request);
  dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), request), dirty_.end());
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), request), waiting_.end());
}

void CurlMessagePump::QueueTransfer(URLRequest* request) {
  std::string origin = request->origin_key();
  // Creates a count of 0 for a new origin, which is raised at once below, so no zero entry stays
  // behind. The seventh transfer of an origin waits.
  int& active = active_per_origin_[origin];
  if (active < kMaxConnectionsPerOrigin) {
    ++active;
    request->AttachTransfer();
  } else {
    waiting_.push_back(request);
  }
}

void CurlMessagePump::TransferEnded(URLRequest* request) {
  auto it = std::find(waiting_.begin(), waiting_.end(), request);
  // A request still waiting holds no slot, so nothing is released. For a started one, call this
  // once only: a second call would release another transfer's slot.
  if (it != waiting_.end()) {
    waiting_.erase(it);
    return;
  }
  std::string origin = request->origin_key();
  auto active = active_per_origin_.find(origin);
  if (active != active_per_origin_.end()) {
    if (--active->second <= 0) active_per_origin_.erase(active);
  }
  StartWaitingTransfers(origin);
}

void CurlMessagePump::StartWaitingTransfers(const std::string& origin) {
  for (;;) {
    int active = 0;
    auto a = active_per_origin_.find(origin);
    if (a != active_per_origin_.end()) active = a->second;
    if (active >= kMaxConnectionsPerOrigin) return;
    URLRequest* best = nullptr;
    for (URLRequest* r : waiting_) {
      if (r->origin_key() != origin) continue;
      // A smaller number is the higher priority. With one slot free and (priority 3, sequence 8),
      // (1, 12) and (3, 10) waiting, (1, 12) starts; the next free slot goes to (3, 8).
      if (!best || r->priority() < best->priority() ||
          (r->priority() == best->priority() && r->start_sequence() < best->start_sequence()))
        best = r;
    }
    if (!best) return;
    // Moved from waiting to counted before AttachTransfer, so a nested call sees it as started.
    // The count is read afresh each round.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), best));
    ++active_per_origin_[origin];
    best->AttachTransfer();
  }
}

void CurlMessagePump::MarkDirty(URLRequest* request) {
  // A request is queued once however often it is marked; one DispatchEvents serves all the marks.
  if (std::find(dirty_.begin(), dirty_.end(), request) == dirty_.end()) dirty_.push_back(request);
}

}  // namespace net
