#ifndef BRINDLE_GUI_LIST_LIST_CTRL_H_
#define BRINDLE_GUI_LIST_LIST_CTRL_H_

#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QPixmap>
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
class QPainter;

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

// Makes the widgets of a list's lazy entries.
class ListItemFactory {
 public:
  // The widget of lazy entry `index` (an item or a separator, as entered),
  // made without a parent or with the list as parent; the list takes it
  // over, places it, sets its selected flag and shows it. It may read the
  // list but must not add or remove entries. Null leaves the entry empty
  // (its room stays) until it is next wanted.
  virtual ListItem* CreateItem(int index) = 0;
  // Whether the factory refills its widgets (ReuseItem); asked when a
  // widget's entry moves far from the view. False: such widgets are deleted.
  virtual bool CanReuseItems() const { return false; }
  // Fills `item`, a widget this factory made for another lazy entry that
  // has moved far from the view, for lazy entry `index`; true when it now
  // shows that entry. The list then places it and sets its selected flag,
  // as for a new one; it stays shown, and it is neither hot nor selected
  // when handed over. False (a widget of another kind): the list deletes
  // it and asks CreateItem. A toolkit shows a new child at some cost (on X a round
  // trip to the server for the pointer's position per widget shown), so a
  // factory whose tiles are cheap to refill should take them back.
  virtual bool ReuseItem(ListItem* item, int index) { return false; }
  // Whether the list paints this factory's widgets itself, all the tiles
  // near the view in one paint of the list (ListItem::PaintTile), instead of
  // showing a widget per tile; asked when a widget is made. The widgets then
  // stay hidden, but for the hot one: it is shown over its place while the
  // pointer is on it, so that what it holds (a hover bar, a tooltip) takes
  // the pointer; and for those that keep their widgets shown
  // (ListItem::SetKeepsWidgetShown). A tile asks for its repaints through ListItem::UpdateTile.
  // On X every child widget shown costs a round trip to the server, so a
  // factory whose tiles paint without child widgets of their own should.
  virtual bool PaintsItems() const { return false; }

 protected:
  virtual ~ListItemFactory() {}
};

