// A second start on a profile a running program holds leaves that
// program's log as it is: the log is started anew only once the profile is
// locked. Through the program's own start-up path, on the fake GUI data
// layer, with the log in a folder of the test's.

#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "brindle/data/data_folder.h"
#include "brindle/data/data_layer.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/profile_lock.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/program_hooks.h"

namespace {

class Hooks : public gui_test::ProgramHooks {
 public:
  void OnStep(const char* step) override { steps.push_back(step); }
  void OnProfileInUse(const FilePath& folder) override {}
  void OnMainUIReady() override { raise(SIGTERM); }  // ends the loop as soon as it runs

  std::vector<std::string> steps;
};

class SecondStartLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(file_util::CreateNewTempDirectory("second_start_log", &app_data_));
    ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_));
    product_ = app_data_.Append(kProductFolderName);
    data_ = app_data_.Append("数据");
    ASSERT_TRUE(file_util::CreateDirectory(product_));
    const std::string profile = "{\"profile_path\": \"" + data_.value() + "\"}";
    ASSERT_EQ(static_cast<int>(profile.size()),
              file_util::WriteFile(product_.Append("profile.json"), profile.data(),
                                   static_cast<int>(profile.size())));
    log_ = app_data_.Append("log.txt");
  }
  void TearDown() override {
    logging::CloseLogFile();
    PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
    file_util::Delete(app_data_, true);
  }

  // Runs the program's start-up with its log at |log_|.
  int Start(Hooks* hooks) {
    gui_test::FakeDataLayer fake;
    hooks->set_data_layer(&fake);
    return RunApplication(hooks, log_.value());
  }
  std::string LogText() {
    std::string text;
    file_util::ReadFileToString(log_, &text);
    return text;
  }
  ino_t LogInode() {
    struct stat info;
    return stat(log_.value().c_str(), &info) == 0 ? info.st_ino : 0;
  }

  FilePath app_data_;
  FilePath product_;
  FilePath data_;
  FilePath log_;
};

TEST_F(SecondStartLogTest, ASecondStartLeavesTheRunningProgramsLog) {
  struct Case {
    const char* what;
    bool hold_product;
  } cases[] = {{"same product folder", true}, {"same data folder", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The running program: its profile held, its log being written.
    ProfileLock running;
    ASSERT_EQ(ProfileLock::kLocked,
              c.hold_product ? running.LockProductFolder() : running.LockDataFolder(data_));
    const std::string first = "the running program's lines\n";
    ASSERT_EQ(static_cast<int>(first.size()),
              file_util::WriteFile(log_, first.data(), static_cast<int>(first.size())));
    const ino_t inode = LogInode();

    Hooks hooks;
    EXPECT_EQ(kExitProfileInUse, Start(&hooks));
    EXPECT_EQ(first, LogText());
    EXPECT_EQ(inode, LogInode()) << "the same file, not one made anew";
    for (const std::string& step : hooks.steps) EXPECT_NE("log started", step);
  }
}

TEST_F(SecondStartLogTest, AStartOnAFreeProfileStartsItsLogOnceTheProfileIsHeld) {
  const std::string old = "the last run's lines\n";
  ASSERT_EQ(static_cast<int>(old.size()),
            file_util::WriteFile(log_, old.data(), static_cast<int>(old.size())));
  Hooks hooks;
  EXPECT_EQ(0, Start(&hooks));
  logging::CloseLogFile();
  const std::vector<std::string> start(hooks.steps.begin(), hooks.steps.begin() + 7);
  EXPECT_EQ((std::vector<std::string>{"exit manager", "controller", "views", "first run",
                                      "profile locked", "log started", "thread 0"}),
            start);
  const std::string text = LogText();
  EXPECT_EQ(std::string::npos, text.find(old)) << "the log is made anew";
  EXPECT_NE(std::string::npos, text.find("Main window shown")) << text;
}

}  // namespace
