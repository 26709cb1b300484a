#ifndef BRINDLE_SHELL_WORKFLOW_CONTROLLER_H_
#define BRINDLE_SHELL_WORKFLOW_CONTROLLER_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/albums.h"
#include "brindle/data/contacts_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/notification_model.h"
#include "brindle/data/push_message_model.h"
#include "brindle/gui/frame/shell_commands.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/controller_parts.h"
#include "brindle/shell/update_service.h"
#include "core/cache/cache_notice.h"
#include "core/runtime/unique_id.h"

class BrindleThemeProvider;
class GuiDataManager;
class MainUIHub;
class ViewMakers;
class ViewRegistry;
class QRect;
class ServiceSettings;
class ThumbCache;
class ViewMakers;

// The application's controller on the UI thread: the program's start-up
// and shut-down of the data modules, the log-out, the close question and
// the update check. One per process: the program root makes it
// (brindle/shell/program_root.h) and holds it.
//
// Init starts the data modules (and with them the data layer) and observes
// them; Shutdown stops observing and stops them. InitMainUI makes the first
// main window and, once per process, schedules the update check. A log-out
// runs Shutdown and Init again and makes a new main window in the same UI
// loop. The window asks it for the close and the log-out, the pages for the
// page addresses (ShellCommands, through the main-UI hub): it hands itself
// to the hub when made and takes itself back when destroyed.
//
// What is not the controller's lives with its owner: the photo detail is
// opened by the pages through the hub, the file dialogs of imports and
// exports are TransferDialogs (brindle/gui/frame/transfer_dialogs.h), the
// window keeps its placement and shows refused changes (MainWindow), and a
// turn is recorded and its thumbnail fetched again by the thumbnail cache.
// The few methods kept below for those only forward.
//
// It is handed its parts when made (ControllerParts: the settings file, the
// theme, the GUI data modules' owner, the view registry, the registry of
// makers, the hub and the updater's source; the program root hands it the
// program's; they outlive the controller) and reaches them only through
// what it was handed.
class WorkflowController : public base::RefCountedThreadSafe<WorkflowController>,
                           public AlbumsObserver,
                           public NotificationModelObserver,
                           public PushMessageObserver,
                           public ViewRegistryObserver,
                           public UpdateServiceDelegate,
                           public DataProxyObserver,
                           public ContactsObserver,
                           public ShellCommands {
 public:
  // |parts|: what it works through (none owned, none null).
  explicit WorkflowController(const ControllerParts& parts);

  // The program's version.
  static std::wstring GetVersion();

  // Starts the data modules (the data layer with them), readies the hub and
  // observes the modules.
  virtual void Init();
  // Stops observing, then stops the data modules (and the data layer).
  virtual void Shutdown();

  // The contacts changed: the activity log reads again (who may be added,
  // by what name). The data proxy tells of a contact list arrived from a
  // synchronisation (DataProxyObserver::OnContactListArrived), the contacts
  // model of a change the user made or the service refused
  // (ContactsObserver); the controller observes both for its whole life,
  // from the first moment the GUI data manager exists (its construction or
  // Init).
  virtual void OnRefresh();

  // Posts DelayedInitialize to the UI thread, then makes and shows the main
  // window.
  void InitMainUI();
  // The first call of the controller (one per process) schedules
  // RunUpdateCheck after the update check delay; later calls, whatever the
  // log-outs, do nothing.
  void DelayedInitialize();
  // Makes a new update service (dropping an earlier one) and starts its
  // check; the steps go on in the UpdateServiceDelegate answers.
  virtual void RunUpdateCheck();
  // The delay of the update check (default 15000 ms); tests shorten it.
  void set_update_check_delay_ms(int64 delay_ms) { update_check_delay_ms_ = delay_ms; }
  int64 update_check_delay_ms() const { return update_check_delay_ms_; }

  // Logs out (|force|: without the transfers question): the data layer and
  // the main window are shut down and made again, the new window showing the
  // login view for a re-login. The UI loop keeps running.
  void Logout(bool force) override;
  // Init, then a new main window in re-login mode.
  void RecreateMainUI();
  // Opens the photo detail on |photo| of |album| (MainUIHub::OpenPhotoDetail,
  // which the pages call themselves).
  void ShowPhoto(const UniqueID& album, const UniqueID& photo);

  // Reads "data/config.json" beside the executable on the first call;
  // whether it loaded. The file is the service settings' (ServiceSettings);
  // these two forward to it.
  bool LoadConfig();
  // The web page address under |key| ("register_url", "findback_url",
  // "verify_mobile_url", "manage_korvex_url", "manage_mirvel_url"); false
  // when the file did not load or holds no such string. Open an address only
  // when it is http or https, through the desktop's URL opener.
  bool GetConfigString(const std::string& key, std::wstring* value) override;

  // --- Window placement and the close question ---
  // The main window keeps its placement in the system settings
  // (MainWindowInterface::SavePlacement, window_placement.h): these two
  // forward. Nothing is stored without a main window; a missing value reads
  // as 0 / false.
  void SaveWindowPlacement();
  void LoadWindowPlacement(QRect* rect, bool* maximized);
  // Whether the main window may close now (|logout|: for a log-out). Forced,
  // or with no upload or download running, it saves the placement, stops
  // listening for import reports and answers true; otherwise it asks the
  // user and answers false, the answer going to OnCloseConfirmed.
  bool RequestClose(bool logout, bool force) override;
  // The close question's answer: Cancel (or any other way the question
  // closed) keeps the program running; OK logs out (for a log-out) or quits,
  // the placement saved first.
  void OnCloseConfirmed(bool result);
  bool logout_pending() const { return logout_pending_; }

  // Ends the program's UI loop (thread 0's running loop); the shut-down
  // follows. The main window calls it when a user close was granted by
  // RequestClose.
  void QuitUiLoop() override;

  // The views kept from the view registry (null when not registered).
  QWidget* thumbnail_strip_view() const { return thumbnail_strip_view_; }

  bool albums_handled() const { return albums_handled_; }

  // AlbumsObserver.
  void OnAlbumsLoaded() override;
  void OnAlbumAdded(UniqueID album) override;
  void OnAlbumImported(UniqueID album) override;
  void OnAlbumShareCountChanged(const UniqueID& album) override;

  // NotificationModelObserver.
  void OnImportReport(int32 asked, int32 imported,
                      const scoped_refptr<RefusedFileList>& refused) override;

  // PushMessageObserver.
  void OnNotificationsPending() override;

  // DataProxyObserver: a contact list arrived (OnRefresh); the photo cache
  // tells the user something (a message over the window).
  void OnContactListArrived() override;
  void OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) override;

  // ContactsObserver: a contact added, removed or renamed (OnRefresh).
  void OnContactAdded(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnContactRemoved(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnContactChanged(const scoped_refptr<Protobuf::Contact>& contact) override;

  // ViewRegistryObserver: keeps the strip's view.
  void OnViewRegistered(int id, QWidget* view) override;

  // UpdateServiceDelegate.
  void OnCheckNewVersion(bool ok) override;
  void OnDownloadNewVersion(bool ok) override;
  void OnInstallNewVersion(bool ok) override;

 protected:
  friend class base::RefCountedThreadSafe<WorkflowController>;
  virtual ~WorkflowController();

  // The first album event after Init: album covers and photo lists asked
  // for, push polling started, one synchronisation.
  void RefreshAlbumThumbnails();

 private:
  void StopObserving();
  // Observes the proxy of the modules (again when it was made anew).
  void ObserveProxy();
  // A message over the window (titled IDS_CACHE_NOTICE_TITLE).
  void ShowCacheMessage(const QString& text);

  GuiDataManager* const modules_;
  BrindleThemeProvider* const theme_;
  ViewRegistry* const views_;
  const brindle_update::UpdateSource update_source_;

  bool albums_handled_ = false;
  AlbumsModel* albums_ = nullptr;
  NotificationModel* notifications_ = nullptr;
  scoped_refptr<DataProxy> proxy_;
  // The proxy told about contact lists (kept from construction or the first
  // Init to destruction).
  scoped_refptr<DataProxy> contacts_source_;
  // The contacts model observed from construction to destruction.
  scoped_refptr<ContactsModel> contacts_;
  PushMessageModel* push_messages_ = nullptr;
  ThumbCache* thumbnails_ = nullptr;
  // The hub, handed its parts, and the registry of makers (the notice of
  // refused files), both handed in when the controller is made.
  MainUIHub* hub_ = nullptr;
  ViewMakers* makers_ = nullptr;
  // What the cache closed by a log-out could not keep: told over the main
  // window made again.
  cache::NotKept not_kept_at_logout_;
  // Observing the modules (between Init and Shutdown).
  bool observing_ = false;
  // Import reports are shown (from Init until a close is granted).
  bool observing_notifications_ = false;
  // The page addresses ("data/config.json"), read on first use.
  ServiceSettings* const page_addresses_;
  // The views kept from the view registry. Guarded: a view destroyed while
  // the controller does not observe the registry (between a log-out's
  // Shutdown and the next Init) is not left behind as a dangling pointer.
  QPointer<QWidget> thumbnail_strip_view_;
  // The update check was scheduled (once, whatever the log-outs).
  bool delayed_initialize_done_ = false;
  scoped_refptr<brindle_update::UpdateService> update_service_;
  int64 update_check_delay_ms_ = brindle_update::UpdateService::kCheckDelayMs;
  // The close question now shown belongs to a log-out.
  bool logout_pending_ = false;

  DISALLOW_COPY_AND_ASSIGN(WorkflowController);

  // --- Imports and exports ---
  // The pages run these dialogs themselves (TransferDialogs); these
  // forward to the same flows over the program's main window.
 public:
  void ExportAlbum(const UniqueID& album);
  void ExportPhotos(const std::vector<UniqueID>& photos);
  void ImportPhotos(const UniqueID& album);
};

#endif  // BRINDLE_SHELL_WORKFLOW_CONTROLLER_H_
