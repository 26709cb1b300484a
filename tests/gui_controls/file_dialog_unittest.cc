/*
 * Checks the file and folder dialogs without a person to answer them. In the fixture a FakeRunner
 * takes the place of the real dialog: Show() hands it a FileDialogRequest, and the paths prepared
 * in its answer come back as the user's choice. The last used folders outlive a single dialog, so
 * they are reset around each fixture test, and ScopedHome points HOME at a temporary folder. The
 * tests of ConfigureFileDialog instead apply a request to a real QFileDialog and read its settings
 * back, without running it.
 */
#include "brindle/gui/controls/file_dialog.h"

#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>

#include "brindle/gui/qt_translations.h"
#include "brindle/gui/themes/ui_texts.h"
#include "gtest/gtest.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// HOME (and with it the picture folder) in a temporary folder, restored
// afterwards.
class ScopedHome {
 public:
  // The old values are read in the initialisers, before the body overwrites them. had_config_ is
  // kept separately because qgetenv returns an empty array both for an unset and for an empty
  // variable.
  ScopedHome()
      : old_home_(qgetenv("HOME")),
        old_config_(qgetenv("XDG_CONFIG_HOME")),
        had_config_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("HOME", dir_.path().toUtf8());
    // No user-dirs file there: the picture folder is HOME/Pictures.
    qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/config")).toUtf8());
  }
  ~ScopedHome() {
    qputenv("HOME", old_home_);
    // A variable that was not set before is removed again, since set but empty is a different
    // condition.
    if (had_config_)
      qputenv("XDG_CONFIG_HOME", old_config_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  QString path() const { return QDir(dir_.path()).absolutePath(); }
  // Creates the folder with any missing parents and returns its absolute path, so "Photos/2023"
  // makes both levels below the temporary home.
  QString Make(const QString& name) const {
    QDir(dir_.path()).mkpath(name);
    return path() + QLatin1Char('/') + name;
  }

 private:
  // Deletes the folder and its contents when destroyed. It is the first member, so the path is
  // ready when the constructor body uses it.
  QTemporaryDir dir_;
  QByteArray old_home_;
  QByteArray old_config_;
  bool had_config_;
};

// Answers prepared paths and records the requests.
class FakeRunner : public FileDialogRunner {
 public:
  // Returns at once with the prepared answer; an empty list plays the part of a cancelled dialog.
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    // A copy is kept, so tests can examine the request after Show() has returned.
    requests.push_back(request);
    owners.push_back(owner);
    return answer;
  }
  QStringList answer;
  std::vector<FileDialogRequest> requests;
  std::vector<QWidget*> owners;
};

class FileDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // Folders remembered by an earlier test would otherwise decide where this test's dialogs
    // start.
    ResetLastUsedFoldersForTesting();
    SetFileDialogRunnerForTesting(&runner_);
  }
  void TearDown() override {
    // The fake is a member of the fixture, so it has to be unhooked before the fixture is
    // destroyed, or the runner pointer would dangle.
    SetFileDialogRunnerForTesting(nullptr);
    ResetLastUsedFoldersForTesting();
  }
  // As a member it is built before SetUp runs, so HOME already points to the temporary folder when
  // the first dialog is made.
  ScopedHome home_;
  FakeRunner runner_;
  QWidget owner_;
};

// Pairs of description and patterns, each string ended by a NUL, with one more NUL closing the
// list. The NULs are appended as QChar(0) so that they become part of the QString instead of
// ending it.
const QString kImageFilter = QStringLiteral("图片文件(*.jpg;*.png)") + QChar(0) +
                             QStringLiteral("*.jpg;*.png") + QChar(0) + QStringLiteral("所有文件") +
                             QChar(0) + QStringLiteral("*.*") + QChar(0) + QChar(0);

