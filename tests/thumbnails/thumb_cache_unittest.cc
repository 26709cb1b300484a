// The thumbnail cache's control flow over the fake data layer, its decoding
// run on the test's thread: misses queued and sent in batches, replies
// stored and told, covers per (album, photo), rotations (also of a photo not
// held), the visible photos first, Clear with work under way, display copies
// and originals; then the program's threads through Shutdown and Init.

#include "brindle/data/thumb_cache.h"

#include <algorithm>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "brindle/data/albums.h"
#include "brindle/data/bitmap_transforms.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "core/runtime/brindle_thread.h"
#include "tests/gui_common/gui_test.h"
#include "tests/image/test_images.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace thumb_test {
namespace {

UniqueID Id(int64 n) { return UniqueID(n, 0); }
const UniqueID kAlbum = Id(1);
const UniqueID kOtherAlbum = Id(2);
const UniqueID kEvent = Id(3);

scoped_refptr<base::RefCountedString> Bytes(const std::string& bytes) {
  return scoped_refptr<base::RefCountedString>(new base::RefCountedString(bytes));
}

class ThumbCacheTest : public gui_test::FakeDataLayerTest {
 protected:
  explicit ThumbCacheTest(bool threads = false)
      : work_(threads ? nullptr : std::make_shared<WorkQueue>()), modules_(work_) {
    root_options().modules = &modules_;
  }

  void SetUp() override {
    FakeDataLayerTest::SetUp();
    manager()->InitModules();
    cache()->AddObserver(&log_);
  }
  void TearDown() override {
    cache()->RemoveObserver(&log_);
    manager()->ShutdownModules();
    RunPending();
    FakeDataLayerTest::TearDown();
  }

  GuiDataManager* manager() { return root()->modules(); }
  ThumbCache* cache() { return manager()->GetThumbCache(); }
  gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int>& thumbnails() {
    return fake()->get_photo_thumbnail;
  }

  // The photos asked for, in order, as their low halves.
  std::vector<int64> Asked() const {
    std::vector<int64> asked;
    auto& calls = const_cast<ThumbCacheTest*>(this)->fake()->get_photo_thumbnail;
    for (size_t i = 0; i < calls.size(); ++i) asked.push_back(calls.arg<0>(i).low);
    return asked;
  }
  // Answers request |i| with |bytes| (a JPEG of 200 x 150 by default).
  void Answer(size_t i, const std::string& bytes = image_test::MakeJpeg(200, 150)) {
    ASSERT_TRUE(thumbnails().Answer(i, thumbnails().arg<0>(i), Bytes(bytes)));
  }
  void AnswerNull(size_t i) {
    ASSERT_TRUE(
        thumbnails().Answer(i, thumbnails().arg<0>(i), scoped_refptr<base::RefCountedString>()));
  }
  // The albums model learns the albums' covers, the photos model the
  // photos' orientations, as their replies would tell them.
  void SetCovers(const std::vector<std::pair<UniqueID, UniqueID> >& covers) {
    std::list<AlbumRecord> albums;
    for (const auto& cover : covers) {
      AlbumRecord record;
      record.id = cover.first;
      record.coverId = cover.second;
      albums.push_back(record);
    }
    manager()->GetAlbumsModel()->OnAllAlbums(albums);
  }
  void SetOrientation(const UniqueID& photo, int orientation) {
    PhotoRecord record(photo, L"p.jpg");
    record.orientation = orientation;
    manager()->GetPhotosModel()->AddPhoto(record);
  }
  // The data layer's change of a held record.
  void ChangeOrientation(const UniqueID& photo, int orientation) {
    PhotoRecord record(photo, L"p.jpg");
    record.orientation = orientation;
    manager()->GetPhotosModel()->UpdatePhoto(record);
  }
  // Holds a thumbnail of |photo| in the cache.
  void Hold(const UniqueID& photo) {
    cache()->GetPhotoThumbnail(kAlbum, photo, false);
    Answer(thumbnails().size() - 1);
    ASSERT_FALSE(cache()->PeekPhotoThumbnail(photo).isNull());
  }

  // Another caller asks for photos |from|, |from| + 1, ... until the
  // window is full and nothing more goes out. Returns the requests made.
  size_t FillWindow(int64 from) {
    for (int64 n = from; cache()->photo_queue().in_flight_count() <= ThumbCache::kPhotoLowWaterMark;
         ++n)
      cache()->GetPhotoThumbnail(kAlbum, Id(n), false);
    return thumbnails().size();
  }

