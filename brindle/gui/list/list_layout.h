#ifndef BRINDLE_GUI_LIST_LIST_LAYOUT_H_
#define BRINDLE_GUI_LIST_LIST_LAYOUT_H_

#include <set>
#include <vector>

#include <QSize>

#include "base/basictypes.h"
#include "brindle/gui/list/list_geometry.h"

class QWidget;

// A host whose laid-out children are not simply its child widgets in the
// order they were added (the list control keeps its own display order, and
// entries that have no widget at the moment).
class ListLayoutChildren {
 public:
  virtual int GetLayoutChildCount() const = 0;
  // The entry's widget, or null when it has none now (it still takes its
  // room).
  virtual QWidget* GetLayoutChildAt(int index) const = 0;
  // The room the entry takes, and whether it spans a whole row (grid mode).
  virtual QSize GetLayoutChildSize(int index) const = 0;
  virtual bool IsLayoutChildSeparator(int index) const = 0;

 protected:
  virtual ~ListLayoutChildren() {}
};

// The layout manager of the list control and of the flow container: a grid
// of equal cells whose column count follows the host's width, separators
// spanning whole rows (grid mode, item width above 0), or children at their
// own sizes flowing left to right and wrapping (flow mode, item width 0).
// The host calls it; it places the children and remembers the content
// height and the geometry of its last layout.
class ListLayout {
 public:
  ListLayout();
  // A layout with its own row spacing (which has no setter).
  ListLayout(int top_margin, int row_spacing, int column_spacing);
  virtual ~ListLayout();

  // The host it is installed in; checks that it has none yet / that it is
  // this one.
  void Installed(QWidget* host);
  void Uninstalled(QWidget* host);
  QWidget* host() const { return host_; }

  // Places the host's children: grid mode when the item width is above 0,
  // flow mode otherwise.
  void Layout(QWidget* host);
  // The host's current width and the content height of the last layout.
  QSize GetPreferredSize(QWidget* host) const;
  int GetPreferredHeightForWidth(QWidget* host, int width) const;
  // Only check that the host is the one the layout is installed in.
  void ViewAdded(QWidget* host, QWidget* view);
  void ViewRemoved(QWidget* host, QWidget* view);

  // The column count (and the gap, through `gap` when not null) for the
  // host's current width. Meant for grid mode: a failed check without an
  // item width.
  int GetColumnCount(QWidget* host, int* gap) const;

  void AddSeparator(QWidget* view);
  void RemoveSeparator(QWidget* view);
  void ClearSeparators();
  bool IsSeparator(QWidget* view) const;

  void set_top_margin(int top_margin) { top_margin_ = top_margin; }
  void set_column_spacing(int column_spacing) { column_spacing_ = column_spacing; }
  void set_item_width(int item_width) { item_width_ = item_width; }
  int top_margin() const { return top_margin_; }
  int row_spacing() const { return row_spacing_; }
  int column_spacing() const { return column_spacing_; }
  int item_width() const { return item_width_; }
  int content_height() const { return content_height_; }

  // The geometry of the last layout (the children's bounds, rows).
  const ListGeometry& geometry() const { return geometry_; }
  // Whether child `index` of the last layout now prefers another size.
  bool PreferredSizeChanged(int index, const QWidget* child) const;

 private:
  std::vector<QWidget*> Children(QWidget* host) const;
  void LayOutEntries(QWidget* host, const ListLayoutChildren* list);
  void ComputeGeometry(QWidget* host);

  QWidget* host_ = nullptr;
  std::set<QWidget*> separators_;
  int top_margin_ = 20;
  int row_spacing_ = 20;
  int column_spacing_ = 15;
  int item_width_ = 0;
  int content_height_ = 0;
  ListGeometry geometry_;
  std::vector<ListGeometry::Entry> entries_;  // reused between layouts

  DISALLOW_COPY_AND_ASSIGN(ListLayout);
};

#endif  // BRINDLE_GUI_LIST_LIST_LAYOUT_H_
