#include "brindle/gui/photo_view/thumbnail_strip_view.h"

#include <memory>

#include <QApplication>
#include <QMouseEvent>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "gtest/gtest.h"
#include "tests/gui_photo/photo_detail_test_util.h"
#include "tests/gui_theme/fake_one_shot_timer.h"

namespace {

using photo_test::Id;
using photo_test::Picture;

class ThumbnailStripViewTest : public photo_test::PhotoDetailTest {
 protected:
  void SetUp() override {
    PhotoDetailTest::SetUp();
    show_ = std::make_unique<SlideShowController>(page_context().data().albums());
    const PageContext context = page_context().WithSlideShow(show_.get());
    image_ = std::make_unique<ImageDisplayView>(context, nullptr,
                                                std::make_unique<FakeOneShotTimer>(&busy_),
                                                std::make_unique<FakeOneShotTimer>(&frames_));
    image_->resize(900, 600);
    exif_ = std::make_unique<ExifPanelView>(context);
    strip_ = std::make_unique<ThumbnailStripView>(context);
    strip_->resize(902, 56);
  }
  void TearDown() override {
    strip_.reset();
    exif_.reset();
    image_.reset();
    show_.reset();
    PhotoDetailTest::TearDown();
  }

  void Click(int x, int y) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip_.get(), &press);
  }

  FakeOneShotTimer::State busy_;
  FakeOneShotTimer::State frames_;
  std::unique_ptr<SlideShowController> show_;
  std::unique_ptr<ImageDisplayView> image_;
  std::unique_ptr<ExifPanelView> exif_;
  std::unique_ptr<ThumbnailStripView> strip_;
};

// The image view and the EXIF panel load the slide show's current photo
// themselves, once the photos model holds its record.
TEST_F(ThumbnailStripViewTest, TheViewsLoadTheCurrentPhotoOnce) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3, 4});
  photo_test::AddPhotoRecord(root()->modules(), 1);
  show_->SetCurrent(Id(7), Id(1));
  image_->SetPhotoImage(Id(1), Picture(1366, 1024));
  ASSERT_TRUE(image_->shows_current_photo());
  const size_t displays_before = fake()->get_photo_display.size();

  // Photo 3's record is not held yet: the image view waits for it, showing
  // photo 3 loading (its thumbnail asked for), never photo 1's picture.
  ASSERT_TRUE(show_->MoveTo(show_->index() + 2));
  EXPECT_TRUE(image_->waiting_for_record());
  EXPECT_EQ(image_->photo(), Id(3));
  EXPECT_TRUE(image_->bitmap().isNull());
  EXPECT_EQ(image_->picture(), ImageDisplayView::Picture::kLoading);
  EXPECT_TRUE(image_->busy_pending());
  const AlbumPhotoKey key(Id(7), Id(3));
  const ThumbCache* cache = page_context().data().thumbnails();
  EXPECT_TRUE(cache->photo_queue().IsQueued(key) || cache->photo_queue().IsInFlight(key));
  EXPECT_EQ(fake()->get_photo_display.size(), displays_before);
  // The buttons follow the slide show at once.
  EXPECT_TRUE(strip_->previous_button()->isEnabled());
  EXPECT_TRUE(strip_->next_button()->isEnabled());

  // A record of another photo loads nothing.
  photo_test::AddPhotoRecord(root()->modules(), 4);
  EXPECT_TRUE(image_->waiting_for_record());
  EXPECT_EQ(fake()->get_photo_display.size(), displays_before);

  photo_test::AddPhotoRecord(root()->modules(), 3);
  EXPECT_FALSE(image_->waiting_for_record());
  EXPECT_EQ(image_->photo(), Id(3));
  EXPECT_EQ(exif_->photo_id(), Id(3));
  ASSERT_EQ(fake()->get_photo_display.size(), displays_before + 1);
  EXPECT_EQ(fake()->get_photo_display.arg<0>(displays_before), Id(3));

  // Zoomed in on the original; a second record of the photo keeps it all.
  image_->SetPhotoImage(Id(3), Picture(1366, 1024));
  image_->SetFitMode(ImageDisplayView::kActualSize);
  image_->SetPhotoImage(Id(3), Picture(4000, 3000));
  const float percent = image_->zoom_model()->GetPercent();
  const size_t originals = fake()->get_photo_original.size();
  const size_t displays = fake()->get_photo_display.size();
  photo_test::AddPhotoRecord(root()->modules(), 3);
  EXPECT_EQ(fake()->get_photo_display.size(), displays);
  EXPECT_TRUE(image_->state().original_requested());
  EXPECT_EQ(image_->bitmap().width(), 4000);
  EXPECT_FLOAT_EQ(image_->zoom_model()->GetPercent(), percent);
  EXPECT_EQ(fake()->get_photo_original.size(), originals);
}

TEST_F(ThumbnailStripViewTest, ClicksAndButtons) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3});
  for (int n : {1, 2, 3}) photo_test::AddPhotoRecord(root()->modules(), n);
  show_->SetCurrent(Id(7), Id(1));
  EXPECT_EQ(image_->photo(), Id(1));
  EXPECT_FALSE(strip_->previous_button()->isEnabled());
  EXPECT_TRUE(strip_->next_button()->isEnabled());

  // The album's first photo stands in the band's first slot, the second in
  // slot 1 (right of the frame): at y 4 a press misses, at y 5 it hits.
  const int x = 68 + 4 + 47 * 1 + 10;
  Click(x, 4);
  EXPECT_EQ(show_->photo(), Id(1));
  Click(x, 5);
  EXPECT_EQ(show_->photo(), Id(2));
  EXPECT_EQ(image_->photo(), Id(2));

  strip_->ButtonPressed(strip_->next_button());
  EXPECT_EQ(show_->photo(), Id(3));
  EXPECT_FALSE(strip_->next_button()->isEnabled());
  strip_->ButtonPressed(strip_->previous_button());
  EXPECT_EQ(show_->photo(), Id(2));

  // Removing a neighbour: the slide show and the buttons follow.
  strip_->RemovePhoto(Id(7), Id(3));
  EXPECT_FALSE(strip_->next_button()->isEnabled());
  strip_->RemovePhoto(Id(8), Id(1));  // another album
  EXPECT_TRUE(strip_->previous_button()->isEnabled());

  strip_->Clear();
  EXPECT_TRUE(show_->window().empty());
  EXPECT_TRUE(show_->album().IsUnset());
  EXPECT_EQ(strip_->thumbnail_count(), 0u);
}

TEST_F(ThumbnailStripViewTest, OnePhotoWindow) {
  photo_test::AddPhotoRecord(root()->modules(), 5);
  show_->SetCurrent(Id(7), Id(5));  // album list not loaded
  EXPECT_FALSE(strip_->previous_button()->isEnabled());
  EXPECT_FALSE(strip_->next_button()->isEnabled());
  strip_->show();
  strip_->grab();  // paints the frame and asks for the missing thumbnail
  EXPECT_GE(fake()->get_photo_thumbnail.size(), 1u);
}

}  // namespace
