/*
 * Tests a scroll bar and its slider variant with synthetic input and exact pixel numbers. The
 * scroll bar tests give the bar a size, call Layout, then Update with viewport, content and
 * offset, because thumb length and travel follow from all of these. Mouse presses, drags, keys,
 * wheel turns and menu commands then end in a content offset, which is read back along with the
 * thumb's place. Fake timers are fired by hand, so auto-repeat is checked without waiting. The
 * slider tests use SetRange and SetValue instead and record what a listener is told.
 */
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"

#include <memory>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QRegion>

#include "base/logging.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_common/painted_region.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_scroll/scroll_test_util.h"
#include "tests/gui_theme/fake_one_shot_timer.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// A vertical bar with the default images: 12 x 12 arrows, a 12 x 24 thumb,
// 212 pixels high, so the track is (0, 12, 12, 188).
class VerticalBarTest : public testing::Test {
 protected:
  // Gives the bar its controller, then its size, then lays it out. Layout comes after resize
  // because the arrow and track rectangles are computed from the current size; a test that resizes
  // again must call Layout again.
  void SetUp() override {
    bar_ = std::make_unique<ExtensiveScrollBar>(TestTheme(), false);
    bar_->SetController(&controller_);
    bar_->resize(12, 212);
    bar_->Layout();
  }

  // Declared first: the bar's timers keep pointers to them.
  FakeOneShotTimer::State timer;
  // Separate from the track's timer, since the arrow button runs its own repeat timer.
  FakeOneShotTimer::State button_timer;
  // Handed to the bar by address, so it stands before bar_: members are destroyed in reverse order
  // and the bar goes first.
  RecordingController controller_;
  std::unique_ptr<ExtensiveScrollBar> bar_;
};

// Pins the theme images and the geometry that the numbers in the other fixture tests rest on. A
// change of image size here shifts nearly every expected thumb position below.
TEST_F(VerticalBarTest, DefaultImagesAndGeometry) {
  BrindleThemeProvider* theme = &TestTheme();
  EXPECT_EQ(bar_->prev_button()->image(), *theme->GetBitmapNamed(6245));
  EXPECT_EQ(bar_->next_button()->image(), *theme->GetBitmapNamed(6246));
  EXPECT_EQ(bar_->thumb_image(), *theme->GetBitmapNamed(6247));
  EXPECT_EQ(bar_->track_image(), *theme->GetBitmapNamed(6244));
  EXPECT_EQ(bar_->thumb_start_inset(), 4);
  EXPECT_EQ(bar_->thumb_end_inset(), 4);
  EXPECT_EQ(bar_->track_start_inset(), 8);
  EXPECT_EQ(bar_->track_end_inset(), 8);

  // The smallest useful bar is the two 12 x 12 arrows stacked with no track between them, hence 12
  // x 24.
  EXPECT_EQ(bar_->GetPreferredSize(), QSize(12, 24));
  EXPECT_EQ(bar_->GetLayoutSize(), 12);
  EXPECT_EQ(bar_->GetTrackBounds(), QRect(0, 12, 12, 188));
  EXPECT_EQ(bar_->prev_button()->geometry(), QRect(0, 0, 12, 12));
  EXPECT_EQ(bar_->next_button()->geometry(), QRect(0, 200, 12, 12));
  EXPECT_EQ(bar_->thumb()->GetPreferredSize(), QSize(12, 24));

  // A horizontal bar waits for its owner's images.
  ExtensiveScrollBar horizontal(TestTheme(), true);
  // Only the thumb and track images are missing at this point; the arrows already come from the
  // theme.
  EXPECT_TRUE(horizontal.thumb_image().isNull());
  EXPECT_TRUE(horizontal.track_image().isNull());
  EXPECT_EQ(horizontal.prev_button()->image(), *theme->GetBitmapNamed(6027));
}

