/*
 * Builds message dialogs, themed or in the platform's look, and shows them one after another
 * without a nested loop. AddDialog shows a dialog or lets it wait; ShowModalDialog then builds the
 * body, the window around it and the buttons. By default an answer passes from a button through
 * Accept or Cancel to the result callback, then MarkClosed starts the next dialog and CloseWindow
 * removes the answered one. Options, texts, look and choice buttons are read while the window is
 * built, so they must be set before the dialog reaches the queue.
 */
#include "brindle/gui/controls/app_modal_dialog.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/logging.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// The widest a message runs before it wraps: a short message stays on one
// line rather than breaking inside a word, a line of a path beside a
// sentence leaves none of its words alone on a line.
const int kMaxMessageWidth = 420;
// The room around the text of a button in the program's look, and its
// least width: the message boxes' buttons.
const int kButtonTextPadding = 8;
const int kButtonMinWidth = 50;

// A push button drawn as the program's dialog buttons are.
class ThemedDialogButton : public QPushButton {
 public:
  ThemedDialogButton(BrindleThemeProvider& theme, const QString& text, QWidget* parent)
      : QPushButton(text, parent), theme_(theme) {
    setFont(theme_.GetDefaultFont());
    setAttribute(Qt::WA_Hover, true);
  }

  // The height is that of the theme's strip, so the frame is not stretched vertically. A 30 px
  // text needs 30 + 16 = 46 and gets the least width of 50; a 60 px text gets 76.
  QSize sizeHint() const override {
    const QImage* strip = theme_.GetImage(kDialogButton);
    const int height = strip ? strip->height() : fontMetrics().height();
    // A longer word than "确定" widens its button, never cuts it.
    return QSize(
        std::max(fontMetrics().horizontalAdvance(text()) + 2 * kButtonTextPadding, kButtonMinWidth),
        height);
  }
  // Equal to the hint, so a tight layout cannot squeeze the button below the width of its text.
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter canvas(this);
    // The value is the strip's frame: 3 disabled, 2 pressed, 1 hovered or focused, 0 otherwise.
    // The order matters: a pressed button is also under the mouse and must still show frame 2.
    const int state = !isEnabled() ? 3 : isDown() ? 2 : underMouse() || hasFocus() ? 1 : 0;
    // Without the strip only the text is drawn, so the button stays readable.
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

QPushButton* MakeAppModalButton(BrindleThemeProvider* theme, const QString& text, QWidget* parent) {
  if (theme) return new ThemedDialogButton(*theme, text, parent);
  return new QPushButton(text, parent);
}

AppModalDialog::AppModalDialog(QWidget* owner, const QString& title, const QString& message)
    : QDialog(owner), owner_(owner), title_(title), message_(message) {}

// An answered dialog has already moved the queue on in MarkClosed, so only an unanswered one
// reports here; doing both would skip past the dialog shown next. The queue clears queue_ when it
// goes first.
AppModalDialog::~AppModalDialog() {
  if (closed_) return;
  if (queue_) queue_->OnDialogDestroyed(this);
}

void AppModalDialog::SetCheckBoxLabel(const QString& label) {
  check_box_label_ = label;
  has_check_box_ = true;
}

void AppModalDialog::SetButtonTexts(const QString& ok, const QString& cancel) {
  ok_text_ = ok;
  cancel_text_ = cancel;
}

void AppModalDialog::AddChoiceButton(const QString& text, int choice) {
  choices_.emplace_back(text, choice);
}

void AppModalDialog::SetLook(BrindleThemeProvider* theme, const ThemeImage& icon) {
  theme_ = theme;
  icon_ = icon;
}

void AppModalDialog::SetResultCallback(ResultCallback callback) {
  result_callback_ = std::move(callback);
}

bool AppModalDialog::IsValid() const { return !invalid_; }

// The callback runs before MarkClosed, so the caller has the answer before Answered is emitted and
// before the next dialog opens.
void AppModalDialog::OnCancel(bool checked) {
  std::move(result_callback_).Run(false, QString(), checked);
  MarkClosed();
}

void AppModalDialog::OnAccept(const QString& prompt, bool checked) {
  // The prompt's text is passed on only if the option asked for a field, even when a subclass
  // hands some in.
  std::move(result_callback_).Run(true, (options_ & kPromptField) ? prompt : QString(), checked);
  MarkClosed();
}

void AppModalDialog::CreateDialogWindow() {
  setWindowTitle(title_);
  setWindowModality(owner_ ? Qt::WindowModal : Qt::NonModal);

  QVBoxLayout* layout = new QVBoxLayout(this);
  QHBoxLayout* body = new QHBoxLayout();
  if (theme_) {
    // The program's look: a white body with dark text, the icon beside it.
    QPalette palette = this->palette();
    // Child labels inherit these colours from the dialog's palette.
    palette.setColor(QPalette::Window, QColor::fromRgba(kDialogBodyColor));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kDialogLabelTextColor));
    setPalette(palette);
    setAutoFillBackground(false);
    setFont(theme_->GetDefaultFont());
    // Read here while the layout still has its default spacing; LayOutSkinned later sets it to 0.
    body->setSpacing(layout->spacing() * 2);
    if (!icon_.is_none()) {
      ImageView* icon = new ImageView(*theme_, this);
      icon->setObjectName(QStringLiteral("dialog.icon"));
      icon->SetImage(icon_);
      body->addWidget(icon, 0, Qt::AlignTop);
    }
  }
  if (contents_) body->addWidget(contents_, 1);
  layout->addLayout(body);
  QHBoxLayout* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto make_button = [this](const QString& text) { return MakeAppModalButton(theme_, text, this); };
  for (size_t i = 0; i < choices_.size(); ++i) {
    QPushButton* button = make_button(choices_[i].first);
    button->setObjectName(QStringLiteral("dialog.choice%1").arg(i));
    const int choice = choices_[i].second;
    connect(button, &QPushButton::clicked, this, [this, choice]() {
      // A click can still arrive between the answer and the deferred deletion; it must not run the
      // one-shot callback again.
      if (closed_) return;
      // Set before Accept so the callback can already read choice(). The click does not go through
      // accept(), which would overwrite the value with kChoiceOk.
      choice_ = choice;
      if (Accept()) CloseWindow();
    });
    buttons->addWidget(button);
    choice_buttons_.push_back(button);
  }
  if (options_ & kOkButton) {
    ok_button_ = make_button(ok_text_.isEmpty() ? UiText(IDS_APP_MODAL_OK) : ok_text_);
    ok_button_->setObjectName(QStringLiteral("dialog.ok"));
    connect(ok_button_, &QPushButton::clicked, this, &AppModalDialog::accept);
    buttons->addWidget(ok_button_);
  }
  if (options_ & kCancelButton) {
    cancel_button_ =
        make_button(cancel_text_.isEmpty() ? UiText(IDS_APP_MODAL_CANCEL) : cancel_text_);
    cancel_button_->setObjectName(QStringLiteral("dialog.cancel"));
    connect(cancel_button_, &QPushButton::clicked, this, &AppModalDialog::reject);
    buttons->addWidget(cancel_button_);
  }
  if (theme_) {
    LayOutSkinned(layout, buttons);
  } else {
    layout->addLayout(buttons);
  }

  // OK is the default when present, else Cancel; a choice button is never made the default.
  QPushButton* default_button = ok_button_ ? ok_button_ : cancel_button_;
  // Push buttons in a QDialog are auto-default, and the one with the focus would take over Enter.
  // With that off, Enter stays with default_button wherever the focus is.
  for (QPushButton* button : choice_buttons_) button->setAutoDefault(false);
  if (ok_button_) ok_button_->setAutoDefault(false);
  if (cancel_button_) cancel_button_->setAutoDefault(false);
  if (default_button) default_button->setDefault(true);
  // With a prompt the user can type at once; Enter still reaches the default button.
  if (prompt_field_)
    prompt_field_->setFocus(Qt::OtherFocusReason);
  else if (default_button)
    default_button->setFocus(Qt::OtherFocusReason);
}

