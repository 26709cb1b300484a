/*
 * Checks BitmapButton through its getters, its sizeHint and the pixels it paints. SolidFrames
 * gives every frame of a strip its own colour, so one pixel of a Render result tells which frame
 * was drawn and where. A strip holds equally wide frames side by side; the button's state picks
 * the frame. Refused images show up as a rise in the check failure count, which is compared with a
 * reading taken just before the bad calls. Clicks and keys go in through QTest and come out in a
 * RecordingButtonListener.
 */
#include "brindle/gui/controls/bitmap_button.h"

#include <QFontMetrics>
#include <QTest>

#include "base/logging.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

TEST(BitmapButton, ThemeImagesPickTheStrip) {
  BrindleThemeProvider* theme = &TestTheme();
  BitmapButton by_default(TestTheme(), nullptr, kButtonDefault);
  EXPECT_EQ(by_default.image(), *theme->GetBitmapNamed(6027));
  EXPECT_EQ(by_default.state_count(), 4);
  EXPECT_EQ(by_default.left_inset(), 8);
  EXPECT_EQ(by_default.right_inset(), 8);

  // kNoThemeImage leaves the button without a strip, so later tests can start from it and supply
  // images of their own.
  BitmapButton none(TestTheme(), nullptr, kNoThemeImage);
  EXPECT_TRUE(none.image().isNull());

  BitmapButton themed(TestTheme(), nullptr, kDialogButton);
  EXPECT_EQ(themed.image(), *theme->GetBitmapNamed(6313));
  // The strip is one row of four frames, so the preferred width is a quarter of the bitmap's width
  // while the height is all of it.
  EXPECT_EQ(themed.sizeHint(),
            QSize(theme->GetBitmapNamed(6313)->width() / 4, theme->GetBitmapNamed(6313)->height()));

  // The strip takes the constant's frames and side insets.
  BitmapButton search(TestTheme(), nullptr, kSearchButton);
  EXPECT_EQ(search.state_count(), kSearchButton.frames);
  EXPECT_EQ(search.left_inset(), 6);
  EXPECT_EQ(search.right_inset(), 6);

  const int failures = logging::GetCheckFailureCount();
  // No bitmap is expected under this id: the constructor logs one check failure and leaves a
  // button with a null image.
  BitmapButton missing(TestTheme(), nullptr, ThemeImage{5999, 4, QMargins(8, 0, 8, 0)});
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 1);
  EXPECT_TRUE(missing.image().isNull());
}

// The frame painted for each state.
TEST(BitmapButton, StateSelectsTheFrame) {
  struct Case {
    BitmapButton::ButtonState state;
    int frame;
  } cases[] = {{BitmapButton::BS_NORMAL, 0},
               {BitmapButton::BS_HOT, 1},
               {BitmapButton::BS_PUSHED, 2},
               {BitmapButton::BS_DISABLED, 3}};
  // Four frames of 10 x 12 make a strip of 40 x 12.
  QImage strip = SolidFrames(4, 10, 12);
  for (const Case& c : cases) {
    BitmapButton button(TestTheme(), nullptr, kNoThemeImage);
    button.SetImage(&strip, 4, 2, 2);
    // The 10-pixel frame has to fill 40 pixels. With caps of 2, the probes below hit the left cap
    // (0), the stretched middle (5 and 20) and the right cap (39).
    button.resize(40, 12);
    // The disabled state is reached through Qt's enabled flag rather than SetState, and state()
    // has to report it.
    if (c.state == BitmapButton::BS_DISABLED)
      button.setEnabled(false);
    else
      button.SetState(c.state);
    EXPECT_EQ(button.state(), c.state);
    QImage image = Render(&button);
    for (int x : {0, 5, 20, 39})
      EXPECT_EQ(Opaque(image.pixel(x, 6)), FrameColor(c.frame))
          << "state " << c.state << " x " << x;
  }
}

TEST(BitmapButton, OneStateStripServesEveryState) {
  QImage strip = SolidFrames(1, 10, 10);
  BitmapButton button(TestTheme(), nullptr, kNoThemeImage);
  button.SetImage(&strip, 1, 0, 0);
  button.resize(10, 10);
  // Disabled would pick frame 3, but this strip has a single frame, so frame 0 is painted instead.
  button.setEnabled(false);
  EXPECT_EQ(Opaque(Render(&button).pixel(5, 5)), FrameColor(0));
}

