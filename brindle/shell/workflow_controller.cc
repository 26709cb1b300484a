#include "brindle/shell/workflow_controller.h"

#include <vector>

#include <QPointer>

#include "base/logging.h"
#include "base/task.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/view_ids.h"
#include "brindle/shell/brindle_version.h"
#include "brindle/shell/json_config_file.h"
#include "brindle/shell/shell_views.h"

// Window placement and the close question.
#include <QRect>
#include <QWidget>

#include "base/message_loop.h"
#include "brindle/data/configuration_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/brindle_thread.h"

// The photo detail's views.
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/thumbnail_strip_view.h"

// The contacts page.
#include "brindle/gui/contact/contact_page.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"

namespace {

const wchar_t kVersion[] = L"0.7.9.0";
const wchar_t kPageAddressesFile[] = L"data/config.json";

WorkflowController* static_instance_ = nullptr;

// The update check is scheduled once per process, whatever the log-outs.
bool delayed_initialize_done_ = false;

// The views kept from the view registry. Guarded: a view destroyed while
// the controller does not observe the registry (between a log-out's Shutdown
// and the next Init) is not left behind as a dangling pointer.
QPointer<QWidget> thumbnail_strip_view_;
QPointer<QWidget> contact_page_view_;

ThumbnailStripView* Strip() {
  return qobject_cast<ThumbnailStripView*>(thumbnail_strip_view_.data());
}

}  // namespace

WorkflowController::WorkflowController() {
  CHECK(!static_instance_);
  static_instance_ = this;
}

WorkflowController::~WorkflowController() {
  if (static_instance_ == this) static_instance_ = nullptr;
  StopObserving();
  if (update_service_) {
    update_service_->ClearDelegate();
    update_service_ = nullptr;
  }
}

// static
WorkflowController* WorkflowController::GetInstance() {
  CHECK(static_instance_);
  return static_instance_;
}

// static
std::wstring WorkflowController::GetVersion() { return kVersion; }

void WorkflowController::Init() {
  // An Init without a Shutdown in between must not observe twice.
  StopObserving();
  GuiDataManager* manager = GuiDataManager::GetInstance();
  manager->InitModules();
  hub_ = MainUIHub::GetInstance();
  hub_->Init();
  if (!slide_show_) slide_show_ = std::make_unique<SlideShowController>();
  hub_->SetSlideShow(slide_show_.get());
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
  ViewRegistry::AddObserver(this);
  observing_ = true;
}

void WorkflowController::Shutdown() {
  StopObserving();
  GuiDataManager::GetInstance()->ShutdownModules();
}

void WorkflowController::StopObserving() {
  if (!observing_) return;
  observing_ = false;
  ViewRegistry::RemoveObserver(this);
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

void WorkflowController::OnRefresh() {
  // The contacts page takes the new list first: the news rows then ask it
  // who may be added and by what name.
  if (auto* contacts = dynamic_cast<ContactPage*>(ViewRegistry::GetView(VIEW_ID_CONTACT_PAGE)))
    contacts->ReloadContacts();
  GuiDataManager::GetInstance()->GetDailyUpdateModel()->NotifyObservers();
}

void WorkflowController::InitMainUI() {
  BrindleThread::PostTask(
      BrindleThread::UI, FROM_HERE,
      [self = scoped_refptr<WorkflowController>(this)] { self->DelayedInitialize(); });
  MainUIHub::GetInstance()->CreateMainWindow(false);
}

void WorkflowController::DelayedInitialize() {
  if (delayed_initialize_done_) return;
  delayed_initialize_done_ = true;
  BrindleThread::PostDelayedTask(
      BrindleThread::UI, FROM_HERE,
      [self = scoped_refptr<WorkflowController>(this)] { self->RunUpdateCheck(); },
      update_check_delay_ms_);
}

// static
void WorkflowController::ResetDelayedInitializeForTesting() { delayed_initialize_done_ = false; }

void WorkflowController::RunUpdateCheck() {
  if (update_service_) update_service_->ClearDelegate();
  update_service_ = new brindle_update::UpdateService(brindle::kVersion, this);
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
  MainUIHub::GetInstance()->ShowInfoBox(UiText(IDS_UPDATE_DONE_TITLE),
                                        UiText(IDS_UPDATE_DONE_TEXT));
}

void WorkflowController::Logout(bool force) {
  if (!force && !RequestClose(true, false)) return;
  // The placement is written while the settings store still runs.
  SaveWindowPlacement();
  Shutdown();
  if (ThumbCache* thumbnails = GuiDataManager::GetInstance()->GetThumbCache())
    thumbnails->Clear();
  MainUIHub* hub = MainUIHub::GetInstance();
  hub->CloseMainWindow();
  hub->Reset();
  albums_handled_ = false;
  BrindleThread::PostTask(
      BrindleThread::UI, FROM_HERE,
      [self = scoped_refptr<WorkflowController>(this)] { self->RecreateMainUI(); });
}

void WorkflowController::RecreateMainUI() {
  Init();
  MainUIHub::GetInstance()->CreateMainWindow(true);
}

void WorkflowController::ShowPhoto(const UniqueID& album, const UniqueID& photo) {
  MainUIHub::GetInstance()->OpenPhotoDetail(album, photo);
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
  const AlbumPhotoKey key(album, photo);
  // Also a thumbnail fetched for no album (a photo turned elsewhere): the
  // strip may hold a crop of its old picture.
  if (ThumbnailStripView* strip = Strip())
    strip->OnThumbnailReady(key);
}

void WorkflowController::OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                                 int32 degrees) {
  // The new orientation is kept and sent to the service; then the strip
  // crops the turned thumbnail anew.
  if (photos_) photos_->RotatePhoto(photo, degrees);
  if (ThumbnailStripView* strip = Strip()) strip->OnThumbnailRotated(photo);
}