  std::shared_ptr<WorkQueue> work_;
  ThumbModules modules_;
  ObserverLog log_;
};

TEST_F(ThumbCacheTest, AMissIsAskedOnceAndItsReplyStoredAndTold) {
  EXPECT_TRUE(cache()->GetPhotoThumbnail(kAlbum, Id(7), false).isNull());
  EXPECT_TRUE(cache()->GetPhotoThumbnail(kAlbum, Id(7), true).isNull());
  cache()->QueuePhotoThumbnail(AlbumPhotoKey(kAlbum, Id(7)), false);
  EXPECT_EQ(std::vector<int64>{7}, Asked());
  EXPECT_TRUE(cache()->photo_queue().IsInFlight(AlbumPhotoKey(kAlbum, Id(7))));

  Answer(0);
  EXPECT_EQ("thumb(1, 7, 130x130)", log_.Joined());
  EXPECT_EQ(QSize(130, 130), cache()->PeekPhotoThumbnail(Id(7)).size());
  EXPECT_EQ(QSize(130, 130), cache()->GetPhotoThumbnail(kAlbum, Id(7), false).size());
  EXPECT_FALSE(cache()->photo_queue().IsInFlight(AlbumPhotoKey(kAlbum, Id(7))));
  EXPECT_EQ(1u, thumbnails().size());
  EXPECT_EQ(1u, cache()->photo_count());
}

TEST_F(ThumbCacheTest, UnsetAndNullPhotoIdsAreNeverAsked) {
  cache()->GetPhotoThumbnail(kAlbum, UniqueID(), false);
  cache()->GetPhotoThumbnail(kAlbum, UniqueID::Null(), false);
  cache()->QueuePhotoThumbnail(AlbumPhotoKey(kAlbum, UniqueID()), true);
  EXPECT_EQ(0u, thumbnails().size());
}

TEST_F(ThumbCacheTest, MissesGoOutAtOnceUpToTheWindowThenTheNewestInBatches) {
  const int window = static_cast<int>(ThumbCache::kPhotoLowWaterMark) + 1;
  const int batch = static_cast<int>(ThumbCache::kBatchSize);
  const int first = 100, end = 100 + window + 2 * batch;
  for (int n = first; n < end; ++n) cache()->GetPhotoThumbnail(kAlbum, Id(n), false);
  std::vector<int64> expected;
  for (int n = first; n < first + window; ++n) expected.push_back(n);
  EXPECT_EQ(expected, Asked());

  // One answer frees room: the newest batch goes, and no more than a batch
  // past the window is ever in flight.
  AnswerNull(0);
  for (int n = end - 1; n >= end - batch; --n) expected.push_back(n);
  EXPECT_EQ(expected, Asked());
  EXPECT_EQ(ThumbCache::kPhotoLowWaterMark + ThumbCache::kBatchSize,
            cache()->photo_queue().in_flight_count());
  for (size_t i = 1; i < 1 + ThumbCache::kBatchSize; ++i) AnswerNull(i);
  for (int n = end - batch - 1; n >= first + window; --n) expected.push_back(n);
  EXPECT_EQ(expected, Asked());
  EXPECT_EQ(0u, cache()->photo_queue().waiting_count());
}

TEST_F(ThumbCacheTest, RepliesWithoutUsableBytesCompleteAndStoreNothing) {
  const struct {
    const char* name;
    bool null;
    std::string bytes;
  } cases[] = {
      {"no bytes", true, ""},
      {"empty bytes", false, ""},
      {"fewer than 20 bytes", false, "\xFF\xD8\xFF\xE0 short"},
      {"undecodable", false, image_test::MakeJpeg(64, 48).substr(0, 60)},
  };
  int64 n = 10;
  for (const auto& c : cases) {
    const UniqueID photo = Id(n++);
    cache()->GetPhotoThumbnail(kAlbum, photo, false);
    const size_t asked = thumbnails().size();
    if (c.null)
      AnswerNull(asked - 1);
    else
      Answer(asked - 1, c.bytes);
    EXPECT_EQ("", log_.Joined()) << c.name;
    EXPECT_FALSE(cache()->photo_queue().IsInFlight(AlbumPhotoKey(kAlbum, photo))) << c.name;
    EXPECT_EQ(0u, cache()->photo_count()) << c.name;
    // Not in flight any more: asked for again.
    cache()->GetPhotoThumbnail(kAlbum, photo, false);
    EXPECT_EQ(asked + 1, thumbnails().size()) << c.name;
  }
}

TEST_F(ThumbCacheTest, ACoverReplyTellsTheThumbnailThenTheUprightCover) {
  SetCovers({{kAlbum, Id(7)}});
  SetOrientation(Id(7), 6);
  EXPECT_TRUE(cache()->GetAlbumThumbnail(kAlbum, false).isNull());
  ASSERT_EQ(std::vector<int64>{7}, Asked());
  EXPECT_EQ(0u, cache()->album_queue().in_flight_count());
  // Asked again before the cover is made: the album is asked again too, as
  // it left the in-flight set with its request.
  cache()->GetAlbumThumbnail(kAlbum, false);
  ASSERT_EQ(2u, thumbnails().size());

  Answer(0);
  EXPECT_EQ("thumb(1, 7, 130x130); cover(1)", log_.Joined());
  // The cover is the whole thumbnail the service sent, turned upright.
  EXPECT_EQ(QSize(150, 200), cache()->GetAlbumThumbnail(kAlbum, false).size());
  EXPECT_EQ(1u, cache()->album_count());
  // The second reply finds no cover pending: only the thumbnail again.
  log_.Clear();
  Answer(1);
  EXPECT_EQ("thumb(1, 7, 130x130)", log_.Joined());

  // A changed cover drops the held one.
  EXPECT_TRUE(cache()->RemoveAlbumThumbnail(kAlbum));
  EXPECT_FALSE(cache()->RemoveAlbumThumbnail(kAlbum));
  EXPECT_TRUE(cache()->GetAlbumThumbnail(kAlbum, false).isNull());
  EXPECT_EQ(3u, thumbnails().size());
}

TEST_F(ThumbCacheTest, AlbumsWithoutACoverAreNotAskedAndMayBeAskedAgain) {
  SetCovers({{kAlbum, UniqueID()}});
  const UniqueID albums[] = {kAlbum, Id(99), UniqueID(), UniqueID::Null(), UniqueID(-1, 5)};
  for (const UniqueID& album : albums) {
    EXPECT_TRUE(cache()->GetAlbumThumbnail(album, false).isNull());
    EXPECT_FALSE(cache()->album_queue().IsInFlight(album));
    EXPECT_FALSE(cache()->album_queue().IsQueued(album));
  }
  EXPECT_EQ(0u, thumbnails().size());
  // Once the cover is known, the same album is asked for.
  SetCovers({{kAlbum, Id(8)}});
  cache()->GetAlbumThumbnail(kAlbum, false);
  EXPECT_EQ(std::vector<int64>{8}, Asked());
}

// Two albums sharing a cover, and the same photo asked for in an event: each
// reply makes the cover of its own album only.
TEST_F(ThumbCacheTest, PendingCoversAreKeptPerAlbumAndPhoto) {
  SetCovers({{kAlbum, Id(7)}, {kOtherAlbum, Id(7)}});
  cache()->GetAlbumThumbnail(kAlbum, false);
  cache()->GetAlbumThumbnail(kOtherAlbum, false);
  cache()->GetPhotoThumbnail(kEvent, Id(7), false);
  ASSERT_EQ((std::vector<int64>{7, 7, 7}), Asked());

  Answer(2);  // the event's
  EXPECT_EQ("thumb(3, 7, 130x130)", log_.Joined());
  EXPECT_EQ(0u, cache()->album_count());
  Answer(1);  // the other album's
  EXPECT_EQ("thumb(3, 7, 130x130); thumb(2, 7, 130x130); cover(2)", log_.Joined());
  EXPECT_EQ(1u, cache()->album_count());
  log_.Clear();
  Answer(0);  // the first album's, still pending
  EXPECT_EQ("thumb(1, 7, 130x130); cover(1)", log_.Joined());
  EXPECT_EQ(2u, cache()->album_count());
}

TEST_F(ThumbCacheTest, ARotationTurnsTheHeldThumbnail) {
  ASSERT_NO_FATAL_FAILURE(Hold(Id(7)));
  const QImage before = cache()->PeekPhotoThumbnail(Id(7));
  log_.Clear();
  EXPECT_TRUE(cache()->StartRotateThumbnail(Id(7), 270));
  RunPending();
  EXPECT_EQ("rotated(7, 130x130, 270)", log_.Joined());
  EXPECT_EQ(RotateBitmap(before, 270), cache()->PeekPhotoThumbnail(Id(7)));
}

// The detail view has turned the picture already: a photo the table does
// not hold is still reported, after the photo's earlier work, so that the
// turn is recorded.
TEST_F(ThumbCacheTest, ARotationOfAPhotoNotHeldIsReportedAfterItsEarlierWork) {
  work_->hold = true;
  cache()->GetPhotoThumbnail(kAlbum, Id(7), false);
  Answer(0);
  ASSERT_EQ(1u, work_->held());  // its decoding
  EXPECT_FALSE(cache()->StartRotateThumbnail(Id(7), 270));
  EXPECT_FALSE(cache()->StartRotateThumbnail(Id(8), 270));
  ASSERT_EQ(3u, work_->held());

  ASSERT_TRUE(work_->RunNext());
  RunPending();
  // The decode began before the turn: its thumbnail is not stored.
  EXPECT_EQ("", log_.Joined());
  EXPECT_FALSE(cache()->photo_queue().IsInFlight(AlbumPhotoKey(kAlbum, Id(7))));
  work_->RunHeld();
  RunPending();
  EXPECT_EQ("rotated(7, empty, 270); rotated(8, empty, 270)", log_.Joined());
  EXPECT_EQ(0u, cache()->photo_count());
  // The next reply, with the recorded orientation, is stored.
  work_->hold = false;
  cache()->GetPhotoThumbnail(kAlbum, Id(7), false);
  Answer(1);
  EXPECT_EQ(1u, cache()->photo_count());
}

TEST_F(ThumbCacheTest, ADecodeOlderThanARotationIsNotStored) {
  for (bool reply_first : {true, false}) {
    SCOPED_TRACE(reply_first ? "reply, then rotation" : "rotation, then reply");
    const UniqueID photo = Id(reply_first ? 7 : 8);
    ASSERT_NO_FATAL_FAILURE(Hold(photo));
    const QImage rotated = RotateBitmap(cache()->PeekPhotoThumbnail(photo), 270);
    log_.Clear();
    work_->hold = true;
    // A second copy of the photo's thumbnail arrives (a cover request, say)
    // around the turn of the held one.
    if (reply_first) {
      cache()->RequestThumbnail(AlbumPhotoKey(kOtherAlbum, photo));
      Answer(thumbnails().size() - 1, image_test::MakeJpeg(150, 200));
      EXPECT_TRUE(cache()->StartRotateThumbnail(photo, 270));
    } else {
      EXPECT_TRUE(cache()->StartRotateThumbnail(photo, 270));
      cache()->RequestThumbnail(AlbumPhotoKey(kOtherAlbum, photo));
      Answer(thumbnails().size() - 1, image_test::MakeJpeg(150, 200));
    }
    ASSERT_EQ(2u, work_->held());
    work_->hold = false;
    work_->RunHeld();
    RunPending();
    EXPECT_EQ("rotated(" + ObserverLog::Text(photo) + ", 130x130, 270)", log_.Joined());
    EXPECT_EQ(rotated, cache()->PeekPhotoThumbnail(photo));
  }
}

// Records still come while thumbnails do: a thumbnail made before its
// photo's record stands unturned until the record arrives (or changes), then
// is turned and told again.
TEST_F(ThumbCacheTest, AThumbnailMadeBeforeItsRecordIsTurnedWhenTheRecordArrives) {
  struct Case {
    const char* name;
    bool decoding;     // the record comes while the bytes decode
    int first_record;  // the orientation held before, 0 for no record
  };
  const Case cases[] = {
      {"stored, then the record", false, 0},
      {"decoding, then the record", true, 0},
      {"stored, then the record changed", false, 1},
      {"decoding, then the record changed", true, 8},
  };
  int64 n = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UniqueID photo = Id(n++);
    if (c.first_record) SetOrientation(photo, c.first_record);
    log_.Clear();
    work_->hold = c.decoding;
    cache()->GetPhotoThumbnail(kAlbum, photo, false);
    Answer(thumbnails().size() - 1, QuartersJpeg(200, 150));
    RunPending();
    if (c.first_record)
      ChangeOrientation(photo, 6);
    else
      SetOrientation(photo, 6);
    work_->hold = false;
    work_->RunHeld();
    RunPending();
    const std::string told = "thumb(1, " + ObserverLog::Text(photo) + ", 130x130)";
    EXPECT_EQ(told + "; " + told, log_.Joined());
    // Upright for EXIF 6: the picture's left side on top.
    EXPECT_EQ("BRYG", QuarterText(log_.last_thumbnail));
    EXPECT_EQ("BRYG", QuarterText(cache()->PeekPhotoThumbnail(photo)));
    // Nothing more to turn: a record told again changes nothing.
    log_.Clear();
    ChangeOrientation(photo, 6);
    RunPending();
    EXPECT_EQ("", log_.Joined());
  }
  // One ask per photo, and one more for each photo whose record turned: its
  // thumbnail is fetched again.
  EXPECT_EQ(6u, thumbnails().size());
}

