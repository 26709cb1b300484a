#include "brindle/shell/workflow_controller.h"

#include <vector>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "brindle/data/brindle_version.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/saved_window_placement.h"
#include "brindle/shell/service_settings.h"
#include "brindle/shell/storage_messages.h"
#include "core/CacheManager.h"
#include "core/brindle_thread.h"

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
}

WorkflowController::~WorkflowController() {
  if (hub_->commands() == this) hub_->SetCommands(nullptr);
  if (contacts_source_) contacts_source_->observers().RemoveObserver(this);
  StopObserving();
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
  manager->InitModules();
  ObserveProxy();
  hub_->Init();
  notifications_ = manager->GetNotificationModel();
  albums_ = manager->GetAlbumsModel();
  photos_ = manager->GetPhotosModel();
  push_messages_ = manager->GetPushMessageModel();
  thumbnails_ = manager->GetThumbCache();
  operation_results_ = manager->GetOperationResultModel();
  proxy_ = manager->GetDataProxy();

  if (thumbnails_) thumbnails_->AddObserver(this);
  if (notifications_) notifications_->AddObserver(this);
  observing_notifications_ = notifications_ != nullptr;
  if (albums_) {
    albums_->AddObserver(this);
    albums_->AddAlbumPhotosObserver(this);
  }
  if (photos_) photos_->AddObserver(this);
  if (push_messages_) push_messages_->AddObserver(this);
  if (operation_results_) operation_results_->AddObserver(this);
  views_->AddObserver(this);
  observing_ = true;
}

void WorkflowController::Shutdown() {
  StopObserving();
  modules_->ShutdownModules();
}

void WorkflowController::StopObserving() {
  if (!observing_) return;
  observing_ = false;
  views_->RemoveObserver(this);
  if (operation_results_) operation_results_->RemoveObserver(this);
  if (push_messages_) push_messages_->RemoveObserver(this);
  if (photos_) photos_->RemoveObserver(this);
  if (albums_) {
    albums_->RemoveAlbumPhotosObserver(this);
    albums_->RemoveObserver(this);
  }
  if (thumbnails_) thumbnails_->RemoveObserver(this);
  if (notifications_ && observing_notifications_) notifications_->RemoveObserver(this);
  observing_notifications_ = false;
}

void WorkflowController::ObserveProxy() {
  DataProxy* proxy = modules_ ? modules_->GetDataProxy() : nullptr;
  if (!proxy || proxy == contacts_source_.get()) return;
  if (contacts_source_) contacts_source_->observers().RemoveObserver(this);
  contacts_source_ = proxy;
  contacts_source_->observers().AddObserver(this);
}

void WorkflowController::OnContactListArrived() { OnRefresh(); }

void WorkflowController::OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) {
  if (notice) ShowCacheMessage(CacheNoticeText(*notice));
}

void WorkflowController::ShowCacheMessage(const QString& text) {
  if (!hub_) return;
  hub_->ShowDialog(
      new AlertBoxView(*theme_, UiText(IDS_CACHE_NOTICE_TITLE), text, AlertBoxBase::kOkButton));
}

void WorkflowController::OnRefresh() {
  // The contacts page takes the new list first: the news rows then ask it
  // who may be added and by what name.
  hub_->ReloadContactPage();
  modules_->GetDailyUpdateModel()->NotifyObservers();
}

void WorkflowController::InitMainUI() {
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
  if (update_service_) update_service_->ClearDelegate();
  update_service_ = new brindle_update::UpdateService(brindle::kVersion, this, update_source_);
  update_service_->CheckNewVersion();
}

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
  if (!force && !RequestClose(true, false)) return;
  // The placement is written while the settings store still runs.
  SaveWindowPlacement();
  Shutdown();
  not_kept_at_logout_ = cache::CacheManager::TakeNotKeptAtExit();
  if (ThumbCache* thumbnails = modules_->GetThumbCache()) thumbnails->Clear();
  hub_->CloseMainWindow();
  hub_->Reset();
  albums_handled_ = false;
  BrindleThread::PostTask(
      BrindleThread::UI, FROM_HERE,
      [self = scoped_refptr<WorkflowController>(this)] { self->RecreateMainUI(); });
}

void WorkflowController::RecreateMainUI() {
  Init();
  hub_->CreateMainWindow(true);
  if (!not_kept_at_logout_.empty()) {
    ShowCacheMessage(NotKeptText(UiText(IDS_CACHE_NOT_KEPT_AT_EXIT), not_kept_at_logout_));
    not_kept_at_logout_ = cache::NotKept();
  }
}

void WorkflowController::ShowPhoto(const UniqueID& album, const UniqueID& photo) {
  hub_->OpenPhotoDetail(album, photo);
}

// --- What the controller does with the modules' events ---