// --- The photo detail's views ---

void WorkflowController::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {
  // The strip drops the photo when it shows that album and the slide show
  // held it.
  if (ThumbnailStripView* strip = Strip())
    strip->RemovePhoto(album, photo);
}

void WorkflowController::OnPhotoRemovedEverywhere(const UniqueID& photo) {
  // Its thumbnail goes too: nothing shows it any more.
  if (thumbnails_) thumbnails_->RemovePhotoThumbnail(photo);
}

void WorkflowController::OnPhotoAdded(const PhotoRecord& record) {
  if (auto* panel = qobject_cast<ExifPanelView*>(ViewRegistry::GetView(VIEW_ID_EXIF_PANEL)))
    panel->ShowPhotoInfo(record);
  // The strip loads its current photo when it waited for this record.
  if (ThumbnailStripView* strip = Strip())
    strip->OnPhotoRecordLoaded(record.id);
}

void WorkflowController::OnPhotoNotFound(const UniqueID& photo) {
  // The strip stops waiting for a record that cannot be had.
  if (ThumbnailStripView* strip = Strip()) strip->OnPhotoRecordNotFound(photo);
}

void WorkflowController::OnPhotoUpdated(const UniqueID& photo) {
  const PhotoRecord* record = photos_ ? photos_->FindPhoto(photo) : nullptr;
  if (!record) return;
  // The panel shows only the photo it is on.
  if (auto* panel = qobject_cast<ExifPanelView*>(ViewRegistry::GetView(VIEW_ID_EXIF_PANEL)))
    panel->ShowPhotoInfo(*record);
}

void WorkflowController::OnPhotoImageReady(const UniqueID& photo, const QImage& image) {
  if (auto* view = qobject_cast<ImageDisplayView*>(ViewRegistry::GetView(VIEW_ID_IMAGE_DISPLAY)))
    view->SetPhotoImage(photo, image);
}

void WorkflowController::OnPhotoImageFailed(const UniqueID& photo, bool original) {
  if (auto* view = qobject_cast<ImageDisplayView*>(ViewRegistry::GetView(VIEW_ID_IMAGE_DISPLAY)))
    view->OnPhotoImageFailed(photo, original);
}

void WorkflowController::OnPhotoOrientationChanged(const UniqueID& photo) {
  // The thumbnail is fetched again in its new orientation.
  if (proxy_) proxy_->RequestThumbnail(UniqueID::Unset(), photo);
}