TEST_F(FileDialogTest, OpenSeveralFilesGivesThemInOrder) {
  runner_.answer = {QStringLiteral("/p/b.jpg"), QStringLiteral("/p/a.jpg"),
                    QStringLiteral("/p/c.png")};
  FileDialog dialog(&owner_, kImageFilter, true, true);
  dialog.Show();
  // The paths keep the order of the answer, b before a; they are not sorted.
  EXPECT_EQ(dialog.paths(), runner_.answer);
  EXPECT_EQ(dialog.GetFirstPath(), QStringLiteral("/p/b.jpg"));
  QStringList copy;
  dialog.GetPaths(&copy);
  EXPECT_EQ(copy, runner_.answer);
  ASSERT_EQ(runner_.requests.size(), 1u);
  const FileDialogRequest& r = runner_.requests[0];
  EXPECT_EQ(r.kind, FileDialogRequest::OPEN_FILES);
  EXPECT_EQ(r.title, QStringLiteral("打开文件"));
  EXPECT_TRUE(r.file_must_exist);
  EXPECT_FALSE(r.confirm_overwrite);
  // Qt wants one string per filter with the patterns separated by spaces. The patterns already
  // written in the first description are replaced, not repeated, and the semicolons are gone.
  EXPECT_EQ(r.name_filters, QStringList({QStringLiteral("图片文件 (*.jpg *.png)"),
                                         QStringLiteral("所有文件 (*.*)")}));
  EXPECT_EQ(runner_.owners[0], &owner_);
}

TEST_F(FileDialogTest, OneFileInAMultipleDialog) {
  runner_.answer = {QStringLiteral("/p/only.jpg")};
  FileDialog dialog(&owner_, kImageFilter, true, true);
  dialog.Show();
  EXPECT_EQ(dialog.paths(), QStringList({QStringLiteral("/p/only.jpg")}));
}

TEST_F(FileDialogTest, SingleOpenAndCancel) {
  FileDialog dialog(&owner_, kImageFilter, true, false);
  runner_.answer = {QStringLiteral("/p/a.jpg")};
  dialog.Show();
  EXPECT_EQ(runner_.requests.back().kind, FileDialogRequest::OPEN_FILE);
  EXPECT_TRUE(runner_.requests.back().file_must_exist);
  EXPECT_EQ(dialog.GetFirstPath(), QStringLiteral("/p/a.jpg"));
  // Cancelling empties the result of the previous run.
  runner_.answer.clear();
  dialog.Show();
  EXPECT_TRUE(dialog.paths().isEmpty());
  EXPECT_TRUE(dialog.GetFirstPath().isEmpty());
}

TEST_F(FileDialogTest, SaveAsksBeforeOverwritingAndOffersTheName) {
  // The two flags choose the kind: open or save, then several files or one. Here both are off,
  // which gives SAVE_FILE.
  FileDialog dialog(&owner_, kImageFilter, false, false);
  dialog.set_default_name(QStringLiteral("IMG_0001.jpg"));
  dialog.set_default_suffix(QStringLiteral("jpg"));
  runner_.answer = {QStringLiteral("/p/IMG_0001.jpg")};
  dialog.Show();
  const FileDialogRequest& r = runner_.requests.back();
  EXPECT_EQ(r.kind, FileDialogRequest::SAVE_FILE);
  EXPECT_EQ(r.title, QStringLiteral("保存文件"));
  EXPECT_TRUE(r.confirm_overwrite);
  EXPECT_FALSE(r.file_must_exist) << "a file to save need not exist";
  EXPECT_EQ(r.default_name, QStringLiteral("IMG_0001.jpg"));
  EXPECT_EQ(r.default_suffix, QStringLiteral("jpg"));
  EXPECT_EQ(dialog.GetFirstPath(), QStringLiteral("/p/IMG_0001.jpg"));
}

TEST(FilterListToNameFilters, Table) {
  const QChar nul(0);
  // The rows cover an empty filter, a plain pair, a list that breaks off after a description, and
  // a description that carries its own patterns. In the last one the space after the semicolon
  // must not yield an empty pattern.
  struct Case {
    QString filter;
    QStringList expected;
  } cases[] = {
      {QString(), {}},
      {QStringLiteral("JPEG") + nul + QStringLiteral("*.jpg;*.jpeg") + nul + nul,
       {QStringLiteral("JPEG (*.jpg *.jpeg)")}},
      // A description without patterns ends the list.
      {QStringLiteral("A") + nul + QStringLiteral("*.a") + nul + QStringLiteral("B") + nul + nul,
       {QStringLiteral("A (*.a)")}},
      {QStringLiteral("RAW (*.cr2; *.nef)") + nul + QStringLiteral("*.cr2; *.nef") + nul + nul,
       {QStringLiteral("RAW (*.cr2 *.nef)")}},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterListToNameFilters(c.filter), c.expected);
}

