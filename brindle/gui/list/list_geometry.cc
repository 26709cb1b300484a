/*
 * Turns a list of entry sizes into rectangles and rows, then answers lookups from them. Compute
 * clears the previous result and hands over to the grid or the flow pass; both gather entries into
 * an open row and close it through a local flush_row, which records the row and moves y down.
 * EntryAt and EntriesInBand first find a row by binary search, then its entries, so their answers
 * reflect the last Compute and not later changes to the entries.
 */
#include "brindle/gui/list/list_geometry.h"

#include <algorithm>

namespace {

// A default QSize is -1 by -1, so an entry without a valid size takes no room instead of pulling
// its row back.
QSize NonNegative(const QSize& size) {
  return QSize(std::max(size.width(), 0), std::max(size.height(), 0));
}

}  // namespace

ListGeometry::ListGeometry() {}

ListGeometry::~ListGeometry() {}

// static
int ListGeometry::GetColumnCount(int width, int item_width, int column_spacing, int* gap) {
  int columns = 1;
  int spare = 0;
  if (width <= item_width) {
    columns = 1;
    spare = 0;
  } else if (width < item_width + 2 * column_spacing) {
    columns = 1;
    spare = (width - item_width) / 2;
  } else if (item_width + column_spacing <= 0) {
    // No cell size to divide by: one column.
    columns = 1;
    spare = 0;
  } else {
    const int fit = width / (item_width + column_spacing);
    columns = width >= column_spacing + item_width * fit ? fit : fit - 1;
    if (columns < 1) columns = 1;
    // The division rounds down and the remainder stays at the right edge: width 503, cells of 100
    // and spacing 15 give 4 columns and 103 / 5 = 20, with 3 pixels left over.
    spare = (width - item_width * columns) / (columns + 1);
  }
  if (gap) *gap = spare;
  return columns;
}

void ListGeometry::Compute(const Params& params, const std::vector<Entry>& entries) {
  rects_.assign(entries.size(), QRect());
  rows_.clear();
  grid_mode_ = params.item_width > 0;
  item_width_ = params.item_width;
  if (grid_mode_) {
    ComputeGrid(params, entries);
  } else {
    columns_ = 1;
    gap_ = 0;
    ComputeFlow(params, entries);
  }
}

void ListGeometry::ComputeGrid(const Params& params, const std::vector<Entry>& entries) {
  const int w = params.item_width;
  columns_ = GetColumnCount(params.width, w, params.column_spacing, &gap_);
  int y = params.top_margin;
  int row_first = -1;
  int row_count = 0;
  int row_height = 0;

  auto flush_row = [&]() {
    if (row_count == 0) return;
    int x = gap_;
    for (int i = row_first; i < row_first + row_count; ++i) {
      const QSize size = NonNegative(entries[i].size);
      // Centred in its cell and row; a child wider than the cell gets a negative offset and sticks
      // out on both sides (120 in a cell of 100 starts 10 to the left).
      rects_[i] = QRect(x + (w - size.width()) / 2, y + (row_height - size.height()) / 2,
                        size.width(), size.height());
      x += w + gap_;
    }
    rows_.push_back(Row{y, row_height, row_first, row_count, false});
    y += params.row_spacing + row_height;
    row_first = -1;
    row_count = 0;
    row_height = 0;
  };

  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const QSize size = NonNegative(entries[i].size);
    if (entries[i].separator) {
      // Closes a partly filled row first, since that moves y below it; the separator is placed at
      // the new y.
      flush_row();
      rects_[i] = QRect(0, y, params.width, size.height());
      rows_.push_back(Row{y, size.height(), i, 1, true});
      y += size.height() + params.row_spacing;
      continue;
    }
    if (row_count == 0) row_first = i;
    ++row_count;
    row_height = std::max(row_height, size.height());
    if (row_count == columns_) flush_row();
  }
  flush_row();
  // Includes the spacing after the last row; with no entries it is just the top margin.
  content_height_ = y;
}

