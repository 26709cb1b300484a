#include "brindle/gui/frame/shell_view_factories.h"

#include <memory>

#include <QObject>

#include "brindle/gui/details/photo_overlay_view.h"
#include "brindle/gui/frame/app_page_factories.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/main_window.h"
#include "brindle/gui/frame/top_bar_view.h"
#include "brindle/gui/new_login_view/new_login_view.h"
#include "brindle/gui/overview/unsupported_files_view.h"
#include "brindle/shell_views.h"
#include "brindle/workflow_controller.h"

void RegisterShellViewFactories() {
  // The pages of the page container.
  RegisterAppPageFactories();

  // The main window.
  MainUIHub::GetInstance()->SetMainWindowFactory(
      [](bool relogin) { return std::make_unique<MainWindow>(relogin); });

  // Its login view: no automatic log-in in the window that follows a log-out.
  SetLoginViewFactory([](bool relogin, LoginDoneHandler on_login_done) -> QWidget* {
    NewLoginView* view = new NewLoginView(std::move(on_login_done));
    view->SetSuppressAutoLogin(relogin);
    return view;
  });
  shell_views::SetLoginPaneMaker(
      [](QWidget* client, bool relogin, shell_views::LoginDoneHandler on_login_done) -> QWidget* {
        return CreateLoginPane(client, relogin, std::move(on_login_done));
      });

  // Its top bar; "登出" logs out through the controller.
  SetTopBarFactory([]() -> QWidget* {
    TopBarView* bar = new TopBarView();
    QObject::connect(bar, &TopBarView::LogoutRequested,
                     [] { WorkflowController::GetInstance()->Logout(false); });
    return bar;
  });

  // The photo detail over the window.
  SetPhotoOverlayFactory([]() -> QWidget* { return new PhotoOverlayView(); });

  // The notice of files an import refused.
  shell_views::SetUnsupportedFilesViewMaker(
      [](int32 asked, int32 imported, const scoped_refptr<RefusedFileList>& refused) -> QWidget* {
        UnsupportedFilesView* view = new UnsupportedFilesView();
        view->SetReport(asked, imported, refused);
        return view;
      });
}
