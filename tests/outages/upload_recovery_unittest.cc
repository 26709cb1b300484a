// Uploads through an outage: the photo being sent waits with growing pauses
// instead of failing, the queue behind it waits, and everything arrives once
// when the network comes back, without a click. Only a refusal of the
// request itself uses the photo's few tries.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/image/test_images.h"
#include "tests/outages/outage.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using outage_test::Outage;

const UniqueID kAlbum(3001, 9);

class UploadRecoveryTest : public outage_test::DeadlinesOnRetryClock<UploadTest> {
 protected:
  void SetUp() override {
    outage_test::DeadlinesOnRetryClock<UploadTest>::SetUp();
    cache_.AddCollection(kAlbum, "断网", false, UniqueID(5, 5));
    // Only the photo uploads meet the outage.
    outage_ = std::make_unique<Outage>(&service_, [](const fake::FakeRequest& request) {
      return request.path.rfind("photo/", 0) == 0;
    });
  }
  void TearDown() override {
    service_.Stop();
    outage_.reset();
    outage_test::DeadlinesOnRetryClock<UploadTest>::TearDown();
  }

  // |count| photos imported into the paused queue (files named after
  // |prefix|, the first |width| pixels wide); their files.
  std::vector<FilePath> ImportPaused(int count, const std::string& prefix = "o", int width = 64) {
    importer()->Pause();
    std::vector<FilePath> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(
          WriteFile(prefix + std::to_string(i) + ".jpg", image_test::MakeJpeg(width + i, 48, 60)));
    }
    const int completed = recorder_.Count(Heard::IMPORT_COMPLETED);
    Append(kAlbum, files);
    RunUntil([&]() { return recorder_.Count(Heard::IMPORT_COMPLETED) > completed; });
    return files;
  }

  // The retry clock lets |rounds| pauses pass, each followed by the tries it
  // brings (the outage answers them).
  void LetRoundsPass(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      const size_t asked = retry_clock_->requested_delays().size();
      // No probe is on its way while time moves: the test's clock would end it.
      RunUntil([]() { return !Brindle::ServiceAnswers::ProbeOnItsWay(); });
      ASSERT_EQ(1u, retry_clock_->pending());
      retry_clock_->AdvanceToNext();
      RunUntil([&]() { return retry_clock_->requested_delays().size() > asked; });
    }
  }

  size_t QueuedJobs() {
    return ReadOnWorker<size_t>([]() { return importer()->upload_job_count(); });
  }

  std::unique_ptr<Outage> outage_;
};

