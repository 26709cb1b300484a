/*
 * Checks a list of 20-pixel rows inside its own scroll view: inserting, selecting, hovering,
 * batched layout and painting. Rows enter through the list's InsertRow or the scroll view's
 * AddRow, the list grows with them, and the vertical bar appears once they no longer fit the 100
 * pixels set in SetUp. The selection and the hot row are kept in the model while the rows carry
 * matching flags, so the tests look at both sides. Mouse events go to the list widget, keys
 * directly to the scroll view.
 */
#include "brindle/gui/controls/tree/simple_list_view.h"

#include <memory>

#include <QFontMetrics>
#include <QPainter>

#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_scroll/scroll_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// A 200 x 100 list: five rows of 20 fill it.
class SimpleListTest : public testing::Test {
 protected:
  void SetUp() override {
    scroll_ = std::make_unique<SimpleListScrollView>(TestTheme());
    scroll_->SetBounds(QRect(0, 0, 200, 100));
  }
  SimpleListView* list() { return scroll_->list_view(); }

  // SetUp builds a new one for each test, so no rows, selection or position carry over.
  std::unique_ptr<SimpleListScrollView> scroll_;
};

TEST_F(SimpleListTest, ConstructionAndScrollBarImages) {
  BrindleThemeProvider* theme = &TestTheme();
  ExtensiveScrollBar* bar = scroll_->vertical_scroll_bar();
  EXPECT_EQ(bar->prev_button()->image(), *theme->GetBitmapNamed(6249));
  EXPECT_EQ(bar->next_button()->image(), *theme->GetBitmapNamed(6250));
  EXPECT_EQ(bar->thumb_image(), *theme->GetBitmapNamed(6251));
  EXPECT_EQ(bar->track_image(), *theme->GetBitmapNamed(6248));
  EXPECT_EQ(bar->thumb_start_inset(), 4);
  EXPECT_FALSE(scroll_->horizontal_allowed());
  EXPECT_EQ(scroll_->GetContents(), list());
  EXPECT_EQ(scroll_->model()->GetRowHeight(), 20);
  EXPECT_EQ(scroll_->model()->GetFont(), theme->GetSimSunFont());

  // Another look, with thumb caps of its own.
  const ScrollSkin notice{kScrollUpArrow, kScrollDownArrow,
                          ThemeImage{6247, 4, QMargins(0, 8, 0, 8)}, kScrollTrack};
  // The images are replaced on the existing bar, so the pointer taken above still serves. The
  // thumb's end inset becomes 8, the bottom value of the margins, which run left, top, right,
  // bottom.
  scroll_->SetScrollBarImages(notice);
  EXPECT_EQ(bar->prev_button()->image(), *theme->GetBitmapNamed(6245));
  EXPECT_EQ(bar->thumb_image(), *theme->GetBitmapNamed(6247));
  EXPECT_EQ(bar->thumb_end_inset(), 8);
  EXPECT_EQ(bar->track_image(), *theme->GetBitmapNamed(6244));
}

TEST_F(SimpleListTest, InsertRowsAndScroll) {
  // InsertRow returns the index where the row ended up, which differs from the argument when that
  // is out of range. The order grows from one, three to one, two, three and finally zero, one,
  // two, three.
  EXPECT_EQ(list()->InsertRow(-1, "one", 0), 0);
  EXPECT_EQ(list()->InsertRow(5, "three", 0), 1);  // invalid index: appended
  EXPECT_EQ(list()->InsertRow(1, "two", 0), 1);
  EXPECT_EQ(list()->InsertRow(0, "zero", 0), 0);
  ASSERT_EQ(list()->row_count(), 4);
  EXPECT_EQ(list()->GetRow(0)->text(), "zero");
  EXPECT_EQ(list()->GetRow(2)->text(), "two");
  EXPECT_EQ(list()->GetRow(3)->text(), "three");
  QFontMetrics metrics(scroll_->model()->GetFont());
  EXPECT_EQ(list()->GetRow(1)->text_width(), metrics.horizontalAdvance("one"));
  EXPECT_FALSE(scroll_->IsVerticalScrollBarShown());

  for (int i = 0; i < 10; ++i) scroll_->AddRow("row", 0);
  EXPECT_TRUE(scroll_->IsVerticalScrollBarShown());
  // Four rows from above and ten new ones make 280 pixels, well over the 100 visible.
  EXPECT_EQ(list()->height(), 14 * 20);
  scroll_->vertical_scroll_bar()->ScrollToPosition(60);
  scroll_->AddRow("last", 0);
  EXPECT_EQ(scroll_->GetVisibleRect().y(), 60) << "adding keeps the position";

  // The line increment is the viewport's fifth.
  QKeyEvent down = KeyEvent(Qt::Key_Down);
  // The viewport is 100 high, so a line is 20, which here equals one row: 60 becomes 80.
  EXPECT_TRUE(scroll_->OnKeyPressed(&down));
  EXPECT_EQ(scroll_->GetVisibleRect().y(), 80);

  scroll_->Clear();
  EXPECT_EQ(list()->row_count(), 0);
  EXPECT_FALSE(scroll_->IsVerticalScrollBarShown());
  EXPECT_EQ(list()->pos(), QPoint(0, 0));
}