// Must run before show(): changing the window flags hides a window that is already visible.
void AppModalDialog::LayOutSkinned(QVBoxLayout* layout, QHBoxLayout* buttons) {
  // Drawn by the program: the platform's frame would put a second title
  // over the skin's band.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  const AppModalSkinStyle& style = kAppModalSkinStyle;
  layout->setContentsMargins(style.body_left, style.body_top, style.body_right,
                             style.buttons_bottom);
  layout->setSpacing(0);
  layout->addSpacing(style.body_gap);
  buttons->setSpacing(style.button_gap);
  QWidget* foot = new QWidget(this);
  foot->setObjectName(QStringLiteral("dialog.buttons"));
  // The bottom margin and this height add up to foot_height, which is where paintEvent draws the
  // separator. With a foot of 50 and 10 below the buttons, the widget is 40 high and starts just
  // at the line.
  foot->setFixedHeight(style.foot_height - style.buttons_bottom);
  buttons->setContentsMargins(0, 0, 0, 0);
  foot->setLayout(buttons);
  layout->addWidget(foot);
  // Stays outside the layout, since it sits in the title band; resizeEvent places it. It has no
  // listener, as its clicked signal leads straight to reject.
  BitmapButton* close = new BitmapButton(*theme_, nullptr, kDialogCloseButton, this);
  close->setObjectName(QStringLiteral("dialog.close"));
  close->setFocusPolicy(Qt::NoFocus);
  close->setAccessibleName(UiText(IDS_TOP_BAR_CLOSE));
  connect(close, &QAbstractButton::clicked, this, &AppModalDialog::reject);
  close_button_ = close;
  setMinimumWidth(style.least_width);
  // The band's title is painted: a title wider than the least width widens
  // the window.
  const int title_room = QFontMetrics(theme_->GetDefaultBoldFont()).horizontalAdvance(title_) +
                         style.title.x() + style.close_right;
  // Adds up the same margins that paintEvent takes off the title's rectangle, so at this minimum
  // the whole title fits.
  if (title_room > style.least_width) setMinimumWidth(title_room);
}

