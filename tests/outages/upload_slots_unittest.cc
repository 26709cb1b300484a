// The requests of the photo being sent share three slots (thumbnail,
// display copy and the parts of the original): a slot that frees goes to
// the next part at once, whichever request held it, so a slow part holds
// up only itself; the final message goes once every part is held.

#include <algorithm>
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

const UniqueID kAlbum(3101, 9);

class UploadSlotsTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "槽位", false, UniqueID(5, 5));
  }
  void TearDown() override {
    Brindle::PhotoUploadJob::SetUploadRequestHookForTesting(nullptr);
    UploadTest::TearDown();
  }

  // The parts of |photo| the service holds.
  size_t PartsHeld(const UniqueID& photo) const {
    fake::FakeUpload held;
    return upload_->Upload(photo.ToBytes(), &held) ? held.parts.size() : 0;
  }
};

TEST_F(UploadSlotsTest, ASlowPartHoldsUpOnlyItself) {
  // Small parts: the photo has many more parts than slots.
  const int kPartSize = 1024;
  upload_->set_part_size(kPartSize);
  const FilePath file = WriteFile("slots.jpg", image_test::MakeJpeg(320, 240, 90));
  int64 file_size = 0;
  ASSERT_TRUE(file_util::GetFileSize(file, &file_size));
  // The enciphered original is padded to whole blocks (a whole one more
  // when the file ends on a block's edge).
  const int64 cipher_size = (file_size / 16 + 1) * 16;
  const size_t parts = static_cast<size_t>((cipher_size + kPartSize - 1) / kPartSize);
  ASSERT_GE(parts, 6u);

  const UniqueID photo = ImportPaused(kAlbum, file);
  // The most requests of the photo in flight at any start.
  static std::atomic<size_t> most{0};
  most = 0;
  Brindle::PhotoUploadJob::SetUploadRequestHookForTesting([](const UniqueID&) {
    const auto& jobs = importer()->upload_jobs();
    if (jobs.empty()) return;
    const size_t running = jobs.front()->upload()->running_requests();
    if (running > most) most = running;
  });
  // The first part to reach the service stays there until the test lets it
  // go (part 0 as a rule; a later one when part 0's request is slower on
  // its way).
  upload_->HoldNext(fake::UploadRequest::kOriginal, photo.ToBytes());
  importer()->Continue();
  ASSERT_TRUE(upload_->WaitForHeld(1));

  // Every other part goes meanwhile, in the slots the copies and the parts
  // before it free; the final message waits for the first part.
  RunUntil([&]() { return PartsHeld(photo) + 1 >= parts; });
  fake::FakeUpload held;
  ASSERT_TRUE(upload_->Upload(photo.ToBytes(), &held));
  EXPECT_EQ(parts - 1, held.parts.size());
  EXPECT_TRUE(held.parts.empty() || held.parts.rbegin()->first < static_cast<int>(parts));
  EXPECT_EQ(1, held.metadata_count);
  EXPECT_EQ(0, recorder_.CountStatus(Brindle::UPLOAD_DONE));

  upload_->ReleaseHeld();
  RunUntil([&]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  WaitUntilQueueEmpty();
  ExpectHeldOnce(photo, file);
  EXPECT_EQ(2, upload_->Upload(photo.ToBytes(), &held) ? held.metadata_count : 0);
  EXPECT_EQ(Brindle::kMaxRunningRequests, most.load());
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
}

}  // namespace
}  // namespace upload_test
