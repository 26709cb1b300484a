// The About box, the unsupported-files notice and the remark dialog, each
// shown in an in-window dialog host.

#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/line_list_view.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/dialogs/about_view.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/dialogs/remark_view.h"
#include "brindle/gui/dialogs/unsupported_files_view.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_common/wire_messages.h"

namespace {

// The number goes in the low half, which is the half Sent() prints.
UniqueID Id(int64 n) { return UniqueID(n, 0); }

// Shows dialogs inside an 800x600 window, with the data modules running on the fake data layer.
// host_ follows the dialog shown last, so Closed() speaks of that one alone.
class DialogsTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    // Installed before the modules start and before a dialog exists; the feedback link of the
    // About box is built from this host.
    config_ = std::make_unique<gui_test::ScopedProgramConfig>(
        root(), "{\"web_host\": \"www.w4k.example\"}");
    root()->modules()->InitModules();
    client_ = std::make_unique<QWidget>();
    client_->resize(800, 600);
    stack_ = new ConstrainedDialogStack(client_.get(), TestTheme());
    client_->show();
  }
  // The window goes first, and RunPending() then lets deferred deletions finish while the modules
  // that the dialogs work with are still up. The configuration is removed last, before the base
  // fixture's own clean-up.
  void TearDown() override {
    client_.reset();
    RunPending();
    root()->modules()->ShutdownModules();
    config_.reset();
    FakeDataLayerTest::TearDown();
  }

  // Shows |dialog| in a host; the host owns it.
  template <class Dialog>
  QPointer<Dialog> Show(Dialog* dialog) {
    // A QPointer turns null when its object is deleted, so a test can ask later whether the dialog
    // was really freed.
    QPointer<Dialog> pointer(dialog);
    host_ = stack_->ShowConstrainedDialog(dialog);
    return pointer;
  }
  // Whether the dialog's host closed (it is freed later).
  bool Closed() { return !host_ || host_->isHidden(); }
  // Keeps a picture of the dialog for viewing. The pixels are not compared, but a picture that
  // cannot be written fails the test.
  void Save(QWidget* dialog, const char* name) {
    EXPECT_TRUE(
        dialog->grab().save(QStringLiteral(BRINDLE_LOGIN_ARTEFACT_DIR "/") + QLatin1String(name)));
  }
  PhotosModel* photos() { return root()->modules()->GetPhotosModel(); }
  // The notes sent, as "7 日落".
  std::vector<std::string> Sent() {
    // Built from all changes since the test began. A later check for a single entry therefore also
    // proves that the earlier steps sent nothing.
    std::vector<std::string> sent;
    for (size_t i = 0; i < fake()->change_photo_metadata.size(); ++i) {
      const Protobuf::Photo& change = *fake()->change_photo_metadata.arg<0>(i);
      sent.push_back(std::to_string(UniqueID::FromBytes(change.id()).low) + " " + change.comment());
    }
    return sent;
  }
  // Photo |n|'s record arrives with |note| (none for null).
  void Arrive(int64 n, const char* note) {
    // Lets queued work run first, so that the request for the photo has reached the fake.
    // Something must have asked before: a GetPhotoComment() call or a dialog's constructor. A
    // failed ASSERT leaves just this helper, and the calling test goes on.
    RunPending();
    ASSERT_TRUE(fake()->get_photos.waiting_count());
    scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
    *list->add_photos() = *gui_test::Photo(n);
    // Without this the comment field stays unset, which is not the same message as one with an
    // empty comment.
    if (note) list->mutable_photos(0)->set_comment(note);
    fake()->get_photos.AnswerLast(list);
  }

  std::unique_ptr<gui_test::ScopedProgramConfig> config_;
  std::unique_ptr<QWidget> client_;
  ConstrainedDialogStack* stack_ = nullptr;
  QPointer<ConstrainedView> host_;
};

