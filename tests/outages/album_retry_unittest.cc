// An album made during an import that the service will not create yet: the
// queue asks for it again after growing pauses, at once when the network
// comes back after a cut, and its photos go once it exists.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Net/url_request_status.h"
#include "core/network_retry.h"
#include "tests/image/test_images.h"
#include "tests/outages/outage.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using outage_test::Outage;

const UniqueID kFresh(4711, 5);

class AlbumRetryTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kFresh, "新建", true);
    // Only the creation of the album meets the outage.
    outage_ = std::make_unique<Outage>(
        &service_, [](const fake::FakeRequest& request) { return request.path == "album"; });
  }
  void TearDown() override {
    service_.Stop();
    outage_.reset();
    UploadTest::TearDown();
  }

  void AppendPhotos(int count) {
    std::vector<FilePath> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(
          WriteFile("a" + std::to_string(i) + ".jpg", image_test::MakeJpeg(64 + i, 48, 60)));
    }
    Append(kFresh, files);
  }

  size_t QueuedJobs() {
    return ReadOnWorker<size_t>([]() { return importer()->upload_job_count(); });
  }

  std::unique_ptr<Outage> outage_;
};

// The service refuses the album for six rounds: each pause is longer than
// the one before, nothing fails, the photos say that the service refuses,
// stay queued and go once the album is made.
TEST_F(AlbumRetryTest, ARefusedAlbumIsAskedForAgainAfterGrowingPauses) {
  outage_->Refuse(500);
  AppendPhotos(2);
  RunUntil([&]() { return outage_->hit() == 1 && retry_clock_->pending() == 1; });
  EXPECT_TRUE(recorder_.uploads_waiting);
  // The album's photos say that the service refuses, once.
  RunUntil([&]() { return recorder_.CountStatus(Brindle::UPLOAD_ALBUM_REFUSED) == 2; });
  for (int round = 2; round <= 6; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(1u, retry_clock_->pending());
    retry_clock_->AdvanceToNext();
    RunUntil([&]() { return outage_->hit() == round && retry_clock_->pending() == 1; });
  }
  const std::vector<int64> pauses = retry_clock_->requested_delays();
  ASSERT_EQ(6u, pauses.size());
  for (size_t i = 1; i < pauses.size(); ++i) EXPECT_GT(pauses[i], pauses[i - 1]) << i;
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(2u, QueuedJobs());
  EXPECT_TRUE(upload_->PhotoIds().empty());

  outage_->Restore();
  RunUntilWithRetries([&]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 2; });
  WaitUntilQueueEmpty();
  EXPECT_EQ(1u, upload_->Collections().count(kFresh.ToBytes()));
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_FALSE(recorder_.uploads_waiting);
  EXPECT_EQ(2, recorder_.CountStatus(Brindle::UPLOAD_ALBUM_REFUSED));
  EXPECT_EQ(2, recorder_.CountStatus(Brindle::UPLOAD_QUEUED));
}

// Cut off, the queue waits its pause, but an answer of the service to any
// other request says the network is back: the album is asked for at once.
TEST_F(AlbumRetryTest, AfterACutAnAnswerOfTheServiceAsksForTheAlbumAtOnce) {
  outage_->Cut();
  AppendPhotos(2);
  RunUntil([&]() { return outage_->hit() == 1 && retry_clock_->pending() == 1; });
  // A task on the Worker after the failure's: the queue waits by then.
  EXPECT_TRUE(ReadOnWorker<bool>([]() { return importer()->waiting_for_retry(); }));
  outage_->Restore();
  Brindle::ServiceAnswers::NoteRequestEnded(200, net::URLRequestStatus());
  RunUntil([&]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 2; });
  WaitUntilQueueEmpty();
  // No time passed on the retry clock.
  EXPECT_EQ(0, retry_clock_->now_ms());
  EXPECT_EQ(1u, upload_->Collections().count(kFresh.ToBytes()));
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  // A cut is no refusal: the photos only wait.
  EXPECT_EQ(0, recorder_.CountStatus(Brindle::UPLOAD_ALBUM_REFUSED));
}

}  // namespace
}  // namespace upload_test
