/*
 * Checks the list inside a real scroll view, and the flow container by itself, through the
 * geometry their children end up with. The fixture builds a 700 x 400 scroll view around a grid
 * list; tests add tiles, run the posted layout and then compare positions, hidden states and the
 * visible rectangle. Calling RunPending() before reading geometry matters, because adding tiles
 * only schedules a layout.
 */
#include <memory>
#include <vector>

#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/flow_container_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "gtest/gtest.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_list/list_test_util.h"

namespace {

// A child with a fixed preferred size.
class FixedView : public QWidget {
 public:
  explicit FixedView(QSize size) : size_(size) {}
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};

class ScrollingListTest : public testing::Test {
 protected:
  void SetUp() override {
    scroll_view_.reset(new ExtensiveScrollView(new ExtensiveScrollBar(TestTheme(), true),
                                               new ExtensiveScrollBar(TestTheme(), false),
                                               nullptr));
    list_ = new ScrollingListCtrl();
    list_->SetTopMargin(10);
    list_->SetColumnSpacing(0);
    list_->SetItemWidth(165);
    scroll_view_->SetContents(list_);
    scroll_view_->resize(700, 400);
  }

  void AddTiles(int count) {
    for (int i = 0; i < count; ++i) {
      TestTile* tile = new TestTile();
      tiles_.push_back(tile);
      list_->AddItem(tile);
    }
  }

  // Asked for and not assumed to be 700, since the vertical bar may take part of the width.
  int ViewportWidth() const { return scroll_view_->viewport()->width(); }

