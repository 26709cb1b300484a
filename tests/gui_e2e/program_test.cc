/*
 * Runs the whole program inside the test process against a fake service and drives its widgets
 * with synthesized input. SetUp prepares the folders, environment, service and configuration files
 * that must be there before RunProgram. RunProgram passes DriverHooks to the application, which
 * queue the test's callbacks on the program's own event loop. Those callbacks reach the program
 * through root() and wait with WaitFor, whose nested loop keeps the program working meanwhile.
 */
#include "tests/gui_e2e/program_test.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "base/file_util.h"
#include "base/path_service.h"
#include "brindle/data/data_layer.h"
#include "brindle/gui/frame/brindle_client_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/login/new_login_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "tests/common/ui_loop_test.h"

namespace e2e {

namespace {

// The running program's root (see root()).
ProgramRoot* g_running_root = nullptr;

// Succeeds only if the whole text was written; a short write counts as failure.
bool WriteText(const FilePath& path, const std::string& text) {
  return file_util::WriteFile(path, text.data(), static_cast<int>(text.size())) ==
         static_cast<int>(text.size());
}

// Hands the test's callbacks to the program at its steps.
class DriverHooks : public RootKeepingHooks {
 public:
  DriverHooks(const std::function<void()>& day, const std::function<void()>& first_run,
              Brindle::PasswordKeyring* keyring)
      : day_(day), first_run_(first_run), keyring_(keyring) {}

  Brindle::PasswordKeyring* GetKeyring() override { return keyring_; }

  // Compares as std::string because comparing the bare pointers would test addresses, not text. An
  // empty first_run_ is skipped. The zero timer only queues the call, so it runs in whichever
  // event loop spins next.
  void OnStep(const char* step) override {
    // The first-run dialog's own loop runs the test's first-run part.
    if (std::string(step) == "views" && first_run_) QTimer::singleShot(0, first_run_);
  }
  void OnMainUIReady() override {
    // Queued, so this hook returns before the test's part starts. The lambda uses this, so the
    // hooks must outlive the event loop; RunProgram keeps them on its stack for the whole run.
    QTimer::singleShot(0, [this] {
      day_();
      // The end the executable gets from a service manager or a shell.
      raise(SIGTERM);
    });
  }

 private:
  std::function<void()> day_;
  std::function<void()> first_run_;
  Brindle::PasswordKeyring* const keyring_;
};

}  // namespace

// Null until RegisterViews has run and again once the hooks are destroyed. Helpers here that use
// it without a check must be called while the program runs.
ProgramRoot* root() { return g_running_root; }

RootKeepingHooks::~RootKeepingHooks() { g_running_root = nullptr; }

void RootKeepingHooks::RegisterViews(ProgramRoot* root) {
  // Stored before the base class registers its views, so root() already answers during that
  // registration.
  g_running_root = root;
  AppShellHooks::RegisterViews(root);
}

// Polls the condition about every 10 ms in a nested event loop, after one immediate check that can
// return without spinning at all. The condition may be called many times, so it must bear
// repetition. False means the loop ended without the condition having held.
bool WaitFor(const std::function<bool()>& done, int limit_ms) {
  if (done()) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  QEventLoop loop;
  QTimer tick;
  bool met = false;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // The condition is tested before the deadline, so one that comes true by a late tick still
    // counts. With a limit of 100 ms, the first tick past 100 ms that finds it unmet gives up.
    if (done()) {
      met = true;
      loop.quit();
    } else if (std::chrono::steady_clock::now() > deadline) {
      loop.quit();
    }
  });
  tick.start(10);
  loop.exec();
  return met;
}

QWidget* FindVisible(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (top->objectName() == name) return top;
    for (QWidget* child : top->findChildren<QWidget*>(name)) {
      // Checks for hidden ancestors between the child and its window, so a copy of the same name
      // on a hidden page is passed over and the search goes on.
      if (child->isVisibleTo(top)) return child;
    }
  }
  return nullptr;
}

QWidget* WaitForVisible(const QString& name, int limit_ms) {
  QWidget* found = nullptr;
  // Each poll overwrites found, so after a timeout it holds the null of the last failed search.
  WaitFor([&] { return (found = FindVisible(name)) != nullptr; }, limit_ms);
  return found;
}

