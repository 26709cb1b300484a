#include "brindle/gui/controls/file_dialog.h"

#include <vector>

#include <QFileDialog>

#include "gtest/gtest.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// Answers prepared paths and records the requests.
class FakeRunner : public FileDialogRunner {
 public:
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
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
  void SetUp() override { SetFileDialogRunnerForTesting(&runner_); }
  void TearDown() override { SetFileDialogRunnerForTesting(nullptr); }
  FakeRunner runner_;
  QWidget owner_;
};

const QString kImageFilter =
    QStringLiteral("图片文件(*.jpg;*.png)") + QChar(0) + QStringLiteral("*.jpg;*.png") +
    QChar(0) + QStringLiteral("所有文件") + QChar(0) + QStringLiteral("*.*") + QChar(0) +
    QChar(0);

TEST_F(FileDialogTest, OpenSeveralFilesGivesThemInOrder) {
  runner_.answer = {QStringLiteral("/p/b.jpg"), QStringLiteral("/p/a.jpg"),
                    QStringLiteral("/p/c.png")};
  FileDialog dialog(&owner_, kImageFilter, true, true);
  dialog.Show();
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
  EXPECT_EQ(r.name_filters,
            QStringList({QStringLiteral("图片文件 (*.jpg *.png)"), QStringLiteral("所有文件 (*.*)")}));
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
  struct Case {
    QString filter;
    QStringList expected;
  } cases[] = {
      {QString(), {}},
      {QStringLiteral("JPEG") + nul + QStringLiteral("*.jpg;*.jpeg") + nul + nul,
       {QStringLiteral("JPEG (*.jpg *.jpeg)")}},
      // A description without patterns ends the list.
      {QStringLiteral("A") + nul + QStringLiteral("*.a") + nul + QStringLiteral("B") + nul +
           nul,
       {QStringLiteral("A (*.a)")}},
      {QStringLiteral("RAW (*.cr2; *.nef)") + nul + QStringLiteral("*.cr2; *.nef") + nul + nul,
       {QStringLiteral("RAW (*.cr2 *.nef)")}},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterListToNameFilters(c.filter), c.expected);
}

TEST(ConfigureFileDialog, SetsTheDialogUp) {
  {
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
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("jpg"));
  }
  {
    QFileDialog dialog;
    FileDialogRequest r;
    r.kind = FileDialogRequest::CHOOSE_FOLDER;
    ConfigureFileDialog(&dialog, r);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
  }
}

TEST_F(FileDialogTest, FolderChooserPassesTheInitialPath) {
  FolderChooser chooser(&owner_, QStringLiteral("选择导出目录"), QString());
  chooser.SetInitialPath(QStringLiteral("/home/u/Pictures"));
  runner_.answer = {QStringLiteral("/home/u/Export")};
  chooser.Show();
  EXPECT_EQ(chooser.GetPath(), QStringLiteral("/home/u/Export"));
  const FileDialogRequest& r = runner_.requests.back();
  EXPECT_EQ(r.kind, FileDialogRequest::CHOOSE_FOLDER);
  EXPECT_EQ(r.title, QStringLiteral("选择导出目录"));
  EXPECT_EQ(r.default_name, QStringLiteral("/home/u/Pictures"));
  // Cancelled: the path is empty.
  runner_.answer.clear();
  chooser.Show();
  EXPECT_TRUE(chooser.GetPath().isEmpty());
}

}  // namespace