void ListGeometry::ComputeFlow(const Params& params, const std::vector<Entry>& entries) {
  int x = params.column_spacing;
  int y = params.top_margin;
  int row_first = -1;
  int row_count = 0;
  int row_height = 0;

  auto flush_row = [&]() {
    if (row_count == 0) return;
    for (int i = row_first; i < row_first + row_count; ++i)
      rects_[i].moveTop(y + (row_height - rects_[i].height()) / 2);
    rows_.push_back(Row{y, row_height, row_first, row_count, false});
    y += params.row_spacing + row_height;
    row_first = -1;
    row_count = 0;
    row_height = 0;
    x = params.column_spacing;
  };

  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const QSize size = NonNegative(entries[i].size);
    // A child that does not fit ends the row, unless the row is empty.
    if (row_count > 0 && x + size.width() + params.row_spacing > params.width) flush_row();
    if (row_count == 0) row_first = i;
    // The top is provisional: the row's height is known only when the row ends, and flush_row then
    // centres each entry vertically.
    rects_[i] = QRect(x, 0, size.width(), size.height());
    x += size.width() + params.column_spacing;
    ++row_count;
    row_height = std::max(row_height, size.height());
  }
  flush_row();
  content_height_ = y;
}

QRect ListGeometry::RectAt(int index) const {
  if (index < 0 || index >= entry_count()) return QRect();
  return rects_[index];
}

size_t ListGeometry::FirstRowEndingAfter(int y) const {
  // Rows follow each other downwards, so their bottoms ascend.
  auto it = std::upper_bound(rows_.begin(), rows_.end(), y, [](int value, const Row& row) {
    // The bottom edge is exclusive: a row at 20 with height 100 is skipped for y = 120.
    return value < row.top + row.height;
  });
  return static_cast<size_t>(it - rows_.begin());
}

int ListGeometry::EntryAt(const QPoint& point) const {
  const size_t r = FirstRowEndingAfter(point.y());
  if (r >= rows_.size()) return -1;
  const Row& row = rows_[r];
  // The row found may start below the point, which then lies in the top margin or between rows.
  if (point.y() < row.top) return -1;
  if (row.separator) return rects_[row.first].contains(point) ? row.first : -1;

  int candidate;
  if (grid_mode_) {
    // The cell under the point by arithmetic; a child wider than its cell
    // may reach into the neighbouring one, so those are looked at too.
    const int pitch = item_width_ + gap_;
    const int column = pitch > 0 ? (point.x() - gap_) / pitch : 0;
    // The clamp matters for a last row with fewer entries than columns, and for points outside the
    // cells.
    candidate = row.first + std::clamp(column, 0, row.count - 1);
  } else {
    // The last entry of the row starting at or left of the point.
    const auto begin = rects_.begin() + row.first;
    const auto end = begin + row.count;
    auto it = std::upper_bound(begin, end, point.x(),
                               [](int x, const QRect& rect) { return x < rect.left(); });
    candidate = it == begin ? row.first : static_cast<int>(it - rects_.begin()) - 1;
  }
  const int lowest = std::max(row.first, candidate - 1);
  const int highest = std::min(row.first + row.count - 1, candidate + 1);
  for (int i = lowest; i <= highest; ++i) {
    if (rects_[i].contains(point)) return i;
  }
  return -1;
}

void ListGeometry::EntriesInBand(int top, int bottom, int* first, int* last) const {
  *first = 0;
  *last = 0;
  if (bottom <= top) return;
  size_t r = FirstRowEndingAfter(top);
  if (r >= rows_.size() || rows_[r].top >= bottom) return;
  *first = rows_[r].first;
  // The last row starting above the band's bottom.
  auto it = std::lower_bound(rows_.begin() + r, rows_.end(), bottom,
                             [](const Row& row, int value) { return row.top < value; });
  // Stepping back is valid because row r starts above the band's bottom, so the search ends past
  // it. With rows of height 100 at 20, 140 and 260, the band [100, 200) stops at the third row and
  // ends with the second.
  const Row& end_row = *(it - 1);
  *last = end_row.first + end_row.count;
}
