// Failed thumbnails of photos on screen come back by themselves: asked for
// again after short, growing pauses while some view shows them, a few
// times, and afresh on their next showing. Pauses go through a clock the
// test moves.

#include <memory>
#include <string>
#include <vector>

#include "base/retry_backoff.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/image/test_images.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace {

UniqueID Id(int64 n) { return UniqueID(n, 0); }
const UniqueID kAlbum = Id(1);

// Two views that show photos (only their addresses matter to the cache).
const int kPage = 1;
const int kStrip = 2;

class ThumbnailRetryTest : public gui_test::FakeDataLayerTest {
 protected:
  ThumbnailRetryTest() : work_(std::make_shared<thumb_test::WorkQueue>()), modules_(work_) {
    root_options().modules = &modules_;
  }

  void SetUp() override {
    FakeDataLayerTest::SetUp();
    root()->modules()->InitModules();
  }
  void TearDown() override {
    root()->modules()->ShutdownModules();
    RunPending();
    FakeDataLayerTest::TearDown();
  }

  ThumbCache* cache() { return root()->modules()->GetThumbCache(); }
  gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int>& asks() {
    return fake()->get_photo_thumbnail;
  }
  // How often |photo|'s thumbnail was asked for.
  int AskedFor(int64 photo) {
    int count = 0;
    for (size_t i = 0; i < asks().size(); ++i) count += asks().arg<0>(i) == Id(photo) ? 1 : 0;
    return count;
  }
  // Answers the newest ask of |photo|: without bytes, with bytes that do not
  // decode, or with a picture.
  enum Outcome { kNoBytes, kBadBytes, kPicture };
  void Reply(int64 photo, Outcome reply) {
    for (size_t i = asks().size(); i-- > 0;) {
      if (asks().arg<0>(i) != Id(photo) || !asks().waiting(i)) continue;
      scoped_refptr<base::RefCountedString> bytes;
      if (reply == kBadBytes)
        bytes = new base::RefCountedString("not a picture, but long enough to sniff");
      if (reply == kPicture) bytes = new base::RefCountedString(image_test::MakeJpeg(200, 150));
      ASSERT_TRUE(asks().Answer(i, Id(photo), bytes));
      RunPending();
      return;
    }
    FAIL() << "no ask of photo " << photo << " waits";
  }
  // Lets the next pause run out.
  void NextPause() {
    clock_.AdvanceToNext();
    RunPending();
  }

  base::ManualRetryClock clock_;
  std::shared_ptr<thumb_test::WorkQueue> work_;
  thumb_test::ThumbModules modules_;
};

TEST_F(ThumbnailRetryTest, AFailedThumbnailOnScreenIsAskedAgainAfterGrowingPauses) {
  cache()->SetShownPhotos(&kPage, {Id(5), Id(6)});
  cache()->GetPhotoThumbnail(kAlbum, Id(5), false);
  ASSERT_EQ(1, AskedFor(5));

  // Each failure, of either kind, waits a longer pause and asks again.
  const std::vector<Outcome> failures = {kNoBytes, kBadBytes, kNoBytes};
  for (size_t k = 0; k < failures.size(); ++k) {
    Reply(5, failures[k]);
    EXPECT_EQ(static_cast<int>(k + 1), cache()->thumbnail_failures(Id(5)));
    ASSERT_EQ(1u, clock_.pending()) << "failure " << k;
    EXPECT_EQ(static_cast<int>(k + 1), AskedFor(5)) << "nothing before the pause";
    NextPause();
    EXPECT_EQ(static_cast<int>(k + 2), AskedFor(5));
  }
  const std::vector<int64> delays = clock_.requested_delays();
  ASSERT_EQ(3u, delays.size());
  const base::BackoffPolicy policy = ThumbCache::ThumbnailRetryPolicy();
  for (size_t k = 0; k < delays.size(); ++k) {
    const double base = base::RetryBackoff(policy).BaseDelayMs(static_cast<int>(k + 1));
    EXPECT_GE(delays[k], base * (1 - policy.jitter) - 1) << k;
    EXPECT_LE(delays[k], base * (1 + policy.jitter) + 1) << k;
  }
  EXPECT_LT(delays[0], delays[2]);

  // The tries are spent: an empty frame, nothing more asked.
  Reply(5, kNoBytes);
  EXPECT_EQ(0u, clock_.pending());
  EXPECT_EQ(4, AskedFor(5));

  // Off screen and back: the next showing asks again with fresh tries, and
  // a picture ends the tries.
  cache()->SetShownPhotos(&kPage, {Id(6)});
  EXPECT_EQ(0, cache()->thumbnail_failures(Id(5)));
  cache()->SetShownPhotos(&kPage, {Id(5)});
  cache()->GetPhotoThumbnail(kAlbum, Id(5), false);
  EXPECT_EQ(5, AskedFor(5));
  Reply(5, kNoBytes);
  ASSERT_EQ(1u, clock_.pending());
  NextPause();
  Reply(5, kPicture);
  EXPECT_FALSE(cache()->PeekPhotoThumbnail(Id(5)).isNull());
  EXPECT_EQ(0, cache()->thumbnail_failures(Id(5)));
  EXPECT_EQ(0u, clock_.pending());
}

TEST_F(ThumbnailRetryTest, OnlyPhotosStillShownAreAskedAgain) {
  struct Case {
    const char* name;
    // What the views show when the thumbnail fails, and when its pause ends.
    std::vector<std::pair<const int*, std::vector<int64> > > at_failure;
    std::vector<std::pair<const int*, std::vector<int64> > > at_retry;
    bool retry_posted;
    bool asked_again;
  };
  const std::vector<Case> cases = {
      {"never shown", {}, {}, false, false},
      {"shown by the page", {{&kPage, {9}}}, {}, true, true},
      {"page scrolled away before the pause ended", {{&kPage, {9}}}, {{&kPage, {4}}}, true, false},
      {"page hidden, strip still shows it",
       {{&kPage, {9}}, {&kStrip, {9}}},
       {{&kPage, {}}},
       true,
       true},
      {"strip cleared", {{&kStrip, {9, 10}}}, {{&kStrip, {}}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cache()->SetShownPhotos(&kPage, {});
    cache()->SetShownPhotos(&kStrip, {});
    for (const auto& shown : c.at_failure) {
      std::vector<UniqueID> ids;
      for (int64 n : shown.second) ids.push_back(Id(n));
      cache()->SetShownPhotos(shown.first, ids);
    }
    cache()->GetPhotoThumbnail(kAlbum, Id(9), false);
    const int before = AskedFor(9);
    Reply(9, kNoBytes);
    EXPECT_EQ(c.retry_posted ? 1u : 0u, clock_.pending());
    for (const auto& shown : c.at_retry) {
      std::vector<UniqueID> ids;
      for (int64 n : shown.second) ids.push_back(Id(n));
      cache()->SetShownPhotos(shown.first, ids);
    }
    clock_.RunAll();
    RunPending();
    EXPECT_EQ(before + (c.asked_again ? 1 : 0), AskedFor(9));
    // Leaves nothing waiting for the next case.
    if (c.asked_again) Reply(9, kNoBytes);
    cache()->SetShownPhotos(&kPage, {});
    cache()->SetShownPhotos(&kStrip, {});
    clock_.RunAll();
    RunPending();
  }
}

}  // namespace
