/*
 * Shows dialogs inside a window by laying a veil, the host, over a client widget and centring one
 * dialog on it. ConstrainedDialogStack keeps the open hosts in order, the newest last, sizes them
 * with the client and remembers where the focus was before each opened. Closing goes through
 * ConstrainedView::Close, which signals the stack first and tells the dialog afterwards. The host
 * is deleted later, from the event loop, so closing() marks it as gone until then.
 */
#include "brindle/gui/dialogs/constrained_view.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "base/logging.h"
#include "brindle/gui/themes/theme_colors.h"

ConstrainedView::ConstrainedView(QWidget* contents, QWidget* parent)
    : QWidget(parent), dialog_(contents) {
  // Focusable (Esc reaches it), but only a left press takes the focus.
  setFocusPolicy(Qt::TabFocus);
  if (!contents) return;
  if (ConstrainedDialogContents* dialog = dynamic_cast<ConstrainedDialogContents*>(contents))
    dialog->SetConstrainedHost(this);
  contents->setParent(this);
  // setParent hides a widget, so it has to be shown again afterwards; it appears together with the
  // host.
  contents->setVisible(true);
}

ConstrainedView::~ConstrainedView() {}

void ConstrainedView::Close() {
  // A dialog's answer may close the host again; the second call ends here, so the close is
  // announced once.
  if (closing_) return;
  closing_ = true;
  hide();
  // Posted first: whatever the dialog's answer does, this host goes.
  deleteLater();
  // The stack drops this host and settles the focus before the dialog hears of the close, so a
  // dialog opened from the answer records the right widget to return to.
  emit Closing(this);
  if (ConstrainedDialogContents* dialog = dynamic_cast<ConstrainedDialogContents*>(dialog_.data()))
    dialog->OnConstrainedDialogClosed();
}

void ConstrainedView::Layout() {
  if (!CHECKED(dialog_)) return;
  // A dialog of 310 by 175 in a host of 800 by 600 lands at 245, 212; one 370 wide in a host 300
  // wide lands at x = -35.
  const QSize size = dialog_->sizeHint();
  // Centred, at negative coordinates when the dialog is the larger.
  dialog_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                       size.height());
}

void ConstrainedView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kDialogVeilColor));
}

void ConstrainedView::resizeEvent(QResizeEvent* event) { Layout(); }

void ConstrainedView::mousePressEvent(QMouseEvent* event) {
  // An ignored press goes on to the parent widget, while a left press stops at the veil.
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void ConstrainedView::keyPressEvent(QKeyEvent* event) {
  // Keys the dialog's widgets leave (a text field leaves Esc) come here.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    Close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ConstrainedView::focusNextPrevChild(bool next) {
  // Tab and Backtab cycle through the dialog's focusable widgets only.
  std::vector<QWidget*> chain;
  // The focus chain is a ring through the whole window, so the walk ends when it comes back to the
  // host.
  for (QWidget* widget = nextInFocusChain(); widget && widget != this;
       widget = widget->nextInFocusChain()) {
    if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled() &&
        (widget->focusPolicy() & Qt::TabFocus))
      chain.push_back(widget);
  }
  const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
  if (chain.empty()) {
    // With the host focused and true returned, Tab does not leave a dialog that has nothing to
    // focus.
    setFocus(reason);
    return true;
  }
  const size_t count = chain.size();
  auto found = std::find(chain.begin(), chain.end(), window()->focusWidget());
  size_t index = next ? 0 : count - 1;
  if (found != chain.end()) {
    const size_t at = static_cast<size_t>(found - chain.begin());
    // Adding count before taking 1 keeps the unsigned value from wrapping below zero: from 0 of 3,
    // Backtab goes to (0 + 3 - 1) % 3 = 2.
    index = next ? (at + 1) % count : (at + count - 1) % count;
  }
  chain[index]->setFocus(reason);
  return true;
}

ConstrainedDialogStack::ConstrainedDialogStack(QWidget* client, BrindleThemeProvider& theme)
    : QObject(client), client_(client), theme_(theme) {
  client_->installEventFilter(this);
}

ConstrainedDialogStack::~ConstrainedDialogStack() {}

// static
ConstrainedDialogStack* ConstrainedDialogStack::Of(QWidget* client) {
  if (!client) return nullptr;
  return client->findChild<ConstrainedDialogStack*>(QString(), Qt::FindDirectChildrenOnly);
}

ConstrainedView* ConstrainedDialogStack::ShowConstrainedDialog(QWidget* contents) {
  // Entries of closed hosts have to go first, or the test below would not see that this is the
  // first open dialog.
  Prune();
  if (entries_.empty())
    base_focus_ = client_->window()->focusWidget();
  else
    entries_.back().focus = client_->window()->focusWidget();
  ConstrainedView* host = new ConstrainedView(contents, client_);
  connect(host, &ConstrainedView::Closing, this, &ConstrainedDialogStack::OnHostClosing);
  entries_.push_back({host, nullptr});
  host->setGeometry(client_->rect());
  host->raise();
  host->setVisible(true);
  QWidget* focused = client_->window()->focusWidget();
  // A dialog that took the focus on being shown keeps it; otherwise the host takes it, so that Esc
  // works.
  if (!focused || !host->isAncestorOf(focused)) host->setFocus(Qt::OtherFocusReason);
  return host;
}

void ConstrainedDialogStack::CloseConstrainedDialog() {
  if (ConstrainedView* host = top()) host->Close();
}

std::vector<ConstrainedView*> ConstrainedDialogStack::hosts() const {
  std::vector<ConstrainedView*> hosts;
  for (const Entry& entry : entries_) {
    if (entry.host && !entry.host->closing()) hosts.push_back(entry.host);
  }
  return hosts;
}

ConstrainedView* ConstrainedDialogStack::top() const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->host && !it->host->closing()) return it->host;
  }
  return nullptr;
}

bool ConstrainedDialogStack::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) {
    for (ConstrainedView* host : hosts()) host->setGeometry(client_->rect());
  }
  return false;
}

// With A open and B above it, closing B puts the focus back in A, and closing A then returns it to
// base_focus_. If A closes first, only its entry goes, since the focus belongs to B; closing B
// later finds the stack empty and returns to base_focus_.
void ConstrainedDialogStack::OnHostClosing(ConstrainedView* host) {
  // Whether no open host lay above it.
  bool was_top = false;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->host) continue;
    if (it->host == host) {
      was_top = true;
      break;
    }
    if (!it->host->closing()) break;
  }
  Prune();
  if (!was_top) return;
  if (entries_.empty()) {
    // The last dialog closed: what had the focus before it takes it back.
    QWidget* before = base_focus_;
    base_focus_ = nullptr;
    if (before && before->isVisible() && before->isEnabled() && !host->isAncestorOf(before))
      before->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The dialog beneath takes the focus back.
  Entry& beneath = entries_.back();
  // The remembered widget may be null or lie outside the dialog; the host then takes the focus
  // itself.
  if (beneath.focus && beneath.host->isAncestorOf(beneath.focus))
    beneath.focus->setFocus(Qt::OtherFocusReason);
  else
    beneath.host->setFocus(Qt::OtherFocusReason);
}

void ConstrainedDialogStack::Prune() {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(),
                     [](const Entry& entry) { return !entry.host || entry.host->closing(); }),
      entries_.end());
}

void CloseConstrainedDialog(ConstrainedView* host) {
  if (host) host->Close();
}
