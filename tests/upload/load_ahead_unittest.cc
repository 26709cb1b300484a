// The upload queue loads ahead in queue order: a photo queued again for a
// retry behind the photo being sent is loaded before a file imported after
// it. The photo being sent is held by the fake service mid-way, so the
// order is seen in a settled queue, not raced.

#include <string>
#include <vector>

#include "core/PhotoImportJob.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

const UniqueID kAlbum(1101, 77);
const UniqueID kFace(5, 5);

class LoadAheadTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "旅行", false, kFace);
    upload_->set_part_size(65536);
  }

  std::vector<FilePath> Jpeg(const std::string& name, int seed) {
    return {WriteFile(name + ".jpg", image_test::MakeJpeg(200 + 8 * seed, 160, 60 + seed))};
  }

  // The queue as the Worker holds it: each job's photo and whether it was
  // started (loading, loaded or sending).
  std::vector<std::pair<UniqueID, bool>> Queue() {
    std::vector<std::pair<UniqueID, bool>> queue;
    OnWorker([&queue]() {
      for (const auto& job : importer()->upload_jobs())
        queue.emplace_back(job->photo_id(), job->queue_started());
    });
    return queue;
  }
};

TEST_F(LoadAheadTest, RetriedPhotoIsLoadedBeforeAFileImportedAfterIt) {
  // The first photo fails and waits in the failed list.
  fake::UploadFault fault;
  fault.request = fake::UploadRequest::kThumbnail;
  fault.status = 404;
  upload_->AddFault(fault);
  Append(kAlbum, Jpeg("retried", 1));
  RunUntil([this]() { return recorder_.Count(Heard::UPLOAD_ERROR) == 1; });
  WaitUntilQueueEmpty();
  const UniqueID retried = ImportedId(0);
  ASSERT_EQ(retried, recorder_.Of(Heard::UPLOAD_ERROR)[0].photo);

  // The next photo is being sent and is held there.
  upload_->HoldNext(fake::UploadRequest::kMetadata);
  Append(kAlbum, Jpeg("sending", 2));
  ASSERT_TRUE(upload_->WaitForHeld(1));
  RunUntil([this]() { return recorder_.Count(Heard::PHOTO_IMPORTED) == 2; });
  const UniqueID sending = ImportedId(1);

  // The failed photo is queued again behind it, then one more file is
  // imported.
  importer()->RetryUploadPhoto(kAlbum, retried);
  Append(kAlbum, Jpeg("later", 3));
  RunUntil([this]() { return recorder_.Count(Heard::PHOTO_IMPORTED) == 3; });
  const UniqueID later = ImportedId(2);
  RunUntil([]() {
    return ReadOnWorker<bool>([]() {
      return importer()->import_job_count() == 0 && !importer()->loading();
    });
  });

  // Loaded in queue order: the retried photo is not passed over (it would
  // wait unstarted behind the head while the later file took the slot).
  const std::vector<std::pair<UniqueID, bool>> expected = {
      {sending, true}, {retried, true}, {later, true}};
  EXPECT_EQ(expected, Queue());
  EXPECT_EQ(3, ReadOnWorker<int32>([]() { return importer()->active_count(); }));

  // Let go: all three go up, in queue order.
  upload_->ReleaseHeld();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 3; });
  WaitUntilQueueEmpty();
  std::vector<UniqueID> done;
  for (const Heard& heard : recorder_.heard) {
    if (heard.kind == Heard::UPLOAD_STATUS && heard.value == Brindle::UPLOAD_DONE)
      done.push_back(heard.photo);
  }
  EXPECT_EQ((std::vector<UniqueID>{sending, retried, later}), done);
  for (const UniqueID& photo : done) EXPECT_TRUE(upload_->Complete(photo.ToBytes())) << photo;
}

}  // namespace
}  // namespace upload_test
