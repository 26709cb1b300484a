/*
 * Drives the photo view through opening, zooming, turning and stepping, with no real images loaded
 * and no real time passing. Setting the slide show's current photo makes the view request a
 * display copy from the fake data layer, which only records the request; the test then plays the
 * answer by calling SetPhotoImage. That first image stops the busy indicator and sets off the
 * requests for the neighbours, and zooming in asks for the original. Tests therefore follow a
 * fixed order: load the album, add the photo records, open a photo, hand over its image, and only
 * then zoom or turn.
 */
#include "brindle/gui/photo_view/image_display_view.h"

#include <memory>

#include <QApplication>
#include <QWheelEvent>

#include "brindle/data/photos.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_photo/photo_detail_test_util.h"
#include "tests/gui_theme/fake_one_shot_timer.h"

namespace {

using photo_test::Id;
using photo_test::Picture;

// Holds a view of 900 x 600 wired to its own slide show and two hand-fired timers. The timer
// states are declared before the view, so they outlive the timers that were given their addresses.
class ImageDisplayViewTest : public photo_test::PhotoDetailTest {
 protected:
  void SetUp() override {
    PhotoDetailTest::SetUp();
    // The slide show is made first because the view's context takes a plain pointer to it.
    show_ = std::make_unique<SlideShowController>(page_context().data().albums());
    view_ = std::make_unique<ImageDisplayView>(page_context().WithSlideShow(show_.get()), nullptr,
                                               std::make_unique<FakeOneShotTimer>(&busy_),
                                               std::make_unique<FakeOneShotTimer>(&frames_));
    view_->resize(900, 600);
    view_->show();
  }
  void TearDown() override {
    // The reverse of SetUp: the view goes before the slide show it was given, and both go before
    // the base class takes down the data they were built on.
    view_.reset();
    show_.reset();
    PhotoDetailTest::TearDown();
  }

  // Opens photo `n` of album 7: the view loads it on the slide show's
  // notice.
  void Open(int64 n) { show_->SetCurrent(Id(7), Id(n)); }

  // The event is sent to the middle of the view and handled before this returns, so results can be
  // checked at once. A delta of 120 is one notch of a common wheel; positive means away from the
  // user.
  void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(QPointF(450, 300), QPointF(450, 300), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.get(), &event);
  }

  // The photo's width on screen in pixels. It allows a comparison across a change from display
  // copy to original, where bitmap size and view percent both change but their product should not.
  float ShownWidth() const { return view_->bitmap().width() * view_->state().view_percent() / 100; }

  FakeOneShotTimer::State busy_;
  FakeOneShotTimer::State frames_;
  std::unique_ptr<SlideShowController> show_;
  std::unique_ptr<ImageDisplayView> view_;
};

TEST_F(ImageDisplayViewTest, DisplayCopyIsFittedAndTheBusyIndicatorStops) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3});
  for (int n : {1, 2, 3}) photo_test::AddPhotoRecord(root()->modules(), n);
  Open(2);
  // Only the opened photo is requested at this point; the neighbours wait until its image has
  // come.
  ASSERT_EQ(fake()->get_photo_display.size(), 1u);
  EXPECT_EQ(fake()->get_photo_display.arg<0>(0), Id(2));
  // The busy indicator spins only from 200 ms on.
  EXPECT_TRUE(busy_.armed);
  EXPECT_EQ(busy_.last_delay_ms, 200);
  EXPECT_FALSE(view_->busy());
  // Firing by hand stands for the 200 ms having passed with no image.
  ASSERT_TRUE(busy_.Fire());
  EXPECT_TRUE(view_->busy());

  // An image of another photo or an empty one is ignored.
  view_->SetPhotoImage(Id(9), Picture(10, 10));
  view_->SetPhotoImage(Id(2), QImage());
  EXPECT_TRUE(view_->bitmap().isNull());

  // The width would allow a scale of 900 / 1366 = 0.66 but the height only 570 / 1024 = 0.56, so
  // the smaller one wins and the photo is about 760 x 570.
  view_->SetPhotoImage(Id(2), Picture(1366, 1024));
  EXPECT_FALSE(view_->busy());
  // Fitted into the view above the toolbar's band (900 x 570): the height
  // decides, 570 / 1024 of the display copy, which is 19.01 % of 4000 x 3000.
  EXPECT_NEAR(view_->zoom_model()->GetPercent(), 19.01, 0.01);
  EXPECT_EQ(view_->zoom_model()->GetLevel(), 2);
  // The two neighbours' display copies are asked for now.
  ASSERT_EQ(fake()->get_photo_display.size(), 3u);
  EXPECT_EQ(view_->prefetched(), (std::vector<UniqueID>{Id(1), Id(3)}));
  EXPECT_TRUE(view_->previous_button()->isEnabled());
  EXPECT_TRUE(view_->next_button()->isEnabled());
}

