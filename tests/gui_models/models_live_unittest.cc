// The models on thread 0 over the program's own data layer against the
// loopback fake service: the album list, a photo list and its records, a
// rename and a move heard through the data layer's events, the storage
// figures, and a pushed share waiting for its album until a sync brings it.

#include "base/base64.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "tests/common/hub_recorder.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/gui_models/models_test.h"

namespace gui_test {
namespace {

const int64 kAlice = 42;

class ModelsLiveTest : public LiveDataLayerTest {
 protected:
  static UniqueID Id(int64 n) { return LiveDataLayerTest::Id(n); }
  static std::list<UniqueID> Ids(std::initializer_list<int64> ns) {
    std::list<UniqueID> ids;
    for (int64 n : ns) ids.push_back(Id(n));
    return ids;
  }

  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass一二", kAlice, "爱丽丝");
    AddAlbum(kAlice, 1, "旅行", {11, 12, 13});
    AddAlbum(kAlice, 2, "家", {13, 14});
    fake::FakeProfile profile;
    profile.login_id = "alice@x.cn";
    profile.account_type = "mail";
    profile.nick_name = "爱丽丝";
    profile.user_id = kAlice;
    account_service_->SetProfile(profile);
    fake::FakeSpace space;
    space.total_size = 2048;
    space.album_used = int64_t{512} << 20;
    space.event_used = 0;
    account_service_->SetSpace(kAlice, space);
    // Empty polls come back soon, so that nothing waits long at the end.
    account_service_->set_push_hold(std::chrono::milliseconds(100));
    ASSERT_NO_FATAL_FAILURE(StartService());
    controller_ = new WorkflowController(root()->controller_parts());
  }
  void TearDown() override {
    if (observing_) root()->data_layer()->RemoveObserver(hub_events());
    events_.reset();
    // The controller goes before the root whose parts it works through.
    controller_ = nullptr;
    LiveDataLayerTest::TearDown();
  }

  GuiDataManager* manager() { return root()->modules(); }
  AlbumsModel* albums() { return manager()->GetAlbumsModel(); }
  PhotosModel* photos() { return manager()->GetPhotosModel(); }

  // Starts the modules, logs alice in, learns her account and brings the
  // service's albums in with a synchronisation.
  void StartAndLogIn() {
    manager()->InitModules();
    ASSERT_TRUE(manager()->GetDataProxy()->data_layer_started());
    root()->data_layer()->AddObserver(hub_events());
    observing_ = true;
    events_ = std::make_unique<ModelEvents>(manager());
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
    manager()->GetUserProfileModel()->DownloadProfile();
    ASSERT_NO_FATAL_FAILURE(Sync());
  }
  void Sync() {
    int before = hub_.completed + hub_.errors;
    manager()->GetDataProxy()->StartSync();
    ASSERT_TRUE(RunUntil([&]() { return hub_.completed + hub_.errors > before; }));
  }
  bool Told(const std::string& line) {
    const Lines& lines = events_->lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The data layer's events, as the GUI hears them (the syncs are waited for).
  Brindle::DataEventObserver* hub_events() { return &hub_; }
  data_layer_test::HubRecorder hub_;
  bool observing_ = false;
  std::unique_ptr<ModelEvents> events_;
  scoped_refptr<WorkflowController> controller_;
};

TEST_F(ModelsLiveTest, AlbumsPhotosAndTheirRecords) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  std::list<UniqueID> out;
  ASSERT_TRUE(RunUntil([&]() { return albums()->GetAllAlbumIds(&out); }));
  EXPECT_EQ(Ids({1, 2}), out);
  EXPECT_EQ(L"旅行", albums()->FindAlbum(Id(1))->name);

  ASSERT_TRUE(RunUntil([&]() { return albums()->GetAlbumPhotoIds(Id(1), &out); }));
  EXPECT_EQ(Ids({11, 12, 13}), out);
  ASSERT_TRUE(RunUntil([&]() { return albums()->GetAlbumPhotoIds(Id(2), nullptr); }));
  std::set<UniqueID> holders;
  EXPECT_TRUE(albums()->FindAlbumsWithPhoto(Id(13), &holders));
  EXPECT_EQ((std::set<UniqueID>{Id(1), Id(2)}), holders);

  // The records, asked for together.
  auto all_here = [&]() {
    bool here = true;
    for (int64 n : {11, 12, 13}) here = photos()->GetPhoto(Id(n), nullptr) && here;
    return here;
  };
  ASSERT_TRUE(RunUntil(all_here));
  PhotoRecord record;
  ASSERT_TRUE(photos()->GetPhoto(Id(12), &record));
  EXPECT_EQ(L"photo12.jpg", record.name);
  EXPECT_EQ(QSize(64, 48), record.size);
}

TEST_F(ModelsLiveTest, ARenameAndAMoveHeardThroughEvents) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  ASSERT_TRUE(RunUntil([&]() { return albums()->GetAllAlbumIds(nullptr); }));
  ASSERT_TRUE(RunUntil([&]() {
    return albums()->GetAlbumPhotoIds(Id(1), nullptr) && albums()->GetAlbumPhotoIds(Id(2), nullptr);
  }));