// A scroll moves the thumb: the bar repaints the track where the thumb was
// and where it goes, not the whole track (a long bar beside a page that
// scrolls notch by notch).
TEST_F(VerticalBarTest, AScrollRepaintsTheThumbsOldAndNewPlacesOnly) {
  bar_->Update(100, 1000, 0);
  bar_->show();
  // Drains the paint events caused by showing the bar, so that the region recorded later holds
  // only what the scroll itself repaints.
  QCoreApplication::processEvents();
  bar_->repaint();
  const QRect before = bar_->thumb()->geometry();
  PaintedRegion painted(bar_.get());
  bar_->ScrollToPosition(450);
  // Repaint requests are queued by Qt, so the events must run before the recorded region is
  // complete.
  QCoreApplication::processEvents();
  const QRect after = bar_->thumb()->geometry();
  // Guards the next check: with an unmoved thumb the two rectangles would coincide and the region
  // would prove little. Here the thumb goes from y 12 to y 94.
  ASSERT_NE(before, after);
  EXPECT_EQ(QRegion(before) + QRegion(after), painted.region);
}

// Thumb length is track * viewport / content, but at least the image's 24 pixels: 188 * 100 / 1000
// gives 18, so 24 is used. The thumb's y is 12 + position * (188 - length) / max position. For 500
// of 1000 at offset 250 the length is 94 and y is 12 + 47 = 59. With content of 30000000, 29999900
// * 164 is about 4.9 billion, beyond a 32-bit int, so the product needs a wider type.
TEST_F(VerticalBarTest, UpdateSetsMaximumThumbLengthAndPosition) {
  struct Case {
    int viewport, content, offset;
    int max_position, position, thumb_length, thumb_y;
  } cases[] = {
      // Thumb no shorter than its image.
      {100, 1000, 0, 900, 0, 24, 12},
      {100, 1000, 450, 900, 450, 24, 12 + 450 * 164 / 900},
      {100, 1000, 900, 900, 900, 24, 12 + 164},
      // Offsets beyond the content or below 0 are clamped.
      {100, 1000, 5000, 900, 900, 24, 12 + 164},
      {100, 1000, -20, 900, 0, 24, 12},
      // The thumb shows the viewport's share of the track.
      {500, 1000, 250, 500, 250, 94, 12 + 250 * (188 - 94) / 500},
      // Very long content does not overflow the arithmetic.
      {100, 30000000, 29999900, 29999900, 29999900, 24, 12 + 164},
      {100, 30000000, 14999950, 29999900, 14999950, 24, 12 + 82},
      // Content no larger than the viewport.
      {100, 100, 0, 0, 0, 188, 12},
      {100, 40, 30, 0, 0, 470, 12},
  };
  for (const Case& c : cases) {
    bar_->Update(c.viewport, c.content, c.offset);
    SCOPED_TRACE(testing::Message() << c.viewport << "/" << c.content << "/" << c.offset);
    // The largest offset is content minus viewport, and 0 when the content fits, as with 100 over
    // 40.
    EXPECT_EQ(bar_->GetMaxPosition(), c.max_position);
    EXPECT_EQ(bar_->GetPosition(), c.position);
    EXPECT_EQ(bar_->thumb()->GetLength(), c.thumb_length);
    EXPECT_EQ(bar_->thumb()->y(), c.thumb_y);
    EXPECT_EQ(bar_->thumb()->width(), 12);
  }
  EXPECT_TRUE(controller_.positions.empty()) << "Update does not scroll";
}

