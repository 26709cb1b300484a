// Across the layers: the service answers errors to everything (500s, or
// resets) for minutes or an hour while thirty photos wait to go up, an
// album's export waits for its originals and a sync waits to run. When it
// answers well again (which the data layer's own probe finds out), all of it
// goes on within seconds, without a click, and completes: each photo at the
// service byte for byte and once, each exported file the service's
// original, the album the sync brings in the albums the left panel shows.
// The program's own data layer against the loopback fake service; pauses on
// a clock the test moves.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "core/net/network_retry.h"
#include "gtest/gtest.h"
#include "tests/common/hub_recorder.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/image/test_images.h"
#include "tests/outages/cut_clock.h"
#include "tests/outages/outage.h"

namespace {

using data_layer_test::Heard;
using outage_test::kHourMs;
using outage_test::Outage;

const int64 kAlice = 42;
const int kPhotos = 30;
// The steps in which time passes while the service answers errors.
const int64 kStepMs = 60000;

class WholeOutageLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  // Each case exports an album of its own and brings in another.
  static int64 ExportedAlbum(size_t c) { return 1 + static_cast<int64>(c); }
  static int64 NewAlbum(size_t c) { return 50 + static_cast<int64>(c); }
  static int64 PhotoOf(size_t c, int64 k) { return 100 * (static_cast<int64>(c) + 1) + k; }
  static const int64 kExported = 6;

  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass", kAlice, "Alice");
    for (size_t c = 0; c < 2; ++c) {
      std::vector<int64> photos;
      for (int64 k = 1; k <= kExported; ++k) photos.push_back(PhotoOf(c, k));
      AddAlbum(kAlice, ExportedAlbum(c), "album " + std::to_string(c), photos);
    }
    ASSERT_NO_FATAL_FAILURE(StartService());
    root()->modules()->InitModules();
    root()->data_layer()->AddObserver(static_cast<Brindle::DataEventObserver*>(&hub_));
    root()->data_layer()->AddObserver(static_cast<Brindle::OperationResultObserver*>(&hub_));
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass"));
    root()->modules()->GetDataProxy()->StartSync();
    albums()->GetAllAlbumIds(nullptr);
    // The first sync has ended (its notice too) before any case counts syncs.
    ASSERT_TRUE(RunUntil([&] {
      return hub_.completed > 0 && albums()->FindAlbum(Id(ExportedAlbum(1))) != nullptr;
    }));
  }
  void TearDown() override {
    root()->data_layer()->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&hub_));
    root()->data_layer()->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(&hub_));
    LiveDataLayerTest::TearDown();
  }

  AlbumsModel* albums() { return root()->modules()->GetAlbumsModel(); }

  // The files of the folder |folder| (none of its sub-folders), read.
  static std::vector<std::string> FilesIn(const FilePath& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.value(), error)) {
      if (!entry.is_regular_file()) continue;
      std::string bytes;
      file_util::ReadFileToString(FilePath(entry.path().string()), &bytes);
      files.push_back(bytes);
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // The names of what the folder |folder| holds.
  static std::vector<std::string> NamesIn(const FilePath& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.value(), error))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The originals the service holds of the photos uploaded, but |before|.
  std::vector<std::string> UploadedOriginals(const std::vector<std::string>& before) {
    std::vector<std::string> originals;
    for (const std::string& id : upload_service_->PhotoIds()) {
      if (std::find(before.begin(), before.end(), id) != before.end()) continue;
      std::string original;
      if (upload_service_->Complete(id) && upload_service_->Original(id, &original))
        originals.push_back(original);
      else
        originals.push_back("(incomplete)");
    }
    std::sort(originals.begin(), originals.end());
    return originals;
  }

  // Lets |ms| pass on the test clock while the service answers errors, a
  // step at a time; each step brings the probe then due, which meets them.
  void LetTimePass(int64 ms) {
    const int64 end = clock_.now_ms() + ms;
    while (clock_.now_ms() < end) {
      ASSERT_TRUE(RunUntil([] { return Brindle::ServiceAnswers::NextProbeWaits(); }));
      clock_.Advance(std::min(kStepMs, end - clock_.now_ms()));
      Flush(BrindleThread::WORKER);
      RunPending();
    }
    ASSERT_TRUE(RunUntil([] { return Brindle::ServiceAnswers::NextProbeWaits(); }));
  }

  data_layer_test::HubRecorder hub_;
  outage_test::CutClock clock_;
  // The transfers' deadlines (the probe's few seconds among them) run on it.
  outage_test::DeadlinesOnClock deadlines_{&clock_};
};

