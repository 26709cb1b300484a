/*
 * Checks how a strip of buttons is measured, laid out and hit by the mouse. The pure layout
 * functions are tested first with plain sizes, then a shown strip is expected to give the same
 * numbers for real widgets. The widget tests share a fixture whose strip takes ownership of two
 * buttons that count their presses. They go on to overlapping, hidden, deleted and moved buttons,
 * after which the strip must have adjusted its list and layout by itself.
 */
#include "brindle/gui/controls/button_strip_view.h"

#include <memory>
#include <vector>

#include <QTest>

#include "gtest/gtest.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// A plain widget of a fixed preferred size that counts its presses.
class FixedButton : public QWidget {
 public:
  explicit FixedButton(const QSize& size) : size_(size) {}
  // The strip lays its buttons out by this hint, so the test chooses each button's size here.
  QSize sizeHint() const override { return size_; }
  int presses = 0;

 protected:
  // The base handler is not called, so the press counts as handled here and does not travel on to
  // the strip.
  void mousePressEvent(QMouseEvent*) override { ++presses; }

 private:
  QSize size_;
};

// Positions are worked out from the right: in a 200 px strip the 50 px button starts at 200 - 3 -
// 50 = 147 and the 40 px one at 147 - 3 - 40 = 104. Lower buttons are centred, (30 - 20) / 2 = 5.
// With 60 px the same sums give 7 and -36, so nothing shrinks.
TEST(ButtonStripLayout, AlignsRightWithThreePixelGaps) {
  struct Case {
    const char* name;
    QSize strip;
    std::vector<QSize> buttons;
    std::vector<QRect> want;
  };
  const Case cases[] = {
      {"40 and 50 wide in 200",
       {200, 30},
       {{40, 20}, {50, 30}},
       {{104, 5, 40, 20}, {147, 0, 50, 30}}},
      {"at the preferred width: 3 px at both ends",
       {99, 24},
       {{40, 24}, {50, 24}},
       {{3, 0, 40, 24}, {46, 0, 50, 24}}},
      {"narrower than preferred: the first runs off the left",
       {60, 24},
       {{40, 24}, {50, 24}},
       {{-36, 0, 40, 24}, {7, 0, 50, 24}}},
      {"none", {200, 30}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LayOutButtonStrip(c.strip, c.buttons), c.want) << c.name;
}

// The width counts a gap at both ends and between buttons, 3 + 40 + 3 + 50 + 3 = 99, and the
// height is that of the tallest. Without buttons one 3 px gap remains.
TEST(ButtonStripLayout, PreferredSize) {
  EXPECT_EQ(GetButtonStripPreferredSize({{40, 20}, {50, 30}}), QSize(99, 30));
  EXPECT_EQ(GetButtonStripPreferredSize({}), QSize(3, 0));
}

// A shown 200 x 30 strip with a 40 x 20 and a 50 x 30 button.
class ButtonStripViewTest : public testing::Test {
 protected:
  ButtonStripViewTest()
      : first_(new FixedButton(QSize(40, 20))), second_(new FixedButton(QSize(50, 30))) {
    strip_.AddButton(first_);
    strip_.AddButton(second_);
    strip_.resize(200, 30);
    strip_.show();
  }

  ButtonStripView strip_;
  FixedButton* first_;
  FixedButton* second_;
};

TEST_F(ButtonStripViewTest, LaysOutItsButtonsAndAsksForTheirSize) {
  EXPECT_EQ(strip_.buttons(), std::vector<QWidget*>({first_, second_}));
  EXPECT_EQ(first_->parentWidget(), &strip_);
  EXPECT_EQ(strip_.sizeHint(), QSize(99, 30));
  EXPECT_EQ(first_->geometry(), QRect(104, 5, 40, 20));
  EXPECT_EQ(second_->geometry(), QRect(147, 0, 50, 30));
}

TEST_F(ButtonStripViewTest, APointGoesToTheLastVisibleButtonHoldingIt) {
  // The clicks go to the native window handle, so the window has to be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip_));
  // Clicks go through the window, which picks the widget under the point.
  for (int x : {120, 160, 145})
    QTest::mouseClick(strip_.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
  // The first button covers x 104 to 143 and the second 147 to 196, so 120 and 160 hit one each
  // and 145 falls between them.
  EXPECT_EQ(first_->presses, 1);
  EXPECT_EQ(second_->presses, 1);
  EXPECT_EQ(strip_.GetButtonAt(QPoint(145, 10)), nullptr);  // the gap: the strip's

  // Where two buttons overlap the later one takes the point, also for Qt.
  first_->setGeometry(100, 0, 80, 24);
  EXPECT_EQ(strip_.GetButtonAt(QPoint(160, 10)), second_);
  EXPECT_EQ(strip_.childAt(QPoint(160, 10)), second_);
  // Hiding the upper button frees the shared point for the lower one, while x 190, which only the
  // hidden button covers, now belongs to none.
  second_->hide();
  EXPECT_EQ(strip_.GetButtonAt(QPoint(160, 10)), first_);
  EXPECT_EQ(strip_.childAt(QPoint(160, 10)), first_);
  EXPECT_EQ(strip_.GetButtonAt(QPoint(190, 10)), nullptr);
}

TEST_F(ButtonStripViewTest, DeletedButtonLeavesTheStrip) {
  // No call to the strip is needed: losing a child makes it lay out again. The remaining button
  // moves to 200 - 3 - 40 = 157, and the hint shrinks to 3 + 40 + 3 = 46.
  delete second_;
  EXPECT_EQ(strip_.buttons(), std::vector<QWidget*>({first_}));
  EXPECT_EQ(first_->geometry(), QRect(157, 5, 40, 20));
  EXPECT_EQ(strip_.sizeHint(), QSize(46, 20));
  // Taken out by moving it elsewhere.
  QWidget elsewhere;
  // From here the local widget owns the button and deletes it when the test ends.
  first_->setParent(&elsewhere);
  EXPECT_TRUE(strip_.buttons().empty());
}

TEST(ButtonStripView, ButtonHiddenBeforeAddingStaysHidden) {
  ButtonStripView strip;
  auto* hidden = new FixedButton(QSize(40, 24));
  hidden->hide();
  auto* shown = new FixedButton(QSize(40, 24));
  // Adding must not show the button: the explicit hide() before it is what keeps it out of sight
  // when the strip itself is shown.
  strip.AddButton(hidden);
  strip.AddButton(shown);
  strip.show();
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_TRUE(shown->isVisible());
}

}  // namespace