// Checks the inverse of the thumb placement. The track start is taken off, and half the thumb too
// when the position names its middle, then the rest is scaled by 900 / 164. So 106 as a middle
// gives 106 - 12 - 12 = 82, and 82 * 900 / 164 = 450. Positions outside the travel are clamped to
// 0 or 900.
TEST_F(VerticalBarTest, ThumbPositionToContentsOffset) {
  bar_->Update(100, 1000, 0);
  struct Case {
    int thumb_position;  // bar coordinates
    bool middle;
    int offset;
  } cases[] = {
      {12, false, 0},         {0, false, 0},              // before the track
      {12 + 82, false, 450},  {12 + 82 + 12, true, 450},  // the thumb's middle
      {12 + 1, false, 5},                                 // (900 + 0.6) / 164
      {12 + 164, false, 900}, {12 + 300, false, 900},     // past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bar_->CalculateContentsOffset(c.thumb_position, c.middle), c.offset)
        << c.thumb_position << (c.middle ? " middle" : "");
    // Scrolling by thumb position must land on the very offset the conversion returned, and the
    // controller must be told the same number.
    bar_->ScrollToThumbPosition(c.thumb_position, c.middle);
    EXPECT_EQ(bar_->GetPosition(), c.offset);
    EXPECT_EQ(controller_.last(), c.offset);
  }
}

// The cases run on one bar, so each starts where the one before ended; their order matters. A line
// is 10 pixels and a page is the viewport's 100.
TEST_F(VerticalBarTest, ScrollAmountsAndOffsets) {
  bar_->Update(100, 1000, 450);
  struct Case {
    int amount;
    int expected;
  } cases[] = {
      {ExtensiveScrollBar::SCROLL_NEXT_LINE, 460},
      {ExtensiveScrollBar::SCROLL_PREV_LINE, 450},
      {ExtensiveScrollBar::SCROLL_NEXT_PAGE, 550},
      {ExtensiveScrollBar::SCROLL_PREV_PAGE, 450},
      {ExtensiveScrollBar::SCROLL_END, 900},
      {ExtensiveScrollBar::SCROLL_NEXT_PAGE, 900},  // clamped at the end
      {ExtensiveScrollBar::SCROLL_START, 0},
      {ExtensiveScrollBar::SCROLL_PREV_LINE, 0},  // clamped at the start
      {ExtensiveScrollBar::SCROLL_NONE, 0},
  };
  for (const Case& c : cases) {
    bar_->ScrollByAmount(c.amount);
    EXPECT_EQ(bar_->GetPosition(), c.expected) << "amount " << c.amount;
  }
  // The thumb follows every scroll.
  bar_->ScrollToPosition(450);
  EXPECT_EQ(bar_->thumb()->y(), 12 + 82);
  // The sign is reversed, as for a wheel delta: a negative amount moves forward, 450 + 120 = 570,
  // and a positive one moves back. The next call would reach -430 and is clamped to 0.
  bar_->ScrollByContentsOffset(-120);
  EXPECT_EQ(bar_->GetPosition(), 570);
  bar_->ScrollByContentsOffset(1000);
  EXPECT_EQ(bar_->GetPosition(), 0);
}

// With 80 pixels of content in a viewport of 100 the maximum position is 0, so every route to a
// new offset has to clamp to it, including the division by the scroll range in the thumb
// conversion.
TEST_F(VerticalBarTest, SmallContentEndsEveryScrollAtZero) {
  bar_->Update(100, 80, 0);
  // Runs through the scroll amounts by their numeric values, so renumbering that enum changes what
  // this loop covers.
  for (int amount = 1; amount <= 6; ++amount) {
    bar_->ScrollByAmount(amount);
    EXPECT_EQ(bar_->GetPosition(), 0);
  }
  bar_->ScrollToPosition(50);
  EXPECT_EQ(bar_->GetPosition(), 0);
  bar_->ScrollToThumbPosition(150, true);
  EXPECT_EQ(bar_->GetPosition(), 0);
}

// The two arrows take 24 pixels of the height. A track exactly as long as the thumb still shows
// it; one pixel less hides it.
TEST_F(VerticalBarTest, ShortTrackHidesTheThumb) {
  bar_->resize(12, 24 + 23);  // track 23 < thumb 24
  bar_->Layout();
  EXPECT_TRUE(bar_->thumb()->isHidden());
  bar_->resize(12, 24 + 24);
  bar_->Layout();
  EXPECT_FALSE(bar_->thumb()->isHidden());
}