  std::unique_ptr<ExtensiveScrollView> scroll_view_;
  ScrollingListCtrl* list_;  // owned by the scroll view
  // Not cleared when the list is emptied, so the pointers must not be used after DeleteAllItems().
  std::vector<TestTile*> tiles_;
};

TEST_F(ScrollingListTest, AsWideAsTheViewportAndAsHighAsTheContent) {
  AddTiles(100);
  RunPending();
  EXPECT_TRUE(scroll_view_->IsVerticalScrollBarShown());
  EXPECT_EQ(ViewportWidth(), list_->width());
  int gap = 0;
  const int columns = ListGeometry::GetColumnCount(ViewportWidth(), 165, 0, &gap);
  const int rows = (100 + columns - 1) / columns;
  // A row takes 185 + 20 = 205, where 20 is the row spacing of a list that was given none. The row
  // count is rounded up: 100 tiles in 4 columns make 25 rows and a height of 5135.
  EXPECT_EQ(10 + rows * 205, list_->height());
  EXPECT_EQ(QRect(gap, 10, 165, 185), tiles_[0]->geometry());

  // Emptied, the list shrinks to its top margin and the bar goes.
  list_->DeleteAllItems();
  RunPending();
  EXPECT_EQ(10, list_->height());
  EXPECT_FALSE(scroll_view_->IsVerticalScrollBarShown());
}

TEST_F(ScrollingListTest, OnlyItemsNearTheVisiblePartAreShown) {
  AddTiles(400);
  RunPending();
  EXPECT_FALSE(tiles_[0]->isHidden());
  EXPECT_TRUE(tiles_[399]->isHidden());
  int shown = 0;
  // The scroll view is not shown in this test, so isVisible() would be false for all tiles;
  // isHidden() reads the state of the tile itself.
  for (TestTile* tile : tiles_) shown += tile->isHidden() ? 0 : 1;
  // A height of 400 touches at most three rows of tiles, so 60 leaves room for extra rows kept
  // around the visible part.
  EXPECT_LT(shown, 60);

  list_->EnsureItemVisible(399);
  const QRect visible = scroll_view_->GetVisibleRect();
  EXPECT_TRUE(visible.contains(list_->GetItemBounds(399)));
  EXPECT_FALSE(tiles_[399]->isHidden());
  EXPECT_TRUE(tiles_[0]->isHidden());
  // The geometry of far items is still right.
  EXPECT_EQ(list_->GetItemBounds(0), tiles_[0]->geometry());

  // Out of range: nothing moves.
  list_->EnsureItemVisible(400);
  list_->EnsureItemVisible(-1);
  EXPECT_EQ(visible, scroll_view_->GetVisibleRect());
}

TEST_F(ScrollingListTest, ArrowKeysScrollTheAnchorIntoView) {
  AddTiles(200);
  RunPending();
  list_->SetItemSelected(0, true);
  // Down moves the anchor by a whole row: with four columns it ends at 30 * 4 = 120, so 200 tiles
  // leave room for all the steps.
  for (int i = 0; i < 30; ++i) Key(list_, Qt::Key_Down);
  const int anchor = list_->anchor();
  EXPECT_GT(anchor, 30);
  EXPECT_TRUE(scroll_view_->GetVisibleRect().contains(list_->GetItemBounds(anchor)));
}

TEST_F(ScrollingListTest, APreferredSizeChangeLaysOutAgain) {
  AddTiles(8);
  // For a parent without a QLayout, Qt posts the layout request from updateGeometry() only while
  // that parent is visible, so the view has to be shown first.
  scroll_view_->show();
  RunPending();
  tiles_[1]->SetPreferredSize(QSize(165, 300));
  RunPending();
  EXPECT_EQ(300, tiles_[1]->height());
  EXPECT_EQ(10 + 300 + 20, tiles_[4]->y());
}

TEST_F(ScrollingListTest, ScrollingDoesNotLayOutAgain) {
  AddTiles(200);
  RunPending();
  const int queries = tiles_[0]->size_queries;
  scroll_view_->vertical_scroll_bar()->ScrollToPosition(2000);
  scroll_view_->vertical_scroll_bar()->ScrollToPosition(100);
  // Equal counts mean that scrolling far down and back asked this tile for no size.
  EXPECT_EQ(queries, tiles_[0]->size_queries);
  EXPECT_EQ(100, scroll_view_->GetVisibleRect().y());
}

TEST(FlowContainerViewTest, ChildrenFlowAndWrap) {
  FlowContainerView view;
  view.resize(100, 50);
  std::vector<QWidget*> buttons;
  const QSize sizes[] = {QSize(40, 20), QSize(40, 30), QSize(40, 10)};
  for (const QSize& size : sizes) {
    QWidget* button = new FixedView(size);
    view.AddChildView(button);
    buttons.push_back(button);
  }
  RunPending();
  // Top margin 0, column spacing 0, row spacing 5; 80 + 40 + 5 > 100.
  EXPECT_EQ(QRect(0, 5, 40, 20), buttons[0]->geometry());
  EXPECT_EQ(QRect(40, 0, 40, 30), buttons[1]->geometry());
  EXPECT_EQ(QRect(0, 35, 40, 10), buttons[2]->geometry());
  // The height ends one row spacing below the second row: 35 + 10 + 5 = 50.
  EXPECT_EQ(QSize(100, 50), view.GetPreferredSize());
  EXPECT_EQ(50, view.GetHeightForWidth(100));

  // Wider: one row. Hidden children take no room.
  view.resize(200, 50);
  view.Layout();
  // The single row is 30 high, so y is (30 - 10) / 2 = 10. With the 30 high child hidden the row
  // shrinks to 20 and y becomes 5.
  EXPECT_EQ(QRect(80, 10, 40, 10), buttons[2]->geometry());
  buttons[1]->hide();
  view.Layout();
  EXPECT_EQ(QRect(40, 5, 40, 10), buttons[2]->geometry());
  // No Layout() call follows, so the container has to schedule a layout itself when it loses a
  // child.
  delete buttons[0];
  RunPending();
  EXPECT_EQ(QRect(0, 0, 40, 10), buttons[2]->geometry());
  // A child made with the container as parent and not shown yet counts.
  QWidget* later = new FixedView(QSize(30, 10));
  // Bypasses AddChildView() on purpose of the check: the new child must still be placed after the
  // remaining one, at x = 40.
  later->setParent(&view);
  RunPending();
  EXPECT_EQ(QRect(40, 0, 30, 10), later->geometry());
}

}  // namespace
