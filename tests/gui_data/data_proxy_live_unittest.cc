// The data proxy on thread 0 over the program's own data layer against the
// loopback fake service: log in, albums and their photos, thumbnail and
// display bytes, the profile and storage space, a new album heard as an
// event, imports counted up and down, and a log-out and log-in in one
// process that no answer of the first session reaches.

#include <algorithm>

#include "base/file_util.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "tests/common/hub_recorder.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/gui_data/module_recorder.h"
#include "tests/image/test_images.h"

namespace gui_test {
namespace {

const int64 kAlice = 42;

using data_layer_test::Heard;

class UploadCounts : public DataProxyObserver {
 public:
  void OnUploadCount(int count) override { counts.push_back(count); }
  void OnDownloadCount(int) override {}
  std::vector<int> counts;
};

class DataProxyLiveTest : public LiveDataLayerTest {
 protected:
  void SetUp() override {
    LiveDataLayerTest::SetUp();
    root_options().modules = &modules_;
    AddUser("alice@x.cn", "pass一二", kAlice, "爱丽丝");
    AddAlbum(kAlice, 1, "旅行", {11, 12, 13});
    fake::FakeProfile profile;
    profile.login_id = "alice@x.cn";
    profile.account_type = "mail";
    profile.nick_name = "爱丽丝";
    profile.user_id = kAlice;
    profile.email = "alice@x.cn";
    account_service_->SetProfile(profile);
    fake::FakeSpace space;
    space.total_size = 2048;
    space.album_used = 1000;
    space.event_used = 24;
    account_service_->SetSpace(kAlice, space);
    ASSERT_NO_FATAL_FAILURE(StartService());
    controller_ = new WorkflowController(root()->controller_parts());
  }
  void TearDown() override {
    if (observing_) root()->data_layer()->RemoveObserver(data_events());
    // The controller goes before the root whose parts it works through.
    controller_ = nullptr;
    LiveDataLayerTest::TearDown();
  }

  GuiDataManager* manager() { return root()->modules(); }
  DataProxy* proxy() { return manager()->GetDataProxy(); }
  ModuleLog& modules() { return modules_.log(); }
  RecordingThumbCache* thumbnails() {
    return static_cast<RecordingThumbCache*>(manager()->GetThumbCache());
  }

  // Starts the modules (and with them the data layer) and logs alice in.
  void StartAndLogIn() {
    manager()->InitModules();
    ASSERT_TRUE(proxy()->data_layer_started());
    root()->data_layer()->AddObserver(data_events());
    observing_ = true;
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  }
  void Stop() {
    root()->data_layer()->RemoveObserver(data_events());
    observing_ = false;
    manager()->ShutdownModules();
  }

  // Waits for a module entry that begins with |prefix|; returns it.
  std::string WaitFor(const std::string& prefix) {
    EXPECT_TRUE(RunUntil([&]() { return !modules().Of(prefix).empty(); })) << prefix;
    std::vector<std::string> found = modules().Of(prefix);
    return found.empty() ? std::string() : found.back();
  }

  RecordingModules modules_;
  // The data layer's events the test waits for, as the GUI hears them.
  Brindle::DataEventObserver* data_events() { return &events_; }
  int Syncs() const { return events_.completed + events_.errors; }
  int Imported() const { return events_.Count(Heard::PHOTO_IMPORTED); }
  int Uploaded() const { return events_.CountStatus(Brindle::UPLOAD_DONE); }

  data_layer_test::HubRecorder events_;
  bool observing_ = false;
  scoped_refptr<WorkflowController> controller_;
};

TEST_F(DataProxyLiveTest, ADayThroughTheProxy) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  EXPECT_TRUE(file_util::DirectoryExists(app_data_dir().Append("Driftframe")));

  // A synchronisation brings the albums in; the album list follows.
  proxy()->StartSync();
  ASSERT_TRUE(RunUntil([&]() { return Syncs() > 0; }));
  proxy()->GetAllAlbums();
  EXPECT_EQ("albums.OnAllAlbums(album " + ArgText(Id(1)) + " 旅行)", WaitFor("albums.OnAllAlbums"));
  proxy()->GetAlbumPhotoList(Id(1));
  EXPECT_EQ("albums.OnAlbumPhotoList(" + ArgText(Id(1)) + ", [" + ArgText(Id(11)) + "," +
                ArgText(Id(12)) + "," + ArgText(Id(13)) + "])",
            WaitFor("albums.OnAlbumPhotoList"));

  // A thumbnail, with the photo's record; a display copy.
  proxy()->RequestThumbnail(Id(1), Id(11));
  WaitFor("thumbnails.DidGetPhotoThumbnail");
  EXPECT_EQ(ThumbnailOf(11), thumbnails()->bytes_of[Id(11)]);
  EXPECT_EQ("photos.AddPhoto(photo " + ArgText(Id(11)) + " photo11.jpg 64x48 o1)",
            WaitFor("photos.AddPhoto"));
  proxy()->RequestDisplay(Id(12), thumbnails()->RawImageReply());
  WaitFor("thumbnails.DidGetPhotoRawImage");
  EXPECT_EQ(DisplayOf(12), thumbnails()->bytes_of[Id(12)]);

  // The profile, then the storage space of the account it names.
  proxy()->DownloadProfile();
  EXPECT_EQ("profile.OnProfile(爱丽丝, alice@x.cn, , false)", WaitFor("profile.OnProfile"));
  ASSERT_TRUE(proxy()->GetSpaceInfo());
  EXPECT_EQ("space.OnSpaceInfo(2147483648, 1024)", WaitFor("space.OnSpaceInfo"));

