// A photo cache on a temporary user folder with a real DB thread, answering
// on the test thread's loop; the pauses before the cache tries a database
// again go through a clock the test moves; what the cache tells the user is
// recorded. Helpers make queued work, end the run (Final) and start the next
// one on the same folder.

#ifndef TESTS_DISK_DISK_CACHE_TEST_H_
#define TESTS_DISK_DISK_CACHE_TEST_H_

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/retry_backoff.h"
#include "base/waitable_event.h"
#include "core/cache/cache_manager.h"
#include "core/cache/cache_notice.h"
#include "core/cache/photo_db.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/unique_id.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"
#include "tests/common/cache_fixture.h"
#include "tests/disk/fault_vfs.h"

namespace disk_test {

namespace fs = std::filesystem;

inline scoped_refptr<base::RefCountedString> Bytes(const std::string& s) {
  return scoped_refptr<base::RefCountedString>(new base::RefCountedString(s));
}

inline scoped_refptr<Protobuf::Collection> NewAlbum(const UniqueID& id, const std::string& name,
                                                    bool local_only) {
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(id.ToBytes());
  album->set_name(name);
  album->set_create_time(100);
  album->set_last_modify(100);
  if (local_only) album->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  return album;
}

inline scoped_refptr<Protobuf::Photo> NewPhoto(const UniqueID& id, const std::string& name) {
  scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
  photo->set_id(id.ToBytes());
  photo->set_name(name);
  photo->set_lastmodify(7);
  photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
  return photo;
}

class DiskCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("disk_" + std::to_string(::getpid()) + "_" +
                                        test->test_suite_name() + "_" + test->name());
    fs::remove_all(dir_);
    user_ = dir_ / "42";
    spare_ = dir_ / "spare";
    fs::create_directories(user_ / "data");
    fs::create_directories(spare_);
    loop_.reset(new MessageLoop);
    clock_.reset(new base::ManualRetryClock);
    db_thread_.reset(new BrindleThread(BrindleThread::DB));
    ASSERT_TRUE(db_thread_->Start());
    NewManager();
  }

  void TearDown() override {
    DeleteManager();
    db_thread_.reset();
    clock_.reset();
    loop_.reset();
    fs::remove_all(dir_);
  }

  // A manager on the folder; |configure| runs before its first operation.
  void NewManager(std::function<void(cache::CacheManager*)> configure = nullptr) {
    manager_.reset(new cache::CacheManager(
        FilePath(user_.string()), FilePath((user_ / "data").string()), FilePath(spare_.string())));
    manager_->SetNoticeSink([this](const scoped_refptr<cache::CacheNotice>& notice) {
      std::lock_guard<std::mutex> lock(notices_lock_);
      notices_.push_back(notice);
    });
    if (configure) configure(manager_.get());
  }

  // A new manager on an empty user folder, nothing told yet: the next case
  // of a table.
  void StartAfresh() {
    DeleteManager();
    fs::remove_all(user_);
    fs::create_directories(user_ / "data");
    ClearNotices();
    NewManager();
  }

  void DeleteManager() {
    if (manager_) OnDB([this] { manager_.reset(); });
  }

  // The end of a run and the start of the next on the same folder.
  void Restart(std::function<void(cache::CacheManager*)> configure = nullptr) {
    manager_->Final();
    DeleteManager();
    NewManager(configure);
  }

  void OnDB(std::function<void()> body) { cache_fixture::RunOnDB(std::move(body)); }

  // Lets every body posted so far run, then runs their answers here.
  void Settle() {
    OnDB([] {});
    loop_->RunAllPending();
  }

  // Moves the cache's clock on by |ms| and lets what came due run.
  void Advance(int64 ms) {
    clock_->Advance(ms);
    Settle();
  }

  void ClearNotices() {
    std::lock_guard<std::mutex> lock(notices_lock_);
    notices_.clear();
  }
  std::vector<scoped_refptr<cache::CacheNotice> > Notices() {
    std::lock_guard<std::mutex> lock(notices_lock_);
    return notices_;
  }

  // The upload rows the cache answers, as photo ids (none: -1 answers).
  std::vector<UniqueID> UploadList(int* answers = nullptr) {
    std::vector<UniqueID> ids;
    int count = 0;
    manager_->GetUploadList([&](const scoped_refptr<Protobuf::TaskList>& list, bool) {
      ++count;
      for (const Protobuf::Task& task : list->tasks())
        ids.push_back(UniqueID::FromBytes(task.photo()));
    });
    Settle();
    if (answers) *answers = count;
    return ids;
  }

  // A query of photo.db through a connection of its own.
  int64 QueryInt(const std::string& sql) {
    sql::Connection db;
    if (!db.Open((user_ / "photo.db").string())) return -999;
    sql::Statement s(db.GetUniqueStatement(sql.c_str()));
    return s.Step() ? s.ColumnInt64(0) : -999;
  }

  // The files beside photo.db whose names start with |prefix|.
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(user_)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    return found;
  }

  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
  fs::path user_;
  fs::path spare_;
  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<base::ManualRetryClock> clock_;
  std::unique_ptr<BrindleThread> db_thread_;
  std::unique_ptr<cache::CacheManager> manager_;

 private:
  std::mutex notices_lock_;
  std::vector<scoped_refptr<cache::CacheNotice> > notices_;
};

// The same on a file system that fails as a full or a read-only disk fails
// while the test wants it (vfs_->Set).
class FaultDiskCacheTest : public DiskCacheTest {
 protected:
  void SetUp() override {
    DiskCacheTest::SetUp();
    vfs_.reset(new FaultVfs(dir_.string()));
  }
  void TearDown() override {
    DiskCacheTest::TearDown();
    vfs_.reset();
  }

  std::unique_ptr<FaultVfs> vfs_;
};

}  // namespace disk_test

#endif  // TESTS_DISK_DISK_CACHE_TEST_H_
