#ifndef BRINDLE_GUI_LIST_LIST_ITEM_H_
#define BRINDLE_GUI_LIST_LIST_ITEM_H_

#include <QWidget>

#include "base/basictypes.h"

class ListCtrl;
class QPainter;

// One tile (or separator row) of a ListCtrl; pages subclass it to draw and
// fill it. An item must be a direct child of its list, which owns it,
// places it and shows it only while it is at or near the visible part of
// the list (far-away items are hidden and cost nothing to paint). The
// widget of a lazy entry is made by the list's item factory when the entry
// comes near the visible part and deleted when it moves far away.
//
// A tile may instead be painted by its list, in the list's own paint, while
// its widget stays hidden (see ListItemFactory::PaintsItems): it then draws
// in PaintTile and asks for repaints through UpdateTile.
//
// The preferred size is sizeHint(); subclasses give one.
class ListItem : public QWidget {
  Q_OBJECT

 public:
  explicit ListItem(QWidget* parent = nullptr);
  ~ListItem() override;

  // For the owner's use; -1 at construction.
  int index() const { return index_; }
  void set_index(int index) { index_ = index; }

  bool IsSelected() const { return selected_; }
  bool IsHot() const { return hot_; }

  // A change is stored and reported through OnSelectedChanged.
  void SetSelected(bool selected);
  // A change is stored; becoming hot also makes this the list's hot item;
  // reported through OnHotChanged.
  void SetHot(bool hot);

  // The list the item is in, or null.
  ListCtrl* GetListCtrl() const;

  // Draws the tile with `painter` in the tile's own coordinates (0, 0 to its
  // size). The widget's paint comes here, and so does the list's paint of a
  // tile it paints itself. Nothing by default.
  virtual void PaintTile(QPainter* painter) {}
  // Asks for a repaint of the tile: of the widget while it is shown, else of
  // its place in the list when the list paints it.
  void UpdateTile();
  // The same for `part` of the tile (in the tile's coordinates).
  void UpdateTile(const QRect& part);
  // Whether the list paints the tile (its widget is shown only while hot).
  bool painted_by_list() const { return painted_by_list_; }
  // A tile the list paints that holds controls the keyboard and assistive
  // tools must reach (a button that takes the focus) asks with true to be
  // shown as a widget all the same while the list shows it, hot or not;
  // false hands it back to the list's paint. Kept for tiles made before they
  // are placed: the list shows them when it places them.
  void SetKeepsWidgetShown(bool keep);
  bool keeps_widget_shown() const { return keeps_widget_shown_; }

 protected:
  // Both repaint by default.
  virtual void OnSelectedChanged(bool selected);
  virtual void OnHotChanged(bool hot);

  // Paints through PaintTile.
  void paintEvent(QPaintEvent* event) override;

  void enterEvent(QEnterEvent* event) override;
  // Sent only when the pointer leaves the item and everything inside it.
  void leaveEvent(QEvent* event) override;

 private:
  friend class ListCtrl;

  int index_ = -1;
  bool selected_ = false;
  bool hot_ = false;
  // The list's bookkeeping of the items it shows.
  unsigned shown_generation_ = 0;
  bool shown_by_list_ = false;
  // Made by the list's factory for lazy entry `entry_index_` (kept current
  // as entries come and go).
  bool made_by_list_ = false;
  int entry_index_ = -1;
  // Painted by the list (its factory's PaintsItems when it was made).
  bool painted_by_list_ = false;
  // See SetKeepsWidgetShown.
  bool keeps_widget_shown_ = false;

  DISALLOW_COPY_AND_ASSIGN(ListItem);
};

#endif  // BRINDLE_GUI_LIST_LIST_ITEM_H_
