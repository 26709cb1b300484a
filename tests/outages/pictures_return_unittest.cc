// Pictures that failed on screen while the network was cut come back by
// themselves when it returns: the large view, the grid's tiles, an album's
// cover, a contact's face. However long the cut, they are asked again only
// at growing pauses meanwhile, spending no try, and at once when the
// network is back; the fake data layer tells the network's state and its
// return, and time is a clock the test moves. The large view also never
// shows the previous photo's picture under the next photo's title.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "base/retry_backoff.h"
#include "brindle/data/albums.h"
#include "brindle/data/notification_model.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/contact/contact_page.h"
#include "brindle/gui/photo_view/thumbnail_strip_view.h"
#include "gtest/gtest.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_models/models_test.h"
#include "tests/gui_photo/photo_detail_test_util.h"
#include "tests/image/test_images.h"
#include "tests/outages/cut_clock.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace {

using photo_test::Id;

// Beyond every pause: whatever waits for one is asked again.
const int64 kPastEveryPause = 2 * AskAgain::kMaxOfflinePauseMs;
// Past the first pause after a failure, short of the longer ones once they
// grew.
const int64 kPastTheFirstPause = 1000;

typedef gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int> PhotoCalls;

int AsksOf(const PhotoCalls& calls, int64 photo) {
  int count = 0;
  for (size_t i = 0; i < calls.size(); ++i) count += calls.arg<0>(i) == Id(photo) ? 1 : 0;
  return count;
}

// Answers the newest waiting ask of |photo| with |bytes| (none: the fetch
// failed); false when none waits.
bool Reply(PhotoCalls* calls, int64 photo, const std::string& bytes) {
  for (size_t i = calls->size(); i-- > 0;) {
    if (calls->arg<0>(i) != Id(photo) || !calls->waiting(i)) continue;
    scoped_refptr<base::RefCountedString> reply;
    if (!bytes.empty()) reply = new base::RefCountedString(bytes);
    return calls->Answer(i, Id(photo), reply);
  }
  return false;
}

class LargeViewReturnTest : public photo_test::PhotoOverlayTest {
 protected:
  LargeViewReturnTest() : work_(std::make_shared<thumb_test::WorkQueue>()), modules_(work_) {
    root_options().modules = &modules_;
  }

  PhotoCalls& displays() { return fake()->get_photo_display; }
  PhotoCalls& thumbnails() { return fake()->get_photo_thumbnail; }
  // Moves the clock on by |ms| and runs what came due.
  void Wait(int64 ms) {
    clock_.Advance(ms);
    RunPending();
  }
  // The part of the view the thumbnail standing in covers, as its quarters.
  std::string ShownThumbnail() {
    const QRect place = image()->ThumbnailRect();
    if (place.isEmpty()) return "none";
    return thumb_test::QuarterText(image()->grab().toImage().copy(place));
  }

  outage_test::CutClock clock_;
  std::shared_ptr<thumb_test::WorkQueue> work_;
  thumb_test::ThumbModules modules_;
};

TEST_F(LargeViewReturnTest, TheNextPhotoShowsItsOwnThumbnailThenItsPictureAfterACut) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3});
  for (int n : {1, 2, 3}) photo_test::AddPhotoRecord(root()->modules(), n);
  hub_->OpenPhotoDetail(Id(7), Id(2));
  RunPending();
  ASSERT_TRUE(Reply(&displays(), 2, image_test::MakeJpeg(400, 300)));
  ASSERT_EQ(QSize(400, 300), image()->bitmap().size());
  // The strip has the thumbnails asked for; photo 3's arrives.
  ASSERT_TRUE(Reply(&thumbnails(), 3, thumb_test::QuartersJpeg(200, 150)));
  ASSERT_EQ(1, AsksOf(displays(), 3)) << "asked for in advance";

  // The network is cut; the user moves on while photo 3's copy is on its way.
  fake()->network_down = true;
  ASSERT_TRUE(show()->MoveTo(show()->index() + 1));
  RunPending();
  EXPECT_EQ(Id(3), image()->photo());
  EXPECT_TRUE(image()->bitmap().isNull()) << "photo 2's picture is gone";
  EXPECT_EQ(ImageDisplayView::Picture::kLoading, image()->picture());
  EXPECT_EQ("RGBY", ShownThumbnail());
  EXPECT_TRUE(image()->busy_pending());

  // Its copy fails in the cut: said so. The cut lasts: asked again at
  // growing pauses, failing each time, no try spent.
  ASSERT_TRUE(Reply(&displays(), 3, std::string()));
  EXPECT_TRUE(image()->load_failed());
  EXPECT_EQ("none", ShownThumbnail());
  for (int k = 0; k <= ImageDisplayView::kImageRetries; ++k) {
    ASSERT_GT(clock_.UntilAsked([this] { return AsksOf(displays(), 3); }, [this] { RunPending(); }),
              0)
        << "round " << k;
    ASSERT_TRUE(Reply(&displays(), 3, std::string()));
    EXPECT_TRUE(image()->load_failed());
  }
  EXPECT_EQ(0, image()->display_again().failures());

  // The network is back: asked again at once, loading (its thumbnail
  // again), then shown.
  const int asked = AsksOf(displays(), 3);
  Wait(kPastTheFirstPause);
  ASSERT_EQ(asked, AsksOf(displays(), 3));
  fake()->NetworkBack();
  EXPECT_EQ(asked + 1, AsksOf(displays(), 3));
  EXPECT_EQ(ImageDisplayView::Picture::kLoading, image()->picture());
  EXPECT_EQ("RGBY", ShownThumbnail());
  ASSERT_TRUE(Reply(&displays(), 3, image_test::MakeJpeg(300, 200)));
  EXPECT_EQ(QSize(300, 200), image()->bitmap().size());
  EXPECT_EQ(ImageDisplayView::Picture::kDisplayCopy, image()->picture());
  EXPECT_FALSE(image()->busy_pending());
}

