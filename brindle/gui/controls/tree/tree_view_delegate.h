#ifndef BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_DELEGATE_H_
#define BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_DELEGATE_H_

#include <QPoint>

class QDropEvent;
class QMimeData;
class TreeViewItem;

// What the owner of a tree hears: expansion, checking, clicks, context menus
// and drag and drop. It also owns the data attached to items. Every
// operation does nothing (or refuses) by default.
class TreeViewDelegate {
 public:
  virtual ~TreeViewDelegate() {}

  // The first expansion of a loadable item: add its children now.
  virtual void OnLoadChildren(TreeViewItem* item) {}
  // A collapsed item was expanded.
  virtual void OnItemExpanded(TreeViewItem* item) {}
  // The user toggled the item's check box.
  virtual void OnItemCheckedChanged(TreeViewItem* item, bool checked) {}
  // A press on the item's row (after the row handled it); true when
  // consumed.
  virtual bool OnItemClicked(TreeViewItem* item, int part) { return false; }
  // A right-button release over the tree; `item` may be null. `location` is
  // in tree-view coordinates.
  virtual void OnContextMenu(TreeViewItem* item, const QPoint& location) {}
  // An item holding data goes away or gets new data. An owner that attaches
  // data must implement this; the default only reports the omission.
  virtual void ReleaseItemData(TreeViewItem* item, void* data);
  // Whether a drag carrying `data` may drop on the tree.
  virtual bool CanDrop(const QMimeData* data) { return false; }
  // The drag moved over `item`; answers the drop action (0: none).
  virtual int OnDragUpdated(TreeViewItem* item, QDropEvent* event) { return 0; }
  // The drag was dropped on `item`; answers the drop action (0: none).
  virtual int OnPerformDrop(TreeViewItem* item, QDropEvent* event) { return 0; }
};

#endif  // BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_DELEGATE_H_
