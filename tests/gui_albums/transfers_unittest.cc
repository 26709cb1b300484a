// The import and export dialogs the pages run (TransferDialogs) on the fake
// data layer, with a file-dialog runner that answers what the test says.
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "brindle/data/gui_data_records.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/transfer_dialogs.h"
#include "brindle/shell/app_page_factories.h"
#include "gtest/gtest.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/gui_models/models_test.h"

namespace {

using gui_test::Collection;
using gui_test::Id;

// Answers each dialog with the next prepared answer and keeps the requests.
class ScriptedDialogs : public FileDialogRunner {
 public:
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return QStringList();
    QStringList answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<FileDialogRequest> requests;
  std::vector<QStringList> answers;
};

class TransfersTest : public gui_test::ModelsTest {
 protected:
  void SetUp() override {
    gui_test::ModelsTest::SetUp();
    SetFileDialogRunnerForTesting(&dialogs_);
    config_ = std::make_unique<gui_test::ScopedProgramConfig>(root(), nullptr);
    LoadAlbums({Collection(5, "旅行"), Collection(6, "家")});
    fake()->ClearLog();
  }
  void TearDown() override {
    config_.reset();
    SetFileDialogRunnerForTesting(nullptr);
    gui_test::ModelsTest::TearDown();
  }
  // The dialogs as a page of the program runs them.
  TransferDialogs Dialogs() {
    const PageContext context = page_context();
    return TransferDialogs(context.hub(), context.data());
  }

  ScriptedDialogs dialogs_;
  std::unique_ptr<gui_test::ScopedProgramConfig> config_;
};

TEST_F(TransfersTest, ExportAlbumRemembersTheFolder) {
  QTemporaryDir out;
  const QString folder = QDir(out.path()).absolutePath();
  dialogs_.answers = {{folder}, {}};
  Dialogs().ExportAlbum(Id(5));
  ASSERT_EQ(1u, dialogs_.requests.size());
  EXPECT_EQ(FileDialogRequest::CHOOSE_FOLDER, dialogs_.requests[0].kind);
  // The prompt names the album and stands in the dialog.
  EXPECT_TRUE(dialogs_.requests[0].prompt.contains(QStringLiteral("“旅行”")));
  ASSERT_EQ(1u, fake()->LogOf("ExportAlbum").size());
  // The next export starts in that folder; a cancel exports nothing.
  Dialogs().ExportAlbum(Id(6));
  ASSERT_EQ(2u, dialogs_.requests.size());
  EXPECT_EQ(folder, dialogs_.requests[1].directory);
  EXPECT_EQ(1u, fake()->LogOf("ExportAlbum").size());
  // Unset and null ids ask nothing.
  Dialogs().ExportAlbum(UniqueID());
  Dialogs().ExportAlbum(UniqueID::Null());
  EXPECT_EQ(2u, dialogs_.requests.size());
}

TEST_F(TransfersTest, ImportGoesToTheGivenAlbumOnlyWithFiles) {
  dialogs_.answers = {{"/p/a.jpg", "/p/b.NEF"}, {}, {"/p/c.jpg"}};
  Dialogs().ImportPhotos(Id(5));
  ASSERT_EQ(1u, dialogs_.requests.size());
  EXPECT_EQ(FileDialogRequest::OPEN_FILES, dialogs_.requests[0].kind);
  ASSERT_EQ(3, dialogs_.requests[0].name_filters.size());
  EXPECT_TRUE(dialogs_.requests[0].name_filters[2].contains(QStringLiteral("*.rw2")));
  EXPECT_EQ(1u, fake()->LogOf("AppendPhoto").size());
  // Cancelled: nothing; no album given and none shown: nothing.
  Dialogs().ImportPhotos(Id(5));
  Dialogs().ImportPhotos(UniqueID());
  EXPECT_EQ(1u, fake()->LogOf("AppendPhoto").size());
}

TEST_F(TransfersTest, ExportPhotosByCount) {
  // None and no album shown: the user is told; nothing asked.
  Dialogs().ExportPhotos({});
  EXPECT_TRUE(dialogs_.requests.empty());
  // Several: the count in the prompt, one folder export.
  dialogs_.answers = {{"/tmp/photos"}};
  Dialogs().ExportPhotos({Id(1), Id(2), Id(3)});
  ASSERT_EQ(1u, dialogs_.requests.size());
  EXPECT_TRUE(dialogs_.requests[0].prompt.contains(QStringLiteral("（3张）")));
  EXPECT_EQ(1u, fake()->LogOf("ExportPhotosToFolder").size());
  // One photo without a record: nothing to start from, nothing exported.
  Dialogs().ExportPhotos({Id(9)});
  EXPECT_EQ(1u, dialogs_.requests.size());
  EXPECT_TRUE(fake()->LogOf("ExportPhotoToFile").empty());
}

TEST_F(TransfersTest, OnePhotoKeepsOrGetsItsExtension) {
  photos()->AddPhoto(PhotoRecord(Id(9), L"../IMG_1.JPG"));
  struct Case {
    const char* chosen;
    const char* exported;
  } cases[] = {
      {"/tmp/a.jpg", "/tmp/a.jpg"}, {"/tmp/b", "/tmp/b.JPG"}, {"/tmp/c.png", "/tmp/c.png.JPG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    fake()->ClearLog();
    dialogs_.answers = {{QString::fromUtf8(c.chosen)}};
    Dialogs().ExportPhotos({Id(9)});
    EXPECT_EQ(FileDialogRequest::SAVE_FILE, dialogs_.requests.back().kind);
    // The service's name offers its file-name part only.
    EXPECT_EQ(QStringLiteral("IMG_1.JPG"), dialogs_.requests.back().default_name);
    const std::vector<std::string> log = fake()->LogOf("ExportPhotoToFile");
    ASSERT_EQ(1u, log.size());
    EXPECT_NE(std::string::npos, log[0].find(std::string(c.exported) + ")")) << log[0];
  }
}

}  // namespace
