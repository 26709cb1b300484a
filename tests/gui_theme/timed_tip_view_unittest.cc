#include "brindle/gui/timed_tip_view.h"

#include <QLabel>

#include "brindle/gui/themes/brindle_theme_provider.h"
#include "gtest/gtest.h"
#include "tests/gui_theme/fake_one_shot_timer.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

class TimedTipTest : public testing::Test {
 protected:
  TimedTipTest() : host_(theme_, 5000, nullptr, std::make_unique<FakeOneShotTimer>(&timer_)) {
    host_.resize(host_.sizeHint());
    host_.show();
  }

  FakeOneShotTimer::State timer_;
  BrindleThemeProvider theme_;
  TimedTipHost host_;
};

TEST_F(TimedTipTest, StartsHiddenWithTheTipSize) {
  EXPECT_FALSE(host_.tip_view()->isVisible());
  EXPECT_EQ(host_.sizeHint(), QSize(134, 53));
  EXPECT_EQ(host_.tip_view()->geometry(), QRect(0, 0, 134, 53));
  EXPECT_EQ(host_.tip_view()->label()->textFormat(), Qt::PlainText);
}

TEST_F(TimedTipTest, LaysTheLabelOutInsideTheBackground) {
  host_.SetTip(QStringLiteral("提示"));
  EXPECT_EQ(host_.tip_view()->label()->geometry(), QRect(10, 10, 119, 53));
  host_.resize(200, 60);
  EXPECT_EQ(host_.tip_view()->geometry(), QRect(0, 0, 200, 60));
  EXPECT_EQ(host_.tip_view()->label()->geometry(), QRect(10, 10, 185, 60));
}

TEST_F(TimedTipTest, TextShowsAndTimeUpHides) {
  host_.SetTip(QStringLiteral("密码错误"));
  EXPECT_TRUE(host_.isVisible());
  EXPECT_TRUE(host_.tip_view()->isVisible());
  EXPECT_EQ(host_.tip_view()->label()->text(), QStringLiteral("密码错误"));
  EXPECT_TRUE(timer_.armed);
  EXPECT_EQ(timer_.last_delay_ms, 5000);
  ASSERT_TRUE(timer_.Fire());
  EXPECT_FALSE(host_.isVisible());
}

TEST_F(TimedTipTest, SecondTextRestartsTheTime) {
  host_.SetTip(QStringLiteral("一"));
  int arms = timer_.arm_count;
  host_.SetTip(QStringLiteral("二"));
  EXPECT_EQ(timer_.arm_count, arms + 1);
  EXPECT_EQ(timer_.last_delay_ms, 5000);
  EXPECT_EQ(host_.tip_view()->text(), QStringLiteral("二"));
}

TEST_F(TimedTipTest, TipShowsAgainAfterItTimedOut) {
  host_.SetTip(QStringLiteral("一"));
  ASSERT_TRUE(timer_.Fire());
  ASSERT_FALSE(host_.isVisible());
  host_.SetTip(QStringLiteral("二"));
  EXPECT_TRUE(host_.isVisible());
  EXPECT_TRUE(host_.tip_view()->isVisible());
}

TEST_F(TimedTipTest, EmptyTextHidesAndClears) {
  host_.SetTip(QStringLiteral("一"));
  host_.SetTip(QString());
  EXPECT_FALSE(host_.tip_view()->isVisible());
  EXPECT_FALSE(timer_.armed);
  EXPECT_TRUE(host_.tip_view()->text().isEmpty());
  EXPECT_TRUE(host_.tip_view()->label()->text().isEmpty());
}

TEST(TimedTipView, EmptyTextOnlyStopsTheTimer) {
  FakeOneShotTimer::State timer;
  QWidget host;
  BrindleThemeProvider theme;
  TimedTipView tip(theme, &host, 3000, std::make_unique<FakeOneShotTimer>(&timer));
  tip.SetText(QStringLiteral("提示"));
  EXPECT_TRUE(timer.armed);
  tip.SetText(QString());
  EXPECT_FALSE(timer.armed);
  EXPECT_EQ(tip.label()->text(), QStringLiteral("提示"));
}

TEST(TimedTipView, LabelTextIsPlain) {
  FakeOneShotTimer::State timer;
  QWidget host;
  BrindleThemeProvider theme;
  TimedTipView tip(theme, &host, 3000, std::make_unique<FakeOneShotTimer>(&timer));
  tip.SetText(QStringLiteral("<b>x</b>"));
  EXPECT_EQ(tip.label()->textFormat(), Qt::PlainText);
  EXPECT_EQ(tip.label()->text(), QStringLiteral("<b>x</b>"));
}

}  // namespace
