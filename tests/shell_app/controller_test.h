// The workflow controller's fixture on the fake GUI data layer: a
// controller that counts update checks and quits, and a stand-in main
// window. Link brindle_gui_test_support.

#ifndef TESTS_SHELL_APP_CONTROLLER_TEST_H_
#define TESTS_SHELL_APP_CONTROLLER_TEST_H_

#include <memory>
#include <string>
#include <vector>

#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/stand_in_main_window.h"

namespace workflow_test {

// Counts what tests cannot see through the fake data layer and keeps the
// UI loop under the test's control.
class TestController : public WorkflowController {
 public:
  using WorkflowController::WorkflowController;
  void RunUpdateCheck() override { ++update_checks; }
  void QuitUiLoop() override { ++quits; }

  int update_checks = 0;
  int quits = 0;

 private:
  ~TestController() override = default;
};

class WorkflowControllerTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    root()->makers()->SetMainWindow([this](bool relogin) {
      windows_made_.push_back(relogin);
      return std::make_unique<StandInMainWindow>(page_context(), relogin);
    });
    controller_ = new TestController(root()->controller_parts());
  }

  void TearDown() override {
    if (controller_) {
      controller_->Shutdown();
      root()->hub()->DestroyMainWindowForShutdown();
      RunPending();
      controller_ = nullptr;
    }
    gui_test::FakeDataLayerTest::TearDown();
  }

  StandInMainWindow* window() {
    MainWindowInterface* window = root()->hub()->main_window();
    return window ? static_cast<StandInMainWindow*>(window) : nullptr;
  }

  size_t LogCount(const std::string& prefix) { return fake()->LogOf(prefix).size(); }

  scoped_refptr<TestController> controller_;
  std::vector<bool> windows_made_;
};

}  // namespace workflow_test

#endif  // TESTS_SHELL_APP_CONTROLLER_TEST_H_
