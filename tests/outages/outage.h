// A network outage in front of the fake service: while it is on, the
// requests it hits get no usable answer, as when the network cuts (the
// connection breaks before the body), drops what is sent (the request
// arrives and nothing ever comes back), the service refuses (a busy
// status) or something in its place answers "200" with a web page of its
// own (a proxy's or a front end's). Time in the tests is the retry clock's, never the wall clock's:
// an outage lasts until the test restores the network.
//
//   Outage outage(&service_);            // installs the interceptor
//   outage.Cut();                         // every request breaks off
//   ... the program retries after its pauses ...
//   outage.Restore();                     // requests go through again

#ifndef TESTS_OUTAGES_OUTAGE_H_
#define TESTS_OUTAGES_OUTAGE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/retry_backoff.h"
#include "base/waitable_event.h"
#include "core/net/brindle_request_context.h"
#include "core/net/io_thread.h"
#include "core/net/network_retry.h"
#include "core/net/reply_collector.h"
#include "core/net/url_request.h"
#include "core/net/ws_wrapper.h"
#include "tests/fake_service/fake_service.h"

namespace outage_test {

// The network drops what was sent: the connection stays open and silent.
inline fake::FakeResponse Dropped() {
  fake::FakeResponse silent;
  silent.swallow = true;
  return silent;
}

// The head promises a body that never comes: the connection breaks.
inline fake::FakeResponse Broken() {
  fake::FakeResponse broken = fake::FakeResponse::Text(200, std::string());
  broken.Header("Content-Length", "64");
  broken.close = true;
  return broken;
}

// The request was read, and its connection ends with no answer: reset, or
// closed in order (|how|).
inline fake::FakeResponse HungUp(fake::FakeResponse::HangUp how) {
  fake::FakeResponse ended;
  ended.hang_up = how;
  return ended;
}

// A "200" that is not the service's answer: a web page some proxy or front
// end put in its place.
inline fake::FakeResponse OddPage() {
  return fake::FakeResponse::Bytes(200, "text/html; charset=utf-8",
                                   "<html><body>Please wait...</body></html>");
}

// A request of a test's own, and what became of it.
struct OwnRequest : public Brindle::ReplyCollector::Owner {
  void OnReplyCompleted(Brindle::ReplyCollector* reply) override {
    status_code = reply->status_code();
    error = reply->request_status().os_error();
    kind = Brindle::KindOfFailure(*reply);
    may_have_been_applied = reply->request_status().may_have_been_applied();
    ended = true;
  }
  std::atomic<bool> ended{false};
  std::atomic<int> status_code{0};
  std::atomic<int> error{0};
  std::atomic<Brindle::FailureKind> kind{Brindle::FailureKind::kNone};
  std::atomic<bool> may_have_been_applied{false};
  scoped_refptr<Brindle::ReplyCollector> request;
};

// Sends |method| |url| with |load_flags| for |own| (a POST or PUT with a
// body). The Worker's thread.
inline void StartOwnRequest(OwnRequest* own, const std::string& method, const std::string& url,
                            int load_flags = 0) {
  Transfer::ResourceLoaderBridge::RequestInfo info;
  info.method = method;
  info.url = GURL(url);
  info.load_flags = load_flags;
  WSWrapper::ClientRef client = WSWrapper::GetInstance()->CreateClient(info);
  if (method == "POST" || method == "PUT") client->SetUploadData("body of " + url);
  own->request = new Brindle::ReplyCollector(own);
  own->request->Start(client);
}

// Lets |own|'s request go. The Worker's thread.
inline void DropOwnRequest(OwnRequest* own) {
  if (own->request) own->request->Detach();
  own->request = nullptr;
}

class Outage {
 public:
  // Hits the requests |hits| accepts (all when null).
  explicit Outage(fake::FakeService* service,
                  std::function<bool(const fake::FakeRequest&)> hits = nullptr)
      : service_(service), hits_(std::move(hits)) {
    service_->SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      const int mode = mode_.load();
      if (mode == kNone || (hits_ && !hits_(request))) return next(request);
      ++hit_;
      WaitWhileHeld();
      if (mode == kRefuse) return fake::FakeResponse::Text(status_.load(), "busy");
      if (mode == kOdd) return OddPage();
      if (mode == kSwallow && Swallows(request)) {
        ++swallowed_;
        return Dropped();
      }
      return Broken();
    });
  }
  ~Outage() {
    LetAllGo();
    service_->SetInterceptor(nullptr);
  }
  Outage(const Outage&) = delete;
  Outage& operator=(const Outage&) = delete;

  void Cut() { mode_ = kCut; }
  // The network drops what is sent on the connections it carries: each
  // request hit that |only| accepts (every one when null) arrives and is
  // never answered, its connection silent until the client closes it (past
  // the outage too); the others break off as in a cut, as new connections
  // through such a network do.
  void Swallow(std::function<bool(const fake::FakeRequest&)> only = nullptr) {
    {
      std::lock_guard<std::mutex> lock(hold_mutex_);
      swallow_only_ = std::move(only);
    }
    mode_ = kSwallow;
  }
  void Refuse(int status) {
    status_ = status;
    mode_ = kRefuse;
  }
  // Every request hit is answered "200" with a page not the service's.
  void AnswerOddly() { mode_ = kOdd; }
  void Restore() {
    mode_ = kNone;
    LetAllGo();
  }
  // From now on each request hit waits at the service until LetOneGo: a test
  // sees a try arrive before its failure can start the next pause, so time
  // it moves on never brings a second try meanwhile.
  void HoldEachHit() {
    std::lock_guard<std::mutex> lock(hold_mutex_);
    holding_ = true;
  }
  // Lets the earliest held request (or the next to come) have its answer.
  void LetOneGo() {
    std::lock_guard<std::mutex> lock(hold_mutex_);
    ++let_go_;
    released_.notify_all();
  }
  // Stops holding and lets every held request go (before the service stops).
  void LetAllGo() {
    std::lock_guard<std::mutex> lock(hold_mutex_);
    holding_ = false;
    released_.notify_all();
  }
  // Requests the outage answered.
  int hit() const { return hit_.load(); }
  // Of those, the ones it swallowed.
  int swallowed() const { return swallowed_.load(); }

 private:
  enum Mode { kNone, kCut, kRefuse, kSwallow, kOdd };

  bool Swallows(const fake::FakeRequest& request) {
    std::lock_guard<std::mutex> lock(hold_mutex_);
    return !swallow_only_ || swallow_only_(request);
  }

  void WaitWhileHeld() {
    std::unique_lock<std::mutex> lock(hold_mutex_);
    if (!holding_) return;
    const int64_t turn = held_++;
    released_.wait(lock, [&] { return !holding_ || turn < let_go_; });
  }

  fake::FakeService* service_;
  std::function<bool(const fake::FakeRequest&)> hits_;
  std::atomic<int> mode_{kNone};
  std::atomic<int> status_{503};
  std::atomic<int> hit_{0};
  std::atomic<int> swallowed_{0};
  std::function<bool(const fake::FakeRequest&)> swallow_only_;  // under hold_mutex_
  std::mutex hold_mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  int64_t held_ = 0;
  int64_t let_go_ = 0;
};

