// Retries after a growing pause, and the answers of the service that end a
// wait at once.

#include "core/net/network_retry.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/http_response_headers.h"
#include "core/net/reply_collector.h"
#include "core/net/url_request_status.h"
#include "core/net/ws_client.h"
#include "tests/common/ui_loop_test.h"
#include "tests/outages/outage.h"

namespace outage_test {
namespace {

using Brindle::NetworkRetry;
using Brindle::ServiceAnswers;

const net::URLRequestStatus kSuccess;
const net::URLRequestStatus kBrokeOff(net::URLRequestStatus::FAILED, -100);
const net::URLRequestStatus kCancelled(net::URLRequestStatus::CANCELED, -3);

class NetworkRetryTest : public data_layer_test::UILoopTest {};

// Each failure in a row waits about twice as long as the one before, up to a
// minute; a success starts the pauses again from a second.
TEST_F(NetworkRetryTest, PausesGrowAndASuccessStartsThemAgain) {
  NetworkRetry retry;
  int runs = 0;
  std::vector<int64> pauses;
  for (int i = 0; i < 9; ++i) {
    pauses.push_back(retry.Schedule(
        FROM_HERE, [&runs]() { ++runs; }, false));
    EXPECT_TRUE(retry.waiting());
    // Nothing runs before its time.
    retry_clock_->Advance(pauses.back() - 1);
    RunPending();
    EXPECT_EQ(i, runs);
    retry_clock_->Advance(1);
    RunPending();
    EXPECT_EQ(i + 1, runs);
    EXPECT_FALSE(retry.waiting());
  }
  const int64 base[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
  for (size_t i = 0; i < pauses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(pauses[i], base[i] * 8 / 10);
    EXPECT_LE(pauses[i], base[i] * 12 / 10);
  }
  EXPECT_EQ(9, retry.failures());
  retry.Reset();
  const int64 after_success = retry.Schedule(
      FROM_HERE, []() {}, false);
  EXPECT_GE(after_success, 800);
  EXPECT_LE(after_success, 1200);
}

// A waiting retry runs once at most, and never after it was cancelled,
// replaced or its owner went.
TEST_F(NetworkRetryTest, AWaitingRetryRunsOnceOrNever) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<NetworkRetry>*, int*)> then;
    int runs;
  };
  const Case cases[] = {
      {"left alone", [](std::unique_ptr<NetworkRetry>*, int*) {}, 1},
      {"cancelled", [](std::unique_ptr<NetworkRetry>* retry, int*) { (*retry)->Cancel(); }, 0},
      {"owner gone", [](std::unique_ptr<NetworkRetry>* retry, int*) { retry->reset(); }, 0},
      {"replaced",
       [](std::unique_ptr<NetworkRetry>* retry, int* runs) {
         (*retry)->Schedule(
             FROM_HERE, [runs]() { *runs += 10; }, false);
       },
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto retry = std::make_unique<NetworkRetry>();
    int runs = 0;
    retry->Schedule(
        FROM_HERE, [&runs]() { ++runs; }, true);
    c.then(&retry, &runs);
    // Both ways out come: the time, and an answer of the service.
    retry_clock_->RunAll();
    ServiceAnswers::NoteRequestEnded(200, kSuccess);
    RunPending();
    EXPECT_EQ(c.runs, runs);
  }
}

// Only an answer of the service ends a wait early, and only a wait that
// asked for it; a failure at the network level marks the network down.
TEST_F(NetworkRetryTest, AnAnswerEndsTheWaitOfANetworkFailure) {
  struct Case {
    const char* name;
    bool wake_on_answer;
    int status_code;
    net::URLRequestStatus status;
    bool runs_at_once;
    bool network_down;
  };
  const Case cases[] = {
      {"answer", true, 200, kSuccess, true, false},
      {"a refusal is an answer", true, 404, kSuccess, true, false},
      {"busy is none", true, 503, kSuccess, false, true},
      {"broken off", true, 200, kBrokeOff, false, true},
      {"cancelled tells nothing", true, 0, kCancelled, false, true},
      {"not asked to wake", false, 200, kSuccess, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceAnswers::NoteRequestEnded(0, kBrokeOff);
    EXPECT_TRUE(ServiceAnswers::NetworkDown());
    NetworkRetry retry;
    int runs = 0;
    retry.Schedule(
        FROM_HERE, [&runs]() { ++runs; }, c.wake_on_answer);
    ServiceAnswers::NoteRequestEnded(c.status_code, c.status);
    RunPending();
    EXPECT_EQ(c.runs_at_once ? 1 : 0, runs);
    EXPECT_EQ(c.network_down, ServiceAnswers::NetworkDown());
    retry_clock_->RunAll();
    RunPending();
    // Whichever way came first, the retry ran once.
    EXPECT_EQ(1, runs);
  }
}

// A probe that cannot even be made gets no answer: the network is taken for
// cut. Counts the probes asked for.
class NoProbe {
 public:
  NoProbe() {
    Brindle::ServiceAnswers::StartProbing([this]() {
      ++made;
      return scoped_refptr<Transfer::WSClient>();
    });
  }
  ~NoProbe() { Brindle::ServiceAnswers::StopProbing(); }
  int made = 0;
};

// A retry that outlasts an outage: while the probe finds the service
// unreachable its time does not run it, however long; the network's return
// runs it at once, and the failure is forgiven (no try used).
TEST_F(NetworkRetryTest, AnOutageUsesNoTriesAndTheReturnRunsTheRetry) {
  NoProbe probe;
  ServiceAnswers::NoteRequestEnded(0, kBrokeOff);
  NetworkRetry retry;
  int runs = 0;
  const int64 pause = retry.ScheduleThroughOutage(
      FROM_HERE, [&runs]() { ++runs; }, true);
  RunPending();
  EXPECT_GE(probe.made, 1);
  EXPECT_TRUE(ServiceAnswers::ServiceUnreachable());
  EXPECT_EQ(1, retry.tries());

  // An hour passes, a minute at a time: nothing runs, probes keep asking.
  for (int minute = 0; minute < 60; ++minute) {
    retry_clock_->Advance(minute == 0 ? pause : 60000);
    RunPending();
  }
  EXPECT_EQ(0, runs);
  EXPECT_GT(probe.made, 20);
  EXPECT_TRUE(retry.waiting());

  ServiceAnswers::NoteRequestEnded(200, kSuccess);
  RunPending();
  EXPECT_EQ(1, runs);
  EXPECT_EQ(0, retry.tries());
  EXPECT_FALSE(retry.waiting());
  // Nothing waits on the network: no probe is due any more.
  EXPECT_FALSE(ServiceAnswers::NextProbeWaits());
  EXPECT_EQ(0u, retry_clock_->pending());
}

// Failures while the service answers are tries, each after its whole pause:
// an answer to another request brings none sooner (a network that is only
// in doubt has not come back), nor does a failure the service answered as
// busy wait for the network.
TEST_F(NetworkRetryTest, WhileTheServiceAnswersATryWaitsItsWholePause) {
  struct Case {
    const char* name;
    bool at_network_level;
  };
  const Case cases[] = {{"broke off", true}, {"busy", false}};
  NoProbe probe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.at_network_level) ServiceAnswers::NoteRequestEnded(0, kBrokeOff);
    NetworkRetry retry;
    int runs = 0;
    for (int tried = 1; tried <= 3; ++tried) {
      const int64 pause = retry.ScheduleThroughOutage(
          FROM_HERE, [&runs]() { ++runs; }, c.at_network_level);
      // The service answers the rest, again and again.
      for (int i = 0; i < 3; ++i) ServiceAnswers::NoteRequestEnded(200, kSuccess);
      RunPending();
      retry_clock_->Advance(pause - 1);
      RunPending();
      EXPECT_EQ(tried - 1, runs);
      retry_clock_->Advance(1);
      RunPending();
      EXPECT_EQ(tried, runs);
      EXPECT_EQ(tried, retry.tries());
    }
  }
}

