/*
 * Runs the application's life on the UI thread: it starts and stops the data modules, makes the
 * main window, settles the close question and carries out a log-out as a stop and a restart within
 * one UI loop. Init registers the observers and StopObserving removes them, with observing_
 * keeping the two in balance. The first album event sets off the requests for covers and photo
 * lists, and contact events make the daily update model notify its listeners. Work put off until
 * later is posted to the UI thread with a reference that keeps the controller alive.
 */
#include "brindle/shell/workflow_controller.h"

#include <vector>

#include <QRect>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "brindle/data/brindle_version.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/transfer_dialogs.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/frame/window_placement.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/app_page_factories.h"
#include "brindle/shell/service_settings.h"
#include "brindle/shell/storage_messages.h"
#include "core/cache/cache_manager.h"
#include "core/runtime/brindle_thread.h"

WorkflowController::WorkflowController(const ControllerParts& parts)
    : modules_(parts.modules),
      theme_(parts.theme),
      views_(parts.views),
      update_source_(parts.update_source),
      hub_(parts.hub),
      makers_(parts.makers),
      page_addresses_(parts.settings) {
  hub_->SetCommands(this);
  ObserveProxy();
  // Fetched here and nowhere else: Init renews the other model pointers but not this one, so the
  // same contacts model is observed across log-outs.
  contacts_ = modules_ ? modules_->GetContactsModel() : nullptr;
  if (contacts_) contacts_->AddObserver(this);
}

WorkflowController::~WorkflowController() {
  // Another object may have registered its commands with the hub since, so the hub is cleared only
  // if it still points here.
  if (hub_->commands() == this) hub_->SetCommands(nullptr);
  if (contacts_source_) contacts_source_->observers().RemoveObserver(this);
  if (contacts_) contacts_->RemoveObserver(this);
  StopObserving();
  // The service is reference counted and may outlive the controller, so it has to forget its
  // delegate before this reference is dropped.
  if (update_service_) {
    update_service_->ClearDelegate();
    update_service_ = nullptr;
  }
}

// static
std::wstring WorkflowController::GetVersion() { return brindle::VersionString(); }

void WorkflowController::Init() {
  // An Init without a Shutdown in between must not observe twice.
  StopObserving();
  GuiDataManager* manager = modules_;
  // The modules are started before the getters below run, and the pointers are fetched again on
  // every Init, so a restart after a log-out uses what the manager returns then.
  manager->InitModules();
  ObserveProxy();
  hub_->Init();
  notifications_ = manager->GetNotificationModel();
  albums_ = manager->GetAlbumsModel();
  push_messages_ = manager->GetPushMessageModel();
  thumbnails_ = manager->GetThumbCache();
  proxy_ = manager->GetDataProxy();

  if (notifications_) notifications_->AddObserver(this);
  // Kept apart from observing_ because RequestClose can end this one registration while the others
  // go on.
  observing_notifications_ = notifications_ != nullptr;
  if (albums_) albums_->AddObserver(this);
  if (push_messages_) push_messages_->AddObserver(this);
  views_->AddObserver(this);
  observing_ = true;
}

void WorkflowController::Shutdown() {
  // Album, notification, push and view events are cut off before the modules stop. The contacts
  // and proxy registrations are not touched here.
  StopObserving();
  modules_->ShutdownModules();
}

void WorkflowController::StopObserving() {
  // Only the first call after an Init does anything, so Init, Shutdown and the destructor can each
  // call this without removing an observer twice.
  if (!observing_) return;
  observing_ = false;
  views_->RemoveObserver(this);
  if (push_messages_) push_messages_->RemoveObserver(this);
  if (albums_) albums_->RemoveObserver(this);
  if (notifications_ && observing_notifications_) notifications_->RemoveObserver(this);
  observing_notifications_ = false;
}

void WorkflowController::ObserveProxy() {
  DataProxy* proxy = modules_ ? modules_->GetDataProxy() : nullptr;
  // With no proxy, or the one already observed, the registration stays as it is; adding it again
  // would register the controller twice. For a new proxy the old registration is removed first,
  // while contacts_source_ still holds the old object.
  if (!proxy || proxy == contacts_source_.get()) return;
  if (contacts_source_) contacts_source_->observers().RemoveObserver(this);
  contacts_source_ = proxy;
  contacts_source_->observers().AddObserver(this);
}

// The contact handlers do not look at which contact changed: each of them makes the listeners read
// everything again.
void WorkflowController::OnContactListArrived() { OnRefresh(); }

void WorkflowController::OnContactAdded(const scoped_refptr<Protobuf::Contact>& contact) {
  OnRefresh();
}

void WorkflowController::OnContactRemoved(const scoped_refptr<Protobuf::Contact>& contact) {
  OnRefresh();
}

