// The import and upload over the program's own photo cache (photo.db and the
// file repository): an interrupted upload resumes after a restart from the
// upload rows the cache kept.

#include <functional>
#include <random>
#include <string>

#include "core/cache/cache_manager.h"
#include "core/context/data_manager_context.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using image_test::MakeJpeg;

const UniqueID kAlbum(3001, 11);

class RealCacheTest : public UploadTest {
 protected:
  RealCacheTest() { use_fake_cache_ = false; }

  // The base SetUp comes first: it creates upload_ and starts the data layer that LogIn and the
  // cache manager need.
  void SetUp() override {
    UploadTest::SetUp();
    upload_->set_part_size(16384);
    LogIn();
    scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
    album->set_id(kAlbum.ToBytes());
    album->set_name("相册");
    album->set_face_photoid(UniqueID(9, 9).ToBytes());
    cache::CacheManager::GetInstance()->AppendCollection(album, nullptr);
  }

  // Restart only shuts the data layer down and initializes it again, so a test has to call this
  // after each restart too.
  static void LogIn() {
    OnWorker([]() { DataManagerContext::OnLogin(L"4242"); });
  }

  // The random tail alone fills more than seven parts of 16384 bytes (120000 / 16384 = 7.3), which
  // leaves parts to send after a stall. A fixed seed gives the same bytes on every run.
  std::string NoisyJpeg(int seed) {
    std::mt19937 random(seed);
    std::string tail(120000, '\0');
    for (char& c : tail) c = static_cast<char>(random());
    return MakeJpeg(500, 300, 95) + tail;
  }

  struct TaskCount {
    void On(const scoped_refptr<Protobuf::TaskList>& list, bool) {
      count = list->tasks_size();
      ++calls;
    }
    // Starts at -1 so that a count of 0 can only come from an answer.
    int count = -1;
    int calls = 0;
  };
  int QueuedTasks() {
    TaskCount answer;
    // The callback holds a pointer to the local answer, so the wait below must see the call before
    // this returns.
    importer()->GetAllUploadTasks(std::bind_front(&TaskCount::On, &answer));
    RunUntil([&answer]() { return answer.calls == 1; });
    return answer.count;
  }
};

TEST_F(RealCacheTest, PhotosAreUploadedFromTheCache) {
  std::string a = NoisyJpeg(1), b = NoisyJpeg(2);
  FilePath fa = WriteFile("a.jpg", a), fb = WriteFile("b.jpg", b);
  Append(kAlbum, {fa, fb});
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 2; });
  WaitUntilQueueEmpty();
  for (int i = 0; i < 2; ++i) {
    std::string original;
    ASSERT_TRUE(upload_->Original(ImportedId(i).ToBytes(), &original));
    EXPECT_TRUE(original == (i == 0 ? a : b));
  }
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
}

TEST_F(RealCacheTest, InterruptedUploadResumesAfterARestart) {
  std::string bytes = NoisyJpeg(3);
  FilePath file = WriteFile("r.jpg", bytes);
  fake::UploadFault stall;
  stall.request = fake::UploadRequest::kOriginal;
  stall.action = fake::UploadFault::kStall;
  stall.skip = 3;
  upload_->AddFault(stall);
  Append(kAlbum, {file});
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  // ImportedId gives an unset id until the import notice has been heard.
  RunUntil([this]() { return recorder_.Count(Heard::PHOTO_IMPORTED) == 1; });
  const UniqueID photo = ImportedId(0);

  // The program goes down mid-part and comes up again.
  Restart();
  upload_->ClearFaults();
  LogIn();
  // Nothing is appended again: after the login the upload has to go on from the cached rows alone.
  RunUntil([this, photo]() { return upload_->Complete(photo.ToBytes()); });
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  WaitUntilQueueEmpty();
  std::string original;
  ASSERT_TRUE(upload_->Original(photo.ToBytes(), &original));
  EXPECT_TRUE(original == bytes);
  fake::FakeUpload held;
  ASSERT_TRUE(upload_->Upload(photo.ToBytes(), &held));
  for (const auto& sends : held.part_sends) EXPECT_EQ(1, sends.second) << "part " << sends.first;

  // Done for good: after another restart nothing is left to send.
  Restart();
  LogIn();
  EXPECT_EQ(0, QueuedTasks());
}

}  // namespace
}  // namespace upload_test
