/*
 * Checks a plain list of text lines: adding many lines with one layout, refilling, ignoring the
 * mouse, and painting its background. SetRedraw(false) holds layout back while lines are cleared
 * and added, and SetRedraw(true) then does it once. The checks read the lines, the inner list view
 * and its model directly.
 */
#include "brindle/gui/controls/line_list_view.h"

#include <QTest>

#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"

namespace {

QString PathOf(int i) { return QStringLiteral("/home/用户/图片/%1.heic").arg(i); }

TEST(LineListView, ManyLinesWithRedrawOffLayOutOnce) {
  LineListView list(TestTheme());
  list.resize(400, 300);
  list.show();
  // Showing the list may already have laid it out, so later counts are compared with this one and
  // not with zero.
  const int layouts = list.list_view()->layout_count();
  list.SetRedraw(false);
  list.Clear();
  for (int i = 0; i < 5000; ++i) list.AddLine(PathOf(i));
  EXPECT_EQ(list.list_view()->layout_count(), layouts);
  list.SetRedraw(true);
  EXPECT_EQ(list.list_view()->layout_count(), layouts + 1);
  ASSERT_EQ(list.line_count(), 5000);
  EXPECT_EQ(list.line(4999), PathOf(4999));
  // The inner view is as tall as all its rows; the 300-pixel window scrolls over it.
  EXPECT_EQ(list.list_view()->height(), 5000 * list.model()->GetRowHeight());
  EXPECT_TRUE(list.IsVerticalScrollBarShown());
  EXPECT_FALSE(list.IsHorizontalScrollBarShown());
}

TEST(LineListView, ClearAndRefillKeepsOnlyTheNewLines) {
  LineListView list(TestTheme());
  list.resize(400, 300);
  for (int i = 0; i < 3; ++i) list.AddLine(PathOf(i));
  list.SetRedraw(false);
  list.Clear();
  list.AddLine(QStringLiteral("<b>x</b>"));
  list.SetRedraw(true);
  ASSERT_EQ(list.line_count(), 1);
  EXPECT_EQ(list.line(0), QStringLiteral("<b>x</b>"));
}

TEST(LineListView, LinesAreNotPickedOrHighlighted) {
  LineListView list(TestTheme());
  list.resize(400, 300);
  list.AddLine(PathOf(1));
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  // Events go to the native window, so they take the normal route to the child under the point.
  QTest::mouseMove(list.windowHandle(), QPoint(20, 5));
  QTest::mouseClick(list.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
  EXPECT_TRUE(list.model()->selected_rows().empty());
  EXPECT_EQ(list.model()->hot_row(), nullptr);
}

TEST(LineListView, BackgroundAndScrollBarImages) {
  LineListView list(TestTheme());
  list.resize(200, 100);
  list.SetBackgroundColor(kEmptyTipDefaultTextColor);
  list.SetScrollBarImages(kDefaultScrollSkin);
  // Empty lines still take up a row: 20 of them overflow the 100 pixels and bring up the scroll
  // bar.
  for (int i = 0; i < 20; ++i) list.AddLine(QString());
  const QImage painted = Render(&list);
  EXPECT_EQ(painted.pixel(5, 5), kEmptyTipDefaultTextColor);
  EXPECT_EQ(painted.pixel(5, 95), kEmptyTipDefaultTextColor);
  EXPECT_TRUE(list.IsVerticalScrollBarShown());
}

}  // namespace
