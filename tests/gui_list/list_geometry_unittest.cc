/*
 * Checks the list layout arithmetic on plain sizes, with no widgets: parameters and entries go
 * into Compute(), and the tests read back rectangles, content height and the entry at a point. A
 * non-zero item width gives a grid of equal columns in which a separator takes a row of its own;
 * an item width of zero gives a flow of wrapped rows. Expected values are written out as numbers,
 * except in the randomised test, which compares the lookup with a scan of the rectangles.
 */
#include "brindle/gui/list/list_geometry.h"

#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace {

// The first line of fields is the input, the second the expected result. Where n cells fit, the
// gap is the leftover width divided by n + 1, rounded down: 700 wide with 3 cells of 165 leaves
// 205, and 205 / 4 = 51.
struct ColumnCase {
  int width, item_width, spacing;
  int columns, gap;
};

class ColumnCountTest : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnCountTest, ColumnsAndGap) {
  const ColumnCase& c = GetParam();
  // A value no case expects, so a path that returns without writing the gap fails even where 0 is
  // right.
  int gap = -99;
  EXPECT_EQ(c.columns, ListGeometry::GetColumnCount(c.width, c.item_width, c.spacing, &gap));
  EXPECT_EQ(c.gap, gap);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColumnCountTest,
    testing::Values(ColumnCase{660, 165, 0, 4, 0},    // exact fit
                    ColumnCase{700, 165, 0, 4, 8},    // spare room shared by 5 gaps
                    ColumnCase{100, 165, 0, 1, 0},    // narrower than a cell
                    ColumnCase{165, 165, 0, 1, 0},    // exactly one cell
                    ColumnCase{170, 165, 15, 1, 2},   // below w + 2s: half the room
                    ColumnCase{700, 165, 15, 3, 51},  // 700 / 180 = 3
                    ColumnCase{540, 165, 15, 3, 11}, ColumnCase{520, 165, 15, 2, 63},
                    ColumnCase{310, 165, -10, 1, 72},  // negative spacing: e - 1
                    ColumnCase{500, 0, 0, 1, 0},       // no cell size: no division
                    ColumnCase{0, 165, 0, 1, 0}));

ListGeometry::Entry Tile(int w = 165, int h = 185) { return {QSize(w, h), false}; }
// The width of 10 tells the modes apart: the grid replaces it with the full list width, the flow
// keeps it.
ListGeometry::Entry Separator(int h) { return {QSize(10, h), true}; }

ListGeometry::Params GridParams(int width) {
  ListGeometry::Params params;
  params.width = width;
  params.item_width = 165;
  params.column_spacing = 0;
  params.top_margin = 10;
  params.row_spacing = 20;
  return params;
}

TEST(ListGeometryTest, SeparatorEndsAPartialRowAndSpansTheWidth) {
  ListGeometry geometry;
  // The cells step by 165 + 8 = 173, giving x = 8, 181 and 354. The separator closes the first row
  // after two tiles, and the next tile starts in the first column again at y = 215 + 30 + 20 =
  // 265.
  geometry.Compute(GridParams(700), {Tile(), Tile(), Separator(30), Tile(), Tile(), Tile()});
  ASSERT_TRUE(geometry.grid_mode());
  EXPECT_EQ(4, geometry.columns());
  EXPECT_EQ(8, geometry.gap());
  EXPECT_EQ(QRect(8, 10, 165, 185), geometry.RectAt(0));
  EXPECT_EQ(QRect(181, 10, 165, 185), geometry.RectAt(1));
  // y = 10 + 185 + 20 after the first row.
  EXPECT_EQ(QRect(0, 215, 700, 30), geometry.RectAt(2));
  EXPECT_EQ(QRect(8, 265, 165, 185), geometry.RectAt(3));
  EXPECT_EQ(QRect(181, 265, 165, 185), geometry.RectAt(4));
  EXPECT_EQ(QRect(354, 265, 165, 185), geometry.RectAt(5));
  // The top margin and one row spacing after the last row are included.
  EXPECT_EQ(265 + 185 + 20, geometry.content_height());
}

TEST(ListGeometryTest, SeparatorsFirstAndBackToBack) {
  ListGeometry geometry;
  // A separator with no open row before it must not leave an empty one: the tops are 10, 10 + 30 +
  // 20 = 60 and 60 + 10 + 20 = 90.
  geometry.Compute(GridParams(660), {Separator(30), Separator(10), Tile()});
  EXPECT_EQ(QRect(0, 10, 660, 30), geometry.RectAt(0));
  EXPECT_EQ(QRect(0, 60, 660, 10), geometry.RectAt(1));
  EXPECT_EQ(QRect(0, 90, 165, 185), geometry.RectAt(2));
  EXPECT_EQ(90 + 185 + 20, geometry.content_height());
}