// A press on the track scrolls one page at once, waits 250 ms, then repeats every 50 ms. The
// direction is chosen at the press and kept: at offset 650 the thumb covers y 130 to 153, right
// under the cursor at 150, yet paging goes on to 750 and 850.
TEST_F(VerticalBarTest, TrackPressPagesAndRepeats) {
  // The fake has to be in place before the press, which is what arms the timer.
  bar_->SetRepeatTimerForTesting(std::make_unique<FakeOneShotTimer>(&timer));
  bar_->Update(100, 1000, 450);  // thumb at y 94..117
  EXPECT_TRUE(Press(bar_.get(), QPoint(5, 150)));
  EXPECT_EQ(bar_->last_scroll_amount(), ExtensiveScrollBar::SCROLL_NEXT_PAGE);
  EXPECT_EQ(bar_->GetPosition(), 550);
  EXPECT_TRUE(timer.armed);
  EXPECT_EQ(timer.last_delay_ms, 250);
  ASSERT_TRUE(timer.Fire());
  EXPECT_EQ(bar_->GetPosition(), 650);
  EXPECT_EQ(timer.last_delay_ms, 50);
  // It keeps paging after the thumb passed under the cursor.
  ASSERT_TRUE(timer.Fire());
  ASSERT_TRUE(timer.Fire());
  EXPECT_EQ(bar_->GetPosition(), 850);
  Release(bar_.get(), QPoint(5, 150));
  EXPECT_FALSE(timer.armed);
  EXPECT_FALSE(bar_->IsTrackRepeating());

  // Before the thumb: previous page.
  Press(bar_.get(), QPoint(5, 20));
  EXPECT_EQ(bar_->last_scroll_amount(), ExtensiveScrollBar::SCROLL_PREV_PAGE);
  EXPECT_EQ(bar_->GetPosition(), 750);
  // Losing the mouse capture must stop the repeat just as a release does, since no release may
  // follow.
  bar_->OnMouseCaptureLost();
  EXPECT_FALSE(timer.armed);

  // Other buttons are consumed without effect.
  EXPECT_TRUE(Press(bar_.get(), QPoint(5, 20), Qt::RightButton));
  EXPECT_EQ(bar_->GetPosition(), 750);
  EXPECT_FALSE(timer.armed);
}

TEST_F(VerticalBarTest, ArrowButtonsClickAtOnceAndRepeat) {
  // Hides the fixture's own timer, which belongs to the track, so the checks below read the
  // button's state.
  FakeOneShotTimer::State& timer = button_timer;
  bar_->next_button()->SetRepeatTimerForTesting(std::make_unique<FakeOneShotTimer>(&timer));
  bar_->Update(100, 1000, 0);
  // The click happens on the press: one line to 10, then one more for each of the two firings,
  // giving 30.
  Press(bar_->next_button(), QPoint(5, 5));
  EXPECT_EQ(bar_->GetPosition(), 10);
  EXPECT_EQ(timer.last_delay_ms, 250);
  ASSERT_TRUE(timer.Fire());
  ASSERT_TRUE(timer.Fire());
  EXPECT_EQ(bar_->GetPosition(), 30);
  EXPECT_EQ(timer.last_delay_ms, 50);
  Release(bar_->next_button(), QPoint(5, 5));
  EXPECT_FALSE(timer.armed);
  EXPECT_EQ(bar_->GetPosition(), 30) << "the release does not click again";

  Press(bar_->prev_button(), QPoint(5, 5));
  Release(bar_->prev_button(), QPoint(5, 5));
  EXPECT_EQ(bar_->GetPosition(), 20);

  // Any other sender only repaints.
  BitmapButton other(TestTheme(), nullptr, kNoThemeImage);
  bar_->ButtonPressed(&other);
  EXPECT_EQ(bar_->GetPosition(), 20);
}

