// Export downloads that the network or the service's errors broke off are
// fetched again after a growing pause (or as soon as the service answers
// again) instead of being given up at once, however long that lasts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/network_retry.h"
#include "core/net/url_request_status.h"
#include "tests/export/export_test_util.h"

namespace export_test {
namespace {

using Brindle::EXPORT_DOWNLOADING;
using Brindle::EXPORT_FAILED;
using Brindle::EXPORT_QUEUED;
using Brindle::EXPORT_SAVED;
using Brindle::ServiceAnswers;
using FetchEnd = Brindle::PhotoExportSource::FetchEnd;

const net::URLRequestStatus kBrokeOff(net::URLRequestStatus::FAILED, -100);
const net::URLRequestStatus kSuccess;

class WaitingRecorder : public Brindle::DataEventObserver {
 public:
  void OnExportsWaiting(bool now) override { waiting.push_back(now); }
  std::vector<bool> waiting;
};

class ExportRetryTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    Brindle::EventNotification::GetInstance()->AddObserver(&waits_);
  }
  void TearDown() override {
    Brindle::EventNotification::GetInstance()->RemoveObserver(&waits_);
    ExportTest::TearDown();
  }

  int OriginalRequests(const UniqueID& photo) {
    int count = 0;
    for (const UniqueID& asked : source_.original_requests()) count += asked == photo;
    return count;
  }

  WaitingRecorder waits_;
};

// The network broke the fetch off while nothing answered: the photo waits
// (no "not written" look, the next photo not started), is asked again after
// the pause, and a little after the service's next answer, sooner than its
// pause, it is asked again and saved.
TEST_F(ExportRetryTest, AnOriginalTheNetworkBrokeOffIsFetchedAgain) {
  const UniqueID cut(301, 1), next(302, 1);
  source_.AddPhoto(cut, "cut.jpg", "");
  source_.SetFetchEnd(cut, FetchEnd::kNetworkDown);
  source_.AddPhoto(next, "next.jpg", JpegBytes("n"));

  exporter_->ExportPhotosToFolder(Ids({cut, next}), out_);
  Drain();
  EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING}), recorder_.StatusesOf(cut));
  EXPECT_EQ(0, OriginalRequests(next));
  EXPECT_EQ(std::vector<bool>{true}, waits_.waiting);

  // Still down at the next try: it waits longer.
  ASSERT_EQ(1, retry_clock_->AdvanceToNext());
  Drain();
  EXPECT_EQ(2, OriginalRequests(cut));
  const std::vector<int64> pauses = retry_clock_->requested_delays();
  ASSERT_EQ(2u, pauses.size());
  EXPECT_GT(pauses[1], pauses[0]);

  // The service answers another request: the photo is asked a second
  // later, not at once and not only after its pause.
  source_.AddPhoto(cut, "cut.jpg", JpegBytes("c"));
  ServiceAnswers::NoteRequestEnded(200, kSuccess);
  Drain();
  EXPECT_EQ(2, OriginalRequests(cut));
  retry_clock_->Advance(1000);
  Drain();
  Drain();
  EXPECT_LT(1000, pauses[1]);
  EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_SAVED}),
            recorder_.StatusesOf(cut));
  EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_SAVED}),
            recorder_.StatusesOf(next));
  EXPECT_EQ(JpegBytes("c"), Read(out_.Append("cut.jpg")));
  EXPECT_EQ(JpegBytes("n"), Read(out_.Append("next.jpg")));
  EXPECT_EQ((std::vector<bool>{true, false}), waits_.waiting);
}

