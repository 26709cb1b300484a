/*
 * Checks BitmapCheckBox and BitmapRadioButton by sending them mouse and key input and by calling
 * SetChecked, then reading the status, the listener's record and painted pixels. Their image strip
 * holds four button-state frames for each status, so a frame's index is status * 4 + state. Input
 * that changes a status tells the listener, while SetChecked changes it silently. Radios that
 * share a non-zero group uncheck one another. Both fixtures place the controls in a parent window,
 * which the group tests depend on for siblings.
 */
#include "brindle/gui/controls/bitmap_check_box.h"

#include <QFontMetrics>
#include <QTest>

#include "base/logging.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

class CheckBoxTest : public testing::Test {
 protected:
  CheckBoxTest() : box_(TestTheme(), &listener_, &window_) {
    window_.resize(200, 100);
    box_.setGeometry(10, 10, 60, 20);
    window_.show();
  }
  RecordingButtonListener listener_;
  QWidget window_;
  // Declared last on purpose of lifetime: the listener and window exist before the box receives
  // their addresses, and the box is destroyed first. It thereby leaves its parent's child list
  // before window_ goes, which would otherwise try to delete this member.
  BitmapCheckBox box_;
};

TEST_F(CheckBoxTest, StartsUncheckedWithTheDefaultFrames) {
  EXPECT_EQ(box_.status(), 0);
  EXPECT_EQ(box_.status_count(), 2);
  const QImage* strip = TestTheme().GetBitmapNamed(6029);
  // Two statuses of four states each make eight frames.
  const int fw = strip->width() / 8;
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(box_.check_frame(i), strip->copy(i * fw, 0, fw, strip->height())) << i;
  // An index one past the last frame gives a null image.
  EXPECT_TRUE(box_.check_frame(8).isNull());
}

TEST_F(CheckBoxTest, ClicksCycleTheStatusAndNotify) {
  // With two statuses each click adds one and wraps round: 0, 1, 0, 1, 0.
  const int expected[] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    QTest::mouseClick(&box_, Qt::LeftButton);
    EXPECT_EQ(box_.status(), expected[i]) << i;
    EXPECT_EQ(listener_.pressed.size(), static_cast<size_t>(i + 1));
  }
  // After a release inside the box the pointer is still over it, so it is hot rather than normal.
  EXPECT_EQ(box_.state(), BitmapButton::BS_HOT);
}

