#include "brindle/shell/app_main.h"

#include <pthread.h>

#include <optional>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include "base/at_exit.h"
#include "base/logging.h"
#include "base/session_bus.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/ProfileConfig.h"
#include "brindle/data/brindle_version.h"
#include "brindle/data/data_folder.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/login/new_login_view.h"
#include "brindle/gui/qt_translations.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/theme_image_warmup.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/crash_handler.h"
#include "brindle/shell/deferred_app_icon.h"
#include "brindle/shell/font_warmup.h"
#include "brindle/shell/heap_warmup.h"
#include "brindle/shell/profile_lock.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/qt_message_pump.h"
#include "brindle/shell/session_bus_warmup.h"
#include "brindle/shell/shell_signals.h"
#include "brindle/shell/shell_view_factories.h"
#include "brindle/shell/startup_notices.h"
#include "brindle/shell/storage_messages.h"
#include "brindle/shell/workflow_controller.h"
#include "core/cache/cache_manager.h"

namespace {

const char kMainThreadName[] = "Brindle_Main";

// A "profile.json" that cannot be read is shown to the user before any
// folder is chosen, and the answer taken: the folder it names (recorded
// afresh when it can be), the first-run choice again (the file moved out of
// the way, kept), or no start. False when the program does not start;
// |*data_folder| is set when the answer chose it.
bool SettleUnreadableProfile(AppShellHooks* hooks, FilePath* data_folder) {
  ProfileConfig profile;
  if (profile.state() != ProfileFileState::kUnreadable) return true;
  FilePath file;
  ProfileConfig::GetFilePath(&file);
  const FilePath named(WideToUTF8(profile.named_path()));
  LOG(WARNING) << file.value() << " cannot be read (" << static_cast<int>(profile.problem())
               << "); it names " << (named.empty() ? "no folder" : named.value());
  UnreadableProfileAnswer answer = hooks->OnUnreadableProfile(file, profile.problem(), named);
  if (answer == UnreadableProfileAnswer::kUseNamedFolder && !named.empty()) {
    if (ProfileConfig::SetAsideUnreadable(nullptr)) {
      ProfileConfig fresh;
      fresh.SetProfilePath(profile.named_path());
      if (!fresh.Save()) LOG(WARNING) << "profile.json could not be written again";
    }
    *data_folder = named;
    return true;
  }
  if (answer == UnreadableProfileAnswer::kQuit) return false;
  // Chosen again: the first-run dialog asks once the file is out of the way.
  if (ProfileConfig::SetAsideUnreadable(nullptr)) return true;
  LOG(ERROR) << file.value() << " cannot be moved out of the way: the program does not start";
  return false;
}

}  // namespace

scoped_refptr<WorkflowController> AppShellHooks::CreateController(const ControllerParts& parts) {
  return new WorkflowController(parts);
}

void AppShellHooks::RegisterViews(ProgramRoot* root) {
  RegisterShellViewFactories(root->makers(), root->page_context());
}

QString ProfileInUseText(const FilePath& folder, bool settings_folder) {
  return UiText(settings_folder ? IDS_PROFILE_IN_USE_TEXT : IDS_DATA_FOLDER_IN_USE_TEXT)
      .arg(QString::fromStdString(folder.AsUTF8Unsafe()));
}

UnreadableProfileAnswer AppShellHooks::OnUnreadableProfile(const FilePath& file,
                                                           ProfileProblem problem,
                                                           const FilePath& named) {
  UnreadableProfileAnswer chosen = UnreadableProfileAnswer::kQuit;
  ProgramRoot* root = program_root();
  RunAppModalDialog(root ? root->dialogs() : nullptr,
                    MakeUnreadableProfileQuestion(
                        root ? root->theme() : nullptr, nullptr, file, problem, named,
                        [&chosen](UnreadableProfileAnswer answer) { chosen = answer; }));
  return chosen;
}

void AppShellHooks::OnWritesNotKept(const cache::NotKept& not_kept) {
  ProgramRoot* root = program_root();
  RunAppModalDialog(root ? root->dialogs() : nullptr,
                    MakeNotKeptNotice(root ? root->theme() : nullptr, nullptr, not_kept));
}

void AppShellHooks::OnProfileInUse(const FilePath& folder) {
  ProgramRoot* root = program_root();
  RunAppModalDialog(root ? root->dialogs() : nullptr,
                    MakeProfileInUseNotice(root ? root->theme() : nullptr, nullptr, folder,
                                           folder == ProfileLock::ProductFolder()));
}

