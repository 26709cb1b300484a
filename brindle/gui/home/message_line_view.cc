/*
 * Shows a line of links and remembers a command for each. Adding a link stores its parameters
 * under the widget's pointer; a click looks them up and passes a copy to the delegate. Clearing
 * drops widgets and commands together, and painting puts an optional background and icon behind
 * them.
 */
#include "brindle/gui/home/message_line_view.h"

#include <algorithm>

#include <QPainter>

#include "brindle/gui/home/item_command_delegate.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/frame_styles.h"
#include "brindle/gui/themes/theme_colors.h"

MessageLineView::MessageLineView(BrindleThemeProvider& theme, QWidget* parent)
    : WrappingRowView(parent), theme_(theme) {
  setContentsMargins(12, 0, 0, 8);
}

MessageLineView::~MessageLineView() {}

Link* MessageLineView::AddLink(const QString& text, const NavigationParams* params) {
  Link* link = new Link(theme_, text);
  link->SetNormalColor(kMessageBarAlbumLinkColor);
  link->SetHighlightedColor(kMessageBarAlbumLinkColor);
  link->setFocusPolicy(Qt::NoFocus);
  link->set_listener(this);
  link->resize(link->sizeHint());
  // Without an entry in the map, LinkClicked finds no command and returns.
  if (params) commands_[link] = *params;
  AddView(link);
  return link;
}

void MessageLineView::Clear() {
  // The keys are widget addresses, so entries must go with their widgets: a later link could be
  // allocated at an old address and inherit its command.
  commands_.clear();
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->hide();
    child->setParent(nullptr);
    child->deleteLater();
  }
  updateGeometry();
  update();
}

void MessageLineView::SetBackgroundImage(const ThemeImage& image) {
  background_ = image;
  update();
}

void MessageLineView::SetIconImage(const ThemeImage& image) {
  icon_ = image;
  update();
}

// The pointer leads into commands_ and is valid only until the entry is removed, as Clear does.
const NavigationParams* MessageLineView::GetCommand(QWidget* child) const {
  auto it = commands_.find(child);
  return it == commands_.end() ? nullptr : &it->second;
}

void MessageLineView::LinkClicked(Link* source, int event_flags) {
  const NavigationParams* params = GetCommand(source);
  if (!delegate_ || !params) return;
  // The delegate may clear the line: it gets its own copy.
  const NavigationParams command = *params;
  // Last statement on purpose: nothing relies on `source` or the map entry after the delegate
  // returns.
  delegate_->OnItemCommand(this, &command);
}

void MessageLineView::paintEvent(QPaintEvent* event) {
  if (background_.is_none() && icon_.is_none()) return;
  QPainter painter(this);
  const QImage* background = theme_.GetImage(background_);
  if (!background_.is_none() && background && !background->isNull())
    PaintNinePart(
        theme_, &painter, *background,
        QRect(0, 0, width(), std::max(height() - kMessageLineStyle.background_bottom_gap, 0)),
        QMargins(), true);
  if (!icon_.is_none()) {
    const QImage* icon = theme_.GetImage(icon_);
    if (icon && !icon->isNull()) DrawThemeImage(theme_, &painter, QPoint(3, 5), *icon);
  }
}
