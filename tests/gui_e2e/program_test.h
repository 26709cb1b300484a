// The whole program in the test process, driven as a user drives it.
//
// ProgramTest starts the loopback fake service with the demo world, makes a
// stand-in executable folder (data/ProviderConfig.json naming the fake over
// TLS, data/config.json with its web pages), points HOME and the XDG folders
// at a temporary folder of its own, keeps passwords in an in-memory keyring,
// and runs the program with the code the brindle executable runs
// (RunApplication) on the test process's QApplication. The test's day runs
// inside the program's loop on thread 0; when it returns, the program is
// ended by SIGTERM as the executable is. Run on Xvfb (run_on_xvfb.sh).
//
// The driver helpers find widgets by object name, click and type with
// QTest, wait for conditions (generous limits, never sleeps) and save
// screenshots under the build's test output folder.

#ifndef TESTS_GUI_E2E_PROGRAM_TEST_H_
#define TESTS_GUI_E2E_PROGRAM_TEST_H_

#include <functional>
#include <memory>
#include <string>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/file_path.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/shell/app_main.h"
#include "core/account/password_keyring.h"
#include "gtest/gtest.h"
#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/demo_world.h"
#include "tests/fake_service/fake_service.h"

class ProgramRoot;

namespace e2e {

// The root of the program now run with RootKeepingHooks (from its
// start-up's view registration until the hooks go), else null.
ProgramRoot* root();

// Hooks that keep root() for the program they run; RunProgram's derive from
// them. One program at a time.
class RootKeepingHooks : public AppShellHooks {
 public:
  ~RootKeepingHooks() override;
  void RegisterViews(ProgramRoot* root) override;
};

// Waits, running the program's loop, until |done| or |limit_ms| passes;
// whether |done|.
bool WaitFor(const std::function<bool()>& done, int limit_ms = 60000);

// The visible widget named |name| in any top-level window, else null.
QWidget* FindVisible(const QString& name);
template <class T>
T* FindVisibleAs(const QString& name) {
  return qobject_cast<T*>(FindVisible(name));
}
// Waits for the visible widget named |name|; null after the limit.
QWidget* WaitForVisible(const QString& name, int limit_ms = 60000);

// A left click at |point| of |widget| (its centre when not given), once the
// widget is enabled (waited for up to the usual limit).
void Click(QWidget* widget, QPoint point = QPoint(-1, -1));
// Replaces the text of the line edit |widget| (or its focus child) by
// typing |text|.
void TypeInto(QWidget* widget, const QString& text);
// Types |text| key by key into |widget| (Chinese as an input method sends it).
void TypeKeys(QWidget* widget, const QString& text);

// Waits until the login view is shown and has filled in the last account
// (what is typed before would be replaced); whether it did.
bool WaitForLoginView();

// The main window's widget, null before it exists.
QWidget* MainWindowWidget();

// The main window's visible child of class T (pages kept alive stay
// hidden), else null.
template <class T>
T* VisibleChild() {
  QWidget* window = MainWindowWidget();
  if (!window) return nullptr;
  for (T* child : window->findChildren<T*>())
    if (child->isVisible()) return child;
  return nullptr;
}

// Saves |widget|'s picture as |name| in the test output folder.
void Screenshot(QWidget* widget, const QString& name);

// Answers file dialogs with the paths a test sets.
class ScriptedFileDialogs : public FileDialogRunner {
 public:
  ScriptedFileDialogs();
  ~ScriptedFileDialogs() override;
  void set_answer(const QStringList& paths) { answer_ = paths; }
  int runs() const { return runs_; }
  const FileDialogRequest& last_request() const { return last_request_; }
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override;

 private:
  QStringList answer_;
  int runs_ = 0;
  FileDialogRequest last_request_;
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest();
  ~ProgramTest() override;

  void SetUp() override;
  void TearDown() override;

  // Records the cache folder as a finished first run would have, so that
  // the program starts without the cache-folder dialog.
  void WriteProfile();

  // Runs the program. |first_run| (optional) runs while the first-run
  // dialog is up; |day| runs inside the program's loop once the main window
  // exists. The program then ends by SIGTERM. Returns its exit code.
  int RunProgram(const std::function<void()>& day,
                 const std::function<void()>& first_run = nullptr);

  // The data home ($XDG_DATA_HOME) and the product folder in it.
  const FilePath& data_home() const { return data_home_; }
  FilePath ProductFolder() const;
  // Where WriteProfile puts the cache.
  FilePath CacheFolder() const;
  // The 16-byte id of |user|'s own album named |name| in the fake, empty
  // when none.
  std::string FakeOwnAlbum(int64_t user, const std::string& name);
  const FilePath& temp_dir() const { return temp_dir_; }

  // Logs |login| in through the login view (own account form), "记住密码"
  // as |remember|; waits for the main panes. False on failure.
  bool LogInThroughView(const QString& login, const QString& password, bool remember);
  // Clicks the top bar's log-out link and waits for the login view.
  bool LogOutThroughTopBar();

  fake::FakeService service_;
  std::unique_ptr<fake::AccountService> account_;
  std::unique_ptr<fake::DemoWorld> demo_;
  Brindle::InMemoryPasswordKeyring keyring_;
  ScriptedFileDialogs file_dialogs_;

 private:
  FilePath temp_dir_;
  FilePath exe_dir_;
  FilePath data_home_;
};

}  // namespace e2e

#endif  // TESTS_GUI_E2E_PROGRAM_TEST_H_
