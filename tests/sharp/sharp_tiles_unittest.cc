// Sharper tile pictures on dense screens: the rules (which tiles want one,
// at what size, which fetches start, go and count, what is kept and drawn),
// the picture made of a display copy, and the thumbnail cache doing it all
// over the fake data layer with its decoding run on the test's thread.

#include "brindle/data/sharp_tiles.h"

#include <list>
#include <map>
#include <string>
#include <vector>

#include <QApplication>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/data/thumb_decode.h"
#include "brindle/gui/paint_record.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/sharp/sharp_page_test.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace {

using Kind = SharpTiles::Kind;
using Key = SharpTiles::Key;

UniqueID Id(int64 n) { return UniqueID(n, 0); }

const QSize kPhotoPlace(130, 130);
const QSize kCoverPlace(130, 100);
// Two pages.
char kOwner;
char kOtherOwner;

scoped_refptr<base::RefCountedString> Bytes(const std::string& bytes) {
  return scoped_refptr<base::RefCountedString>(new base::RefCountedString(bytes));
}

QImage Picture(const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(90, 120, 150));
  return image;
}

// The rules over a table of what the thumbnail cache holds.
class SharpTilesTest : public testing::Test {
 protected:
  SharpTilesTest() : sharp_(Lookup(), SharpTiles::Limits()) {}

  SharpTiles::HeldLookup Lookup() {
    return [this](const Key& key, SharpTiles::Held* held) {
      auto found = held_.find(key);
      if (found == held_.end()) return false;
      *held = found->second;
      return true;
    };
  }
  // The cache holds a 130 x 130 thumbnail of photo |n|.
  void HoldThumbnail(int64 n, int orientation = 1) {
    held_[Key{Kind::kPhoto, Id(n)}] = SharpTiles::Held{Id(n), QSize(130, 130), orientation};
  }
  void ShowPhotos(const std::vector<int64>& photos, qreal ratio = 2.0,
                  const void* owner = &kOwner) {
    std::vector<UniqueID> ids;
    for (int64 n : photos) ids.push_back(Id(n));
    sharp_.SetTiles(owner, Kind::kPhoto, ids, kPhotoPlace, ratio);
  }
  // The photos asked for, as their low halves.
  static std::vector<int64> Photos(const std::vector<SharpTiles::Ask>& asks) {
    std::vector<int64> photos;
    for (const SharpTiles::Ask& ask : asks) photos.push_back(ask.key.id.low);
    return photos;
  }

  std::map<Key, SharpTiles::Held> held_;
  SharpTiles sharp_;
};

