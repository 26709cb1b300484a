// Exports through outages, against the loopback fake service: a cut of
// minutes or of an hour, or a service that answers errors as long, uses none
// of a photo's tries and tries nothing while the probe finds it out, and
// every queued photo arrives byte for byte within seconds of the service's
// return, with no click; when only the export's own fetches break or meet
// errors while other requests are answered, they are tried again at pauses
// of a few seconds at most (an answer elsewhere never brings one sooner),
// and the photo arrives at its first try after.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/network_retry.h"
#include "core/transfer/photo_exporter.h"
#include "tests/export/export_world_test.h"
#include "tests/outages/outage.h"

namespace library_test {
namespace {

using outage_test::Outage;

class ExportOutageTest : public outage_test::DeadlinesOnRetryClock<ExportWorldTest> {
 protected:
  void TearDown() override {
    if (outage_) outage_->LetAllGo();
    service_.Stop();
    outage_.reset();
    outage_test::DeadlinesOnRetryClock<ExportWorldTest>::TearDown();
  }

  std::vector<fake::FakePhoto> AddPhotos(const std::vector<int64>& ids) {
    std::vector<fake::FakePhoto> photos;
    for (int64 n : ids)
      photos.push_back(AddPhoto(n, image_test::MakeJpeg(300 + static_cast<int>(n), 200)));
    return photos;
  }

  size_t OriginalRequests(int64 n) { return Requests("photo/oringal/", n); }
  size_t AllOriginalRequests(const std::vector<fake::FakePhoto>& photos) {
    size_t count = 0;
    for (const fake::FakePhoto& photo : photos)
      count += OriginalRequests(UniqueID::FromBytes(photo.id).low);
    return count;
  }

  // The next try of a waiting original comes due, is answered by the
  // outage, and the export has taken the answer: its next try waits, or the
  // photo failed.
  // With the outage holding each hit, the try waits at the service until
  // the test has seen it, so time moved on meanwhile brings no second try.
  void NextTry(const std::vector<fake::FakePhoto>& photos, bool held = false) {
    const size_t before = AllOriginalRequests(photos);
    const int failed = hub_.ExportCount(Brindle::EXPORT_FAILED);
    ASSERT_LT(0u, retry_clock_->pending());
    // Time moves on from one waiting retry to the next (a retry that a
    // sooner one made void does nothing) until the try goes out.
    RunUntilWithRetries([&] { return AllOriginalRequests(photos) > before; });
    if (held) outage_->LetOneGo();
    RunUntil([&] {
      return retry_clock_->pending() > 0 || hub_.ExportCount(Brindle::EXPORT_FAILED) > failed;
    });
  }

  // Lets |ms| pass on the test clock while the service is out, a minute at
  // a time; each minute brings the probe then due.
  void LetTimePass(int64 ms) {
    const int64 end = retry_clock_->now_ms() + ms;
    while (retry_clock_->now_ms() < end) {
      RunUntil([] { return Brindle::ServiceAnswers::NextProbeWaits(); });
      retry_clock_->Advance(std::min<int64>(60000, end - retry_clock_->now_ms()));
      Settle();
    }
    RunUntil([] { return Brindle::ServiceAnswers::NextProbeWaits(); });
  }
  // The outage ends: the time on the test clock until |saved| photos are
  // saved, moved on only to the probes due.
  int64 TimeToSave(int saved) {
    outage_->Restore();
    const int64 restored = retry_clock_->now_ms();
    for (;;) {
      RunUntil([&] {
        return hub_.ExportCount(Brindle::EXPORT_SAVED) >= saved ||
               Brindle::ServiceAnswers::NextProbeWaits();
      });
      if (hub_.ExportCount(Brindle::EXPORT_SAVED) >= saved) break;
      retry_clock_->AdvanceToNext();
      Settle();
    }
    return retry_clock_->now_ms() - restored;
  }

