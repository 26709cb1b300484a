#include "brindle/gui/frame/shell_view_factories.h"

#include <memory>

#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/stand_in_main_window.h"
#include "brindle/gui/new_login_view/new_login_view.h"
#include "brindle/gui/overview/unsupported_files_view.h"
#include "brindle/shell_views.h"

void RegisterShellViewFactories() {
  // The main window.
  MainUIHub::GetInstance()->SetMainWindowFactory(
      [](bool relogin) { return std::make_unique<StandInMainWindow>(relogin); });

  // The login pane of the main window.
  shell_views::SetLoginPaneMaker(
      [](QWidget* client, bool relogin, shell_views::LoginDoneHandler on_login_done) -> QWidget* {
        return CreateLoginPane(client, relogin, std::move(on_login_done));
      });

  // The notice of files an import refused.
  shell_views::SetUnsupportedFilesViewMaker(
      [](int32 asked, int32 imported, const scoped_refptr<FilePathList>& refused) -> QWidget* {
        UnsupportedFilesView* view = new UnsupportedFilesView();
        view->SetReport(asked, imported, refused);
        return view;
      });
}
