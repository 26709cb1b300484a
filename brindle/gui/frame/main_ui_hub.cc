/*
 * Passes requests from the controller, pages and panels on to whichever parts of the main window
 * exist at the moment. Views arrive through OnViewRegistered, which keeps them by id in QPointers,
 * so a deleted view reads as null and can be tested for. Init has to run before the views
 * register, because it empties the registry it starts to observe; Reset forgets the views at
 * log-out but leaves the window standing. In-window dialogs need the client view's dialog stack,
 * while app-modal ones go to a separate queue.
 */
#include "brindle/gui/frame/main_ui_hub.h"

#include <utility>

#include <QEventLoop>

#include "base/file_util.h"
#include "brindle/data/ProfileConfig.h"
#include "brindle/data/contacts_model.h"
#include "brindle/gui/controls/app_modal_dialog.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/cache_settings_dialog.h"
#include "brindle/gui/frame/page_container_view.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/view_ids.h"

namespace {

// A null view casts to null, so one test of the result covers both a missing view and a view
// without the interface. The interfaces do not derive from QWidget, so only a run-time cast can
// get from one to the other.
template <class Interface>
Interface* InterfaceOf(QWidget* view) {
  return dynamic_cast<Interface*>(view);
}

void SetVisibleIfKnown(QWidget* view, bool visible) {
  if (view) view->setVisible(visible);
}

}  // namespace

bool MainWindowInterface::IsMaximized() {
  QWidget* widget = GetWidget();
  return widget && widget->isMaximized();
}

MainUIHub::MainUIHub(const Parts& parts)
    : navigator_(parts.navigator),
      makers_(parts.makers),
      dialogs_(parts.dialogs),
      views_(parts.views),
      slide_show_(parts.slide_show),
      theme_(parts.theme),
      contacts_(parts.contacts) {}

MainUIHub::~MainUIHub() {
  // Observing stops before the window goes, so nothing the registry or the navigator reports
  // during the teardown reaches a hub that is half destroyed.
  if (views_) views_->RemoveObserver(this);
  if (navigator_) navigator_->RemoveObserver(this);
  DestroyMainWindow();
}

void MainUIHub::Init() {
  if (views_) {
    views_->AddObserver(this);
    views_->Clear();
  }
  if (navigator_ && !navigator_->HasObserver(this)) navigator_->AddObserver(this);
}

void MainUIHub::Reset() {
  // The pages go first, while the hub still observes and still knows its views. With the client
  // view forgotten below, GetMainWindowHandle gives null even though the window still exists.
  if (navigator_) navigator_->DestroyAllPages();
  if (views_) views_->RemoveObserver(this);
  if (navigator_) navigator_->RemoveObserver(this);
  client_view_ = nullptr;
  exif_panel_ = nullptr;
  photo_overlay_ = nullptr;
  message_bar_ = nullptr;
  top_bar_ = nullptr;
  left_panel_ = nullptr;
  page_container_ = nullptr;
  shown_page_.clear();
  current_album_ = UniqueID();
}

void MainUIHub::CreateMainWindow(bool relogin) {
  DestroyMainWindow();
  if (!makers_) return;
  const MainWindowFactory& maker = makers_->main_window();
  if (!maker) return;
  window_ = maker(relogin);
  if (!window_) return;
  window_widget_ = window_->GetWidget();
  // Noted now because DestroyMainWindow needs the answer when the widget may be gone and the
  // object can no longer be cast.
  window_is_widget_ = dynamic_cast<QWidget*>(window_.get()) != nullptr;
  if (window_widget_) window_widget_->show();
}

void MainUIHub::CloseMainWindow() {
  if (window_ && window_widget_) window_->CloseForRelogin();
}

bool MainUIHub::IsMainWindowMaximized() {
  return window_ && window_widget_ && window_->IsMaximized();
}

QWidget* MainUIHub::GetMainWindowHandle() { return client_view_ ? MainWindowWidget() : nullptr; }

void MainUIHub::ShowDialog(QWidget* view) {
  if (!view) return;
  ConstrainedDialogStack* stack = ConstrainedDialogStack::Of(client_view_);
  if (!stack) {
    delete view;
    return;
  }
  stack->ShowConstrainedDialog(view);
}

void MainUIHub::CloseDialog() {
  if (ConstrainedDialogStack* stack = ConstrainedDialogStack::Of(client_view_))
    stack->CloseConstrainedDialog();
}