// Move takes points relative to the thumb, which itself shifts during the drag, so the same point
// means a different place in the bar after each step. The thumb's new start is its current y plus
// the pointer's y minus the grab point's 10.
TEST_F(VerticalBarTest, DraggingTheThumbFollowsAndSnapsBack) {
  bar_->Update(100, 1000, 0);  // thumb at y 12
  ExtensiveScrollBarThumb* thumb = bar_->thumb();
  Press(thumb, QPoint(5, 10));
  EXPECT_EQ(thumb->state(), ExtensiveScrollBarThumb::STATE_PUSHED);
  // Thumb start 12 + 92 - 10 = 94 in bar coordinates: offset 450.
  Move(thumb, QPoint(5, 92), Qt::LeftButton);
  EXPECT_EQ(bar_->GetPosition(), 450);
  EXPECT_EQ(thumb->y(), 94);
  // Far to the side: back to where the drag began.
  Move(thumb, QPoint(5 + 12 + 101, 10), Qt::LeftButton);
  EXPECT_EQ(bar_->GetPosition(), 0);
  EXPECT_EQ(thumb->y(), 12);
  // Within 100 pixels it follows again.
  Move(thumb, QPoint(-100, 10 + 164), Qt::LeftButton);
  EXPECT_EQ(bar_->GetPosition(), 900);
  // Beyond the end it stays at the end.
  Move(thumb, QPoint(5, 10 + 500), Qt::LeftButton);
  EXPECT_EQ(bar_->GetPosition(), 900);
  // The pointer is over the thumb when the button goes up, so the state falls back to hot, not to
  // normal.
  Release(thumb, QPoint(5, 10));
  EXPECT_EQ(thumb->state(), ExtensiveScrollBarThumb::STATE_HOT);
}

// Each key case builds a fresh bar at 450, so these cases do not depend on their order. Arrow keys
// across the bar's axis are left unconsumed, so a caller can offer them elsewhere, while the page
// keys work in both orientations.
TEST_F(VerticalBarTest, KeysAndWheel) {
  struct Case {
    int key;
    bool horizontal;
    bool consumed;
    int expected;  // from 450
  } cases[] = {
      {Qt::Key_PageUp, false, true, 350}, {Qt::Key_PageDown, false, true, 550},
      {Qt::Key_Home, false, true, 0},     {Qt::Key_End, false, true, 900},
      {Qt::Key_Up, false, true, 440},     {Qt::Key_Down, false, true, 460},
      {Qt::Key_Left, false, false, 450},  {Qt::Key_Right, false, false, 450},
      {Qt::Key_A, false, false, 450},     {Qt::Key_Left, true, true, 440},
      {Qt::Key_Right, true, true, 460},   {Qt::Key_Up, true, false, 450},
      {Qt::Key_Down, true, false, 450},   {Qt::Key_PageDown, true, true, 550},
  };
  for (const Case& c : cases) {
    ExtensiveScrollBar bar(TestTheme(), c.horizontal);
    RecordingController controller;
    bar.SetController(&controller);
    bar.resize(c.horizontal ? 212 : 12, c.horizontal ? 24 : 212);
    bar.Layout();
    bar.Update(100, 1000, 450);
    QKeyEvent event = KeyEvent(c.key);
    EXPECT_EQ(bar.OnKeyPressed(&event), c.consumed) << c.key;
    EXPECT_EQ(bar.GetPosition(), c.expected) << c.key;
  }

  bar_->Update(100, 1000, 450);
  // A wheel delta is subtracted from the offset one for one: -120 gives 450 + 120 = 570, then 240
  // gives 330.
  QWheelEvent toward_user = WheelEvent(-120);
  EXPECT_TRUE(bar_->OnMouseWheel(&toward_user));
  EXPECT_EQ(bar_->GetPosition(), 570);
  QWheelEvent away = WheelEvent(240);
  EXPECT_TRUE(bar_->OnMouseWheel(&away));
  EXPECT_EQ(bar_->GetPosition(), 330);
}