// A cut network, a fetch of its own that keeps breaking off while others are
// answered, or a service that answers errors: the photo waits for as long as
// that lasts, tried again after pauses of a few seconds at most (no answer
// elsewhere brings a try sooner than its pause), and arrives within those
// few seconds of its end. The service answering that it has no original is
// not asked again at all: that photo fails (its row stays, the export goes
// on).
TEST_F(ExportRetryTest, OnlyFailuresWhileTheServiceAnswersUseTheTries) {
  struct Case {
    const char* name;
    FetchEnd end;
    bool others_answered;  // other requests are answered throughout
    int requests;          // of the original, in the end (-1: as many as an hour brings)
    bool fails;
  };
  const Case cases[] = {
      {"nothing answers for an hour", FetchEnd::kNetworkDown, false, -1, false},
      {"only this fetch breaks off for an hour", FetchEnd::kNetworkDown, true, -1, false},
      {"the service answers errors for an hour", FetchEnd::kServiceBusy, true, -1, false},
      {"the service's answer", FetchEnd::kAnswered, false, 1, true},
  };
  const int64 kHourMs = 3600 * 1000;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    const UniqueID lost(400 + n, 1), next(500 + n, 1);
    source_.AddPhoto(lost, "lost.jpg", "");
    source_.SetFetchEnd(lost, c.end);
    source_.AddPhoto(next, "next.jpg", JpegBytes("n"));
    source_.set_hold_originals(true);
    exporter_->ExportPhotosToFolder(Ids({lost, next}), out_.Append("f" + std::to_string(n)));
    Drain();
    // Answers of other requests come while the fetch is on its way.
    if (c.others_answered) ServiceAnswers::NoteRequestEnded(200, kSuccess);
    source_.set_hold_originals(false);
    OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(lost)); });
    Drain();
    const int64 start = retry_clock_->now_ms();
    int64 last_try = start;
    for (int round = 0; retry_clock_->now_ms() - start <= kHourMs && retry_clock_->pending() > 0;
         ++round) {
      const int before = OriginalRequests(lost);
      if (c.others_answered) {
        ServiceAnswers::NoteRequestEnded(200, kSuccess);
        Drain();
        // An answer elsewhere brings no try.
        EXPECT_EQ(before, OriginalRequests(lost));
      }
      const std::vector<int64> pauses = retry_clock_->requested_delays();
      retry_clock_->AdvanceToNext();
      Drain();
      if (OriginalRequests(lost) > before) {
        // Two tries are never closer than the pause asked for in between,
        // nor further apart than a few seconds.
        EXPECT_GE(retry_clock_->now_ms() - last_try, pauses.back()) << round;
        EXPECT_LE(pauses.back(), Brindle::NetworkRetry::kTroubleMaxPauseMs) << round;
        last_try = retry_clock_->now_ms();
      }
    }
    if (c.requests >= 0) {
      EXPECT_EQ(c.requests, OriginalRequests(lost));
    } else {
      EXPECT_LT(60, OriginalRequests(lost));
    }
    if (c.fails) {
      EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_FAILED}),
                recorder_.StatusesOf(lost));
      EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_SAVED}),
                recorder_.StatusesOf(next));
    } else {
      // An hour and more later it still waits, and the next photo with it.
      EXPECT_GT(retry_clock_->now_ms() - start, kHourMs);
      EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING}),
                recorder_.StatusesOf(lost));
      EXPECT_EQ(std::vector<int32>{EXPORT_QUEUED}, recorder_.StatusesOf(next));
      // The network is back: it arrives with no click, within a few
      // seconds.
      source_.AddPhoto(lost, "lost.jpg", JpegBytes("l"));
      ServiceAnswers::NoteRequestEnded(200, kSuccess);
      Drain();
      retry_clock_->Advance(Brindle::NetworkRetry::kTroubleMaxPauseMs);
      Drain();
      Drain();
      EXPECT_EQ(JpegBytes("l"), Read(out_.Append("f" + std::to_string(n)).Append("lost.jpg")));
      EXPECT_EQ(JpegBytes("n"), Read(out_.Append("f" + std::to_string(n)).Append("next.jpg")));
    }
  }
}

}  // namespace
}  // namespace export_test
