// The thumbnail cache over the program's own data layer against the
// loopback fake service: thumbnails, an album cover and a display copy
// fetched, decoded on the cache's threads and reported on the UI thread.

#include "brindle/data/thumb_cache.h"

#include "brindle/data/albums.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace thumb_test {
namespace {

// Signs a user in to the loopback service, waits for a sync and for the album's cover to reach the
// albums model, then asks the cache for pictures. The first requests miss and return null images.
// The results come later through the observer log, which the test polls while running the message
// loop. The steps depend on each other: the cover request needs the albums model filled, and that
// needs the login and the sync.
const int64 kAlice = 42;

// Counts failed syncs as well as completed ones, so a wait on the count ends either way.
class SyncCounter : public Brindle::DataEventObserver {
 public:
  void OnSyncCompleted() override { ++syncs; }
  void OnSyncError() override { ++syncs; }
  int syncs = 0;
};

class ThumbCacheLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass一二", kAlice, "爱丽丝");
    AddAlbum(kAlice, 1, "旅行", {11, 12, 13});
    // Photo 12 is the album's cover.
    Protobuf::Collection album;
    album.set_id(Id(1).ToBytes());
    album.set_name("旅行");
    album.set_type(Protobuf::NONE);
    album.set_create_time(100);
    album.set_last_modify(100);
    album.set_face_photoid(Id(12).ToBytes());
    world_.PutAlbum(kAlice, album);
    ASSERT_NO_FATAL_FAILURE(StartService());
  }
  void TearDown() override {
    // The data layer holds a pointer to this fixture's member, so it is taken back before the base
    // class tears down. The flag skips this when the test stopped before registering.
    if (observing_) root()->data_layer()->RemoveObserver(&syncs_);
    LiveDataLayerTest::TearDown();
  }

  GuiDataManager* manager() { return root()->modules(); }
  ThumbCache* cache() { return manager()->GetThumbCache(); }
  bool Logged(const std::string& entry) const {
    return std::find(log_.entries.begin(), log_.entries.end(), entry) != log_.entries.end();
  }

  SyncCounter syncs_;
  bool observing_ = false;
  ObserverLog log_;
};

TEST_F(ThumbCacheLiveTest, ThumbnailsACoverAndADisplayCopyArrive) {
  manager()->InitModules();
  ASSERT_TRUE(manager()->GetDataProxy()->data_layer_started());
  root()->data_layer()->AddObserver(&syncs_);
  observing_ = true;
  ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  manager()->GetDataProxy()->StartSync();
  ASSERT_TRUE(RunUntil([this] { return syncs_.syncs > 0; }));
  manager()->GetDataProxy()->GetAllAlbums();
  UniqueID cover;
  // The cache finds an album's cover photo through this model and asks for nothing while the cover
  // is unknown.
  ASSERT_TRUE(RunUntil([&] { return manager()->GetAlbumsModel()->GetAlbumCover(Id(1), &cover); }));
  ASSERT_EQ(Id(12), cover);

  cache()->AddObserver(&log_);
  EXPECT_TRUE(cache()->GetPhotoThumbnail(Id(1), Id(11), false).isNull());
  EXPECT_TRUE(cache()->GetPhotoThumbnail(Id(1), Id(13), true).isNull());
  EXPECT_TRUE(cache()->GetAlbumThumbnail(Id(1), false).isNull());
  const std::string thumb11 =
      "thumb(" + ObserverLog::Text(Id(1)) + ", " + ObserverLog::Text(Id(11)) + ", 130x130)";
  const std::string thumb13 =
      "thumb(" + ObserverLog::Text(Id(1)) + ", " + ObserverLog::Text(Id(13)) + ", 130x130)";
  const std::string cover1 = "cover(" + ObserverLog::Text(Id(1)) + ")";
  // Each entry is looked for separately because the threads may finish in any order.
  ASSERT_TRUE(RunUntil([&] { return Logged(thumb11) && Logged(thumb13) && Logged(cover1); }))
      << log_.Joined();

  // The service's small thumbnail sits unscaled on white.
  QImage thumbnail = cache()->PeekPhotoThumbnail(Id(11));
  ASSERT_EQ(QSize(130, 130), thumbnail.size());
  // Setting the alpha bits leaves only colour to compare: (2, 2) lies in the margin, (65, 65) at
  // the centre of 130x130.
  EXPECT_EQ(qRgb(255, 255, 255), thumbnail.pixel(2, 2) | 0xFF000000u);
  EXPECT_NE(qRgb(255, 255, 255), thumbnail.pixel(65, 65) | 0xFF000000u);
  // The cover is the cover photo's thumbnail as the service sent it.
  EXPECT_EQ(QSize(32, 15), cache()->GetAlbumThumbnail(Id(1), false).size());

  // The answer goes to this callback, not to the cache's observers.
  cache()->RequestPhotoDisplay(Id(13), log_.ImageAnswer(false));
  const std::string image13 = "image(" + ObserverLog::Text(Id(13)) + ", 64x53)";
  ASSERT_TRUE(RunUntil([&] { return Logged(image13); })) << log_.Joined();
}

}  // namespace
}  // namespace thumb_test
