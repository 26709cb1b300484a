/*
 * Checks how ExtensiveScrollView divides its bounds between a viewport and its bars, and how bars,
 * keys, wheel, layout and requests to show a region move the contents. MakeScrollView puts a
 * FixedContents of chosen size into a view, and the tests read back the resulting geometry. The
 * scroll position can be read in three places that must agree: the bar's position, the origin of
 * the visible rectangle and the negated position of the contents. Contents and bars are handed
 * over with new, so the tests delete none of them themselves.
 */
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"

#include <memory>

#include <QPointer>
#include <QVBoxLayout>

#include "base/logging.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "gtest/gtest.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_scroll/scroll_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// Contents of a chosen preferred size and scroll increments.
class FixedContents : public ScrollContentsView {
 public:
  explicit FixedContents(const QSize& preferred) : preferred_(preferred) {}
  QSize GetPreferredSize() const override { return preferred_; }
  void set_preferred(const QSize& size) { preferred_ = size; }
  int GetPageScrollIncrement(ExtensiveScrollView*, bool, bool) override { return page; }
  int GetLineScrollIncrement(ExtensiveScrollView*, bool, bool) override { return line; }

  // Zero is not a positive increment, so the view uses its own defaults until a test sets these.
  int page = 0;
  int line = 0;

 private:
  QSize preferred_;
};

// A 200 x 100 scroll view: the vertical bar is 12 wide (default arrows), the
// horizontal one 24 high (default button strip).
std::unique_ptr<ExtensiveScrollView> MakeScrollView(bool horizontal_allowed, bool vertical_allowed,
                                                    FixedContents** contents,
                                                    const QSize& preferred) {
  // The horizontal bar is the first argument and the vertical one the second. The null third
  // argument leaves the view without a resize corner.
  auto view =
      std::make_unique<ExtensiveScrollView>(new ExtensiveScrollBar(TestTheme(), true),
                                            new ExtensiveScrollBar(TestTheme(), false), nullptr);
  view->SetScrollBarsAllowed(horizontal_allowed, vertical_allowed);
  *contents = new FixedContents(preferred);
  // From here the view decides the lifetime of the contents: setting others deletes them. The raw
  // pointer given back to the test is good only while they stay in place.
  view->SetContents(*contents);
  // The bounds come last, so the layout they cause already knows the allowed bars and the
  // preferred size.
  view->SetBounds(QRect(0, 0, 200, 100));
  return view;
}

