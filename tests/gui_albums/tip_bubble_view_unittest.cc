/*
 * Checks how long a tip bubble shows, what it looks like for each kind of tip, and what an empty
 * or unknown tip does to it. Tests hand a text and a kind to the host, whose bubble takes them
 * over and starts its timer, and the timer's firing hides the bubble. The timer comes from a fake
 * clock, so time passes only through Advance and the limits can be tested to the millisecond.
 * Colours and images are compared with those of the same theme provider that the host was built
 * with.
 */
#include "brindle/gui/controls/tip_bubble_view.h"

#include <QLabel>

#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/tip_host.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_theme/fake_clock_timer.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// The host is built with a 5000 ms interval, which the times in the tests below rely on.
class TipBubbleTest : public testing::Test {
 protected:
  TipBubbleTest() : host_(theme_, 5000, nullptr, clock_.CreateTimer()) {
    host_.resize(300, host_.sizeHint().height());
    // A child widget counts as visible only while its parents are shown. Without this call every
    // isVisible check on the bubble or its icons would be false.
    host_.show();
  }

  TipBubbleView* bubble() { return host_.bubble(); }
  QRgb LabelColor() { return bubble()->label()->palette().color(QPalette::WindowText).rgba(); }
  // The kinds whose icons show.
  std::vector<int> ShownIcons() {
    std::vector<int> kinds;
    // The loop relies on the kinds being consecutive numbers from TIP_SUCCESS to TIP_PROGRESS.
    for (int kind = TIP_SUCCESS; kind <= TIP_PROGRESS; ++kind)
      if (bubble()->icon(kind)->isVisible()) kinds.push_back(kind);
    return kinds;
  }

  // The order of these members matters: host_ is built from the theme and a timer of the clock, so
  // both must exist before it and be destroyed after it.
  FakeClock clock_;
  BrindleThemeProvider theme_;
  TipBubbleHost host_;
};

TEST_F(TipBubbleTest, HiddenAtStartWithTheSuccessBackgroundsHeight) {
  EXPECT_FALSE(bubble()->isVisible());
  const int height = theme_.GetImage(kTipSuccessBackground)->height();
  // The hint's width is a fixed 50, while the bubble takes the host's full width of 300. Only the
  // height comes from the background image.
  EXPECT_EQ(host_.sizeHint(), QSize(50, height));
  EXPECT_EQ(bubble()->geometry(), QRect(0, 0, 300, height));
  EXPECT_EQ(bubble()->kind(), TIP_PROGRESS);
  EXPECT_FALSE(bubble()->timer()->IsRunning());
}

TEST_F(TipBubbleTest, HidesFiveSecondsAfterTheLastTip) {
  host_.ShowTip(QStringLiteral("保存成功"), TIP_SUCCESS);
  EXPECT_TRUE(bubble()->isVisible());
  clock_.Advance(3000);
  host_.ShowTip(QStringLiteral("再次保存"), TIP_SUCCESS);
  // The second tip came at 3000 ms and started the time anew. The bubble is therefore still up at
  // 7999 ms and gone at 8000; without the restart it would have gone at 5000.
  clock_.Advance(4999);
  EXPECT_TRUE(bubble()->isVisible());
  clock_.Advance(1);
  EXPECT_FALSE(bubble()->isVisible());
  // The timer goes on at the interval and only hides again.
  EXPECT_TRUE(bubble()->timer()->IsRunning());
  clock_.Advance(5000);
  EXPECT_FALSE(bubble()->isVisible());
}

// An error tells why something was refused: it stays long enough to be
// read by a user who looked away, until a later tip takes its place.
TEST_F(TipBubbleTest, AnErrorStaysForTheRefusalTime) {
  host_.ShowTip(QStringLiteral("密码错误"), TIP_ERROR);
  // An error waits for kRefusalTipMs instead of the host's 5000 ms interval.
  clock_.Advance(kRefusalTipMs - 1);
  EXPECT_TRUE(bubble()->isVisible());
  clock_.Advance(1);
  EXPECT_FALSE(bubble()->isVisible());
  // The next tip of another kind keeps the usual time.
  host_.ShowTip(QStringLiteral("保存成功"), TIP_SUCCESS);
  clock_.Advance(5000);
  EXPECT_FALSE(bubble()->isVisible());
  // A success after an error replaces it at once.
  host_.ShowTip(QStringLiteral("密码错误"), TIP_ERROR);
  // No time passes between the two tips, so the checks below show that the success runs for its
  // own 5000 ms and not for the time the error had.
  host_.ShowTip(QStringLiteral("保存成功"), TIP_SUCCESS);
  EXPECT_EQ(bubble()->text(), QStringLiteral("保存成功"));
  clock_.Advance(4999);
  EXPECT_TRUE(bubble()->isVisible());
  clock_.Advance(1);
  EXPECT_FALSE(bubble()->isVisible());
}

