/*
 * Checks the arithmetic that sizes and places a photo: a scale of 25 levels from 12.5 % to 800 %
 * of real size, and the view state that turns fitting, wheel steps and rotation into a percentage,
 * an anchor and an origin. The view percent relates to the bitmap at hand, the zoom percent to the
 * real photo; the first times the base (bitmap width over photo width) gives the second. Where a
 * picture is needed, Fit loads it first, and the state's requests end up in the recording client.
 */
#include "brindle/gui/photo_view/zoom_model.h"

#include <vector>

#include "brindle/gui/photo_view/image_view_state.h"
#include "gtest/gtest.h"

namespace {

// RequestOriginal only counts, so a test that needs the request marked as made calls
// set_original_requested itself. Levels arrive only once the client is set as the zoom model's
// observer.
class RecordingClient : public ImageViewState::Client, public ZoomModelObserver {
 public:
  void RequestOriginal() override { ++originals; }
  void Repaint() override { ++repaints; }
  void SetValue(int level) override { levels.push_back(level); }

  int originals = 0;
  int repaints = 0;
  std::vector<int> levels;
};

// A view state 900 x 600 with its first image of a new photo fitted.
class ImageViewStateTest : public ::testing::Test {
 protected:
  ImageViewStateTest() : state(&client) { state.SetViewSize(QSize(900, 600)); }

  // StartPhoto makes the next image the first of a photo, which TakeImage fits; a further
  // TakeImage without it keeps the size and place on screen.
  void Fit(const QSize& bitmap, int photo_width) {
    state.StartPhoto(true);
    state.TakeImage(bitmap, photo_width);
  }