void WorkflowController::RefreshAlbumThumbnails() {
  albums_handled_ = true;
  if (albums_) {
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

void WorkflowController::OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                               const QImage& thumbnail) {
  // The photo detail's strip hears the cache itself.
}

void WorkflowController::OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                                 int32 degrees) {
  // The new orientation is kept and sent to the service (the strip crops
  // the turned thumbnail anew by itself).
  if (photos_) photos_->RotatePhoto(photo, degrees);
}

// --- The photo detail ---
// Its views observe the thumbnail cache, the photos model and the albums
// model themselves: a picture, a record or a removal goes to the view that
// asked for it, not through here.

void WorkflowController::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {}

void WorkflowController::OnPhotoRemovedEverywhere(const UniqueID& photo) {
  // Its thumbnail goes too: nothing shows it any more.
  if (thumbnails_) thumbnails_->RemovePhotoThumbnail(photo);
}

void WorkflowController::OnPhotoOrientationChanged(const UniqueID& photo) {
  // The thumbnail is fetched again in its new orientation.
  if (proxy_) proxy_->RequestThumbnail(UniqueID::Unset(), photo);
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
  if (id == VIEW_ID_CONTACT_PAGE) contact_page_view_ = view;
}

bool WorkflowController::LoadConfig() { return page_addresses_->Load(); }

bool WorkflowController::GetConfigString(const std::string& key, std::wstring* value) {
  return page_addresses_->GetString(key, value);
}

// --- Window placement and the close question ---

void WorkflowController::SaveWindowPlacement() {
  QWidget* window = hub_->GetMainWindowHandle();
  if (!window) return;
  saved_window_placement::Save(modules_->GetConfigurationModel(), window->geometry(),
                               hub_->IsMainWindowMaximized());
}

void WorkflowController::LoadWindowPlacement(QRect* rect, bool* maximized) {
  saved_window_placement::Load(modules_->GetConfigurationModel(), rect, maximized);
}

bool WorkflowController::RequestClose(bool logout, bool force) {
  DataProxy* proxy = modules_->GetDataProxy();
  if (force || logout_pending_ || !proxy || !proxy->HasPendingTransfers()) {
    SaveWindowPlacement();
    // No import report is shown any more.
    if (notifications_ && observing_notifications_) notifications_->RemoveObserver(this);
    observing_notifications_ = false;
    logout_pending_ = false;
    return true;
  }
  logout_pending_ = logout;
  // The answer keeps the controller alive while the question is shown.
  hub_->ShowConfirm(UiText(IDS_QUIT_CONFIRM_TITLE), UiText(IDS_QUIT_CONFIRM_TEXT),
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
    Logout(true);
    return;
  }
  // A confirmed quit keeps the window placement and ends the loop.
  SaveWindowPlacement();
  QuitUiLoop();
}

void WorkflowController::QuitUiLoop() {
  BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, MessageLoop::QuitClosure());
}

// --- Refused changes ---

namespace {

UiTextId FailureText(OperationFailure failure) {
  switch (failure) {
    case OperationFailure::kCreateAlbum: return IDS_FAILED_CREATE_ALBUM;
    case OperationFailure::kDeleteAlbum: return IDS_FAILED_DELETE_ALBUM;
    case OperationFailure::kRefuseShare: return IDS_FAILED_REFUSE_SHARE;
    case OperationFailure::kChangeAlbum: return IDS_FAILED_CHANGE_ALBUM;
    case OperationFailure::kShareAlbum: return IDS_FAILED_SHARE_ALBUM;
    case OperationFailure::kDeletePhotos: return IDS_FAILED_DELETE_PHOTOS;
    case OperationFailure::kMovePhotos: return IDS_FAILED_MOVE_PHOTOS;
    case OperationFailure::kChangePhoto: return IDS_FAILED_CHANGE_PHOTO;
    case OperationFailure::kAddContact: return IDS_FAILED_ADD_CONTACT;
    case OperationFailure::kChangeContact: return IDS_FAILED_CHANGE_CONTACT;
    case OperationFailure::kDeleteContact: return IDS_FAILED_DELETE_CONTACT;
  }
  return IDS_FAILED_CHANGE_ALBUM;
}

}  // namespace

void WorkflowController::OnOperationFailed(OperationFailure failure, const UniqueID& id) {
  const UiTextId text = FailureText(failure);
  // Several of one kind (a few albums deleted at once) make one message.
  if (failure_box_ && failure_text_ == text) return;
  if (!hub_) return;
  AlertBoxView* box =
      new AlertBoxView(*theme_, UiText(IDS_FAILED_TITLE), UiText(text), AlertBoxBase::kOkButton);
  failure_box_ = box;
  failure_text_ = text;
  hub_->ShowDialog(box);
}
