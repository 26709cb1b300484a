// A job's loading on its way while the queue changes under it: the photo is
// cancelled, its album's jobs are cleared, the queue is paused, the account
// logs out or the album's answer comes before the loading ends. Each case is
// held in order on the Worker: the loading is started and the change made in
// one task, so the loading always ends after the change.

#include <string>
#include <vector>

#include "base/logging.h"
#include "base/waitable_event.h"
#include "core/transfer/collection_importer.h"
#include "core/transfer/photo_import_job.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using Brindle::PhotoImportJob;
using Brindle::PhotoUploadJob;

const UniqueID kHeadAlbum(1201, 7);
const UniqueID kAlbum(1202, 77);
const UniqueID kFace(5, 5);

class InitNoticeTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kHeadAlbum, "旧", false, kFace);
    cache_.AddCollection(kAlbum, "旅行", false, kFace);
    upload_->set_part_size(65536);
  }

  // Queues a photo of the head's album, then one of another album, and
  // waits until the paused queue has loaded both ahead.
  void QueueTwoPaused() {
    importer()->Pause();
    Append(kHeadAlbum, {WriteFile("a.jpg", image_test::MakeJpeg(200, 160, 61))});
    Append(kAlbum, {WriteFile("b.jpg", image_test::MakeJpeg(208, 160, 62))});
    RunUntil([]() {
      return ReadOnWorker<bool>([]() {
        return importer()->import_job_count() == 0 && importer()->upload_job_count() == 2 &&
               !importer()->loading() && importer()->active_count() == 2;
      });
    });
    RunPending();
    ASSERT_EQ(2, recorder_.Count(Heard::PHOTO_IMPORTED));
    first_ = ImportedId(0);
    second_ = ImportedId(1);
  }

  // On the Worker: the head's album is known to be gone and the queue goes
  // on, which loads its head again and posts the head's notice; |change|
  // runs before that notice.
  void ContinueThen(const std::function<void()>& change) {
    OnWorker([this, &change]() {
      head_ = importer()->upload_jobs().front();
      ASSERT_EQ(first_, head_->upload()->photo_id());
      head_->collection_importer()->MarkGone();
      importer()->AsynContinue();
      change();
    });
    OnWorker([]() {});  // the notice has run
  }

  int HeardOf(const UniqueID& photo, Heard::Kind kind, int32 value = -1) const {
    int count = 0;
    for (const Heard& heard : recorder_.Of(kind)) {
      if (heard.photo == photo && (value < 0 || heard.value == value)) ++count;
    }
    return count;
  }

  UniqueID first_;
  UniqueID second_;
  scoped_refptr<PhotoImportJob> head_;
};

enum Change { CANCEL_PHOTO, CLEAR_ALBUM, PAUSE, ALBUM_SETTLED_GONE };

struct ChangeCase {
  const char* name;
  Change change;
};

