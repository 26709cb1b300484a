#include "brindle/gui/controls/app_modal_dialog.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/logging.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// The widest a message runs before it wraps: a short message stays on one
// line rather than breaking inside a word.
const int kMaxMessageWidth = 420;
// The room around the text of a button in the program's look.
const int kButtonTextPadding = 16;
const int kButtonMinWidth = 72;

// A push button drawn as the program's dialog buttons are.
class ThemedDialogButton : public QPushButton {
 public:
  ThemedDialogButton(BrindleThemeProvider& theme, const QString& text, QWidget* parent)
      : QPushButton(text, parent), theme_(theme) {
    setFont(theme_.GetDefaultFont());
    setAttribute(Qt::WA_Hover, true);
  }

  QSize sizeHint() const override {
    const QImage* strip = theme_.GetImage(kDialogButton);
    const int height = strip ? strip->height() : fontMetrics().height();
    return QSize(
        std::max(fontMetrics().horizontalAdvance(text()) + 2 * kButtonTextPadding, kButtonMinWidth),
        height);
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter canvas(this);
    const int state = !isEnabled() ? 3 : isDown() ? 2 : underMouse() || hasFocus() ? 1 : 0;
    if (const QImage* strip = theme_.GetImage(kDialogButton)) {
      PaintStripFrameThreePartH(theme_, &canvas, *strip, width(), kDialogButton.frames, state,
                                kDialogButton.insets.left(), kDialogButton.insets.right());
    }
    canvas.setFont(font());
    canvas.setPen(QColor::fromRgba(kDialogButtonTextColor));
    PaintText(&canvas, rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  BrindleThemeProvider& theme_;
};

}  // namespace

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

void AppModalDialog::SetLook(BrindleThemeProvider* theme, const ThemeImage& icon) {
  theme_ = theme;
  icon_ = icon;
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
  if (theme_) {
    // The program's look: a white body with dark text, the icon beside it.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kDialogBodyColor));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kDialogLabelTextColor));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(theme_->GetDefaultFont());
    QHBoxLayout* body = new QHBoxLayout();
    body->setSpacing(layout->spacing() * 2);
    if (!icon_.is_none()) {
      ImageView* icon = new ImageView(*theme_, this);
      icon->setObjectName(QStringLiteral("dialog.icon"));
      icon->SetImage(icon_);
      body->addWidget(icon, 0, Qt::AlignTop);
    }
    if (contents_) body->addWidget(contents_, 1);
    layout->addLayout(body);
  } else if (contents_) {
    layout->addWidget(contents_);
  }
  QHBoxLayout* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto make_button = [this](UiTextId text) -> QPushButton* {
    if (theme_) return new ThemedDialogButton(*theme_, UiText(text), this);
    return new QPushButton(UiText(text), this);
  };
  if (options_ & kOkButton) {
    ok_button_ = make_button(IDS_APP_MODAL_OK);
    ok_button_->setObjectName(QStringLiteral("dialog.ok"));
    connect(ok_button_, &QPushButton::clicked, this, &AppModalDialog::accept);
    buttons->addWidget(ok_button_);
  }
  if (options_ & kCancelButton) {
    cancel_button_ = make_button(IDS_APP_MODAL_CANCEL);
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
  if (theme_) {
    message_label_->setFont(theme_->GetDefaultFont());
    // As wide as the message up to a limit: a short one on one line.
    message_label_->setMinimumWidth(std::min(
        QFontMetrics(theme_->GetDefaultFont()).horizontalAdvance(message_) + 1, kMaxMessageWidth));
  }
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
