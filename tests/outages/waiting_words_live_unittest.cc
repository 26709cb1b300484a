// Across the layers, the words the pages show while the service answers
// errors: the program's own data layer against the loopback fake service,
// which answers every request with an error (a 500, a 503, or a "200" page
// that is not its own) for minutes. Meanwhile the album pages, the left
// panel and the task page say that the service is in trouble, never that
// the network is; once it answers well again the albums it holds show and
// the lines go, without a click. And when only one piece of work's own
// connection breaks while the service answers the rest, the lines follow
// what is known: the network while the service's reach is in doubt, the
// service once the probe was answered, nothing once the work went on.
// Pauses and the transfers' deadlines on a clock the test moves.

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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
#include "core/sync/sync_manager.h"
#include "gtest/gtest.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/image/test_images.h"
#include "tests/outages/cut_clock.h"
#include "tests/outages/outage.h"

namespace {

using outage_test::kServiceErrorKinds;
using outage_test::Outage;

const int64 kAlice = 42;
// The album the photos go up to, there from the start.
const int64 kHome = 1;
const int kPhotos = 3;
// The steps in which time passes while the service answers errors.
const int64 kStepMs = 60000;

// Whose connection breaks while the service answers everything else.
enum class Breaking {
  kSync,        // the sync's first request (its own albums)
  kUploadData,  // an upload's data: thumbnail, display copy, original parts
};

struct OneConnection {
  const char* name;
  Breaking breaking;
  fake::FakeResponse::HangUp how;
};

const OneConnection kOneConnection[] = {
    {"the sync's, reset", Breaking::kSync, fake::FakeResponse::HangUp::kReset},
    {"the sync's, closed", Breaking::kSync, fake::FakeResponse::HangUp::kClose},
    {"an upload's, reset", Breaking::kUploadData, fake::FakeResponse::HangUp::kReset},
    {"an upload's, closed", Breaking::kUploadData, fake::FakeResponse::HangUp::kClose},
};

bool Breaks(Breaking breaking, const fake::FakeRequest& request) {
  if (breaking == Breaking::kSync) return request.method == "GET" && request.path == "albums";
  for (const char* data : {"photo/thumbnail/", "photo/display/", "photo/original/"}) {
    if (request.path.rfind(data, 0) == 0) return true;
  }
  return false;
}

// In front of the service: each request of |breaking|'s is read and its
// connection ended unanswered (|how|) until Mend. From the first one ended
// on, every other request (the probe among them) waits at the service until
// AnswerTheRest: meanwhile the service's reach stays in doubt.
class OneConnectionBreaks {
 public:
  OneConnectionBreaks(fake::FakeService* service, Breaking breaking, fake::FakeResponse::HangUp how)
      : service_(service) {
    service_->SetInterceptor(
        [this, breaking, how](const fake::FakeRequest& request, const fake::Handler& next) {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!mended_ && Breaks(breaking, request)) {
            ++broken_;
            return outage_test::HungUp(how);
          }
          if (holding_ && broken_ > 0) {
            if (request.path.empty()) ++probes_held_;
            released_.wait(lock, [this] { return !holding_; });
          }
          lock.unlock();
          return next(request);
        });
  }
  ~OneConnectionBreaks() {
    AnswerTheRest();
    service_->SetInterceptor(nullptr);
  }
  OneConnectionBreaks(const OneConnectionBreaks&) = delete;
  OneConnectionBreaks& operator=(const OneConnectionBreaks&) = delete;

