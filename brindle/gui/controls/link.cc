/*
 * Turns mouse and key input on a label into link clicks. The event handlers track the pressed
 * state through SetPressed() and end in Click(), which calls the listener or else opens the
 * address. Restyle() derives the underline, the palette and the cursor from the stored colours and
 * the pressed and enabled states, so code that changes one of those fields must call it
 * afterwards.
 */
#include "brindle/gui/controls/link.h"

#include <utility>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

#include "brindle/gui/desktop_url_opener.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"

namespace {

// The colours every link starts with, read once from the application's
// palette: a readable red while pressed, the window-text colour while
// disabled, the palette's link colour otherwise.
struct LinkColors {
  QRgb highlighted;
  QRgb disabled;
  QRgb normal;
};

// Filled when the first link is made and then kept, so a later change of the application's palette
// does not reach links made after it.
const LinkColors& DefaultColors() {
  static const LinkColors colors = [] {
    QPalette palette = QGuiApplication::palette();
    return LinkColors{kLinkPressedColor, palette.color(QPalette::WindowText).rgba(),
                      palette.color(QPalette::Link).rgba()};
  }();
  return colors;
}

bool IsLinkButton(Qt::MouseButton button) {
  return button == Qt::LeftButton || button == Qt::MiddleButton;
}

}  // namespace

Link::Link(BrindleThemeProvider& theme, const QString& title, QWidget* parent)
    : QLabel(parent), theme_(theme) {
  // Init() sets the plain-text format before the title arrives, so markup in a title is shown as
  // typed.
  Init();
  setText(title);
}

void Link::Init() {
  // The colour fields have no initial values in the class, so they must be set before Restyle()
  // reads them.
  const LinkColors& colors = DefaultColors();
  highlighted_color_ = colors.highlighted;
  disabled_color_ = colors.disabled;
  normal_color_ = colors.normal;
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(theme_.GetHandCursor());
  Restyle();
}

Link::~Link() {}

void Link::set_listener(LinkListener* listener) { listener_ = listener; }

void Link::SetURL(const QString& url) {
  url_ = url;
  // Kept apart from url_ so that an empty address still counts as set; GetURL() then returns it
  // instead of the text.
  has_url_ = true;
}

QString Link::GetURL() const { return has_url_ ? url_ : text(); }

void Link::SetHighlightedColor(QRgb color) {
  highlighted_color_ = color;
  Restyle();
}

void Link::SetDisabledColor(QRgb color) {
  disabled_color_ = color;
  Restyle();
}

void Link::SetNormalColor(QRgb color) {
  normal_color_ = color;
  Restyle();
}

void Link::SetFont(const QFont& font) {
  setFont(font);
  Restyle();
}

QRgb Link::current_color() const {
  if (!isEnabled()) return disabled_color_;
  return pressed_ ? highlighted_color_ : normal_color_;
}

void Link::Restyle() {
  // The setters below send change events while this runs; the flag makes a nested call return at
  // once.
  if (restyling_) return;
  restyling_ = true;
  QFont f = font();
  f.setUnderline(always_underlined_ || (isEnabled() && pressed_));
  setFont(f);
  QPalette palette = this->palette();
  const QColor color = QColor::fromRgba(current_color());
  // current_color() has already chosen by state, so each colour group gets the same colour and the
  // label shows it whichever group it is drawn with.
  palette.setColor(QPalette::Active, QPalette::WindowText, color);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, color);
  setPalette(palette);
  if (isEnabled())
    setCursor(theme_.GetHandCursor());
  else
    unsetCursor();
  update();
  restyling_ = false;
}

const char* Link::GetClassName() const { return "views/Link"; }

void Link::SetPressed(bool pressed) {
  // Mouse moves come here again and again during a drag; only a real change restyles.
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  Restyle();
}

void Link::Click(int event_flags) {
  if (listener_) {
    listener_->LinkClicked(this, event_flags);
    return;
  }
  OpenUrl(GetURL());
}

// static
bool Link::OpenUrl(const QString& address) { return OpenDesktopUrl(address); }

// static
void Link::SetUrlOpenerForTesting(UrlOpener opener) {
  SetDesktopUrlOpenerForTesting(std::move(opener));
}

void Link::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  if (!IsLinkButton(event->button())) {
    event->ignore();
    return;
  }
  SetPressed(true);
  event->accept();
}

void Link::mouseMoveEvent(QMouseEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  const bool button = event->buttons() & (Qt::LeftButton | Qt::MiddleButton);
  // Dragging off the link releases it and dragging back presses it again, so letting go outside
  // does not click.
  SetPressed(button && rect().contains(event->position().toPoint()));
  event->accept();
}

void Link::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  // Saved because SetPressed(false) clears it. The reset comes before Click(), so the listener
  // sees a link that is no longer pressed.
  const bool was_pressed = pressed_;
  SetPressed(false);
  if (was_pressed && IsLinkButton(event->button()) &&
      rect().contains(event->position().toPoint())) {
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    // Qt's keyboard modifier bits lie far above the left and middle button bits, so both fit in
    // one int without overlapping.
    Click(static_cast<int>(event->modifiers()) | static_cast<int>(event->button()));
  }
  event->accept();
}

void Link::leaveEvent(QEvent* event) {
  SetPressed(false);
  QLabel::leaveEvent(event);
}

void Link::keyPressEvent(QKeyEvent* event) {
  if (!isEnabled() || (event->key() != Qt::Key_Space && event->key() != Qt::Key_Return &&
                       event->key() != Qt::Key_Enter)) {
    event->ignore();
    return;
  }
  SetPressed(false);
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
  // No button bit is set here, which lets a listener tell a key click from a mouse click.
  Click(static_cast<int>(event->modifiers()));
  event->accept();
}

void Link::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) Restyle();
}

Link2::Link2(BrindleThemeProvider& theme, QWidget* parent) : Link(theme, QString(), parent) {
  always_underlined_ = true;
  // The base constructor styled the label before the flag was set, so it must be styled again.
  Restyle();
}

Link2::~Link2() {}

const char* Link2::GetClassName() const { return "views/Link2"; }
