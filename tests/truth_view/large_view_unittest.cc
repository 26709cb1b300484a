// The large photo view never stays blank: a photo opened large ends with its
// picture, or with a visible failure and a new ask when it is shown again.
// The whole photo detail over the fake data layer (its views hear the
// modules themselves); decoding runs on the test's thread and pauses go
// through a clock the test moves.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "base/retry_backoff.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/photo_view/thumbnail_strip_view.h"
#include "gtest/gtest.h"
#include "tests/gui_photo/photo_detail_test_util.h"
#include "tests/image/test_images.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace {

using photo_test::Id;

class LargeViewTest : public photo_test::PhotoOverlayTest {
 protected:
  LargeViewTest() : work_(std::make_shared<thumb_test::WorkQueue>()), modules_(work_) {
    root_options().modules = &modules_;
  }

  typedef gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int> ImageCalls;
  ImageCalls& displays() { return fake()->get_photo_display; }
  ImageCalls& originals() { return fake()->get_photo_original; }
  ThumbCache* cache() { return root()->modules()->GetThumbCache(); }

  static int AsksOf(ImageCalls& calls, int64 photo) {
    int count = 0;
    for (size_t i = 0; i < calls.size(); ++i) count += calls.arg<0>(i) == Id(photo) ? 1 : 0;
    return count;
  }
  // Answers the oldest waiting ask of |photo| with a JPEG of |size|, or
  // without bytes for an empty size; the decoded image or the failure
  // reaches the view.
  void Answer(ImageCalls& calls, int64 photo, QSize size = QSize()) {
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls.arg<0>(i) != Id(photo) || !calls.waiting(i)) continue;
      scoped_refptr<base::RefCountedString> bytes;
      if (!size.isEmpty())
        bytes = new base::RefCountedString(image_test::MakeJpeg(size.width(), size.height()));
      ASSERT_TRUE(calls.Answer(i, Id(photo), bytes));
      RunPending();
      return;
    }
    FAIL() << "no ask of photo " << photo << " waits";
  }
  // Answers every waiting record ask with the records of |held| among its
  // ids: the local cache's answer.
  void AnswerRecords(const std::set<int64>& held) {
    for (size_t i = 0; i < fake()->get_photos.size(); ++i) {
      if (!fake()->get_photos.waiting(i)) continue;
      scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
      for (const std::string& bytes : fake()->get_photos.arg<0>(i)->id()) {
        const int64 id = UniqueID::FromBytes(bytes).low;
        if (held.count(id)) *list->add_photos() = *gui_test::Photo(id);
      }
      fake()->get_photos.Answer(i, list);
    }
    RunPending();
  }
  void NextPause() {
    clock_.AdvanceToNext();
    RunPending();
  }
  void Step(int by) {
    ASSERT_TRUE(show()->MoveTo(show()->index() + by));
    RunPending();
  }
  void Escape() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(image(), &press);
  }

  base::ManualRetryClock clock_;
  std::shared_ptr<thumb_test::WorkQueue> work_;
  thumb_test::ThumbModules modules_;
};

TEST_F(LargeViewTest, ARecordMissingLocallyIsAskedAgainUntilThePictureShows) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3});
  hub_->OpenPhotoDetail(Id(7), Id(2));
  RunPending();
  EXPECT_TRUE(image()->waiting_for_record());
  EXPECT_TRUE(cache()->IsPhotoShown(Id(2))) << "the strip shows its photos";

  // The local cache lacks the record (the data layer fetches it from the
  // service into the cache meanwhile): asked again after a pause.
  AnswerRecords({});
  EXPECT_TRUE(image()->waiting_for_record());
  EXPECT_EQ(0, AsksOf(displays(), 2));
  ASSERT_EQ(1u, clock_.pending());
  NextPause();
  AnswerRecords({1, 2, 3});
  EXPECT_FALSE(image()->waiting_for_record());
  EXPECT_EQ(Id(2), image()->photo());
  ASSERT_EQ(1, AsksOf(displays(), 2));
  Answer(displays(), 2, QSize(400, 300));
  EXPECT_EQ(QSize(400, 300), image()->bitmap().size());
  EXPECT_FALSE(image()->busy_pending());
  EXPECT_FALSE(panel()->ShownTexts().isEmpty());

  Escape();
  EXPECT_FALSE(cache()->IsPhotoShown(Id(2))) << "the hidden strip shows nothing";
}

