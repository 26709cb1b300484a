/*
 * Checks the dialog that asks for the cache folder, and the first-run setup that shows it and
 * waits for the answer. The tests work on a made-up data home and a scratch folder, fill in the
 * folder field by hand or through a fake folder chooser, press a button and then look at the
 * stored path and at the folders on disk. OK stores the chosen folder with the product folder's
 * name added, a folder that cannot be used brings up a refusal and leaves the dialog open, and
 * Cancel stores an empty path. Ending the setup from outside stores nothing.
 */
#include "brindle/gui/frame/cache_settings_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "base/file_util.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/ProfileConfig.h"
#include "brindle/data/data_folder.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/ui_texts.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

// Answers folder choosers with |answer| (none: cancelled).
class FakeFolderRunner : public FileDialogRunner {
 public:
  // An empty answer becomes an empty list, which stands for a cancelled chooser. The kind starts
  // as OPEN_FILE so that a later CHOOSE_FOLDER can only have come from a request.
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    ++runs;
    kind = request.kind;
    prompt = request.prompt;
    return answer.isEmpty() ? QStringList() : QStringList{answer};
  }
  QString answer;
  int runs = 0;
  FileDialogRequest::Kind kind = FileDialogRequest::OPEN_FILE;
  QString prompt;
};

class CacheSettingsDialogTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    ASSERT_TRUE(file_util::CreateNewTempDirectory("cache_choice", &scratch_));
    // The runner is set for the whole program while the object belongs to the fixture, so TearDown
    // has to take it out again before the fixture goes.
    SetFileDialogRunnerForTesting(&runner_);
  }
  void TearDown() override {
    SetFileDialogRunnerForTesting(nullptr);
    nav_test::RunDeferredDeletes();
    gui_test::FakeDataLayerTest::TearDown();
    nav_test::RunDeferredDeletes();
    // The path is empty if set-up stopped before the folder was made. Full rights are given back
    // first because a folder without write permission cannot be emptied.
    if (!scratch_.empty()) {
      ::chmod(scratch_.value().c_str(), 0700);
      file_util::Delete(scratch_, true);
    }
  }

  // A dialog shown through the queue, as the first-run check shows it.
  CacheSettingsDialog* Show() {
    // The dialog is not deleted by the tests; alive_ turns null when it goes, so a helper can
    // check it before using the pointer.
    CacheSettingsDialog* dialog = new CacheSettingsDialog(nullptr);
    alive_ = dialog;
    root()->dialogs()->AddDialog(dialog);
    return dialog;
  }

  // Also false when there is no path for the file at all, as without a data home.
  static bool ProfileFileExists() {
    FilePath path;
    return ProfileConfig::GetFilePath(&path) && file_util::PathExists(path);
  }
  // Asks a new ProfileConfig on each call, not an object kept from before the dialog answered.
  static std::string StoredPath() { return WideToUTF8(ProfileConfig().GetProfilePath()); }

  // The dialog stayed open with the refusal shown.
  void ExpectRefused(CacheSettingsDialog* dialog) {
    // Comes first because the checks below use the pointer. A failed ASSERT here leaves this
    // helper only; the calling test goes on.
    ASSERT_TRUE(alive_);
    EXPECT_FALSE(dialog->closed());
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(dialog->refusal_box());
    EXPECT_EQ(UiText(IDS_CACHE_SETTINGS_NOT_WRITABLE), dialog->refusal_box()->message());
    EXPECT_EQ(UiText(IDS_CACHE_SETTINGS_MESSAGE_TITLE), dialog->refusal_box()->windowTitle());
    ASSERT_TRUE(dialog->refusal_box()->message_label());
    EXPECT_EQ(Qt::PlainText, dialog->refusal_box()->message_label()->textFormat());
    // A refused folder must leave no profile behind, since an existing one would stop the
    // first-run setup from asking again.
    EXPECT_FALSE(ProfileFileExists());
  }

  FilePath scratch_;
  FakeFolderRunner runner_;
  QPointer<CacheSettingsDialog> alive_;
};