TEST_F(ThumbCacheTest, ACoverMadeBeforeItsPhotosRecordTurnsWithTheRecord) {
  SetCovers({{kAlbum, Id(7)}});
  cache()->GetAlbumThumbnail(kAlbum, false);
  Answer(0, QuartersJpeg(200, 150));
  ASSERT_EQ("RGBY", QuarterText(cache()->GetAlbumThumbnail(kAlbum, false)));
  log_.Clear();
  SetOrientation(Id(7), 6);
  RunPending();
  EXPECT_EQ("cover(1); thumb(1, 7, 130x130)", log_.Joined());
  const QImage cover = cache()->GetAlbumThumbnail(kAlbum, false);
  EXPECT_EQ(QSize(150, 200), cover.size());
  EXPECT_EQ("BRYG", QuarterText(cover));
  EXPECT_EQ("BRYG", QuarterText(cache()->PeekPhotoThumbnail(Id(7))));
}

// The user's turn: the cache turns its copies and records the new
// orientation in the photos model (sent to the service from there). A turn
// the service refuses comes back as a change of the record: every copy
// stands as the record says again.
TEST_F(ThumbCacheTest, ARefusedTurnTurnsTheThumbnailAndTheCoverBack) {
  SetCovers({{kAlbum, Id(7)}});
  SetOrientation(Id(7), 1);
  cache()->GetAlbumThumbnail(kAlbum, false);
  Answer(0, QuartersJpeg(200, 150));
  log_.Clear();

  EXPECT_TRUE(cache()->StartRotateThumbnail(Id(7), 270));
  RunPending();
  EXPECT_EQ("cover(1); rotated(7, 130x130, 270)", log_.Joined());
  int32 orientation = 0;
  ASSERT_TRUE(manager()->GetPhotosModel()->GetPhotoOrientation(Id(7), &orientation));
  EXPECT_EQ(8, orientation);
  // The turn goes to the service as the photo's new orientation.
  ASSERT_EQ(1u, fake()->change_photo_metadata.size());
  EXPECT_EQ(8, fake()->change_photo_metadata.arg<0>(0)->orientation());
  // A quarter anticlockwise: the right side on top.
  EXPECT_EQ("GYRB", QuarterText(cache()->PeekPhotoThumbnail(Id(7))));
  EXPECT_EQ("GYRB", QuarterText(cache()->GetAlbumThumbnail(kAlbum, false)));

  log_.Clear();
  const size_t asks = thumbnails().size();
  ChangeOrientation(Id(7), 1);
  RunPending();
  EXPECT_EQ("cover(1); thumb(1, 7, 130x130)", log_.Joined());
  EXPECT_EQ("RGBY", QuarterText(log_.last_thumbnail));
  EXPECT_EQ("RGBY", QuarterText(cache()->PeekPhotoThumbnail(Id(7))));
  EXPECT_EQ("RGBY", QuarterText(cache()->GetAlbumThumbnail(kAlbum, false)));
  // The record turned back: the thumbnail is fetched again.
  ASSERT_EQ(asks + 1, thumbnails().size());
  EXPECT_EQ(Id(7), thumbnails().arg<0>(asks));
}