// Checks the menu's order, with separators recorded as 0, and which commands and labels depend on
// orientation. The page commands 4 and 5 are disabled on a horizontal bar but still have labels.
TEST(ExtensiveScrollBarMenu, LabelsEnabledStateAndCommands) {
  ExtensiveScrollBar vertical(TestTheme(), false);
  ExtensiveScrollBar horizontal(TestTheme(), true);
  std::unique_ptr<QMenu> menu = vertical.CreateContextMenu();
  std::vector<int> commands;
  int separators = 0;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      ++separators;
      commands.push_back(0);
    } else {
      commands.push_back(action->data().toInt());
      EXPECT_FALSE(action->text().isEmpty());
    }
  }
  EXPECT_EQ(commands, (std::vector<int>{1, 0, 2, 3, 0, 4, 5, 0, 6, 7}));
  EXPECT_EQ(separators, 3);

  for (int command = 1; command <= 7; ++command) {
    EXPECT_TRUE(vertical.IsCommandEnabled(command));
    EXPECT_EQ(horizontal.IsCommandEnabled(command), command != 4 && command != 5);
  }
  // Start, end and lines name their direction.
  const char* const labels[][2] = {{"滚动至此", "滚动至此"}, {"顶部", "左边缘"},
                                   {"底部", "右边缘"},       {"向上翻页", "向上翻页"},
                                   {"向下翻页", "向下翻页"}, {"向上滚动", "向左滚动"},
                                   {"向下滚动", "向右滚动"}};
  for (int command = 1; command <= 7; ++command) {
    EXPECT_EQ(vertical.GetLabel(command), QString::fromUtf8(labels[command - 1][0])) << command;
    EXPECT_EQ(horizontal.GetLabel(command), QString::fromUtf8(labels[command - 1][1])) << command;
  }

  // The failure count is compared with a starting value, so earlier failures do not matter. Each
  // unknown command logs one failure and returns an empty label.
  const int failures = logging::GetCheckFailureCount();
  EXPECT_TRUE(vertical.GetLabel(8).isEmpty());
  EXPECT_TRUE(vertical.GetLabel(0).isEmpty());
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 2);
}

// The commands run in sequence on one bar: to 0, to 900, a page back to 800 and forward to 900, a
// line back to 890 and forward to 900. The unknown command 99 leaves the offset alone.
TEST_F(VerticalBarTest, ContextMenuCommandsScroll) {
  bar_->Update(100, 1000, 450);
  struct Case {
    int command;
    int expected;
  } cases[] = {{2, 0}, {3, 900}, {4, 800}, {5, 900}, {6, 890}, {7, 900}, {99, 900}};
  for (const Case& c : cases) {
    bar_->ExecuteCommand(c.command);
    EXPECT_EQ(bar_->GetPosition(), c.expected) << "command " << c.command;
  }

  // "Scroll here" centres the thumb on the point where the menu was asked.
  int runs = 0;
  // Stands in for showing the menu and returns the chosen action at once, so no real popup waits
  // for input.
  bar_->set_menu_runner([&runs](QMenu* menu, const QPoint&) -> QAction* {
    ++runs;
    for (QAction* action : menu->actions())
      if (action->data().toInt() == ExtensiveScrollBar::COMMAND_SCROLL_HERE) return action;
    return nullptr;
  });
  // The menu is asked for on the thumb with a global point, but the stored position is in bar
  // coordinates: 106. Taking off the track start and half the thumb leaves 82, so the bar goes
  // from 900 to 450.
  bar_->ShowContextMenuForView(bar_->thumb(), bar_->mapToGlobal(QPoint(5, 12 + 82 + 12)));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(bar_->context_menu_position(), 12 + 82 + 12);
  EXPECT_EQ(bar_->GetPosition(), 450);

  // A dismissed menu does nothing.
  bar_->set_menu_runner([](QMenu*, const QPoint&) -> QAction* { return nullptr; });
  bar_->ShowContextMenuForView(bar_.get(), bar_->mapToGlobal(QPoint(5, 20)));
  EXPECT_EQ(bar_->GetPosition(), 450);
}

