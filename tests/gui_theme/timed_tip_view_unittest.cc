/*
 * Checks the timed tip at two levels: a host that sizes, shows and hides its tip view, and the
 * view alone, which sets text and runs the timer. A fake one-shot timer writes into a State that
 * the test owns, so a test reads whether the timer is armed and fires it by hand instead of
 * waiting. Sizes are compared with fixed numbers where the layout alone decides them, and through
 * font metrics where text is measured. The last tests cover the wrapping helpers that even out the
 * lines of a long message.
 */
#include "brindle/gui/timed_tip_view.h"

#include <QLabel>

#include "brindle/gui/text_wrap.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/control_styles.h"
#include "gtest/gtest.h"
#include "tests/gui_theme/fake_one_shot_timer.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

class TimedTipTest : public testing::Test {
 protected:
  // The fake timer keeps a pointer to timer_, so timer_ must outlive host_. Members are built in
  // declaration order and destroyed in reverse, which also puts theme_ in place before host_ uses
  // it.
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
  // The text keeps clear of the pointer on the bubble's right.
  EXPECT_EQ(host_.tip_view()->label()->geometry(), QRect(10, 10, 109, 53));
  // The label's width follows the bubble's, less a constant 25: 134 - 25 = 109 above, and 200 - 25
  // = 175 here.
  host_.resize(200, 60);
  EXPECT_EQ(host_.tip_view()->geometry(), QRect(0, 0, 200, 60));
  EXPECT_EQ(host_.tip_view()->label()->geometry(), QRect(10, 10, 175, 60));
}

// A tip sized as it asks shows its whole text: on one line while the
// widest allows, on more lines (taller) beyond; a short text keeps the
// usual size.
TEST_F(TimedTipTest, ItsSizeFitsItsText) {
  const QString texts[] = {
      QStringLiteral("提示"),
      QStringLiteral("本机的日期和时间不正确，请校准后重新登录"),
      QStringLiteral("用户名、密码不能为空！"),
      QStringLiteral("网络超时，请检查您的网络，或稍后重试网络超时，请检查您的网络，或稍后重试"),
  };
  // Both limits exceed the usual width of 134, so the lower and upper bounds below can hold
  // together.
  for (int widest : {232, 160}) {
    host_.SetMaxTipWidth(widest);
    for (const QString& text : texts) {
      SCOPED_TRACE(text.toStdString() + " within " + std::to_string(widest));
      host_.SetTip(text);
      const QSize size = host_.sizeHint();
      EXPECT_GE(size.width(), 134);
      EXPECT_GE(size.height(), 53);
      EXPECT_LE(size.width(), widest);
      // The label is laid out from the host's actual size, so the host takes the size it asked for
      // before the label is measured.
      host_.resize(size);
      QLabel* label = host_.tip_view()->label();
      // Every line of the text within the label and the label within the
      // bubble.
      const QRect needed = label->fontMetrics().boundingRect(
          QRect(0, 0, label->width(), 100000), Qt::AlignLeft | Qt::TextWordWrap, text);
      EXPECT_LE(needed.width(), label->width());
      EXPECT_LE(label->y() + needed.height(), size.height());
      // QRect::right() is x + width - 1, so in a bubble 134 wide the last column is 133.
      EXPECT_LE(label->geometry().right(), size.width() - 1);
    }
  }
  // One line when the widest leaves room for it.
  host_.SetMaxTipWidth(1000);
  host_.SetTip(QStringLiteral("用户名、密码不能为空！"));
  EXPECT_EQ(53, host_.sizeHint().height());
  // A null text falls back to the usual size, even with the limit still at 1000.
  host_.SetTip(QString());
  EXPECT_EQ(QSize(134, 53), host_.sizeHint());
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
  // The first text has armed the timer already, so only the difference counts: exactly one more
  // arm for the second text.
  int arms = timer_.arm_count;
  host_.SetTip(QStringLiteral("二"));
  EXPECT_EQ(timer_.arm_count, arms + 1);
  EXPECT_EQ(timer_.last_delay_ms, 5000);
  EXPECT_EQ(host_.tip_view()->text(), QStringLiteral("二"));
}