// A grid of tiles (ListItem views, pages subclass them) and separator rows
// that the user selects with the mouse and the keyboard, drags and opens.
// Entries (items and separators together) are kept in display order and
// counted in every index. The list keeps the selection (ascending indices),
// the hot item and the anchor, and paints nothing itself but the tiles of a
// factory that leaves their painting to it (ListItemFactory::PaintsItems).
//
// An entry is either a widget handed in (AddItem, AddSeparator, ...), kept
// until the entry is deleted, or lazy (AddLazyItems, AddLazySeparator, ...):
// the list holds only its size, and its widget exists only while the entry
// is at or near the visible part of the list, made by the item factory and
// deleted when the entry moves far away. Selection, hot item, anchor, drag
// and keys work on indices either way.
//
// Built for albums of ten thousand photos: additions and deletions mark the
// layout dirty and one layout runs per event-loop turn; the entry at a
// point is found by grid arithmetic; items far from the visible part of the
// list are hidden (or, when lazy, not made), so they cost no painting and no
// geometry events. Large lists should be lazy: then the list has children
// only near the view, so each paint walks only those.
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
  // Removes the entries at `indices` (any order; repeats and indices out of
  // range are ignored) in one pass, deleting their widgets; the selection
  // and the anchor move as after DeleteItem of each. Returns how many went.
  int DeleteEntriesAt(const std::vector<int>& indices);
  // Removes and deletes every entry; nothing selected, anchor -1, no hot
  // item. No listener call.
  void DeleteAllItems();

  // Lazy entries. The factory (not owned; null: lazy entries get no
  // widget) makes their widgets when they come near the visible part.
  void SetItemFactory(ListItemFactory* factory) { factory_ = factory; }
  ListItemFactory* item_factory() const { return factory_; }
  // Appends `count` lazy items taking `size` each; returns the index of the
  // first (-1, nothing added, for a negative count or size).
  int AddLazyItems(int count, const QSize& size);
  // Inserts them before `before` (appends at or past the end); the
  // selection and the anchor move with the entries they name. A negative
  // `before` is refused (-1).
  int InsertLazyItems(int before, int count, const QSize& size);
  int AddLazySeparator(const QSize& size);
  int InsertLazySeparator(int before, const QSize& size);
  bool IsLazyEntry(int index) const;
  // How many lazy entries have a widget now.
  int GetMadeItemCount() const { return static_cast<int>(made_items_.size()); }
  // How many widgets wait to be reused for other lazy entries (see
  // ListItemFactory::ReuseItem); they are children of the list, shown,
  // outside its bounds.
  int GetSpareItemCount() const { return static_cast<int>(spare_items_.size()); }

  // The widget of the entry at `index`: null for an index out of range and
  // for a lazy entry that has no widget now (far from the view). A caller
  // that updates one tile does nothing then: the factory makes the tile
  // from the current data when it is wanted.
  ListItem* GetItemAt(int index) const;
  // The entry whose widget `item` is now, -1 when none (a spare widget, or
  // one of another list).
  int IndexOfItem(const ListItem* item) const;
  int GetItemCount() const { return static_cast<int>(child_items_.size()); }
  // Every entry's widget in display order (null for lazy entries without
  // one).
  const std::vector<ListItem*>& items() const { return child_items_; }
  // The hot item's index, -1 when none.
  int GetHotItemIndex() const;
  ListItem* hot_item() const { return hot_item_; }
  // The entry whose bounds contain `point`, -1 when none.
  int ItemIndexAt(const QPoint& point);
  // The bounds the layout gives the entry at `index` (empty when none; a
  // lazy entry has bounds whether or not it has a widget).
  QRect GetItemBounds(int index);

  const std::vector<int>& selection() const { return selection_.selected(); }
  int anchor() const { return selection_.anchor(); }

  // No listener call for these two.
  void SelectAll();
  void ClearSelection();
  // Takes the keyboard focus, makes `index` the anchor and selects or
  // unselects it; the listener hears of it.
  void SetItemSelected(int index, bool selected);
  // A different item becomes hot: the old one, if still hot, turns cold. A
  // tile the list paints is shown over its place (it stays shown until
  // another tile is, or it leaves the list).
  void SetHotItem(ListItem* item);
  // The painted tile shown as a widget now, or null.
  ListItem* live_item() const { return live_item_; }

  // Fills the list with `color` under its tiles; an invalid colour (the
  // default) fills nothing, and what is behind the list shows. A list filled
  // with an opaque colour is opaque to the toolkit, which then scrolls it by
  // moving its pixels and repaints only the part that comes into view: for
  // a list over a background of that one colour.
  void SetBackgroundColor(const QColor& color);
  const QColor& background_color() const { return background_color_; }
  // What lies behind the list where it is not the background colour: a
  // picture that stays put while the list scrolls over it (a page's header
  // band under the list's top edge). `area` is in the coordinates of
  // `owner`, an ancestor of the list that does not scroll with it; `paint`
  // paints it with a painter in `owner`'s coordinates. A list filled with an
  // opaque colour then stays opaque to the toolkit: it paints that picture
  // under its tiles itself and, since the toolkit moves the pixels of the
  // picture with the list's, repaints the part of `area` in view after each
  // move. The picture is painted once, over the background colour, and
  // kept until the next call. A null owner or an empty area: none.
  void SetBackdrop(const QWidget* owner, const QRect& area, std::function<void(QPainter*)> paint);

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
  QSize GetLayoutChildSize(int index) const override;
  bool IsLayoutChildSeparator(int index) const override { return entries_[index].separator; }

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
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Fills the background colour, then paints the tiles the list paints that
  // lie in the region asked for.
  void paintEvent(QPaintEvent* event) override;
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

  // What the list knows of an entry beside its widget.
  struct EntryData {
    QSize size;  // a lazy entry's room
    bool lazy = false;
    bool separator = false;
  };

  int InsertEntry(ListItem* item, int before, bool separator);
  int InsertLazyEntries(int before, int count, const QSize& size, bool separator);
  bool DeleteEntry(int index);
  // Removes the entries whose flag is set (`doomed` has one per entry).
  int DeleteMarked(const std::vector<bool>& doomed);
  // The factory's widget for lazy entry `index`, adopted and placed; null
  // when the factory gives none.
  ListItem* MakeLazyItem(int index);
  // Takes a widget the factory made off its entry and the list's records.
  void ForgetMadeItem(ListItem* item);
  // Forgets and deletes a widget the factory made.
  void DropLazyItem(ListItem* item);
  // Forgets a widget the factory made and keeps it, shown but outside the
  // list's bounds, for another lazy entry.
  void KeepSpareItem(ListItem* item);
  // A spare widget the factory refilled for lazy entry `index`, or null.
  ListItem* ReuseSpareItem(int index);
  void DeleteSpareItems();
  // Shows a painted tile of an entry as a widget over its place (hiding
  // the one shown before), or hides the one shown.
  void ShowLiveItem(ListItem* item);
  void HideLiveItem();
  // Turns the hot item cold and forgets it.
  void CoolHotItem();
  // Whether the widgets made for lazy entries are painted by the list (one
  // factory makes them all).
  bool PaintsMadeItems() const {
    return !made_items_.empty() && made_items_.front()->painted_by_list_;
  }
  // Makes the item a hidden child of the list.
  void AdoptItem(ListItem* item);
  void InvalidateLayout();
  void HandlePress(QMouseEvent* event, bool double_click);
  // The backdrop's area in the list's coordinates (empty when none).
  QRect GetBackdropRect() const;
  // Whether a shown item prefers another size than the layout gave it.
  bool ShownItemSizeChanged() const;
  void UpdateShownItemsPass();
  bool OnMouseDragged(const QPoint& point);

  std::unique_ptr<ListLayout> layout_;
  ListCtrlListener* listener_ = nullptr;
  QPoint press_point_;
  // One per entry, in display order: the widget (null for a lazy entry
  // without one) and what else the list knows of the entry.
  std::vector<ListItem*> child_items_;
  std::vector<EntryData> entries_;
  ListItemFactory* factory_ = nullptr;
  // The widgets the factory made that are alive now.
  std::vector<ListItem*> made_items_;
  // Widgets the factory made whose entries moved far away, kept shown for
  // reuse (none unless the factory reuses).
  std::vector<ListItem*> spare_items_;
  ListItem* hot_item_ = nullptr;
  // The painted tile shown as a widget (see SetHotItem), or null.
  ListItem* live_item_ = nullptr;
  ListSelection selection_;
  QColor background_color_;
  const QWidget* backdrop_owner_ = nullptr;
  QRect backdrop_area_;
  std::function<void(QPainter*)> paint_backdrop_;
  // The backdrop over the background colour, as painted (null until the
  // first paint that needs it).
  QPixmap backdrop_picture_;

  // The press was taken, so its drag and release belong to the list.
  bool press_handled_ = false;
  // A layout is due / posted for the next event-loop turn.
  bool layout_dirty_ = false;
  bool layout_posted_ = false;
  int laid_out_width_ = -1;
  // The items the list shows now: the widgets of entries [shown_first_,
  // shown_last_) of the last pass, and lazy widgets kept beyond them; a
  // stamp tells them apart.
  std::vector<ListItem*> shown_items_;
  int shown_first_ = 0;
  int shown_last_ = 0;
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
