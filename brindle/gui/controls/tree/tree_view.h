#ifndef BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_H_
#define BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_H_

#include <QPoint>
#include <QSize>
#include <QString>

#include "base/basictypes.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"

class BrindleThemeProvider;
class QDropEvent;
class QMimeData;
class TreeScrollView;
class TreeViewDelegate;

// Shows the items of a TreeViewFactory inside a TreeScrollView: it sizes
// itself to the tree, paints the rows, turns mouse input into item clicks,
// hover marks and context menus, and passes drag and drop to the tree's
// delegate.
class TreeView : public ScrollContentsView, public TreeViewHost {
  Q_OBJECT

 public:
  // The rows' font and images come from `theme`.
  TreeView(BrindleThemeProvider& theme, TreeScrollView* scroll_view);
  ~TreeView() override;

  // Replaces (and deletes) the previous factory and gives the new one the
  // theme's font and images.
  void SetFactory(TreeViewFactory* factory);
  TreeViewFactory* factory() const { return factory_; }

  // TreeViewHost.
  void Relayout() override;
  void Repaint() override;

  QSize GetPreferredSize() const override;

  // The item at a point in view coordinates and the part there.
  TreeViewItem* GetItemAt(const QPoint& point, int* part) const;

  // Drag and drop as the view hears it; the answers are drop actions (0:
  // refused).
  bool CanDrop(const QMimeData* data);
  int OnDragUpdated(QDropEvent* event);
  void OnDragExited();
  int OnPerformDrop(QDropEvent* event);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplyTheme();
  void HandlePress(QMouseEvent* event, bool double_click);

  BrindleThemeProvider& theme_;
  TreeScrollView* tree_scroll_view_;
  TreeViewFactory* factory_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(TreeView);
};

// The scroll view that holds one TreeView, with a vertical bar only. Owners
// create it and add, remove and select items through it.
class TreeScrollView : public ExtensiveScrollView {
  Q_OBJECT

 public:
  TreeScrollView(BrindleThemeProvider& theme, TreeViewDelegate* delegate,
                 QWidget* parent = nullptr);
  ~TreeScrollView() override;

  void SetDelegate(TreeViewDelegate* delegate);
  TreeViewDelegate* delegate() const { return delegate_; }
  // The tree view adopts `factory` (deleting the previous one) and the
  // delegate is set on it.
  void SetFactory(TreeViewFactory* factory);
  TreeViewFactory* factory() const { return tree_view_->factory(); }

  // A null parent adds a top-level item.
  TreeViewItem* AddItem(TreeViewItem* parent, const QString& text, int icon_id, bool has_check_box,
                        bool collapsed);
  // Removes and deletes `item`.
  void RemoveItem(TreeViewItem* item);
  void ClearSelection();
  TreeViewItem* GetRoot() const;
  QSize GetPreferredSize() const;

  TreeView* tree_view() const { return tree_view_; }

  QSize sizeHint() const override { return GetPreferredSize(); }

 private:
  TreeView* tree_view_;
  TreeViewDelegate* delegate_;

  DISALLOW_COPY_AND_ASSIGN(TreeScrollView);
};

#endif  // BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_H_
