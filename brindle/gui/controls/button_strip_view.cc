#include "brindle/gui/controls/button_strip_view.h"

#include <algorithm>

#include <QChildEvent>

namespace {

// Before, between and after the buttons.
const int kButtonGap = 3;

}  // namespace

QSize GetButtonStripPreferredSize(const std::vector<QSize>& buttons) {
  int width = kButtonGap;
  int height = 0;
  for (const QSize& button : buttons) {
    width += button.width() + kButtonGap;
    height = std::max(height, button.height());
  }
  return QSize(width, height);
}

std::vector<QRect> LayOutButtonStrip(const QSize& strip, const std::vector<QSize>& buttons) {
  std::vector<QRect> bounds(buttons.size());
  int x = strip.width() - kButtonGap;
  for (size_t i = buttons.size(); i-- > 0;) {
    const QSize& button = buttons[i];
    bounds[i] = QRect(x - button.width(), (strip.height() - button.height()) / 2, button.width(),
                      button.height());
    x -= button.width() + kButtonGap;
  }
  return bounds;
}

ButtonStripView::ButtonStripView(QWidget* parent) : QWidget(parent) {}

ButtonStripView::~ButtonStripView() {
  // The children go after this; they are no longer buttons of the strip.
  buttons_.clear();
}

void ButtonStripView::AddButton(QWidget* button) {
  if (!button) return;
  buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
  buttons_.push_back(button);
  // A button hidden on purpose stays hidden; any other shows with the strip.
  const bool hidden = button->isHidden() && button->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (button->parentWidget() != this) button->setParent(this);
  // Last in the stacking order too, so that Qt delivers a point to the last
  // button that holds it.
  button->raise();
  if (!hidden) button->show();
  Layout();
}

QWidget* ButtonStripView::GetButtonAt(const QPoint& point) const {
  for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
    if ((*it)->isVisibleTo(this) && (*it)->geometry().contains(point)) return *it;
  }
  return nullptr;
}

std::vector<QSize> ButtonStripView::ButtonSizes() const {
  std::vector<QSize> sizes;
  sizes.reserve(buttons_.size());
  for (QWidget* button : buttons_) sizes.push_back(button->sizeHint());
  return sizes;
}

void ButtonStripView::Layout() {
  const std::vector<QRect> bounds = LayOutButtonStrip(size(), ButtonSizes());
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(bounds[i]);
}

QSize ButtonStripView::sizeHint() const { return GetButtonStripPreferredSize(ButtonSizes()); }

void ButtonStripView::resizeEvent(QResizeEvent*) { Layout(); }

void ButtonStripView::childEvent(QChildEvent* event) {
  if (event->removed()) {
    // Only the pointer is compared: a child being deleted is half gone.
    QObject* child = event->child();
    auto it = std::find_if(buttons_.begin(), buttons_.end(),
                           [child](QWidget* button) { return button == child; });
    if (it != buttons_.end()) {
      buttons_.erase(it);
      Layout();
    }
  }
  QWidget::childEvent(event);
}
