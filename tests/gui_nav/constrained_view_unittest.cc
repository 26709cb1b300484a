/*
 * Checks how a constrained dialog is hosted over a client view: the veil over the client, the
 * centring, the focus and the ways a host closes. A test hands a FakeDialog to the stack, gets
 * back the ConstrainedView around it, and drives that host with Qt key, mouse and resize events;
 * the dialog's counters and the window's focus widget show the outcome. Closing hides a host at
 * once but leaves its deletion to the event loop, so the deferred deletes are run before pointers
 * are expected to be null.
 */
#include "brindle/gui/dialogs/constrained_view.h"

#include <memory>

#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "base/logging.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

// A dialog of a fixed size with two text fields; counts the closes it is told of.
class FakeDialog : public QWidget, public ConstrainedDialogContents {
 public:
  explicit FakeDialog(const QSize& size) : size_(size) {
    first = new QLineEdit(this);
    first->setGeometry(10, 10, 100, 20);
    second = new QLineEdit(this);
    second->setGeometry(10, 40, 100, 20);
  }
  QSize sizeHint() const override { return size_; }
  void SetConstrainedHost(ConstrainedView* h) override {
    host = h;
    ++hosts_set;
  }
  void OnConstrainedDialogClosed() override {
    ++closes;
    if (closes_out) ++*closes_out;
  }

  QLineEdit* first;
  QLineEdit* second;
  ConstrainedView* host = nullptr;
  int hosts_set = 0;
  int closes = 0;
  // Optional counter owned by the test. It outlives the dialog, so closes can still be read once
  // the dialog and its own counter are gone.
  int* closes_out = nullptr;

 private:
  QSize size_;
};

// The client view: counts the presses that reach it.
class Client : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override { ++presses; }
};

class ConstrainedViewTest : public nav_test::DialogWindowTest {
 protected:
  void SetUp() override {
    nav_test::DialogWindowTest::SetUp();
    // The field added below gives Tab somewhere to go outside the dialogs, which is what the Tab
    // test must rule out.
    press_client_ = new Client();
    // A field beneath the veils.
    (new QLineEdit(press_client_))->setGeometry(5, 5, 50, 20);
    MakeWindow(QSize(400, 300), press_client_);
  }

  QWidget* Focused() const { return window_->focusWidget(); }

  Client* press_client_ = nullptr;
};

TEST_F(ConstrainedViewTest, HostCoversTheClientAndCentresTheDialog) {
  FakeDialog* dialog = new FakeDialog(QSize(200, 100));
  ConstrainedView* host = stack_->ShowConstrainedDialog(dialog);
  EXPECT_EQ(1, dialog->hosts_set);
  EXPECT_EQ(host, dialog->host);
  EXPECT_EQ(host, dialog->parentWidget());
  EXPECT_EQ(QRect(0, 0, 400, 300), host->geometry());
  EXPECT_EQ(QRect(100, 100, 200, 100), dialog->geometry());
  EXPECT_EQ(host, Focused());

  // Resizing keeps the veil over everything and the dialog centred.
  client_->resize(801, 601);
  EXPECT_EQ(QRect(0, 0, 801, 601), host->geometry());
  // Half of the spare room, fraction dropped: (801 - 200) / 2 = 300 and (601 - 100) / 2 = 250.
  EXPECT_EQ(QRect(300, 250, 200, 100), dialog->geometry());
}

TEST_F(ConstrainedViewTest, TheVeilIsTranslucentDarkGrey) {
  ConstrainedView* host = stack_->ShowConstrainedDialog(new FakeDialog(QSize(20, 20)));
  QImage image(host->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // With no render flags neither the background nor the children are drawn, which leaves what the
  // host itself paints on the transparent image. The tolerance of 1 below allows for rounding of
  // colours stored under an alpha of 200.
  host->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  const QRgb veil = image.pixel(2, 2);
  EXPECT_EQ(200, qAlpha(veil));
  EXPECT_NEAR(0x32, qRed(veil), 1);
  EXPECT_NEAR(0x32, qGreen(veil), 1);
  EXPECT_NEAR(0x32, qBlue(veil), 1);
}

TEST_F(ConstrainedViewTest, DialogLargerThanTheClientKeepsNegativeOrigins) {
  FakeDialog* dialog = new FakeDialog(QSize(601, 500));
  stack_->ShowConstrainedDialog(dialog);
  // The spare room is negative: (400 - 601) / 2 is -100 because C++ division drops the fraction of
  // -100.5, and (300 - 500) / 2 is -100. Clamping to 0 or rounding down to -101 would fail here.
  EXPECT_EQ(QRect(-100, -100, 601, 500), dialog->geometry());
}

TEST_F(ConstrainedViewTest, FocusInsideTheDialogIsKept) {
  // A dialog that focuses its own field when shown keeps that focus.
  class SelfFocusing : public FakeDialog {
   public:
    SelfFocusing() : FakeDialog(QSize(200, 100)) {}
    void showEvent(QShowEvent*) override { second->setFocus(); }
  };
  SelfFocusing* dialog = new SelfFocusing();
  stack_->ShowConstrainedDialog(dialog);
  EXPECT_EQ(dialog->second, Focused());
}

TEST_F(ConstrainedViewTest, EscClosesFromATextField) {
  FakeDialog* dialog = new FakeDialog(QSize(200, 100));
  QPointer<ConstrainedView> host = stack_->ShowConstrainedDialog(dialog);
  QPointer<FakeDialog> contents = dialog;
  dialog->first->setFocus();
  QTest::keyClick(dialog->first, Qt::Key_Escape);
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->closing());
  EXPECT_TRUE(host->isHidden());
  EXPECT_EQ(1, dialog->closes);
  EXPECT_EQ(nullptr, stack_->top());
  // Up to here the host is closed and hidden but still exists, which is why its state and the
  // dialog's counter could be read. Deleting the host takes the dialog with it.
  nav_test::RunDeferredDeletes();
  EXPECT_FALSE(host);
  EXPECT_FALSE(contents);
}