  RecordingClient client;
  // Declared after the client whose address it takes, so it is built later and destroyed first.
  ImageViewState state;
};

// Each doubling has four equal steps: 12.5, 15.625, 18.75, 21.875, 25. The nearest level wins:
// 20.01 lies below 20.3125, the midpoint of levels 2 and 3, and gives 2.
TEST(ZoomModelTest, LevelForPercent) {
  ZoomModel zoom;
  const struct {
    float percent;
    int level;
  } cases[] = {
      {1, 0},       {12.5f, 0},  {13.9f, 0}, {14.0625f, 1},  // a tie goes up
      {15.625f, 1}, {20.01f, 2}, {100, 12},  {112.5f, 13},   // tie between 100 and 125
      {112.4f, 12}, {799, 24},   {800, 24},  {5000, 24},
  };
  for (const auto& c : cases) EXPECT_EQ(zoom.LevelForPercent(c.percent), c.level) << c.percent;
  int low = -1, high = -1;
  zoom.GetLevelRange(&low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 24);
  EXPECT_EQ(zoom.GetLevelCount(), 25);
  EXPECT_FLOAT_EQ(ZoomModel::LevelPercent(2), 18.75f);
  EXPECT_FLOAT_EQ(ZoomModel::LevelPercent(24), 800.0f);
}

// NextScale takes and returns view percent but steps in real percent: 200 x 0.5 = 100, the next
// level is 125, and 125 / 0.5 = 250.
TEST(ZoomModelTest, NextScaleStopsAtTheEnds) {
  ZoomModel zoom;
  zoom.set_base(0.5f);                            // a half-size copy: view percent 200 is real size
  EXPECT_FLOAT_EQ(zoom.NextScale(200, 1), 250);   // 100 % -> 125 %
  EXPECT_FLOAT_EQ(zoom.NextScale(200, -1), 175);  // 100 % -> 87.5 %
  EXPECT_FLOAT_EQ(zoom.NextScale(1600, 1), 1600);  // 800 % stays
  EXPECT_FLOAT_EQ(zoom.NextScale(25, -1), 25);     // 12.5 % stays
  EXPECT_FLOAT_EQ(zoom.GetActualSizeScale(), 200);
  EXPECT_FLOAT_EQ(zoom.GetMinScale(), 25);
  EXPECT_FLOAT_EQ(zoom.GetMaxScale(), 1600);
}

// A width of zero or less cannot be divided by, so view percent then counts as real percent.
TEST(ZoomModelTest, BaseWithoutAPhotoWidthIsOne) {
  EXPECT_FLOAT_EQ(ZoomModel::BaseFor(1366, 0), 1.0f);
  EXPECT_FLOAT_EQ(ZoomModel::BaseFor(1366, -5), 1.0f);
  EXPECT_NEAR(ZoomModel::BaseFor(1366, 4000), 0.3415f, 1e-6);
}

TEST_F(ImageViewStateTest, SetLevelAppliesThroughTheDelegateAsFromTheSlider) {
  Fit(QSize(1366, 1024), 4000);
  state.zoom()->SetLevel(12);  // 100 % of real size
  EXPECT_EQ(client.originals, 1);
  EXPECT_NEAR(state.view_percent(), 100 / 0.3415f, 0.01);
  EXPECT_FLOAT_EQ(state.zoom()->GetPercent(), 100);
  // The picture did not move: the anchor is the bitmap's centre, drawn where
  // the centre was.
  EXPECT_EQ(state.anchor(), QPoint(683, 512));
  // The fitted picture is 800 x 600 with its left edge at 50, so its centre is at 450, 300.
  EXPECT_EQ(state.origin(), QPoint(450, 300));
}

TEST_F(ImageViewStateTest, DisplayCopyIsFitted) {
  state.zoom()->set_observer(&client);
  Fit(QSize(1366, 1024), 4000);
  EXPECT_NEAR(state.zoom()->base(), 0.3415, 1e-6);
  // The height limits the fit: 600 / 1024 is less than 900 / 1366. Times the base, 58.59 gives
  // 20.01, which the observer hears as level 2.
  EXPECT_NEAR(state.view_percent(), 58.59, 0.01);
  EXPECT_NEAR(state.zoom()->GetPercent(), 20.01, 0.01);
  ASSERT_FALSE(client.levels.empty());
  EXPECT_EQ(client.levels.back(), 2);
  EXPECT_EQ(state.anchor(), QPoint(0, 0));
  EXPECT_EQ(state.origin(), QPoint(450 - 400, 0));  // 1366 x 0.5859 / 2 = 400
  // Fitting alone does not ask for the original; SetLevel and a wheel step do.
  EXPECT_EQ(client.originals, 0);
}

TEST_F(ImageViewStateTest, SmallPhotoIsNotEnlarged) {
  EXPECT_FLOAT_EQ(ImageViewState::FitPercent(QSize(300, 200), QSize(900, 600)), 100);
  EXPECT_FLOAT_EQ(ImageViewState::FitPercent(QSize(1800, 600), QSize(900, 600)), 50);
}

TEST_F(ImageViewStateTest, OriginalKeepsTheSizeAndPlaceOnScreen) {
  Fit(QSize(1366, 1024), 4000);
  state.Wheel(120, QPoint(300, 200));
  EXPECT_EQ(client.originals, 1);
  state.set_original_requested();
  const QPointF before = state.MapToView(QPointF(683, 512));
  const float shown_width = state.bitmap_size().width() * state.view_percent();
  state.TakeImage(QSize(4000, 3000), 4000);
  EXPECT_FLOAT_EQ(state.zoom()->base(), 1.0f);
  // Both products are a hundred times the width in pixels, so the tolerance is a hundredth of a
  // pixel.
  EXPECT_NEAR(state.bitmap_size().width() * state.view_percent(), shown_width, 1);
  const QPointF after = state.MapToView(QPointF(683 * 4000.0 / 1366, 512 * 4000.0 / 1366));
  EXPECT_NEAR(after.x(), before.x(), 2);
  EXPECT_NEAR(after.y(), before.y(), 2);
  // Later wheel steps do not ask again.
  state.Wheel(120, QPoint(300, 200));
  EXPECT_EQ(client.originals, 1);
}

TEST_F(ImageViewStateTest, WheelKeepsThePointUnderTheCursor) {
  Fit(QSize(4000, 3000), 4000);
  state.ActualSize();
  EXPECT_FLOAT_EQ(state.zoom()->GetPercent(), 100);
  const QPoint cursor(123, 456);
  // The inverse of MapToView: the bitmap point now under the cursor. Anchor and origin are whole
  // pixels, hence the tolerance of 1.5 below.
  const QPointF bitmap_point =
      QPointF(state.anchor()) + QPointF(cursor - state.origin()) * (100.0 / state.view_percent());
  state.Wheel(120, cursor);
  EXPECT_FLOAT_EQ(state.zoom()->GetPercent(), 125);
  const QPointF moved = state.MapToView(bitmap_point);
  EXPECT_NEAR(moved.x(), cursor.x(), 1.5);
  EXPECT_NEAR(moved.y(), cursor.y(), 1.5);
  // Up to 800 % and no further; back down to 12.5 % and no further.
  for (int i = 0; i < 40; ++i) state.Wheel(120, cursor);
  EXPECT_FLOAT_EQ(state.zoom()->GetPercent(), 800);
  for (int i = 0; i < 40; ++i) state.Wheel(-120, cursor);
  EXPECT_FLOAT_EQ(state.zoom()->GetPercent(), 12.5);
}

TEST_F(ImageViewStateTest, TurnedPhotoWidths) {
  // Stored 4000 x 3000, orientation 6: upright it is 3000 wide.
  EXPECT_EQ(ImageViewState::PhotoWidthInTurn(QSize(4000, 3000), 6, 0), 3000);
  EXPECT_EQ(ImageViewState::PhotoWidthInTurn(QSize(4000, 3000), 1, 0), 4000);
  // One quarter turn on screen.
  EXPECT_EQ(ImageViewState::PhotoWidthInTurn(QSize(4000, 3000), 6, 1), 4000);
  // An invalid size gives 0, which BaseFor turns into a base of 1.
  EXPECT_EQ(ImageViewState::PhotoWidthInTurn(QSize(), 1, 0), 0);

  // A 768 x 1024 upright copy of that photo: base 0.256, real size at 100 %.
  Fit(QSize(768, 1024), ImageViewState::PhotoWidthInTurn(QSize(4000, 3000), 6, 0));
  EXPECT_FLOAT_EQ(state.zoom()->base(), 0.256f);
  state.ActualSize();
  EXPECT_NEAR(state.bitmap_size().width() * state.view_percent() / 100, 3000, 0.5);
}

// Turns count along the orientations 1, 8, 3, 6 and back to 1, so 1 to 6 takes three and 6 to 1
// takes one. Orientation 2 is mirrored, which no turn can produce from 1, so that pair gives 0.
TEST_F(ImageViewStateTest, MissingQuarterTurns) {
  const struct {
    int image;
    int shown;
    int turns;
  } cases[] = {
      {1, 1, 0}, {1, 8, 1}, {1, 3, 2}, {1, 6, 3}, {6, 1, 1}, {2, 5, 1}, {2, 2, 0}, {1, 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageViewState::MissingQuarterTurns(c.image, c.shown), c.turns)
        << c.image << " -> " << c.shown;
  }
}

TEST_F(ImageViewStateTest, RotateSwapsTheSidesAndRecentres) {
  Fit(QSize(400, 200), 400);
  const float percent = state.view_percent();
  state.Rotate();
  EXPECT_EQ(state.bitmap_size(), QSize(200, 400));
  EXPECT_FLOAT_EQ(state.view_percent(), percent);
  // The turned picture is 200 x 400 at 100 %: (900 - 200) / 2 = 350 and (600 - 400) / 2 = 100.
  EXPECT_EQ(state.origin(), QPoint(350, 100));
}

TEST_F(ImageViewStateTest, WithoutABitmapNothingMoves) {
  state.Rotate();
  state.Press(QPoint(1, 1));
  state.Drag(QPoint(50, 50));
  state.BestSize();
  EXPECT_EQ(state.origin(), QPoint(0, 0));
  // The fixture's SetViewSize is counted too, so it must not repaint without a bitmap either.
  EXPECT_EQ(client.repaints, 0);
  // An empty image is no image.
  state.TakeImage(QSize(0, 0), 100);
  EXPECT_FALSE(state.has_bitmap());
}

}  // namespace
