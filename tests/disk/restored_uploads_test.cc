// Photos imported while the photo cache could not store them, kept in the
// file of kept writes over an exit, go in the next run also when that run's
// database cannot take them at its start either: once there is room they
// are stored, and the upload queue, which read its list before, takes them
// and sends them to the loopback fake service in the same run.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cache/cache_manager.h"
#include "core/context/data_manager_context.h"
#include "tests/disk/fault_vfs.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace disk_test {
namespace {

const UniqueID kAlbum(3101, 11);

class RestoredUploadsTest : public upload_test::UploadTest {
 protected:
  RestoredUploadsTest() { use_fake_cache_ = false; }

  void SetUp() override {
    UploadTest::SetUp();
    // Before the cache opens photo.db: the file system the test fails.
    vfs_.reset(new FaultVfs(temp_dir_.value()));
    upload_->set_part_size(16384);
    LogIn();
    scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
    album->set_id(kAlbum.ToBytes());
    album->set_name("相册");
    album->set_face_photoid(UniqueID(9, 9).ToBytes());
    cache()->AppendCollection(album, nullptr);
    ASSERT_TRUE(cache()->Flush());
    user_ = DataManagerContext::GetCurUserFolder();
  }
  void TearDown() override {
    UploadTest::TearDown();
    vfs_.reset();
  }

  static void LogIn() {
    OnWorker([]() { DataManagerContext::OnLogin(L"4242"); });
  }
  static cache::CacheManager* cache() { return cache::CacheManager::GetInstance(); }

  std::string NoisyJpeg(int seed) {
    std::mt19937 random(seed);
    std::string tail(60000, '\0');
    for (char& c : tail) c = static_cast<char>(random());
    return image_test::MakeJpeg(400, 300, 95) + tail;
  }

  std::unique_ptr<FaultVfs> vfs_;
  // The signed-in user's folder.
  FilePath user_;
};

TEST_F(RestoredUploadsTest, UploadsStoredLateInTheRunGoInThatRun) {
  const std::vector<FilePath> files = {WriteFile("a.jpg", NoisyJpeg(1)),
                                       WriteFile("b.jpg", NoisyJpeg(2))};
  // Imported while nothing can be written: the queue is paused, so they
  // wait for the cache alone, and the exit keeps them in the file.
  importer()->Pause();
  vfs_->Set(FaultVfs::kReadOnly);
  Append(kAlbum, files);
  RunUntil([this]() { return recorder_.Count(upload_test::Heard::PHOTO_IMPORTED) == 2; });
  const std::vector<UniqueID> photos = {ImportedId(0), ImportedId(1)};
  EXPECT_FALSE(cache()->Flush());
  Restart();
  vfs_->Set(FaultVfs::kNone);
  ASSERT_TRUE(file_util::PathExists(user_.Append(cache::CacheManager::kKeptWritesName)));

  // The next start: the database opens, but cannot be written; the queue
  // reads an upload list without them.
  vfs_->Set(FaultVfs::kReadOnly);
  LogIn();
  int answers = 0;
  size_t listed = 0;
  cache()->GetUploadList([&](const scoped_refptr<Protobuf::TaskList>& list, bool) {
    ++answers;
    listed = list ? static_cast<size_t>(list->tasks_size()) : 0;
  });
  RunUntil([&]() { return answers == 1; });
  ASSERT_EQ(0u, listed) << "stored at the start: nothing left to show";
  EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->upload_job_count(); }));

  // Writable again: the writes are stored, and the photos go now.
  vfs_->Set(FaultVfs::kNone);
  EXPECT_TRUE(cache()->Flush());
  RunUntil([&]() {
    return upload_->Complete(photos[0].ToBytes()) && upload_->Complete(photos[1].ToBytes());
  });
  WaitUntilQueueEmpty();
  for (size_t i = 0; i < photos.size(); ++i) ExpectHeldOnce(photos[i], files[i]);
}

}  // namespace
}  // namespace disk_test