TEST_F(CheckBoxTest, ReleaseOutsideDoesNothing) {
  QTest::mousePress(&box_, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(box_.state(), BitmapButton::BS_PUSHED);
  // The point is in the box's own coordinates, and the box is only 60 x 20, so this release lies
  // outside it. The press is dropped, and the box must not stay pushed.
  QTest::mouseRelease(&box_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
  EXPECT_EQ(box_.status(), 0);
  EXPECT_TRUE(listener_.pressed.empty());
  EXPECT_EQ(box_.state(), BitmapButton::BS_NORMAL);
}

TEST_F(CheckBoxTest, KeyRules) {
  box_.setFocus();
  // Space: pushed on press, advances and notifies on release.
  QTest::keyPress(&box_, Qt::Key_Space);
  EXPECT_EQ(box_.state(), BitmapButton::BS_PUSHED);
  EXPECT_EQ(box_.status(), 0);
  QTest::keyRelease(&box_, Qt::Key_Space);
  EXPECT_EQ(box_.status(), 1);
  EXPECT_EQ(listener_.pressed.size(), 1u);
  // Return advances and notifies at once.
  QTest::keyClick(&box_, Qt::Key_Return);
  EXPECT_EQ(box_.status(), 0);
  EXPECT_EQ(listener_.pressed.size(), 2u);
  // Other keys do nothing.
  QTest::keyClick(&box_, Qt::Key_A);
  EXPECT_EQ(box_.status(), 0);
  EXPECT_EQ(listener_.pressed.size(), 2u);
}

TEST_F(CheckBoxTest, DisabledIgnoresInput) {
  box_.setEnabled(false);
  QTest::mouseClick(&box_, Qt::LeftButton);
  QTest::keyClick(&box_, Qt::Key_Return);
  EXPECT_EQ(box_.status(), 0);
  EXPECT_TRUE(listener_.pressed.empty());
}

TEST_F(CheckBoxTest, SetCheckedDoesNotNotify) {
  box_.SetChecked(true);
  EXPECT_EQ(box_.status(), 1);
  EXPECT_TRUE(box_.checked());
  // Setting the same value again must not act as a toggle.
  box_.SetChecked(true);
  EXPECT_EQ(box_.status(), 1);
  box_.SetChecked(false);
  EXPECT_EQ(box_.status(), 0);
  EXPECT_TRUE(listener_.pressed.empty());
}

TEST_F(CheckBoxTest, SetImagesCutsStatusFrames) {
  QImage strip = SolidFrames(8, 10, 10);
  // 80 pixels over 2 * 4 frames gives frames 10 pixels wide.
  box_.SetImages(&strip, 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(box_.check_frame(i).pixel(0, 0), FrameColor(i));
  QImage one = SolidFrames(4, 10, 10);
  box_.SetImages(&one, 1);
  EXPECT_EQ(box_.status_count(), 1);
  // The new strip has frames 0 to 3 only; frame 4 of the earlier strip must not linger.
  EXPECT_TRUE(box_.check_frame(4).isNull());
  // With one status a click stays at 0.
  QTest::mouseClick(&box_, Qt::LeftButton);
  EXPECT_EQ(box_.status(), 0);

  const int failures = logging::GetCheckFailureCount();
  // Three statuses need twelve frames, and 80 pixels do not divide evenly by 12.
  box_.SetImages(&strip, 3);
  box_.SetImages(nullptr, 2);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 2);
  // After refused images no statuses are left. BitmapButton::SetImage differs here, as it keeps
  // the old strip.
  EXPECT_EQ(box_.status_count(), 0);
}

TEST_F(CheckBoxTest, PaintsTheStatusFrameCentredOrAtTheLeft) {
  QImage strip = SolidFrames(8, 10, 10);
  box_.SetImages(&strip, 2);
  box_.SetChecked(true);
  QImage image = Render(&box_);
  // Centred: x = (60 - 10) / 2 = 25; frame 4 (checked, normal).
  EXPECT_EQ(Opaque(image.pixel(26, 10)), FrameColor(4));
  EXPECT_EQ(qAlpha(image.pixel(6, 10)), 0);
  // Pixel (6, 10) was transparent while the frame was centred; left-aligned, the frame now covers
  // it.
  box_.set_left_aligned(true);
  image = Render(&box_);
  EXPECT_EQ(Opaque(image.pixel(6, 10)), FrameColor(4));
  box_.setEnabled(false);
  // Checked and disabled is 1 * 4 + 3 = 7.
  EXPECT_EQ(Opaque(Render(&box_).pixel(6, 10)), FrameColor(7));
}

TEST_F(CheckBoxTest, ContentSizeAddsTheAllowanceOnlyWithAStrip) {
  QFont font = TestTheme().GetDefaultFont();
  const QString text = QStringLiteral("记住密码");
  const int tw = QFontMetrics(font).horizontalAdvance(text);
  QImage frames = SolidFrames(8, 14, 14);
  box_.SetImages(&frames, 2);
  box_.SetFont(font);
  box_.SetText(text);
  // Without a background strip the width is one 14-pixel frame, a gap of 5 and the text.
  EXPECT_EQ(box_.sizeHint().width(), 14 + 5 + tw);
  QImage strip = SolidFrames(4, 20, 30);
  box_.SetImage(&strip, 4, 8, 8);
  // A background strip adds 21 to the width. The strip's 30 pixels now set the height, being
  // taller than the 14-pixel frame.
  EXPECT_EQ(box_.sizeHint(), QSize(21 + 14 + 5 + tw, 30));
}

// Three radios form group 7, and a fourth, checked from the start, sits alone in group 8 to show
// that other groups are not touched.
class RadioTest : public testing::Test {
 protected:
  RadioTest() {
    window_.resize(300, 100);
    for (int i = 0; i < 3; ++i) {
      radios_[i] = new BitmapRadioButton(TestTheme(), &listener_, &window_);
      radios_[i]->setGeometry(10 + i * 60, 10, 40, 20);
      radios_[i]->set_group(7);
    }
    other_ = new BitmapRadioButton(TestTheme(), &listener_, &window_);
    other_->setGeometry(200, 50, 40, 20);
    other_->set_group(8);
    other_->SetChecked(true);
    window_.show();
  }
  RecordingButtonListener listener_;
  // Owns the radios, which are plain pointers below: as their Qt parent it deletes them. It is
  // declared after the listener, so they are gone before the listener is.
  QWidget window_;
  BitmapRadioButton* radios_[3];
  BitmapRadioButton* other_;
};

TEST_F(RadioTest, UsesTheRadioFrames) {
  const QImage* strip = TestTheme().GetBitmapNamed(6031);
  EXPECT_EQ(radios_[0]->check_frame(0), strip->copy(0, 0, strip->width() / 8, strip->height()));
}

TEST_F(RadioTest, CheckingOneUnchecksTheGroup) {
  QTest::mouseClick(radios_[0], Qt::LeftButton);
  EXPECT_EQ(radios_[0]->status(), 1);
  QTest::mouseClick(radios_[2], Qt::LeftButton);
  EXPECT_EQ(radios_[0]->status(), 0);
  EXPECT_EQ(radios_[2]->status(), 1);
  EXPECT_EQ(other_->status(), 1) << "another group is left alone";
  // One notice per click; the radio that gets unchecked sends none.
  EXPECT_EQ(listener_.pressed.size(), 2u);
}

TEST_F(RadioTest, ClickingACheckedRadioDoesNotNotifyAgain) {
  QTest::mouseClick(radios_[1], Qt::LeftButton);
  QTest::mouseClick(radios_[1], Qt::LeftButton);
  EXPECT_EQ(radios_[1]->status(), 1);
  EXPECT_EQ(listener_.pressed.size(), 1u);
}

TEST_F(RadioTest, SetCheckedUnchecksTheGroupWithoutNotifying) {
  radios_[0]->SetChecked(true);
  radios_[1]->SetChecked(true);
  EXPECT_EQ(radios_[0]->status(), 0);
  EXPECT_EQ(radios_[1]->status(), 1);
  EXPECT_TRUE(listener_.pressed.empty());
}

TEST_F(RadioTest, KeysCheckButNeverUncheck) {
  radios_[0]->SetChecked(true);
  radios_[2]->setFocus();
  QTest::keyClick(radios_[2], Qt::Key_Space);
  EXPECT_EQ(radios_[2]->status(), 1);
  EXPECT_EQ(radios_[0]->status(), 0);
  QTest::keyClick(radios_[2], Qt::Key_Return);
  EXPECT_EQ(radios_[2]->status(), 1);
  // Only Space counts: SetChecked is silent, and Return meets a radio that is already checked.
  EXPECT_EQ(listener_.pressed.size(), 1u);
}

TEST_F(RadioTest, GroupZeroIsNoGroup) {
  radios_[0]->set_group(0);
  radios_[1]->set_group(0);
  radios_[0]->SetChecked(true);
  radios_[1]->SetChecked(true);
  // Both stay checked, since radios with group 0 are not tied to each other.
  EXPECT_EQ(radios_[0]->status(), 1);
  EXPECT_EQ(radios_[1]->status(), 1);
}

}  // namespace