TEST_F(ThumbCacheTest, VisiblePhotosGoFirstInScreenOrderAndTheRestWaitsBehind) {
  ASSERT_NO_FATAL_FAILURE(Hold(Id(103)));
  thumbnails().Clear();
  // Another caller's keys fill the window.
  const size_t full = FillWindow(5000);
  std::vector<UniqueID> visible, around;
  for (int n = 100; n < 130; ++n) visible.push_back(Id(n));
  for (int n = 200; n < 210; ++n) around.push_back(Id(n));
  cache()->SetVisiblePhotos(kAlbum, visible, around);
  EXPECT_EQ(full, thumbnails().size());

  // As room frees: the first 20 missing on screen, in screen order (103 is
  // held), then the rest of the screen, then the keys around it, nearest
  // first.
  std::vector<int64> expected = Asked();
  AnswerNull(0);
  for (int n = 100; n < 121; ++n)
    if (n != 103) expected.push_back(n);
  EXPECT_EQ(expected, Asked());
  for (size_t i = 1; i <= 20; ++i) AnswerNull(i);
  for (int n = 121; n < 130; ++n) expected.push_back(n);
  EXPECT_EQ(expected, Asked());
  for (size_t i = 21; i <= 29; ++i) AnswerNull(i);
  for (int n = 200; n < 210; ++n) expected.push_back(n);
  EXPECT_EQ(expected, Asked());
}

