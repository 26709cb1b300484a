// A second start on a profile a running program holds, through the
// program's own start-up path (on the fake GUI data layer): it tells the
// user and ends before the data layer or a window is made; a start on a
// free profile holds it for the program's life and lets it go at the end.

#include <signal.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/exclusive_file_lock.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "brindle/data/data_folder.h"
#include "brindle/data/data_layer.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/profile_lock.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/program_hooks.h"

namespace {

using base::ExclusiveFileLock;

class Hooks : public gui_test::ProgramHooks {
 public:
  explicit Hooks(std::function<void()> on_ready) : on_ready_(std::move(on_ready)) {}

  void OnStep(const char* step) override { steps.push_back(step); }
  void OnProfileInUse(const FilePath& folder) override { in_use.push_back(folder); }
  void OnMainUIReady() override {
    window_made = root()->hub()->main_window() != nullptr;
    if (on_ready_) on_ready_();
    raise(SIGTERM);  // ends the loop as soon as it runs
  }

  std::vector<std::string> steps;
  std::vector<FilePath> in_use;
  bool window_made = false;

 private:
  std::function<void()> on_ready_;
};

class SecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(file_util::CreateNewTempDirectory("second_start", &app_data_));
    ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_));
    product_ = app_data_.Append(kProductFolderName);
    data_ = app_data_.Append("缓存 目录");
    WriteProfile(data_);
  }
  void TearDown() override {
    PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
    file_util::Delete(app_data_, true);
  }

  // "profile.json" naming |data| as the data folder (not a first run).
  void WriteProfile(const FilePath& data) {
    ASSERT_TRUE(file_util::CreateDirectory(product_));
    const std::string profile = "{\"profile_path\": \"" + data.value() + "\"}";
    ASSERT_EQ(static_cast<int>(profile.size()),
              file_util::WriteFile(product_.Append("profile.json"), profile.data(),
                                   static_cast<int>(profile.size())));
  }

  // Whether another holder could take the lock file now.
  static bool Free(const FilePath& lock_file) {
    ExclusiveFileLock probe;
    return probe.TryLock(lock_file) == ExclusiveFileLock::LOCKED;
  }

  FilePath app_data_;
  FilePath product_;
  FilePath data_;
};

// The running program may hold the product folder (a start of the same
// user) or only the data folder (another user's product folder naming the
// same data folder): either way the second start goes no further.
TEST_F(SecondStartTest, AProfileInUseEndsTheStartWithItsMessage) {
  struct Case {
    const char* what;
    bool hold_product;
    std::vector<std::string> steps;
  } cases[] = {
      {"same product folder",
       true,
       {"exit manager", "controller", "views", "profile in use", "controller released",
        "exit manager ended"}},
      {"same data folder",
       false,
       {"exit manager", "controller", "views", "first run", "profile in use", "controller released",
        "exit manager ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileLock running;
    if (c.hold_product) {
      ASSERT_EQ(ProfileLock::kLocked, running.LockProductFolder());
    } else {
      ASSERT_EQ(ProfileLock::kLocked, running.LockDataFolder(data_));
    }
    gui_test::FakeDataLayer fake;
    Hooks hooks(nullptr);
    hooks.set_data_layer(&fake);
    EXPECT_EQ(kExitProfileInUse, RunApplication(&hooks));
    EXPECT_EQ(c.steps, hooks.steps);
    ASSERT_EQ(1u, hooks.in_use.size());
    EXPECT_EQ(c.hold_product ? product_ : data_, hooks.in_use[0]);
    // Nothing of the program was started.
    EXPECT_FALSE(hooks.window_made);
    EXPECT_TRUE(fake.LogOf("Start(").empty());
    // The refused start took nothing away from the running one.
    EXPECT_FALSE(Free(c.hold_product ? product_.Append(ProfileLock::kProductLockName)
                                     : data_.Append(ProfileLock::kDataLockName)));
  }
}

TEST_F(SecondStartTest, AFreeProfileIsHeldWhileTheProgramRuns) {
  const FilePath other = app_data_.Append("other");
  bool held_while_running = false;
  FilePath folder_while_running;
  Hooks hooks([&] {
    held_while_running = !Free(product_.Append(ProfileLock::kProductLockName)) &&
                         !Free(data_.Append(ProfileLock::kDataLockName));
    // Whatever "profile.json" says meanwhile, the program keeps its folder
    // (a log-out starts the data layer again on it).
    WriteProfile(other);
    folder_while_running = GetDataFolder();
  });
  gui_test::FakeDataLayer fake;
  hooks.set_data_layer(&fake);
  EXPECT_EQ(0, RunApplication(&hooks));
  EXPECT_TRUE(hooks.window_made);
  EXPECT_TRUE(hooks.in_use.empty());
  EXPECT_TRUE(held_while_running);
  EXPECT_EQ(data_, folder_while_running);
  const std::vector<std::string> start(hooks.steps.begin(), hooks.steps.begin() + 6);
  EXPECT_EQ((std::vector<std::string>{"exit manager", "controller", "views", "first run",
                                      "profile locked", "thread 0"}),
            start);
  const std::vector<std::string> log = fake.LogOf("Start(");
  ASSERT_EQ(1u, log.size());
  EXPECT_NE(std::string::npos, log[0].find(data_.value())) << log[0];
  // Let go at the end: the next start finds the profile free.
  EXPECT_TRUE(Free(product_.Append(ProfileLock::kProductLockName)));
  EXPECT_TRUE(Free(data_.Append(ProfileLock::kDataLockName)));
  EXPECT_EQ(other, GetDataFolder());
}

}  // namespace
