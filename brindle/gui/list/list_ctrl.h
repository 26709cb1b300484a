#ifndef BRINDLE_GUI_LIST_LIST_CTRL_H_
#define BRINDLE_GUI_LIST_LIST_CTRL_H_

#include <memory>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "base/basictypes.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_item.h"
#include "brindle/gui/list/list_layout.h"
#include "brindle/gui/list/list_selection.h"

class ListCtrl;
class QMimeData;
class QPixmap;

// What a list control tells its owner. Points are in the list's
// coordinates.
class ListCtrlListener {
 public:
  // After a mouse or select-all change of the selection, and after
  // ListCtrl::SetItemSelected.
  virtual void OnSelectionChanged(ListCtrl* list) {}
  // A left press on an item (no Shift, no Ctrl, no handled double click).
  virtual void OnItemPressed(int index, const QPoint& point) {}
  virtual void OnItemRightPressed(int index, const QPoint& point) {}
  // A right release on the anchor item.
  virtual void ShowContextMenu(int index, const QPoint& point) {}
  // A release (left or right) on the anchor item.
  virtual void OnItemClicked(int index, const QPoint& point) {}
  // A left double press; true when handled.
  virtual bool OnItemDoubleClicked(int index) { return false; }
  // Asked before a drag starts.
  virtual bool CanDrag() { return false; }
  // Fills the payload of a drag that starts. A listener whose CanDrag can
  // be true must supply it: the default is a failed check.
  virtual void WriteDragData(QMimeData* data);

 protected:
  virtual ~ListCtrlListener() {}
};