// Setting the track part through SetPartImage is ignored without a log entry, while the
// out-of-range PART_COUNT logs a failure. Neither may disturb the button images already set.
TEST(ExtensiveScrollBarParts, BadPartIsLoggedAndOthersChangeNothing) {
  ExtensiveScrollBar bar(TestTheme(), true);
  QImage strip = SolidFrames(4, 10, 16);
  bar.SetPartImage(ExtensiveScrollBar::PREV_BUTTON, &strip);
  bar.SetPartImage(ExtensiveScrollBar::NEXT_BUTTON, &strip);
  EXPECT_EQ(bar.prev_button()->image(), strip);
  EXPECT_EQ(bar.prev_button()->left_inset(), 0);
  EXPECT_EQ(bar.GetLayoutSize(), 16);
  EXPECT_EQ(bar.GetPreferredSize(), QSize(10, 32));

  const int failures = logging::GetCheckFailureCount();
  QImage other = SolidFrames(4, 20, 20);
  bar.SetPartImage(ExtensiveScrollBar::TRACK_PART, &other);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures);
  bar.SetPartImage(ExtensiveScrollBar::PART_COUNT, &other);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 1);
  EXPECT_EQ(bar.prev_button()->image(), strip);
}

// Without arrows the track is the full 100 pixels, and 50 of 100 visible makes the thumb 50 long,
// at y 0 to 49. So y 99 shows the track and y 5 the thumb. The thumb's state picks the frame:
// normal 0, hot 1, pushed 2.
TEST(ExtensiveScrollBarPaint, TrackAndThumbFrames) {
  ExtensiveScrollBar bar(TestTheme(), false);
  bar.SetArrowButtonsShown(false);
  bar.SetTrackImage(SolidFrames(1, 10, 20));  // caps of 8 and 8
  bar.SetThumbImage(SolidFrames(4, 10, 20), 2, 2);
  bar.resize(10, 100);
  bar.Layout();
  bar.Update(50, 100, 0);
  QImage image = Render(&bar);
  EXPECT_EQ(Opaque(image.pixel(5, 99)), FrameColor(0)) << "track";
  EXPECT_EQ(Opaque(image.pixel(5, 5)), FrameColor(0)) << "thumb, normal frame";
  bar.thumb()->SetState(ExtensiveScrollBarThumb::STATE_HOT);
  EXPECT_EQ(Opaque(Render(&bar).pixel(5, 5)), FrameColor(1));
  bar.thumb()->SetState(ExtensiveScrollBarThumb::STATE_PUSHED);
  // At y 40 the point lies beyond the image's own 20 pixels, so this also shows that the thumb is
  // stretched to its computed length.
  EXPECT_EQ(Opaque(Render(&bar).pixel(5, 40)), FrameColor(2));
}

// Keeps each reported value in order, so a test can detect missing, repeated or unwanted
// notifications.
class RecordingRangeListener : public RangeScrollBarListener {
 public:
  void OnRangeValueChanged(RangeScrollBar* sender, int value) override { values.push_back(value); }
  std::vector<int> values;
};

