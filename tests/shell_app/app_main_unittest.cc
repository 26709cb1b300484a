// The program's start-up and shut-down on the fake GUI data layer: the
// steps' order, thread 0 on the Qt loop, and the end by a termination
// signal (as a user close, without the transfers question) or by the user
// closing the main window.

#include "brindle/shell/app_main.h"

#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QWidget>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/path_service.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/login/new_login_view.h"
#include "brindle/gui/themes/theme_image_warmup.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/runtime/brindle_thread.h"
#include "gtest/gtest.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/program_hooks.h"

namespace {

class RecordingController;

// Steps and controller calls in one list.
std::vector<std::string>* g_steps = nullptr;

class RecordingController : public WorkflowController {
 public:
  explicit RecordingController(const ControllerParts& parts)
      : WorkflowController(parts), hub_(parts.hub) {}
  void Init() override {
    g_steps->push_back("controller Init");
    WorkflowController::Init();
  }
  void Shutdown() override {
    // The main window is gone before the modules stop.
    g_steps->push_back(hub_->main_window() ? "Shutdown with window" : "controller Shutdown");
    WorkflowController::Shutdown();
  }
  void RunUpdateCheck() override { g_steps->push_back("update check"); }

 private:
  ~RecordingController() override { g_steps->push_back("controller destroyed"); }

  MainUIHub* const hub_;
};

// How the loop is ended in a case.
enum class End { kSignal, kSignalWithTransfers, kUserClose };

class Hooks : public gui_test::ProgramHooks {
 public:
  explicit Hooks(End end) : end_(end) {}

  void OnStep(const char* step) override {
    g_steps->push_back(step);
    if (std::string(step) == "thread 0 ended") {
      // Thread 0 has left the thread table: a late post is refused.
      thread0_refused_late_post =
          !BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, MessageLoop::QuitClosure());
    }
  }
  scoped_refptr<WorkflowController> CreateController(const ControllerParts& parts) override {
    return new RecordingController(parts);
  }
  void OnMainUIReady() override {
    BrindleThread::ID id;
    on_thread0 = BrindleThread::GetCurrentThreadIdentifier(&id) && id == BrindleThread::UI;
    thread_name = MessageLoop::current()->thread_name();
    window_made = root()->hub()->main_window() != nullptr;
    switch (end_) {
      case End::kSignal:
      case End::kSignalWithTransfers:
        // Read by the loop's dispatching once it runs.
        raise(SIGTERM);
        break;
      case End::kUserClose:
        BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, [this] { CloseMainWindow(); });
        break;
    }
  }

  void CloseMainWindow() { root()->hub()->main_window()->GetWidget()->close(); }

  bool on_thread0 = false;
  bool window_made = false;
  bool thread0_refused_late_post = false;
  std::string thread_name;

 private:
  End end_;
};

class AppMainTest : public ::testing::TestWithParam<End> {
 protected:
  void SetUp() override {
    g_steps = &steps_;
    ASSERT_TRUE(file_util::CreateNewTempDirectory("shell_app", &app_data_));
    ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_));
    // Not a first run: the cache folder is chosen.
    const FilePath product = app_data_.AppendASCII("Driftframe");
    ASSERT_TRUE(file_util::CreateDirectory(product));
    const std::string profile =
        "{\"profile_path\": \"" + app_data_.AppendASCII("data").value() + "\"}";
    ASSERT_EQ(static_cast<int>(profile.size()),
              file_util::WriteFile(product.AppendASCII("profile.json"), profile.data(),
                                   static_cast<int>(profile.size())));
  }
  void TearDown() override {
    PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
    file_util::Delete(app_data_, true);
    g_steps = nullptr;
  }

  std::vector<std::string> steps_;
  FilePath app_data_;
};

