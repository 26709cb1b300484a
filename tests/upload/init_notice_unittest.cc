// A job's "loaded" notice on its way while the queue changes under it: the
// photo is cancelled, its album's jobs are cleared, the queue is paused or
// the account logs out before the notice runs. Each case is held in order
// on the Worker: the notice is posted and the change made in one task, so
// the notice always runs after the change.

#include <string>
#include <vector>

#include "base/logging.h"
#include "base/waitable_event.h"
#include "core/CollectionImporter.h"
#include "core/PhotoImportJob.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using Brindle::PhotoImportJob;

const UniqueID kDoomed(1201, 7);
const UniqueID kAlbum(1202, 77);
const UniqueID kFace(5, 5);

class InitNoticeTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kDoomed, "旧", false, kFace);
    cache_.AddCollection(kAlbum, "旅行", false, kFace);
    upload_->set_part_size(65536);
  }

  // Queues a photo of the doomed album, then one of a live album, and waits
  // until the paused queue has loaded both ahead.
  void QueueTwoPaused() {
    importer()->Pause();
    Append(kDoomed, {WriteFile("a.jpg", image_test::MakeJpeg(200, 160, 61))});
    Append(kAlbum, {WriteFile("b.jpg", image_test::MakeJpeg(208, 160, 62))});
    RunUntil([]() {
      return ReadOnWorker<bool>([]() {
        return importer()->import_job_count() == 0 && importer()->upload_job_count() == 2 &&
               !importer()->loading() && importer()->active_count() == 2;
      });
    });
    RunPending();
    ASSERT_EQ(2, recorder_.Count(Heard::PHOTO_IMPORTED));
    doomed_ = ImportedId(0);
    live_ = ImportedId(1);
  }

  // On the Worker: the doomed album is known to be gone and the queue goes
  // on, which loads its head again and posts the head's notice; |change|
  // runs before that notice.
  void ContinueThen(const std::function<void()>& change) {
    OnWorker([this, &change]() {
      head_ = importer()->upload_jobs().front();
      ASSERT_EQ(doomed_, head_->photo_id());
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

  UniqueID doomed_;
  UniqueID live_;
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
      case CANCEL_PHOTO:
        importer()->AsynCancelPhoto(kDoomed, doomed_);
        break;
      case CLEAR_ALBUM:
        importer()->AsynCancelImportCollection(kDoomed);
        break;
      case PAUSE:
        importer()->AsynPause();
        break;
      case ALBUM_SETTLED_GONE:
        // The album's answer ends the head before its loading does.
        importer()->OnCollectionComplected(kDoomed, nullptr, false);
        break;
    }
  });
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
  if (change == PAUSE) importer()->Continue();

  // The other photo goes up; nothing is left started or loading.
  RunUntil([this]() { return HeardOf(live_, Heard::UPLOAD_STATUS, Brindle::UPLOAD_DONE) == 1; });
  WaitUntilQueueEmpty();
  EXPECT_TRUE(upload_->Complete(live_.ToBytes()));
  EXPECT_EQ(0, ReadOnWorker<int32>([]() { return importer()->active_count(); }));
  EXPECT_FALSE(ReadOnWorker<bool>([]() { return importer()->loading(); }));
  EXPECT_EQ(checks, logging::GetCheckFailureCount());

  // The doomed photo: cancelled is cancelled; otherwise it fails once with
  // the album gone and waits among the failed.
  EXPECT_FALSE(upload_->Complete(doomed_.ToBytes()));
  if (fails) {
    EXPECT_EQ(1, HeardOf(doomed_, Heard::UPLOAD_ERROR, error_code::ALBUM_GONE));
    EXPECT_EQ(0, HeardOf(doomed_, Heard::UPLOAD_STATUS, Brindle::UPLOAD_CANCELLED));
    EXPECT_EQ(1u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
  } else {
    EXPECT_EQ(0, HeardOf(doomed_, Heard::UPLOAD_ERROR));
    EXPECT_EQ(1, HeardOf(doomed_, Heard::UPLOAD_STATUS, Brindle::UPLOAD_CANCELLED));
    EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
    EXPECT_FALSE(cache_.HasPhoto(doomed_));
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
    EXPECT_TRUE(head_->cancelled());
    EXPECT_FALSE(head_->init_started());
    EXPECT_EQ(0u, importer()->failed_job_count());
    for (const auto& job : importer()->upload_jobs()) {
      EXPECT_TRUE(job->cancelled()) << job->photo_id();
      EXPECT_EQ(0u, job->running_requests()) << job->photo_id();
    }
  });
  RunPending();
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
}

}  // namespace
}  // namespace upload_test
