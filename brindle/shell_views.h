#ifndef BRINDLE_SHELL_VIEWS_H_
#define BRINDLE_SHELL_VIEWS_H_

#include <functional>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/gui_data_records.h"

class QWidget;

// The makers of the views the shell shows but other parts of the GUI build:
// the login pane of the main window and the notice of files an import
// refused. Start-up registers them (RegisterShellViewFactories, in
// brindle/gui/frame/shell_view_factories.cc, also hands the hub its main
// window factory). Without a maker nothing is made. UI thread only.
namespace shell_views {

// Runs once a log-in succeeded: the main window hides the login pane and
// shows its panes.
typedef std::function<void()> LoginDoneHandler;
// Makes the login pane as a child of |client|, covering it; |relogin|: the
// window made after a log-out (no automatic log-in).
typedef std::function<QWidget*(QWidget* client, bool relogin, LoginDoneHandler on_login_done)>
    LoginPaneMaker;
// Makes the notice for an import that took |imported| of |asked| files and
// refused |refused|; shown as an in-window dialog.
typedef std::function<QWidget*(int32 asked, int32 imported,
                               const scoped_refptr<RefusedFileList>& refused)>
    UnsupportedFilesViewMaker;

void SetLoginPaneMaker(LoginPaneMaker maker);
// Null without a maker.
QWidget* MakeLoginPane(QWidget* client, bool relogin, LoginDoneHandler on_login_done);

void SetUnsupportedFilesViewMaker(UnsupportedFilesViewMaker maker);
// Null without a maker.
QWidget* MakeUnsupportedFilesView(int32 asked, int32 imported,
                                  const scoped_refptr<RefusedFileList>& refused);

}  // namespace shell_views

#endif  // BRINDLE_SHELL_VIEWS_H_