TEST_F(ConstrainedViewTest, OnlyLeftPressesAreSwallowed) {
  FakeDialog* dialog = new FakeDialog(QSize(200, 100));
  ConstrainedView* host = stack_->ShowConstrainedDialog(dialog);
  dialog->first->setFocus();
  const QPoint veil(20, 20);  // Outside the dialog.
  // Each of these two presses passes through the host to the client and leaves the focus in the
  // field. The left click further down stops at the host, which takes the focus but does not
  // close, so the count remains 2.
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    QTest::mousePress(host, button, Qt::NoModifier, veil);
    QTest::mouseRelease(host, button, Qt::NoModifier, veil);
  }
  EXPECT_EQ(2, press_client_->presses);
  EXPECT_EQ(dialog->first, Focused());
  EXPECT_FALSE(host->closing());

  QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, veil);
  EXPECT_EQ(2, press_client_->presses);
  EXPECT_EQ(host, Focused());
  EXPECT_FALSE(host->closing());
}

TEST_F(ConstrainedViewTest, TabStaysInTheTopDialog) {
  FakeDialog* lower = new FakeDialog(QSize(300, 200));
  stack_->ShowConstrainedDialog(lower);
  FakeDialog* upper = new FakeDialog(QSize(200, 100));
  stack_->ShowConstrainedDialog(upper);
  upper->first->setFocus();
  // The two checks together force the focus to alternate: first, second, first and so on, ending
  // on second after five Tabs. The lower dialog's fields and the client's own field must be
  // skipped.
  for (int i = 0; i < 5; ++i) {
    QWidget* focused = Focused();
    QTest::keyClick(focused, Qt::Key_Tab);
    EXPECT_TRUE(Focused() == upper->first || Focused() == upper->second);
    EXPECT_NE(focused, Focused());
  }
  QTest::keyClick(Focused(), Qt::Key_Backtab);
  EXPECT_TRUE(Focused() == upper->first || Focused() == upper->second);
}

TEST_F(ConstrainedViewTest, HostsStackAndTheOneBeneathGetsTheFocusBack) {
  FakeDialog* lower = new FakeDialog(QSize(300, 200));
  ConstrainedView* lower_host = stack_->ShowConstrainedDialog(lower);
  lower->second->setFocus();
  FakeDialog* upper = new FakeDialog(QSize(200, 100));
  ConstrainedView* upper_host = stack_->ShowConstrainedDialog(upper);
  EXPECT_EQ((std::vector<ConstrainedView*>{lower_host, upper_host}), stack_->hosts());
  EXPECT_EQ(upper_host, stack_->top());
  EXPECT_EQ(upper_host, Focused());
  // The newest is on top: a press in its dialog's area reaches it.
  EXPECT_TRUE(upper_host->isAncestorOf(client_->childAt(200, 150)));

  // Esc closes the top one only; the lower one gets its focus back.
  QTest::keyClick(upper_host, Qt::Key_Escape);
  EXPECT_EQ(1, upper->closes);
  EXPECT_EQ(0, lower->closes);
  EXPECT_EQ(lower_host, stack_->top());
  EXPECT_EQ(lower->second, Focused());
  nav_test::RunDeferredDeletes();

  // Closing a host beneath by its own pointer leaves the top one and its focus.
  FakeDialog* third = new FakeDialog(QSize(100, 50));
  ConstrainedView* third_host = stack_->ShowConstrainedDialog(third);
  third->first->setFocus();
  CloseConstrainedDialog(lower_host);
  EXPECT_EQ(1, lower->closes);
  EXPECT_EQ(0, third->closes);
  EXPECT_EQ((std::vector<ConstrainedView*>{third_host}), stack_->hosts());
  EXPECT_EQ(third->first, Focused());

  stack_->CloseConstrainedDialog();
  EXPECT_EQ(1, third->closes);
  EXPECT_EQ(nullptr, stack_->top());
  stack_->CloseConstrainedDialog();  // Nothing left: nothing happens.
}

TEST_F(ConstrainedViewTest, CloseIsOnceAndDestructionTellsNothing) {
  FakeDialog* dialog = new FakeDialog(QSize(200, 100));
  ConstrainedView* host = stack_->ShowConstrainedDialog(dialog);
  host->Close();
  // The host lives on until the deferred deletes run, so the pointer is still valid for this
  // second call, which must not tell the dialog again.
  host->Close();
  EXPECT_EQ(1, dialog->closes);

  FakeDialog* other = new FakeDialog(QSize(200, 100));
  int closes = 0;
  other->closes_out = &closes;
  QPointer<FakeDialog> alive = other;
  stack_->ShowConstrainedDialog(other);
  window_.reset();  // The window goes with its dialog.
  EXPECT_FALSE(alive);
  EXPECT_EQ(0, closes);
}

TEST_F(ConstrainedViewTest, HostWithoutContentsFailsACheck) {
  const int checks = logging::GetCheckFailureCount();
  ConstrainedView host(nullptr);
  host.resize(100, 100);
  // Layout() needs contents to place. The failed check is counted and does not end the process, so
  // the test compares the count before and after.
  host.Layout();
  EXPECT_LT(checks, logging::GetCheckFailureCount());
}

}  // namespace