void MainUIHub::ShowMessage(const QString& title, const QString& text) {
  ConstrainedDialogStack* stack = ConstrainedDialogStack::Of(client_view_);
  if (!stack) return;
  ShowDialog(new AlertBoxView(stack->theme(), title, text, AlertBoxBase::kOkButton));
}

void MainUIHub::ShowConfirm(const QString& title, const QString& text, ConfirmCallback callback) {
  ShowConfirm(title, QString(), text, std::move(callback));
}

void MainUIHub::ShowConfirm(const QString& title, const QString& subject, const QString& text,
                            ConfirmCallback callback) {
  ConstrainedDialogStack* stack = ConstrainedDialogStack::Of(client_view_);
  if (!stack) return;
  ConfirmBoxView* box = new ConfirmBoxView(stack->theme(), title, text,
                                           AlertBoxBase::kOkButton | AlertBoxBase::kCancelButton,
                                           std::move(callback));
  box->SetSubject(subject);
  ShowDialog(box);
}

void MainUIHub::ShowInfoBox(const QString& title, const QString& text) {
  if (!dialogs_) return;
  AppModalDialog* box = new AppModalDialog(GetMainWindowHandle(), title, text);
  BrindleThemeProvider* theme = theme_;
  if (ConstrainedDialogStack* stack = ConstrainedDialogStack::Of(client_view_))
    if (!theme) theme = &stack->theme();
  if (theme) box->SetLook(theme);
  dialogs_->AddDialog(box);
}

void MainUIHub::OpenPhotoDetail(const UniqueID& album, const UniqueID& photo) {
  // The slide show and the EXIF panel are given the photo first, so both already hold it when
  // ShowOverlay runs.
  if (slide_show_) slide_show_->SetCurrent(album, photo);
  if (ExifPanelInterface* panel = InterfaceOf<ExifPanelInterface>(exif_panel_))
    panel->SetPhotoId(photo);
  if (photo_overlay_) {
    photo_overlay_->setVisible(true);
    if (PhotoOverlayInterface* overlay = InterfaceOf<PhotoOverlayInterface>(photo_overlay_))
      overlay->ShowOverlay();
  }
}

void MainUIHub::OpenAdjacentAlbum(const UniqueID& album, bool previous) {
  if (AlbumPanelInterface* panel = InterfaceOf<AlbumPanelInterface>(left_panel_))
    panel->OpenAdjacentAlbum(album, previous);
}

void MainUIHub::ClosePhotoDetail() {
  if (!photo_overlay_) return;
  photo_overlay_->setVisible(false);
  // Only the full-screen bit is cleared, so the other states survive: maximised plus full-screen
  // (2 | 4 = 6) becomes 2, and the window is maximised again.
  if (QWidget* window = MainWindowWidget())
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
}

// isHidden asks about the overlay itself, not whether it can be seen: an overlay opened inside a
// hidden window still counts as open. Without an overlay the answer is true, which lets
// MainWindow::closeEvent go on.
bool MainUIHub::IsPhotoDetailHidden() { return !photo_overlay_ || photo_overlay_->isHidden(); }

void MainUIHub::ReturnFromPhotoDetail() {
  if (!photo_overlay_ || !top_bar_) return;
  PhotoOverlayInterface* overlay = InterfaceOf<PhotoOverlayInterface>(photo_overlay_);
  // Read before hiding: hiding empties the photo view, and the page is to
  // locate the photo shown last.
  UniqueID album;
  UniqueID photo;
  if (overlay) overlay->GetCurrentPhoto(&album, &photo);
  if (overlay)
    overlay->HideOverlay();
  else
    ClosePhotoDetail();
  SetVisibleIfKnown(top_bar_, true);
  SetVisibleIfKnown(left_panel_, true);
  SetVisibleIfKnown(page_container_, true);
  // The bar shows only while it holds a message.
  SetVisibleIfKnown(message_bar_, true);
  if (!overlay) return;
  if (PageContainerView* container = InterfaceOf<PageContainerView>(page_container_))
    container->LocatePhoto(album, photo);
}

// ReturnFromPhotoDetail shows these same four again, so a pane added to one belongs in the other
// too.
void MainUIHub::HideMainPanes() {
  SetVisibleIfKnown(top_bar_, false);
  SetVisibleIfKnown(left_panel_, false);
  SetVisibleIfKnown(page_container_, false);
  SetVisibleIfKnown(message_bar_, false);
}