void WorkflowController::OnContactChanged(const scoped_refptr<Protobuf::Contact>& contact) {
  OnRefresh();
}

void WorkflowController::OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) {
  if (notice) ShowCacheMessage(CacheNoticeText(*notice));
}

void WorkflowController::ShowCacheMessage(const QString& text) {
  if (hub_) hub_->ShowMessage(UiText(IDS_CACHE_NOTICE_TITLE), text);
}

void WorkflowController::OnRefresh() {
  // The contacts model holds the change already: the news rows ask it who
  // may be added and by what name.
  modules_->GetDailyUpdateModel()->NotifyObservers();
}

void WorkflowController::InitMainUI() {
  // The task holds a reference, so the controller cannot be destroyed before it has run.
  BrindleThread::PostTask(
      BrindleThread::UI, FROM_HERE,
      [self = scoped_refptr<WorkflowController>(this)] { self->DelayedInitialize(); });
  hub_->CreateMainWindow(false);
}

void WorkflowController::DelayedInitialize() {
  if (delayed_initialize_done_) return;
  delayed_initialize_done_ = true;
  BrindleThread::PostDelayedTask(
      BrindleThread::UI, FROM_HERE,
      [self = scoped_refptr<WorkflowController>(this)] { self->RunUpdateCheck(); },
      update_check_delay_ms_);
}

void WorkflowController::RunUpdateCheck() {
  // An earlier service would answer to the same handlers as the new one, so it is detached before
  // it is replaced.
  if (update_service_) update_service_->ClearDelegate();
  update_service_ = new brindle_update::UpdateService(brindle::kVersion, this, update_source_);
  update_service_->CheckNewVersion();
}

// Check, download and install form a chain: true starts the next step, false ends the chain
// without a message, so the user hears only of a finished install.
void WorkflowController::OnCheckNewVersion(bool ok) {
  if (ok && update_service_) update_service_->DownloadNewVersion();
}

void WorkflowController::OnDownloadNewVersion(bool ok) {
  if (ok && update_service_) update_service_->InstallNewVersion();
}

void WorkflowController::OnInstallNewVersion(bool ok) {
  if (!ok) return;
  hub_->ShowInfoBox(UiText(IDS_UPDATE_DONE_TITLE), UiText(IDS_UPDATE_DONE_TEXT));
}

void WorkflowController::Logout(bool force) {
  // Unforced, RequestClose either grants the log-out at once or shows the question and returns
  // false. In the second case a confirmed answer comes back through OnCloseConfirmed as
  // Logout(true), which skips this test.
  if (!force && !RequestClose(true, false)) return;
  // The placement is written while the settings store still runs.
  SaveWindowPlacement();
  Shutdown();
  // Read after Shutdown, which closes the cache, and held in a member because the present window
  // is about to go. RecreateMainUI shows it over the next one.
  not_kept_at_logout_ = cache::CacheManager::TakeNotKeptAtExit();
  if (ThumbCache* thumbnails = modules_->GetThumbCache()) thumbnails->Clear();
  hub_->CloseMainWindow();
  hub_->Reset();
  // Lets the first album event after the next Init request covers and photo lists again.
  albums_handled_ = false;
  // The rebuild is a task of its own, so this call can return to its caller, which may belong to
  // the old window, before the new one is made.
  BrindleThread::PostTask(
      BrindleThread::UI, FROM_HERE,
      [self = scoped_refptr<WorkflowController>(this)] { self->RecreateMainUI(); });
}

void WorkflowController::RecreateMainUI() {
  Init();
  hub_->CreateMainWindow(true);
  if (!not_kept_at_logout_.empty()) {
    // Shown last, since the message needs the new main window to appear over.
    ShowCacheMessage(NotKeptText(UiText(IDS_CACHE_NOT_KEPT_AT_EXIT), not_kept_at_logout_));
    not_kept_at_logout_ = cache::NotKept();
  }
}

void WorkflowController::ShowPhoto(const UniqueID& album, const UniqueID& photo) {
  hub_->OpenPhotoDetail(album, photo);
}

// --- What the controller does with the modules' events ---

void WorkflowController::RefreshAlbumThumbnails() {
  // Set before any request goes out, so an album event caused by these requests does not start the
  // round again.
  albums_handled_ = true;
  if (albums_) {
    // One pass for shared false, then one for true. With two albums in the first and one in the
    // second, three photo lists are requested, and three covers if each record is found.
    for (bool shared : {false, true}) {
      std::vector<UniqueID> ids;
      albums_->FilterAlbumIds(&ids, shared);
      for (const UniqueID& album : ids) {
        // The cover is queued when not cached; the bitmap is not needed here.
        const AlbumRecord* record = albums_->FindAlbum(album);
        if (record && thumbnails_) thumbnails_->GetAlbumThumbnail(record->id, false);
        // Asks for the album's photo list (the first time for that album).
        albums_->GetAlbumPhotoIds(album, nullptr);
      }
    }
  }
  // Outside the albums_ test, so polling and the synchronisation start even when there is no album
  // to ask about.
  if (push_messages_) push_messages_->Start();
  if (proxy_) proxy_->StartSync();
}

