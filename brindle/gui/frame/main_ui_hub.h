#ifndef BRINDLE_GUI_FRAME_MAIN_UI_HUB_H_
#define BRINDLE_GUI_FRAME_MAIN_UI_HUB_H_

#include <memory>
#include <string>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "base/once_callback.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/frame/shell_commands.h"
#include "brindle/gui/view_registry.h"
#include "core/runtime/unique_id.h"

class AppModalDialog;
class AppModalDialogQueue;
class BrindleThemeProvider;
class ContactsModel;
class ViewMakers;

// The way to the main window's parts for the controller, the pages and the
// panels: it knows the client view and the panes by their view ids, makes
// and closes the main window, shows in-window dialogs and message boxes,
// opens and closes the photo detail, restores the window placement after
// log-in and runs the first-run cache folder dialog. UI thread only.
//
// The hub works with the parts it is made with (MainUIHub::Parts): the page
// navigator it observes, the registry of makers its main window comes from
// (ViewMakers::main_window, view_makers.h), the queue of app-modal dialogs,
// the registry of the window's views, the slide show the photo detail
// shows and the contacts model its contact questions are answered from. The
// program root (brindle/shell/program_root.h) owns them and the
// hub, and ends the hub first. The hub owns the main window. A window closed
// for a re-login is only hidden; the next CreateMainWindow destroys it
// outright before the new one is made, so every old view leaves the view
// registry before a new one registers.
class MainUIHub : public ViewRegistryObserver, public PageNavigatorObserver {
 public:
  using ConfirmCallback = base::OnceCallback<void(bool)>;

  // What the hub works with; none is owned, each outlives the hub. Without
  // a navigator Init and Reset leave the pages alone; without makers no
  // main window is made; without the dialog queue no app-modal box is
  // shown; without the view registry the hub knows no view.
  struct Parts {
    PageNavigator* navigator = nullptr;
    ViewMakers* makers = nullptr;
    AppModalDialogQueue* dialogs = nullptr;
    ViewRegistry* views = nullptr;
    SlideShowInterface* slide_show = nullptr;
    // The look of the app-modal boxes (none: the platform's).
    BrindleThemeProvider* theme = nullptr;
    // The user's contacts the contact questions are answered from (none:
    // every user may be added, nobody is named).
    ContactsModel* contacts = nullptr;
  };

  explicit MainUIHub(const Parts& parts);
  // Destroys the main window.
  ~MainUIHub() override;

  // Another slide-show controller, or null; not owned. Its owner sets it and
  // clears it before destroying it.
  void SetSlideShow(SlideShowInterface* slide_show) { slide_show_ = slide_show; }
  // The shell's commands for the pages, or null (no controller); not owned.
  // The controller hands itself over when made and takes itself back when
  // destroyed.
  void SetCommands(ShellCommands* commands) { commands_ = commands; }
  ShellCommands* commands() const { return commands_; }

  // Observes the view registry (emptying it) and the page navigator.
  void Init();
  // Log-out: destroys every page, stops observing and forgets the views.
  void Reset();

  // Destroys an earlier window outright, then makes and shows a new one.
  void CreateMainWindow(bool relogin);
  // Marks the window as closing for a re-login and hides it.
  void CloseMainWindow();
  // Shut-down, after the UI loop: destroys the main window outright, so its
  // views stop observing before the data modules stop.
  void DestroyMainWindowForShutdown() { DestroyMainWindow(); }
  bool IsMainWindowMaximized();
  // The main window's widget (owner of native dialogs); null without a client
  // view.
  QWidget* GetMainWindowHandle();

  // Shows |view| as an in-window dialog on top of any other; without a client
  // view (or its dialog stack) |view| is deleted.
  void ShowDialog(QWidget* view);
  // Closes the top in-window dialog.
  void CloseDialog();
  // An in-window message box with OK.
  void ShowMessage(const QString& title, const QString& text);
  // An in-window question with OK and Cancel; |callback| runs once with true
  // for OK and false for every other way the box closes, or is destroyed
  // unrun with the box (without a window, at once).
  void ShowConfirm(const QString& title, const QString& text, ConfirmCallback callback);
  // The same, naming what it is about on a line above the text
  // (AlertBoxView::SetSubject; ConfirmSubject makes it).
  void ShowConfirm(const QString& title, const QString& subject, const QString& text,
                   ConfirmCallback callback);
  // An app-modal message with OK, after any app-modal dialog now open: a
  // notice in a window of its own, in the program's look (the hub's theme,
  // else the main window's).
  void ShowInfoBox(const QString& title, const QString& text);