class InitNoticeChangeTest : public InitNoticeTest,
                             public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(InitNoticeChangeTest, NoticeAfterTheChangeKeepsTheQueueRight) {
  QueueTwoPaused();
  const int checks = logging::GetCheckFailureCount();
  const Change change = GetParam().change;
  const bool fails = change == PAUSE || change == ALBUM_SETTLED_GONE;
  ContinueThen([this, change]() {
    switch (change) {
      case CANCEL_PHOTO: importer()->AsynCancelPhoto(kHeadAlbum, first_); break;
      case CLEAR_ALBUM: importer()->AsynCancelImportCollection(kHeadAlbum); break;
      case PAUSE: importer()->AsynPause(); break;
      case ALBUM_SETTLED_GONE:
        // The album's answer ends the head before its loading does.
        importer()->OnCollectionComplected(kHeadAlbum, nullptr, false);
        break;
    }
  });
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
  if (change == PAUSE) importer()->Continue();

  // The other photo goes up; nothing is left started or loading.
  RunUntil([this]() { return HeardOf(second_, Heard::UPLOAD_STATUS, Brindle::UPLOAD_DONE) == 1; });
  WaitUntilQueueEmpty();
  EXPECT_TRUE(upload_->Complete(second_.ToBytes()));
  EXPECT_EQ(0, ReadOnWorker<int32>([]() { return importer()->active_count(); }));
  EXPECT_FALSE(ReadOnWorker<bool>([]() { return importer()->loading(); }));
  EXPECT_EQ(checks, logging::GetCheckFailureCount());

  // The head's photo: cancelled is cancelled; otherwise it fails once with
  // the album gone and waits among the failed.
  EXPECT_FALSE(upload_->Complete(first_.ToBytes()));
  if (fails) {
    EXPECT_EQ(1, HeardOf(first_, Heard::UPLOAD_ERROR, error_code::ALBUM_GONE));
    EXPECT_EQ(0, HeardOf(first_, Heard::UPLOAD_STATUS, Brindle::UPLOAD_CANCELLED));
    EXPECT_EQ(1u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
  } else {
    EXPECT_EQ(0, HeardOf(first_, Heard::UPLOAD_ERROR));
    EXPECT_EQ(1, HeardOf(first_, Heard::UPLOAD_STATUS, Brindle::UPLOAD_CANCELLED));
    EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
    EXPECT_FALSE(cache_.HasPhoto(first_));
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, InitNoticeChangeTest,
                         ::testing::Values(ChangeCase{"CancelPhoto", CANCEL_PHOTO},
                                           ChangeCase{"ClearAlbum", CLEAR_ALBUM},
                                           ChangeCase{"Pause", PAUSE},
                                           ChangeCase{"AlbumSettledGone", ALBUM_SETTLED_GONE}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(InitNoticeTest, NoticeAfterLogOutStartsNothing) {
  QueueTwoPaused();
  const int checks = logging::GetCheckFailureCount();
  ContinueThen([]() {
    base::WaitableEvent final_done(true, false);
    importer()->AsynFinal(&final_done);
  });
  OnWorker([this]() {
    // Nothing was started again once logged out.
    EXPECT_TRUE(head_->upload()->cancelled());
    EXPECT_FALSE(head_->upload()->init_started());
    EXPECT_EQ(0u, importer()->failed_job_count());
    for (const auto& job : importer()->upload_jobs()) {
      EXPECT_TRUE(job->upload()->cancelled()) << job->upload()->photo_id();
      EXPECT_EQ(0u, job->upload()->running_requests()) << job->upload()->photo_id();
    }
  });
  RunPending();
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
}

TEST_F(InitNoticeTest, AlbumAnswerDuringTheHeadsLoadingWaitsForIt) {
  QueueTwoPaused();
  const int checks = logging::GetCheckFailureCount();
  // Every request the head starts, and whether it was loading then.
  int head_requests = 0;
  int while_loading = 0;
  PhotoUploadJob::SetUploadRequestHookForTesting(
      [this, &head_requests, &while_loading](const UniqueID& photo) {
        if (!(photo == first_)) return;
        ++head_requests;
        if (head_->upload()->init_started()) ++while_loading;
      });
  OnWorker([this]() {
    head_ = importer()->upload_jobs().front();
    // The head asked for its album; the answer comes while the queue goes
    // on and the head is loaded again (its file may have changed).
    head_->collection_importer()->EnsureCollection();
    importer()->AsynContinue();
    EXPECT_TRUE(head_->upload()->init_started());
  });
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 2; });
  WaitUntilQueueEmpty();
  PhotoUploadJob::SetUploadRequestHookForTesting(nullptr);

  EXPECT_EQ(0, while_loading);
  EXPECT_GT(head_requests, 0);
  EXPECT_EQ(1, HeardOf(first_, Heard::UPLOAD_STATUS, Brindle::UPLOAD_DONE));
  std::string original, on_disk;
  ASSERT_TRUE(upload_->Original(first_.ToBytes(), &original));
  ASSERT_TRUE(file_util::ReadFileToString(files_dir_.Append("a.jpg"), &on_disk));
  EXPECT_TRUE(original == on_disk);
  EXPECT_TRUE(upload_->Complete(second_.ToBytes()));
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
}

}  // namespace
}  // namespace upload_test