TEST_F(CacheSettingsDialogTest, Contents) {
  CacheSettingsDialog* dialog = Show();
  EXPECT_EQ(UiText(IDS_CACHE_SETTINGS_TITLE), dialog->windowTitle());
  CacheSettingsView* view = dialog->settings_view();
  ASSERT_TRUE(view);
  EXPECT_EQ(UiText(IDS_CACHE_SETTINGS_CAPTION), view->caption()->text());
  // As high as its text needs in the dialog's face, never cut.
  const QSize text = view->caption()->sizeHint();
  // The caption is at least 100 by 15 pixels and grows with its text; a text of 140 by 17 would
  // make it 140 by 17.
  EXPECT_EQ(QRect(20, 20, std::max(100, text.width()), std::max(15, text.height())),
            view->caption()->geometry());
  EXPECT_EQ(QRect(20, 40, 300, 30), view->folder_field()->geometry());
  EXPECT_EQ(QPoint(320, 40), view->chooser_button()->pos());
  EXPECT_EQ(view->chooser_button()->sizeHint(), view->chooser_button()->size());
  EXPECT_EQ(UiText(IDS_CACHE_SETTINGS_CHOOSE), view->chooser_button()->text());
  // The field ends at 320, where the button starts, and 20 pixels stay free on its right: a button
  // 60 wide gives a view 400 wide.
  EXPECT_EQ(QSize(340 + view->chooser_button()->sizeHint().width(), 100), view->sizeHint());
  // The field starts with the data home itself; the product folder's name is added when OK stores
  // the path.
  EXPECT_EQ(QString::fromStdString(app_data_dir().value()), view->GetPath());
  EXPECT_TRUE(dialog->ok_button());
  EXPECT_TRUE(dialog->cancel_button());
  EXPECT_TRUE(nav_test::SaveArtefact(dialog, QStringLiteral("cache_settings_dialog")));
}

TEST_F(CacheSettingsDialogTest, TheDefaultFolderIsStoredWithTheProductFolder) {
  CacheSettingsDialog* dialog = Show();
  dialog->ok_button()->click();
  EXPECT_TRUE(dialog->closed());
  // The user sees the folder without the product folder, but both the stored path and the folder
  // made on disk include it.
  const FilePath expected = app_data_dir().Append(kProductFolderName);
  EXPECT_EQ(expected.value(), StoredPath());
  EXPECT_TRUE(file_util::DirectoryExists(expected));
}

TEST_F(CacheSettingsDialogTest, ACustomFolderOnAFreshHome) {
  CacheSettingsDialog* dialog = Show();
  // Neither of these two levels exists in the new scratch folder, so OK has to make the missing
  // parents as well.
  const FilePath fresh = scratch_.Append("fresh").Append("home");
  runner_.answer = QString::fromStdString(fresh.value());
  dialog->settings_view()->chooser_button()->click();
  EXPECT_EQ(FileDialogRequest::CHOOSE_FOLDER, runner_.kind);
  EXPECT_EQ(UiText(IDS_CACHE_SETTINGS_CAPTION), runner_.prompt);
  EXPECT_EQ(runner_.answer, dialog->settings_view()->GetPath());
  dialog->ok_button()->click();
  EXPECT_TRUE(dialog->closed());
  EXPECT_EQ(fresh.Append(kProductFolderName).value(), StoredPath());
  EXPECT_TRUE(file_util::DirectoryExists(fresh.Append(kProductFolderName)));
}

TEST_F(CacheSettingsDialogTest, ACancelledChooserLeavesTheField) {
  CacheSettingsDialog* dialog = Show();
  dialog->settings_view()->folder_field()->setText(QStringLiteral("/typed"));
  // Without an answer the runner acts as if the user had cancelled.
  runner_.answer.clear();
  dialog->settings_view()->chooser_button()->click();
  // Shows that the chooser really was opened; otherwise the unchanged field would prove nothing.
  EXPECT_EQ(1, runner_.runs);
  EXPECT_EQ(QStringLiteral("/typed"), dialog->settings_view()->GetPath());
}

