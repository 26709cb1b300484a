#ifndef TESTS_LOGIN_LOGIN_TEST_UTIL_H_
#define TESTS_LOGIN_LOGIN_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/path_service.h"
#include "base/task.h"
#include "core/PasswordKeyring.h"
#include "core/brindle_thread.h"

namespace login_test {

// A test with its own exit-time registry (fresh singletons), a UI loop on the
// test thread registered as thread 0, an in-memory keyring and a temporary
// folder that also stands in for the executable's folder.
class DataLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exit_manager_.reset(new base::AtExitManager);
    loop_.reset(new MessageLoop(MessageLoop::TYPE_UI));
    ui_thread_.reset(new BrindleThread(BrindleThread::UI, loop_.get()));
    ASSERT_TRUE(file_util::CreateNewTempDirectory("login_test", &temp_dir_));
    exe_dir_ = temp_dir_.Append("exe");
    data_dir_ = temp_dir_.Append("data folder");
    ASSERT_TRUE(file_util::CreateDirectory(exe_dir_));
    ASSERT_TRUE(PathService::Override(base::DIR_EXE, exe_dir_));
    Brindle::PasswordKeyring::SetForTesting(&keyring_);
  }

  void TearDown() override {
    Brindle::PasswordKeyring::SetForTesting(nullptr);
    PathService::RemoveOverride(base::DIR_EXE);
    ui_thread_.reset();
    loop_.reset();
    exit_manager_.reset();
    file_util::Delete(temp_dir_, true);
  }

  // Writes "data/ProviderConfig.json" beside the stand-in executable.
  void WriteProviderConfig(const std::string& text) {
    FilePath folder = exe_dir_.Append("data");
    ASSERT_TRUE(file_util::CreateDirectory(folder));
    ASSERT_EQ(static_cast<int>(text.size()),
              file_util::WriteFile(folder.Append("ProviderConfig.json"), text.data(),
                                   static_cast<int>(text.size())));
  }

  // Runs the UI loop until |done| holds (checked after every task), or
  // until a generous safety limit so that a broken test fails instead of
  // hanging.
  void RunUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 20000 && !done(); ++round) {
      loop_->PostDelayedTask(FROM_HERE, base::NewClosureTask([this]() { loop_->QuitNow(); }), 1);
      loop_->Run();
    }
    ASSERT_TRUE(done());
  }

  // Runs tasks already posted to the UI loop.
  void RunPending() { loop_->RunAllPending(); }

  MessageLoop* loop() { return loop_.get(); }

  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<BrindleThread> ui_thread_;
  Brindle::InMemoryPasswordKeyring keyring_;
  FilePath temp_dir_;
  FilePath exe_dir_;
  FilePath data_dir_;
};

}  // namespace login_test

#endif  // TESTS_LOGIN_LOGIN_TEST_UTIL_H_