TEST_F(LargeViewTest, ARecordThatCannotBeHadStillShowsThePicture) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  hub_->OpenPhotoDetail(Id(7), Id(2));
  RunPending();
  for (int round = 0; round < PhotosModel::kRecordRetries; ++round) {
    AnswerRecords({});
    ASSERT_TRUE(image()->waiting_for_record()) << "round " << round;
    NextPause();
  }
  AnswerRecords({});
  // Given up: loaded without its record; the EXIF panel shows nothing of
  // another photo.
  EXPECT_FALSE(image()->waiting_for_record());
  EXPECT_EQ(Id(2), image()->photo());
  EXPECT_TRUE(panel()->ShownTexts().isEmpty());
  Answer(displays(), 2, QSize(400, 300));
  EXPECT_EQ(QSize(400, 300), image()->bitmap().size());
}

TEST_F(LargeViewTest, ANeighboursPictureUnderWayIsAwaitedAndAFailureAskedAgain) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3, 4});
  for (int n : {1, 2, 3, 4}) photo_test::AddPhotoRecord(root()->modules(), n);
  hub_->OpenPhotoDetail(Id(7), Id(2));
  Answer(displays(), 2, QSize(400, 300));
  // The neighbours' display copies are asked for in advance.
  ASSERT_EQ(1, AsksOf(displays(), 1));
  ASSERT_EQ(1, AsksOf(displays(), 3));

  // Photo 3's advance copy failed: stepping there asks anew.
  Answer(displays(), 3);
  Step(1);
  EXPECT_EQ(Id(3), image()->photo());
  EXPECT_EQ(2, AsksOf(displays(), 3));
  EXPECT_TRUE(image()->busy_pending());

  // It keeps failing: asked again after growing pauses while shown, then a
  // visible failure instead of the previous photo's picture.
  const size_t pauses = clock_.requested_delays().size();
  for (int k = 0; k < ImageDisplayView::kImageRetries; ++k) {
    Answer(displays(), 3);
    EXPECT_FALSE(image()->load_failed());
    EXPECT_TRUE(image()->busy_pending());
    ASSERT_EQ(1u, clock_.pending()) << "failure " << k;
    NextPause();
    EXPECT_EQ(3 + k, AsksOf(displays(), 3));
  }
  Answer(displays(), 3);
  EXPECT_TRUE(image()->load_failed());
  EXPECT_TRUE(image()->bitmap().isNull());
  EXPECT_FALSE(image()->busy_pending());
  EXPECT_EQ(0u, clock_.pending());
  std::vector<int64> delays = clock_.requested_delays();
  delays.erase(delays.begin(), delays.begin() + pauses);
  ASSERT_EQ(static_cast<size_t>(ImageDisplayView::kImageRetries), delays.size());
  for (size_t k = 0; k < delays.size(); ++k) {
    const int64 base = 1000 << k;
    EXPECT_GE(delays[k], base * 8 / 10) << k;
    EXPECT_LE(delays[k], base * 12 / 10) << k;
  }
  image()->grab().save(QStringLiteral(BRINDLE_TRUTH_ARTEFACT_DIR "/photo_load_failed.png"));

  // Photo 1's advance copy is still under way when the user goes there:
  // awaited, not taken for a picture, not asked twice.
  Step(-2);
  EXPECT_EQ(Id(1), image()->photo());
  EXPECT_FALSE(image()->load_failed());
  EXPECT_EQ(1, AsksOf(displays(), 1));
  EXPECT_TRUE(image()->busy_pending());
  Answer(displays(), 1, QSize(300, 200));
  EXPECT_EQ(QSize(300, 200), image()->bitmap().size());
  EXPECT_FALSE(image()->busy_pending());

  // Photo 3 shown again: asked anew, and the picture comes.
  Escape();
  const int asks = AsksOf(displays(), 3);
  hub_->OpenPhotoDetail(Id(7), Id(3));
  EXPECT_EQ(asks + 1, AsksOf(displays(), 3));
  Answer(displays(), 3, QSize(400, 300));
  EXPECT_EQ(QSize(400, 300), image()->bitmap().size());
  EXPECT_FALSE(image()->load_failed());
}