TEST_F(SimpleListTest, ClicksSelectOneRowAndHoverMarksOne) {
  for (const char* text : {"a", "b", "c"}) scroll_->AddRow(text, 0);
  // Below the last row: nothing, but the press is consumed.
  EXPECT_TRUE(Press(list(), QPoint(10, 70)));
  EXPECT_TRUE(scroll_->model()->selected_rows().empty());
  Press(list(), QPoint(10, 25));
  EXPECT_TRUE(list()->GetRow(1)->selected());
  Press(list(), QPoint(10, 45));
  EXPECT_FALSE(list()->GetRow(1)->selected());
  EXPECT_TRUE(list()->GetRow(2)->selected());
  EXPECT_EQ(scroll_->model()->selected_rows().size(), 1u);
  // Pressing the selected row again keeps it selected; a press is no toggle.
  Press(list(), QPoint(10, 45));
  EXPECT_TRUE(list()->GetRow(2)->selected());

  Move(list(), QPoint(10, 5));
  EXPECT_TRUE(list()->GetRow(0)->hot());
  Move(list(), QPoint(10, 25));
  EXPECT_FALSE(list()->GetRow(0)->hot());
  EXPECT_TRUE(list()->GetRow(1)->hot());
  Move(list(), QPoint(10, 90));  // empty space keeps the mark
  EXPECT_EQ(scroll_->model()->hot_row(), list()->GetRow(1));
  QEvent leave(QEvent::Leave);
  // Only leaving the widget removes the mark, unlike moving over its empty part.
  QApplication::sendEvent(list(), &leave);
  EXPECT_EQ(scroll_->model()->hot_row(), nullptr);
  EXPECT_FALSE(list()->GetRow(1)->hot());

  // Clearing forgets the selection and the hot row.
  Move(list(), QPoint(10, 5));
  // The model refers to rows by pointer, so these references have to go together with the rows.
  scroll_->Clear();
  EXPECT_TRUE(scroll_->model()->selected_rows().empty());
  EXPECT_EQ(scroll_->model()->hot_row(), nullptr);
}

// Laying out for each of many rows would be wasted work. While updates are off, adding rows leaves
// the layout count and the bar as they were, and switching them on makes up for it with a single
// layout.
TEST_F(SimpleListTest, DisabledUpdatesLayOutOnceWhenEnabled) {
  const int layouts = list()->layout_count();
  scroll_->SetUpdatesEnabled(false);
  for (int i = 0; i < 500; ++i) scroll_->AddRow("row", 0);
  EXPECT_EQ(list()->layout_count(), layouts);
  EXPECT_FALSE(scroll_->IsVerticalScrollBarShown());
  scroll_->SetUpdatesEnabled(true);
  EXPECT_EQ(list()->layout_count(), layouts + 1);
  EXPECT_TRUE(scroll_->IsVerticalScrollBarShown());
  EXPECT_EQ(list()->height(), 500 * 20);
  // Only the change from off to on lays out; enabling twice costs nothing.
  scroll_->SetUpdatesEnabled(true);
  EXPECT_EQ(list()->layout_count(), layouts + 1);
}

TEST_F(SimpleListTest, PaintsBackgroundsIconsAndCutsText) {
  scroll_->model()->SetImage(7, SolidFrames(1, 10, 10));
  scroll_->AddRow("", 7);     // icon only
  scroll_->AddRow("", 5999);  // neither a table nor a theme image
  // Eighty wide letters are far more than the row can hold, so the text has to be cut.
  scroll_->AddRow(QString(80, QChar('W')), 0);
  list()->GetRow(0)->SetSelected(true);
  list()->GetRow(1)->set_hot(true);
  QImage image = Render(list());
  // Selected row background and its icon at (2, 5).
  EXPECT_EQ(Opaque(image.pixel(150, 1)), Opaque(0xffe0f9fe));
  EXPECT_EQ(Opaque(image.pixel(2, 5)), FrameColor(0));
  // The 10 x 10 icon is centred in the 20-pixel row, (20 - 10) / 2 = 5, and covers x 2 to 11 and y
  // 5 to 14. This is its last pixel, and x 12 is background again.
  EXPECT_EQ(Opaque(image.pixel(11, 14)), FrameColor(0));
  EXPECT_EQ(Opaque(image.pixel(12, 10)), Opaque(0xffe0f9fe));
  // Hot row: only the background; the missing icon draws nothing.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(Opaque(image.pixel(x, 30)), Opaque(0xffeefcff)) << x;
  EXPECT_EQ(list()->width(), 199);

  // Repainting only a part draws the same pixels there.
  QImage part(list()->size(), QImage::Format_ARGB32);
  part.fill(Qt::transparent);
  const QRect region(30, 0, 100, 60);
  // Qt places the region's top left corner at the target's origin, so x 30 of the list is x 0 of
  // the part; the comparison below subtracts region.left() for that reason.
  list()->render(&part, QPoint(), QRegion(region), QWidget::DrawChildren);
  int differences = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      differences += part.pixel(x - region.left(), y) != image.pixel(x, y);
  EXPECT_EQ(differences, 0);

  // The text's clip: painting the row into a narrow rectangle leaves the
  // area right of it untouched.
  QImage canvas(100, 20, QImage::Format_ARGB32);
  // On a transparent canvas a pixel with nonzero alpha must have been painted.
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    list()->GetRow(2)->Paint(&painter, QRect(0, 0, 50, 20));
  }
  int painted_right = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 50; x < 100; ++x) painted_right += qAlpha(canvas.pixel(x, y)) != 0;
  EXPECT_EQ(painted_right, 0);
  // The left half is counted too, because an empty right half would also result from painting
  // nothing.
  int painted_left = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x) painted_left += qAlpha(canvas.pixel(x, y)) != 0;
  EXPECT_GT(painted_left, 0);
}

}  // namespace
