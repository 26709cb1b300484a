#ifndef TESTS_GUI_COMMON_STAND_IN_MAIN_WINDOW_H_
#define TESTS_GUI_COMMON_STAND_IN_MAIN_WINDOW_H_

#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "brindle/gui/frame/page_context.h"
#include "core/account/account_manager.h"
#include "core/proto/message_ref.h"

class ScopedViewRegistration;

// A plain main window for the controller's tests, which register no real
// window (the registry of makers holds no real one): a client view (with its
// in-window dialog stack) that shows the login pane and, once logged in, the
// signed-in account. Closing it asks the shell's commands (the controller),
// as the real window does. Made from the test root's |context|.
class StandInMainWindow : public QWidget, public MainWindowInterface {
  Q_OBJECT

 public:
  StandInMainWindow(const PageContext& context, bool relogin);
  ~StandInMainWindow() override;

  bool signed_in() const { return signed_in_; }
  QWidget* client_view() const { return client_; }

  // MainWindowInterface.
  QWidget* GetWidget() override { return this; }
  void CloseForRelogin() override;
  // As the program's window, in the GUI data's system settings.
  void SavePlacement() override;
  void RestorePlacement() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnLoginDone();

  const PageContext context_;
  QWidget* client_ = nullptr;
  std::unique_ptr<ScopedViewRegistration> client_registration_;
  QPointer<QWidget> login_pane_;
  QLabel* account_label_ = nullptr;
  bool signed_in_ = false;
  bool closing_for_relogin_ = false;

  DISALLOW_COPY_AND_ASSIGN(StandInMainWindow);
};

// A plain login pane for the controller's tests: login id, password and a
// button; logs in through |layer| with the service's own account type.
class StandInLoginPane : public QWidget {
  Q_OBJECT

 public:
  StandInLoginPane(QWidget* client, DataLayer* layer, LoginDoneHandler on_login_done);
  ~StandInLoginPane() override;

  QLineEdit* login_field() const { return login_; }
  QLineEdit* password_field() const { return password_; }
  QPushButton* submit_button() const { return submit_; }

  void Submit();

 private:
  void OnLoginResult(Brindle::AccountManager::LoginStatus status,
                     scoped_refptr<Protobuf::Account> account);

  DataLayer* const layer_;
  LoginDoneHandler on_login_done_;
  QLineEdit* login_ = nullptr;
  QLineEdit* password_ = nullptr;
  QPushButton* submit_ = nullptr;
  QLabel* status_ = nullptr;
  bool busy_ = false;

  base::WeakPtrFactory<StandInLoginPane> weak_factory_;

  DISALLOW_COPY_AND_ASSIGN(StandInLoginPane);
};

#endif  // TESTS_GUI_COMMON_STAND_IN_MAIN_WINDOW_H_