TEST_F(CacheSettingsDialogTest, FoldersThatCannotHoldTheDataAreRefused) {
  // A file where the data folder would be.
  const FilePath blocked = scratch_.Append("blocked");
  ASSERT_TRUE(file_util::CreateDirectory(blocked));
  // WriteFile returns the number of bytes written, so 0 is success for an empty file.
  ASSERT_EQ(0, file_util::WriteFile(blocked.Append(kProductFolderName), "", 0));
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof(cwd)));
  // Where the relative cases would end up if they were resolved against the working directory. The
  // folder may be there already, so the test compares before and after and does not insist that it
  // is missing.
  const FilePath relative_data = FilePath(cwd).Append("data").Append(kProductFolderName);
  const bool relative_existed = file_util::PathExists(relative_data);
  const QString cases[] = {
      QString(),
      QStringLiteral("data"),
      QStringLiteral("./data"),
      QStringLiteral("   "),
      QString::fromStdString(blocked.value()),
      QStringLiteral("/proc"),
  };
  for (const QString& text : cases) {
    SCOPED_TRACE(text.toStdString());
    CacheSettingsDialog* dialog = Show();
    dialog->settings_view()->folder_field()->setText(text);
    dialog->ok_button()->click();
    ExpectRefused(dialog);
    // The refusal is answered first, then the dialog itself, which has to work as before.
    dialog->refusal_box()->accept();
    // The user may try again or cancel.
    dialog->cancel_button()->click();
    EXPECT_TRUE(dialog->closed());
    nav_test::RunDeferredDeletes();
    // Cancelling has just written a profile with an empty path. It lies in this folder, and left
    // there it would make the next round's check for a missing profile fail.
    ASSERT_TRUE(file_util::Delete(app_data_dir().Append(kProductFolderName), true));
  }
  EXPECT_EQ(relative_existed, file_util::PathExists(relative_data));
}

TEST_F(CacheSettingsDialogTest, ReadOnlyFoldersAreRefused) {
  // The super-user can write in spite of the mode bits, so no refusal would come.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  // Read-only without the data folder (it cannot be made), and with it
  // (making it succeeds, writing into it does not).
  const FilePath bare = scratch_.Append("bare");
  const FilePath prepared = scratch_.Append("prepared");
  ASSERT_TRUE(file_util::CreateDirectory(bare));
  ASSERT_TRUE(file_util::CreateDirectory(prepared.Append(kProductFolderName)));
  // The rights are taken away after the folders are made. In the second case just the inner
  // product folder is read-only, so a check that stops at the chosen folder would let it through.
  ASSERT_EQ(0, ::chmod(bare.value().c_str(), 0555));
  ASSERT_EQ(0, ::chmod(prepared.Append(kProductFolderName).value().c_str(), 0555));
  for (const FilePath& folder : {bare, prepared}) {
    SCOPED_TRACE(folder.value());
    CacheSettingsDialog* dialog = Show();
    dialog->settings_view()->folder_field()->setText(QString::fromStdString(folder.value()));
    dialog->ok_button()->click();
    ExpectRefused(dialog);
    dialog->refusal_box()->accept();
    // Esc stores an empty path like Cancel, hence the clean-up of the product folder below.
    dialog->reject();
    nav_test::RunDeferredDeletes();
    ASSERT_TRUE(file_util::Delete(app_data_dir().Append(kProductFolderName), true));
  }
  ::chmod(prepared.Append(kProductFolderName).value().c_str(), 0700);
}

TEST_F(CacheSettingsDialogTest, AFailedSaveKeepsTheDialogOpen) {
  // The product folder under the data home is a file: profile.json cannot
  // be written, though the chosen folder can.
  ASSERT_EQ(0, file_util::WriteFile(app_data_dir().Append(kProductFolderName), "", 0));
  CacheSettingsDialog* dialog = Show();
  // This folder can be written, so the refusal can come from the failed save alone. The user gets
  // the same message as for a bad folder.
  dialog->settings_view()->folder_field()->setText(QString::fromStdString(scratch_.value()));
  dialog->ok_button()->click();
  ExpectRefused(dialog);
}