TEST_F(ThumbCacheTest, AScreenGoesOutInBatchesOfOneAskEachAndEveryKeyIsToldOnce) {
  std::vector<UniqueID> visible;
  std::vector<int64> expected;
  for (int n = 100; n < 130; ++n) {
    visible.push_back(Id(n));
    expected.push_back(n);
  }
  cache()->SetVisiblePhotos(kAlbum, visible, {});
  // Screen order, each batch one ask of the data layer.
  EXPECT_EQ(expected, Asked());
  ASSERT_EQ(2u, fake()->thumbnail_batches.size());
  EXPECT_EQ(ThumbCache::kBatchSize, fake()->thumbnail_batches[0].size());
  EXPECT_EQ(visible.size() - ThumbCache::kBatchSize, fake()->thumbnail_batches[1].size());

  for (size_t i = 0; i < visible.size(); ++i) Answer(i);
  EXPECT_EQ(visible.size(), log_.entries.size());
  EXPECT_EQ(visible.size(), cache()->photo_count());
  EXPECT_EQ(visible.size(), thumbnails().size());
  EXPECT_EQ(0u, cache()->photo_queue().in_flight_count());
}

TEST_F(ThumbCacheTest, WorkersResultsRunTogetherInTheOrderPosted) {
  scoped_refptr<ThumbResults> results(new ThumbResults);
  std::vector<int> ran;
  ASSERT_TRUE(results->Post(FROM_HERE, [&] {
    ran.push_back(1);
    // Posted while results run: in a task after them.
    results->Post(FROM_HERE, [&] { ran.push_back(4); });
  }));
  ASSERT_TRUE(BrindleThread::PostTask(BrindleThread::UI, FROM_HERE,
                                      base::OnceClosure([&] { ran.push_back(3); })));
  // Ready before the first result's task runs: it runs in that task.
  ASSERT_TRUE(results->Post(FROM_HERE, [&] { ran.push_back(2); }));
  RunPending();
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ran);
}

