/*
 * Checks the program's modal dialogs and the queue that shows them one at a time. A test sets up a
 * dialog, hands it to the queue with AddDialog and then answers it by a button, a key or a direct
 * call; the answer reaches a callback that writes one line to a log, and the queue goes on to the
 * next dialog. Options, texts and look are set before AddDialog. Answered dialogs are deleted
 * later, so a test can still ask them about their state until it runs the deferred deletes.
 */
#include "brindle/gui/controls/app_modal_dialog.h"

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/ui_texts.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

// "<name>:<accepted>:<prompt>:<checked>" per answer.
AppModalDialog::ResultCallback RecordingResult(const std::string& name,
                                               std::vector<std::string>* log) {
  // The name is copied but the log is held by pointer, so the log must outlive the dialog. An
  // empty prompt leaves two colons side by side: OK on "first" without a prompt field gives
  // "first:ok::unchecked".
  return [name, log](bool accepted, const QString& prompt, bool checked) {
    log->push_back(name + ":" + (accepted ? "ok" : "cancel") + ":" + prompt.toStdString() + ":" +
                   (checked ? "checked" : "unchecked"));
  };
}

class AppModalDialogTest : public gui_test::QtLoopTest {
 protected:
  // The first pass lets answered dialogs go while the queue still exists; the last one takes care
  // of deletions put off during the base class's own tear-down.
  void TearDown() override {
    nav_test::RunDeferredDeletes();
    gui_test::QtLoopTest::TearDown();  // The queue deletes what is still open.
    nav_test::RunDeferredDeletes();
  }

  // The dialog stays hidden until it is given to the queue, and the tests do not delete it
  // themselves. The options are bits: 1 gives OK, 2 gives Cancel, 3 gives both. The message is
  // "message " and the name, which CtrlCCopiesTheMessage relies on.
  AppModalDialog* NewDialog(const std::string& name, QWidget* owner = nullptr, int options = 1) {
    AppModalDialog* dialog = new AppModalDialog(owner, QString::fromStdString(name),
                                                QStringLiteral("message ") + name.c_str());
    dialog->set_options(options);
    dialog->SetResultCallback(RecordingResult(name, &log_));
    return dialog;
  }

  AppModalDialogQueue* queue() { return root()->dialogs(); }

  std::vector<std::string> log_;
};

TEST_F(AppModalDialogTest, DialogsShowOneAfterAnother) {
  AppModalDialog* first = NewDialog("first");
  AppModalDialog* second = NewDialog("second");
  queue()->AddDialog(first);
  queue()->AddDialog(second);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(first, queue()->active_dialog());

  // Taken before the click so that the deletion can be seen later without touching the dead
  // object.
  QPointer<AppModalDialog> first_alive = first;
  // Everything up to showing the second dialog happens inside this click. The first one must
  // survive it, since its own button is still handling the click and the test asks for its
  // visibility afterwards.
  first->ok_button()->click();
  EXPECT_EQ(std::vector<std::string>{"first:ok::unchecked"}, log_);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(second, queue()->active_dialog());
  nav_test::RunDeferredDeletes();
  EXPECT_FALSE(first_alive);

  second->ok_button()->click();
  // With nothing left waiting the queue must drop its pointer and not keep the last dialog as the
  // active one.
  EXPECT_EQ(nullptr, queue()->active_dialog());
}

TEST_F(AppModalDialogTest, TheCloseControlCountsAsCancel) {
  AppModalDialog* first =
      NewDialog("first", nullptr, AppModalDialog::kOkButton | AppModalDialog::kCancelButton);
  AppModalDialog* second = NewDialog("second");
  queue()->AddDialog(first);
  queue()->AddDialog(second);
  // Closing the window presses no button, yet it must answer as Cancel and let the queue go on, or
  // the second dialog would wait for good.
  first->close();
  EXPECT_EQ(std::vector<std::string>{"first:cancel::unchecked"}, log_);
  EXPECT_TRUE(second->isVisible());
  // This dialog has just an OK button, and Esc still answers with cancel: the answer does not need
  // a Cancel button to exist.
  QTest::keyClick(second, Qt::Key_Escape);
  EXPECT_EQ((std::vector<std::string>{"first:cancel::unchecked", "second:cancel::unchecked"}),
            log_);
}

TEST_F(AppModalDialogTest, AnAnswerIsGivenOnce) {
  AppModalDialog* dialog = NewDialog("one");
  queue()->AddDialog(dialog);
  dialog->ok_button()->click();
  // The dialog still exists here because no deferred deletes have run. Each of these three calls
  // would add a line to the log if the dialog did not remember that it has answered.
  dialog->reject();
  dialog->accept();
  dialog->close();
  EXPECT_EQ(std::vector<std::string>{"one:ok::unchecked"}, log_);
  EXPECT_TRUE(dialog->closed());
}