TEST_F(ImageDisplayViewTest, SteppingToAPrefetchedPhotoShowsItAtOnce) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3, 4});
  for (int n : {1, 2, 3, 4}) photo_test::AddPhotoRecord(root()->modules(), n);
  Open(2);
  view_->SetPhotoImage(Id(2), Picture(1366, 1024));
  // Photo 3 is not on screen but is a neighbour of photo 2, so its image is kept for the next
  // step. The blue colour tells it from photo 2's later on.
  view_->SetPhotoImage(Id(3), Picture(1366, 1024, Qt::blue));
  // Both records are emptied so that the counts below cover the step alone.
  fake()->get_photo_display.Clear();
  busy_.arm_count = 0;

  ASSERT_TRUE(show_->MoveTo(show_->index() + 1));
  EXPECT_EQ(view_->photo(), Id(3));
  EXPECT_EQ(view_->bitmap().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(busy_.arm_count, 0);
  EXPECT_FALSE(view_->busy());
  // Photo 3's own display copy is not asked for again; its neighbours are.
  ASSERT_EQ(fake()->get_photo_display.size(), 2u);
  // Photo 2 was shown a moment ago but is requested again, now as the neighbour before photo 3.
  EXPECT_EQ(fake()->get_photo_display.arg<0>(0), Id(2));
  EXPECT_EQ(fake()->get_photo_display.arg<0>(1), Id(4));
  EXPECT_EQ(view_->prefetched(), (std::vector<UniqueID>{Id(2), Id(4)}));

  view_->Clear();
  EXPECT_TRUE(view_->prefetched().empty());
  EXPECT_TRUE(view_->photo().IsUnset());
  EXPECT_TRUE(view_->bitmap().isNull());
}

TEST_F(ImageDisplayViewTest, FirstZoomAsksForTheOriginalOnceAndKeepsTheSize) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1});
  photo_test::AddPhotoRecord(root()->modules(), 1);
  Open(1);
  view_->SetPhotoImage(Id(1), Picture(1366, 1024));
  Wheel(120);
  Wheel(120);
  ASSERT_EQ(fake()->get_photo_original.size(), 1u);
  // Taken after both wheel steps and before the original arrives, as the size that the swap has to
  // keep.
  const float width = ShownWidth();
  view_->SetPhotoImage(Id(1), Picture(4000, 3000));
  EXPECT_EQ(view_->bitmap().width(), 4000);
  EXPECT_NEAR(ShownWidth(), width, 1.0);
  // The base is the bitmap's width relative to the full photo: 1366 / 4000 for the display copy, 1
  // for the original.
  EXPECT_FLOAT_EQ(view_->zoom_model()->base(), 1.0f);
  EXPECT_EQ(fake()->get_photo_original.size(), 1u);
}

TEST_F(ImageDisplayViewTest, TurnInASharedAlbumSurvivesTheOriginal) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::LINKED_IN, {1});
  photo_test::AddPhotoRecord(root()->modules(), 1);
  Open(1);
  view_->SetPhotoImage(Id(1), Picture(1366, 1024));
  // The turn is the view's own here, so it has to be applied again to an original that arrives as
  // 4000 x 3000.
  view_->Rotate();
  EXPECT_EQ(view_->bitmap().size(), QSize(1024, 1366));
  const float height = view_->bitmap().height() * view_->state().view_percent() / 100;
  Wheel(120);
  const float width = ShownWidth();
  ASSERT_EQ(fake()->get_photo_original.size(), 1u);
  // The original comes as the photo stands in its record: unturned.
  view_->SetPhotoImage(Id(1), Picture(4000, 3000));
  EXPECT_EQ(view_->bitmap().size(), QSize(3000, 4000));
  EXPECT_NEAR(ShownWidth(), width, 1.0);
  EXPECT_GT(height, 0);
  // Real size is measured along the turned photo's width.
  view_->SetFitMode(ImageDisplayView::kActualSize);
  EXPECT_FLOAT_EQ(view_->zoom_model()->GetPercent(), 100);
  EXPECT_NEAR(ShownWidth(), 3000, 0.5);
}

TEST_F(ImageDisplayViewTest, RecordedTurnIsNotAppliedTwice) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1});
  photo_test::AddPhotoRecord(root()->modules(), 1);
  Open(1);
  view_->SetPhotoImage(Id(1), Picture(1366, 1024));
  view_->Rotate();
  // The turn was recorded before the original came: the cache turned it.
  root()->modules()->GetPhotosModel()->RotatePhoto(Id(1), 270);
  Wheel(120);
  const float width = ShownWidth();
  // This original already stands turned, to match the changed record. Turning it once more would
  // give 4000 x 3000 again.
  view_->SetPhotoImage(Id(1), Picture(3000, 4000));
  EXPECT_EQ(view_->bitmap().size(), QSize(3000, 4000));
  EXPECT_NEAR(ShownWidth(), width, 1.0);
}

TEST_F(ImageDisplayViewTest, TurnedPhotoRealSize) {
  // Recorded 4000 x 3000 with orientation 6: upright 3000 x 4000.
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1});
  photo_test::AddPhotoRecord(root()->modules(), 1, 6);
  Open(1);
  view_->SetPhotoImage(Id(1), Picture(768, 1024));
  // 768 / 3000 = 0.256: the base is measured against the upright width, not the recorded 4000.
  EXPECT_FLOAT_EQ(view_->zoom_model()->base(), 0.256f);
  view_->SetFitMode(ImageDisplayView::kActualSize);
  EXPECT_NEAR(ShownWidth(), 3000, 0.5);
}

TEST_F(ImageDisplayViewTest, CtrlWheelStepsWithoutZooming) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3});
  for (int n : {1, 2, 3}) photo_test::AddPhotoRecord(root()->modules(), n);
  Open(2);
  view_->SetPhotoImage(Id(2), Picture(1366, 1024));
  const float percent = view_->zoom_model()->GetPercent();
  Wheel(-120, Qt::ControlModifier);  // toward the user: the next photo
  EXPECT_EQ(show_->photo(), Id(3));
  EXPECT_FLOAT_EQ(view_->zoom_model()->GetPercent(), percent);
  EXPECT_EQ(fake()->get_photo_original.size(), 0u);
  // Photo 3 is the last of the album, so there is nothing to step to.
  EXPECT_FALSE(view_->next_button()->isEnabled());
  Wheel(120, Qt::ControlModifier);
  EXPECT_EQ(show_->photo(), Id(2));
}

}  // namespace