void Click(QWidget* widget, QPoint point) {
  if (!widget) return;
  // As a user would: a control that is busy (a link greyed while its page
  // loads) is clicked once it takes clicks again.
  QPointer<QWidget> guard(widget);
  // The event loop runs during this wait and may destroy the widget. The guard then turns null,
  // which ends the wait and makes the function return without a click.
  WaitFor([&] { return !guard || guard->isEnabled(); });
  if (!guard) return;
  // A negative x asks for the centre, computed after the wait so that it fits the widget's present
  // size. A widget of 120 by 30 gives (59, 14).
  if (point.x() < 0) point = widget->rect().center();
  QTest::mouseMove(widget, point);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
}

void TypeInto(QWidget* widget, const QString& text) {
  // Accepts either the line edit itself or a control that contains one, in which case the first
  // one found is used.
  QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
  if (!edit && widget) edit = widget->findChild<QLineEdit*>();
  if (!edit) return;
  edit->setFocus();
  // The old text is selected and removed with a key press rather than set from code, so the field
  // sees the same editing events as from a user.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  TypeKeys(edit, text);
}

void TypeKeys(QWidget* widget, const QString& text) {
  // Key by key; characters without a key of their own (Chinese) come as
  // the text of an unknown key, as an input method delivers them.
  for (const QChar c : text) {
    // Below 0x80 toLatin1() loses nothing: "a" is 0x61 and becomes a key click, while U+4E2D takes
    // the other branch.
    if (c.unicode() < 0x80)
      QTest::keyClick(widget, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// A visible id field is not enough. The code climbs from it to the enclosing login view and also
// waits until that view reports last_account_answered().
bool WaitForLoginView() {
  return WaitFor([] {
    QWidget* field = FindVisible("login.own.id");
    NewLoginView* view = nullptr;
    for (QWidget* w = field; w && !view; w = w->parentWidget())
      view = qobject_cast<NewLoginView*>(w);
    return view && view->last_account_answered();
  });
}

QWidget* MainWindowWidget() {
  MainWindowInterface* window = root()->hub()->main_window();
  return window ? window->GetWidget() : nullptr;
}

void Screenshot(QWidget* widget, const QString& name) {
  if (!widget) return;
  QDir().mkpath(QStringLiteral(BRINDLE_E2E_ARTEFACTS));
  // Let pending paints and layouts land first.
  QCoreApplication::processEvents();
  // grab() renders the widget itself, so other windows lying over it do not appear. The suffix of
  // the name selects the image format.
  widget->grab().save(QStringLiteral(BRINDLE_E2E_ARTEFACTS) + "/" + name);
}

ScriptedFileDialogs::ScriptedFileDialogs() {}
ScriptedFileDialogs::~ScriptedFileDialogs() {}

// Answers at once without opening a dialog. The run count and the last request are kept so that a
// test can check what was asked.
QStringList ScriptedFileDialogs::Run(QWidget* owner, const FileDialogRequest& request) {
  ++runs_;
  last_request_ = request;
  return answer_;
}

ProgramTest::ProgramTest() {}
ProgramTest::~ProgramTest() {}

void ProgramTest::SetUp() {
  // Each test starts the program as a new process would: nobody signed in
  // (the signed-in user goes with the data layer a run ends), the
  // once-per-process update check not scheduled yet (each run makes a
  // controller of its own).
  ASSERT_TRUE(file_util::CreateNewTempDirectory("brindle_e2e", &temp_dir_));
  exe_dir_ = temp_dir_.Append("program");
  ASSERT_TRUE(file_util::CreateDirectory(exe_dir_.Append("data")));
  ASSERT_TRUE(PathService::Override(base::DIR_EXE, exe_dir_));
  // A home of the test's own.
  const FilePath home = temp_dir_.Append("home");
  data_home_ = home.Append("data");
  const struct {
    const char* name;
    FilePath path;
  } folders[] = {{"HOME", home},
                 {"XDG_DATA_HOME", data_home_},
                 {"XDG_CONFIG_HOME", home.Append("config")},
                 {"XDG_STATE_HOME", home.Append("state")}};
  // The home folder comes first in the table because the others lie beneath it. Existing values of
  // the variables are overwritten, so the program does not pick up the folders of the user running
  // the test.
  for (const auto& folder : folders) {
    ASSERT_TRUE(file_util::CreateDirectory(folder.path));
    setenv(folder.name, folder.path.value().c_str(), 1);
  }
  SetFileDialogRunnerForTesting(&file_dialogs_);

  account_ = std::make_unique<fake::AccountService>(&service_);
  // Stopping the data layer waits for the push poll: hold it briefly.
  account_->set_push_hold(std::chrono::milliseconds(300));
  demo_ = std::make_unique<fake::DemoWorld>(&service_, account_.get());
  ASSERT_TRUE(service_.Start());
  // Written after the service has started, since the text carries the server path and certificate
  // bundle path read from it.
  ASSERT_TRUE(WriteText(
      exe_dir_.Append("data").Append("ProviderConfig.json"),
      data_layer_test::ProviderConfigJson(service_.server_path(), service_.ca_bundle_path())));
  ASSERT_TRUE(WriteText(exe_dir_.Append("data").Append("config.json"), demo_->PagesConfigJson()));
}

// Undoes SetUp in reverse where objects depend on each other: demo_ was given a raw pointer to
// account_, so it goes first. The dialog runner is cleared because file_dialogs_ belongs to this
// fixture. GoogleTest also calls this after a failed assertion in SetUp, when temp_dir_ may still
// be empty.
void ProgramTest::TearDown() {
  service_.Stop();
  demo_.reset();
  account_.reset();
  SetFileDialogRunnerForTesting(nullptr);
  PathService::RemoveOverride(base::DIR_EXE);
  if (!temp_dir_.empty()) file_util::Delete(temp_dir_, true);
}

FilePath ProgramTest::ProductFolder() const { return data_home_.Append("Driftframe"); }

FilePath ProgramTest::CacheFolder() const { return temp_dir_.Append("cache"); }

// Returns an empty string when the user has no album of that name; if several share it, the last
// one wins.
std::string ProgramTest::FakeOwnAlbum(int64_t user, const std::string& name) {
  std::string id;
  demo_->world()->With(user, [&](fake::FakeUserWorld* world) {
    for (const fake::FakeCollection& album : world->albums)
      if (album.collection.name() == name) id = album.collection.id();
  });
  return id;
}

void ProgramTest::WriteProfile() {
  // The product folder must exist before a file can be written into it. The cache folder is only
  // named in the JSON, not created here.
  ASSERT_TRUE(file_util::CreateDirectory(ProductFolder()));
  ASSERT_TRUE(WriteText(ProductFolder().Append("profile.json"),
                        "{\"profile_path\": \"" + CacheFolder().value() + "\"}"));
}

// Blocks until the program ends, so both callbacks run inside this call. The hooks are destroyed
// on return, after which root() is null again.
int ProgramTest::RunProgram(const std::function<void()>& day,
                            const std::function<void()>& first_run) {
  DriverHooks hooks(day, first_run, &keyring_);
  return RunApplication(&hooks);
}

bool ProgramTest::LogInThroughView(const QString& login, const QString& password, bool remember) {
  EXPECT_TRUE(WaitForLoginView()) << "no login view";
  QWidget* id_field = FindVisible("login.own.id");
  QWidget* password_field = FindVisible("login.own.password");
  QWidget* remember_box = FindVisible("login.own.remember");
  QWidget* button = FindVisible("login.own.submit");
  EXPECT_TRUE(id_field && password_field && remember_box && button);
  // EXPECT_TRUE records a failure but carries on, so the pointers are checked again before they
  // are used.
  if (!id_field || !password_field || !remember_box || !button) return false;
  TypeInto(id_field, login);
  TypeInto(password_field, password);
  QAbstractButton* box = qobject_cast<QAbstractButton*>(remember_box);
  // A click toggles the box, so it is made only when the state differs: a ticked box with remember
  // false is clicked once, an unticked one is left alone.
  if (box && box->isChecked() != remember) Click(box);
  Click(button);
  // Logged in means both that the client view says so and that the data layer has a user id above
  // zero.
  const bool in = WaitFor([] {
    BrindleClientView* client =
        static_cast<BrindleClientView*>(root()->views()->GetView(VIEW_ID_CLIENT_VIEW));
    return client && client->logged_in() && root()->data_layer()->CurrentUserId() > 0;
  });
  EXPECT_TRUE(in) << "no main panes after logging in as " << login.toStdString();
  return in;
}

bool ProgramTest::LogOutThroughTopBar() {
  QWidget* link = WaitForVisible("topbar.logout");
  EXPECT_TRUE(link);
  if (!link) return false;
  Click(link);
  // A window made anew for the log-in, showing the login view.
  const bool out = WaitFor([] {
    // Looked up afresh on each poll, because a pointer taken before the click could belong to the
    // window being replaced.
    BrindleClientView* client =
        static_cast<BrindleClientView*>(root()->views()->GetView(VIEW_ID_CLIENT_VIEW));
    return client && !client->logged_in() && FindVisible("login.own.id");
  });
  EXPECT_TRUE(out) << "the login view did not come back";
  return out;
}

}  // namespace e2e
