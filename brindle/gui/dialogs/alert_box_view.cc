/*
 * Shows a message with OK, Cancel and close buttons and turns the way it ends into a single
 * OnResult call. Two paths lead there: Finish, for the buttons and Return, closes the host and
 * then answers; OnConstrainedDialogClosed serves a close that began at the host, such as Esc. Both
 * share answered_, which lets only the first one through. AlertBoxView adds the text and fits the
 * box to it, and ConfirmBoxView turns the result into a yes or no for its callback.
 */
#include "brindle/gui/dialogs/alert_box_view.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/plain_tool_tip.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

const int kBoxWidth = 370;
// Holds only until AlertBoxView's constructor has measured the text and set the real height.
const int kFirstHeight = 200;
const int kTextWidth = 320;
const int kLineHeight = 28;
const int kMinBodyHeight = 60;
const int kFrameHeight = 95;

const int kButtonWidth = 50;
const int kButtonHeight = 22;

}  // namespace

AlertBoxBase::AlertBoxBase(BrindleThemeProvider& theme, const QSize& size, const QString& title,
                           int flags, QWidget* parent)
    : QWidget(parent), theme_(theme), size_(size), title_(title), flags_(flags) {
  if (flags_ & kOkButton) {
    ok_button_ = AddDialogButton(UiText(IDS_DIALOG_OK));
    // AddDialogButton makes buttons that refuse the focus; of the three, OK alone gets it back, so
    // that Return can mean OK.
    ok_button_->setFocusPolicy(Qt::StrongFocus);
  }
  if (flags_ & kCancelButton) cancel_button_ = AddDialogButton(UiText(IDS_DIALOG_CANCEL));
  close_button_ = new BitmapButton(theme_, this, kDialogCloseButton, this);
  close_button_->setFocusPolicy(Qt::NoFocus);
  if (ok_button_) ok_button_->setObjectName(QStringLiteral("alert.ok"));
  if (cancel_button_) cancel_button_->setObjectName(QStringLiteral("alert.cancel"));
  close_button_->setObjectName(QStringLiteral("alert.close"));
  resize(size_);
}

AlertBoxBase::~AlertBoxBase() {}

void AlertBoxBase::SetConstrainedHost(ConstrainedView* host) { host_ = host; }

void AlertBoxBase::OnConstrainedDialogClosed() {
  // Finish sets the flag before it closes the host, and the host then calls in here; without this
  // test a button press would be reported as kResultClosed first.
  if (answered_) return;
  answered_ = true;
  OnResult(kResultClosed);
}

void AlertBoxBase::ButtonPressed(QAbstractButton* sender) {
  if (!sender) return;
  if (sender == ok_button_)
    Finish(kResultOk);
  else if (sender == cancel_button_)
    Finish(kResultCancel);
  else if (sender == close_button_)
    Finish(kResultCloseButton);
}

void AlertBoxBase::OnResult(int result) {}

void AlertBoxBase::Layout() {
  const int w = width();
  const int h = height();
  close_button_->setGeometry(w - kAlertBoxStyle.close_right, kAlertBoxStyle.close_top,
                             kAlertBoxStyle.close_size, kAlertBoxStyle.close_size);
  if (ok_button_ && cancel_button_) {
    ok_button_->setGeometry(w - kAlertBoxStyle.ok_right, h - kAlertBoxStyle.button_bottom,
                            kButtonWidth, kButtonHeight);
    // Cancel takes the spot that a lone button would have, and OK gets an offset of its own.
    cancel_button_->setGeometry(w - kAlertBoxStyle.single_right, h - kAlertBoxStyle.button_bottom,
                                kButtonWidth, kButtonHeight);
  } else if (BitmapButton* button = ok_button_ ? ok_button_ : cancel_button_) {
    button->setGeometry(w - kAlertBoxStyle.single_right, h - kAlertBoxStyle.button_bottom,
                        kButtonWidth, kButtonHeight);
  }
}

void AlertBoxBase::SetBoxSize(const QSize& size) {
  // sizeHint answers size_, and the host sizes the dialog from that, so a bare resize would be
  // undone at the host's next layout.
  size_ = size;
  resize(size_);
  updateGeometry();
}

void AlertBoxBase::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const int w = width();
  const int h = height();
  PaintNinePart(theme_, &painter, kDialogBackground, rect());
  painter.setPen(QColor::fromRgba(kDialogSeparatorColor));
  // The line runs 39 pixels above the foot and 11 in from each side: in a box of 370 by 155, from
  // 11 to 359 at y = 116.
  painter.drawLine(11, h - 39, w - 11, h - 39);
  painter.setPen(QColor::fromRgba(kDialogTitleColor));
  painter.setFont(theme_.GetDefaultBoldFont());
  PaintText(&painter, kAlertBoxStyle.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            title_);
}

void AlertBoxBase::resizeEvent(QResizeEvent* event) { Layout(); }

void AlertBoxBase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Without an OK button the box asks for no focus here, and ShowConstrainedDialog gives it to the
  // host.
  if (ok_button_) ok_button_->setFocus(Qt::OtherFocusReason);
}