TEST(ListGeometryTest, FullRowsWrapAndSmallChildrenAreCentred) {
  ListGeometry geometry;
  std::vector<ListGeometry::Entry> entries(9, Tile());
  entries[5] = Tile(101, 101);
  geometry.Compute(GridParams(660), entries);
  EXPECT_EQ(QRect(0, 10, 165, 185), geometry.RectAt(0));
  EXPECT_EQ(QRect(495, 10, 165, 185), geometry.RectAt(3));
  EXPECT_EQ(QRect(0, 215, 165, 185), geometry.RectAt(4));
  // Centred in its 165 x 185 cell: (165 - 101) / 2, (185 - 101) / 2.
  EXPECT_EQ(QRect(165 + 32, 215 + 42, 101, 101), geometry.RectAt(5));
  EXPECT_EQ(QRect(0, 420, 165, 185), geometry.RectAt(8));
  EXPECT_EQ(420 + 185 + 20, geometry.content_height());
}

TEST(ListGeometryTest, EmptyListIsTheTopMargin) {
  ListGeometry geometry;
  geometry.Compute(GridParams(700), {});
  EXPECT_EQ(10, geometry.content_height());
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(5, 5)));
  ListGeometry::Params flow = GridParams(700);
  flow.item_width = 0;
  geometry.Compute(flow, {});
  EXPECT_EQ(10, geometry.content_height());
}

TEST(ListGeometryTest, NegativePreferredSizesCountAsZero) {
  ListGeometry geometry;
  // QSize(-1, -1) is also the size hint of a plain QWidget without a layout. Counted as zero it is
  // centred at 165 / 2 = 82 and 10 + 185 / 2 = 102; the raw -1 would give 83 and 103.
  geometry.Compute(GridParams(660), {Tile(-1, -1), Tile()});
  EXPECT_EQ(QSize(0, 0), geometry.RectAt(0).size());
  EXPECT_EQ(QRect(82, 102, 0, 0), geometry.RectAt(0));
}

TEST(ListGeometryTest, FlowWrapsAndCentresEachRow) {
  ListGeometry::Params params;
  params.width = 100;
  params.item_width = 0;
  params.column_spacing = 0;
  params.top_margin = 0;
  params.row_spacing = 5;
  ListGeometry geometry;
  // A row is as high as its tallest entry, so the 20 high tile sits at (30 - 20) / 2 = 5. The next
  // rows start at 30 + 5 = 35, 35 + 10 + 5 = 50 and 50 + 8 + 5 = 63.
  geometry.Compute(params, {Tile(40, 20), Tile(40, 30), Tile(40, 10), Tile(150, 8), Tile(10, 8)});
  EXPECT_FALSE(geometry.grid_mode());
  // 0 + 40 + 5 and 40 + 40 + 5 fit in 100; 80 + 40 + 5 does not.
  EXPECT_EQ(QRect(0, 5, 40, 20), geometry.RectAt(0));
  EXPECT_EQ(QRect(40, 0, 40, 30), geometry.RectAt(1));
  EXPECT_EQ(QRect(0, 35, 40, 10), geometry.RectAt(2));
  // Too wide for any row: a row of its own.
  EXPECT_EQ(QRect(0, 50, 150, 8), geometry.RectAt(3));
  EXPECT_EQ(QRect(0, 63, 10, 8), geometry.RectAt(4));
  EXPECT_EQ(63 + 8 + 5, geometry.content_height());
  // Separators mean nothing in flow mode.
  geometry.Compute(params, {Tile(40, 20), Separator(30)});
  EXPECT_EQ(QRect(40, 0, 10, 30), geometry.RectAt(1));
}

TEST(ListGeometryTest, FlowStartsAtTheColumnSpacing) {
  ListGeometry::Params params;
  params.width = 200;
  params.item_width = 0;
  // Serves as the left margin and as the space between neighbours: x is 15, then 15 + 50 + 15 =
  // 80.
  params.column_spacing = 15;
  params.top_margin = 20;
  params.row_spacing = 20;
  ListGeometry geometry;
  geometry.Compute(params, {Tile(50, 10), Tile(50, 10), Tile(50, 10)});
  EXPECT_EQ(QRect(15, 20, 50, 10), geometry.RectAt(0));
  EXPECT_EQ(QRect(80, 20, 50, 10), geometry.RectAt(1));
  // 145 + 50 + 20 > 200.
  EXPECT_EQ(QRect(15, 50, 50, 10), geometry.RectAt(2));
}

