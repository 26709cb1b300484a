#include "brindle/gui/controls/line_list_view.h"

#include <QPalette>

LineListView::LineListView(BrindleThemeProvider& theme, QWidget* parent)
    : SimpleListScrollView(theme, parent) {
  // Mouse presses and moves pass through the lines (nothing to pick or
  // highlight); the wheel still reaches the scroll view.
  list_view()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

LineListView::~LineListView() {}

void LineListView::SetBackgroundColor(QRgb color) {
  for (QWidget* view : {static_cast<QWidget*>(viewport()), static_cast<QWidget*>(list_view())}) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(color));
    view->setPalette(palette);
    view->setAutoFillBackground(true);
  }
}
