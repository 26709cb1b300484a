// BitmapPortraitButton, ImageProgressBar, ImageView and LoadingThrobber.

#include <QTest>

#include "base/logging.h"
#include "brindle/gui/controls/bitmap_portrait_button.h"
#include "brindle/gui/controls/image_progress_bar.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/loading_throbber.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_theme/fake_one_shot_timer.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// The 10x10 picture goes into a 40x40 button. Drawn at its own size it would end at x 9, so the
// sample at (38, 38) finds the frame colour only if the picture is stretched to the far corner.
TEST(BitmapPortraitButton, DrawsTheImageOverTheWholeButton) {
  QImage avatar = SolidFrames(1, 10, 10);
  BitmapPortraitButton button(TestTheme(), nullptr, kNoThemeImage);
  button.SetImage(&avatar, 1, 0, 0);
  button.resize(40, 40);
  QImage image = Render(&button);
  EXPECT_EQ(Opaque(image.pixel(1, 1)), FrameColor(0));
  EXPECT_EQ(Opaque(image.pixel(38, 38)), FrameColor(0));
}

// The image id given to the constructor has to lead to the same picture the theme returns for
// 6044. QImage equality compares content, so two separately loaded copies would still pass.
TEST(BitmapPortraitButton, IdsAsForTheButton) {
  BitmapPortraitButton avatar(TestTheme(), nullptr, kDefaultAvatarSmall);
  EXPECT_EQ(avatar.image(), *TestTheme().GetBitmapNamed(6044));
}

// The bool picks the artwork, and the preferred size comes from it: 6073 for false, 6074 for true.
TEST(ImageProgressBar, KindsTakeTheirImages) {
  BrindleThemeProvider* theme = &TestTheme();
  ImageProgressBar plain(TestTheme(), false);
  EXPECT_EQ(plain.sizeHint(), theme->GetBitmapNamed(6073)->size());
  ImageProgressBar other(TestTheme(), true);
  EXPECT_EQ(other.sizeHint(), theme->GetBitmapNamed(6074)->size());
}

TEST(ImageProgressBar, FillFollowsThePercent) {
  ImageProgressBar bar(TestTheme(), false);
  bar.resize(200, 12);
  // The percent is clamped to 0..100 before the width is worked out, so 150 is kept as 100 and
  // fills all 200 pixels, while -5 is kept as 0. In between the fill is width * percent / 100, as
  // in 200 * 33 / 100 = 66.
  const int cases[][3] = {
      // percent given, percent kept, fill width
      {0, 0, 0}, {50, 50, 100}, {100, 100, 200}, {33, 33, 66}, {150, 100, 200}, {-5, 0, 0}};
  for (const auto& c : cases) {
    bar.SetPercent(c[0]);
    EXPECT_EQ(bar.percent(), c[1]) << c[0];
    EXPECT_EQ(bar.fill_width(), c[2]) << c[0];
  }
}

// The fill has to be worked out from the current width, not stored when the percent is set. At 50
// percent a width of 300 gives 150, and 101 gives 50 because the half pixel is dropped.
TEST(ImageProgressBar, FillFollowsAResize) {
  ImageProgressBar bar(TestTheme(), true);
  bar.SetPercent(50);
  EXPECT_EQ(bar.fill_width(), bar.width() / 2);
  bar.resize(300, 12);
  bar.show();
  EXPECT_EQ(bar.fill_width(), 150);
  bar.resize(101, 12);
  EXPECT_EQ(bar.fill_width(), 50);
}

TEST(ImageProgressBar, PaintsTheFillUpToItsWidth) {
  ImageProgressBar bar(TestTheme(), false);
  bar.resize(100, 12);
  bar.SetPercent(50);
  QImage image = Render(&bar);
  // At 50 percent of 100 pixels the fill ends at x 50, so x 30 lies inside it and x 70 beyond it.
  // One pixel of the fill bitmap serves as the reference colour for both checks.
  const QRgb fill = TestTheme().GetBitmapNamed(6071)->pixel(1, 4);
  EXPECT_EQ(Opaque(image.pixel(30, 6)), Opaque(fill));
  EXPECT_NE(Opaque(image.pixel(70, 6)), Opaque(fill));
}

