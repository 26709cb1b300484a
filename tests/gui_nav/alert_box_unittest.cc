/*
 * Checks message boxes and confirmation boxes: their size, layout, subject line, focus and, above
 * all, the answer a confirmation gives. The size and layout tests build boxes on their own, while
 * the tests of focus and closing put them on the dialog stack of a test window, which gives each
 * box a host. Confirmations report through a callback that appends to a vector, so one comparison
 * checks both the number and the value of the answers. Closing takes a host off the stack at once
 * but deletes it later, so a test has to run the deferred deletes before it can see the host gone.
 */
#include "brindle/gui/dialogs/alert_box_view.h"

#include <functional>
#include <memory>
#include <vector>

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

// Records every answer a confirmation gives.
ConfirmBoxView::Callback RecordingAnswer(std::vector<bool>* answers) {
  // Holds just the pointer, so the vector must outlive any box that may still answer.
  return [answers](bool ok) { answers->push_back(ok); };
}

const QString kTitle = QStringLiteral("Title");

class AlertBoxTest : public nav_test::DialogWindowTest {
 protected:
  void SetUp() override {
    nav_test::DialogWindowTest::SetUp();
    MakeWindow(QSize(700, 500));
  }

  // The caller does not delete the box it gets: one that nothing has closed goes with the window.
  ConfirmBoxView* ShowConfirm(const QString& text = QStringLiteral("Sure?"),
                              const QString& title = kTitle) {
    ConfirmBoxView* box = new ConfirmBoxView(TestTheme(), title, text,
                                             AlertBoxBase::kOkButton | AlertBoxBase::kCancelButton,
                                             RecordingAnswer(&answers_));
    stack_->ShowConstrainedDialog(box);
    return box;
  }

  std::vector<bool> answers_;
};