// A way an outage fails the requests it hits, for the tables of cases.
struct OutageKind {
  const char* name;
  std::function<void(Outage*)> begin;
};

// The service answers every request hit with an error of its own: the
// connection carries an answer, only not a good one.
inline const OutageKind kServiceErrorKinds[] = {
    {"500", [](Outage* outage) { outage->Refuse(500); }},
    {"503", [](Outage* outage) { outage->Refuse(503); }},
    {"an odd 200", [](Outage* outage) { outage->AnswerOddly(); }},
};
// Those, and every connection breaking off before its answer.
inline std::vector<OutageKind> ServiceErrorAndResetKinds() {
  std::vector<OutageKind> kinds(std::begin(kServiceErrorKinds), std::end(kServiceErrorKinds));
  kinds.push_back({"resets", [](Outage* outage) { outage->Cut(); }});
  return kinds;
}

// Requests lost on silent connections stay lost however long a test takes:
// no limit of their own ends them (a stall of an hour, no low-speed limit,
// no deadline), only what the program does at the service's return. The
// data layer's network runs.
inline void KeepLostRequestsUntilTheReturn() {
  base::WaitableEvent done(true, false);
  ASSERT_TRUE(Transfer::GetIOThreadProxy()->PostTask(FROM_HERE, [&done]() {
    net::URLRequestContext* context = Transfer::GetRequestContext();
    context->set_stall_timeout(base::TimeDelta::FromSeconds(3600));
    for (net::TransferKind kind : {net::MESSAGE_TRANSFER, net::BULK_TRANSFER}) {
      context->set_low_speed_limit(kind, net::LowSpeedLimit());
      context->set_transfer_pace(kind, net::TransferPace());
    }
    done.Signal();
  }));
  done.Wait();
}