TEST_F(TipBubbleTest, EmptyTipHidesAtOnceAndKeepsTheLastTip) {
  host_.ShowTip(QStringLiteral("密码错误"), TIP_ERROR);
  // An empty text is a request to hide. Its kind is ignored too, so text and kind remain those of
  // the error.
  host_.ShowTip(QString(), TIP_SUCCESS);
  EXPECT_FALSE(bubble()->isVisible());
  // Hiding by an empty tip stops the timer, unlike hiding by a firing, which leaves it running.
  EXPECT_FALSE(bubble()->timer()->IsRunning());
  EXPECT_EQ(bubble()->text(), QStringLiteral("密码错误"));
  EXPECT_EQ(bubble()->kind(), TIP_ERROR);
  EXPECT_EQ(bubble()->label()->text(), QStringLiteral("密码错误"));
  clock_.Advance(60000);
  EXPECT_FALSE(bubble()->isVisible());
  // A later firing never shows it again: only a new tip does.
  host_.ShowTip(QStringLiteral("已发送"), TIP_PROGRESS);
  EXPECT_TRUE(bubble()->isVisible());
}

TEST_F(TipBubbleTest, KindSetsIconBackgroundAndColour) {
  struct Case {
    int kind;
    QRgb color;
  };
  const Case cases[] = {{TIP_ERROR, kTipErrorTextColor},
                        {TIP_SUCCESS, kTipSuccessTextColor},
                        {TIP_PROGRESS, kTipProgressTextColor}};
  // One size serves for all three kinds, so the test needs the icons to be equally large.
  const QSize icon_size = bubble()->icon(TIP_SUCCESS)->sizeHint();
  for (const Case& c : cases) {
    host_.ShowTip(QStringLiteral("提示"), c.kind);
    // The kinds follow one another on the same bubble, so each tip must also hide the icon of the
    // one before.
    EXPECT_EQ(ShownIcons(), std::vector<int>({c.kind})) << c.kind;
    EXPECT_EQ(bubble()->icon(c.kind)->geometry(), QRect(QPoint(8, 5), icon_size)) << c.kind;
    // The label starts 8 pixels after the icon, which itself starts at 8: an icon 16 wide would
    // put it at 32.
    EXPECT_EQ(bubble()->label()->geometry(),
              QRect(QPoint(icon_size.width() + 16, 4), bubble()->label()->sizeHint()))
        << c.kind;
    EXPECT_EQ(LabelColor(), c.color) << c.kind;
  }
  // Equal cache keys mean that the icon shares the theme's image data, not just that it looks
  // alike.
  EXPECT_EQ(bubble()->icon(TIP_ERROR)->image().cacheKey(),
            theme_.GetImage(kTipErrorIcon)->cacheKey());
}

TEST_F(TipBubbleTest, ErrorThenSuccessRepaintsTheBackground) {
  // At a width of 120, column 60 is the middle, which is compared below with the middle column of
  // each background image.
  bubble()->resize(120, bubble()->height());
  host_.ShowTip(QStringLiteral("失败"), TIP_ERROR);
  const QRgb error_middle = Render(bubble()).pixel(60, 1);
  host_.ShowTip(QStringLiteral("成功"), TIP_SUCCESS);
  const QRgb success_middle = Render(bubble()).pixel(60, 1);
  const QImage* error = theme_.GetImage(kTipErrorBackground);
  const QImage* success = theme_.GetImage(kTipSuccessBackground);
  EXPECT_EQ(error_middle, error->pixel(error->width() / 2, 1));
  EXPECT_EQ(success_middle, success->pixel(success->width() / 2, 1));
  // If both images had the same colour there, the two checks above could not tell a repaint from a
  // stale background.
  EXPECT_NE(error_middle, success_middle);
}

TEST_F(TipBubbleTest, UnknownKindTakesTheProgressColourAndKeepsTheIcons) {
  host_.ShowTip(QStringLiteral("成功"), TIP_SUCCESS);
  // 7 is none of the known kinds. The text looks like markup so that the checks below can show it
  // is kept as plain characters.
  host_.ShowTip(QStringLiteral("<b>x</b>"), 7);
  EXPECT_EQ(LabelColor(), kTipProgressTextColor);
  EXPECT_EQ(ShownIcons(), std::vector<int>({TIP_SUCCESS}));
  EXPECT_EQ(bubble()->label()->textFormat(), Qt::PlainText);
  EXPECT_EQ(bubble()->label()->text(), QStringLiteral("<b>x</b>"));
  // No background: only the label's pixels are painted.
  bubble()->resize(200, bubble()->height());
  const QImage painted = Render(bubble());
  // Column 199 is the last one, to the right of the short label. Alpha 0 there means nothing was
  // painted, not even the success background of the earlier tip.
  EXPECT_EQ(qAlpha(painted.pixel(199, 1)), 0);
}

TEST(TipBubbleView, TimerIsMadeWithTheIntervalAsFirstDelayAndNotStarted) {
  FakeClock clock;
  BrindleThemeProvider theme;
  // An interval other than the fixture's 5000 shows that both delays come from the constructor's
  // argument.
  TipBubbleHost host(theme, 3000, nullptr, clock.CreateTimer());
  EXPECT_EQ(host.bubble()->timer()->interval_ms(), 3000);
  EXPECT_EQ(host.bubble()->timer()->first_delay_ms(), 3000);
  EXPECT_FALSE(host.bubble()->timer()->IsRunning());
  // With no earlier tip to keep, the kind stays at its starting value, and the error kind passed
  // here is dropped.
  host.bubble()->SetTip(QString(), TIP_ERROR);
  EXPECT_EQ(host.bubble()->kind(), TIP_PROGRESS);
}

}  // namespace