TEST_F(ThumbCacheTest, KeysNoLongerVisibleLeaveTheLanesUnsent) {
  // Keys in flight hold the queue back; 1 is one of them.
  cache()->GetPhotoThumbnail(kAlbum, Id(1), false);
  FillWindow(5000);
  std::vector<UniqueID> first{Id(1), Id(10), Id(11), Id(12)};
  cache()->SetVisiblePhotos(kAlbum, first, {Id(20), Id(21)});
  EXPECT_TRUE(cache()->photo_queue().IsQueued(AlbumPhotoKey(kAlbum, Id(10))));
  EXPECT_TRUE(cache()->photo_queue().IsQueued(AlbumPhotoKey(kAlbum, Id(20))));

  // Scrolled on: 10 and 20 leave, 11 stays, 21 becomes visible; 1 in flight
  // (another caller's too) completes as usual.
  const size_t before = thumbnails().size();
  cache()->SetVisiblePhotos(kAlbum, {Id(21), Id(11), Id(30)}, {Id(12)});
  EXPECT_FALSE(cache()->photo_queue().IsQueued(AlbumPhotoKey(kAlbum, Id(10))));
  EXPECT_FALSE(cache()->photo_queue().IsQueued(AlbumPhotoKey(kAlbum, Id(20))));
  EXPECT_TRUE(cache()->photo_queue().IsInFlight(AlbumPhotoKey(kAlbum, Id(1))));
  EXPECT_FALSE(cache()->photo_queue().IsCancelled(AlbumPhotoKey(kAlbum, Id(1))));
  AnswerNull(0);
  std::vector<int64> asked = Asked();
  EXPECT_EQ((std::vector<int64>{21, 11, 30, 12}),
            std::vector<int64>(asked.begin() + before, asked.end()));

  // Another caller's request is not dropped by the page's next screen.
  for (size_t i = 1; i < thumbnails().size(); ++i) AnswerNull(i);
  FillWindow(6000);
  cache()->GetPhotoThumbnail(kAlbum, Id(50), false);
  cache()->SetVisiblePhotos(kAlbum, {}, {});
  EXPECT_TRUE(cache()->photo_queue().IsQueued(AlbumPhotoKey(kAlbum, Id(50))));
}