// Work that waits for any answer (a picture asked again) is woken by the
// next answer of whatever request, and while it waits with the network in
// doubt the service is probed; with nothing waiting, or the network known to
// answer, no probe goes.
TEST_F(NetworkRetryTest, AWaitForAnAnswerIsProbedForAndWokenByAnyAnswer) {
  NoProbe probe;
  ServiceAnswers::NoteRequestEnded(0, kBrokeOff);
  RunPending();
  EXPECT_EQ(0, probe.made);
  int woken = 0;
  ASSERT_TRUE(ServiceAnswers::WaitForAnswer(FROM_HERE, [&woken]() { ++woken; }));
  RunPending();
  EXPECT_EQ(1, probe.made);
  EXPECT_TRUE(ServiceAnswers::NextProbeWaits());
  ServiceAnswers::NoteRequestEnded(404, kSuccess);
  RunPending();
  EXPECT_EQ(1, woken);

  // The network answers: a new wait sends no probe.
  ASSERT_TRUE(ServiceAnswers::WaitForAnswer(FROM_HERE, [&woken]() { ++woken; }));
  RunPending();
  EXPECT_EQ(1, probe.made);
  ServiceAnswers::NoteRequestEnded(200, kSuccess);
  RunPending();
  EXPECT_EQ(2, woken);
}