// Only a tile whose held picture is blown up at its place wants a sharper
// one, and never at 1x.
TEST_F(SharpTilesTest, OnlySoftTilesOfADenseScreenWantASharperPicture) {
  const struct {
    const char* name;
    Kind kind;
    qreal ratio;
    QSize held;  // empty: nothing held yet
    bool asked;
    QSize pixels;
    QSize held_crop;
  } cases[] = {
      {"a thumbnail at 1x", Kind::kPhoto, 1.0, QSize(130, 130), false, QSize(), QSize()},
      {"a small cover at 1x", Kind::kCover, 1.0, QSize(100, 80), false, QSize(), QSize()},
      {"a thumbnail at 2x", Kind::kPhoto, 2.0, QSize(130, 130), true, QSize(260, 260),
       QSize(130, 130)},
      {"a thumbnail at 1.5x", Kind::kPhoto, 1.5, QSize(130, 130), true, QSize(195, 195),
       QSize(130, 130)},
      {"a cover at 2x", Kind::kCover, 2.0, QSize(200, 150), true, QSize(260, 200), QSize(195, 150)},
      {"a large cover at 2x", Kind::kCover, 2.0, QSize(400, 300), false, QSize(), QSize()},
      {"no thumbnail yet", Kind::kPhoto, 2.0, QSize(), false, QSize(), QSize()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    held_.clear();
    sharp_.Clear();
    const Key key{c.kind, Id(5)};
    if (!c.held.isEmpty()) held_[key] = SharpTiles::Held{Id(9), c.held, 3};
    sharp_.SetTiles(&kOwner, c.kind, {Id(5)}, c.kind == Kind::kPhoto ? kPhotoPlace : kCoverPlace,
                    c.ratio);
    const std::vector<SharpTiles::Ask> asks = sharp_.TakeAsks();
    ASSERT_EQ(c.asked ? 1u : 0u, asks.size());
    if (!c.asked) {
      EXPECT_EQ(c.held.isEmpty() ? false : true, sharp_.Settled());
      continue;
    }
    EXPECT_TRUE(asks[0].key == key);
    EXPECT_EQ(Id(9), asks[0].source);
    EXPECT_EQ(3, asks[0].orientation);
    EXPECT_EQ(c.pixels, asks[0].pixels);
    EXPECT_EQ(c.held_crop, asks[0].held_crop);
    EXPECT_FALSE(sharp_.Settled());
  }
}

TEST_F(SharpTilesTest, FetchesStartInScreenOrderAFewAtATime) {
  for (int64 n = 1; n <= 10; ++n) HoldThumbnail(n);
  ShowPhotos({4, 3, 2, 1, 5, 6, 7, 8, 9, 10});
  const std::vector<SharpTiles::Ask> first = sharp_.TakeAsks();
  ASSERT_EQ(sharp_.limits().fetches, first.size());
  EXPECT_EQ((std::vector<int64>{4, 3, 2}), Photos(first));
  // Nothing more while those are under way, and none asked twice.
  EXPECT_TRUE(sharp_.TakeAsks().empty());
  ShowPhotos({4, 3, 2, 1, 5, 6, 7, 8, 9, 10});
  EXPECT_TRUE(sharp_.TakeAsks().empty());
  EXPECT_TRUE(sharp_.TakeDropped().empty());

  Key key;
  EXPECT_TRUE(sharp_.Done(first[1].ticket, Picture(QSize(260, 260)), &key));
  EXPECT_TRUE(key == (Key{Kind::kPhoto, Id(3)}));
  EXPECT_EQ((std::vector<int64>{1}), Photos(sharp_.TakeAsks()));
  // An answer counts once.
  EXPECT_FALSE(sharp_.Done(first[1].ticket, Picture(QSize(260, 260))));
}

TEST_F(SharpTilesTest, AFetchWhoseTileLeftTheScreenIsLetGoOf) {
  for (int64 n = 1; n <= 6; ++n) HoldThumbnail(n);
  ShowPhotos({1, 2, 3});
  const std::vector<SharpTiles::Ask> asks = sharp_.TakeAsks();
  ASSERT_EQ(3u, asks.size());
  // Scrolled on: 1 and 2 left, 3 stays.
  ShowPhotos({3, 4, 5, 6});
  EXPECT_EQ((std::vector<uint64>{asks[0].ticket, asks[1].ticket}), sharp_.TakeDropped());
  EXPECT_EQ(nullptr, sharp_.FindUnderWay(asks[0].ticket));
  EXPECT_NE(nullptr, sharp_.FindUnderWay(asks[2].ticket));
  // Their slots are free for the tiles on screen now.
  EXPECT_EQ((std::vector<int64>{4, 5}), Photos(sharp_.TakeAsks()));
  // A late answer of a fetch let go of keeps nothing.
  EXPECT_FALSE(sharp_.Done(asks[0].ticket, Picture(QSize(260, 260))));
  EXPECT_EQ(0u, sharp_.kept_count());
  EXPECT_TRUE(sharp_.Find(Key{Kind::kPhoto, Id(1)}, QSize(260, 260)).isNull());

  // Hidden: every fetch goes.
  ShowPhotos({});
  EXPECT_EQ(3u, sharp_.TakeDropped().size());
  EXPECT_EQ(0u, sharp_.under_way_count());
  EXPECT_EQ(0u, sharp_.tile_count());
}

TEST_F(SharpTilesTest, AFetchForAPlaceOfAnotherSizeIsLetGoOf) {
  HoldThumbnail(1);
  ShowPhotos({1}, 2.0);
  const std::vector<SharpTiles::Ask> asks = sharp_.TakeAsks();
  ASSERT_EQ(1u, asks.size());
  // The window moved to a 1.5x screen.
  ShowPhotos({1}, 1.5);
  EXPECT_EQ(std::vector<uint64>{asks[0].ticket}, sharp_.TakeDropped());
  const std::vector<SharpTiles::Ask> again = sharp_.TakeAsks();
  ASSERT_EQ(1u, again.size());
  EXPECT_EQ(QSize(195, 195), again[0].pixels);
}

// The kept picture is drawn only while it stands for the held one: the
// same photo, turned the same way, made for the place's size.
TEST_F(SharpTilesTest, AKeptPictureIsDrawnOnlyForThePictureHeldNow) {
  HoldThumbnail(1, 1);
  ShowPhotos({1});
  std::vector<SharpTiles::Ask> asks = sharp_.TakeAsks();
  ASSERT_EQ(1u, asks.size());
  const QImage made = Picture(QSize(260, 260));
  ASSERT_TRUE(sharp_.Done(asks[0].ticket, made));
  const Key key{Kind::kPhoto, Id(1)};
  EXPECT_EQ(made, sharp_.Find(key, QSize(260, 260)));
  EXPECT_TRUE(sharp_.Find(key, QSize(195, 195)).isNull());
  EXPECT_TRUE(sharp_.Settled());
  EXPECT_TRUE(sharp_.TakeAsks().empty());

  // The photo was turned: its thumbnail stands for orientation 8 now.
  HoldThumbnail(1, 8);
  EXPECT_TRUE(sharp_.Find(key, QSize(260, 260)).isNull());
  EXPECT_FALSE(sharp_.Settled());
  asks = sharp_.TakeAsks();
  ASSERT_EQ(1u, asks.size());
  EXPECT_EQ(8, asks[0].orientation);
  // Made before the turn: the answer of an older fetch stands for nothing.
  const QImage turned = Picture(QSize(260, 260)).transformed(QTransform().rotate(270));
  ASSERT_TRUE(sharp_.Done(asks[0].ticket, turned));
  EXPECT_EQ(turned, sharp_.Find(key, QSize(260, 260)));
  HoldThumbnail(1, 1);
  EXPECT_TRUE(sharp_.Find(key, QSize(260, 260)).isNull());

  // An album's cover made from another photo.
  const Key cover{Kind::kCover, Id(40)};
  held_[cover] = SharpTiles::Held{Id(1), QSize(200, 150), 1};
  sharp_.SetTiles(&kOwner, Kind::kCover, {Id(40)}, kCoverPlace, 2.0);
  asks = sharp_.TakeAsks();
  ASSERT_EQ(1u, asks.size());
  ASSERT_TRUE(sharp_.Done(asks[0].ticket, Picture(QSize(260, 200))));
  EXPECT_FALSE(sharp_.Find(cover, QSize(260, 200)).isNull());
  held_[cover].source = Id(2);
  EXPECT_TRUE(sharp_.Find(cover, QSize(260, 200)).isNull());
  // A picture of the wrong size is kept as nothing sharper.
  asks = sharp_.TakeAsks();
  ASSERT_EQ(1u, asks.size());
  EXPECT_FALSE(sharp_.Done(asks[0].ticket, Picture(QSize(130, 100))));
  EXPECT_TRUE(sharp_.Find(cover, QSize(260, 200)).isNull());
}

TEST_F(SharpTilesTest, WhatHoldsNothingSharperIsNotAskedAgainAndAFailureAtTheNextShowing) {
  HoldThumbnail(1);
  HoldThumbnail(2);
  ShowPhotos({1, 2});
  std::vector<SharpTiles::Ask> asks = sharp_.TakeAsks();
  ASSERT_EQ(2u, asks.size());
  EXPECT_FALSE(sharp_.Done(asks[0].ticket, QImage()));  // a small photo
  sharp_.Failed(asks[1].ticket);                        // the network
  EXPECT_TRUE(sharp_.Settled());
  EXPECT_TRUE(sharp_.TakeAsks().empty());
  EXPECT_TRUE(sharp_.Find(Key{Kind::kPhoto, Id(1)}, QSize(260, 260)).isNull());

  // Scrolled away and back: the failure is asked again, the small photo not.
  ShowPhotos({3});
  ShowPhotos({1, 2});
  EXPECT_EQ(std::vector<int64>{2}, Photos(sharp_.TakeAsks()));
  // Turned, a small photo still holds nothing sharper.
  HoldThumbnail(1, 6);
  EXPECT_TRUE(sharp_.TakeAsks().empty());
}

// Pictures are kept within their bytes: those of tiles off screen go, the
// least recently drawn first; those on screen never do, so that what is
// shown is never fetched again and again.
TEST_F(SharpTilesTest, KeptPicturesStayWithinTheirBytesAndThoseOnScreenStay) {
  SharpTiles::Limits limits;
  limits.fetches = 10;
  limits.bytes = 3 * 260 * 260 * 4;
  SharpTiles sharp(Lookup(), limits);
  for (int64 n = 1; n <= 8; ++n) HoldThumbnail(n);
  auto show = [&](std::vector<int64> photos) {
    std::vector<UniqueID> ids;
    for (int64 n : photos) ids.push_back(Id(n));
    sharp.SetTiles(&kOwner, Kind::kPhoto, ids, kPhotoPlace, 2.0);
  };
  auto make_all = [&] {
    const std::vector<SharpTiles::Ask> asks = sharp.TakeAsks();
    for (const SharpTiles::Ask& ask : asks) sharp.Done(ask.ticket, Picture(ask.pixels));
    EXPECT_LE(sharp.kept_bytes(), limits.bytes);
    return Photos(asks);
  };
  auto kept = [&](int64 n) {
    return !sharp.Find(Key{Kind::kPhoto, Id(n)}, QSize(260, 260)).isNull();
  };

  // Four on screen, room for three: the fourth waits.
  show({1, 2, 3, 4});
  EXPECT_EQ((std::vector<int64>{1, 2, 3}), make_all());
  EXPECT_TRUE(make_all().empty());
  EXPECT_FALSE(sharp.Settled());
  // 2 drawn last of those that leave.
  EXPECT_TRUE(kept(1) && kept(3) && kept(2));
  show({5, 6});
  EXPECT_EQ((std::vector<int64>{5, 6}), make_all());
  EXPECT_TRUE(kept(2));
  EXPECT_FALSE(kept(1));
  EXPECT_FALSE(kept(3));
  EXPECT_EQ(3u, sharp.kept_count());
  // Back to 2: drawn at once, not fetched.
  show({2});
  EXPECT_TRUE(make_all().empty());
  EXPECT_TRUE(sharp.Settled());
}

TEST_F(SharpTilesTest, TilesOfSeveralOwnersAndClear) {
  HoldThumbnail(1);
  HoldThumbnail(2);
  ShowPhotos({1}, 2.0, &kOwner);
  ShowPhotos({1, 2}, 2.0, &kOtherOwner);
  EXPECT_EQ(2u, sharp_.tile_count());
  std::vector<SharpTiles::Ask> asks = sharp_.TakeAsks();
  ASSERT_EQ(2u, asks.size());
  // One owner hides: photo 1 is still on the other's screen.
  ShowPhotos({}, 2.0, &kOtherOwner);
  EXPECT_EQ(std::vector<uint64>{asks[1].ticket}, sharp_.TakeDropped());
  sharp_.Clear();
  EXPECT_EQ(0u, sharp_.tile_count());
  EXPECT_EQ(0u, sharp_.under_way_count());
  EXPECT_FALSE(sharp_.Done(asks[0].ticket, Picture(QSize(260, 260))));
}

// The picture made of a display copy: the smallest decoding that covers
// the place, upright, the place's crop, exactly its pixels.
TEST(MakeSharpPictureTest, MakesTheTilesPictureOrNothingSharper) {
  const struct {
    const char* name;
    std::string bytes;
    int orientation;
    QSize pixels;
    QSize held_crop;
    QSize made;  // 0 x 0: nothing
    const char* quarters;
  } cases[] = {
      {"a display copy for a photo tile", thumb_test::QuartersJpeg(1024, 768), 1, QSize(260, 260),
       QSize(130, 130), QSize(260, 260), "RGBY"},
      {"turned a quarter clockwise", thumb_test::QuartersJpeg(1024, 768), 6, QSize(260, 260),
       QSize(130, 130), QSize(260, 260), "BRYG"},
      {"a cover", thumb_test::QuartersJpeg(1024, 768), 1, QSize(260, 200), QSize(195, 150),
       QSize(260, 200), "RGBY"},
      {"between the thumbnail and the place", thumb_test::QuartersJpeg(200, 200), 1,
       QSize(260, 260), QSize(130, 130), QSize(260, 260), "RGBY"},
      {"a photo no larger than its thumbnail", thumb_test::QuartersJpeg(120, 100), 1,
       QSize(260, 260), QSize(130, 130), QSize(0, 0), ""},
      {"bytes that do not decode", std::string(400, 'x'), 1, QSize(260, 260), QSize(130, 130),
       QSize(0, 0), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage made = MakeSharpPicture(Bytes(c.bytes), c.orientation, c.pixels, c.held_crop);
    EXPECT_EQ(c.made, made.size());
    if (made.isNull()) continue;
    EXPECT_EQ(c.quarters, thumb_test::QuarterText(made));
    EXPECT_TRUE(made.format() == QImage::Format_RGB32 ||
                made.format() == QImage::Format_ARGB32_Premultiplied);
  }
}

// The thumbnail cache over the fake data layer.
class SharpCacheTest : public gui_test::FakeDataLayerTest, public ThumbCacheObserver {
 protected:
  SharpCacheTest() : work_(std::make_shared<thumb_test::WorkQueue>()), modules_(work_) {
    root_options().modules = &modules_;
  }

  void SetUp() override {
    FakeDataLayerTest::SetUp();
    manager()->InitModules();
    cache()->AddObserver(&log_);
    cache()->AddObserver(this);
  }
  void TearDown() override {
    cache()->RemoveObserver(this);
    cache()->RemoveObserver(&log_);
    manager()->ShutdownModules();
    RunPending();
    FakeDataLayerTest::TearDown();
  }

  void OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& id) override {
    log_.entries.push_back(std::string(kind == Kind::kPhoto ? "sharp photo(" : "sharp cover(") +
                           thumb_test::ObserverLog::Text(id) + ")");
  }

  GuiDataManager* manager() { return root()->modules(); }
  ThumbCache* cache() { return manager()->GetThumbCache(); }
  gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int>& displays() {
    return fake()->get_photo_display;
  }
  gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int>& thumbnails() {
    return fake()->get_photo_thumbnail;
  }
  // The photos whose display copy was asked for, as their low halves.
  std::vector<int64> AskedDisplays() {
    std::vector<int64> asked;
    for (size_t i = 0; i < displays().size(); ++i) asked.push_back(displays().arg<0>(i).low);
    return asked;
  }
  // Holds a thumbnail of |photo|.
  void Hold(const UniqueID& photo) {
    cache()->GetPhotoThumbnail(kAlbum, photo, false);
    ASSERT_TRUE(thumbnails().Answer(thumbnails().size() - 1, photo,
                                    Bytes(thumb_test::QuartersJpeg(200, 150))));
    ASSERT_FALSE(cache()->PeekPhotoThumbnail(photo).isNull());
  }
  void Show(const std::vector<int64>& photos, qreal ratio = 2.0) {
    std::vector<UniqueID> ids;
    for (int64 n : photos) ids.push_back(Id(n));
    cache()->SetSharpTiles(this, Kind::kPhoto, ids, kPhotoPlace, ratio);
  }
  void AnswerDisplay(size_t i, const std::string& bytes = thumb_test::QuartersJpeg(1024, 768)) {
    ASSERT_TRUE(displays().Answer(i, displays().arg<0>(i), Bytes(bytes)));
    RunPending();
  }
  QImage Sharp(int64 photo, const QSize& pixels = QSize(260, 260)) {
    return cache()->PeekSharpPicture(Kind::kPhoto, Id(photo), pixels);
  }
  void SetOrientation(const UniqueID& photo, int orientation) {
    PhotoRecord record(photo, L"p.jpg");
    record.orientation = orientation;
    manager()->GetPhotosModel()->AddPhoto(record);
  }

  const UniqueID kAlbum = Id(100);
  std::shared_ptr<thumb_test::WorkQueue> work_;
  thumb_test::ThumbModules modules_;
  thumb_test::ObserverLog log_;
};

TEST_F(SharpCacheTest, AtTwiceTheDensityAHeldThumbnailGetsAPictureOfItsDisplayCopy) {
  ASSERT_NO_FATAL_FAILURE(Hold(Id(7)));
  log_.Clear();
  Show({7});
  ASSERT_EQ(std::vector<int64>{7}, AskedDisplays());
  EXPECT_EQ(ThumbCache::kSharpPicturePriority, displays().arg<1>(0));
  EXPECT_TRUE(Sharp(7).isNull());
  AnswerDisplay(0);
  // Told to the tiles, not as the large view's picture.
  EXPECT_EQ("sharp photo(7)", log_.Joined());
  const QImage sharp = Sharp(7);
  EXPECT_EQ(QSize(260, 260), sharp.size());
  EXPECT_EQ("RGBY", thumb_test::QuarterText(sharp));
  EXPECT_TRUE(Sharp(7, QSize(130, 130)).isNull());
  EXPECT_EQ(QSize(130, 130), cache()->PeekPhotoThumbnail(Id(7)).size());
  EXPECT_TRUE(cache()->sharp_tiles().Settled());
  // Shown again: drawn from what is kept, nothing asked.
  Show({});
  Show({7});
  EXPECT_EQ(1u, displays().size());
  EXPECT_FALSE(Sharp(7).isNull());
}

TEST_F(SharpCacheTest, NothingAtOneX) {
  ASSERT_NO_FATAL_FAILURE(Hold(Id(7)));
  Show({7}, 1.0);
  EXPECT_TRUE(displays().empty());
  EXPECT_EQ(0u, cache()->sharp_tiles().tile_count());
}

// A screen's thumbnails first: its sharper pictures are asked for once every
// tile on it holds its thumbnail (or failed to get it).
TEST_F(SharpCacheTest, TheScreensThumbnailsComeFirst) {
  cache()->SetVisiblePhotos(kAlbum, {Id(7), Id(8), Id(9)}, {});
  Show({7, 8, 9});
  ASSERT_EQ(3u, thumbnails().size());
  EXPECT_TRUE(displays().empty());
  ASSERT_TRUE(thumbnails().Answer(1, Id(8), Bytes(thumb_test::QuartersJpeg(200, 150))));
  EXPECT_TRUE(displays().empty());
  ASSERT_TRUE(thumbnails().Answer(2, Id(9), scoped_refptr<base::RefCountedString>()));
  EXPECT_TRUE(displays().empty());
  ASSERT_TRUE(thumbnails().Answer(0, Id(7), Bytes(thumb_test::QuartersJpeg(200, 150))));
  // 9 has none: the two that hold theirs, in screen order.
  EXPECT_EQ((std::vector<int64>{7, 8}), AskedDisplays());
}

TEST_F(SharpCacheTest, ScrolledAwayItsBytesAreLetGoOfUndecoded) {
  ASSERT_NO_FATAL_FAILURE(Hold(Id(7)));
  Show({7});
  ASSERT_EQ(1u, displays().size());
  Show({});
  const int posted = work_->posted();
  AnswerDisplay(0);
  EXPECT_EQ(posted, work_->posted());
  EXPECT_TRUE(Sharp(7).isNull());
  EXPECT_EQ(0u, cache()->sharp_tiles().kept_count());
  EXPECT_EQ(std::string::npos, log_.Joined().find("sharp")) << log_.Joined();
}

TEST_F(SharpCacheTest, AFailedFetchLeavesTheThumbnailAndTellsNoFailure) {
  ASSERT_NO_FATAL_FAILURE(Hold(Id(7)));
  log_.Clear();
  Show({7});
  ASSERT_TRUE(displays().Answer(0, Id(7), scoped_refptr<base::RefCountedString>()));
  RunPending();
  EXPECT_EQ("", log_.Joined());
  EXPECT_TRUE(Sharp(7).isNull());
  EXPECT_FALSE(cache()->PeekPhotoThumbnail(Id(7)).isNull());
  // Not asked again while it stays on screen.
  Show({7});
  EXPECT_EQ(1u, displays().size());
  EXPECT_TRUE(cache()->sharp_tiles().Settled());
}

// A turned photo never shows its picture made the other way: the turned
// thumbnail shows until a picture made upright for the new turn comes.
TEST_F(SharpCacheTest, ATurnedPhotoStaysTurned) {
  ASSERT_NO_FATAL_FAILURE(Hold(Id(7)));
  Show({7});
  AnswerDisplay(0);
  ASSERT_EQ("RGBY", thumb_test::QuarterText(Sharp(7)));
  EXPECT_TRUE(cache()->StartRotateThumbnail(Id(7), 270));
  RunPending();
  // The turn the controller records.
  SetOrientation(Id(7), 8);
  RunPending();
  EXPECT_TRUE(Sharp(7).isNull());
  ASSERT_EQ((std::vector<int64>{7, 7}), AskedDisplays());
  AnswerDisplay(1);
  // A quarter counter-clockwise.
  EXPECT_EQ("GYRB", thumb_test::QuarterText(Sharp(7)));
  EXPECT_EQ("GYRB", thumb_test::QuarterText(cache()->PeekPhotoThumbnail(Id(7))));
}

TEST_F(SharpCacheTest, ACoverGetsAPictureOfItsPhotosDisplayCopy) {
  std::list<AlbumRecord> albums(1);
  albums.front().id = Id(40);
  albums.front().coverId = Id(9);
  manager()->GetAlbumsModel()->OnAllAlbums(albums);
  cache()->GetAlbumThumbnail(Id(40), false);
  ASSERT_EQ(1u, thumbnails().size());
  ASSERT_TRUE(thumbnails().Answer(0, Id(9), Bytes(thumb_test::QuartersJpeg(200, 150))));
  RunPending();
  ASSERT_EQ(1u, cache()->album_count());
  cache()->SetSharpTiles(this, Kind::kCover, {Id(40)}, kCoverPlace, 2.0);
  ASSERT_EQ(std::vector<int64>{9}, AskedDisplays());
  AnswerDisplay(0);
  const QImage cover = cache()->PeekSharpPicture(Kind::kCover, Id(40), QSize(260, 200));
  EXPECT_EQ(QSize(260, 200), cover.size());
  EXPECT_EQ("RGBY", thumb_test::QuarterText(cover));
  auto sharp = [&] { return cache()->PeekSharpPicture(Kind::kCover, Id(40), QSize(260, 200)); };
  auto cover_again = [&](const UniqueID& photo) {
    cache()->GetAlbumThumbnail(Id(40), false);
    ASSERT_TRUE(thumbnails().Answer(thumbnails().size() - 1, photo,
                                    Bytes(thumb_test::QuartersJpeg(200, 150))));
    RunPending();
  };

  // The album changed: its cover is asked for again, nothing of it shows
  // meanwhile; the same photo's cover comes back sharp at once.
  EXPECT_TRUE(cache()->RemoveAlbumThumbnail(Id(40)));
  EXPECT_TRUE(sharp().isNull());
  ASSERT_NO_FATAL_FAILURE(cover_again(Id(9)));
  EXPECT_FALSE(sharp().isNull());
  EXPECT_EQ(1u, displays().size());

  // Another photo became the cover: once its cover is held, the first
  // photo's picture no longer shows, and the new one's is made.
  albums.front().coverId = Id(10);
  manager()->GetAlbumsModel()->OnAllAlbums(albums);
  cache()->RemoveAlbumThumbnail(Id(40));
  ASSERT_NO_FATAL_FAILURE(cover_again(Id(10)));
  EXPECT_TRUE(sharp().isNull());
  ASSERT_EQ((std::vector<int64>{9, 10}), AskedDisplays());
  AnswerDisplay(1);
  EXPECT_FALSE(sharp().isNull());
}

TEST_F(SharpCacheTest, ClearLetsGoOfEverything) {
  ASSERT_NO_FATAL_FAILURE(Hold(Id(7)));
  ASSERT_NO_FATAL_FAILURE(Hold(Id(8)));
  Show({7, 8});
  ASSERT_EQ(2u, displays().size());
  AnswerDisplay(0);
  cache()->Clear();
  EXPECT_EQ(0u, cache()->sharp_tiles().kept_count());
  EXPECT_EQ(0u, cache()->sharp_tiles().under_way_count());
  AnswerDisplay(1);
  EXPECT_EQ(0u, cache()->sharp_tiles().kept_count());
}

// At 1x the pages draw their thumbnails and covers as before, and nothing
// more is asked of the data layer.
class OneXPagesTest : public sharp_test::SharpPageTest {};

TEST_F(OneXPagesTest, NothingMoreIsAskedAtOneX) {
  ASSERT_EQ(1.0, qApp->devicePixelRatio());
  LoadAlbums({gui_test::Collection(1, "holiday", Protobuf::NONE, 3)});
  LoadPhotos(1, {1, 2, 3, 4});
  MakePhotoPage(1);
  ASSERT_TRUE(AnswerThumbnails(4));
  MakeAlbumPage();
  ASSERT_TRUE(RunUntil([&] { return thumbnails().waiting_count() > 0; }));
  ASSERT_TRUE(AnswerThumbnails(4));
  ASSERT_TRUE(RunUntil([&] { return covers()->album_count() == 1; }));
  RunPending();
  EXPECT_TRUE(displays().empty());
  EXPECT_EQ(0u, covers()->sharp_tiles().tile_count());
  EXPECT_TRUE(BlownUpPhotos().empty());
}

// The photos painted, as the screen checks' recorder hears of them.
class PhotoRecorder : public PaintRecorder {
 public:
  void OnText(const PaintedText& text) override {}
  void OnImage(const PaintedImage& image) override {
    if (image.kind == PaintedImage::PHOTO) photos.push_back(image);
  }
  std::vector<PaintedImage> photos;
};

TEST_F(OneXPagesTest, TaskTilesDrawTheirThumbnailsAndNothingMoreIsAsked) {
  ASSERT_EQ(1.0, qApp->devicePixelRatio());
  MakeTaskPage({101, 102, 103, 104});
  ASSERT_TRUE(AnswerThumbnails(4));
  RunPending();
  EXPECT_TRUE(displays().empty());
  EXPECT_EQ(0u, covers()->sharp_tiles().tile_count());
  PhotoRecorder recorder;
  SetPaintRecorderForTesting(&recorder);
  parent_->grab();
  SetPaintRecorderForTesting(nullptr);
  ASSERT_EQ(4u, recorder.photos.size());
  for (const PaintedImage& photo : recorder.photos) {
    EXPECT_EQ(QSize(130, 130), photo.target.size());
    EXPECT_EQ(photo.target.size(), photo.source.size());
  }
  EXPECT_TRUE(BlownUpPhotos().empty());
}

}  // namespace