TEST(ConfigureFileDialog, SetsTheDialogUp) {
  {
    // Each block uses a fresh dialog and request, so no setting from one kind can pass for
    // another's.
    QFileDialog dialog;
    FileDialogRequest r;
    r.kind = FileDialogRequest::OPEN_FILES;
    r.title = QStringLiteral("打开文件");
    r.name_filters = {QStringLiteral("JPEG (*.jpg)")};
    r.file_must_exist = true;
    ConfigureFileDialog(&dialog, r);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("打开文件"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog.nameFilters(), r.name_filters);
  }
  {
    QFileDialog dialog;
    FileDialogRequest r;
    r.kind = FileDialogRequest::OPEN_FILE;
    r.file_must_exist = true;
    ConfigureFileDialog(&dialog, r);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
  }
  {
    QFileDialog dialog;
    FileDialogRequest r;
    r.kind = FileDialogRequest::SAVE_FILE;
    r.default_suffix = QStringLiteral("jpg");
    r.confirm_overwrite = true;
    ConfigureFileDialog(&dialog, r);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    // Qt's option is the negative one: asking for confirmation means that it is off.
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("jpg"));
  }
  {
    QFileDialog dialog;
    FileDialogRequest r;
    r.kind = FileDialogRequest::CHOOSE_FOLDER;
    ConfigureFileDialog(&dialog, r);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    // Directory mode alone would still list files in the dialog.
    EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
  }
}

TEST_F(FileDialogTest, FolderChooserShowsItsPromptAndStartsInTheInitialPath) {
  const QString initial = home_.Make(QStringLiteral("Export"));
  const QString prompt = QStringLiteral("请选择用于存储相册\"Trip\"图片的目标文件夹：");
  FolderChooser chooser(&owner_, prompt, QString());
  // The folder has to exist to be used as the start; a missing one is passed over, as the start
  // folder test below shows.
  chooser.SetInitialPath(initial);
  runner_.answer = {home_.Make(QStringLiteral("Chosen"))};
  chooser.Show();
  EXPECT_EQ(chooser.GetPath(), runner_.answer.first());
  const FileDialogRequest& r = runner_.requests.back();
  EXPECT_EQ(r.kind, FileDialogRequest::CHOOSE_FOLDER);
  // The prompt is what the dialog shows above its list; the window has a
  // title of its own.
  EXPECT_EQ(r.prompt, prompt);
  EXPECT_EQ(r.title, UiText(IDS_FOLDER_DIALOG_TITLE));
  EXPECT_EQ(r.directory, initial);
  // Cancelled: the path is empty.
  runner_.answer.clear();
  chooser.Show();
  EXPECT_TRUE(chooser.GetPath().isEmpty());
}