void AppModalDialog::paintEvent(QPaintEvent* event) {
  if (!theme_) {
    QDialog::paintEvent(event);
    return;
  }
  const AppModalSkinStyle& style = kAppModalSkinStyle;
  QPainter painter(this);
  // The skin's rounded corners over the body's edge colour: a window of its
  // own has nothing behind it to show.
  painter.fillRect(rect(), QColor::fromRgba(kDialogEdgeColor));
  PaintNinePart(*theme_, &painter, kDialogBackground, rect());
  painter.setPen(QColor::fromRgba(kDialogSeparatorColor));
  // Measured from the bottom, so the line keeps its place above the buttons however tall the
  // message is.
  const int separator_y = height() - style.foot_height;
  painter.drawLine(style.separator_inset, separator_y, width() - style.separator_inset,
                   separator_y);
  painter.setPen(QColor::fromRgba(kDialogTitleColor));
  painter.setFont(theme_->GetDefaultBoldFont());
  PaintText(&painter,
            QRect(style.title.x(), style.title.y(),
                  std::max(width() - style.title.x() - style.close_right, 0), style.title.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
}

// Keeps the close button at a fixed distance from the right edge as the width changes, and above
// the siblings it may overlap.
void AppModalDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (close_button_) {
    const AppModalSkinStyle& style = kAppModalSkinStyle;
    close_button_->setGeometry(width() - style.close_right, style.close_top, style.close_size,
                               style.close_size);
    close_button_->raise();
  }
}

void AppModalDialog::mousePressEvent(QMouseEvent* event) {
  // Without a platform frame nothing else moves the window, so a left press in the band starts a
  // drag.
  if (theme_ && event->button() == Qt::LeftButton &&
      event->position().y() < kAppModalSkinStyle.band_height) {
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    return;
  }
  QDialog::mousePressEvent(event);
}

void AppModalDialog::mouseMoveEvent(QMouseEvent* event) {
  // A move counts only after a press in the band and while the left button is held. Pressed at
  // (310, 205) with the window at (300, 200), the offset is (10, 5); a move to (350, 225) puts the
  // window at (340, 220).
  if (drag_offset_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - *drag_offset_);
    event->accept();
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void AppModalDialog::mouseReleaseEvent(QMouseEvent* event) {
  drag_offset_.reset();
  QDialog::mouseReleaseEvent(event);
}

// Setting message_box_view_ is what makes Accept and Cancel report through the callback. An
// override that leaves it null gets only MarkClosed from them.
QWidget* AppModalDialog::CreateContentsView() {
  QWidget* body = new QWidget(this);
  QVBoxLayout* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  message_label_ = new QLabel(body);
  // Keeps markup in a message visible as typed; QLabel would otherwise detect and render it.
  message_label_->setTextFormat(Qt::PlainText);
  message_label_->setWordWrap(true);
  message_label_->setText(message_);
  if (theme_) {
    // The message boxes' face.
    const QFont& font = theme_->GetSimSunFont();
    message_label_->setFont(font);
    // As wide as the message up to a limit: a short one on one line.
    int widest = 0;
    // Lines of 120 and 300 px give a minimum of 301, so neither wraps; a 600 px line is held to
    // 420 and wraps. Without a minimum a wrapping label may settle for a narrower shape.
    for (const QString& line : message_.split(QLatin1Char('\n')))
      widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line) + 1);
    message_label_->setMinimumWidth(std::min(widest, kMaxMessageWidth));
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
  // Works from whichever widget in the window has the focus, since the label itself does not take
  // it.
  copy->setContext(Qt::WindowShortcut);
  connect(copy, &QShortcut::activated, body,
          [this]() { QApplication::clipboard()->setText(message_); });
  message_box_view_ = body;
  CHECK(message_box_view_);
  return body;
}

// The body comes first because CreateDialogWindow places contents_ in its layout. show() returns
// at once; the answer arrives later through the callback.
void AppModalDialog::ShowModalDialog() {
  contents_ = CreateContentsView();
  CreateDialogWindow();
  show();
}

// The field and the check box are read here, while the widgets still exist. An override returning
// false keeps the window open.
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

// On a dialog already marked closed this only closes the window, leaving the recorded choice
// alone. QDialog's own accept() is not called, so Answered is the signal to listen to.
void AppModalDialog::accept() {
  if (!closed_) choice_ = kChoiceOk;
  if (closed_ || Accept()) CloseWindow();
}

// QDialog sends Esc and the window's close event here, so leaving the dialog that way counts as
// Cancel.
void AppModalDialog::reject() {
  if (!closed_) choice_ = kChoiceCancel;
  if (closed_ || Cancel()) CloseWindow();
}

// closed_ is set before anything is told, so a handler that answers again returns at once. The
// answered dialog is still the queue's active one during Answered: a dialog added from a handler
// waits, then is picked up by ShowNextDialog.
void AppModalDialog::MarkClosed() {
  if (closed_) return;
  closed_ = true;
  Q_EMIT Answered();
  if (queue_) queue_->ShowNextDialog();
}

void AppModalDialog::CloseWindow() {
  if (window_closing_) return;
  window_closing_ = true;
  hide();
  // Deferred because this usually runs inside a click of one of the window's own buttons, which
  // must outlive its signal.
  deleteLater();
}

bool AppModalDialog::IsChecked() const { return check_box_ && check_box_->isChecked(); }

AppModalDialogQueue::AppModalDialogQueue() {}

// Both members are emptied and each dialog is cut loose before its deletion. Otherwise its
// destructor would call back and show the next waiting dialog while the queue is going away. The
// QPointers cover dialogs that die along with another one deleted here.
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
  // Set before showing, so that even an answer given during show() finds the queue.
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

// An entry leaves the list before it is deleted, so the OnDialogDestroyed call from its destructor
// finds nothing to erase under this loop. Null entries are dialogs that are already gone.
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
  // Recorded first, so a dialog added while this one is being shown waits its turn.
  active_ = dialog;
  dialog->ShowModalDialog();
}

// Runs from the dialog's destructor, so the pointer is only compared. With A active and B and C
// waiting, destroying B leaves C waiting behind A; destroying A then shows C.
void AppModalDialogQueue::OnDialogDestroyed(AppModalDialog* dialog) {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->data() == dialog)
      it = waiting_.erase(it);
    else
      ++it;
  }
  if (active_.data() == dialog) ShowNextDialog();
}
