// Across the layers, the words the pages show while the service answers
// errors: the program's own data layer against the loopback fake service,
// which answers every request with an error (a 500, a 503, or a "200" page
// that is not its own) for minutes. Meanwhile the album pages, the left
// panel and the task page say that the service is in trouble, never that
// the network is; once it answers well again the albums it holds show and
// the lines go, without a click. Pauses and the transfers' deadlines on a
// clock the test moves.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QWidget>

#include "base/file_util.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/frame/left_scroll_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/waiting_texts.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_page.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/net/network_retry.h"
#include "gtest/gtest.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/image/test_images.h"
#include "tests/outages/cut_clock.h"
#include "tests/outages/outage.h"

namespace {

using outage_test::Outage;

const int64 kAlice = 42;
// The album the photos go up to, there from the start.
const int64 kHome = 1;
const int kPhotos = 3;
// The steps in which time passes while the service answers errors.
const int64 kStepMs = 60000;

// The errors the service answers with.
struct Kind {
  const char* name;
  std::function<void(Outage*)> begin;
};

const Kind kKinds[] = {
    {"500", [](Outage* outage) { outage->Refuse(500); }},
    {"503", [](Outage* outage) { outage->Refuse(503); }},
    {"an odd 200", [](Outage* outage) { outage->AnswerOddly(); }},
};

class WaitingWordsLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  // Case |c| brings in an album of its own, made elsewhere.
  static int64 AlbumOf(size_t c) { return 10 + static_cast<int64>(c); }

  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass", kAlice, "Alice");
    AddAlbum(kAlice, kHome, "home", {});
    ASSERT_NO_FATAL_FAILURE(StartService());
    root()->modules()->InitModules();
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass"));
    // The first sync is in.
    root()->modules()->GetDataProxy()->StartSync();
    AlbumsModel* albums = root()->modules()->GetAlbumsModel();
    albums->GetAllAlbumIds(nullptr);
    ASSERT_TRUE(RunUntil([&] { return albums->FindAlbum(Id(kHome)) != nullptr; }));

    parent_ = std::make_unique<QWidget>();
    parent_->resize(800, 600);
    albums_page_ = std::make_unique<MyAlbumsPage>(page_context());
    albums_page_->setParent(parent_.get());
    albums_page_->resize(800, 600);
    parent_->show();
    panel_ = std::make_unique<LeftScrollView>(page_context());
    panel_->resize(200, 600);
    panel_->Layout();
    tasks_ = std::make_unique<TaskPage>(page_context());
    tasks_->resize(800, 600);
    tasks_->show();
    RunPending();
  }
  void TearDown() override {
    tasks_.reset();
    panel_.reset();
    albums_page_.reset();
    parent_.reset();
    LiveDataLayerTest::TearDown();
  }

  // What the three lines say now ("" for a line not shown).
  QString AlbumPagesLine() {
    return albums_page_->sync_line() ? albums_page_->sync_line()->text() : QString();
  }
  QString LeftPanelLine() {
    QLabel* notice = panel_->left_view()->sync_notice();
    return notice->isHidden() ? QString() : notice->text();
  }
  QString TasksLine() {
    return tasks_->waiting_line() ? tasks_->waiting_line()->text() : QString();
  }

  // Each line says that the service answers errors.
  bool SayTheService() {
    return AlbumPagesLine() == UiText(IDS_ALBUMS_SYNC_SERVICE_WAITING) &&
           LeftPanelLine() == UiText(IDS_LEFT_PANEL_ALBUMS_SERVICE_WAITING) &&
           TasksLine() == UiText(IDS_TASK_WAITING_FOR_SERVICE);
  }

  // Lets |ms| pass on the test clock while the service answers errors, a
  // step at a time, each once the probe then due met them; the lines say
  // the service's words after each.
  void LetTimePass(int64 ms) {
    const int64 end = clock_.now_ms() + ms;
    while (clock_.now_ms() < end) {
      ASSERT_TRUE(RunUntil([&] { return Brindle::ServiceAnswers::NextProbeWaits(); }));
      clock_.Advance(std::min(kStepMs, end - clock_.now_ms()));
      Flush(BrindleThread::WORKER);
      RunPending();
      ASSERT_TRUE(RunUntil([&] { return SayTheService(); }))
          << AlbumPagesLine().toStdString() << " | " << LeftPanelLine().toStdString() << " | "
          << TasksLine().toStdString();
    }
  }

  // The photos the service holds whole.
  size_t Uploaded() const {
    size_t complete = 0;
    for (const std::string& id : upload_service_->PhotoIds())
      complete += upload_service_->Complete(id);
    return complete;
  }

  std::vector<std::wstring> PhotosToUpload(size_t c) {
    std::vector<std::wstring> files;
    for (int i = 0; i < kPhotos; ++i) {
      const FilePath file =
          temp_dir().Append("照片 " + std::to_string(c) + "-" + std::to_string(i) + ".jpg");
      const std::string jpeg = image_test::MakeJpeg(40 + i, 30 + static_cast<int>(c), 80);
      EXPECT_EQ(static_cast<int>(jpeg.size()),
                file_util::WriteFile(file, jpeg.data(), static_cast<int>(jpeg.size())));
      files.push_back(file.ToWStringHack());
    }
    return files;
  }

  outage_test::CutClock clock_;
  // The transfers' deadlines (the probe's few seconds among them) run on it.
  outage_test::DeadlinesOnClock deadlines_{&clock_};
  std::unique_ptr<QWidget> parent_;
  std::unique_ptr<AlbumListPage> albums_page_;
  std::unique_ptr<LeftScrollView> panel_;
  std::unique_ptr<TaskPage> tasks_;
};