  // Renamed elsewhere: the next synchronisation brings the change.
  world_.With(kAlice, [](fake::FakeUserWorld* user) {
    fake::FakeCollection* album = user->FindAlbum(Id(1).ToBytes());
    album->collection.set_name("夏天");
    album->collection.set_last_modify(200);
  });
  events_->Clear();
  ASSERT_NO_FATAL_FAILURE(Sync());
  ASSERT_TRUE(RunUntil([&]() { return Told("OnAlbumChanged(" + ArgText(Id(1)) + ")"); }));
  EXPECT_EQ(L"夏天", albums()->FindAlbum(Id(1))->name);
  std::list<UniqueID> out;
  EXPECT_TRUE(albums()->GetAlbumPhotoIds(Id(1), &out)) << "the photo list stays loaded";
  EXPECT_EQ(Ids({11, 12, 13}), out);

  // A move: added to the target, then taken from the source.
  scoped_refptr<Protobuf::IdList> moved(new Protobuf::IdList);
  moved->add_id(Id(11).ToBytes());
  events_->Clear();
  manager()->GetDataProxy()->MovePhotos(Id(1), Id(2), moved);
  const std::string removed =
      "OnAlbumPhotoRemoved(" + ArgText(Id(1)) + ", " + ArgText(Id(11)) + ")";
  ASSERT_TRUE(RunUntil([&]() { return Told(removed); }));
  // The covers of both albums are mended after the move and heard as album
  // changes whenever their answers come: only the photo events are ordered.
  Lines photo_events;
  for (const std::string& line : events_->lines()) {
    if (line.rfind("OnAlbumPhoto", 0) == 0) photo_events.push_back(line);
  }
  EXPECT_EQ((Lines{"OnAlbumPhotoAdded(" + ArgText(Id(2)) + ", " + ArgText(Id(11)) + ")", removed}),
            photo_events);
  EXPECT_TRUE(albums()->GetAlbumPhotoIds(Id(1), &out));
  EXPECT_EQ(Ids({12, 13}), out);
  EXPECT_TRUE(albums()->GetAlbumPhotoIds(Id(2), &out));
  EXPECT_EQ(Ids({13, 14, 11}), out);
}

TEST_F(ModelsLiveTest, StorageFigures) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  SpaceInfoModel* space = manager()->GetSpaceInfoModel();
  ASSERT_TRUE(RunUntil([&]() { return manager()->GetUserProfileModel()->GetUserId(nullptr); }));
  int32 percent = -1;
  ASSERT_TRUE(RunUntil([&]() { return space->GetUsedPercent(&percent); }));
  EXPECT_EQ(25, percent);
  std::wstring total;
  std::wstring used;
  EXPECT_TRUE(space->GetSpaceText(&total, &used));
  EXPECT_EQ(L"2.00GB", total);
  EXPECT_EQ(L"0.50GB", used);
}

TEST_F(ModelsLiveTest, APushedShareWaitsForItsAlbumUntilASyncBringsIt) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  ASSERT_TRUE(RunUntil([&]() { return albums()->GetAllAlbumIds(nullptr); }));
  int polls = account_service_->push_polls();
  manager()->GetPushMessageModel()->Start();
  ASSERT_TRUE(account_service_->WaitForPushPolls(polls + 1, std::chrono::seconds(30)));

  account_service_->QueuePush(
      "[{\"id\":\"9\",\"type\":1,\"event\":\"share\",\"message\":\"鲍勃 与你分享了相册\","
      "\"createTime\":1700000000000,\"params\":{\"album_id\":\"" +
      base::Base64Encode(Id(3).ToBytes()) +
      "\",\"owner_type\":\"mail\",\"owner_id\":\"bob@x.cn\",\"user_id\":43}}]");
  ASSERT_TRUE(RunUntil([&]() { return Told("OnNotificationsPending()"); }));
  const std::string ready = "OnNotificationReady(share " + ArgText(Id(3)) + ")";
  EXPECT_FALSE(Told(ready));

  AddAlbum(kAlice, 3, "分享", {31});
  ASSERT_NO_FATAL_FAILURE(Sync());
  ASSERT_TRUE(RunUntil([&]() { return Told(ready); }));
  EXPECT_NE(nullptr, albums()->FindAlbum(Id(3)));
}

}  // namespace
}  // namespace gui_test