TEST(BitmapButton, CapsAsWideAsTheFrameDrawItUnscaledAtTheLeft) {
  QImage strip = SolidFrames(4, 10, 10);
  BitmapButton button(TestTheme(), nullptr, kNoThemeImage);
  // The caps add up to the whole frame, 5 + 5 = 10, which leaves no middle column to stretch. The
  // frame is then drawn once at its own size: pixel 9 is its last column, and 10 to 29 stay
  // transparent.
  button.SetImage(&strip, 4, 5, 5);
  button.resize(30, 10);
  QImage image = Render(&button);
  EXPECT_EQ(Opaque(image.pixel(9, 5)), FrameColor(0));
  EXPECT_EQ(qAlpha(image.pixel(10, 5)), 0);
  EXPECT_EQ(qAlpha(image.pixel(29, 5)), 0);
}

TEST(BitmapButton, BadImagesAreLoggedAndChangeNothing) {
  QImage strip = SolidFrames(4, 10, 10);
  BitmapButton button(TestTheme(), nullptr, kNoThemeImage);
  button.SetImage(&strip, 4, 2, 2);
  int failures = logging::GetCheckFailureCount();
  // Each of the four bad calls must add one failure: a null pointer, an empty image, no states,
  // and five states. Five is refused although the 40-pixel strip would divide evenly into frames
  // of 8.
  button.SetImage(nullptr, 4, 1, 1);
  QImage empty;
  button.SetImage(&empty, 4, 1, 1);
  button.SetImage(&strip, 0, 1, 1);
  button.SetImage(&strip, 5, 1, 1);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 4);
  // A refused call leaves the earlier strip and its insets of 2 in force; the 1 passed with the
  // bad images is not taken over.
  EXPECT_EQ(button.image(), strip);
  EXPECT_EQ(button.left_inset(), 2);
}

TEST(BitmapButton, IconsAreCutIntoFrames) {
  QImage icons = SolidFrames(2, 6, 6);
  BitmapButton button(TestTheme(), nullptr, kNoThemeImage);
  // The 12 x 6 image is cut into two icons of 6 x 6.
  button.SetIcon(&icons, 2);
  EXPECT_EQ(button.icon_count(), 2);
  EXPECT_EQ(button.icon(0).size(), QSize(6, 6));
  // Pixel (10, 5) is the middle of this 20 x 10 button and has to fall on the icon.
  button.resize(20, 10);
  // The second frame shows while disabled.
  EXPECT_EQ(Opaque(Render(&button).pixel(10, 5)), FrameColor(0));
  button.setEnabled(false);
  EXPECT_EQ(Opaque(Render(&button).pixel(10, 5)), FrameColor(1));

  // Four frames: one per state.
  QImage per_state = SolidFrames(4, 6, 6);
  // The button must be enabled again first, or the disabled frame would show instead of the pushed
  // one.
  button.setEnabled(true);
  button.SetIcon(&per_state, 4);
  button.SetState(BitmapButton::BS_PUSHED);
  EXPECT_EQ(Opaque(Render(&button).pixel(10, 5)), FrameColor(2));

  int failures = logging::GetCheckFailureCount();
  // A null icon is logged and also drops the current icons, unlike SetImage, which keeps the old
  // strip.
  button.SetIcon(nullptr, 2);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 1);
  EXPECT_EQ(button.icon_count(), 0);
  // Three frames are refused even though 12 pixels divide evenly by 3.
  button.SetIcon(&icons, 3);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 2);
}

