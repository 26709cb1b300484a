#include "brindle/gui/list/list_item.h"

#include <QPainter>

#include "brindle/gui/list/list_ctrl.h"

ListItem::ListItem(QWidget* parent) : QWidget(parent) {
  // No bounds until the list places it.
  setGeometry(0, 0, 0, 0);
}

ListItem::~ListItem() {}

ListCtrl* ListItem::GetListCtrl() const { return qobject_cast<ListCtrl*>(parentWidget()); }

void ListItem::SetSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  OnSelectedChanged(selected);
}

void ListItem::SetHot(bool hot) {
  if (hot_ == hot) return;
  hot_ = hot;
  if (hot) {
    if (ListCtrl* list = GetListCtrl()) list->SetHotItem(this);
  }
  OnHotChanged(hot);
}

void ListItem::UpdateTile() { UpdateTile(rect()); }

void ListItem::UpdateTile(const QRect& part) {
  if (painted_by_list_ && isHidden()) {
    if (ListCtrl* list = GetListCtrl()) list->update(part.translated(pos()) & geometry());
    return;
  }
  update(part);
}

void ListItem::SetKeepsWidgetShown(bool keep) {
  if (keeps_widget_shown_ == keep) return;
  keeps_widget_shown_ = keep;
  // Not placed yet: the list decides when it places the tile.
  if (!painted_by_list_ || !shown_by_list_) return;
  if (keep) {
    raise();
    show();
    return;
  }
  // The hot one stays shown until the list hides it; hidden, the tile is
  // painted by the list, which the toolkit repaints under it.
  ListCtrl* list = GetListCtrl();
  if (!list || list->live_item() != this) hide();
}

void ListItem::OnSelectedChanged(bool selected) { UpdateTile(); }

void ListItem::OnHotChanged(bool hot) { UpdateTile(); }

void ListItem::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintTile(&painter);
}

void ListItem::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (hot_) return;
  hot_ = true;
  if (ListCtrl* list = GetListCtrl()) list->SetHotItem(this);
  OnHotChanged(true);
}

void ListItem::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // Moving onto a child of the item is no leave (the toolkit sends none
  // then), so the pointer is outside the item. The list keeps its hot
  // pointer.
  if (!hot_) return;
  hot_ = false;
  OnHotChanged(false);
}
