// Exports through outages, against the loopback fake service: a cut of
// minutes or of an hour uses none of a photo's tries, and every queued photo
// arrives byte for byte once the network is back, with no click; when only
// the export's own fetches break while other requests are answered, its
// tries go with growing pauses (an answer elsewhere never brings one
// sooner), the photo fails after them, and 全部开始 brings it.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transfer/photo_exporter.h"
#include "tests/export/export_world_test.h"
#include "tests/outages/outage.h"

namespace library_test {
namespace {

using outage_test::Outage;

class ExportOutageTest : public ExportWorldTest {
 protected:
  void TearDown() override {
    if (outage_) outage_->LetAllGo();
    service_.Stop();
    outage_.reset();
    ExportWorldTest::TearDown();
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

  void ExpectExported(const std::vector<fake::FakePhoto>& photos) {
    for (const fake::FakePhoto& photo : photos) EXPECT_TRUE(Exported(photo));
  }

  std::unique_ptr<Outage> outage_;
};

TEST_F(ExportOutageTest, QueuedExportsArriveAfterACutOfMinutesOrAnHour) {
  struct Case {
    const char* what;
    int64 cut_ms;
  } cases[] = {{"seven minutes", 7 * 60 * 1000}, {"an hour", 60 * 60 * 1000}};
  int64 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<fake::FakePhoto> photos = AddPhotos({n + 11, n + 12, n + 13});
    n += 10;
    outage_ = std::make_unique<Outage>(&service_);
    outage_->Cut();
    const int saved = hub_.ExportCount(Brindle::EXPORT_SAVED);
    Brindle::PhotoExporter::GetInstance()->ExportPhotosToFolder(IdList({n + 1, n + 2, n + 3}),
                                                                out_);
    RunUntil([&] { return hub_.exports_waiting; });

    const int64 start = retry_clock_->now_ms();
    while (retry_clock_->now_ms() - start < c.cut_ms) NextTry(photos);
    // Nothing failed; the first photo waits, the others wait their turn.
    EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
    EXPECT_EQ(saved, hub_.ExportCount(Brindle::EXPORT_SAVED));
    EXPECT_LT(5u, OriginalRequests(n + 1));
    EXPECT_EQ(0u, OriginalRequests(n + 2));
    EXPECT_TRUE(hub_.exports_waiting);

    outage_->Restore();
    RunUntilWithRetries([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED) == saved + 3; });
    EXPECT_FALSE(hub_.exports_waiting);
    EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
    ExpectExported(photos);
    outage_.reset();
  }
}

TEST_F(ExportOutageTest, WhenOnlyTheExportsFetchesBreakItsTriesGoWithPauses) {
  const std::vector<fake::FakePhoto> photos = AddPhotos({21, 22});
  outage_ = std::make_unique<Outage>(&service_, [](const fake::FakeRequest& request) {
    return request.path.rfind("photo/oringal/", 0) == 0;
  });
  outage_->Cut();
  outage_->HoldEachHit();
  Brindle::PhotoExporter::GetInstance()->ExportPhotosToFolder(IdList({21, 22}), out_);
  RunUntil([&] { return OriginalRequests(21) == 1; });
  outage_->LetOneGo();
  RunUntil([&] { return hub_.exports_waiting && retry_clock_->pending() > 0; });

  // Each round another request is answered (a thumbnail the pages ask
  // for), then the pause passes.
  int rounds = 0;
  while (hub_.ExportCount(Brindle::EXPORT_FAILED) == 0 && rounds < 40) {
    ++rounds;
    const size_t before = OriginalRequests(21);
    DataRecorder::Log log;
    CachePhoto(-1, 900 + rounds);
    provider()->GetPhotoThumbnails(IdList({900 + rounds}), RecordEachInto(&log));
    RunUntil([&] { return !log.runs.empty(); });
    Settle();
    EXPECT_EQ(before, OriginalRequests(21)) << "an answer elsewhere brought a try";
    NextTry(photos, /*held=*/true);
  }
  // The first failure came before any other answer, as when the network is
  // down, and used no try; the tries went after it.
  EXPECT_EQ(static_cast<size_t>(Brindle::PhotoExportJob::kMaxFetchRetries + 2),
            OriginalRequests(21));
  EXPECT_EQ((std::vector<int32>{Brindle::EXPORT_QUEUED, Brindle::EXPORT_DOWNLOADING,
                                Brindle::EXPORT_FAILED}),
            hub_.export_statuses[Id(21)]);
  const std::vector<int64> pauses = retry_clock_->requested_delays();
  outage_test::ExpectPausesGrowUpToTheCap(pauses, 2);

  // The network is back: the next photo goes, and 全部开始 brings the one
  // that failed.
  outage_->Restore();
  RunUntilWithRetries([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED) == 1; });
  Brindle::PhotoExporter::GetInstance()->Continue();
  RunUntil([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED) == 2; });
  ExpectExported(photos);
}

}  // namespace
}  // namespace library_test