// A neighbour's copy decoded in advance is the picture at once: the
// thumbnail no longer stands in.
TEST_F(LargeViewReturnTest, APictureReadyInAdvanceShowsAtOnce) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  for (int n : {1, 2}) photo_test::AddPhotoRecord(root()->modules(), n);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  RunPending();
  ASSERT_TRUE(Reply(&displays(), 1, image_test::MakeJpeg(400, 300)));
  ASSERT_TRUE(Reply(&thumbnails(), 2, thumb_test::QuartersJpeg(200, 150)));
  ASSERT_TRUE(Reply(&displays(), 2, image_test::MakeJpeg(300, 200)));
  ASSERT_TRUE(image()->HasPrefetchedImage(Id(2)));
  ASSERT_TRUE(show()->MoveTo(1));
  RunPending();
  EXPECT_EQ(ImageDisplayView::Picture::kDisplayCopy, image()->picture());
  EXPECT_TRUE(image()->shows_current_photo());
  EXPECT_EQ(QSize(300, 200), image()->bitmap().size());
  EXPECT_EQ("none", ShownThumbnail());
  EXPECT_FALSE(image()->busy_pending());
}

// A photo whose thumbnail is not held yet shows nothing but the busy
// indicator, and its thumbnail as soon as it arrives.
TEST_F(LargeViewReturnTest, WithoutItsThumbnailThePhotoWaitsBlank) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  for (int n : {1, 2}) photo_test::AddPhotoRecord(root()->modules(), n);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  RunPending();
  ASSERT_TRUE(Reply(&displays(), 1, image_test::MakeJpeg(400, 300)));
  ASSERT_TRUE(show()->MoveTo(1));
  RunPending();
  EXPECT_TRUE(image()->bitmap().isNull());
  EXPECT_EQ("none", ShownThumbnail());
  ASSERT_TRUE(Reply(&thumbnails(), 2, thumb_test::QuartersJpeg(120, 160)));
  EXPECT_EQ("RGBY", ShownThumbnail());
  // Drawn as large as the photo will stand: its short side fitted.
  const QRect place = image()->ThumbnailRect();
  EXPECT_EQ(place.width(), place.height());
  EXPECT_TRUE(image()->rect().contains(place));
  EXPECT_EQ(std::min(image()->width(), image()->height()), place.height())
      << "a 4000 x 3000 photo fills the view's height";
}

class ThumbnailsReturnTest : public gui_test::FakeDataLayerTest {
 protected:
  ThumbnailsReturnTest() : work_(std::make_shared<thumb_test::WorkQueue>()), modules_(work_) {
    root_options().modules = &modules_;
  }

  void SetUp() override {
    FakeDataLayerTest::SetUp();
    root()->modules()->InitModules();
    cache()->AddObserver(&reports_);
  }
  void TearDown() override {
    cache()->RemoveObserver(&reports_);
    root()->modules()->ShutdownModules();
    RunPending();
    FakeDataLayerTest::TearDown();
  }

  ThumbCache* cache() { return root()->modules()->GetThumbCache(); }
  PhotoCalls& thumbnails() { return fake()->get_photo_thumbnail; }
  void Wait(int64 ms) {
    clock_.Advance(ms);
    RunPending();
  }