void MainUIHub::AddContactToPage(int64 user_id) {
  if (contacts_) contacts_->AddContact(user_id);
}

void MainUIHub::ReloadContactPage() {
  if (contacts_) contacts_->Reload();
}

bool MainUIHub::CanAddContact(int64 user_id) {
  return !contacts_ || contacts_->CanAddContact(user_id);
}

std::wstring MainUIHub::GetContactName(int64 user_id) {
  return contacts_ ? contacts_->GetContactName(user_id) : std::wstring();
}

bool MainUIHub::IsContact(int64 user_id) { return contacts_ && contacts_->IsContact(user_id); }

void MainUIHub::RestoreWindowPlacement() {
  if (client_view_ && MainWindowWidget()) window_->RestorePlacement();
}

bool MainUIHub::RunFirstRunSetup(BrindleThemeProvider* theme) {
  FilePath profile;
  // The order counts: GetFilePath fills in the path that PathExists then looks at. Without a queue
  // to ask through, or without a path, the setup counts as done.
  if (!dialogs_ || !ProfileConfig::GetFilePath(&profile) || file_util::PathExists(profile))
    return true;
  // Ended before it asked.
  if (first_run_ended_) return false;
  QEventLoop loop;
  CacheSettingsDialog* dialog = new CacheSettingsDialog(GetMainWindowHandle());
  if (!theme) theme = theme_;
  if (theme) dialog->SetLook(theme);
  // The dialog gets the loop before it is queued, as exec() below returns only once something
  // quits the loop.
  dialog->SetQuitLoop(&loop);
  first_run_dialog_ = dialog;
  dialogs_->AddDialog(dialog);
  loop.exec();
  first_run_dialog_ = nullptr;
  return !first_run_ended_;
}

void MainUIHub::EndFirstRunSetup() {
  // A closed dialog has its answer, though the loop may not have returned yet. Leaving the flag
  // alone lets RunFirstRunSetup still return true.
  if (first_run_dialog_ && first_run_dialog_->closed()) return;
  first_run_ended_ = true;
  if (!first_run_dialog_) return;
  // Destroyed unanswered: the queue goes on, and the setup's loop ends.
  first_run_dialog_->deleteLater();
  first_run_dialog_ = nullptr;
}

void MainUIHub::OnViewRegistered(int id, QWidget* view) {
  switch (id) {
    case VIEW_ID_CLIENT_VIEW: client_view_ = view; break;
    case VIEW_ID_EXIF_PANEL: exif_panel_ = view; break;
    case VIEW_ID_PHOTO_OVERLAY: photo_overlay_ = view; break;
    case VIEW_ID_MESSAGE_BAR: message_bar_ = view; break;
    case VIEW_ID_TOP_BAR: top_bar_ = view; break;
    case VIEW_ID_LEFT_PANEL: left_panel_ = view; break;
    case VIEW_ID_PAGE_CONTAINER: page_container_ = view; break;
    default: break;
  }
}

void MainUIHub::OnNavigate(const std::string& page_id, const NavigationParams* params) {
  // A photo page without an album in its parameters keeps the current one only if the photo page
  // was already shown: from album A it stays A, but coming from another page it becomes unset.
  // shown_page_ is therefore updated last, as the test needs the page before.
  if (page_id == kPhotosPageId) {
    UniqueID album;
    if (params && params->GetUniqueID(kAlbumParamKey, &album))
      current_album_ = album;
    else if (shown_page_ != kPhotosPageId)
      current_album_ = UniqueID();
  } else {
    current_album_ = UniqueID();
  }
  shown_page_ = page_id;
}

void MainUIHub::DestroyMainWindow() {
  // Moved to a local first, so a call back into the hub during the teardown finds no window. If
  // the window object is itself the widget and window_widget_ has turned null, release() keeps the
  // unique_ptr from deleting it twice; a window that merely has a widget is still deleted here.
  std::unique_ptr<MainWindowInterface> window = std::move(window_);
  // A window whose widget someone else deleted is gone already.
  if (window && window_is_widget_ && !window_widget_) (void)window.release();
  window_widget_ = nullptr;
  window.reset();
}

QWidget* MainUIHub::MainWindowWidget() const {
  return window_ && window_widget_ ? window_widget_.data() : nullptr;
}
