#include "brindle/gui/controls/app_modal_dialog.h"

#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/logging.h"
#include "base/singleton.h"
#include "brindle/gui/themes/ui_texts.h"

AppModalDialog::AppModalDialog(QWidget* owner, const QString& title, const QString& message)
    : QDialog(owner), owner_(owner), title_(title), message_(message) {}

AppModalDialog::~AppModalDialog() {
  if (closed_) return;
  if (queue_) queue_->OnDialogDestroyed(this);
}

void AppModalDialog::SetCheckBoxLabel(const QString& label) {
  check_box_label_ = label;
  has_check_box_ = true;
}

void AppModalDialog::SetResultCallback(ResultCallback callback) {
  result_callback_ = std::move(callback);
}

bool AppModalDialog::IsValid() const { return !invalid_; }

void AppModalDialog::OnCancel(bool checked) {
  std::move(result_callback_).Run(false, QString(), checked);
  MarkClosed();
}

void AppModalDialog::OnAccept(const QString& prompt, bool checked) {
  std::move(result_callback_).Run(true, (options_ & kPromptField) ? prompt : QString(), checked);
  MarkClosed();
}

void AppModalDialog::CreateDialogWindow() {
  setWindowTitle(title_);
  setWindowModality(owner_ ? Qt::WindowModal : Qt::NonModal);

  QVBoxLayout* layout = new QVBoxLayout(this);
  if (contents_) layout->addWidget(contents_);
  QHBoxLayout* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  if (options_ & kOkButton) {
    ok_button_ = new QPushButton(UiText(IDS_APP_MODAL_OK), this);
    ok_button_->setObjectName(QStringLiteral("dialog.ok"));
    connect(ok_button_, &QPushButton::clicked, this, &AppModalDialog::accept);
    buttons->addWidget(ok_button_);
  }
  if (options_ & kCancelButton) {
    cancel_button_ = new QPushButton(UiText(IDS_APP_MODAL_CANCEL), this);
    cancel_button_->setObjectName(QStringLiteral("dialog.cancel"));
    connect(cancel_button_, &QPushButton::clicked, this, &AppModalDialog::reject);
    buttons->addWidget(cancel_button_);
  }
  layout->addLayout(buttons);

  QPushButton* default_button = ok_button_ ? ok_button_ : cancel_button_;
  if (ok_button_) ok_button_->setAutoDefault(false);
  if (cancel_button_) cancel_button_->setAutoDefault(false);
  if (default_button) default_button->setDefault(true);
  if (prompt_field_)
    prompt_field_->setFocus(Qt::OtherFocusReason);
  else if (default_button)
    default_button->setFocus(Qt::OtherFocusReason);
}

QWidget* AppModalDialog::CreateContentsView() {
  QWidget* body = new QWidget(this);
  QVBoxLayout* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  message_label_ = new QLabel(body);
  message_label_->setTextFormat(Qt::PlainText);
  message_label_->setWordWrap(true);
  message_label_->setText(message_);
  // The body always aligns by the text's own direction.
  message_label_->setAlignment((message_.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                               Qt::AlignVCenter);
  layout->addWidget(message_label_);
  if (options_ & kPromptField) {
    prompt_field_ = new QLineEdit(default_prompt_, body);
    layout->addWidget(prompt_field_);
  }
  if (has_check_box_) {
    check_box_ = new QCheckBox(check_box_label_, body);
    layout->addWidget(check_box_);
  }
  QShortcut* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), body);
  copy->setContext(Qt::WindowShortcut);
  connect(copy, &QShortcut::activated, body,
          [this]() { QApplication::clipboard()->setText(message_); });
  message_box_view_ = body;
  CHECK(message_box_view_);
  return body;
}

void AppModalDialog::ShowModalDialog() {
  contents_ = CreateContentsView();
  CreateDialogWindow();
  show();
}

bool AppModalDialog::Accept() {
  if (message_box_view_) {
    OnAccept(prompt_field_ ? prompt_field_->text() : QString(), IsChecked());
  } else {
    MarkClosed();
  }
  return true;
}

bool AppModalDialog::Cancel() {
  if (message_box_view_)
    OnCancel(IsChecked());
  else
    MarkClosed();
  return true;
}

void AppModalDialog::accept() {
  if (closed_ || Accept()) CloseWindow();
}

void AppModalDialog::reject() {
  if (closed_ || Cancel()) CloseWindow();
}

void AppModalDialog::MarkClosed() {
  if (closed_) return;
  closed_ = true;
  if (queue_) queue_->ShowNextDialog();
}

void AppModalDialog::CloseWindow() {
  if (window_closing_) return;
  window_closing_ = true;
  hide();
  deleteLater();
}

bool AppModalDialog::IsChecked() const { return check_box_ && check_box_->isChecked(); }

// static
AppModalDialogQueue* AppModalDialogQueue::GetInstance() {
  return Singleton<AppModalDialogQueue>::get();
}

// static
AppModalDialogQueue* AppModalDialogQueue::GetIfExists() {
  return Singleton<AppModalDialogQueue>::GetIfExists();
}

AppModalDialogQueue::AppModalDialogQueue() {}

AppModalDialogQueue::~AppModalDialogQueue() {
  std::deque<QPointer<AppModalDialog> > waiting;
  waiting.swap(waiting_);
  QPointer<AppModalDialog> active = active_;
  active_ = nullptr;
  for (QPointer<AppModalDialog>& dialog : waiting) {
    if (dialog) dialog->queue_ = nullptr;
    delete dialog.data();
  }
  if (active) active->queue_ = nullptr;
  delete active.data();
}

void AppModalDialogQueue::AddDialog(AppModalDialog* dialog) {
  if (!CHECKED(dialog)) return;
  dialog->queue_ = this;
  if (!active_)
    Show(dialog);
  else
    waiting_.push_back(dialog);
}

void AppModalDialogQueue::ShowNextDialog() {
  AppModalDialog* dialog = GetNextDialog();
  if (dialog)
    Show(dialog);
  else
    active_ = nullptr;
}

AppModalDialog* AppModalDialogQueue::GetNextDialog() {
  while (!waiting_.empty()) {
    QPointer<AppModalDialog> dialog = waiting_.front();
    waiting_.pop_front();
    if (!dialog) continue;
    if (dialog->IsValid()) return dialog;
    delete dialog.data();
  }
  return nullptr;
}

void AppModalDialogQueue::Show(AppModalDialog* dialog) {
  active_ = dialog;
  dialog->ShowModalDialog();
}

void AppModalDialogQueue::OnDialogDestroyed(AppModalDialog* dialog) {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->data() == dialog)
      it = waiting_.erase(it);
    else
      ++it;
  }
  if (active_.data() == dialog) ShowNextDialog();
}