TEST_F(WholeOutageLiveTest, UploadsAnExportAndASyncGoOnByThemselvesWhenTheServiceAnswersAgain) {
  const struct Case {
    const char* name;
    int status;  // 0: every connection resets
    int64 lasting_ms;
  } cases[] = {{"500 for an hour", 500, kHourMs}, {"resets for 13 minutes", 0, 13 * 60000}};
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].name);
    const std::vector<std::string> before = upload_service_->PhotoIds();
    const int done_before = hub_.CountStatus(Brindle::UPLOAD_DONE);
    const int saved_before = hub_.ExportCount(Brindle::EXPORT_SAVED);
    const int synced_before = hub_.completed;
    std::vector<std::wstring> files;
    std::vector<std::string> sent;
    for (int i = 0; i < kPhotos; ++i) {
      const FilePath file =
          temp_dir().Append("上传 " + std::to_string(c) + "-" + std::to_string(i) + ".jpg");
      const std::string jpeg = image_test::MakeJpeg(40 + i, 30 + static_cast<int>(c), 80);
      ASSERT_EQ(static_cast<int>(jpeg.size()),
                file_util::WriteFile(file, jpeg.data(), static_cast<int>(jpeg.size())));
      files.push_back(file.ToWStringHack());
      sent.push_back(jpeg);
    }
    std::sort(sent.begin(), sent.end());
    const FilePath folder = temp_dir().Append("导出 " + std::to_string(c));
    ASSERT_TRUE(file_util::CreateDirectory(folder));
    // What the next sync brings: an album made elsewhere.
    AddAlbum(kAlice, NewAlbum(c), "elsewhere " + std::to_string(c), {});

    Outage outage(&service_);
    if (cases[c].status)
      outage.Refuse(cases[c].status);
    else
      outage.Cut();
    root()->modules()->GetDataProxy()->AppendPhotos(Id(ExportedAlbum(0)), files);
    root()->data_layer()->ExportAlbum(Id(ExportedAlbum(c)), folder);
    root()->modules()->GetDataProxy()->StartSync();
    ASSERT_TRUE(RunUntil(
        [&] {
          return hub_.Count(Heard::IMPORT_COMPLETED) > static_cast<int>(c) &&
                 hub_.uploads_waiting && hub_.exports_waiting && hub_.errors > 0 &&
                 Brindle::ServiceAnswers::ServiceUnreachable();
        },
        std::chrono::minutes(3)));
    ASSERT_NO_FATAL_FAILURE(LetTimePass(cases[c].lasting_ms));
    EXPECT_EQ(0, hub_.Count(Heard::UPLOAD_ERROR));
    EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
    EXPECT_EQ(done_before, hub_.CountStatus(Brindle::UPLOAD_DONE));
    EXPECT_EQ(synced_before, hub_.completed);
    EXPECT_TRUE(hub_.uploads_waiting);
    EXPECT_TRUE(hub_.exports_waiting);
    EXPECT_EQ(cases[c].status ? Brindle::WaitReason::kServiceErrors : Brindle::WaitReason::kNetwork,
              root()->data_layer()->ServiceTrouble());

    // The service answers well again: the clock moves on only to the
    // probe, until the work goes on by itself.
    outage.Restore();
    const int64 back = clock_.now_ms();
    const auto all_done = [&] {
      return hub_.CountStatus(Brindle::UPLOAD_DONE) == done_before + kPhotos &&
             hub_.ExportCount(Brindle::EXPORT_SAVED) == saved_before + kExported &&
             albums()->FindAlbum(Id(NewAlbum(c))) != nullptr && !hub_.uploads_waiting &&
             !hub_.exports_waiting;
    };
    while (!all_done()) {
      ASSERT_TRUE(RunUntil([&] { return all_done() || Brindle::ServiceAnswers::NextProbeWaits(); },
                           std::chrono::minutes(3)))
          << "uploaded " << hub_.CountStatus(Brindle::UPLOAD_DONE) - done_before << ", exported "
          << hub_.ExportCount(Brindle::EXPORT_SAVED) - saved_before;
      if (all_done()) break;
      ASSERT_LE(clock_.now_ms() - back, 5000) << "nothing went on by itself";
      clock_.AdvanceToNext();
      Flush(BrindleThread::WORKER);
      RunPending();
    }
    EXPECT_LE(clock_.now_ms() - back, 5000);
    EXPECT_EQ(0, hub_.Count(Heard::UPLOAD_ERROR));
    EXPECT_EQ(0, hub_.ExportCount(Brindle::EXPORT_FAILED));
    // Each photo once, whole, as the file was.
    EXPECT_EQ(sent, UploadedOriginals(before));
    std::vector<std::string> originals;
    for (int64 k = 1; k <= kExported; ++k) originals.push_back(OriginalOf(PhotoOf(c, k)));
    std::sort(originals.begin(), originals.end());
    // An album goes into a folder of its own, named after it, in the one
    // chosen.
    const std::string album_folder = "album " + std::to_string(c);
    EXPECT_EQ(std::vector<std::string>{album_folder}, NamesIn(folder));
    EXPECT_EQ(originals, FilesIn(folder.Append(album_folder)));
  }
}

}  // namespace