void WorkflowController::OnAlbumsLoaded() {
  if (!albums_handled_) RefreshAlbumThumbnails();
}

void WorkflowController::OnAlbumAdded(UniqueID album) {
  if (!albums_handled_) RefreshAlbumThumbnails();
}

void WorkflowController::OnAlbumImported(UniqueID album) { OnAlbumAdded(album); }

void WorkflowController::OnAlbumShareCountChanged(const UniqueID& album) {
  if (!albums_handled_) RefreshAlbumThumbnails();
}

void WorkflowController::OnImportReport(int32 asked, int32 imported,
                                        const scoped_refptr<RefusedFileList>& refused) {
  QWidget* notice = makers_->MakeUnsupportedFilesView(asked, imported, refused);
  if (notice) hub_->ShowDialog(notice);
}

void WorkflowController::OnNotificationsPending() {
  // A synchronisation brings in the albums and contacts waiting messages
  // refer to.
  if (proxy_) proxy_->StartSync();
}

void WorkflowController::OnViewRegistered(int id, QWidget* view) {
  if (id == VIEW_ID_THUMBNAIL_STRIP) thumbnail_strip_view_ = view;
}

bool WorkflowController::LoadConfig() { return page_addresses_->Load(); }

bool WorkflowController::GetConfigString(const std::string& key, std::wstring* value) {
  return page_addresses_->GetString(key, value);
}

// --- Window placement and the close question ---

void WorkflowController::SaveWindowPlacement() {
  if (!hub_->GetMainWindowHandle()) return;
  if (MainWindowInterface* window = hub_->main_window()) window->SavePlacement();
}

void WorkflowController::LoadWindowPlacement(QRect* rect, bool* maximized) {
  LoadSavedWindowPlacement(modules_->GetConfigurationModel(), rect, maximized);
}

bool WorkflowController::RequestClose(bool logout, bool force) {
  DataProxy* proxy = modules_->GetDataProxy();
  // Example: an unforced log-out during an upload sets logout_pending_, shows the question and
  // returns false. A further request before the answer finds the flag set and is granted at once.
  if (force || logout_pending_ || !proxy || !proxy->HasPendingTransfers()) {
    SaveWindowPlacement();
    // No import report is shown any more.
    if (notifications_ && observing_notifications_) notifications_->RemoveObserver(this);
    // Tells StopObserving that this observer is already gone; the next Init registers it again.
    observing_notifications_ = false;
    logout_pending_ = false;
    return true;
  }
  // The answer carries only a bool, so this flag tells OnCloseConfirmed whether to log out or
  // quit.
  logout_pending_ = logout;
  // The answer keeps the controller alive while the question is shown.
  // A log-out is asked about as a log-out: the program goes on.
  hub_->ShowConfirm(UiText(logout ? IDS_LOGOUT_CONFIRM_TITLE : IDS_QUIT_CONFIRM_TITLE),
                    UiText(logout ? IDS_LOGOUT_CONFIRM_TEXT : IDS_QUIT_CONFIRM_TEXT),
                    [self = scoped_refptr<WorkflowController>(this)](bool result) {
                      self->OnCloseConfirmed(result);
                    });
  return false;
}

void WorkflowController::OnCloseConfirmed(bool result) {
  // Every answer ends the question, so the next close asks again.
  const bool logout = logout_pending_;
  logout_pending_ = false;
  if (!result) return;
  if (logout) {
    // Forced because the user has just agreed; unforced, it would ask again while transfers run.
    // Logout saves the placement itself.
    Logout(true);
    return;
  }
  // A confirmed quit keeps the window placement and ends the loop.
  SaveWindowPlacement();
  QuitUiLoop();
}

void WorkflowController::QuitUiLoop() {
  // Posted, so the calling handler can finish before the loop ends.
  BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, MessageLoop::QuitClosure());
}

// --- Imports and exports ---

void WorkflowController::ExportAlbum(const UniqueID& album) {
  // The dialogs object is a temporary that is destroyed when this statement ends; the controller
  // keeps nothing of it.
  TransferDialogs(hub_, PageDataDoor(modules_)).ExportAlbum(album);
}

void WorkflowController::ExportPhotos(const std::vector<UniqueID>& photos) {
  TransferDialogs(hub_, PageDataDoor(modules_)).ExportPhotos(photos);
}

void WorkflowController::ImportPhotos(const UniqueID& album) {
  TransferDialogs(hub_, PageDataDoor(modules_)).ImportPhotos(album);
}