// The bars depend on each other, because one takes room from the other's direction. Contents of
// 300 x 50 need the horizontal bar, which leaves a height of 76. The preferred 50 would fit there,
// but the contents are stretched to 99, so the vertical bar is shown as well and the viewport
// becomes 188 x 76.
TEST(ExtensiveScrollView, BarsAppearOnlyWhenNeededAndAllowed) {
  struct Case {
    bool h_allowed, v_allowed;
    QSize preferred;
    bool h_shown, v_shown;
    QRect viewport;
    QSize contents;
  } cases[] = {
      // Contents are at least the view's size less one pixel.
      {true, true, QSize(0, 0), false, false, QRect(0, 0, 200, 100), QSize(199, 99)},
      {true, true, QSize(200, 100), false, false, QRect(0, 0, 200, 100), QSize(200, 100)},
      // Wider than the viewport once the vertical bar's room is taken.
      {true, true, QSize(195, 300), true, true, QRect(0, 0, 188, 76), QSize(199, 300)},
      {true, true, QSize(300, 50), true, true, QRect(0, 0, 188, 76), QSize(300, 99)},
      // Tree and list: no horizontal bar, wide contents are clipped.
      {false, true, QSize(100, 300), false, true, QRect(0, 0, 188, 100), QSize(199, 300)},
      {false, true, QSize(300, 50), false, false, QRect(0, 0, 200, 100), QSize(300, 99)},
      {true, false, QSize(100, 300), false, false, QRect(0, 0, 200, 100), QSize(199, 300)},
      {false, false, QSize(500, 500), false, false, QRect(0, 0, 200, 100), QSize(500, 500)},
  };
  for (const Case& c : cases) {
    FixedContents* contents = nullptr;
    auto view = MakeScrollView(c.h_allowed, c.v_allowed, &contents, c.preferred);
    // The cases share the same assertions, so a failure could not be told from its line alone; the
    // trace adds the flags and the preferred size.
    SCOPED_TRACE(testing::Message() << c.h_allowed << c.v_allowed << " " << c.preferred.width()
                                    << "x" << c.preferred.height());
    EXPECT_EQ(view->IsHorizontalScrollBarShown(), c.h_shown);
    EXPECT_EQ(view->IsVerticalScrollBarShown(), c.v_shown);
    EXPECT_EQ(view->viewport()->geometry(), c.viewport);
    EXPECT_EQ(contents->size(), c.contents);
    if (c.v_shown) {
      EXPECT_EQ(view->vertical_scroll_bar()->geometry(),
                QRect(c.viewport.width(), 0, 12, c.viewport.height()));
      // The furthest position puts the end of the contents at the viewport's bottom: 300 - 76 =
      // 224 for the third case, 99 - 76 = 23 for the fourth.
      EXPECT_EQ(view->vertical_scroll_bar()->GetMaxPosition(),
                c.contents.height() - c.viewport.height());
    }
    if (c.h_shown) {
      // The horizontal bar is only as wide as the viewport, so with both bars a 12 x 24 corner
      // stays free at the bottom right.
      EXPECT_EQ(view->horizontal_scroll_bar()->geometry(),
                QRect(0, c.viewport.height(), c.viewport.width(), 24));
    }
  }
}

TEST(ExtensiveScrollView, ConstructionAndContents) {
  // Earlier checks in the same process may already have raised the count, so the test compares
  // with its starting value.
  const int failures = logging::GetCheckFailureCount();
  {
    // A missing bar is reported and replaced.
    ExtensiveScrollView view(nullptr, new ExtensiveScrollBar(TestTheme(), false), nullptr);
    EXPECT_EQ(logging::GetCheckFailureCount(), failures + 1);
    ASSERT_NE(view.horizontal_scroll_bar(), nullptr);
    view.SetContents(new FixedContents(QSize(500, 500)));
    view.SetBounds(QRect(0, 0, 100, 100));
    EXPECT_TRUE(view.IsVerticalScrollBarShown());
  }
  ExtensiveScrollView view(new ExtensiveScrollBar(TestTheme(), true),
                           new ExtensiveScrollBar(TestTheme(), false), nullptr);
  EXPECT_STREQ(view.GetClassName(), "views/ExtensiveScrollView");
  // With neither bounds nor contents the visible rectangle is the null QRect.
  EXPECT_EQ(view.GetVisibleRect(), QRect());
  // The controller link is the way a bar's movement gets to the view and from there to the
  // contents.
  EXPECT_EQ(view.horizontal_scroll_bar()->GetController(), &view);
  EXPECT_EQ(view.vertical_scroll_bar()->GetController(), &view);
  view.SetBounds(QRect(0, 0, 200, 100));
  EXPECT_FALSE(view.IsVerticalScrollBarShown());

  // A QPointer becomes null when its object is destroyed, so the test can observe the deletion
  // without touching the freed widget.
  QPointer<FixedContents> first = new FixedContents(QSize(10, 10));
  view.SetContents(first);
  EXPECT_EQ(first->scroll_view(), &view);
  EXPECT_EQ(first->parentWidget(), view.viewport());
  // Replacing contents deletes the old ones. Without an exception for the same pointer the view
  // would be left holding contents it had just deleted.
  view.SetContents(first);  // the same one stays
  EXPECT_FALSE(first.isNull());
  view.SetContents(new FixedContents(QSize(10, 10)));
  EXPECT_TRUE(first.isNull()) << "the previous contents are deleted";
  view.SetContents(nullptr);
  EXPECT_EQ(view.GetContents(), nullptr);
}