TEST(ConfirmSubjectTest, NamesOneOrTheFirstOfSeveral) {
  // No names give an empty subject, which SetSubject in turn takes as no subject line at all.
  EXPECT_EQ(QString(), ConfirmSubject({}, IDS_CONFIRM_SUBJECT_ALBUMS));
  EXPECT_EQ(QString::fromUtf8("“Trip”"),
            ConfirmSubject({QStringLiteral("Trip")}, IDS_CONFIRM_SUBJECT_ALBUMS));
  // The count covers the whole list, the named one included: three names give 3, not 2 others.
  EXPECT_EQ(QString::fromUtf8("“Trip”等3个相册"),
            ConfirmSubject({QStringLiteral("Trip"), QStringLiteral("b"), QStringLiteral("c")},
                           IDS_CONFIRM_SUBJECT_ALBUMS));
  EXPECT_EQ(QString::fromUtf8("“IMG_1.JPG”等2张照片"),
            ConfirmSubject({QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_2.JPG")},
                           IDS_CONFIRM_SUBJECT_PHOTOS));
  // A name is used as it is, "%2" and all.
  EXPECT_EQ(QString::fromUtf8("“%2 <b>”"),
            ConfirmSubject({QStringLiteral("%2 <b>")}, IDS_CONFIRM_SUBJECT_ALBUMS));
  // Putting the name in first and the count by a second arg() call would replace the "%2" inside
  // the name with the count, so both have to be filled in at one go.
  EXPECT_EQ(
      QString::fromUtf8("“%2”等2个相册"),
      ConfirmSubject({QStringLiteral("%2"), QStringLiteral("b")}, IDS_CONFIRM_SUBJECT_ALBUMS));
}

// The subject stands on a line of its own above the text, as plain text, and
// the box grows by that line; a long name is shortened in the middle.
TEST_F(AlertBoxTest, SubjectLineAboveTheText) {
  ConfirmBoxView* box = ShowConfirm(QStringLiteral("one line"));
  const QSize before = box->sizeHint();
  box->SetSubject(QString());
  EXPECT_FALSE(box->subject_label());
  EXPECT_EQ(before, box->sizeHint());
  // The tags must stay visible characters; as rich text the label would show a bold name and lose
  // them.
  box->SetSubject(QStringLiteral("\"<b>Trip</b>\""));
  ASSERT_TRUE(box->subject_label());
  EXPECT_EQ(Qt::PlainText, box->subject_label()->textFormat());
  EXPECT_EQ(QStringLiteral("\"<b>Trip</b>\""), box->subject_label()->text());
  // The subject's 28 pixels come on top of the box's least height: one line of text gives 155,
  // with the subject 183. Counted as a second line of text it would still give 155, as
  // SizeFollowsTheTextLines shows.
  EXPECT_EQ(before + QSize(0, 28), box->sizeHint());
  EXPECT_LE(box->subject_label()->geometry().bottom(), box->label()->y());
  EXPECT_EQ(QStringLiteral("one line"), box->label()->text());

  const QString long_name = QString(300, QLatin1Char('n'));
  // Setting a subject again has to reuse the line; a second label would add another 28 pixels and
  // make the height 211.
  box->SetSubject(long_name);
  EXPECT_EQ(before + QSize(0, 28), box->sizeHint()) << "one subject line, however often set";
  EXPECT_NE(long_name, box->subject_label()->text());
  // Measured with the label's own font, since a name cut by another font's widths could still run
  // over the edge.
  EXPECT_LE(
      QFontMetrics(box->subject_label()->font()).horizontalAdvance(box->subject_label()->text()),
      box->subject_label()->width());
  // The label no longer holds the full name, so the tool tip is where the user can still read it.
  EXPECT_EQ(long_name, box->subject_label()->toolTip());
}

TEST_F(AlertBoxTest, SizeFollowsTheTextLines) {
  const QFont& font = TestTheme().GetSimSunFont();
  // The heights fit 95 pixels plus 28 for each line, with a least height of 155. Two lines would
  // come to 151 and are raised to 155, three give 179 and ten give 375.
  EXPECT_EQ(QSize(370, 155), AlertBoxView::SizeForText(font, QStringLiteral("one line")));
  EXPECT_EQ(QSize(370, 155), AlertBoxView::SizeForText(font, QStringLiteral("one\ntwo")));
  EXPECT_EQ(QSize(370, 179), AlertBoxView::SizeForText(font, QStringLiteral("1\n2\n3")));
  EXPECT_EQ(QSize(370, 375),
            AlertBoxView::SizeForText(font, QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10")));
  // A line longer than 320 pixels wraps.
  const QString long_line =
      QString(200, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w "));
  // Turning every second letter into a space leaves 100 words to break between. The height is
  // compared with the least one and not with a number, as the count of wrapped lines depends on
  // the font's widths.
  EXPECT_LT(155, AlertBoxView::SizeForText(font, long_line).height());

  AlertBoxView box(TestTheme(), kTitle, QStringLiteral("one line"), AlertBoxBase::kOkButton);
  EXPECT_EQ(QSize(370, 155), box.sizeHint());
}

TEST_F(AlertBoxTest, Layout) {
  AlertBoxView message(TestTheme(), kTitle, QStringLiteral("1\n2\n3"), AlertBoxBase::kOkButton);
  message.show();
  const int w = 370;
  const int h = 179;
  // The places below are worked out from this size, so a wrong size ends the test here. With 370
  // by 179 the label gets 320 by 73 pixels at (25, 49), its width being the one at which long
  // lines wrap, and OK stands at (300, 144).
  ASSERT_EQ(QSize(w, h), message.size());
  EXPECT_EQ(QRect(25, 49, w - 50, h - 106), message.label()->geometry());
  EXPECT_EQ(QRect(w - 40, 14, 20, 20), message.close_button()->geometry());
  EXPECT_EQ(QRect(w - 70, h - 35, 50, 22), message.ok_button()->geometry());
  EXPECT_EQ(nullptr, message.cancel_button());
  EXPECT_EQ(Qt::PlainText, message.label()->textFormat());

  AlertBoxView question(TestTheme(), kTitle, QStringLiteral("x"),
                        AlertBoxBase::kOkButton | AlertBoxBase::kCancelButton);
  question.show();
  const int qh = question.height();
  // With two buttons OK moves left to x 235 and ends at 285, which leaves 15 pixels before Cancel
  // at 300, the place a lone OK has.
  EXPECT_EQ(QRect(w - 135, qh - 35, 50, 22), question.ok_button()->geometry());
  EXPECT_EQ(QRect(w - 70, qh - 35, 50, 22), question.cancel_button()->geometry());
  // OK is the one button of the three that accepts the focus, so tabbing cannot bring Return onto
  // Cancel or the close button.
  EXPECT_EQ(Qt::StrongFocus, question.ok_button()->focusPolicy());
  EXPECT_EQ(Qt::NoFocus, question.cancel_button()->focusPolicy());
  EXPECT_EQ(Qt::NoFocus, question.close_button()->focusPolicy());

  AlertBoxView cancel_only(TestTheme(), kTitle, QStringLiteral("x"), AlertBoxBase::kCancelButton);
  cancel_only.show();
  // A lone Cancel takes the right-hand place, just as a lone OK does.
  EXPECT_EQ(QRect(w - 70, cancel_only.height() - 35, 50, 22),
            cancel_only.cancel_button()->geometry());
}

TEST_F(AlertBoxTest, OkTakesTheFocusWhenShown) {
  ConfirmBoxView* box = ShowConfirm();
  // Asked of the window and not of the application, so the result does not depend on the window
  // being active.
  EXPECT_EQ(box->ok_button(), window_->focusWidget());
}

// Every way a confirmation closes answers exactly once: true only for OK.
TEST_F(AlertBoxTest, EveryWayAConfirmationClosesAnswersOnce) {
  // Each entry closes the box in one way and gives the answer expected. The functions get the
  // stack as well as the box because some ways go past the box's own buttons.
  struct Case {
    const char* name;
    std::function<void(ConfirmBoxView*, ConstrainedDialogStack*)> close;
    bool answer;
  } cases[] = {
      {"OK", [](ConfirmBoxView* box, ConstrainedDialogStack*) { box->ok_button()->click(); }, true},
      {"Cancel",
       [](ConfirmBoxView* box, ConstrainedDialogStack*) { box->cancel_button()->click(); }, false},
      {"close button",
       [](ConfirmBoxView* box, ConstrainedDialogStack*) { box->close_button()->click(); }, false},
      {"Esc",
       [](ConfirmBoxView* box, ConstrainedDialogStack*) {
         // The key goes to the button, where the focus is after showing, yet it must close the box
         // with false and not press OK.
         QTest::keyClick(box->ok_button(), Qt::Key_Escape);
       },
       false},
      {"Return on OK",
       [](ConfirmBoxView* box, ConstrainedDialogStack*) {
         QTest::keyClick(box->ok_button(), Qt::Key_Return);
       },
       true},
      {"Return elsewhere",
       [](ConfirmBoxView* box, ConstrainedDialogStack*) {
         // With the focus on the box itself no button is chosen, so Return counts as a refusal.
         box->setFocus();
         QTest::keyClick(box, Qt::Key_Return);
       },
       false},
      {"Enter elsewhere",
       [](ConfirmBoxView* box, ConstrainedDialogStack*) {
         box->setFocus();
         // The keypad's Enter has a key code of its own and must be handled like Return.
         QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
       },
       false},
      {"the top dialog closed by others",
       [](ConfirmBoxView*, ConstrainedDialogStack* stack) { stack->CloseConstrainedDialog(); },
       false},
      {"its host closed by others",
       [](ConfirmBoxView* box, ConstrainedDialogStack*) { CloseConstrainedDialog(box->host()); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers_.clear();
    ConfirmBoxView* box = ShowConfirm();
    // Turns null when the host is deleted, which tells a host that is merely closing from one that
    // is gone.
    QPointer<ConstrainedView> host = box->host();
    c.close(box, stack_);
    EXPECT_EQ(std::vector<bool>{c.answer}, answers_);
    // The host must outlive the call that closed it: the click may come from a button inside it,
    // and the checks below still use the box.
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->closing());
    // Anything more changes nothing.
    box->ButtonPressed(box->ok_button());
    box->ButtonPressed(box->cancel_button());
    host->Close();
    EXPECT_EQ(std::vector<bool>{c.answer}, answers_);
    // The stack has let go of the host although the object still exists.
    EXPECT_EQ(nullptr, stack_->top());
    nav_test::RunDeferredDeletes();
    EXPECT_FALSE(host);
  }
}

TEST_F(AlertBoxTest, ABoxDestroyedWithItsWindowDropsItsCallback) {
  auto payload = std::make_shared<int>(0);  // Its count shows the callback still alive.
  // The lambda's copy raises the count from 1 to 2, and destroying the callback brings it back to
  // 1.
  stack_->ShowConstrainedDialog(
      new ConfirmBoxView(TestTheme(), kTitle, QStringLiteral("Sure?"),
                         AlertBoxBase::kOkButton | AlertBoxBase::kCancelButton,
                         [this, p = payload](bool ok) { answers_.push_back(ok); }));
  window_.reset();
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(1, payload.use_count());  // Destroyed unrun with the box.
}

TEST_F(AlertBoxTest, ConfirmationOverADialogEscClosesTheTopOnly) {
  AlertBoxView* beneath =
      new AlertBoxView(TestTheme(), kTitle, QStringLiteral("beneath"), AlertBoxBase::kOkButton);
  ConstrainedView* beneath_host = stack_->ShowConstrainedDialog(beneath);
  ConfirmBoxView* box = ShowConfirm();
  // The upper dialog must use up the key press; passed on, it would close the one beneath too.
  QTest::keyClick(box->ok_button(), Qt::Key_Escape);
  EXPECT_EQ(std::vector<bool>{false}, answers_);
  EXPECT_EQ(beneath_host, stack_->top());
  EXPECT_FALSE(beneath_host->closing());
  // The focus has to come back to the lower box, so that the keyboard works there without a click.
  EXPECT_EQ(beneath->ok_button(), window_->focusWidget());
}

TEST_F(AlertBoxTest, AnAnswerThatShowsAnotherBoxLandsOnTop) {
  AlertBoxView* next = nullptr;
  // The callback runs inside the click that closes the first box. The new box must neither end up
  // under the old one nor be closed along with it.
  ConfirmBoxView* box = new ConfirmBoxView(
      TestTheme(), kTitle, QStringLiteral("?"),
      AlertBoxBase::kOkButton | AlertBoxBase::kCancelButton, [stack = stack_, &next](bool) {
        next =
            new AlertBoxView(TestTheme(), kTitle, QStringLiteral("next"), AlertBoxBase::kOkButton);
        stack->ShowConstrainedDialog(next);
      });
  stack_->ShowConstrainedDialog(box);
  box->ok_button()->click();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->host(), stack_->top());
  // One host is left: the answered box is off the list even though this test has run no deferred
  // deletes.
  EXPECT_EQ(1u, stack_->hosts().size());
  EXPECT_FALSE(next->host()->closing());
}

TEST_F(AlertBoxTest, RendersAsArtefacts) {
  AlertBoxView* message = new AlertBoxView(
      TestTheme(), QStringLiteral("导出相册"),
      QStringLiteral("请首先在左侧列表中选择需要导出照片的相册。"), AlertBoxBase::kOkButton);
  stack_->ShowConstrainedDialog(message);
  // These checks pass when the picture is saved; what it shows is not compared with anything here.
  EXPECT_TRUE(nav_test::SaveArtefact(message, QStringLiteral("message_box")));
  EXPECT_TRUE(nav_test::SaveArtefact(window_.get(), QStringLiteral("message_box_in_window")));
  stack_->CloseConstrainedDialog();

  ConfirmBoxView* box = ShowConfirm(QStringLiteral("当前还有上传/下载任务未完成，是否确认退出？"),
                                    QStringLiteral("退出确认"));
  EXPECT_TRUE(nav_test::SaveArtefact(box, QStringLiteral("confirmation")));
}

}  // namespace
