// Export downloads that the network broke off are fetched again after a
// growing pause (or as soon as the service answers again) instead of being
// given up at once.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Net/url_request_status.h"
#include "core/network_retry.h"
#include "tests/export/export_test_util.h"

namespace export_test {
namespace {

using Brindle::EXPORT_DOWNLOADING;
using Brindle::EXPORT_FAILED;
using Brindle::EXPORT_QUEUED;
using Brindle::EXPORT_SAVED;
using Brindle::ServiceAnswers;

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

// The network is down when the original does not come: the photo waits (no
// "not written" look, the next photo not started), is asked again after the
// pause, and is saved at once when the service answers again.
TEST_F(ExportRetryTest, AnOriginalTheNetworkBrokeOffIsFetchedAgain) {
  const UniqueID cut(301, 1), next(302, 1);
  source_.AddPhoto(cut, "cut.jpg", "");
  source_.AddPhoto(next, "next.jpg", JpegBytes("n"));
  ServiceAnswers::NoteRequestEnded(0, kBrokeOff);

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

  // The service answers another request: the photo is asked at once.
  source_.AddPhoto(cut, "cut.jpg", JpegBytes("c"));
  const int64 now = retry_clock_->now_ms();
  ServiceAnswers::NoteRequestEnded(200, kSuccess);
  Drain();
  Drain();
  EXPECT_EQ(now, retry_clock_->now_ms());
  EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_SAVED}),
            recorder_.StatusesOf(cut));
  EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_SAVED}),
            recorder_.StatusesOf(next));
  EXPECT_EQ(JpegBytes("c"), Read(out_.Append("cut.jpg")));
  EXPECT_EQ(JpegBytes("n"), Read(out_.Append("next.jpg")));
  EXPECT_EQ((std::vector<bool>{true, false}), waits_.waiting);
}

// A photo whose tries are used while the network stays down ends as a photo
// that failed: its row stays, shown failed, and the export goes on; the service
// answering that it has no original is not asked again at all.
TEST_F(ExportRetryTest, TriesEndOrAnAnswerIsTakenAsItIs) {
  struct Case {
    const char* name;
    bool network_down;
    int requests;
  };
  const Case cases[] = {{"network stays down", true, 11}, {"the service's answer", false, 1}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    const UniqueID lost(400 + n, 1), next(500 + n, 1);
    source_.AddPhoto(lost, "lost.jpg", "");
    source_.AddPhoto(next, "next.jpg", JpegBytes("n"));
    if (c.network_down)
      ServiceAnswers::NoteRequestEnded(0, kBrokeOff);
    else
      ServiceAnswers::NoteRequestEnded(404, kSuccess);
    exporter_->ExportPhotosToFolder(Ids({lost, next}), out_.Append("f" + std::to_string(n)));
    Drain();
    for (int round = 0; round < 20 && retry_clock_->pending() > 0; ++round) {
      retry_clock_->AdvanceToNext();
      Drain();
    }
    EXPECT_EQ(c.requests, OriginalRequests(lost));
    EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_FAILED}),
              recorder_.StatusesOf(lost));
    EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_SAVED}),
              recorder_.StatusesOf(next));
  }
}

}  // namespace
}  // namespace export_test