  outage_test::CutClock clock_;
  std::shared_ptr<thumb_test::WorkQueue> work_;
  thumb_test::ThumbModules modules_;
  thumb_test::ObserverLog reports_;
};

// The photo page's tiles on screen when the network is cut: their
// thumbnails fail, are asked again at growing pauses while the cut lasts
// (no try spent), and all at once, and shown, when it is back; a tile
// scrolled away meanwhile is not.
TEST_F(ThumbnailsReturnTest, TilesOnScreenComeBackWhenTheNetworkReturns) {
  const int kPage = 0;
  const UniqueID album = Id(1);
  std::vector<UniqueID> screen;
  for (int64 n = 100; n < 140; ++n) screen.push_back(Id(n));
  cache()->SetShownPhotos(&kPage, screen);
  cache()->SetVisiblePhotos(album, screen, {});
  for (const UniqueID& photo : screen) ASSERT_EQ(1, AsksOf(thumbnails(), photo.low));

  fake()->network_down = true;
  const int rounds = ThumbCache::kThumbnailRetries + 1;
  for (int round = 0; round <= rounds; ++round) {
    if (round > 0) Wait(kPastEveryPause);
    for (const UniqueID& photo : screen) {
      ASSERT_EQ(1 + round, AsksOf(thumbnails(), photo.low)) << "round " << round;
      ASSERT_TRUE(Reply(&thumbnails(), photo.low, std::string()));
      EXPECT_TRUE(cache()->thumbnail_waits(photo));
      EXPECT_EQ(0, cache()->thumbnail_failures(photo)) << "no try spent in the cut";
    }
  }
  // The page scrolls a little: its last tile leaves the screen.
  const std::vector<UniqueID> still(screen.begin(), screen.end() - 1);
  cache()->SetShownPhotos(&kPage, still);

  Wait(kPastTheFirstPause);
  fake()->NetworkBack();
  reports_.Clear();
  for (const UniqueID& photo : still) {
    ASSERT_EQ(2 + rounds, AsksOf(thumbnails(), photo.low)) << photo.low;
    ASSERT_TRUE(Reply(&thumbnails(), photo.low, image_test::MakeJpeg(200, 150)));
    EXPECT_FALSE(cache()->PeekPhotoThumbnail(photo).isNull());
    EXPECT_EQ(0, cache()->thumbnail_failures(photo)) << "no try spent in the cut";
  }
  EXPECT_EQ(still.size(), reports_.entries.size());
  EXPECT_EQ(1 + rounds, AsksOf(thumbnails(), screen.back().low));
}

// Counts the thumbnails the cache gives up on.
class SpentLog : public ThumbCacheObserver {
 public:
  void OnPhotoThumbnailFailed(const UniqueID& photo) override { ++spent[photo.low]; }
  std::map<int64, int> spent;
};

