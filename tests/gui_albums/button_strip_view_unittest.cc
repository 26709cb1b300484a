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
  QSize sizeHint() const override { return size_; }
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }

 private:
  QSize size_;
};

TEST(ButtonStripLayout, AlignsRightWithThreePixelGaps) {
  struct Case {
    const char* name;
    QSize strip;
    std::vector<QSize> buttons;
    std::vector<QRect> want;
  };
  const Case cases[] = {
      {"40 and 50 wide in 200", {200, 30}, {{40, 20}, {50, 30}},
       {{104, 5, 40, 20}, {147, 0, 50, 30}}},
      {"at the preferred width: 3 px at both ends", {99, 24}, {{40, 24}, {50, 24}},
       {{3, 0, 40, 24}, {46, 0, 50, 24}}},
      {"narrower than preferred: the first runs off the left", {60, 24}, {{40, 24}, {50, 24}},
       {{-36, 0, 40, 24}, {7, 0, 50, 24}}},
      {"none", {200, 30}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LayOutButtonStrip(c.strip, c.buttons), c.want) << c.name;
}

TEST(ButtonStripLayout, PreferredSize) {
  EXPECT_EQ(GetButtonStripPreferredSize({{40, 20}, {50, 30}}), QSize(99, 30));
  EXPECT_EQ(GetButtonStripPreferredSize({}), QSize(3, 0));
}

TEST(ButtonStripView, LaysOutItsButtonsAndAsksForTheirSize) {
  ButtonStripView strip;
  auto* first = new FixedButton(QSize(40, 20));
  auto* second = new FixedButton(QSize(50, 30));
  strip.AddButton(first);
  strip.AddButton(second);
  EXPECT_EQ(strip.buttons(), std::vector<QWidget*>({first, second}));
  EXPECT_EQ(first->parentWidget(), &strip);
  EXPECT_EQ(strip.sizeHint(), QSize(99, 30));
  strip.resize(200, 30);
  strip.show();
  EXPECT_EQ(first->geometry(), QRect(104, 5, 40, 20));
  EXPECT_EQ(second->geometry(), QRect(147, 0, 50, 30));
}

TEST(ButtonStripView, APointGoesToTheLastVisibleButtonHoldingIt) {
  ButtonStripView strip;
  auto* first = new FixedButton(QSize(40, 24));
  auto* second = new FixedButton(QSize(50, 24));
  strip.AddButton(first);
  strip.AddButton(second);
  strip.resize(200, 24);
  strip.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));

  // Clicks go through the window, which picks the widget under the point.
  QTest::mouseClick(strip.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 10));
  QTest::mouseClick(strip.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(160, 10));
  QTest::mouseClick(strip.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(145, 10));
  EXPECT_EQ(first->presses, 1);
  EXPECT_EQ(second->presses, 1);
  EXPECT_EQ(strip.GetButtonAt(QPoint(145, 10)), nullptr);  // the gap: the strip's

  // Where two buttons overlap the later one takes the point, also for Qt.
  first->setGeometry(100, 0, 80, 24);
  EXPECT_EQ(strip.GetButtonAt(QPoint(160, 10)), second);
  EXPECT_EQ(strip.childAt(QPoint(160, 10)), second);
  second->hide();
  EXPECT_EQ(strip.GetButtonAt(QPoint(160, 10)), first);
  EXPECT_EQ(strip.childAt(QPoint(160, 10)), first);
  EXPECT_EQ(strip.GetButtonAt(QPoint(190, 10)), nullptr);
}

TEST(ButtonStripView, ButtonHiddenBeforeAddingStaysHidden) {
  ButtonStripView strip;
  auto* hidden = new FixedButton(QSize(40, 24));
  hidden->hide();
  auto* shown = new FixedButton(QSize(40, 24));
  strip.AddButton(hidden);
  strip.AddButton(shown);
  strip.show();
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_TRUE(shown->isVisible());
}

TEST(ButtonStripView, DeletedButtonLeavesTheStrip) {
  ButtonStripView strip;
  auto* first = new FixedButton(QSize(40, 20));
  auto* second = new FixedButton(QSize(50, 30));
  strip.AddButton(first);
  strip.AddButton(second);
  strip.resize(200, 30);
  strip.show();
  delete second;
  EXPECT_EQ(strip.buttons(), std::vector<QWidget*>({first}));
  EXPECT_EQ(first->geometry(), QRect(157, 5, 40, 20));
  EXPECT_EQ(strip.sizeHint(), QSize(46, 20));
  // Taken out by moving it elsewhere.
  QWidget elsewhere;
  first->setParent(&elsewhere);
  EXPECT_TRUE(strip.buttons().empty());
}

}  // namespace