// Where each dialog starts: the folder asked for, else the one last chosen
// in, else the picture folder, else home; never the working folder.
TEST_F(FileDialogTest, DialogsStartInTheLastFolderThenPicturesThenHome) {
  // No picture folder yet: home.
  EXPECT_EQ(StartFolder({}), home_.path());
  // Empty and missing candidates are skipped, and with no Pictures folder yet the search ends at
  // home.
  EXPECT_EQ(StartFolder({QString(), QStringLiteral("/no/such/folder")}), home_.path());
  const QString pictures = home_.Make(QStringLiteral("Pictures"));
  EXPECT_EQ(StartFolder({}), pictures);
  const QString album = home_.Make(QStringLiteral("Photos/2023"));
  // The first candidate that exists wins, ahead of the Pictures folder.
  EXPECT_EQ(StartFolder({QStringLiteral("/no/such/folder"), album}), album);

  // An open dialog starts in the pictures; once files were chosen, where
  // they lay.
  FileDialog open(&owner_, kImageFilter, true, true);
  // Only the folder needs to exist: the two files are never created, and album is what gets
  // remembered.
  runner_.answer = {album + QStringLiteral("/a.jpg"), album + QStringLiteral("/b.jpg")};
  open.Show();
  EXPECT_EQ(runner_.requests.back().directory, pictures);
  EXPECT_TRUE(runner_.requests.back().prompt.isEmpty());
  // From here on the open dialog is cancelled, yet both further requests must start in album.
  runner_.answer.clear();
  open.Show();
  EXPECT_EQ(runner_.requests.back().directory, album);
  // Cancelling forgets nothing.
  open.Show();
  EXPECT_EQ(runner_.requests.back().directory, album);

  // Saving keeps its own last folder; a service name with folders in it is
  // offered as its file name only.
  FileDialog save(&owner_, QString(), false, false);
  // The leading folders are dropped, so only IMG_0001.JPG reaches the request.
  save.set_default_name(QStringLiteral("../../etc/IMG_0001.JPG"));
  const QString exports = home_.Make(QStringLiteral("Exports"));
  runner_.answer = {exports + QStringLiteral("/IMG_0001.JPG")};
  save.Show();
  // Although album was just used for opening, the first save still starts in Pictures.
  EXPECT_EQ(runner_.requests.back().directory, pictures);
  EXPECT_EQ(runner_.requests.back().default_name, QStringLiteral("IMG_0001.JPG"));
  save.Show();
  EXPECT_EQ(runner_.requests.back().directory, exports);

  // A folder chooser without an initial path (or one that is gone) starts
  // where the last folder was chosen or saved in.
  FolderChooser chooser(&owner_, QStringLiteral("导出照片"), QString());
  chooser.SetInitialPath(QStringLiteral("/no/such/folder"));
  chooser.Show();
  EXPECT_EQ(runner_.requests.back().directory, exports);
  // Choosing and saving share one remembered folder, here exports, while opening keeps album.
  EXPECT_EQ(LastUsedFolder(FileDialogRequest::OPEN_FILES), album);
}

// Qt's widget dialog as the program shows it: Qt's texts in Chinese, the
// prompt on top, the filters by their descriptions and the start folder.
TEST_F(FileDialogTest, TheDialogSpeaksChineseAndCarriesItsPrompt) {
  // Installed before the dialog is built, so that its labels are created in Chinese. The test
  // stops here without the catalogue, as the checks on Qt's texts could not hold.
  ASSERT_TRUE(InstallQtTranslations(QCoreApplication::instance()))
      << "Qt's Chinese catalogue (qt6-translations-l10n) is missing";
  // A second call has to succeed as well, so callers need not track whether the texts are already
  // installed.
  EXPECT_TRUE(InstallQtTranslations(QCoreApplication::instance()));
  const QString folder = home_.Make(QStringLiteral("Pictures"));
  FileDialogRequest r;
  r.kind = FileDialogRequest::CHOOSE_FOLDER;
  r.title = UiText(IDS_FOLDER_DIALOG_TITLE);
  // The number is put in the place of the text's %1 marker.
  r.prompt = UiText(IDS_EXPORT_PHOTOS_PROMPT).arg(3);
  r.directory = folder;
  r.name_filters = FilterListToNameFilters(kImageFilter);
  QFileDialog dialog;
  ConfigureFileDialog(&dialog, r);
  EXPECT_EQ(QDir(dialog.directory()).absolutePath(), folder);
  // The checks that follow look for child widgets and a layout, which exist only in Qt's own
  // dialog and not in a native one.
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails));

  QLabel* prompt = dialog.findChild<QLabel*>(QString::fromLatin1(kFileDialogPromptName));
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->text(), r.prompt);
  // Plain text keeps characters such as < in a prompt from being read as markup.
  EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
  QGridLayout* grid = qobject_cast<QGridLayout*>(dialog.layout());
  ASSERT_TRUE(grid);
  int row = -1, column = -1, row_span = 0, column_span = 0;
  // Row 0 and a span over all columns put the prompt above everything else, across the full width.
  grid->getItemPosition(grid->indexOf(prompt), &row, &column, &row_span, &column_span);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column_span, grid->columnCount());

  // Qt's own labels are no longer English.
  QLabel* look_in = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  ASSERT_TRUE(look_in);
  EXPECT_NE(look_in->text(), QStringLiteral("Look in:"));
  // translate() returns the source text when no translation is found, so a different result proves
  // that the catalogue is in use.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "All Files (*)"),
            QStringLiteral("All Files (*)"));
  // For a look at it.
  dialog.grab().save(QStringLiteral(BRINDLE_TEST_OUTPUT_DIR "/folder_dialog.png"));
}

}  // namespace