// The service answers errors for a while (12 s, then an hour): the tiles on
// screen fail and are asked again at growing pauses, spending no try and
// showing no failure mark; all are asked again at once at the service's
// first good answer, and shown. A tile the service then still fails while
// it answers well is asked a few times more, then no more, and is told as
// failed (its failure mark); an album's cover comes back the same way.
TEST_F(ThumbnailsReturnTest, PicturesFailedWhileTheServiceAnswersErrorsComeBackAfterIt) {
  SpentLog spent;
  cache()->AddObserver(&spent);
  AlbumsModel* albums = root()->modules()->GetAlbumsModel();
  albums->GetAllAlbumIds(nullptr);
  ASSERT_TRUE(fake()->get_all_albums.AnswerLast(
      gui_test::CollectionList({gui_test::Collection(7, "trip", Protobuf::NONE, 90)})));
  EXPECT_TRUE(cache()->GetAlbumThumbnail(Id(7), false).isNull());
  const int64 cover = 90;
  const int64 stubborn = 105;
  const int kPage = 0;
  const UniqueID album = Id(1);
  std::vector<UniqueID> screen;
  for (int64 n = 100; n <= stubborn; ++n) screen.push_back(Id(n));
  cache()->SetShownPhotos(&kPage, screen);
  cache()->SetVisiblePhotos(album, screen, {});

  struct Outage {
    const char* name;
    int64 lasting_ms;
  } outages[] = {{"12 s of errors", 12000}, {"an hour of errors", outage_test::kHourMs}};
  int asked = 1;
  for (const Outage& outage : outages) {
    SCOPED_TRACE(outage.name);
    fake()->trouble = Brindle::WaitReason::kServiceErrors;
    const int64 start = clock_.now_ms();
    for (int round = 0;; ++round) {
      for (const UniqueID& photo : screen) {
        ASSERT_EQ(asked, AsksOf(thumbnails(), photo.low)) << photo.low << " round " << round;
        ASSERT_TRUE(Reply(&thumbnails(), photo.low, std::string()));
        EXPECT_TRUE(cache()->thumbnail_waits(photo));
        EXPECT_FALSE(cache()->thumbnail_failed(photo)) << "no failure mark while it waits";
        EXPECT_EQ(0, cache()->thumbnail_failures(photo)) << "no try spent";
      }
      ASSERT_EQ(asked, AsksOf(thumbnails(), cover));
      ASSERT_TRUE(Reply(&thumbnails(), cover, std::string()));
      EXPECT_TRUE(cache()->cover_waits(Id(7)));
      if (clock_.now_ms() - start >= outage.lasting_ms) break;
      // The next round: each asked again after its pause.
      auto fewest = [&] {
        int least = AsksOf(thumbnails(), cover);
        for (const UniqueID& photo : screen)
          least = std::min(least, AsksOf(thumbnails(), photo.low));
        return least;
      };
      ASSERT_GT(clock_.UntilAsked(fewest, [this] { RunPending(); }), 0);
      ++asked;
    }
    EXPECT_TRUE(spent.spent.empty());

    // The service answers well again (any request, or the probe): everything
    // is asked again at once.
    Wait(kPastTheFirstPause);
    ASSERT_EQ(asked, AsksOf(thumbnails(), stubborn)) << "nothing before the answer";
    fake()->NetworkBack();
    ++asked;
    for (const UniqueID& photo : screen)
      ASSERT_EQ(asked, AsksOf(thumbnails(), photo.low)) << photo.low;
    ASSERT_EQ(asked, AsksOf(thumbnails(), cover));
    // The asks on their way meet the next outage, if any.
  }

  // They come, but for one the service keeps failing while it answers well.
  reports_.Clear();
  for (const UniqueID& photo : screen) {
    if (photo.low == stubborn) continue;
    ASSERT_TRUE(Reply(&thumbnails(), photo.low, image_test::MakeJpeg(200, 150)));
    EXPECT_FALSE(cache()->PeekPhotoThumbnail(photo).isNull());
    EXPECT_FALSE(cache()->thumbnail_waits(photo));
  }
  ASSERT_TRUE(Reply(&thumbnails(), cover, image_test::MakeJpeg(200, 150)));
  EXPECT_FALSE(cache()->GetAlbumThumbnail(Id(7), false).isNull());
  EXPECT_NE(std::string::npos, reports_.Joined().find("cover(7)")) << reports_.Joined();
  for (int k = 0; k <= ThumbCache::kThumbnailRetries; ++k) {
    ASSERT_EQ(asked + k, AsksOf(thumbnails(), stubborn)) << k;
    ASSERT_TRUE(Reply(&thumbnails(), stubborn, std::string()));
    Wait(kPastEveryPause);
  }
  Wait(outage_test::kHourMs);
  EXPECT_EQ(asked + ThumbCache::kThumbnailRetries, AsksOf(thumbnails(), stubborn))
      << "asked no more";
  EXPECT_TRUE(cache()->thumbnail_failed(Id(stubborn)));
  EXPECT_FALSE(cache()->thumbnail_waits(Id(stubborn)));
  EXPECT_EQ((std::map<int64, int>{{stubborn, 1}}), spent.spent);
  // Off the screen and back: it is asked afresh, no longer marked.
  cache()->SetShownPhotos(&kPage, {});
  EXPECT_FALSE(cache()->thumbnail_failed(Id(stubborn)));
  cache()->RemoveObserver(&spent);
}

// An album's cover that failed in a cut is made when the network is back,
// without the page asking again.
TEST_F(ThumbnailsReturnTest, ACoverComesBackWhenTheNetworkReturns) {
  AlbumsModel* albums = root()->modules()->GetAlbumsModel();
  albums->GetAllAlbumIds(nullptr);
  ASSERT_TRUE(fake()->get_all_albums.AnswerLast(
      gui_test::CollectionList({gui_test::Collection(7, "trip", Protobuf::NONE, 2)})));
  EXPECT_TRUE(cache()->GetAlbumThumbnail(Id(7), false).isNull());
  ASSERT_EQ(1, AsksOf(thumbnails(), 2)) << "the cover photo's thumbnail";

  fake()->network_down = true;
  const int rounds = ThumbCache::kThumbnailRetries + 1;
  for (int round = 0; round <= rounds; ++round) {
    if (round > 0) Wait(kPastEveryPause);
    ASSERT_EQ(1 + round, AsksOf(thumbnails(), 2)) << "round " << round;
    ASSERT_TRUE(Reply(&thumbnails(), 2, std::string()));
    EXPECT_TRUE(cache()->cover_waits(Id(7)));
  }

  Wait(kPastTheFirstPause);
  fake()->NetworkBack();
  ASSERT_EQ(2 + rounds, AsksOf(thumbnails(), 2));
  reports_.Clear();
  ASSERT_TRUE(Reply(&thumbnails(), 2, image_test::MakeJpeg(200, 150)));
  EXPECT_NE(std::string::npos, reports_.Joined().find("cover(7)")) << reports_.Joined();
  EXPECT_FALSE(cache()->GetAlbumThumbnail(Id(7), false).isNull());
  EXPECT_FALSE(cache()->cover_waits(Id(7)));
}

