// Across the layers, the pictures on screen (the tiles of an album and its
// cover) through a service that answers errors (5xx, resets, a "200" page
// that is not its own) for seconds or
// an hour: they wait, spending no try and showing no failure mark, and come
// back by themselves within seconds of the service answering well again, which the data layer
// finds out on its own (no other request of the test's tells it). A tile the
// service then still cannot give shows the failure mark. The program's own
// data layer and thumbnail cache against the loopback fake service; pauses
// on a clock the test moves.

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/retry_backoff.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "core/net/network_retry.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/outages/cut_clock.h"
#include "tests/outages/outage.h"

namespace {

using outage_test::kHourMs;
using outage_test::Outage;

const int64 kAlice = 42;
// The steps in which time passes while the service answers errors.
const int64 kStepMs = 60000;

// The failures the service can answer with.
const std::vector<outage_test::OutageKind> kKinds = outage_test::ServiceErrorAndResetKinds();
const int64 kLasting[] = {12000, kHourMs};
const size_t kCases = kKinds.size() * std::size(kLasting);

// Hears the covers made and the thumbnails given up on.
class Reports : public ThumbCacheObserver {
 public:
  void OnAlbumThumbnailReady(const UniqueID& album) override { covers.insert(album); }
  void OnPhotoThumbnailFailed(const UniqueID& photo) override { failed.insert(photo); }
  std::set<UniqueID> covers;
  std::set<UniqueID> failed;
};

class PicturesLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  // Each case has an album of its own, whose photos no case before it
  // fetched: six on screen, a seventh its cover, and one the service has
  // the record of but no thumbnail.
  static int64 AlbumOf(size_t c) { return 10 + static_cast<int64>(c); }
  static int64 PhotoOf(size_t c, int64 k) { return 100 * (static_cast<int64>(c) + 1) + k; }
  static int64 CoverOf(size_t c) { return PhotoOf(c, 7); }
  static int64 StubbornOf(size_t c) { return PhotoOf(c, 9); }

  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass", kAlice, "Alice");
    for (size_t c = 0; c < kCases; ++c) {
      std::vector<int64> photos;
      for (int64 k = 1; k <= 7; ++k) photos.push_back(PhotoOf(c, k));
      AddAlbum(kAlice, AlbumOf(c), "case " + std::to_string(c), photos);
      Protobuf::Collection album;
      album.set_id(Id(AlbumOf(c)).ToBytes());
      album.set_name("case " + std::to_string(c));
      album.set_type(Protobuf::NONE);
      album.set_create_time(100);
      album.set_last_modify(100);
      album.set_face_photoid(Id(CoverOf(c)).ToBytes());
      world_.PutAlbum(kAlice, album);
      Protobuf::Photo stubborn;
      stubborn.set_id(Id(StubbornOf(c)).ToBytes());
      stubborn.set_name("stubborn.jpg");
      stubborn.set_lastmodify(50);
      stubborn.set_width(64);
      stubborn.set_height(48);
      stubborn.set_orientation(1);
      stubborn.set_collectionid(album.id());
      world_.PutPhoto(kAlice, stubborn, {album.id()});
    }
    ASSERT_NO_FATAL_FAILURE(StartService());
    root()->modules()->InitModules();
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass"));
    cache()->AddObserver(&reports_);
    // The albums (their covers) are known once the first sync is in.
    root()->modules()->GetDataProxy()->StartSync();
    AlbumsModel* albums = root()->modules()->GetAlbumsModel();
    albums->GetAllAlbumIds(nullptr);
    ASSERT_TRUE(RunUntil([&] {
      UniqueID cover;
      return albums->GetAlbumCover(Id(AlbumOf(kCases - 1)), &cover) &&
             cover == Id(CoverOf(kCases - 1));
    }));
  }
  void TearDown() override {
    cache()->RemoveObserver(&reports_);
    LiveDataLayerTest::TearDown();
  }

  ThumbCache* cache() { return root()->modules()->GetThumbCache(); }

  // The case's tiles on screen, the stubborn one last.
  std::vector<UniqueID> Screen(size_t c) const {
    std::vector<UniqueID> screen;
    for (int64 k = 1; k <= 6; ++k) screen.push_back(Id(PhotoOf(c, k)));
    screen.push_back(Id(StubbornOf(c)));
    return screen;
  }
  bool Shown(const UniqueID& photo) { return !cache()->PeekPhotoThumbnail(photo).isNull(); }
  bool CoverShown(size_t c) { return reports_.covers.count(Id(AlbumOf(c))) != 0; }

  // Nothing of the pictures or the probe is on its way: each picture is
  // there, waits, or was given up; the clock has something waiting.
  bool Settled(size_t c) {
    for (const UniqueID& photo : Screen(c)) {
      if (!Shown(photo) && !cache()->thumbnail_waits(photo) && !cache()->thumbnail_failed(photo))
        return false;
    }
    if (!CoverShown(c) && !cache()->cover_waits(Id(AlbumOf(c)))) return false;
    return clock_.pending() > 0 && !Brindle::ServiceAnswers::ProbeOnItsWay();
  }

  // Lets |ms| pass on the test clock, a step at a time, each once every
  // picture has met the outage again.
  void LetTimePass(size_t c, int64 ms) {
    const int64 end = clock_.now_ms() + ms;
    while (clock_.now_ms() < end) {
      ASSERT_TRUE(RunUntil([&] { return Settled(c); }));
      clock_.Advance(std::min(kStepMs, end - clock_.now_ms()));
      // The probe's turn, posted to the Worker, has run.
      Flush(BrindleThread::WORKER);
      RunPending();
    }
    ASSERT_TRUE(RunUntil([&] { return Settled(c); }));
  }

  // The time on the test clock until |done|, moved on only to the probes
  // due while the service is not known to answer, and to what waits on the
  // clock when nothing else moves; -1 when not within an hour.
  int64 TimeUntil(size_t c, const std::function<bool()>& done) {
    const int64 start = clock_.now_ms();
    for (;;) {
      const bool moved =
          RunUntil([&] { return done() || Brindle::ServiceAnswers::NextProbeWaits(); },
                   std::chrono::seconds(10));
      if (done()) return clock_.now_ms() - start;
      if (!moved && !RunUntil([&] { return done() || Settled(c); })) return -1;
      if (done()) return clock_.now_ms() - start;
      if (clock_.now_ms() - start > kHourMs) return -1;
      clock_.AdvanceToNext();
      Flush(BrindleThread::WORKER);
      RunPending();
    }
  }

  // Moves the clock on, from one thing waiting on it to the next once
  // nothing is on its way, until |done|; false when not within an hour.
  bool MoveUntil(size_t c, const std::function<bool()>& done) {
    const int64 start = clock_.now_ms();
    for (;;) {
      if (!RunUntil([&] { return done() || Settled(c); })) return false;
      if (done()) return true;
      if (clock_.now_ms() - start > kHourMs) return false;
      clock_.AdvanceToNext();
      Flush(BrindleThread::WORKER);
      RunPending();
    }
  }

  outage_test::CutClock clock_;
  // The transfers' deadlines (the probe's few seconds among them) run on it.
  outage_test::DeadlinesOnClock deadlines_{&clock_};
  Reports reports_;
};