int RunApplication(AppShellHooks* hooks, const std::optional<std::string>& log_file,
                   ThemeImageWarmup* theme_images) {
  AppShellHooks default_hooks;
  if (!hooks) hooks = &default_hooks;
  int exit_code = 0;
  {
    base::AtExitManager exit_manager;
    hooks->OnStep("exit manager");
    // The program root, with the controller and the owner of the data
    // layer's parts.
    ProgramRoot::Options options;
    options.data_layer = hooks->GetDataLayer();
    options.keyring = hooks->GetKeyring();
    options.theme_images = theme_images;
    options.make_controller = [hooks](const ControllerParts& parts) {
      return hooks->CreateController(parts);
    };
    std::optional<ProgramRoot> root(std::in_place, options);
    hooks->set_program_root(&*root);
    WorkflowController* controller = root->controller();
    // Qt's own dialogs and buttons speak the program's language.
    InstallQtTranslations(QCoreApplication::instance());
    // Every window's icon, once the first window has painted.
    std::optional<DeferredAppIcon> app_icon(
        std::in_place, [theme = root->theme()] { return theme->GetIcon(kAppIcon); });
    hooks->OnStep("controller");

    // A termination signal closes the program as a user close does, without
    // the transfers question. One that comes before the loop runs keeps the
    // loop from running; one that comes while the first-run setup waits for
    // its answer ends it unanswered, and nothing of the program starts.
    bool quit_requested = false;
    bool loop_running = false;
    TerminationSignalWatcher termination([&] {
      if (quit_requested) return;
      quit_requested = true;
      LOG(INFO) << "Termination signal: closing";
      if (!loop_running) {
        root->hub()->EndFirstRunSetup();
        return;
      }
      controller->RequestClose(false, true);
      controller->QuitUiLoop();
    });

    hooks->RegisterViews(&*root);
    hooks->OnStep("views");
    // The profile is locked for the program's life: the product folder
    // before the first-run choice, then the data folder it names.
    ProfileLock profile_lock;
    bool in_use = profile_lock.LockProductFolder() == ProfileLock::kInUse;
    FilePath data_folder;
    bool unreadable_profile = false;
    bool first_run_ended = false;
    if (!in_use && !SettleUnreadableProfile(hooks, &data_folder)) {
      hooks->OnStep("profile unreadable");
      unreadable_profile = true;
      exit_code = kExitProfileUnreadable;
    } else if (!in_use && !root->hub()->RunFirstRunSetup(root->theme())) {
      hooks->OnStep("first run ended");
      first_run_ended = true;
    } else if (!in_use) {
      hooks->OnStep("first run");
      if (data_folder.empty()) data_folder = GetDataFolder();
      in_use = profile_lock.LockDataFolder(data_folder) == ProfileLock::kInUse;
    }
    if (unreadable_profile || first_run_ended) {
      // Nothing of the program was started.
    } else if (in_use) {
      LOG(WARNING) << "Another program uses the profile in " << profile_lock.folder_in_use()
                   << ": this one does not start";
      hooks->OnProfileInUse(profile_lock.folder_in_use());
      hooks->OnStep("profile in use");
      exit_code = kExitProfileInUse;
    } else {
      hooks->OnStep("profile locked");
      // Only now: a second start, refused above, leaves the running
      // program's log alone.
      if (log_file) {
        logging::InitLogging(*log_file);
        hooks->OnStep("log started");
      }
      // Log-outs start the data layer again on the same folder.
      ScopedProgramDataFolder program_folder(data_folder);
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
      root->hub()->DestroyMainWindowForShutdown();
      hooks->OnStep("main window destroyed");
      controller->Shutdown();
      hooks->OnStep("shutdown");
      const cache::NotKept not_kept = cache::CacheManager::TakeNotKeptAtExit();
      if (!not_kept.empty()) hooks->OnWritesNotKept(not_kept);
      // Thread 0 leaves the thread table, then its loop goes.
    }
    if (!in_use && !unreadable_profile && !first_run_ended) hooks->OnStep("thread 0 ended");
    controller = nullptr;
    app_icon.reset();
    hooks->set_program_root(nullptr);
    root.reset();
    hooks->OnStep("controller released");
  }
  hooks->OnStep("exit manager ended");
  return exit_code;
}

int RunProgram(int argc, char** argv, AppShellHooks* hooks) {
  // Before any thread: it may set the environment.
  base::LeaveOutFutileBusLaunch();
  // Thread 0's heap is written beside the start-up; where a session bus is
  // launched for the process, once the launch's fork is over, and where that
  // launch is left to thread 0 (session_bus_warmup.h), not at all.
  std::optional<HeapWarmup> heap_warmup;
  if (base::ReachSessionBus() != base::SessionBusReach::kForks) {
    heap_warmup.emplace(HeapWarmup::Begin::kAtOnce);
  } else if (base::kForkBesideBusyThreadsIsSafe) {
    heap_warmup.emplace(HeapWarmup::Begin::kWhenReleased);
  }
  crash::InstallCrashHandler(brindle::kVersion);
  // The fonts are read, the login view's theme images decoded and the
  // session bus connected to, beside the start-up.
  FontWarmup font_warmup;
  QApplication app(argc, argv);
  font_warmup.ApplicationReady();
  // Not before the application: the first thread to touch Qt's objects
  // would be taken for the main one.
  ThemeImageWarmup theme_images(NewLoginView::ThemeImagesShownFirst());
  SessionBusWarmup session_bus_warmup([&heap_warmup] {
    if (heap_warmup) heap_warmup->Release();
  });
  // Only the user's close ends the loop, never the last window hidden for a
  // re-login.
  QApplication::setQuitOnLastWindowClosed(false);
  // The log beside the executable, once the profile is held.
  const int exit_code = RunApplication(hooks, std::string(), &theme_images);
  // Qt's font database goes with the application: the reading ends first.
  font_warmup.Finish();
  theme_images.Finish();
  session_bus_warmup.Finish();
  return exit_code;
}