TEST_F(AppModalDialogTest, ButtonsAndDefaults) {
  // OK is the default button whenever it is there, and Cancel takes that part when it stands
  // alone. Options 0 and 8 give neither button.
  struct Case {
    int options;
    bool ok;
    bool cancel;
    bool ok_default;
    bool cancel_default;
  } cases[] = {
      {0, false, false, false, false}, {8, false, false, false, false},
      {1, true, false, true, false},   {2, false, true, false, true},
      {3, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    AppModalDialog* dialog = NewDialog("d", nullptr, c.options);
    queue()->AddDialog(dialog);
    // A button that was not asked for is reported as null, which is why its text and default state
    // are looked at under a condition.
    EXPECT_EQ(c.ok, dialog->ok_button() != nullptr);
    EXPECT_EQ(c.cancel, dialog->cancel_button() != nullptr);
    if (dialog->ok_button()) {
      EXPECT_EQ(c.ok_default, dialog->ok_button()->isDefault());
      EXPECT_EQ(UiText(IDS_APP_MODAL_OK), dialog->ok_button()->text());
    }
    if (dialog->cancel_button()) {
      EXPECT_EQ(c.cancel_default, dialog->cancel_button()->isDefault());
      EXPECT_EQ(UiText(IDS_APP_MODAL_CANCEL), dialog->cancel_button()->text());
    }
    // Works for the dialogs without buttons too. A dialog left open would keep the next case's one
    // waiting in the queue.
    dialog->reject();
    nav_test::RunDeferredDeletes();
  }
}

TEST_F(AppModalDialogTest, PromptAndCheckBox) {
  AppModalDialog* dialog =
      NewDialog("p", nullptr, AppModalDialog::kOkButton | AppModalDialog::kPromptField);
  dialog->set_default_prompt(QStringLiteral("typed"));
  dialog->SetCheckBoxLabel(QStringLiteral("again"));
  queue()->AddDialog(dialog);
  ASSERT_TRUE(dialog->prompt_field());
  ASSERT_TRUE(dialog->check_box());
  // With a prompt field the focus starts there and not on OK, so the user can type at once.
  EXPECT_EQ(dialog->prompt_field(), dialog->focusWidget());
  EXPECT_EQ(Qt::PlainText, dialog->message_label()->textFormat());
  // The answer must carry what the field holds when OK is pressed: "changed", not the default
  // "typed".
  dialog->prompt_field()->setText(QStringLiteral("changed"));
  dialog->check_box()->setChecked(true);
  dialog->ok_button()->click();
  EXPECT_EQ(std::vector<std::string>{"p:ok:changed:checked"}, log_);
}

TEST_F(AppModalDialogTest, ModalOnlyWithAnOwner) {
  QWidget owner;
  owner.show();
  AppModalDialog* owned = NewDialog("owned", &owner);
  queue()->AddDialog(owned);
  // Window modality blocks the owner's window and leaves unrelated windows usable. Without an
  // owner there is no window to block, so the second dialog is not modal.
  EXPECT_EQ(Qt::WindowModal, owned->windowModality());
  EXPECT_EQ(&owner, owned->owner_window());
  // Has to be answered before the next dialog is added, or that one would wait behind it.
  owned->accept();
  AppModalDialog* free = NewDialog("free");
  queue()->AddDialog(free);
  EXPECT_EQ(Qt::NonModal, free->windowModality());
  free->accept();
}

TEST_F(AppModalDialogTest, InvalidDialogsAreDroppedUnshown) {
  AppModalDialog* first = NewDialog("first");
  AppModalDialog* invalid = NewDialog("invalid");
  AppModalDialog* last = NewDialog("last");
  // Made invalid before it is queued. The queue still takes it and sorts it out when its turn
  // comes.
  invalid->Invalidate();
  queue()->AddDialog(first);
  queue()->AddDialog(invalid);
  queue()->AddDialog(last);
  QPointer<AppModalDialog> invalid_alive = invalid;
  // One answer has to carry the queue over the invalid dialog to the last one, leaving nothing
  // waiting.
  first->accept();
  // No deferred deletes have run, so a dropped dialog is deleted on the spot, unlike one that was
  // answered.
  EXPECT_FALSE(invalid_alive);
  EXPECT_TRUE(last->isVisible());
  EXPECT_EQ(last, queue()->active_dialog());
  EXPECT_EQ(0u, queue()->waiting_count());
}

TEST_F(AppModalDialogTest, ADialogGoneWithItsOwnerLetsTheQueueGoOn) {
  // Held by a smart pointer so that the test can destroy the owner while its dialogs are still
  // queued.
  auto owner = std::make_unique<QWidget>();
  owner->show();
  AppModalDialog* owned = NewDialog("owned", owner.get());
  AppModalDialog* waiting_owned = NewDialog("waiting_owned", owner.get());
  AppModalDialog* next = NewDialog("next");
  queue()->AddDialog(owned);
  queue()->AddDialog(waiting_owned);
  queue()->AddDialog(next);
  // Takes away both the dialog on show and the one waiting behind it. The queue must hold on to
  // neither and come to the third, which has no owner.
  owner.reset();
  // Destruction is not an answer: the callbacks of the two lost dialogs are not run, not even with
  // cancel.
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(next, queue()->active_dialog());
  EXPECT_TRUE(next->isVisible());
}

TEST_F(AppModalDialogTest, CtrlCCopiesTheMessage) {
  AppModalDialog* dialog = NewDialog("copy");
  queue()->AddDialog(dialog);
  dialog->activateWindow();
  // Qt delivers shortcuts to the active window, so the key press has to wait for the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  // Rules out that the expected text was left there by something else.
  QApplication::clipboard()->clear();
  QTest::keyClick(dialog, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QStringLiteral("message copy"), QApplication::clipboard()->text());
}

}  // namespace