void AlertBoxBase::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Enter on the keypad carries KeypadModifier, so that one is let through; Return with Ctrl,
  // Shift or Alt is left to QWidget.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    event->accept();
    // OK takes Return itself while it has the focus; from elsewhere Return
    // closes the box without OK.
    const bool ok = ok_button_ && window()->focusWidget() == ok_button_;
    Finish(ok ? kResultOk : kResultClosed);
    return;
  }
  QWidget::keyPressEvent(event);
}

BitmapButton* AlertBoxBase::AddDialogButton(const QString& text) {
  BitmapButton* button = new BitmapButton(theme_, this, kDialogButton, this);
  button->SetText(text);
  button->SetFont(theme_.GetDefaultFont());
  button->SetTextColor(kDialogButtonTextColor);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

void AlertBoxBase::Finish(int result) {
  if (answered_) return;
  answered_ = true;
  // The host goes first (hidden now, deleted later), so that whatever the
  // answer shows lands on top and nothing here is touched after it.
  if (host_) host_->Close();
  OnResult(result);
}

AlertBoxView::AlertBoxView(BrindleThemeProvider& theme, const QString& title, const QString& text,
                           int flags, QWidget* parent)
    : AlertBoxBase(theme, QSize(kBoxWidth, kFirstHeight), title, flags, parent),
      label_(new QLabel(this)) {
  const QFont& font = theme.GetSimSunFont();
  label_->setFont(font);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setText(text);
  SetBoxSize(SizeForText(font, text));
  // Qt holds back the resize event of a hidden widget until it is shown, so the children are
  // placed here directly.
  Layout();
}

AlertBoxView::~AlertBoxView() {}

// static
QSize AlertBoxView::SizeForText(const QFont& font, const QString& text) {
  // With a font 15 pixels high, text wrapped to three lines measures 45, which gives 3 * 28 = 84
  // and a box 84 + 95 = 179 high. One or two lines give 28 or 56, both raised to 60, so the box is
  // at least 155 high.
  const QFontMetrics metrics(font);
  const QRect measured = metrics.boundingRect(
      QRect(0, 0, kTextWidth, INT_MAX / 2), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  // Keeps the division below from dividing by zero.
  const int line_height = std::max(metrics.height(), 1);
  const int lines = measured.height() / line_height;
  const int body = std::max(lines * kLineHeight, kMinBodyHeight);
  return QSize(kBoxWidth, body + kFrameHeight);
}

void AlertBoxView::SetSubject(const QString& subject) {
  if (subject.isEmpty()) return;
  const bool first = !subject_label_;
  if (first) {
    subject_label_ = new QLabel(this);
    subject_label_->setFont(label_->font());
    subject_label_->setTextFormat(Qt::PlainText);
    subject_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  const QFontMetrics metrics(subject_label_->font());
  subject_label_->setText(
      metrics.elidedText(subject, Qt::ElideMiddle, width() - kAlertBoxStyle.text_side_slack));
  // The full name stays readable where it was cut.
  SetPlainToolTip(subject_label_, subject_label_->text() == subject ? QString() : subject);
  // Only the first subject adds a line, taking a box of 155 to 183; a later one just replaces the
  // words.
  if (first) SetBoxSize(sizeHint() + QSize(0, kLineHeight));
  Layout();
}

void AlertBoxView::Layout() {
  int top = kAlertBoxStyle.text_top;
  if (subject_label_) {
    subject_label_->setGeometry(kAlertBoxStyle.text_x, top,
                                width() - kAlertBoxStyle.text_side_slack, kLineHeight);
    top += kLineHeight;
  }
  // The text starts below the subject and gives up that line's height, which SetSubject has added
  // to the box, so it keeps its room.
  label_->setGeometry(kAlertBoxStyle.text_x, top, width() - kAlertBoxStyle.text_side_slack,
                      height() - kAlertBoxStyle.text_foot_slack - top);
  AlertBoxBase::Layout();
}

QString ConfirmSubject(const QStringList& names, UiTextId several) {
  // SetSubject ignores an empty subject, so this result can be passed to it as it is.
  if (names.isEmpty()) return QString();
  if (names.size() == 1) return UiText(IDS_CONFIRM_SUBJECT_ONE).arg(names.first());
  // One pass over the format: a name holding "%2" stays as it is.
  return UiText(several).arg(names.first(), QString::number(names.size()));
}

ConfirmBoxView::ConfirmBoxView(BrindleThemeProvider& theme, const QString& title,
                               const QString& text, int flags, Callback callback, QWidget* parent)
    : AlertBoxView(theme, title, text, flags, parent), callback_(std::move(callback)) {}

ConfirmBoxView::~ConfirmBoxView() {}

// Cancel, the close button and any other close all come out as false. The callback is used up by
// the run, and answered_ in the base class keeps a second result from getting here.
void ConfirmBoxView::OnResult(int result) { std::move(callback_).Run(result == kResultOk); }