TEST_F(UploadRecoveryTest, ThirtyUploadsThroughAnOutageArriveOnceWithoutAClick) {
  const int kPhotos = 30;
  std::vector<FilePath> files = ImportPaused(kPhotos);
  outage_->Cut();
  importer()->Continue();
  RunUntil([&]() { return recorder_.uploads_waiting; });

  // The outage lasts forty pauses (over two minutes): the photo being sent
  // waits, tried again every few seconds at most, nothing fails, the other
  // photos wait their turn.
  LetRoundsPass(40);
  const std::vector<int64> pauses = retry_clock_->requested_delays();
  ASSERT_EQ(41u, pauses.size());
  outage_test::ExpectPausesGrowUpToTheCap(pauses, 1, Brindle::NetworkRetry::kTroubleMaxPauseMs);
  EXPECT_GT(retry_clock_->now_ms(), 120000);
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(static_cast<size_t>(kPhotos), QueuedJobs());
  EXPECT_TRUE(recorder_.uploads_waiting);
  EXPECT_TRUE(upload_->PhotoIds().empty());

  // The network comes back: the waiting photo goes at its next try, the
  // rest follow.
  outage_->Restore();
  RunUntilCountIsWithRetries([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, kPhotos);
  WaitUntilQueueEmpty();
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_FALSE(recorder_.uploads_waiting);
  ASSERT_EQ(static_cast<size_t>(kPhotos), upload_->PhotoIds().size());
  for (int i = 0; i < kPhotos; ++i) ExpectHeldOnce(ImportedId(static_cast<size_t>(i)), files[i]);
}

// The service refuses a photo's data (a 4xx, or an error status carrying
// one of its codes of refusal): the photo spends its few tries, each after
// a longer pause than the one before, then fails with the service's error;
// refused fewer times, it goes without a word. The photo behind it goes
// either way.
TEST_F(UploadRecoveryTest, RefusedDataSpendsAFewTriesAtGrowingPauses) {
  using fake::UploadFault;
  struct Case {
    const char* name;
    int status;
    const char* body;
    int times;  // -1: every time
  };
  const Case cases[] = {
      {"400 every time", 400, "bad part", -1},
      {"a 500 with a code of refusal every time", 500, "113", -1},
      {"refused three times, then taken", 400, "bad part", 3},
  };
  size_t imported = 0;
  int done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FilePath> files =
        ImportPaused(2, "r" + std::to_string(imported), 64 + static_cast<int>(imported));
    const UniqueID head = ImportedId(imported);
    // The service holds the head's copies already: only its one part goes,
    // so that no other success starts its count of tries again.
    Protobuf::UploadStatus held;
    held.set_thumbnailstauts(true);
    held.set_displaystatus(true);
    held.set_partsize(65536);
    held.set_partcount(1);
    held.add_originalstatus(0);
    held.add_originalstatus(0);
    held.set_encryptkey("");
    upload_->SetNextStatus(head.ToBytes(), held.SerializePartialAsString());
    UploadFault fault;
    fault.request = fake::UploadRequest::kOriginal;
    fault.action = UploadFault::kStatus;
    fault.status = c.status;
    fault.body = c.body;
    fault.times = c.times;
    fault.photo = head.ToBytes();
    upload_->AddFault(fault);
    const size_t asked = retry_clock_->requested_delays().size();
    const int errors = recorder_.Count(Heard::UPLOAD_ERROR);
    const bool fails = c.times < 0;
    importer()->Continue();
    RunUntilWithRetries(
        [&]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == done + (fails ? 1 : 2); });
    WaitUntilQueueEmpty();
    const int tries = fails ? Brindle::kMaxRetries + 1 : c.times + 1;
    EXPECT_EQ(static_cast<size_t>(tries),
              service_.RequestsFor("photo/original/" + head.ToHexString()).size());
    const std::vector<int64> all = retry_clock_->requested_delays();
    const std::vector<int64> pauses(all.begin() + asked, all.end());
    ASSERT_EQ(static_cast<size_t>(tries - 1), pauses.size());
    outage_test::ExpectPausesGrowUpToTheCap(pauses);
    if (fails) {
      ASSERT_EQ(errors + 1, recorder_.Count(Heard::UPLOAD_ERROR));
      const Heard failure = recorder_.Of(Heard::UPLOAD_ERROR).back();
      EXPECT_EQ(head, failure.photo);
      EXPECT_EQ(error_code::SERVER_ERROR, failure.value);
      EXPECT_FALSE(upload_->Complete(head.ToBytes()));
    } else {
      EXPECT_EQ(errors, recorder_.Count(Heard::UPLOAD_ERROR));
      // Its original arrived whole (its copies the service said it held).
      std::string original, on_disk;
      ASSERT_TRUE(upload_->Original(head.ToBytes(), &original));
      ASSERT_TRUE(file_util::ReadFileToString(files[0], &on_disk));
      EXPECT_TRUE(original == on_disk);
    }
    ExpectHeldOnce(ImportedId(imported + 1), files[1]);
    done += fails ? 1 : 2;
    imported += 2;
  }
}

// The service refuses the photo's requests themselves (a 4xx answer): the
// photo fails at once with the service's error (the same request would be
// refused again) and the next photo takes its turn; tried again by hand once
// the service takes them, it goes.
TEST_F(UploadRecoveryTest, APhotoThatUsedItsTriesFailsAndGoesWhenTriedAgain) {
  ImportPaused(2);
  const UniqueID first = ImportedId(0);
  outage_->Refuse(400);
  importer()->Continue();
  // The second photo goes at once and may be refused in the same round.
  RunUntilWithRetries([&]() { return recorder_.Count(Heard::UPLOAD_ERROR) >= 1; });
  const Heard failure = recorder_.Of(Heard::UPLOAD_ERROR)[0];
  EXPECT_EQ(first, failure.photo);
  EXPECT_EQ(error_code::SERVER_ERROR, failure.value);
  // The first try alone, without a pause.
  EXPECT_EQ(1u, service_.RequestsFor("photo/metadata/" + first.ToHexString()).size());
  EXPECT_EQ(0, retry_clock_->now_ms());

  // The second photo is refused in its turn; the service takes it once it
  // is tried again.
  RunUntilCountIsWithRetries([&] { return recorder_.Count(Heard::UPLOAD_ERROR); }, 2);
  outage_->Restore();
  importer()->RetryUploadPhoto(kAlbum, ImportedId(1));
  RunUntilCountIsWithRetries([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, 1);
  EXPECT_TRUE(upload_->Complete(ImportedId(1).ToBytes()));
  EXPECT_FALSE(upload_->Complete(first.ToBytes()));

  importer()->RetryUploadPhoto(kAlbum, first);
  RunUntilCountIsWithRetries([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, 2);
  WaitUntilQueueEmpty();
  EXPECT_TRUE(upload_->Complete(first.ToBytes()));
  EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
}

}  // namespace
}  // namespace upload_test