// A sync and uploads meet the service's errors: the album pages, the left panel and the task page
// name the service for as long as the errors last; when it answers well
// again the album shows on the page and in the panel, and every line goes,
// within seconds and without a click.
TEST_F(WaitingWordsLiveTest, ThePagesNameTheServiceWhileItAnswersErrorsAndShowTheAlbumsAfter) {
  LeftViewAlbumItem* mine = panel_->left_view()->album_list(ALBUM_LIST_MINE);
  for (size_t c = 0; c < std::size(kKinds); ++c) {
    SCOPED_TRACE(kKinds[c].name);
    const size_t uploaded_before = Uploaded();
    AddAlbum(kAlice, AlbumOf(c), "album " + std::to_string(c), {});

    Outage outage(&service_);
    kKinds[c].begin(&outage);
    root()->modules()->GetDataProxy()->StartSync();
    root()->modules()->GetDataProxy()->AppendPhotos(Id(kHome), PhotosToUpload(c));
    ASSERT_TRUE(RunUntil([&] { return SayTheService(); }, std::chrono::minutes(3)))
        << AlbumPagesLine().toStdString() << " | " << LeftPanelLine().toStdString() << " | "
        << TasksLine().toStdString();
    EXPECT_EQ(Brindle::WaitReason::kServiceErrors, root()->data_layer()->ServiceTrouble());
    ASSERT_NO_FATAL_FAILURE(LetTimePass(10 * 60000));
    EXPECT_EQ(nullptr, mine->FindAlbumRow(Id(AlbumOf(c))));

    // It answers well again: the clock moves on only to the probe, until
    // the album shows by itself.
    outage.Restore();
    const int64 back = clock_.now_ms();
    const auto shown = [&] {
      return mine->FindAlbumRow(Id(AlbumOf(c))) != nullptr &&
             albums_page_->list()->GetItemCount() == static_cast<int>(c) + 2 &&
             AlbumPagesLine().isEmpty() && LeftPanelLine().isEmpty() && TasksLine().isEmpty() &&
             Uploaded() == uploaded_before + kPhotos;
    };
    while (!shown()) {
      ASSERT_TRUE(RunUntil([&] { return shown() || Brindle::ServiceAnswers::NextProbeWaits(); },
                           std::chrono::minutes(3)))
          << AlbumPagesLine().toStdString() << " | " << LeftPanelLine().toStdString() << " | "
          << TasksLine().toStdString();
      if (shown()) break;
      ASSERT_LE(clock_.now_ms() - back, 5000) << "nothing went on by itself";
      clock_.AdvanceToNext();
      Flush(BrindleThread::WORKER);
      RunPending();
    }
    EXPECT_LE(clock_.now_ms() - back, 5000);
  }
}

}  // namespace