// The contents are 300 high in a viewport of 100, so valid positions run from 0 to 200.
TEST(ExtensiveScrollView, ScrollingMovesTheContents) {
  FixedContents* contents = nullptr;
  auto view = MakeScrollView(false, true, &contents, QSize(100, 300));
  ExtensiveScrollBar* bar = view->vertical_scroll_bar();
  bar->ScrollToPosition(150);
  EXPECT_EQ(contents->pos(), QPoint(0, -150));
  // The visible rectangle is in contents coordinates. It is 188 wide because the vertical bar
  // takes 12, and a full 100 high because no horizontal bar is allowed.
  EXPECT_EQ(view->GetVisibleRect(), QRect(0, 150, 188, 100));
  EXPECT_EQ(contents->saved_vertical_position(), 150) << "a scroll is remembered";
  EXPECT_EQ(contents->size(), QSize(199, 300)) << "and does not resize";
  // 900 is past the end and is clamped to 300 - 100 = 200.
  bar->ScrollToPosition(900);
  EXPECT_EQ(contents->pos(), QPoint(0, -200));
  // Only a visible bar of this view moves the contents.
  view->ScrollToPosition(view->horizontal_scroll_bar(), 30);
  EXPECT_EQ(contents->pos(), QPoint(0, -200));
  ExtensiveScrollBar stranger(TestTheme(), false);
  view->ScrollToPosition(&stranger, 10);
  EXPECT_EQ(contents->pos(), QPoint(0, -200));
  // This call goes straight to the view instead of through the bar's own ScrollToPosition, and a
  // negative position still ends at 0.
  view->ScrollToPosition(bar, -50);
  EXPECT_EQ(contents->pos(), QPoint(0, 0));
}

// Both bars are shown, so the viewport is 188 x 76, and the bar passed in selects the direction.
// The default page is the viewport's extent along that bar and the default line a fifth of it,
// rounded down: 76 / 5 = 15 and 188 / 5 = 37.
TEST(ExtensiveScrollView, IncrementsComeFromTheContentsOrTheViewport) {
  FixedContents* contents = nullptr;
  auto view = MakeScrollView(true, true, &contents, QSize(400, 300));
  ExtensiveScrollBar* v = view->vertical_scroll_bar();
  ExtensiveScrollBar* h = view->horizontal_scroll_bar();
  EXPECT_EQ(view->GetScrollIncrement(v, true, true), 76);
  EXPECT_EQ(view->GetScrollIncrement(v, false, true), 76 / 5);
  EXPECT_EQ(view->GetScrollIncrement(h, true, false), 188);
  EXPECT_EQ(view->GetScrollIncrement(h, false, false), 188 / 5);
  contents->page = 33;
  contents->line = 7;
  EXPECT_EQ(view->GetScrollIncrement(v, true, true), 33);
  EXPECT_EQ(view->GetScrollIncrement(v, false, false), 7);
  contents->line = -1;  // not positive: the default
  EXPECT_EQ(view->GetScrollIncrement(v, false, false), 76 / 5);

  ExtensiveScrollView empty(new ExtensiveScrollBar(TestTheme(), true),
                            new ExtensiveScrollBar(TestTheme(), false), nullptr);
  // Without contents there is nobody to ask and no bar takes room, so the line is a fifth of the
  // full height: 20.
  empty.SetBounds(QRect(0, 0, 200, 100));
  EXPECT_EQ(empty.GetScrollIncrement(empty.vertical_scroll_bar(), false, true), 100 / 5);
}