TEST(BitmapButton, PreferredSizes) {
  QFont font = TestTheme().GetDefaultFont();
  QFontMetrics metrics(font);
  const QString text = QStringLiteral("确定");
  // Measured with the same font the buttons get, so the expected sizes hold whatever the font's
  // real metrics are.
  const int tw = metrics.horizontalAdvance(text);

  // Text only: text + 21 by the font height.
  BitmapButton text_only(TestTheme(), nullptr, kNoThemeImage);
  text_only.SetFont(font);
  text_only.SetText(text);
  EXPECT_EQ(text_only.sizeHint(), QSize(tw + 21, metrics.height()));

  // Icon and text: icon + 5 + text + 21, as tall as the tallest part.
  QImage icon = SolidFrames(1, 16, 40);
  BitmapButton icon_text(TestTheme(), nullptr, kNoThemeImage);
  icon_text.SetFont(font);
  icon_text.SetText(text);
  icon_text.SetIcon(&icon, 1);
  EXPECT_EQ(icon_text.sizeHint(), QSize(16 + 5 + tw + 21, 40));

  // A wider frame wins.
  QImage wide = SolidFrames(4, 300, 22);
  // The frame's 300 pixels exceed the content's width, but its height of 22 does not beat the
  // 40-pixel icon. Width and height are each maximised on their own.
  icon_text.SetImage(&wide, 4, 8, 8);
  EXPECT_EQ(icon_text.sizeHint(), QSize(300, 40));

  // Nothing at all: the frame width (0).
  BitmapButton empty(TestTheme(), nullptr, kNoThemeImage);
  EXPECT_EQ(empty.sizeHint(), QSize(0, 0));

  // A fixed default size holds whatever the content.
  icon_text.SetDefaultSize(QSize(50, 24), true);
  EXPECT_EQ(icon_text.sizeHint(), QSize(50, 24));
  // A much longer text must not widen the hint while the default size is fixed.
  icon_text.SetText(QStringLiteral("一段很长很长的文字"));
  EXPECT_EQ(icon_text.sizeHint(), QSize(50, 24));
}

TEST(BitmapButton, TextGetsTheSimSunFontWhenNoneIsSet) {
  BitmapButton button(TestTheme(), nullptr, kNoThemeImage);
  EXPECT_EQ(button.font_ptr(), nullptr);
  button.SetText(QStringLiteral("下载"));
  // Called for its side effect, not its result: measuring text needs a font, so by now one must
  // have been filled in.
  button.sizeHint();
  ASSERT_NE(button.font_ptr(), nullptr);
  EXPECT_EQ(*button.font_ptr(), TestTheme().GetSimSunFont());
}

TEST(BitmapButton, ClickTellsTheListener) {
  RecordingButtonListener listener;
  BitmapButton button(TestTheme(), &listener, kButtonDefault);
  // The button gets a real size and is shown, so that the click, which QTest sends to the widget's
  // centre, lands on it.
  button.resize(button.sizeHint());
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_EQ(listener.pressed.size(), 1u);
  EXPECT_EQ(listener.pressed[0], &button);
  button.setFocus();
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(listener.pressed.size(), 2u);
  QTest::keyClick(&button, Qt::Key_Return);
  EXPECT_EQ(listener.pressed.size(), 3u);
  // The count is cumulative: one each from mouse, Space and Return, after which neither another
  // key nor a disabled button may raise it above 3.
  QTest::keyClick(&button, Qt::Key_A);
  EXPECT_EQ(listener.pressed.size(), 3u);
  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::keyClick(&button, Qt::Key_Return);
  EXPECT_EQ(listener.pressed.size(), 3u);
}

TEST(BitmapButton, CursorIsTheHandWhileEnabled) {
  BitmapButton button(TestTheme(), nullptr, kButtonDefault);
  EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
  button.setEnabled(false);
  EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
  button.setEnabled(true);
  // A cursor set by the caller replaces the hand of the enabled button.
  button.SetButtonCursor(QCursor(Qt::IBeamCursor));
  EXPECT_EQ(button.cursor().shape(), Qt::IBeamCursor);
}

TEST(BitmapButton, SecondConstructorTakesStripIconAndText) {
  QImage strip = SolidFrames(4, 24, 28);
  QImage icon = SolidFrames(2, 12, 12);
  // This constructor takes no frame counts, yet the two-frame icon must still come out as two
  // icons.
  BitmapButton button(TestTheme(), nullptr, &strip, &icon, QStringLiteral("上传照片"));
  EXPECT_EQ(button.image(), strip);
  EXPECT_EQ(button.icon_count(), 2);
  EXPECT_EQ(button.text(), QStringLiteral("上传照片"));
  // Colours are 0xAARRGGBB, so both defaults are opaque greys, the lighter one for disabled text.
  EXPECT_EQ(button.disabled_text_color(), 0xff787878u);
  EXPECT_EQ(button.text_color(), 0xff303030u);
}

}  // namespace
