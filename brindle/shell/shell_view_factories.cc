#include "brindle/shell/shell_view_factories.h"

#include <memory>

#include <QObject>

#include "brindle/gui/dialogs/unsupported_files_view.h"
#include "brindle/gui/frame/main_window.h"
#include "brindle/gui/frame/shell_commands.h"
#include "brindle/gui/frame/top_bar_view.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/login/new_login_view.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/shell/app_page_factories.h"

void RegisterShellViewFactories(ViewMakers* makers, const PageContext& context) {
  // The pages of the page container.
  RegisterAppPageFactories(makers, context);
  // The window and its panes are made from the same context as the pages.

  // The main window.
  makers->SetMainWindow(
      [context](bool relogin) { return std::make_unique<MainWindow>(context, relogin); });

  // Its login view: no automatic log-in in the window that follows a log-out.
  makers->SetLoginView([context](bool relogin, LoginDoneHandler on_login_done) -> QWidget* {
    NewLoginView* view = new NewLoginView(context, std::move(on_login_done));
    view->SetSuppressAutoLogin(relogin);
    return view;
  });
  makers->SetLoginPane(
      [context](QWidget* client, bool relogin, LoginDoneHandler on_login_done) -> QWidget* {
        return CreateLoginPane(context, client, relogin, std::move(on_login_done));
      });

  // Its top bar; "登出" logs out through the shell's commands.
  makers->SetTopBar([context]() -> QWidget* {
    TopBarView* bar = new TopBarView(context);
    QObject::connect(bar, &TopBarView::LogoutRequested, [context] {
      if (ShellCommands* commands = context.commands()) commands->Logout(false);
    });
    return bar;
  });

  // The photo detail over the window.
  makers->SetPhotoOverlay([context]() -> QWidget* { return new PhotoOverlayView(context); });

  // The notice of files an import refused.
  makers->SetUnsupportedFilesView(
      [context](int32 asked, int32 imported,
                const scoped_refptr<RefusedFileList>& refused) -> QWidget* {
        UnsupportedFilesView* view = new UnsupportedFilesView(*context.theme());
        view->SetReport(asked, imported, refused);
        return view;
      });
}