TEST_F(ThumbCacheTest, KeysScrolledAwayInFlightAreNotDecodedUnlessAskedAgain) {
  cache()->SetVisiblePhotos(kAlbum, {Id(10), Id(11), Id(12), Id(13)}, {});
  EXPECT_EQ((std::vector<int64>{10, 11, 12, 13}), Asked());
  // Scrolled on while all four are read; another caller asks for 11, and
  // the page scrolls back to 12.
  cache()->SetVisiblePhotos(kAlbum, {Id(20)}, {});
  cache()->GetPhotoThumbnail(kAlbum, Id(11), false);
  cache()->SetVisiblePhotos(kAlbum, {Id(12), Id(20)}, {});
  EXPECT_TRUE(cache()->photo_queue().IsCancelled(AlbumPhotoKey(kAlbum, Id(10))));
  EXPECT_TRUE(cache()->photo_queue().IsCancelled(AlbumPhotoKey(kAlbum, Id(13))));
  EXPECT_FALSE(cache()->photo_queue().IsCancelled(AlbumPhotoKey(kAlbum, Id(11))));
  EXPECT_FALSE(cache()->photo_queue().IsCancelled(AlbumPhotoKey(kAlbum, Id(12))));
  EXPECT_EQ((std::vector<int64>{10, 11, 12, 13, 20}), Asked());

  const int decoded_before = work_->posted();
  for (size_t i = 0; i < thumbnails().size(); ++i) Answer(i);
  // Only what is still wanted was decoded, stored and told, once each.
  EXPECT_EQ(3, work_->posted() - decoded_before);
  EXPECT_EQ("thumb(1, 11, 130x130); thumb(1, 12, 130x130); thumb(1, 20, 130x130)", log_.Joined());
  EXPECT_TRUE(cache()->PeekPhotoThumbnail(Id(10)).isNull());
  EXPECT_EQ(0u, cache()->photo_queue().in_flight_count());
  EXPECT_FALSE(cache()->photo_queue().IsCancelled(AlbumPhotoKey(kAlbum, Id(10))));

  // Shown again, it is asked for anew.
  cache()->SetVisiblePhotos(kAlbum, {Id(10)}, {});
  EXPECT_EQ(10, Asked().back());
  Answer(thumbnails().size() - 1);
  EXPECT_FALSE(cache()->PeekPhotoThumbnail(Id(10)).isNull());
}

TEST_F(ThumbCacheTest, ClearEmptiesEverythingButWorkUnderWayIsStoredAndTold) {
  SetCovers({{kAlbum, Id(9)}});
  ASSERT_NO_FATAL_FAILURE(Hold(Id(7)));
  cache()->GetAlbumThumbnail(kAlbum, false);
  work_->hold = true;
  cache()->GetPhotoThumbnail(kAlbum, Id(8), false);
  for (int n = 20; n < 30; ++n) cache()->GetPhotoThumbnail(kAlbum, Id(n), true);
  Answer(2);  // photo 8's decoding waits
  log_.Clear();

  cache()->Clear();
  EXPECT_EQ(0u, cache()->photo_count());
  EXPECT_EQ(0u, cache()->photo_queue().in_flight_count());
  EXPECT_FALSE(cache()->photo_queue().IsQueued(AlbumPhotoKey(kAlbum, Id(25))));
  work_->RunHeld();
  RunPending();
  EXPECT_EQ("", log_.Joined());  // nobody is listening
  EXPECT_EQ(1u, cache()->photo_count());

  // The cover's reply comes late: stored as a thumbnail, but no cover is
  // pending any more.
  cache()->AddObserver(&log_);
  work_->hold = false;
  Answer(1);
  EXPECT_EQ("thumb(1, 9, 130x130)", log_.Joined());
  EXPECT_EQ(0u, cache()->album_count());
}

// A display copy or an original is answered to the one who asked for it
// alone: the cache's observers (every page, the strip) hear nothing of it.
TEST_F(ThumbCacheTest, DisplayCopiesAndOriginalsDecodeUprightApartAndStoreNothing) {
  ObserverLog bystander;
  cache()->AddObserver(&bystander);
  SetOrientation(Id(7), 6);
  work_->hold = true;
  cache()->RequestPhotoDisplay(Id(7), log_.ImageAnswer(false));
  cache()->RequestPhotoOriginal(Id(7), log_.ImageAnswer(true));
  auto& display = fake()->get_photo_display;
  auto& original = fake()->get_photo_original;
  ASSERT_EQ(1u, display.size());
  ASSERT_EQ(1u, original.size());
  ASSERT_TRUE(display.Answer(0, Id(7), Bytes(image_test::MakeJpeg(64, 40))));
  ASSERT_TRUE(original.Answer(0, Id(7), Bytes(image_test::MakeJpeg(640, 400))));
  ASSERT_EQ(2u, work_->held());
  work_->RunHeld();
  RunPending();
  EXPECT_EQ("image(7, 40x64); image(7, 400x640)", log_.Joined());
  EXPECT_EQ(0u, cache()->photo_count());

  // A failure, without bytes or with bytes that do not decode, of the kind
  // asked for; nothing is stored.
  log_.Clear();
  cache()->RequestPhotoDisplay(Id(7), log_.ImageAnswer(false));
  cache()->RequestPhotoOriginal(Id(7), log_.ImageAnswer(true));
  ASSERT_TRUE(display.Answer(1, Id(7), scoped_refptr<base::RefCountedString>()));
  ASSERT_TRUE(original.Answer(1, Id(7), Bytes("not an image, but long enough to be sniffed")));
  work_->RunHeld();
  RunPending();
  EXPECT_EQ("failed(7, display); failed(7, original)", log_.Joined());
  EXPECT_EQ(0u, cache()->photo_count());
  EXPECT_EQ("", bystander.Joined());
  cache()->RemoveObserver(&bystander);
}

