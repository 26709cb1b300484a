// Fixtures of the GUI tests.
//
// QtLoopTest: a nested exit-time registry (the data layer's singletons are
// made anew in each test), thread 0 on Qt's event loop (QtUiThread),
// registered as BrindleThread::UI, and the test's program root (root()):
// made on first use with what the test set in root_options() by then (by
// default the root's own real data layer, the program's modules and no
// controller), ended after thread 0 and before the exit-time registry.
// FakeDataLayerTest: the same with the root over a FakeDataLayer and the
// local application-data folder pointed at an empty temporary folder (so
// nothing reads or writes the user's own). Link brindle_gui_test_support and run inside
// the QApplication of tests/gui_theme/gui_test_main.cc (offscreen platform).

#ifndef TESTS_GUI_COMMON_GUI_TEST_H_
#define TESTS_GUI_COMMON_GUI_TEST_H_

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "base/at_exit.h"
#include "brindle/data/data_layer.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/qt_message_pump.h"
#include "core/runtime/brindle_thread.h"
#include "tests/gui_common/fake_data_layer.h"

namespace gui_test {

class QtLoopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  MessageLoop* loop() { return ui_thread_->loop(); }
  // Runs what is posted to thread 0 (and due) until idle.
  void RunPending();
  // Lets Qt dispatch events (thread 0's tasks among them) until |done|
  // holds, checked after each event; false when |limit| passed first. The
  // limit only keeps a broken test from hanging: pick it generous.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Waits until what was posted to |thread| so far has run there.
  static void Flush(BrindleThread::ID thread);
  // Ends thread 0 before the test does (tasks not run are deleted).
  void EndUiThread() { ui_thread_.reset(); }

  // The test's program root, made on the first call from root_options().
  ProgramRoot* root();
  // What the root is made with; set before the first root().
  ProgramRoot::Options& root_options() { return root_options_; }
  // The root's page context.
  PageContext page_context() { return root()->page_context(); }
  // Ends the root now (thread 0 should be gone, or idle, by then).
  void EndRoot() { root_.reset(); }

 private:
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<QtUiThread> ui_thread_;
  ProgramRoot::Options root_options_;
  std::unique_ptr<ProgramRoot> root_;
};

class FakeDataLayerTest : public QtLoopTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  FakeDataLayer* fake() { return &fake_; }
  const FilePath& app_data_dir() const { return app_data_dir_; }
  // What the data proxy does with a contact list the data layer delivers:
  // the notification module keeps it, the contacts module takes it. (With
  // the modules started, fake()->Raise(&DataEventObserver::OnContactList,
  // ...) goes the whole way, the proxy's observers included.)
  void KeepContacts(const scoped_refptr<Protobuf::ContactList>& contacts);
  // The users the data layer was asked to add as contacts, in order.
  std::vector<int64> AddedContacts();

 private:
  FakeDataLayer fake_;
  FilePath app_data_dir_;
};

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_GUI_TEST_H_
