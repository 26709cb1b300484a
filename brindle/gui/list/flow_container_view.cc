#include "brindle/gui/list/flow_container_view.h"

#include <QChildEvent>
#include <QCoreApplication>

#include "brindle/gui/list/list_layout.h"

namespace {

const int kTopMargin = 0;
const int kRowSpacing = 5;
const int kColumnSpacing = 0;

}  // namespace

FlowContainerView::FlowContainerView(QWidget* parent)
    : QWidget(parent), layout_(new ListLayout(kTopMargin, kRowSpacing, kColumnSpacing)) {
  layout_->Installed(this);
}

FlowContainerView::~FlowContainerView() { layout_->Uninstalled(this); }

void FlowContainerView::AddChildView(QWidget* view) {
  if (!view) return;
  view->setParent(this);
  view->show();
}

void FlowContainerView::Layout() {
  const int old_height = layout_->content_height();
  layout_->Layout(this);
  if (layout_->content_height() != old_height) updateGeometry();
}

QSize FlowContainerView::GetPreferredSize() const {
  return layout_->GetPreferredSize(const_cast<FlowContainerView*>(this));
}

int FlowContainerView::GetHeightForWidth(int width) const {
  return layout_->GetPreferredHeightForWidth(const_cast<FlowContainerView*>(this), width);
}

bool FlowContainerView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved: {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      // A removed child may be half destroyed already: no longer known as
      // a widget, and not to be touched.
      const bool added = event->type() == QEvent::ChildAdded;
      if (added && !child->isWidgetType()) break;
      if (added)
        layout_->ViewAdded(this, static_cast<QWidget*>(child));
      else
        layout_->ViewRemoved(this, nullptr);
      // One layout for every change of this event-loop turn.
      if (!layout_posted_) {
        layout_posted_ = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
      }
      break;
    }
    case QEvent::LayoutRequest:
      // Children were added or removed, or one changed its preferred size.
      layout_posted_ = false;
      Layout();
      return true;
    default: break;
  }
  return QWidget::event(event);
}

void FlowContainerView::resizeEvent(QResizeEvent* event) { Layout(); }
