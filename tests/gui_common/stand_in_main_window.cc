/*
 * Puts up a main window whose client area first holds a login pane and, after a successful login,
 * a label with the account's login id. A submit goes from the pane to the data layer, and its
 * answer either shows a status number or runs the handler given to the pane. The window's handler
 * then retires the pane and reads the current account back from the data layer. Closing is left to
 * the shell's commands, except during a relogin.
 */
#include "tests/gui_common/stand_in_main_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/shell_commands.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/frame/window_placement.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/workflow_controller.h"

namespace {

const int kDefaultWidth = 960;
const int kDefaultHeight = 640;

}  // namespace

StandInMainWindow::StandInMainWindow(const PageContext& context, bool relogin) : context_(context) {
  setWindowTitle(QStringLiteral("Brindle"));
  resize(kDefaultWidth, kDefaultHeight);

  QVBoxLayout* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  client_ = new QWidget(this);
  layout->addWidget(client_);
  QVBoxLayout* client_layout = new QVBoxLayout(client_);
  account_label_ = new QLabel(client_);
  account_label_->setTextFormat(Qt::PlainText);
  account_label_->setAlignment(Qt::AlignCenter);
  account_label_->hide();
  client_layout->addWidget(account_label_);

  // Held as a member, so the registration ends before the QWidget base destructor deletes client_,
  // and the registry is not left with a dead view.
  client_registration_ =
      std::make_unique<ScopedViewRegistration>(context_.views(), VIEW_ID_CLIENT_VIEW, client_);
  new ConstrainedDialogStack(client_, *context_.theme());

  if (ViewMakers* makers = context_.makers())
    login_pane_ = makers->MakeLoginPane(client_, relogin, [this] { OnLoginDone(); });
  if (login_pane_) client_layout->addWidget(login_pane_);
}

// Defined here because the header only forward-declares ScopedViewRegistration, and unique_ptr
// needs the full type to delete it.
StandInMainWindow::~StandInMainWindow() = default;

// Hides without a close event. The flag stays set, so a later close is accepted without asking the
// commands.
void StandInMainWindow::CloseForRelogin() {
  closing_for_relogin_ = true;
  hide();
}

void StandInMainWindow::SavePlacement() {
  SaveWindowPlacement(context_.data().configuration(), this, isMaximized());
}

void StandInMainWindow::RestorePlacement() {
  ApplySavedWindowPlacement(context_.data().configuration(), this);
}

void StandInMainWindow::closeEvent(QCloseEvent* event) {
  if (closing_for_relogin_) {
    event->accept();
    return;
  }
  ShellCommands* commands = context_.commands();
  // With no commands, or when they refuse, the event is ignored and the window stays open.
  if (commands && commands->RequestClose(false, false)) {
    event->accept();
    commands->QuitUiLoop();
    return;
  }
  event->ignore();
}

void StandInMainWindow::OnLoginDone() {
  // Called from the pane's own answer: the pane goes later.
  if (login_pane_) {
    // Hidden at once because deleteLater waits for the event loop; until then the pane would share
    // the layout with the account label.
    login_pane_->hide();
    login_pane_->deleteLater();
  }
  int64 user_id = 0;
  std::wstring login_id, account_type;
  context_.data().layer()->GetCurrentAccount(&user_id, &login_id, &account_type);
  account_label_->setText(QString::fromStdWString(login_id));
  account_label_->show();
  signed_in_ = true;
}

StandInLoginPane::StandInLoginPane(QWidget* client, DataLayer* layer,
                                   LoginDoneHandler on_login_done)
    : QWidget(client),
      layer_(layer),
      on_login_done_(std::move(on_login_done)),
      weak_factory_(this) {
  QVBoxLayout* layout = new QVBoxLayout(this);
  layout->addStretch();
  login_ = new QLineEdit(this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  submit_ = new QPushButton(UiText(IDS_DIALOG_OK), this);
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  // The casts give the braced list one element type, without which the loop would not compile.
  for (QWidget* widget : {static_cast<QWidget*>(login_), static_cast<QWidget*>(password_),
                          static_cast<QWidget*>(submit_), static_cast<QWidget*>(status_)}) {
    widget->setMaximumWidth(320);
    layout->addWidget(widget, 0, Qt::AlignHCenter);
  }
  layout->addStretch();
  connect(submit_, &QPushButton::clicked, this, [this] { Submit(); });
  connect(password_, &QLineEdit::returnPressed, this, [this] { Submit(); });
  login_->setFocus();
}

StandInLoginPane::~StandInLoginPane() = default;

void StandInLoginPane::Submit() {
  // Return in the password field gets here even while the button is disabled, so busy_ is what
  // stops a second login during a pending one.
  if (busy_ || login_->text().isEmpty() || password_->text().isEmpty()) return;
  busy_ = true;
  submit_->setEnabled(false);
  status_->clear();
  std::wstring account_type;
  GetAccountTypeKey(ACCOUNT_KIND_EMAIL, std::wstring(), &account_type);
  // Bound through a weak pointer, so an answer that comes after the pane is destroyed does not
  // touch it.
  layer_->Login(WorkflowController::GetVersion(), login_->text().toStdWString(), account_type,
                password_->text().toStdWString(), false,
                base::BindWeak(weak_factory_.GetWeakPtr(), &StandInLoginPane::OnLoginResult));
}

void StandInLoginPane::OnLoginResult(Brindle::AccountManager::LoginStatus status,
                                     scoped_refptr<Protobuf::Account> account) {
  busy_ = false;
  submit_->setEnabled(true);
  if (status != Brindle::AccountManager::LOGIN_STATUS_OK) {
    // The status number: the real login view has the texts.
    status_->setText(QString::number(static_cast<int>(status)));
    return;
  }
  // Comes last because the handler may schedule this pane for deletion.
  if (on_login_done_) on_login_done_();
}