// --- The program's threads ---------------------------------------------------

class ThumbThreadsTest : public ThumbCacheTest {
 protected:
  ThumbThreadsTest() : ThumbCacheTest(true) {}

  static bool ThreadTakesWork(BrindleThread::ID id) {
    return BrindleThread::PostTask(id, FROM_HERE, base::OnceClosure([] {}));
  }
};

TEST_F(ThumbThreadsTest, ShutdownStopsTheThreadsAndInitStartsThemAgain) {
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    EXPECT_TRUE(ThreadTakesWork(BrindleThread::THUMB_CACHE));
    EXPECT_TRUE(ThreadTakesWork(BrindleThread::IMAGE));
    manager()->GetThumbCache()->Init();  // a second Init keeps the threads
    EXPECT_TRUE(ThreadTakesWork(BrindleThread::THUMB_CACHE));

    // A reply decoded on the threads arrives.
    log_.Clear();
    cache()->GetPhotoThumbnail(kAlbum, Id(7), false);
    Answer(thumbnails().size() - 1);
    ASSERT_TRUE(RunUntil([this] { return !log_.entries.empty(); }));
    EXPECT_EQ("thumb(1, 7, 130x130)", log_.Joined());

    // A reply still decoding at log-out reports nothing afterwards.
    cache()->GetPhotoThumbnail(kAlbum, Id(8), false);
    Answer(thumbnails().size() - 1);
    manager()->ShutdownModules();
    EXPECT_FALSE(ThreadTakesWork(BrindleThread::THUMB_CACHE));
    EXPECT_FALSE(ThreadTakesWork(BrindleThread::IMAGE));
    manager()->InitModules();
    log_.Clear();
    cache()->AddObserver(&log_);
    RunPending();
    EXPECT_EQ("", log_.Joined());
    EXPECT_EQ(0u, cache()->photo_count());
  }
}

TEST(ThumbThreadPool, EachPhotosWorkKeepsItsOrderAcrossThePool) {
  std::mutex lock;
  std::map<int64, std::vector<int> > runs;
  std::set<std::string> threads;
  {
    ThumbThreadPool pool(4);
    pool.Start();
    ASSERT_EQ(4u, pool.thumbnail_thread_count());
    for (int i = 0; i < 400; ++i) {
      const int64 photo = i % 16;
      ASSERT_TRUE(pool.PostPhotoWork(FROM_HERE, Id(photo), [&lock, &runs, photo, i] {
        std::lock_guard<std::mutex> hold(lock);
        runs[photo].push_back(i);
      }));
    }
    ASSERT_TRUE(pool.PostImageWork(FROM_HERE, [] {}));
  }  // stopped: everything posted has run
  ASSERT_EQ(16u, runs.size());
  for (const auto& photo : runs) {
    EXPECT_EQ(25u, photo.second.size());
    EXPECT_TRUE(std::is_sorted(photo.second.begin(), photo.second.end())) << photo.first;
  }
}

TEST(ThumbThreadPool, PhotosSpreadOverTheThreadsAndTheSizeFollowsTheCores) {
  std::set<size_t> used;
  for (int64 n = 0; n < 600; ++n) {
    size_t index = ThumbThreadPool::ThreadIndexOf(Id(n), 6);
    ASSERT_LT(index, 6u);
    EXPECT_EQ(index, ThumbThreadPool::ThreadIndexOf(Id(n), 6));
    used.insert(index);
  }
  EXPECT_EQ(6u, used.size());
  EXPECT_EQ(0u, ThumbThreadPool::ThreadIndexOf(Id(5), 1));
  const int threads = ThumbThreadPool::DefaultThumbnailThreads();
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, ThumbThreadPool::kMaxThumbnailThreads);
}

}  // namespace
}  // namespace thumb_test