  void AnswerTheRest() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
    released_.notify_all();
  }
  void Mend() {
    std::lock_guard<std::mutex> lock(mutex_);
    mended_ = true;
  }
  // Probes that came to wait at the service.
  int probes_held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_held_;
  }

 private:
  fake::FakeService* service_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = true;
  bool mended_ = false;
  int broken_ = 0;
  int probes_held_ = 0;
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

  // The three lines, for a failure's message.
  std::string Lines() {
    return AlbumPagesLine().toStdString() + " | " + LeftPanelLine().toStdString() + " | " +
           TasksLine().toStdString();
  }

  // Only the lines of |breaking|'s work show, and they name |reason|.
  bool Say(Breaking breaking, Brindle::WaitReason reason) {
    const bool service = reason == Brindle::WaitReason::kServiceErrors;
    if (breaking == Breaking::kSync) {
      return AlbumPagesLine() ==
                 UiText(service ? IDS_ALBUMS_SYNC_SERVICE_WAITING : IDS_ALBUMS_SYNC_WAITING) &&
             LeftPanelLine() == UiText(service ? IDS_LEFT_PANEL_ALBUMS_SERVICE_WAITING
                                               : IDS_LEFT_PANEL_ALBUMS_WAITING) &&
             TasksLine().isEmpty();
    }
    return AlbumPagesLine().isEmpty() && LeftPanelLine().isEmpty() &&
           TasksLine() ==
               UiText(service ? IDS_TASK_WAITING_FOR_SERVICE : IDS_TASK_WAITING_FOR_NETWORK);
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
      ASSERT_TRUE(RunUntil([&] { return SayTheService(); })) << Lines();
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
  for (size_t c = 0; c < std::size(kServiceErrorKinds); ++c) {
    SCOPED_TRACE(kServiceErrorKinds[c].name);
    const size_t uploaded_before = Uploaded();
    AddAlbum(kAlice, AlbumOf(c), "album " + std::to_string(c), {});

    Outage outage(&service_);
    kServiceErrorKinds[c].begin(&outage);
    root()->modules()->GetDataProxy()->StartSync();
    root()->modules()->GetDataProxy()->AppendPhotos(Id(kHome), PhotosToUpload(c));
    ASSERT_TRUE(RunUntil([&] { return SayTheService(); }, std::chrono::minutes(3))) << Lines();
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
          << Lines();
      if (shown()) break;
      ASSERT_LE(clock_.now_ms() - back, 5000) << "nothing went on by itself";
      clock_.AdvanceToNext();
      Flush(BrindleThread::WORKER);
      RunPending();
    }
    EXPECT_LE(clock_.now_ms() - back, 5000);
  }
}

// Only the sync's or an upload's own connection breaks (reset, or closed
// unanswered) while the service answers the rest. While the probe has not
// been answered the service's reach is in doubt and the lines name the
// network; once it is, they name the service (the network is fine, the
// work's own requests failed); once the work went on, no line is left,
// within the retry's few seconds and without a click.
TEST_F(WaitingWordsLiveTest, TheLinesFollowWhatIsKnownWhenOnlyOneConnectionBreaks) {
  LeftViewAlbumItem* mine = panel_->left_view()->album_list(ALBUM_LIST_MINE);
  for (size_t c = 0; c < std::size(kOneConnection); ++c) {
    const OneConnection& row = kOneConnection[c];
    SCOPED_TRACE(row.name);
    const bool sync = row.breaking == Breaking::kSync;
    const size_t uploaded_before = Uploaded();
    if (sync) AddAlbum(kAlice, AlbumOf(c), "album " + std::to_string(c), {});

    OneConnectionBreaks breaks(&service_, row.breaking, row.how);
    if (sync)
      root()->modules()->GetDataProxy()->StartSync();
    else
      root()->modules()->GetDataProxy()->AppendPhotos(Id(kHome), PhotosToUpload(c));
    ASSERT_TRUE(RunUntil([&] {
      return breaks.probes_held() > 0 && Say(row.breaking, Brindle::WaitReason::kNetwork);
    })) << Lines();
    EXPECT_EQ(Brindle::WaitReason::kNetwork, root()->data_layer()->ServiceTrouble());

    // The probe and everything else is answered: the network is fine.
    breaks.AnswerTheRest();
    ASSERT_TRUE(RunUntil([&] { return Say(row.breaking, Brindle::WaitReason::kServiceErrors); }))
        << Lines();
    EXPECT_EQ(Brindle::WaitReason::kNone, root()->data_layer()->ServiceTrouble());

    // The work's own requests go through again: its retry goes on by itself.
    breaks.Mend();
    const int64 mended = clock_.now_ms();
    const auto went_on = [&] {
      // The sync's run is over, not only begun: the next row starts one.
      const bool done = sync ? mine->FindAlbumRow(Id(AlbumOf(c))) != nullptr &&
                                   !Brindle::SyncManager::GetInstance()->running()
                             : Uploaded() == uploaded_before + kPhotos;
      return done && AlbumPagesLine().isEmpty() && LeftPanelLine().isEmpty() &&
             TasksLine().isEmpty();
    };
    // Time moves on only to what comes due within the retry's longest pause.
    const auto due = [&] {
      return clock_.pending() > 0 &&
             clock_.next_due_ms() - mended <= Brindle::NetworkRetry::kTroubleMaxPauseMs;
    };
    while (!went_on()) {
      ASSERT_TRUE(RunUntil([&] { return went_on() || due(); }))
          << "nothing went on by itself: " << Lines();
      if (went_on()) break;
      clock_.AdvanceToNext();
      Flush(BrindleThread::WORKER);
      RunPending();
    }
  }
}

}  // namespace
