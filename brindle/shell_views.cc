/*
 * Holds one replaceable function for each of two views and calls it when the view is asked for.
 */
#include "brindle/shell_views.h"

#include <utility>

namespace shell_views {

namespace {

// Created on first use and never deleted, so it does not depend on the order in which statics are
// initialised or destroyed.
LoginPaneMaker& LoginMaker() {
  static LoginPaneMaker* maker = new LoginPaneMaker();
  return *maker;
}

UnsupportedFilesViewMaker& UnsupportedMaker() {
  static UnsupportedFilesViewMaker* maker = new UnsupportedFilesViewMaker();
  return *maker;
}

}  // namespace

void SetLoginPaneMaker(LoginPaneMaker maker) { LoginMaker() = std::move(maker); }

QWidget* MakeLoginPane(QWidget* client, bool relogin, LoginDoneHandler on_login_done) {
  // A std::function that was never set tests false, and calling it would throw.
  if (!LoginMaker()) return nullptr;
  return LoginMaker()(client, relogin, std::move(on_login_done));
}

void SetUnsupportedFilesViewMaker(UnsupportedFilesViewMaker maker) {
  UnsupportedMaker() = std::move(maker);
}

QWidget* MakeUnsupportedFilesView(int32 asked, int32 imported,
                                  const scoped_refptr<RefusedFileList>& refused) {
  if (!UnsupportedMaker()) return nullptr;
  return UnsupportedMaker()(asked, imported, refused);
}

}  // namespace shell_views