  void ExpectExported(const std::vector<fake::FakePhoto>& photos) {
    for (const fake::FakePhoto& photo : photos) EXPECT_TRUE(Exported(photo));
  }

  std::unique_ptr<Outage> outage_;
};

TEST_F(ExportOutageTest, QueuedExportsArriveAfterACutOfMinutesOrAnHour) {
  struct Case {
    const char* what;
    int status;  // 0: the network is cut
    int64 cut_ms;
  } cases[] = {{"a cut of seven minutes", 0, 7 * 60 * 1000},
               {"a cut of an hour", 0, 60 * 60 * 1000},
               {"the service answering 500 for an hour", 500, 60 * 60 * 1000}};
  int64 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<fake::FakePhoto> photos = AddPhotos({n + 11, n + 12, n + 13});
    n += 10;
    outage_ = std::make_unique<Outage>(&service_);
    if (c.status)
      outage_->Refuse(c.status);
    else
      outage_->Cut();
    const int saved = hub_.ExportCount(Brindle::EXPORT_SAVED);
    Brindle::PhotoExporter::GetInstance()->ExportPhotosToFolder(IdList({n + 1, n + 2, n + 3}),
                                                                out_);
    RunUntil([&] { return hub_.exports_waiting; });
    RunUntil([] { return Brindle::ServiceAnswers::ServiceUnreachable(); });

    LetTimePass(c.cut_ms);
    // Nothing failed and nothing more was asked of the service than the
    // probe; the first photo waits, the others wait their turn.
    EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
    EXPECT_EQ(saved, hub_.ExportCount(Brindle::EXPORT_SAVED));
    EXPECT_GE(2u, OriginalRequests(n + 1));
    EXPECT_EQ(0u, OriginalRequests(n + 2));
    // A probe each minute met the outage.
    EXPECT_LE(c.cut_ms / 60000, outage_->hit());
    EXPECT_TRUE(hub_.exports_waiting);
    EXPECT_EQ(c.status ? Brindle::WaitReason::kServiceErrors : Brindle::WaitReason::kNetwork,
              hub_.WaitReasonOf(Brindle::WaitingWork::kExports));

    EXPECT_LE(TimeToSave(saved + 1), 5000);
    RunUntilCountIsWithRetries([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED); }, saved + 3);
    EXPECT_FALSE(hub_.exports_waiting);
    EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
    ExpectExported(photos);
    outage_.reset();
  }
}

// Only the export's fetches break off or meet errors, for ten minutes; each
// round another request is answered (a thumbnail the pages ask for), which
// never brings a try sooner. The tries come at pauses of a few seconds at
// most, the photo never fails, and its first try after the outage goes.
TEST_F(ExportOutageTest, WhenOnlyTheExportsFetchesBreakItsTriesGoWithPauses) {
  struct Case {
    const char* what;
    int status;  // 0: the connection breaks
  } cases[] = {{"reset", 0}, {"answered 500", 500}};
  int64 n = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<fake::FakePhoto> photos = AddPhotos({n + 1, n + 2});
    const int64 first = n + 1;
    const size_t asked_before = retry_clock_->requested_delays().size();
    outage_ = std::make_unique<Outage>(&service_, [](const fake::FakeRequest& request) {
      return request.path.rfind("photo/oringal/", 0) == 0;
    });
    if (c.status)
      outage_->Refuse(c.status);
    else
      outage_->Cut();
    outage_->HoldEachHit();
    const int saved = hub_.ExportCount(Brindle::EXPORT_SAVED);
    Brindle::PhotoExporter::GetInstance()->ExportPhotosToFolder(IdList({n + 1, n + 2}), out_);
    RunUntilCountIs([&] { return OriginalRequests(first); }, 1);
    outage_->LetOneGo();
    RunUntil([&] { return hub_.exports_waiting && retry_clock_->pending() > 0; });

    int rounds = 0;
    const int64 start = retry_clock_->now_ms();
    while (retry_clock_->now_ms() - start < 10 * 60 * 1000 && rounds < 400) {
      ++rounds;
      const size_t before = OriginalRequests(first);
      DataRecorder::Log log;
      CachePhoto(-1, 900 + n * 1000 + rounds);
      provider()->GetPhotoThumbnails(IdList({900 + n * 1000 + rounds}), RecordEachInto(&log));
      RunUntil([&] { return !log.runs.empty(); });
      Settle();
      EXPECT_EQ(before, OriginalRequests(first)) << "an answer elsewhere brought a try";
      NextTry(photos, /*held=*/true);
    }
    EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
    EXPECT_LT(100u, OriginalRequests(first));
    const std::vector<int64> all = retry_clock_->requested_delays();
    const std::vector<int64> pauses(all.begin() + static_cast<std::ptrdiff_t>(asked_before),
                                    all.end());
    for (int64 pause : pauses) EXPECT_LE(pause, Brindle::NetworkRetry::kTroubleMaxPauseMs);

    // The fetches go through again: the photo comes at its next try, the
    // next photo after it.
    outage_->Restore();
    RunUntilCountIsWithRetries([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED); }, saved + 2);
    EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
    ExpectExported(photos);
    outage_.reset();
    n += 10;
  }
}

