#ifndef BRINDLE_GUI_LIST_FLOW_CONTAINER_VIEW_H_
#define BRINDLE_GUI_LIST_FLOW_CONTAINER_VIEW_H_

#include <memory>

#include <QSize>
#include <QWidget>

#include "base/basictypes.h"

class ListLayout;

// A plain view whose children flow left to right in the order added, at
// their preferred sizes, wrapping into rows 5 pixels apart (a ListLayout
// without item width: top margin 0, row spacing 5, column spacing 0). The
// pages' tool bars use it. Hidden children take no room.
class FlowContainerView : public QWidget {
  Q_OBJECT

 public:
  explicit FlowContainerView(QWidget* parent = nullptr);
  ~FlowContainerView() override;

  // Adds a child after the others and shows it.
  void AddChildView(QWidget* view);

  // Places the children for the current width.
  void Layout();
  // The current width and the content height of the last layout.
  QSize GetPreferredSize() const;
  int GetHeightForWidth(int width) const;
  ListLayout* list_layout() const { return layout_.get(); }

  QSize sizeHint() const override { return GetPreferredSize(); }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<ListLayout> layout_;
  bool layout_posted_ = false;

  DISALLOW_COPY_AND_ASSIGN(FlowContainerView);
};

#endif  // BRINDLE_GUI_LIST_FLOW_CONTAINER_VIEW_H_