  void OpenPhotoDetail(const UniqueID& album, const UniqueID& photo);
  // The photo detail moves on to the album before (|previous|) or after
  // |album| in the left panel (AlbumPanelInterface); nothing without it.
  void OpenAdjacentAlbum(const UniqueID& album, bool previous);
  void ClosePhotoDetail();
  bool IsPhotoDetailHidden();
  void ReturnFromPhotoDetail();
  void HideMainPanes();

  // The contact questions of the other views, answered from the contacts
  // model (ContactsModel), whether a contacts page was made or not.
  //
  // Asks the service to add the user (nothing before the first contact
  // list).
  void AddContactToPage(int64 user_id);
  // The contacts take the list the notification model keeps again.
  void ReloadContactPage();
  // True without contacts (none listed yet, or no model).
  bool CanAddContact(int64 user_id);
  // The name the user gave the contact `user_id`; empty for a user who is
  // no contact or whose contact has no name.
  std::wstring GetContactName(int64 user_id);
  // Whether `user_id` is one of the user's contacts.
  bool IsContact(int64 user_id);

  // The album of the shown photo list page; the unset id when another page
  // is shown.
  UniqueID GetCurrentAlbumId() const { return current_album_; }

  // The main window puts itself where it was saved
  // (MainWindowInterface::RestorePlacement); nothing without a client view.
  void RestoreWindowPlacement();
  // On the first start (no "profile.json" yet) asks for the cache folder and
  // waits, in a loop of its own, until the dialog is answered. With
  // `theme` (else the hub's) the dialog wears the program's look. False when
  // EndFirstRunSetup() ended it unanswered.
  bool RunFirstRunSetup(BrindleThemeProvider* theme = nullptr);
  // Ends the first-run setup unanswered (the program is told to close):
  // the one waiting for its answer, or the one still to come, which then
  // asks nothing. Nothing is written, so the next start asks again. Nothing
  // where its dialog was answered.
  void EndFirstRunSetup();

  // ViewRegistryObserver.
  void OnViewRegistered(int id, QWidget* view) override;
  // PageNavigatorObserver.
  void OnNavigate(const std::string& page_id, const NavigationParams* params) override;

  MainWindowInterface* main_window() const { return window_.get(); }
  QWidget* client_view() const { return client_view_; }
  QWidget* exif_panel() const { return exif_panel_; }
  QWidget* photo_overlay() const { return photo_overlay_; }
  QWidget* message_bar() const { return message_bar_; }
  QWidget* top_bar() const { return top_bar_; }
  QWidget* left_panel() const { return left_panel_; }
  QWidget* page_container() const { return page_container_; }

 private:
  void DestroyMainWindow();
  QWidget* MainWindowWidget() const;

  QPointer<QWidget> client_view_;
  QPointer<QWidget> exif_panel_;
  QPointer<QWidget> photo_overlay_;
  QPointer<QWidget> message_bar_;
  QPointer<QWidget> top_bar_;
  QPointer<QWidget> left_panel_;
  QPointer<QWidget> page_container_;

  std::unique_ptr<MainWindowInterface> window_;
  // The window's widget, to notice a window deleted by someone else.
  QPointer<QWidget> window_widget_;
  bool window_is_widget_ = false;

  PageNavigator* const navigator_;
  ViewMakers* const makers_;
  AppModalDialogQueue* const dialogs_;
  ViewRegistry* const views_;
  SlideShowInterface* slide_show_;
  BrindleThemeProvider* const theme_;
  ContactsModel* const contacts_;
  ShellCommands* commands_ = nullptr;

  std::string shown_page_;
  UniqueID current_album_;
  // The first-run setup's dialog while it waits for its answer, and whether
  // EndFirstRunSetup() ended it.
  QPointer<AppModalDialog> first_run_dialog_;
  bool first_run_ended_ = false;

  DISALLOW_COPY_AND_ASSIGN(MainUIHub);
};

#endif  // BRINDLE_GUI_FRAME_MAIN_UI_HUB_H_
