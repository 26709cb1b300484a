/*
 * Takes the process from start to exit code, with nested blocks fixing the order of teardown.
 * RunProgram prepares the process and hands over to RunApplication, which reports each stage it
 * has passed through the hooks. Two local flags link the termination callback to the code around
 * the loop: one records that closing was asked for, the other whether there is a loop to stop.
 */
#include "brindle/app_main.h"

#include <pthread.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include "base/at_exit.h"
#include "base/logging.h"
#include "brindle/brindle_version.h"
#include "brindle/crash_handler.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/shell_view_factories.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/qt_message_pump.h"
#include "brindle/shell_signals.h"
#include "brindle/workflow_controller.h"

namespace {

// Linux limits a thread name to 16 bytes with the terminator; this one takes 13.
const char kMainThreadName[] = "Brindle_Main";

}  // namespace

scoped_refptr<WorkflowController> AppShellHooks::CreateController() {
  return new WorkflowController();
}

void AppShellHooks::RegisterViews() { RegisterShellViewFactories(); }

int RunApplication(AppShellHooks* hooks) {
  AppShellHooks default_hooks;
  // The fallback sits outside the block below because OnStep is still called after the exit
  // manager has gone.
  if (!hooks) hooks = &default_hooks;
  {
    // First in the block, so destroyed last, after the controller reference and the signal
    // watcher.
    base::AtExitManager exit_manager;
    hooks->OnStep("exit manager");
    // Every window's icon.
    const QIcon icon = BrindleThemeProvider::GetInstance()->GetIcon(kAppIcon);
    if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
    scoped_refptr<WorkflowController> controller = hooks->CreateController();
    hooks->OnStep("controller");

    // A termination signal closes the program as a user close does, without
    // the transfers question. One that comes before the loop runs keeps the
    // loop from running.
    bool quit_requested = false;
    bool loop_running = false;
    TerminationSignalWatcher termination([&] {
      if (quit_requested) return;
      quit_requested = true;
      LOG(INFO) << "Termination signal: closing";
      // Before the loop only the flag is set, and the check ahead of Run() acts on it.
      if (!loop_running) return;
      controller->RequestClose(false, true);
      controller->QuitUiLoop();
    });

    hooks->RegisterViews();
    hooks->OnStep("views");
    MainUIHub::GetInstance()->RunFirstRunSetup();
    hooks->OnStep("first run");
    {
      QtUiThread ui_thread;
      ui_thread.loop()->set_thread_name(kMainThreadName);
      pthread_setname_np(pthread_self(), kMainThreadName);
      hooks->OnStep("thread 0");
      controller->Init();
      hooks->OnStep("init");
      controller->InitMainUI();
      LOG(INFO) << "Main window shown";
      hooks->OnStep("main ui");
      hooks->OnMainUIReady();
      if (!quit_requested) {
        loop_running = true;
        hooks->OnStep("loop");
        ui_thread.loop()->Run();
        loop_running = false;
      }
      hooks->OnStep("loop ended");
      MainUIHub::GetInstance()->DestroyMainWindowForShutdown();
      hooks->OnStep("main window destroyed");
      controller->Shutdown();
      hooks->OnStep("shutdown");
      // Thread 0 leaves the thread table, then its loop goes.
    }
    hooks->OnStep("thread 0 ended");
    // The watcher is still alive here, but loop_running is false, so its callback returns before
    // it could use the null pointer.
    controller = nullptr;
    hooks->OnStep("controller released");
  }
  hooks->OnStep("exit manager ended");
  return 0;
}

int RunProgram(int argc, char** argv, AppShellHooks* hooks) {
  crash::InstallCrashHandler(brindle::kVersion);
  logging::InitLogging();
  QApplication app(argc, argv);
  // Only the user's close ends the loop, never the last window hidden for a
  // re-login.
  QApplication::setQuitOnLastWindowClosed(false);
  return RunApplication(hooks);
}
