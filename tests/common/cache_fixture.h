// A cache manager on a fresh temporary user folder (with its "data" folder)
// and a running DB thread, for the cache tests.

#ifndef TESTS_COMMON_CACHE_FIXTURE_H_
#define TESTS_COMMON_CACHE_FIXTURE_H_

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "base/waitable_event.h"
#include "core/cache/cache_manager.h"
#include "core/runtime/brindle_thread.h"
#include "gtest/gtest.h"

namespace cache_fixture {

// Runs |body| on the DB thread and waits for it.
inline void RunOnDB(std::function<void()> body) {
  base::WaitableEvent done(true, false);
  ASSERT_TRUE(BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&] {
    body();
    done.Signal();
  }));
  done.Wait();
}

class CacheManagerFixture : public ::testing::Test {
 protected:
  // The folder is <temp>/<prefix><pid>_[<suite>_]<test>.
  explicit CacheManagerFixture(const char* prefix, bool suite_in_folder_name = false)
      : prefix_(prefix), suite_in_folder_name_(suite_in_folder_name) {}

  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix_ + std::to_string(::getpid()) + "_";
    if (suite_in_folder_name_) name += std::string(test->test_suite_name()) + "_";
    dir_ = std::filesystem::temp_directory_path() / (name + test->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
    db_thread_.reset(new BrindleThread(BrindleThread::DB));
    ASSERT_TRUE(db_thread_->Start());
    NewManager();
  }

  void TearDown() override {
    db_thread_.reset();
    manager_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A new manager on the folder, made for |user_id|, in place of the one
  // there was.
  void NewManager(int64 user_id = cache::CacheManager::kNoUser) {
    DeleteManager();
    manager_.reset(new cache::CacheManager(
        FilePath(dir_.string()), FilePath((dir_ / "data").string()), FilePath(), user_id));
  }

  // Deletes the manager on the DB thread, where its work runs: a batch run
  // it has scheduled there is then dropped unrun.
  void DeleteManager() {
    if (manager_) OnDB([this] { manager_.reset(); });
  }

  // Runs |body| on the DB thread and waits for it.
  void OnDB(std::function<void()> body) { RunOnDB(std::move(body)); }

  std::filesystem::path dir_;
  std::unique_ptr<BrindleThread> db_thread_;
  std::unique_ptr<cache::CacheManager> manager_;

 private:
  std::string prefix_;
  bool suite_in_folder_name_;
};

}  // namespace cache_fixture

#endif  // TESTS_COMMON_CACHE_FIXTURE_H_
