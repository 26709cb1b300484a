// Retries after a growing pause, and the answers of the service that end a
// wait at once.

#include "core/network_retry.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/Net/url_request_status.h"
#include "tests/common/ui_loop_test.h"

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

}  // namespace
}  // namespace outage_test
