// Across the layers: tiles on screen whose thumbnails failed in a cut of the
// network in front of the loopback fake service, or while it answered
// errors, wait for the data layer to see the service answer well again,
// then come back by themselves. The program's
// own data layer and thumbnail cache; pauses on a clock the test moves.

#include <algorithm>
#include <memory>
#include <vector>

#include "base/retry_backoff.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "core/net/network_retry.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/outages/outage.h"

namespace {

const int64 kAlice = 42;
const int64 kAlbum = 7;

class ScreensLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass", kAlice, "Alice");
    AddAlbum(kAlice, kAlbum, "trip", {1, 2, 3, 4, 5, 6});
    ASSERT_NO_FATAL_FAILURE(StartService());
    root()->modules()->InitModules();
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass"));
  }

  // The album's six photos, all on screen.
  std::vector<UniqueID> Screen() const {
    std::vector<UniqueID> screen;
    for (int64 n = 1; n <= 6; ++n) screen.push_back(Id(n));
    return screen;
  }

  base::ManualRetryClock clock_;
  // The transfers' deadlines (the probe's few seconds among them) run on it.
  outage_test::DeadlinesOnClock deadlines_{&clock_};
};

TEST_F(ScreensLiveTest, TilesFailedInACutComeBackWhenTheServiceAnswersAgain) {
  ThumbCache* cache = root()->modules()->GetThumbCache();
  const int page = 0;
  const std::vector<UniqueID> screen = Screen();
  auto all = [&screen](auto holds) { return std::all_of(screen.begin(), screen.end(), holds); };

  outage_test::Outage outage(&service_);
  outage.Cut();
  cache->SetShownPhotos(&page, screen);
  cache->SetVisiblePhotos(Id(kAlbum), screen, {});
  ASSERT_TRUE(
      RunUntil([&] { return all([&](const UniqueID& p) { return cache->thumbnail_waits(p); }); }));
  EXPECT_TRUE(root()->data_layer()->NetworkDown());
  // The cut lasts: they are asked again at growing pauses, and fail again,
  // spending no try.
  for (int round = 0; round <= ThumbCache::kThumbnailRetries; ++round) {
    clock_.Advance(2 * AskAgain::kMaxOfflinePauseMs);
    RunPending();
    ASSERT_TRUE(RunUntil(
        [&] { return all([&](const UniqueID& p) { return cache->thumbnail_waits(p); }); }));
  }
  for (const UniqueID& photo : screen)
    EXPECT_EQ(0, cache->thumbnail_failures(photo)) << "no try spent in the cut";
  // Past the first pause after the last failure, short of the next longer
  // one: only the network's return asks now.
  clock_.Advance(1000);
  RunPending();

  outage.Restore();
  // The next request the service answers (here the storage figures a page
  // asks for) tells the data layer the network is back.
  root()->data_layer()->GetSpaceInfoUI(kAlice, [](bool, scoped_refptr<Protobuf::SpaceInfo>) {});
  ASSERT_TRUE(RunUntil([&] {
    return all([&](const UniqueID& p) { return !cache->PeekPhotoThumbnail(p).isNull(); });
  }));
  EXPECT_FALSE(root()->data_layer()->NetworkDown());
  cache->SetShownPhotos(&page, {});
}