// A grid of tiles (ListItem views, pages subclass them) and separator rows
// that the user selects with the mouse and the keyboard, drags and opens.
// Entries (items and separators together) are kept in display order and
// counted in every index. The list keeps the selection (ascending indices),
// the hot item and the anchor, and paints nothing itself.
//
// Built for albums of ten thousand photos: additions and deletions mark the
// layout dirty and one layout runs per event-loop turn; the entry at a
// point is found by grid arithmetic; items far from the visible part of the
// list are hidden, so they cost no painting and no geometry events.
//
// It is a ScrollContentsView so that its scrolling variant can be the
// contents of an ExtensiveScrollView.
class ListCtrl : public ScrollContentsView,
                 public ListLayoutChildren,
                 private ListSelectionDelegate {
  Q_OBJECT

 public:
  explicit ListCtrl(QWidget* parent = nullptr);
  ~ListCtrl() override;

  // Appends an item; returns its index (-1 for a null item).
  int AddItem(ListItem* item);
  // Inserts an item before index `before` (appends at or past the end);
  // returns its index. The selection and the anchor move with the entries
  // they name. A negative `before` or a null item is refused (-1).
  int InsertItem(ListItem* item, int before);
  // Appends items in order, each adopted as by AddItem but with one layout
  // request for them all (items made with the list as their parent skip
  // re-parenting); returns the index of the first, or -1 (nothing added)
  // when one of them is null.
  int AddItems(const std::vector<ListItem*>& items);
  int AddSeparator(ListItem* separator);
  int InsertSeparator(ListItem* separator, int before);
  // Removes and deletes the entry at `index`; the selection and the anchor
  // move with the entries they name. False for an index out of range.
  bool DeleteItem(int index);
  bool DeleteSeparator(int index);
  // Removes and deletes the entries given, in one pass over the list (items
  // and separators alike; entries not in the list and repeats are ignored);
  // the selection and the anchor move with the entries they name, as after
  // DeleteItem of each. Returns how many were deleted.
  int DeleteEntries(const std::vector<ListItem*>& entries);
  // Removes and deletes every entry; nothing selected, anchor -1, no hot
  // item. No listener call.
  void DeleteAllItems();

  // The entry at `index`, or null.
  ListItem* GetItemAt(int index) const;
  int GetItemCount() const { return static_cast<int>(child_items_.size()); }
  const std::vector<ListItem*>& items() const { return child_items_; }
  // The hot item's index, -1 when none.
  int GetHotItemIndex() const;
  ListItem* hot_item() const { return hot_item_; }
  // The entry whose bounds contain `point`, -1 when none.
  int ItemIndexAt(const QPoint& point);
  // The bounds the layout gives the entry at `index` (empty when none).
  QRect GetItemBounds(int index);

  const std::vector<int>& selection() const { return selection_.selected(); }
  int anchor() const { return selection_.anchor(); }

  // No listener call for these two.
  void SelectAll();
  void ClearSelection();
  // Takes the keyboard focus, makes `index` the anchor and selects or
  // unselects it; the listener hears of it.
  void SetItemSelected(int index, bool selected);
  // A different item becomes hot: the old one, if still hot, turns cold.
  void SetHotItem(ListItem* item);

  void SetItemWidth(int item_width);
  void SetTopMargin(int top_margin);
  void SetColumnSpacing(int column_spacing);
  void SetListener(ListCtrlListener* listener) { listener_ = listener; }
  ListCtrlListener* listener() const { return listener_; }
  ListLayout* list_layout() const { return layout_.get(); }
  // The column count for the current width (what Up and Down move by).
  int GetColumnCount() const;

  // Scrolls the entry into view; nothing here (see ScrollingListCtrl).
  virtual void EnsureItemVisible(int index);

  // Runs a pending layout now.
  void FlushLayout();
  bool layout_pending() const { return layout_dirty_; }

  // ScrollContentsView.
  void Layout() override;
  QSize GetPreferredSize() const override;

  // ListLayoutChildren.
  int GetLayoutChildCount() const override { return GetItemCount(); }
  QWidget* GetLayoutChildAt(int index) const override { return child_items_[index]; }

 protected:
  // Runs the drag; the toolkit's drag with the move action here.
  virtual void StartDrag(QMimeData* data, const QPixmap& image, const QPoint& hot_spot);

  // Lays out now, through the scroll view when the list is its contents.
  virtual void DoPendingLayout();
  // Shows the items at or near the visible part, hides the others.
  void UpdateShownItems();
  // The part of the list not clipped by its ancestors (list coordinates).
  QRect GetUnclippedRect() const;

  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

  // Set while the list sizes itself, so that its own resize is no reason
  // for another layout.
  bool in_self_resize_ = false;

 private:
  // ListSelectionDelegate.
  int GetEntryCount() const override { return GetItemCount(); }
  void SetEntrySelected(int index, bool selected) override;
  void EnsureEntryVisible(int index) override { EnsureItemVisible(index); }
  bool HasListener() const override { return listener_ != nullptr; }
  void NotifySelectionChanged() override;
  void NotifyItemPressed(int index, const QPoint& point) override;
  void NotifyItemRightPressed(int index, const QPoint& point) override;
  void NotifyShowContextMenu(int index, const QPoint& point) override;
  void NotifyItemClicked(int index, const QPoint& point) override;
  bool NotifyItemDoubleClicked(int index) override;

  int InsertEntry(ListItem* item, int before, bool separator);
  bool DeleteEntry(int index);
  // Makes the item a hidden child of the list.
  void AdoptItem(ListItem* item);
  void InvalidateLayout();
  void HandlePress(QMouseEvent* event, bool double_click);
  // Whether a shown item prefers another size than the layout gave it.
  bool ShownItemSizeChanged() const;
  void UpdateShownItemsPass();
  bool OnMouseDragged(const QPoint& point);

  std::unique_ptr<ListLayout> layout_;
  ListCtrlListener* listener_ = nullptr;
  QPoint press_point_;
  std::vector<ListItem*> child_items_;
  ListItem* hot_item_ = nullptr;
  ListSelection selection_;

  // The press was taken, so its drag and release belong to the list.
  bool press_handled_ = false;
  // A layout is due / posted for the next event-loop turn.
  bool layout_dirty_ = false;
  bool layout_posted_ = false;
  int laid_out_width_ = -1;
  // The items the list shows now (entries [shown_first_, shown_first_ +
  // shown_items_.size()) of the last layout), and a stamp to tell them
  // apart.
  std::vector<ListItem*> shown_items_;
  int shown_first_ = 0;
  bool updating_shown_items_ = false;
  bool update_shown_items_again_ = false;
  unsigned shown_generation_ = 0;

  DISALLOW_COPY_AND_ASSIGN(ListCtrl);
};

// A list control inside a scroll view: it is as wide as its parent and as
// high as its content, and scrolls entries into view.
class ScrollingListCtrl : public ListCtrl {
  Q_OBJECT

 public:
  explicit ScrollingListCtrl(QWidget* parent = nullptr);
  ~ScrollingListCtrl() override;

  // Sizes the list to its parent's width (keeping its height), lays out the
  // entries, then sizes it to (the parent's width, the content height).
  void Layout() override;
  // Asks the enclosing scroll view to show the entry's bounds; nothing for
  // an index out of range.
  void EnsureItemVisible(int index) override;

 protected:
  bool event(QEvent* event) override;

 private:
  DISALLOW_COPY_AND_ASSIGN(ScrollingListCtrl);
};

#endif  // BRINDLE_GUI_LIST_LIST_CTRL_H_