TEST_P(AppMainTest, StartsAndShutsDownInOrder) {
  gui_test::FakeDataLayer fake;
  fake.has_transfer_tasks_result = GetParam() == End::kSignalWithTransfers;
  {
    Hooks hooks(GetParam());
    hooks.set_data_layer(&fake);
    EXPECT_EQ(0, RunApplication(&hooks));
    EXPECT_TRUE(hooks.on_thread0);
    EXPECT_TRUE(hooks.window_made);
    EXPECT_EQ("Brindle_Main", hooks.thread_name);
    EXPECT_TRUE(hooks.thread0_refused_late_post);
  }
  const std::vector<std::string> expected = {"exit manager",
                                             "controller",
                                             "views",
                                             "first run",
                                             "profile locked",
                                             "thread 0",
                                             "controller Init",
                                             "init",
                                             "main ui",
                                             "loop",
                                             "loop ended",
                                             "main window destroyed",
                                             "controller Shutdown",
                                             "shutdown",
                                             "thread 0 ended",
                                             "controller destroyed",
                                             "controller released",
                                             "exit manager ended"};
  EXPECT_EQ(expected, steps_);
  // The data layer was started once and stopped once; no close question
  // kept the loop running.
  EXPECT_EQ(1u, fake.LogOf("Start(").size());
  EXPECT_EQ(1u, fake.LogOf("Stop").size());
}

// Quit before the login view first paints: the signal comes while the
// program is made and ends it at the loop's first turn at the latest; the
// theme images decoded beside the start-up (some perhaps taken, the rest
// not) are let go.
class EarlyQuitHooks : public gui_test::ProgramHooks {
 public:
  void OnStep(const char* step) override {
    g_steps->push_back(step);
    if (std::string(step) == "views") raise(SIGTERM);
  }
};

TEST_F(AppMainTest, QuitBeforeTheLoginViewPaints) {
  gui_test::FakeDataLayer fake;
  ThemeImageWarmup theme_images(NewLoginView::ThemeImagesShownFirst());
  {
    EarlyQuitHooks hooks;
    hooks.set_data_layer(&fake);
    EXPECT_EQ(0, RunApplication(&hooks, std::nullopt, &theme_images));
  }
  theme_images.Finish();
  EXPECT_EQ(1, std::count(steps_.begin(), steps_.end(), "main window destroyed"));
  EXPECT_EQ("exit manager ended", steps_.back());
}

// A termination signal while the first start asks for the cache folder
// ends the question unanswered and the program with it: nothing of the
// program starts and nothing is written, so the next start asks again.
TEST_F(AppMainTest, QuitWhileTheFirstStartAsksForTheFolder) {
  const FilePath profile = app_data_.AppendASCII("Driftframe").AppendASCII("profile.json");
  ASSERT_TRUE(file_util::Delete(profile, false));
  gui_test::FakeDataLayer fake;
  {
    // Raised at "views": the signal is taken in the first loop to run, the
    // first-run setup's.
    EarlyQuitHooks hooks;
    hooks.set_data_layer(&fake);
    EXPECT_EQ(0, RunApplication(&hooks));
  }
  EXPECT_EQ(1, std::count(steps_.begin(), steps_.end(), "first run ended"));
  EXPECT_EQ(0, std::count(steps_.begin(), steps_.end(), "controller Init"));
  EXPECT_EQ(0, std::count(steps_.begin(), steps_.end(), "profile locked"));
  EXPECT_EQ("exit manager ended", steps_.back());
  EXPECT_TRUE(fake.LogOf("Start(").empty());
  EXPECT_FALSE(file_util::PathExists(profile));
  EXPECT_FALSE(file_util::PathExists(app_data_.AppendASCII("data")));
}

INSTANTIATE_TEST_SUITE_P(Ends, AppMainTest,
                         ::testing::Values(End::kSignal, End::kSignalWithTransfers,
                                           End::kUserClose),
                         [](const ::testing::TestParamInfo<End>& info) -> std::string {
                           switch (info.param) {
                             case End::kSignal: return "Signal";
                             case End::kSignalWithTransfers: return "SignalWithTransfers";
                             case End::kUserClose: return "UserClose";
                           }
                           return "Unknown";
                         });

}  // namespace