TEST_F(PicturesLiveTest, PicturesWaitOutTheServicesErrorsAndResetsAndComeBackWithinSeconds) {
  AlbumsModel* albums = root()->modules()->GetAlbumsModel();
  const int page = 0;
  size_t c = 0;
  for (const outage_test::OutageKind& kind : kKinds) {
    for (int64 lasting : kLasting) {
      SCOPED_TRACE(std::string(kind.name) + " for " + std::to_string(lasting / 1000) + " s");
      const std::vector<UniqueID> screen = Screen(c);
      const UniqueID album = Id(AlbumOf(c));
      const UniqueID stubborn = Id(StubbornOf(c));
      UniqueID cover;
      ASSERT_TRUE(albums->GetAlbumCover(album, &cover));
      ASSERT_EQ(Id(CoverOf(c)), cover);

      Outage outage(&service_);
      kind.begin(&outage);
      cache()->SetShownPhotos(&page, screen);
      cache()->SetVisiblePhotos(album, screen, {});
      EXPECT_TRUE(cache()->GetAlbumThumbnail(album, false).isNull());
      ASSERT_NO_FATAL_FAILURE(LetTimePass(c, lasting));
      EXPECT_GT(outage.hit(), 2);
      for (const UniqueID& photo : screen) {
        EXPECT_TRUE(cache()->thumbnail_waits(photo)) << photo.low;
        EXPECT_EQ(0, cache()->thumbnail_failures(photo)) << photo.low << ": no try spent";
        EXPECT_FALSE(cache()->thumbnail_failed(photo)) << photo.low << ": no failure mark";
      }
      EXPECT_TRUE(cache()->cover_waits(album));
      EXPECT_FALSE(CoverShown(c));

      outage.Restore();
      const int64 took = TimeUntil(c, [&] {
        return CoverShown(c) && std::all_of(screen.begin(), screen.end() - 1,
                                            [&](const UniqueID& p) { return Shown(p); });
      });
      EXPECT_GE(took, 0);
      EXPECT_LE(took, 5000);
      // The tile the service has no thumbnail of is asked its few times now
      // that the service answers, then shows the failure mark.
      EXPECT_TRUE(MoveUntil(c, [&] { return cache()->thumbnail_failed(stubborn); }));
      EXPECT_EQ(1u, reports_.failed.count(stubborn));
      EXPECT_FALSE(cache()->thumbnail_waits(stubborn));
      cache()->SetShownPhotos(&page, {});
      ++c;
    }
  }
}

}  // namespace