TEST(ExtensiveScrollView, KeysAndWheelGoToTheVisibleBars) {
  FixedContents* contents = nullptr;
  auto view = MakeScrollView(false, true, &contents, QSize(100, 1000));
  QKeyEvent page_down = KeyEvent(Qt::Key_PageDown);
  EXPECT_TRUE(view->OnKeyPressed(&page_down));
  // A page is the viewport's height here, so one key press moves from 0 to 100.
  EXPECT_EQ(view->GetVisibleRect().y(), 100);
  QKeyEvent right = KeyEvent(Qt::Key_Right);
  EXPECT_FALSE(view->OnKeyPressed(&right)) << "no horizontal bar";
  QWheelEvent wheel = WheelEvent(-120);
  EXPECT_TRUE(view->OnMouseWheel(&wheel));
  // The wheel's 120 is added to the 100 already scrolled; a negative delta moves towards the end.
  EXPECT_EQ(view->GetVisibleRect().y(), 220);

  FixedContents* small = nullptr;
  auto still = MakeScrollView(true, true, &small, QSize(10, 10));
  // The result says whether a bar took the event. These contents fit, so there is no bar and both
  // kinds of input are refused.
  EXPECT_FALSE(still->OnKeyPressed(&page_down));
  EXPECT_FALSE(still->OnMouseWheel(&wheel));

  // Horizontal keys reach the horizontal bar after the vertical one.
  FixedContents* wide = nullptr;
  auto both = MakeScrollView(true, true, &wide, QSize(1000, 1000));
  EXPECT_TRUE(both->OnKeyPressed(&right));
  EXPECT_EQ(both->GetVisibleRect().x(), 188 / 5);
}

// The cases run in order on one view, and each starts where the one before ended, so reordering
// them changes the expected values. The region from 250 to 270 needs 270 - 100 = 170 as the
// position. The region at 5000 would need 4910 and is clamped to 1000 - 100 = 900.
TEST(ExtensiveScrollView, RegionToBeVisible) {
  FixedContents* contents = nullptr;
  auto view = MakeScrollView(false, true, &contents, QSize(100, 1000));
  struct Case {
    QRect region;
    int expected_y;
  } cases[] = {
      {QRect(0, 10, 10, 10), 0},      // already visible
      {QRect(0, 250, 10, 20), 170},   // below: its bottom at the viewport's bottom
      {QRect(0, 200, 10, 30), 170},   // visible after that
      {QRect(0, 50, 10, 10), 50},     // above: its top at the viewport's top
      {QRect(0, 400, 10, 500), 400},  // taller than the viewport: its top
      {QRect(0, 5000, 10, 10), 900},  // beyond the end
  };
  for (const Case& c : cases) {
    view->ScrollContentsRegionToBeVisible(c.region);
    EXPECT_EQ(view->GetVisibleRect().y(), c.expected_y) << c.region.y();
    EXPECT_EQ(view->vertical_scroll_bar()->GetPosition(), c.expected_y);
    EXPECT_EQ(contents->y(), -c.expected_y);
    EXPECT_EQ(contents->x(), 0) << "no horizontal bar: no horizontal move";
  }
  // The viewport's way: the rectangle in viewport coordinates.
  view->viewport()->ScrollRectToVisible(QRect(0, -40, 10, 10));
  EXPECT_EQ(view->GetVisibleRect().y(), 860);

  // Nothing moves without a visible bar.
  FixedContents* small = nullptr;
  auto still = MakeScrollView(true, true, &small, QSize(10, 10));
  still->ScrollContentsRegionToBeVisible(QRect(0, 500, 10, 10));
  EXPECT_EQ(small->pos(), QPoint(0, 0));
}