// The slider has a thumb of fixed size and no arrows, and its positions count steps of the range,
// not pixels of content. Values set by code stay silent; those set by dragging or scrolling reach
// the listener.
TEST(RangeScrollBar, SliderOverARange) {
  RecordingRangeListener listener;
  RangeScrollBar bar(TestTheme(), true, &listener);
  BrindleThemeProvider* theme = &TestTheme();
  EXPECT_EQ(bar.thumb_image(), *theme->GetBitmapNamed(6234));
  EXPECT_EQ(bar.track_image(), *theme->GetBitmapNamed(6233));
  EXPECT_FALSE(bar.arrow_buttons_shown());
  EXPECT_TRUE(bar.fixed_thumb_size());
  // No controller was set here, so the slider has to supply one itself.
  EXPECT_EQ(bar.GetController() != nullptr, true);
  const QSize thumb = bar.thumb()->GetPreferredSize();
  EXPECT_EQ(bar.GetPreferredSize(),
            QSize(std::max(theme->GetBitmapNamed(6233)->width(), thumb.width()),
                  std::max(theme->GetBitmapNamed(6233)->height(), thumb.height())));

  // Makes the bar exactly 100 pixels longer than the thumb, so the thumb's travel is 100 whatever
  // the theme image's width. Value 5 of 9 then lies at 500 / 9 = 55.
  bar.resize(100 + thumb.width(), bar.GetPreferredSize().height());
  bar.Layout();
  EXPECT_EQ(bar.GetTrackBounds().x(), 0);
  EXPECT_EQ(bar.GetTrackSize(), 100 + thumb.width());
  bar.SetRange(0, 9);
  EXPECT_EQ(bar.GetMaxPosition(), 9);
  EXPECT_EQ(bar.thumb()->GetLength(), thumb.width());

  // SetValue moves the thumb without telling the listener.
  bar.SetValue(5);
  EXPECT_EQ(bar.GetValue(), 5);
  EXPECT_EQ(bar.thumb()->x(), 5 * 100 / 9);
  EXPECT_TRUE(listener.values.empty());
  // The same range again changes nothing.
  bar.SetRange(0, 9);
  // Repeating the current range must not reset the value to the minimum, as a changed range does.
  EXPECT_EQ(bar.GetValue(), 5);

  // Arrow and page keys do not move it.
  for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown}) {
    QKeyEvent event = KeyEvent(key);
    bar.OnKeyPressed(&event);
  }
  EXPECT_EQ(bar.GetValue(), 5);
  EXPECT_TRUE(listener.values.empty());

  // Dragging from 0 to the end reports every value once, in order.
  bar.SetValue(0);
  ExtensiveScrollBarThumb* handle = bar.thumb();
  Press(handle, QPoint(3, 3));
  // Subtracting the thumb's current x turns a point in the bar into one relative to the moving
  // thumb; the 3 is the grab point. The thumb start thus goes from 0 to 100 pixel by pixel, and
  // several pixels share a value, so a report is due only when the value changes.
  for (int x = 0; x <= 100; ++x) Move(handle, QPoint(x + 3 - handle->x(), 3), Qt::LeftButton);
  Release(handle, QPoint(3, 3));
  EXPECT_EQ(listener.values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(bar.GetValue(), 9);

  // A new range starts at its minimum.
  listener.values.clear();
  bar.SetRange(10, 19);
  // The old value was 9, below the new range. The move to 10 is not reported: the list checked
  // below holds only the 19 from the scroll.
  EXPECT_EQ(bar.GetValue(), 10);
  bar.ScrollByAmount(ExtensiveScrollBar::SCROLL_END);
  // The listener gets the value within the range, 19, and not the distance from the minimum, 9.
  EXPECT_EQ(listener.values, (std::vector<int>{19}));
}

// A vertical slider uses the same thumb and track images as the ordinary vertical bar, and its
// listener may be null.
TEST(RangeScrollBar, VerticalImages) {
  RangeScrollBar bar(TestTheme(), false, nullptr);
  BrindleThemeProvider* theme = &TestTheme();
  EXPECT_EQ(bar.thumb_image(), *theme->GetBitmapNamed(6247));
  EXPECT_EQ(bar.track_image(), *theme->GetBitmapNamed(6244));
  bar.resize(12, 100);
  bar.Layout();
  bar.SetRange(0, 3);
  bar.ScrollByAmount(ExtensiveScrollBar::SCROLL_END);  // no listener: no crash
  EXPECT_EQ(bar.GetValue(), 3);
}

}  // namespace