// The network starts to drop what is sent while the first photo's original
// is being fetched: the request reaches the service and nothing comes back.
// Then it is out for seven minutes (a thumbnail a page asks for breaks, and
// the probe). At its return the lost fetch goes again at once instead of
// waiting for its silent connection to give up: the first photo is saved
// within five seconds, and every photo byte for byte.
TEST_F(ExportOutageTest, AnExportGoesOnAtTheReturnOfANetworkThatDroppedWhatWasSent) {
  outage_test::KeepLostRequestsUntilTheReturn();
  const std::vector<fake::FakePhoto> photos = AddPhotos({41, 42, 43});
  outage_ = std::make_unique<Outage>(&service_);
  outage_->Swallow([](const fake::FakeRequest& request) {
    return request.path.rfind("photo/oringal/", 0) == 0;
  });
  const int saved = hub_.ExportCount(Brindle::EXPORT_SAVED);
  Brindle::PhotoExporter::GetInstance()->ExportPhotosToFolder(IdList({41, 42, 43}), out_);
  ASSERT_TRUE(service_.WaitForHangingCount(1));

  // The page waits for the service; its thumbnail breaks off.
  Brindle::ServiceAnswers::WaitForAnswer(FROM_HERE, [] {});
  DataRecorder::Log log;
  CachePhoto(-1, 949);
  provider()->GetPhotoThumbnails(IdList({949}), RecordEachInto(&log));
  RunUntil([&] { return !log.runs.empty(); });
  RunUntil([] { return Brindle::ServiceAnswers::ServiceUnreachable(); });
  LetTimePass(7 * 60 * 1000);
  EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
  EXPECT_EQ(saved, hub_.ExportCount(Brindle::EXPORT_SAVED));
  EXPECT_EQ(1u, OriginalRequests(41));

  outage_->Restore();
  const int64 restored = retry_clock_->now_ms();
  for (;;) {
    const auto first_saved = [&] { return hub_.ExportCount(Brindle::EXPORT_SAVED) > saved; };
    ASSERT_TRUE(WaitUntil([&] { return first_saved() || retry_clock_->pending() > 0; },
                          std::chrono::minutes(2)))
        << "the export neither went on nor waited on the clock";
    if (first_saved()) break;
    RunUntil([] { return !Brindle::ServiceAnswers::ProbeOnItsWay(); });
    retry_clock_->AdvanceToNext();
    Settle();
  }
  EXPECT_LE(retry_clock_->now_ms() - restored, 5000);
  RunUntilCountIsWithRetries([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED); }, saved + 3);
  EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
  ExpectExported(photos);
  outage_.reset();
}

}  // namespace
}  // namespace library_test