TEST_F(CacheSettingsDialogTest, CancelAndTheCloseControlStoreAnEmptyPath) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // Removes the profile of the round before, so that each way has to write its own.
    file_util::Delete(app_data_dir().Append(kProductFolderName), true);
    CacheSettingsDialog* dialog = Show();
    // A usable folder is typed in on purpose: leaving without OK must ignore it and make nothing
    // inside it.
    dialog->settings_view()->folder_field()->setText(QString::fromStdString(scratch_.value()));
    if (way == 0) dialog->cancel_button()->click();
    if (way == 1) dialog->close();
    if (way == 2) dialog->reject();  // Esc.
    EXPECT_TRUE(dialog->closed());
    // The file exists with an empty path, so declining counts as an answer and the setup does not
    // ask on the next start.
    EXPECT_TRUE(ProfileFileExists());
    EXPECT_EQ("", StoredPath());
    EXPECT_FALSE(file_util::PathExists(scratch_.Append(kProductFolderName)));
    nav_test::RunDeferredDeletes();
  }
}

TEST_F(CacheSettingsDialogTest, FirstRunSetupWaitsForTheAnswer) {
  MainUIHub* hub = root()->hub();
  bool answered = false;
  // Answered from inside the first-run loop.
  QTimer::singleShot(0, [this, &answered]() {
    AppModalDialog* dialog = root()->dialogs()->active_dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(nullptr, dialog->owner_window());
    dialog->ok_button()->click();
    answered = true;
  });
  // True means the question was settled; a setup ended from outside returns false.
  EXPECT_TRUE(hub->RunFirstRunSetup());
  EXPECT_TRUE(answered);
  EXPECT_EQ(app_data_dir().Append(kProductFolderName).value(), StoredPath());
  // Ending it once answered changes nothing.
  hub->EndFirstRunSetup();
  // The order matters: ending the setup after an answer still gives true here, while ending it
  // with no profile stored gives false, as AFirstRunSetupEndedBeforeItAsksAsksNothing shows.
  EXPECT_TRUE(hub->RunFirstRunSetup());

  // profile.json exists now: nothing is asked.
  hub->RunFirstRunSetup();
  EXPECT_EQ(nullptr, root()->dialogs()->active_dialog());
}

TEST_F(CacheSettingsDialogTest, FirstRunSetupWithoutADataHomeAsksNothing) {
  // Lasts until the end of the test body, so the data home is back when TearDown runs.
  ScopedNoLocalAppDataForTesting no_home;
  root()->hub()->RunFirstRunSetup();
  EXPECT_EQ(nullptr, root()->dialogs()->active_dialog());
}

// The program told to close ends the first-run setup unanswered, whether
// its dialog already waits or the setup has yet to ask: nothing is written,
// so the next start asks again.
TEST_F(CacheSettingsDialogTest, AFirstRunSetupEndedWhileItWaitsLeavesNothingAnswered) {
  MainUIHub* hub = root()->hub();
  bool asked = false;
  // Notes whether a dialog was waiting before ending the setup, so the test cannot pass on a setup
  // that asked nothing. Capturing by reference is fine because the loop runs inside this test's
  // own call.
  QTimer::singleShot(0, [&] {
    asked = root()->dialogs()->active_dialog() != nullptr;
    hub->EndFirstRunSetup();
  });
  EXPECT_FALSE(hub->RunFirstRunSetup());
  EXPECT_TRUE(asked);
  nav_test::RunDeferredDeletes();
  EXPECT_EQ(nullptr, root()->dialogs()->active_dialog());
  // Unlike Cancel, which writes a profile with an empty path, being ended from outside leaves no
  // file.
  EXPECT_FALSE(ProfileFileExists());
}

TEST_F(CacheSettingsDialogTest, AFirstRunSetupEndedBeforeItAsksAsksNothing) {
  MainUIHub* hub = root()->hub();
  // The hub has to remember this call: the setup that starts later must return false at once
  // instead of showing a dialog nobody would answer.
  hub->EndFirstRunSetup();
  EXPECT_FALSE(hub->RunFirstRunSetup());
  EXPECT_EQ(nullptr, root()->dialogs()->active_dialog());
  EXPECT_FALSE(ProfileFileExists());
}

TEST_F(CacheSettingsDialogTest, FirstRunLoopEndsWhenTheDialogGoesUnanswered) {
  // Deletes the dialog without any answer. The waiting loop must notice this by itself, or the
  // call below would not return.
  QTimer::singleShot(0, [this]() { delete root()->dialogs()->active_dialog(); });
  root()->hub()->RunFirstRunSetup();
  // A destroyed dialog stores nothing, so the next start asks again.
  EXPECT_FALSE(ProfileFileExists());
}

}  // namespace