TEST(ListGeometryTest, EntryAtPoints) {
  ListGeometry geometry;
  geometry.Compute(GridParams(700),
                   {Tile(), Tile(), Separator(30), Tile(), Tile(101, 101), Tile()});
  EXPECT_EQ(0, geometry.EntryAt(QPoint(8, 10)));
  // The last pixel inside the tile: 8 + 165 - 1 = 172 and 10 + 185 - 1 = 194.
  EXPECT_EQ(0, geometry.EntryAt(QPoint(172, 194)));
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(173, 10)));  // in the gap
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(3, 10)));    // left gap
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(20, 5)));    // top margin
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(20, 200)));  // row spacing
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(600, 20)));  // empty cells of the row
  EXPECT_EQ(2, geometry.EntryAt(QPoint(0, 215)));
  EXPECT_EQ(2, geometry.EntryAt(QPoint(699, 244)));
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(700, 220)));
  // The small tile only where it is drawn, not in the rest of its cell.
  EXPECT_EQ(4, geometry.EntryAt(QPoint(181 + 32, 265 + 42)));
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(181 + 2, 265 + 2)));
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(-1, -1)));
  EXPECT_EQ(-1, geometry.EntryAt(QPoint(20, 100000)));
}

// Whatever the mix of entries and widths, the lookup agrees with asking
// every rectangle in turn.
TEST(ListGeometryTest, EntryAtMatchesAScan) {
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    std::vector<ListGeometry::Entry> entries;
    for (int i = 0; i < 60; ++i) {
      if (random() % 9 == 0)
        entries.push_back(Separator(5 + random() % 30));
      else
        entries.push_back(Tile(20 + random() % 200, 10 + random() % 200));
    }
    ListGeometry::Params params = GridParams(150 + random() % 900);
    // Rounds 2, 5, 8 and 11 use the flow and rounds 1, 5 and 9 the wider spacing, so round 5
    // combines both.
    if (round % 3 == 2) params.item_width = 0;  // flow mode
    if (round % 4 == 1) params.column_spacing = 15;
    ListGeometry geometry;
    geometry.Compute(params, entries);
    for (int probe = 0; probe < 3000; ++probe) {
      const QPoint point(random() % (params.width + 40) - 20,
                         random() % (geometry.content_height() + 40) - 20);
      int expected = -1;
      for (int i = 0; i < geometry.entry_count(); ++i) {
        // Stopping at the first match makes the lowest index the expected one wherever rectangles
        // overlap.
        if (geometry.rects()[i].contains(point)) {
          expected = i;
          break;
        }
      }
      ASSERT_EQ(expected, geometry.EntryAt(point))
          << "round " << round << " at " << point.x() << "," << point.y();
    }
  }
}

TEST(ListGeometryTest, EntriesInBand) {
  ListGeometry geometry;
  std::vector<ListGeometry::Entry> entries(12, Tile());
  entries.insert(entries.begin() + 6, Separator(30));  // rows: 0-3, 4-5, sep 6, 7-10, 11-12
  // The rows cover y = 10-194, 215-399, 420-449, 470-654 and 675-859. A band yields whole rows as
  // a range of entries in which last is one past the end. The bottom of the band is exclusive too,
  // so 10 misses the first row while 11 takes in all four of its tiles.
  geometry.Compute(GridParams(660), entries);
  int first = -1, last = -1;
  geometry.EntriesInBand(0, 10, &first, &last);  // the top margin only
  EXPECT_EQ(0, first);
  EXPECT_EQ(0, last);
  geometry.EntriesInBand(0, 11, &first, &last);
  EXPECT_EQ(0, first);
  EXPECT_EQ(4, last);
  geometry.EntriesInBand(190, 216, &first, &last);  // first and second rows
  EXPECT_EQ(0, first);
  EXPECT_EQ(6, last);
  geometry.EntriesInBand(420, 421, &first, &last);  // the separator
  EXPECT_EQ(6, first);
  EXPECT_EQ(7, last);
  geometry.EntriesInBand(430, 100000, &first, &last);
  EXPECT_EQ(6, first);
  EXPECT_EQ(13, last);
  geometry.EntriesInBand(50, 40, &first, &last);
  EXPECT_EQ(0, last);
}

}  // namespace