TEST_F(TimedTipTest, TipShowsAgainAfterItTimedOut) {
  host_.SetTip(QStringLiteral("一"));
  ASSERT_TRUE(timer_.Fire());
  // Asserted, because the checks after the second text prove nothing unless the tip was really
  // hidden in between.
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

// Unlike the host, which clears the label on empty text, the view alone disarms the timer and
// leaves the last text in its label.
TEST(TimedTipView, EmptyTextOnlyStopsTheTimer) {
  FakeOneShotTimer::State timer;
  QWidget host;
  BrindleThemeProvider theme;
  // Declared last, so the tip is destroyed before the timer state, host and theme it was built
  // with.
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
  // A QLabel left on automatic format would take this for markup and show a bold x; plain format
  // shows the tags as typed.
  tip.SetText(QStringLiteral("<b>x</b>"));
  EXPECT_EQ(tip.label()->textFormat(), Qt::PlainText);
  EXPECT_EQ(tip.label()->text(), QStringLiteral("<b>x</b>"));
}

}  // namespace

namespace {

// A message that wraps in the bubble comes out in even lines: the form's
// "用户名、密码不能为空！" never leaves "空！" alone on its last line.
TEST_F(TimedTipTest, AWrappedMessageHasNoLoneLastLine) {
  const QString message = QString::fromUtf8("用户名、密码不能为空！");
  host_.SetTip(message);
  QLabel* label = host_.tip_view()->label();
  // The text area of the bubble at its usual size.
  const int area = kTimedTipStyle.width - kTimedTipStyle.text_width_slack;
  const QFontMetrics metrics(label->font());
  // Text width depends on the font in use. Should the message fit on one line, the line count
  // below would say nothing about balancing, so the test stops here.
  ASSERT_GT(metrics.horizontalAdvance(message), area)
      << "the message fits one line: nothing to see";
  // Balancing may make the label narrower than the text area, never wider.
  EXPECT_LE(label->width(), area);
  EXPECT_EQ(2, WrappedLineCount(metrics, message, label->width()));
  // Each line holds at least a third of the message.
  const QRect bounds = metrics.boundingRect(QRect(0, 0, label->width(), 1000),
                                            Qt::AlignLeft | Qt::TextWordWrap, message);
  EXPECT_LE(bounds.width(), label->width());
  EXPECT_GE(3 * label->width(), metrics.horizontalAdvance(message));
  // A short message keeps the whole text area.
  host_.SetTip(QStringLiteral("提示"));
  EXPECT_EQ(area, label->width());
}

TEST(TextWrap, BalancedWidthsKeepTheLineCount) {
  QFont font;
  font.setPixelSize(12);
  // The pixel size is fixed but the font family is not, so the loop compares widths and line
  // counts with each other rather than with set numbers.
  const QFontMetrics metrics(font);
  const QString words = QStringLiteral("one two three four five six seven eight nine ten");
  for (int width : {40, 90, 150, 300, 1000}) {
    SCOPED_TRACE(width);
    const int lines = WrappedLineCount(metrics, words, width);
    const int balanced = BalancedWrapWidth(metrics, words, width);
    EXPECT_LE(balanced, width);
    EXPECT_EQ(lines, WrappedLineCount(metrics, words, balanced));
    // The balanced width is the smallest that keeps the line count: one pixel less forces another
    // line. Text on a single line is exempt, since its width need not shrink.
    if (lines > 1) EXPECT_LT(lines, WrappedLineCount(metrics, words, balanced - 1));
  }
  // With no width or no text there is nothing to balance, and the given width comes back
  // unchanged.
  EXPECT_EQ(0, BalancedWrapWidth(metrics, words, 0));
  EXPECT_EQ(50, BalancedWrapWidth(metrics, QString(), 50));
}

}  // namespace
