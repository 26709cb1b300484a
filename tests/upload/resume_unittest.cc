// Interrupted uploads always complete on resume, with the service's copy
// byte-identical to the file and no part the service holds sent twice.

#include <random>
#include <string>
#include <vector>

#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {
using image_test::MakeJpeg;

const UniqueID kAlbum(2001, 9);

class ResumeTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "恢复", false, UniqueID(5, 5));
    upload_->set_part_size(16384);
  }

  // A photo of many parts: a JPEG with noise, so that it compresses badly.
  std::string NoisyJpeg(int seed) {
    std::string jpeg = MakeJpeg(600, 400, 98);
    std::mt19937 random(seed);
    std::string tail(150000 + seed * 1000, '\0');
    for (char& c : tail) c = static_cast<char>(random());
    // Bytes after the end of the image are part of the file, not the image.
    return jpeg + tail;
  }

  void ExpectHeldOnceAndIdentical(const UniqueID& photo, const std::string& bytes) {
    std::string original;
    ASSERT_TRUE(upload_->Original(photo.ToBytes(), &original));
    EXPECT_TRUE(original == bytes);
    fake::FakeUpload held;
    ASSERT_TRUE(upload_->Upload(photo.ToBytes(), &held));
    for (const auto& sends : held.part_sends) EXPECT_EQ(1, sends.second) << "part " << sends.first;
    EXPECT_EQ(1, held.thumbnail_sends);
    EXPECT_EQ(1, held.display_sends);
  }
};

TEST_F(ResumeTest, DroppedConnectionsMidPartAreRetried) {
  std::mt19937 random(7);
  for (int i = 0; i < 6; ++i) {
    fake::UploadFault drop;
    drop.request = fake::UploadRequest::kOriginal;
    drop.action = fake::UploadFault::kDrop;
    drop.skip = static_cast<int>(random() % 8);
    drop.times = 1 + static_cast<int>(random() % 3);
    upload_->AddFault(drop);
  }
  std::string bytes = NoisyJpeg(1);
  FilePath file = WriteFile("drop.jpg", bytes);
  Append(kAlbum, {file});
  // The pauses before the parts are sent again pass at once.
  RunUntilWithRetries([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  ExpectHeldOnceAndIdentical(ImportedId(0), bytes);
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
}

// The program stops while a part is on its way (the service holds what
// arrived before), starts again and rebuilds its queue from the cache.
TEST_F(ResumeTest, RestartMidUploadResumesFromWhatTheServiceHolds) {
  std::mt19937 random(20261214);
  const int kCases = 4;
  std::vector<std::pair<UniqueID, std::string> > photos;
  for (int round = 0; round < kCases; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = NoisyJpeg(round + 2);
    FilePath file = WriteFile("r" + std::to_string(round) + ".jpg", bytes);
    fake::UploadFault stall;
    stall.request = fake::UploadRequest::kOriginal;
    stall.action = fake::UploadFault::kStall;
    stall.skip = static_cast<int>(random() % 9);
    upload_->AddFault(stall);
    const size_t imported_before = recorder_.Of(Heard::PHOTO_IMPORTED).size();
    Append(kAlbum, {file});
    ASSERT_TRUE(service_.WaitForHangingCount(static_cast<size_t>(round + 1)));
    RunUntil([this, imported_before]() {
      return recorder_.Of(Heard::PHOTO_IMPORTED).size() > imported_before;
    });
    const UniqueID photo = recorder_.Of(Heard::PHOTO_IMPORTED).back().photo;
    photos.push_back(std::make_pair(photo, bytes));
    // "Kill" the program: the data layer goes down mid-part.
    Restart();
    upload_->ClearFaults();
    ASSERT_EQ(1u, cache_.UploadRows().size());
    OnWorker([]() { importer()->LoadUploadList(); });
    RunUntil([this, photo]() {
      return upload_->Complete(photo.ToBytes()) && cache_.UploadRows().empty();
    });
    WaitUntilQueueEmpty();
    ExpectHeldOnceAndIdentical(photo, bytes);
  }
  for (const auto& photo : photos) EXPECT_TRUE(upload_->Complete(photo.first.ToBytes()));
}

}  // namespace
}  // namespace upload_test