TEST_F(LargeViewTest, AFailedOriginalIsAskedAgainWhileItsPhotoIsShown) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  for (int n : {1, 2}) photo_test::AddPhotoRecord(root()->modules(), n);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  Answer(displays(), 1, QSize(400, 300));
  image()->SetFitMode(ImageDisplayView::kActualSize);
  ASSERT_EQ(1, AsksOf(originals(), 1));
  Answer(originals(), 1);
  ASSERT_EQ(1u, clock_.pending());
  NextPause();
  ASSERT_EQ(2, AsksOf(originals(), 1));
  Answer(originals(), 1, QSize(1600, 1200));
  EXPECT_EQ(QSize(1600, 1200), image()->bitmap().size());
  // A display copy that comes late (asked twice) does not replace it.
  image()->SetPhotoImage(Id(1), photo_test::Picture(400, 300));
  EXPECT_EQ(QSize(1600, 1200), image()->bitmap().size());

  // A pause that ends after the user moved on asks nothing.
  Step(1);
  image()->SetFitMode(ImageDisplayView::kActualSize);
  ASSERT_EQ(1, AsksOf(originals(), 2));
  Answer(originals(), 2);
  ASSERT_EQ(1u, clock_.pending());
  Step(-1);
  NextPause();
  EXPECT_EQ(1, AsksOf(originals(), 2));
  EXPECT_EQ(2, AsksOf(originals(), 1));
}

// The data layer may let go of an ask without answering it (its database
// could not be opened, it is stopping): the ask is answered empty on the
// asking loop, and what waited for it asks again.
TEST_F(LargeViewTest, AnAskLetGoOfUnrunIsAnsweredEmpty) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  hub_->OpenPhotoDetail(Id(7), Id(1));
  RunPending();
  // The record ask, then the display copy ask. The strip's thumbnails ask
  // for records too, from the cache's threads: the asks may go out in one
  // batch or in two, as those threads answer.
  ASSERT_GE(fake()->get_photos.waiting_count(), 1u);
  for (size_t i = 0; i < fake()->get_photos.size(); ++i) fake()->get_photos.Drop(i);
  RunPending();
  ASSERT_EQ(1u, clock_.pending()) << "the record is asked again after a pause";
  NextPause();
  AnswerRecords({1, 2});
  ASSERT_EQ(Id(1), image()->photo());
  ASSERT_EQ(1, AsksOf(displays(), 1));
  displays().Drop(0);
  RunPending();
  ASSERT_EQ(1u, clock_.pending()) << "the display copy is asked again after a pause";
  NextPause();
  EXPECT_EQ(2, AsksOf(displays(), 1));

  // A thumbnail on screen: it leaves the in-flight keys and is asked again.
  const AlbumPhotoKey key(Id(7), Id(2));
  cache()->GetPhotoThumbnail(key.album, key.photo, false);
  ASSERT_TRUE(cache()->photo_queue().IsInFlight(key));
  auto& thumbnails = fake()->get_photo_thumbnail;
  for (size_t i = 0; i < thumbnails.size(); ++i) {
    if (thumbnails.arg<0>(i) == key.photo) thumbnails.Drop(i);
  }
  RunPending();
  EXPECT_FALSE(cache()->photo_queue().IsInFlight(key));
  EXPECT_EQ(1, cache()->thumbnail_failures(key.photo));
}

}  // namespace