TEST_F(DialogsTest, AboutBoxClosesOnEnterAndOnItsButton) {
  QPointer<AboutView> about =
      Show(new AboutView(*page_context().theme(), page_context().commands()));
  EXPECT_EQ(QSize(310, 175), about->size());
  EXPECT_EQ(QStringLiteral("版本： ") + QString::fromStdWString(WorkflowController::GetVersion()),
            about->version_label()->text());
  EXPECT_FALSE(about->rights_label()->text().isEmpty());
  Save(about, "about_box.png");

  gui_test::RecordingUrlOpener opener;
  QTest::mouseClick(about->feedback_link(), Qt::LeftButton);
  EXPECT_EQ((std::vector<QString>{"https://www.w4k.example/user/feedback.htm?src=pc"}),
            opener.texts());

  // The dialog itself has the focus as soon as it is shown, so Enter works without a click. The
  // key goes to the window's focus widget, not straight to the dialog, to cover that.
  EXPECT_EQ(about.data(), client_->window()->focusWidget());
  QTest::keyClick(client_->window()->focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(Closed());

  about = Show(new AboutView(*page_context().theme(), page_context().commands()));
  QTest::mouseClick(about->close_button(), Qt::LeftButton);
  EXPECT_TRUE(Closed());
  RunPending();
  // Closing hides the host at once, but the dialog is deleted later; the pointer is null only
  // after the pending work has run.
  EXPECT_TRUE(about.isNull());
}

TEST_F(DialogsTest, AboutFeedbackWithoutHostOpensNothing) {
  // Reset first: a plain assignment would build the new configuration before destroying the old
  // one, whose clean-up would then run last.
  config_.reset();
  config_ = std::make_unique<gui_test::ScopedProgramConfig>(root(), nullptr);
  QPointer<AboutView> about =
      Show(new AboutView(*page_context().theme(), page_context().commands()));
  gui_test::RecordingUrlOpener opener;
  QTest::mouseClick(about->feedback_link(), Qt::LeftButton);
  EXPECT_TRUE(opener.texts().empty());
}

TEST_F(DialogsTest, NoticeListsTheRefusedFiles) {
  QPointer<UnsupportedFilesView> notice = Show(new UnsupportedFilesView(*page_context().theme()));
  EXPECT_EQ(QStringLiteral("0"), notice->count_label()->text());
  EXPECT_EQ(0, notice->file_list()->line_count());

  // The paths hold markup and a "%1" to show that a line is kept as plain text and is not used as
  // a format.
  scoped_refptr<RefusedFileList> refused(new RefusedFileList);
  for (int i = 0; i < 5000; ++i) {
    refused->data.push_back(
        RefusedFile{FilePath("/home/ann/<b>" + std::to_string(i) + "</b>%1.psd"), 3});
  }
  // Here 5010 - 10 and the length of the list are both 5000. The report (1, 0, null) further down
  // tells them apart: it shows 0, not 1, so the number comes from the list.
  notice->SetReport(5010, 10, refused);
  EXPECT_EQ(QStringLiteral("5000"), notice->count_label()->text());
  ASSERT_EQ(5000, notice->file_list()->line_count());
  // Each line says why, then which file (a '%1' in a path stays as it is).
  const QString unsupported = UnsupportedFilesView::ReasonText(3);
  // The two-argument arg() fills both places in one pass, so a "%1" that comes in with the path is
  // not replaced in turn.
  EXPECT_EQ(UiText(IDS_UNSUPPORTED_FILES_LINE)
                .arg(unsupported, QStringLiteral("/home/ann/<b>0</b>%1.psd")),
            notice->file_list()->line(0));
  EXPECT_TRUE(
      notice->file_list()->line(4999).endsWith(QStringLiteral("/home/ann/<b>4999</b>%1.psd")));
  EXPECT_TRUE(notice->file_list()->line(4999).startsWith(unsupported));
  // The sentence reads on: lead, number, tail.
  EXPECT_LT(notice->count_label()->x(), notice->count_label()->geometry().right());
  Save(notice, "unsupported_files.png");

  // A new report replaces the list; none empties it.
  notice->SetReport(1, 0, scoped_refptr<RefusedFileList>());
  EXPECT_EQ(QStringLiteral("0"), notice->count_label()->text());
  EXPECT_EQ(0, notice->file_list()->line_count());

  QTest::mouseClick(notice->ok_button(), Qt::LeftButton);
  EXPECT_TRUE(Closed());
}

TEST_F(DialogsTest, RemarkDialogFlows) {
  // Photo 7 with a note, held by the model.
  std::wstring note;
  // The returned text does not matter. The call makes the model ask for photo 7, and Arrive()
  // answers that request.
  photos()->GetPhotoComment(Id(7), &note);
  Arrive(7, "海边");

  QPointer<RemarkDialog> dialog =
      Show(new RemarkDialog(page_context(), Id(7), QImage(8, 8, QImage::Format_RGB32)));
  EXPECT_EQ(QSize(393, 225), dialog->size());
  EXPECT_EQ(QStringLiteral("海边"), dialog->text_field()->text());
  QPlainTextEdit* edit = dialog->text_field()->text_edit();
  EXPECT_EQ(edit, client_->window()->focusWidget());
  // The whole note starts out selected, which is why the keys typed below replace it and are not
  // added to it.
  EXPECT_EQ(QStringLiteral("海边"), edit->textCursor().selectedText());
  Save(dialog, "remark_dialog.png");

  // Typing replaces the selected note; Enter in the field is a new line.
  QTest::keyClicks(edit, "ab");
  // In the field Enter belongs to the text. It saves only when the focus is elsewhere, as the next
  // test shows.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(QStringLiteral("ab\n"), dialog->text_field()->text());
  EXPECT_FALSE(Closed());

  // Cancel sends nothing.
  QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(Sent().empty());

  // Unchanged and OK: nothing sent, closed.
  dialog = Show(new RemarkDialog(page_context(), Id(7), QImage()));
  QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(Sent().empty());

  // Cleared and OK: the empty note goes.
  dialog = Show(new RemarkDialog(page_context(), Id(7), QImage()));
  dialog->text_field()->SetText(QString());
  QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
  // Clearing a note counts as a change. The entry is the id, a space and an empty comment; being
  // the only one, it also confirms that Cancel and the unchanged OK sent nothing.
  EXPECT_EQ((std::vector<std::string>{"7 "}), Sent());
}

// The field takes 100 characters. The 101st is dropped and the text before it stays as it was.
TEST_F(DialogsTest, RemarkLimitAndEnterOutsideTheField) {
  std::wstring note;
  photos()->GetPhotoComment(Id(8), &note);
  Arrive(8, nullptr);
  QPointer<RemarkDialog> dialog = Show(new RemarkDialog(page_context(), Id(8), QImage()));
  // No note: an empty field, with the cursor in it.
  EXPECT_TRUE(dialog->text_field()->text().isEmpty());
  QPlainTextEdit* edit = dialog->text_field()->text_edit();
  EXPECT_EQ(edit, client_->window()->focusWidget());

  QTest::keyClicks(edit, QString(100, QChar(u'n')));
  EXPECT_EQ(100, dialog->text_field()->text().size());
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(QString(100, QChar(u'n')), dialog->text_field()->text());

  // Enter elsewhere saves and closes.
  dialog->setFocus();
  QTest::keyClick(dialog, Qt::Key_Return);
  EXPECT_TRUE(Closed());
  // One entry means that Enter both saved the note and did so once.
  EXPECT_EQ(1u, Sent().size());
}

// A dialog opened before its record is known must accept the note later, but never over the user's
// typing. A note filled in late also becomes the text that OK compares with, so saving it
// unchanged sends nothing.
TEST_F(DialogsTest, LateRecordFillsTheFieldUnlessTheUserTyped) {
  // The model does not hold photo 9 yet: the dialog asks and starts empty.
  QPointer<RemarkDialog> dialog = Show(new RemarkDialog(page_context(), Id(9), QImage()));
  EXPECT_TRUE(dialog->text_field()->text().isEmpty());
  Arrive(9, "旧笔记");
  EXPECT_EQ(QStringLiteral("旧笔记"), dialog->text_field()->text());
  // Saved unchanged: nothing sent.
  QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
  EXPECT_TRUE(Sent().empty());

  // The user typed before the record came: the typing stays and is sent.
  dialog = Show(new RemarkDialog(page_context(), Id(10), QImage()));
  QPlainTextEdit* edit = dialog->text_field()->text_edit();
  edit->setFocus();
  QTest::keyClicks(edit, "new");
  Arrive(10, "old");
  EXPECT_EQ(QStringLiteral("new"), dialog->text_field()->text());
  QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
  // The list covers the whole test, so photo 9 is shown again to have sent nothing.
  EXPECT_EQ((std::vector<std::string>{"10 new"}), Sent());
}

}  // namespace