// The clock the transfers' deadlines run on in a test (null: the real one).
inline std::atomic<base::ManualRetryClock*>& DeadlineTestClock() {
  static std::atomic<base::ManualRetryClock*> clock{nullptr};
  return clock;
}
inline base::TimeTicks DeadlineTestNow() {
  base::ManualRetryClock* clock = DeadlineTestClock().load();
  // Never the null time: a deadline started at 0 would look unset.
  return base::TimeTicks::FromInternalValue(((clock ? clock->now_ms() : 0) + 1) * 1000);
}
// From now on the transfers' deadlines run on |clock|, moved by the test
// (null: on the real clock again). Set it while no request runs.
inline void DeadlinesOn(base::ManualRetryClock* clock) {
  DeadlineTestClock() = clock;
  net::SetDeadlineClockForTesting(clock ? &DeadlineTestNow : nullptr);
}

// The transfers' deadlines on |clock| for this object's life: a fixture's
// member declared after its clock, made before its data layer starts and
// ended once it stopped.
class DeadlinesOnClock {
 public:
  explicit DeadlinesOnClock(base::ManualRetryClock* clock) { DeadlinesOn(clock); }
  ~DeadlinesOnClock() { DeadlinesOn(nullptr); }
  DeadlinesOnClock(const DeadlinesOnClock&) = delete;
  DeadlinesOnClock& operator=(const DeadlinesOnClock&) = delete;
};

// A data-layer fixture (|Fixture|, a UI loop test) whose transfers'
// deadlines, the probe's few seconds among them, run on its retry clock:
// from its data layer's start on, back on the real clock once it stopped.
template <class Fixture>
class DeadlinesOnRetryClock : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    DeadlinesOn(this->retry_clock_.get());
  }
  void TearDown() override {
    Fixture::TearDown();
    DeadlinesOn(nullptr);
  }
};

// Expects each pause from |pauses[first]| on to be longer than the one before
// while the one before is short of the cap (|cap_ms|, the default policy's
// when 0); at the cap only the jitter moves them, either way.
inline void ExpectPausesGrowUpToTheCap(const std::vector<int64_t>& pauses, size_t first = 1,
                                       int64_t cap_ms = 0) {
  const base::BackoffPolicy policy;
  const double cap_floor = (cap_ms ? cap_ms : policy.max_delay_ms) * (1.0 - policy.jitter);
  for (size_t i = first; i < pauses.size(); ++i) {
    if (pauses[i - 1] < cap_floor) {
      EXPECT_GT(pauses[i], pauses[i - 1]) << i;
    }
  }
}

}  // namespace outage_test

#endif  // TESTS_OUTAGES_OUTAGE_H_