  // A new album arrives as an event.
  UniqueID album = proxy()->CreateAlbum(L"新相册");
  ASSERT_TRUE(album.IsValid());
  EXPECT_EQ("albums.OnAlbumAdded(album " + ArgText(album) + " 新相册)",
            WaitFor("albums.OnAlbumAdded(album " + ArgText(album)));

  // Three imports count up while the queue waits, and down to 0 once sent.
  UploadCounts counts;
  proxy()->observers().AddObserver(&counts);
  std::vector<std::wstring> files;
  for (int i = 0; i < 3; ++i) {
    FilePath file = temp_dir().Append("导入 " + std::to_string(i) + ".jpg");
    std::string jpeg = image_test::MakeJpeg(40 + i, 30);
    ASSERT_EQ(static_cast<int>(jpeg.size()),
              file_util::WriteFile(file, jpeg.data(), static_cast<int>(jpeg.size())));
    files.push_back(file.ToWStringHack());
  }
  root()->data_layer()->PauseUploads();
  proxy()->AppendPhotos(album, files);
  auto state = [&]() {
    std::string text = "imported " + std::to_string(Imported()) + ", uploaded " +
                       std::to_string(Uploaded()) + ", counts";
    for (int count : counts.counts) text += " " + std::to_string(count);
    return text;
  };
  // The last photo's import notice comes before its upload is queued; the
  // end of the import brings the count to 3.
  ASSERT_TRUE(RunUntil([&]() {
    return Imported() == 3 && !counts.counts.empty() && counts.counts.back() == 3;
  })) << state();
  root()->data_layer()->ContinueUploads();
  ASSERT_TRUE(RunUntil([&]() {
    return Uploaded() == 3 && !counts.counts.empty() && counts.counts.back() == 0;
  })) << state();
  proxy()->observers().RemoveObserver(&counts);
}

TEST_F(DataProxyLiveTest, NoAnswerOfTheFirstSessionReachesTheSecond) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  proxy()->StartSync();
  ASSERT_TRUE(RunUntil([&]() { return Syncs() > 0; }));

  // A display copy the service holds back while the user logs out.
  library_service_->HoldRequests("photo/dispay");
  proxy()->RequestDisplay(Id(13), thumbnails()->RawImageReply());
  ASSERT_TRUE(library_service_->WaitForWaitingRequests(1, std::chrono::seconds(30)));
  Stop();

  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  modules().Clear();
  library_service_->ReleaseRequests();
  // Let whatever the first session left travel: the threads and the loop.
  Flush(BrindleThread::WORKER);
  Flush(BrindleThread::DB);
  RunPending();
  proxy()->GetAllAlbums();
  WaitFor("albums.OnAllAlbums");
  EXPECT_TRUE(modules().Of("thumbnails.DidGetPhotoRawImage").empty());

  // The second session's own requests are answered.
  proxy()->RequestThumbnail(Id(1), Id(13));
  WaitFor("thumbnails.DidGetPhotoThumbnail");
  EXPECT_EQ(ThumbnailOf(13), thumbnails()->bytes_of[Id(13)]);
}

TEST_F(DataProxyLiveTest, ThumbnailsAskedTogetherAreEachAnsweredOnce) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  proxy()->StartSync();
  ASSERT_TRUE(RunUntil([&]() { return Syncs() > 0; }));
  // 11's thumbnail is in the photo cache; 12's comes from the service; 99
  // is a photo nobody knows.
  proxy()->RequestThumbnail(Id(1), Id(11));
  WaitFor("thumbnails.DidGetPhotoThumbnail");
  Flush(BrindleThread::DB);
  modules().Clear();

  proxy()->RequestThumbnails(
      {AlbumPhotoKey(Id(1), Id(11)), AlbumPhotoKey(Id(1), Id(12)), AlbumPhotoKey(Id(1), Id(99))});
  const std::string answer = "thumbnails.DidGetPhotoThumbnail(" + ArgText(Id(1)) + ", ";
  ASSERT_TRUE(
      RunUntil([&]() { return modules().Of("thumbnails.DidGetPhotoThumbnail").size() >= 3; }));
  // Whatever else was on its way arrives too.
  Flush(BrindleThread::WORKER);
  Flush(BrindleThread::DB);
  RunPending();
  std::vector<std::string> answers = modules().Of("thumbnails.DidGetPhotoThumbnail");
  std::sort(answers.begin(), answers.end());
  std::vector<std::string> expected = {answer + ArgText(Id(11)) + ", bytes)",
                                       answer + ArgText(Id(12)) + ", bytes)",
                                       answer + ArgText(Id(99)) + ", bytes)"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, answers);
  EXPECT_EQ(ThumbnailOf(11), thumbnails()->bytes_of[Id(11)]);
  EXPECT_EQ(ThumbnailOf(12), thumbnails()->bytes_of[Id(12)]);
  // The data layer answers a thumbnail it cannot have with empty bytes.
  EXPECT_EQ("", thumbnails()->bytes_of[Id(99)]);
}

TEST_F(DataProxyLiveTest, ADataFolderThatCannotBeMadeIsReported) {
  // A file where the product folder would be.
  ASSERT_TRUE(file_util::CreateDirectory(app_data_dir()));
  std::string text = "not a folder";
  ASSERT_EQ(static_cast<int>(text.size()),
            file_util::WriteFile(app_data_dir().Append("Driftframe"), text.data(),
                                 static_cast<int>(text.size())));
  manager()->InitModules();
  EXPECT_FALSE(proxy()->data_layer_started());
  manager()->ShutdownModules();
}

}  // namespace
}  // namespace gui_test