namespace {

// A button of the dialog's own answers as OK does and says which it was;
// OK, Cancel and the close button give their own answers, each once.
TEST_F(AppModalDialogTest, ChoiceButtonsAndOwnWords) {
  // The number 7 stands for a button the dialog's user adds: accepted is true as for OK, and
  // choice() gives back the number passed to AddChoiceButton, which tells the two apart.
  struct Case {
    const char* press;  // "ok", "cancel", "choice", "close"
    int choice;
    const char* answer;
  } cases[] = {
      {"ok", AppModalDialog::kChoiceOk, "d:ok::unchecked"},
      {"choice", 7, "d:ok::unchecked"},
      {"cancel", AppModalDialog::kChoiceCancel, "d:cancel::unchecked"},
      {"close", AppModalDialog::kChoiceCancel, "d:cancel::unchecked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    log_.clear();
    AppModalDialog* dialog = NewDialog("d", nullptr, 3);
    dialog->SetButtonTexts(QStringLiteral("use"), QStringLiteral("quit"));
    dialog->AddChoiceButton(QStringLiteral("again"), 7);
    dialog->SetLook(&TestTheme());
    queue()->AddDialog(dialog);
    // The list holds the added buttons alone; OK and Cancel are not counted.
    ASSERT_EQ(1u, dialog->choice_buttons().size());
    EXPECT_EQ(QStringLiteral("use"), dialog->ok_button()->text());
    EXPECT_EQ(QStringLiteral("quit"), dialog->cancel_button()->text());
    EXPECT_EQ(QStringLiteral("again"), dialog->choice_buttons()[0]->text());
    EXPECT_TRUE(dialog->ok_button()->isDefault());
    // The close button comes with the look; TheProgramsLookDrawsItsOwnFrame shows that a plain
    // dialog has none.
    ASSERT_TRUE(dialog->close_button());
    const std::string press = c.press;
    QAbstractButton* button = press == "ok"       ? dialog->ok_button()
                              : press == "choice" ? dialog->choice_buttons()[0]
                              : press == "cancel" ? dialog->cancel_button()
                                                  : dialog->close_button();
    button->click();
    EXPECT_TRUE(dialog->closed());
    EXPECT_EQ(c.choice, dialog->choice());
    // A second press answers nothing more.
    dialog->reject();
    EXPECT_EQ(std::vector<std::string>{c.answer}, log_);
    // The late reject() must not turn the stored choice into cancel: after the added button it
    // still has to be 7.
    EXPECT_EQ(c.choice, dialog->choice());
    nav_test::RunDeferredDeletes();
  }
}

// In the program's look the window has no frame of the platform's (the
// skin draws the title), its buttons say "确定" and "取消" as every other
// dialog's, and the band moves the window.
TEST_F(AppModalDialogTest, TheProgramsLookDrawsItsOwnFrame) {
  AppModalDialog* dialog = NewDialog("look", nullptr, 3);
  dialog->SetLook(&TestTheme());
  queue()->AddDialog(dialog);
  EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(UiText(IDS_DIALOG_OK), dialog->ok_button()->text());
  EXPECT_EQ(UiText(IDS_DIALOG_CANCEL), dialog->cancel_button()->text());
  ASSERT_TRUE(dialog->close_button());
  EXPECT_TRUE(dialog->close_button()->isVisible());
  EXPECT_GT(dialog->close_button()->x(), dialog->width() / 2) << "at the top right";
  EXPECT_LT(dialog->close_button()->y(), 39);
  // The message in the message boxes' face.
  EXPECT_EQ(TestTheme().GetSimSunFont(), dialog->message_label()->font());

  // The drag goes from (60, 20) to (90, 45), so the window has to move by 30 to the right and 25
  // down.
  const QPoint start = dialog->pos();
  QTest::mousePress(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
  // A move event changes no button but carries the left one as held, which marks it as a drag. The
  // global point is worked out before the window moves.
  QMouseEvent move(QEvent::MouseMove, QPointF(90, 45), dialog->mapToGlobal(QPointF(90, 45)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dialog, &move);
  // The window has moved by now, so the same local point lies further along on the screen. The
  // release must not shift the window a second time.
  QTest::mouseRelease(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(90, 45));
  EXPECT_EQ(start + QPoint(30, 25), dialog->pos());

  // A dialog without the look keeps the platform's frame.
  AppModalDialog* plain = NewDialog("plain", nullptr, 1);
  // Waits behind the first dialog, and is shown once that one is rejected; its flags are looked at
  // after that.
  queue()->AddDialog(plain);
  dialog->reject();
  EXPECT_FALSE(plain->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(plain->close_button());
  plain->reject();
}

}  // namespace
