#ifndef BRINDLE_GUI_LIST_LIST_GEOMETRY_H_
#define BRINDLE_GUI_LIST_LIST_GEOMETRY_H_

#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

// The arithmetic of the list control's layout, free of any widget: the column
// count and gap of the grid, the rectangle of every entry in grid mode (cells
// of a fixed width, separators spanning whole rows) and in flow mode (entries
// at their own widths wrapping at the right edge), the content height, and
// which entry lies at a point or inside a horizontal band.
//
// Entries are kept in rows ordered top to bottom, and within a row left to
// right, so that lookups are binary searches and grid arithmetic rather than
// scans: a list of ten thousand tiles answers in a few steps.
class ListGeometry {
 public:
  struct Params {
    int width = 0;       // the host's width
    int item_width = 0;  // cell width; 0 or less selects the flow mode
    int column_spacing = 15;
    int top_margin = 20;
    int row_spacing = 20;
  };

  // One entry to place: its preferred size (negative parts count as 0) and
  // whether it is a separator (grid mode only).
  struct Entry {
    QSize size;
    bool separator = false;
  };

  ListGeometry();
  ~ListGeometry();

  // Column count and gap for a host `width`, cells `item_width` wide and
  // `column_spacing` apart. A width not above the item width gives one
  // column and gap 0; a width below item width plus twice the spacing one
  // column and half the spare room as gap; otherwise as many cells as fit
  // with the spacing, the spare room shared equally by the gaps on both
  // sides and between them. Never fewer than one column.
  static int GetColumnCount(int width, int item_width, int column_spacing, int* gap);

  // Places `entries` for `params`; grid mode when the item width is above 0.
  void Compute(const Params& params, const std::vector<Entry>& entries);

  bool grid_mode() const { return grid_mode_; }
  int columns() const { return columns_; }
  int gap() const { return gap_; }
  int content_height() const { return content_height_; }
  int entry_count() const { return static_cast<int>(rects_.size()); }
  const std::vector<QRect>& rects() const { return rects_; }
  // The rectangle of entry `index`; empty for an index out of range.
  QRect RectAt(int index) const;

  // The entry whose rectangle contains `point`, -1 when none.
  int EntryAt(const QPoint& point) const;

  // The entries of the rows that overlap the band [top, bottom): [*first,
  // *last). Both 0 when none.
  void EntriesInBand(int top, int bottom, int* first, int* last) const;

 private:
  // A horizontal band holding entries [first, first + count), left to right.
  struct Row {
    int top;
    int height;
    int first;
    int count;
    bool separator;
  };

  void ComputeGrid(const Params& params, const std::vector<Entry>& entries);
  void ComputeFlow(const Params& params, const std::vector<Entry>& entries);
  // The first row whose bottom lies below `y`.
  size_t FirstRowEndingAfter(int y) const;

  bool grid_mode_ = false;
  int columns_ = 1;
  int gap_ = 0;
  int item_width_ = 0;
  int content_height_ = 0;
  std::vector<QRect> rects_;
  std::vector<Row> rows_;
};

#endif  // BRINDLE_GUI_LIST_LIST_GEOMETRY_H_