TEST(ExtensiveScrollView, ContentsSizeChangeKeepsTheVerticalPosition) {
  FixedContents* contents = nullptr;
  auto view = MakeScrollView(false, true, &contents, QSize(100, 1000));
  view->vertical_scroll_bar()->ScrollToPosition(300);
  contents->set_preferred(QSize(100, 1200));
  // As owners do: new bounds, then the scroll view's layout.
  contents->SetBounds(QRect(0, 0, 199, 1200));
  view->Layout();
  EXPECT_EQ(contents->size(), QSize(199, 1200));
  EXPECT_EQ(view->vertical_scroll_bar()->GetPosition(), 300);
  EXPECT_EQ(contents->y(), -300);
  EXPECT_EQ(view->vertical_scroll_bar()->GetMaxPosition(), 1100);

  // Shrinking below the position clamps it.
  contents->set_preferred(QSize(100, 250));
  // The furthest position is now 250 - 100 = 150, so the old 300 cannot be kept.
  contents->SetBounds(QRect(0, 0, 199, 250));
  view->Layout();
  EXPECT_EQ(view->vertical_scroll_bar()->GetPosition(), 150);
  EXPECT_EQ(contents->y(), -150);

  // A view resize lays everything out again.
  view->SetBounds(QRect(0, 0, 200, 400));
  EXPECT_FALSE(view->IsVerticalScrollBarShown());
  EXPECT_EQ(contents->pos(), QPoint(0, 0));
  EXPECT_EQ(contents->size(), QSize(199, 399));
}

TEST(ExtensiveScrollView, AllowingBarsLaysOutAgain) {
  FixedContents* contents = nullptr;
  auto view = MakeScrollView(false, false, &contents, QSize(100, 1000));
  EXPECT_FALSE(view->IsVerticalScrollBarShown());
  // The new permission takes effect at once, with no change of bounds and no call to Layout.
  view->SetScrollBarsAllowed(false, true);
  EXPECT_TRUE(view->IsVerticalScrollBarShown());
  EXPECT_FALSE(view->horizontal_allowed());
  EXPECT_TRUE(view->vertical_allowed());
  // The flags mean the same as in SetScrollBarsAllowed: false takes a bar away, whatever the name
  // suggests.
  view->SetHideScrollBars(false, false);  // the pages' name for it
  EXPECT_FALSE(view->IsVerticalScrollBarShown());
}

TEST(ExtensiveScrollView, ContentsWithALayoutPreferItsSize) {
  ExtensiveScrollView view(new ExtensiveScrollBar(TestTheme(), true),
                           new ExtensiveScrollBar(TestTheme(), false));
  auto* contents = new ScrollContentsView();
  EXPECT_EQ(contents->GetPreferredSize(), QSize(0, 0));
  auto* column = new QVBoxLayout(contents);
  // Zero margins keep the layout's height at exactly the child's 400; the default margins come
  // from the style.
  column->setContentsMargins(0, 0, 0, 0);
  auto* child = new QWidget();
  child->setMinimumSize(50, 400);
  column->addWidget(child);
  view.SetContents(contents);
  view.SetBounds(QRect(0, 0, 200, 100));
  EXPECT_EQ(contents->GetPreferredSize().height(), 400);
  EXPECT_EQ(contents->height(), 400);
  EXPECT_TRUE(view.IsVerticalScrollBarShown());
}

TEST(ExtensiveScrollView, ResizeCornerOnlyWithBothBars) {
  QWidget* corner = new QWidget();
  ExtensiveScrollView view(new ExtensiveScrollBar(TestTheme(), true),
                           new ExtensiveScrollBar(TestTheme(), false), corner);
  auto* contents = new FixedContents(QSize(1000, 1000));
  view.SetContents(contents);
  view.SetBounds(QRect(0, 0, 200, 100));
  EXPECT_FALSE(corner->isHidden());
  // The corner fills the gap the bars leave: it starts where the 188 x 76 viewport ends and is as
  // wide as one bar and as high as the other.
  EXPECT_EQ(corner->geometry(), QRect(188, 76, 12, 24));
  contents->set_preferred(QSize(10, 10));
  // The new bounds of the contents are enough to bring the bars and the corner up to date; the
  // test does not call Layout.
  contents->SetBounds(QRect(0, 0, 10, 10));
  EXPECT_TRUE(corner->isHidden());
}

}  // namespace