// A service that answers errors is waited out like a cut network: its error
// finds it out (without a probe, at once), the wait uses no try, and the
// first good answer runs it at once; the wait tells what it is for. A
// refusal of the request itself is a try and waits its whole pause.
TEST_F(NetworkRetryTest, ServiceErrorsAreWaitedOutAndOnlyRefusalsAreTries) {
  using Brindle::FailureKind;
  using Brindle::WaitReason;
  struct Case {
    const char* name;
    int status_code;  // -1: a reply that makes no sense
    net::URLRequestStatus status;
    FailureKind kind;
    WaitReason trouble;  // the service's state after the failure
    WaitReason reason;   // what the wait is for
    bool runs_at_answer;
    int tries;
  };
  const Case cases[] = {
      {"broken off", 0, kBrokeOff, FailureKind::kNetwork, WaitReason::kNetwork,
       WaitReason::kNetwork, true, 0},
      {"500", 500, kSuccess, FailureKind::kServiceErrors, WaitReason::kServiceErrors,
       WaitReason::kServiceErrors, true, 0},
      {"503", 503, kSuccess, FailureKind::kServiceErrors, WaitReason::kServiceErrors,
       WaitReason::kServiceErrors, true, 0},
      {"no sense", -1, kSuccess, FailureKind::kServiceErrors, WaitReason::kServiceErrors,
       WaitReason::kServiceErrors, true, 0},
      {"refused", 400, kSuccess, FailureKind::kRefused, WaitReason::kNone,
       WaitReason::kServiceErrors, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceAnswers::ResetForTesting();
    if (c.status_code < 0)
      ServiceAnswers::NoteOddReply();
    else
      ServiceAnswers::NoteRequestEnded(c.status_code, c.status);
    EXPECT_EQ(c.trouble, ServiceAnswers::Trouble());
    NetworkRetry retry;
    int runs = 0;
    retry.ScheduleThroughTrouble(
        FROM_HERE, [&runs]() { ++runs; }, c.kind);
    EXPECT_EQ(c.tries, retry.tries());
    EXPECT_EQ(c.reason, retry.reason());
    ServiceAnswers::NoteRequestEnded(200, kSuccess);
    RunPending();
    EXPECT_EQ(c.runs_at_answer ? 1 : 0, runs);
    EXPECT_EQ(WaitReason::kNone, ServiceAnswers::Trouble());
    retry_clock_->RunAll();
    RunPending();
    EXPECT_EQ(1, runs);
    EXPECT_EQ(WaitReason::kNone, retry.reason());
  }
}

// An error answer whose body carries one of the service's own codes of
// refusal is the service's word on that request: a refusal, and an answer
// that wakes what waits, not trouble of the service; only a code the client
// knows counts, and only a 404 or the code for a target that does not exist
// says the item is gone.
TEST_F(NetworkRetryTest, AnErrorAnswerCarryingACodeOfRefusalIsNoServiceTrouble) {
  using Brindle::FailureKind;
  using Brindle::WaitReason;
  struct Ends : public Brindle::ReplyCollector::Owner {
    void OnReplyCompleted(Brindle::ReplyCollector*) override {}
  } owner;
  struct Case {
    const char* name;
    int status_code;
    std::string body;
    FailureKind kind;
    int refusal;
    bool gone;
  };
  const Case cases[] = {
      {"500 without a body", 500, "", FailureKind::kServiceErrors, 0, false},
      {"500 with a page", 500, "<html>oops</html>", FailureKind::kServiceErrors, 0, false},
      {"500 with the code of no room", 500, "126", FailureKind::kRefused, 126, false},
      {"500 with the code of a target gone", 500, "127", FailureKind::kRefused, 127, true},
      {"503 with another code, spaced", 503, " 113\r\n", FailureKind::kRefused, 113, false},
      {"500 with the code of success", 500, "0", FailureKind::kServiceErrors, 0, false},
      {"500 with a number no code", 500, "99", FailureKind::kServiceErrors, 0, false},
      {"500 with a code and more", 500, "127x", FailureKind::kServiceErrors, 0, false},
      {"404", 404, "no such album", FailureKind::kRefused, 0, true},
      {"400 with a code", 400, "127", FailureKind::kRefused, 127, true},
      {"200 with a code", 200, "127", FailureKind::kNone, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceAnswers::ResetForTesting();
    int woken = 0;
    ASSERT_TRUE(ServiceAnswers::WaitForAnswer(FROM_HERE, [&woken]() { ++woken; }));
    const uint64 answers = ServiceAnswers::AnswerCount();
    scoped_refptr<Brindle::ReplyCollector> reply(new Brindle::ReplyCollector(&owner));
    reply->KeepBody();
    reply->StartForTesting(nullptr);
    Transfer::ResourceResponseInfo head;
    head.headers =
        new net::HttpResponseHeaders("HTTP/1.1 " + std::to_string(c.status_code) + " X", {});
    reply->OnReceivedResponse(head);
    if (!c.body.empty()) reply->OnReceivedData(c.body.data(), static_cast<int32>(c.body.size()));
    reply->OnCompletedRequest(kSuccess, std::string(), base::Time());
    RunPending();
    EXPECT_EQ(c.kind, Brindle::KindOfFailure(*reply));
    EXPECT_EQ(c.refusal, Brindle::RefusalCode(*reply));
    EXPECT_EQ(c.gone, Brindle::RefusedAsGone(*reply));
    // The service answered, unless the error was its own trouble.
    const bool trouble = c.kind == FailureKind::kServiceErrors;
    EXPECT_EQ(trouble ? WaitReason::kServiceErrors : WaitReason::kNone, ServiceAnswers::Trouble());
    EXPECT_EQ(trouble ? 0 : 1, woken);
    EXPECT_EQ(answers + (trouble ? 0 : 1), ServiceAnswers::AnswerCount());
  }
  // A transfer that broke off carries no refusal, whatever came before.
  scoped_refptr<Brindle::ReplyCollector> reply(new Brindle::ReplyCollector(&owner));
  reply->KeepBody();
  reply->StartForTesting(nullptr);
  Transfer::ResourceResponseInfo head;
  head.headers = new net::HttpResponseHeaders("HTTP/1.1 500 X", {});
  reply->OnReceivedResponse(head);
  reply->OnReceivedData("127", 3);
  reply->OnCompletedRequest(kBrokeOff, std::string(), base::Time());
  EXPECT_EQ(FailureKind::kNetwork, Brindle::KindOfFailure(*reply));
  EXPECT_EQ(0, Brindle::RefusalCode(*reply));
  EXPECT_FALSE(Brindle::RefusedAsGone(*reply));
}

// However long the trouble lasts, its pauses grow to a few seconds and stay
// there, and no try is used; refusals count their tries and their pauses
// grow on to the backoff's cap.
TEST_F(NetworkRetryTest, TroublePausesStayShortAndRefusalPausesGrow) {
  using Brindle::FailureKind;
  NetworkRetry trouble;
  NetworkRetry refusals;
  std::vector<int64> trouble_pauses, refusal_pauses;
  for (int i = 0; i < 12; ++i) {
    trouble_pauses.push_back(trouble.ScheduleThroughTrouble(
        FROM_HERE, []() {}, i % 2 ? FailureKind::kServiceErrors : FailureKind::kNetwork));
    refusal_pauses.push_back(refusals.ScheduleThroughTrouble(
        FROM_HERE, []() {}, FailureKind::kRefused));
  }
  EXPECT_EQ(0, trouble.tries());
  EXPECT_EQ(12, refusals.tries());
  ExpectPausesGrowUpToTheCap(trouble_pauses, 1, NetworkRetry::kTroubleMaxPauseMs);
  for (int64 pause : trouble_pauses) EXPECT_LE(pause, NetworkRetry::kTroubleMaxPauseMs);
  ExpectPausesGrowUpToTheCap(refusal_pauses);
  EXPECT_GT(refusal_pauses.back(), 40000);
}

// Work called off on its way neither waits on the test clock nor runs.
TEST_F(NetworkRetryTest, WorkCalledOffNoLongerWaits) {
  struct Case {
    const char* name;
    bool called_off_before_due;
    bool called_off_after_posted;
    int runs;
  };
  const Case cases[] = {
      {"kept", false, false, 1},
      {"called off before its time", true, false, 0},
      {"called off on its way", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto alive = std::make_shared<int>(0);
    int runs = 0;
    ASSERT_TRUE(base::RetryClock::PostAfterWhile(
        FROM_HERE, [&runs]() { ++runs; }, 1000, alive));
    EXPECT_EQ(1u, retry_clock_->pending());
    if (c.called_off_before_due) {
      alive.reset();
      EXPECT_EQ(0u, retry_clock_->pending());
    }
    retry_clock_->Advance(1000);
    if (c.called_off_after_posted) alive.reset();
    RunPending();
    EXPECT_EQ(c.runs, runs);
    EXPECT_EQ(0u, retry_clock_->pending());
  }
}

}  // namespace
}  // namespace outage_test