TEST(ImageView, PreferredSizeIsMarginsPlusImage) {
  ImageView view(TestTheme());
  view.SetImage(SolidFrames(1, 20, 10));
  EXPECT_EQ(view.sizeHint(), QSize(20, 10));
  // Left and right margins add 1 + 3 to the width, top and bottom add 2 + 4 to the height: 20x10
  // becomes 24x16. An explicit image size then replaces the picture's own size but keeps the
  // margins, so 8x8 becomes 12x14.
  view.setContentsMargins(1, 2, 3, 4);
  EXPECT_EQ(view.sizeHint(), QSize(24, 16));
  view.SetImageSize(QSize(8, 8));
  EXPECT_EQ(view.sizeHint(), QSize(12, 14));
  QSize size;
  EXPECT_TRUE(view.GetImageSize(&size));
  EXPECT_EQ(size, QSize(8, 8));
  view.ResetImageSize();
  EXPECT_FALSE(view.GetImageSize(&size));
  // A null out-pointer is reported as one failed check and the call still returns. The count is
  // read beforehand because only its increase matters here.
  const int failures = logging::GetCheckFailureCount();
  view.GetImageSize(nullptr);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 1);
}

// The view is 100x50 and the picture 20x10. Leading and trailing keep clear of the margins, but
// centring uses the whole view: (100 - 20) / 2 = 40, where centring between the margins 2 and 4
// would give 39. Right-to-left layout swaps leading and trailing horizontally, so leading lands at
// 100 - 20 - 4 = 76; the vertical placement is not mirrored.
TEST(ImageView, PlacementByAlignment) {
  struct Case {
    int h, v;
    bool rtl;
    QPoint at;
  } cases[] = {
      {ImageView::LEADING, ImageView::LEADING, false, {2, 3}},
      {ImageView::CENTER, ImageView::CENTER, false, {40, 20}},
      {ImageView::TRAILING, ImageView::TRAILING, false, {100 - 20 - 4, 50 - 10 - 5}},
      {ImageView::LEADING, ImageView::CENTER, true, {76, 20}},
      {ImageView::TRAILING, ImageView::LEADING, true, {2, 3}},
      {7, ImageView::LEADING, false, {2, 3}},  // a bad value counts as leading
  };
  for (const Case& c : cases) {
    ImageView view(TestTheme());
    view.setContentsMargins(2, 3, 4, 5);
    view.SetImage(SolidFrames(1, 20, 10));
    view.resize(100, 50);
    view.SetHorizontalAlignment(c.h);
    view.SetVerticalAlignment(c.v);
    view.setLayoutDirection(c.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    EXPECT_EQ(view.GetImageBounds(), QRect(c.at, QSize(20, 10)))
        << c.h << "/" << c.v << (c.rtl ? " rtl" : "");
  }
}

TEST(ImageView, EqualSizeDrawsUnscaledOtherSizeScaled) {
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  // One red corner pixel on a transparent picture shows the scale. Unscaled, it covers just (0,
  // 0). At 16x16 each source pixel covers 4x4, so (2, 2) falls in the red block and (12, 12) in a
  // transparent one. The scaled checks look at alpha alone, which leaves room for smoothing.
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  ImageView view(TestTheme());
  view.SetImage(picture);
  view.SetHorizontalAlignment(ImageView::LEADING);
  view.SetVerticalAlignment(ImageView::LEADING);
  view.resize(20, 20);
  QImage unscaled = Render(&view);
  EXPECT_EQ(Opaque(unscaled.pixel(0, 0)), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(unscaled.pixel(3, 3)), 0);
  view.SetImageSize(QSize(16, 16));
  QImage scaled = Render(&view);
  EXPECT_GT(qAlpha(scaled.pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(scaled.pixel(12, 12)), 0);
}

TEST(ImageView, NinePartInsetsCoverTheView) {
  ImageView view(TestTheme());
  view.SetImage(SolidFrames(1, 9, 9));
  // Insets of 3 on a 9x9 picture leave a 3x3 middle part to stretch. The samples at the centre and
  // at the last pixel, (39, 29), check that the parts together reach across the larger view.
  view.SetNinePartInsets(3, 3, 3, 3);
  view.resize(40, 30);
  QImage image = Render(&view);
  EXPECT_EQ(Opaque(image.pixel(20, 15)), FrameColor(0));
  EXPECT_EQ(Opaque(image.pixel(39, 29)), FrameColor(0));
}

TEST(ImageView, TooltipOnlyWhenSet) {
  ImageView view(TestTheme());
  EXPECT_TRUE(view.toolTip().isEmpty());
  view.SetTooltipText(QStringLiteral("头像"));
  EXPECT_EQ(view.toolTip(), QStringLiteral("头像"));
}

TEST(LoadingThrobber, StepsThroughTheFramesWhileRunning) {
  // Declared before the throbber so that it is destroyed after it, since the throbber's timer
  // holds its address.
  FakeOneShotTimer::State timer;
  LoadingThrobber throbber(TestTheme(), 50, false, nullptr,
                           std::make_unique<FakeOneShotTimer>(&timer));
  throbber.SetFrames(SolidFrames(3, 8, 8));
  EXPECT_EQ(throbber.frame_count(), 3);
  // The preferred size is that of one frame, not of the picture holding all three.
  EXPECT_EQ(throbber.sizeHint(), QSize(8, 8));
  throbber.resize(8, 8);
  // Not painted while stopped.
  EXPECT_EQ(qAlpha(Render(&throbber).pixel(4, 4)), 0);
  throbber.Start();
  EXPECT_EQ(timer.last_delay_ms, 50);
  EXPECT_EQ(Opaque(Render(&throbber).pixel(4, 4)), FrameColor(0));
  // The first frame, 0, shows as soon as the throbber starts, and each firing moves on by one.
  // Four firings take it past the last of the three frames: 1, 2, back to 0, then 1. The timer is
  // one-shot, so the throbber has to arm it again after each step.
  const int expected[] = {1, 2, 0, 1};
  for (int frame : expected) {
    ASSERT_TRUE(timer.Fire());
    EXPECT_EQ(throbber.frame_index(), frame);
  }
  EXPECT_EQ(Opaque(Render(&throbber).pixel(4, 4)), FrameColor(1));
  throbber.Stop();
  EXPECT_FALSE(timer.armed);
  EXPECT_EQ(qAlpha(Render(&throbber).pixel(4, 4)), 0);
}

TEST(LoadingThrobber, PaintsTheFirstFrameWhileStoppedWhenAsked) {
  FakeOneShotTimer::State timer;
  // The third argument is what differs from the test above: with true, a throbber that was never
  // started still paints.
  LoadingThrobber throbber(TestTheme(), 50, true, nullptr,
                           std::make_unique<FakeOneShotTimer>(&timer));
  throbber.SetFrames(*TestTheme().GetBitmapNamed(6225));
  EXPECT_EQ(throbber.frame_count(), 12);
  throbber.resize(throbber.sizeHint());
  EXPECT_GT(throbber.frame_count(), 0);
  EXPECT_FALSE(throbber.running());
  QImage image = Render(&throbber);
  // One pixel that is not transparent is enough, so the test need not know where the artwork has
  // its opaque parts.
  bool painted = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) painted |= qAlpha(image.pixel(x, y)) > 0;
  EXPECT_TRUE(painted);
}

}  // namespace