// The service answers 500 to everything for a while: the tiles' failures
// are the service's, spend no try and wait for its first good answer; when
// it answers well again they come back by themselves.
TEST_F(ScreensLiveTest, TilesFailedWhileTheServiceAnswersErrorsComeBackAfterThem) {
  ThumbCache* cache = root()->modules()->GetThumbCache();
  const int page = 0;
  const std::vector<UniqueID> screen = Screen();
  auto all = [&screen](auto holds) { return std::all_of(screen.begin(), screen.end(), holds); };

  outage_test::Outage outage(&service_);
  outage.Refuse(500);
  cache->SetShownPhotos(&page, screen);
  cache->SetVisiblePhotos(Id(kAlbum), screen, {});
  ASSERT_TRUE(
      RunUntil([&] { return all([&](const UniqueID& p) { return cache->thumbnail_waits(p); }); }));
  EXPECT_EQ(Brindle::WaitReason::kServiceErrors, root()->data_layer()->ServiceTrouble());
  EXPECT_FALSE(root()->data_layer()->NetworkDown());
  for (int round = 0; round <= ThumbCache::kThumbnailRetries; ++round) {
    const int hit = outage.hit();
    clock_.Advance(2 * AskAgain::kMaxOfflinePauseMs);
    RunPending();
    ASSERT_TRUE(RunUntil([&] {
      return outage.hit() > hit &&
             all([&](const UniqueID& p) { return cache->thumbnail_waits(p); });
    }));
  }
  for (const UniqueID& photo : screen) {
    EXPECT_EQ(0, cache->thumbnail_failures(photo)) << "no try spent on the service's errors";
    EXPECT_FALSE(cache->thumbnail_failed(photo));
  }
  clock_.Advance(1000);
  RunPending();

  outage.Restore();
  // Any request the service answers well ends its errors for the screens.
  root()->data_layer()->GetSpaceInfoUI(kAlice, [](bool, scoped_refptr<Protobuf::SpaceInfo>) {});
  ASSERT_TRUE(RunUntil([&] {
    return all([&](const UniqueID& p) { return !cache->PeekPhotoThumbnail(p).isNull(); });
  }));
  EXPECT_EQ(Brindle::WaitReason::kNone, root()->data_layer()->ServiceTrouble());
  cache->SetShownPhotos(&page, {});
}

// The network drops what is sent: the tiles' request reaches the service and
// nothing comes back, while new connections break, so that the probe finds
// the service unreachable. At the network's return the lost request goes
// again, and the tiles come without waiting for its silent connection to
// give up.
TEST_F(ScreensLiveTest, TilesAskedWhileTheNetworkDropsWhatIsSentComeAtItsReturn) {
  outage_test::KeepLostRequestsUntilTheReturn();
  ThumbCache* cache = root()->modules()->GetThumbCache();
  const int page = 0;
  const std::vector<UniqueID> screen = Screen();
  auto all = [&screen](auto holds) { return std::all_of(screen.begin(), screen.end(), holds); };

  outage_test::Outage outage(&service_);
  outage.Swallow(
      [](const fake::FakeRequest& request) { return request.path.rfind("thumbnails", 0) == 0; });
  cache->SetShownPhotos(&page, screen);
  cache->SetVisiblePhotos(Id(kAlbum), screen, {});
  ASSERT_TRUE(RunUntil([&] { return outage.swallowed() >= 1; }));
  // Something waits for the service, and a page's request breaks off.
  Brindle::ServiceAnswers::WaitForAnswer(FROM_HERE, [] {});
  root()->data_layer()->GetSpaceInfoUI(kAlice, [](bool, scoped_refptr<Protobuf::SpaceInfo>) {});
  ASSERT_TRUE(RunUntil([] { return Brindle::ServiceAnswers::ServiceUnreachable(); }));
  for (const UniqueID& photo : screen) EXPECT_TRUE(cache->PeekPhotoThumbnail(photo).isNull());

  outage.Restore();
  // The next request the service answers is the network's return.
  root()->data_layer()->GetSpaceInfoUI(kAlice, [](bool, scoped_refptr<Protobuf::SpaceInfo>) {});
  ASSERT_TRUE(RunUntil([&] {
    return all([&](const UniqueID& p) { return !cache->PeekPhotoThumbnail(p).isNull(); });
  }));
  for (const UniqueID& photo : screen) EXPECT_EQ(0, cache->thumbnail_failures(photo));
  cache->SetShownPhotos(&page, {});
}

}  // namespace