void WorkflowController::OnImportReport(int32 asked, int32 imported,
                                        const scoped_refptr<RefusedFileList>& refused) {
  QWidget* notice = shell_views::MakeUnsupportedFilesView(asked, imported, refused);
  if (notice) MainUIHub::GetInstance()->ShowDialog(notice);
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

// static
QWidget* WorkflowController::thumbnail_strip_view() { return thumbnail_strip_view_; }

// static
QWidget* WorkflowController::contact_page_view() { return contact_page_view_; }

bool WorkflowController::LoadConfig() {
  if (!page_addresses_) page_addresses_ = std::make_unique<JsonConfigFile>(kPageAddressesFile);
  return page_addresses_->loaded();
}

bool WorkflowController::GetConfigString(const std::string& key, std::wstring* value) {
  return LoadConfig() && page_addresses_->GetString(key, value);
}

// --- Window placement and the close question ---

namespace {

const char kWindowX[] = "window_x";
const char kWindowY[] = "window_y";
const char kWindowWidth[] = "window_width";
const char kWindowHeight[] = "window_height";
const char kWindowMaximized[] = "window_maximized";

// The close question's answer; keeps the controller alive while the question
// is shown.
class CloseAnswer : public MainUIHub::ConfirmCallback {
 public:
  explicit CloseAnswer(WorkflowController* controller) : controller_(controller) {}
  void RunWithParams(const Tuple<bool>& params) override {
    controller_->OnCloseConfirmed(params.a);
  }

 private:
  scoped_refptr<WorkflowController> controller_;
};

}  // namespace

void WorkflowController::SaveWindowPlacement() {
  MainUIHub* hub = MainUIHub::GetInstance();
  QWidget* window = hub->GetMainWindowHandle();
  ConfigurationModel* settings = GuiDataManager::GetInstance()->GetConfigurationModel();
  if (!window || !settings) return;
  const QRect bounds = window->geometry();
  settings->SetInt(kWindowX, bounds.x());
  settings->SetInt(kWindowY, bounds.y());
  settings->SetInt(kWindowWidth, bounds.width());
  settings->SetInt(kWindowHeight, bounds.height());
  settings->SetBool(kWindowMaximized, hub->IsMainWindowMaximized());
}

void WorkflowController::LoadWindowPlacement(QRect* rect, bool* maximized) {
  ConfigurationModel* settings = GuiDataManager::GetInstance()->GetConfigurationModel();
  if (rect) {
    int x = 0, y = 0, width = 0, height = 0;
    if (settings) {
      settings->GetInt(kWindowX, &x);
      settings->GetInt(kWindowY, &y);
      settings->GetInt(kWindowWidth, &width);
      settings->GetInt(kWindowHeight, &height);
    }
    *rect = QRect(x, y, width, height);
  }
  if (maximized) {
    int value = 0;
    if (settings) settings->GetInt(kWindowMaximized, &value);
    *maximized = value != 0;
  }
}

bool WorkflowController::RequestClose(bool logout, bool force) {
  DataProxy* proxy = GuiDataManager::GetInstance()->GetDataProxy();
  if (force || logout_pending_ || !proxy || !proxy->HasPendingTransfers()) {
    SaveWindowPlacement();
    // No import report is shown any more.
    if (notifications_ && observing_notifications_) notifications_->RemoveObserver(this);
    observing_notifications_ = false;
    logout_pending_ = false;
    return true;
  }
  logout_pending_ = logout;
  MainUIHub::GetInstance()->ShowConfirm(UiText(IDS_QUIT_CONFIRM_TITLE),
                                        UiText(IDS_QUIT_CONFIRM_TEXT), new CloseAnswer(this));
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
    case OperationFailure::kCreateAlbum:
      return IDS_FAILED_CREATE_ALBUM;
    case OperationFailure::kDeleteAlbum:
      return IDS_FAILED_DELETE_ALBUM;
    case OperationFailure::kRefuseShare:
      return IDS_FAILED_REFUSE_SHARE;
    case OperationFailure::kChangeAlbum:
      return IDS_FAILED_CHANGE_ALBUM;
    case OperationFailure::kShareAlbum:
      return IDS_FAILED_SHARE_ALBUM;
    case OperationFailure::kDeletePhotos:
      return IDS_FAILED_DELETE_PHOTOS;
    case OperationFailure::kMovePhotos:
      return IDS_FAILED_MOVE_PHOTOS;
    case OperationFailure::kChangePhoto:
      return IDS_FAILED_CHANGE_PHOTO;
    case OperationFailure::kAddContact:
      return IDS_FAILED_ADD_CONTACT;
    case OperationFailure::kChangeContact:
      return IDS_FAILED_CHANGE_CONTACT;
    case OperationFailure::kDeleteContact:
      return IDS_FAILED_DELETE_CONTACT;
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
      new AlertBoxView(UiText(IDS_FAILED_TITLE), UiText(text), AlertBoxBase::kOkButton);
  failure_box_ = box;
  failure_text_ = text;
  hub_->ShowDialog(box);
}