// A cover the service itself keeps failing is asked for a few times, then
// no more: it never becomes a storm of asks.
TEST_F(ThumbnailsReturnTest, ACoverTheServiceFailsIsAskedAFewTimes) {
  AlbumsModel* albums = root()->modules()->GetAlbumsModel();
  albums->GetAllAlbumIds(nullptr);
  ASSERT_TRUE(fake()->get_all_albums.AnswerLast(
      gui_test::CollectionList({gui_test::Collection(7, "trip", Protobuf::NONE, 2)})));
  cache()->GetAlbumThumbnail(Id(7), false);
  for (int k = 0; k <= ThumbCache::kThumbnailRetries; ++k) {
    ASSERT_TRUE(Reply(&thumbnails(), 2, std::string())) << k;
    Wait(outage_test::kHourMs);
  }
  EXPECT_EQ(ThumbCache::kThumbnailRetries + 1, AsksOf(thumbnails(), 2));
  EXPECT_FALSE(cache()->cover_waits(Id(7)));
}

class FacesReturnTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    fake()->current_user_id = 7;
    scoped_refptr<Protobuf::ContactList> contacts(new Protobuf::ContactList);
    for (int64 id : {5, 6}) {
      Protobuf::Contact* contact = contacts->add_contacts();
      contact->set_ownerid(7);
      contact->set_contractid(id);
      contact->set_loginid("c" + std::to_string(id) + "@x.cn");
    }
    KeepContacts(contacts);
    page_ = std::make_unique<ContactPage>(page_context());
    page_->resize(700, 500);
    page_->show();
    RunPending();
  }
  void TearDown() override {
    page_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RunPending();
    fake()->download_face_photo.Clear();
    FakeDataLayerTest::TearDown();
  }
  int AsksOf(int64 user) {
    int count = 0;
    for (size_t i = 0; i < fake()->download_face_photo.size(); ++i)
      count += fake()->download_face_photo.arg<0>(i) == user ? 1 : 0;
    return count;
  }
  size_t LastAskOf(int64 user) {
    size_t last = 0;
    for (size_t i = 0; i < fake()->download_face_photo.size(); ++i)
      if (fake()->download_face_photo.arg<0>(i) == user) last = i;
    return last;
  }
  base::ManualRetryClock clock_;
  std::unique_ptr<ContactPage> page_;
};

// A face that failed in the cut comes when the network is back; one the
// service answered as missing (no face of their own) is not asked again.
TEST_F(FacesReturnTest, AContactsFaceComesBackWhenTheNetworkReturns) {
  ASSERT_EQ(1, AsksOf(5));
  ASSERT_EQ(1, AsksOf(6));
  ASSERT_TRUE(fake()->AnswerFacePhoto(LastAskOf(6), false, std::string()));
  fake()->network_down = true;
  ASSERT_TRUE(fake()->AnswerFacePhoto(LastAskOf(5), false, std::string()));
  EXPECT_TRUE(page_->list()->FaceWaits(5));
  EXPECT_FALSE(page_->list()->FaceWaits(6));
  // The cut lasts: asked again at growing pauses, failing each time.
  for (int round = 1; round <= 3; ++round) {
    clock_.Advance(kPastEveryPause);
    RunPending();
    ASSERT_EQ(1 + round, AsksOf(5));
    ASSERT_TRUE(fake()->AnswerFacePhoto(LastAskOf(5), false, std::string()));
  }

  clock_.Advance(kPastTheFirstPause);
  RunPending();
  fake()->NetworkBack();
  ASSERT_EQ(5, AsksOf(5));
  EXPECT_EQ(1, AsksOf(6));
  ASSERT_TRUE(fake()->AnswerFacePhoto(LastAskOf(5), true, image_test::MakePng(8, 8)));
  EXPECT_EQ(QSize(8, 8), page_->list()->FindItem(5)->face_photo().size());
  EXPECT_FALSE(page_->list()->FaceWaits(5));
}

}  // namespace
