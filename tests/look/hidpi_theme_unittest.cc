// Theme images on screens of twice the density: every image has its 2x
// drawing, the painters take it on a 2x device, parts cut from an image keep
// it, and the test marker shows any 1x image left. And the empty-list
// placeholders' art stays clear of their message.

#include <optional>

#include <QImage>
#include <QPainter>

#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_common/test_theme.h"

namespace {

// Premultiplied, so that transparent pixels compare equal whatever their
// colour.
QImage Normalised(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(1);
  return out;
}

// The pixels of `a` and `b` differ by at most `tolerance` a channel.
bool SamePixels(const QImage& a, const QImage& b, int tolerance = 2) {
  const QImage x = Normalised(a), y = Normalised(b);
  if (x.size() != y.size()) return false;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
        return false;
    }
  }
  return true;
}

QImage Canvas(const QSize& logical, qreal ratio) {
  QImage canvas(logical * ratio, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  return canvas;
}

TEST(HiDpiThemeTest, EveryImageHasATwinOfTwiceItsSize) {
  BrindleThemeProvider* theme = &TestTheme();
  for (const auto& entry : kAllThemeImages) {
    SCOPED_TRACE(entry.name);
    const QImage* one_x = theme->GetImage(*entry.value);
    const QImage* twin = theme->HiDpiTwin(*one_x);
    ASSERT_TRUE(twin);
    EXPECT_EQ(one_x->size() * 2, twin->size());
    EXPECT_EQ(2.0, twin->devicePixelRatio());
    EXPECT_EQ(one_x->size(), twin->deviceIndependentSize().toSize());
  }
}

TEST(HiDpiThemeTest, PaintersTakeTheTwinOnlyOnADenserDevice) {
  BrindleThemeProvider* theme = &TestTheme();
  const QImage& picture = *theme->GetImage(kEmptyPhotosPicture);
  const QImage& twin = *theme->HiDpiTwin(picture);
  const struct {
    qreal ratio;
    const QImage* expected;
  } cases[] = {{1.0, &picture}, {2.0, &twin}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    QImage point = Canvas(picture.size(), c.ratio);
    QImage rect = Canvas(picture.size(), c.ratio);
    QImage nine = Canvas(picture.size(), c.ratio);
    {
      QPainter p(&point);
      DrawThemeImage(TestTheme(), &p, QPoint(0, 0), picture);
    }
    {
      QPainter p(&rect);
      DrawThemeImage(TestTheme(), &p, QRect(QPoint(0, 0), picture.size()), picture);
    }
    {
      QPainter p(&nine);
      PaintNinePart(TestTheme(), &p, picture, QRect(QPoint(0, 0), picture.size()),
                    QMargins(8, 8, 8, 8), true);
    }
    EXPECT_TRUE(SamePixels(*c.expected, point));
    EXPECT_TRUE(SamePixels(*c.expected, rect));
    EXPECT_TRUE(SamePixels(*c.expected, nine));
  }
}

TEST(HiDpiThemeTest, PaintersTakeTheTwinOfTheProviderTheyAreHanded) {
  // A view handed a provider of its own paints that provider's twins; the
  // program's provider knows no twin of an image it did not load.
  BrindleThemeProvider own;
  const QImage& picture = *own.GetImage(kEmptyPhotosPicture);
  const QImage* twin = own.HiDpiTwin(picture);
  ASSERT_TRUE(twin);
  EXPECT_EQ(nullptr, TestTheme().HiDpiTwin(picture));
  QImage point = Canvas(picture.size(), 2.0);
  QImage nine = Canvas(picture.size(), 2.0);
  {
    QPainter p(&point);
    DrawThemeImage(own, &p, QPoint(0, 0), picture);
  }
  {
    QPainter p(&nine);
    PaintNinePart(own, &p, kEmptyPhotosPicture, QRect(QPoint(0, 0), picture.size()));
  }
  EXPECT_TRUE(SamePixels(*twin, point));
  EXPECT_TRUE(SamePixels(*twin, nine));
}

TEST(HiDpiThemeTest, APartKeepsTheMatchingPartOfTheTwin) {
  BrindleThemeProvider* theme = &TestTheme();
  const QImage& strip = *theme->GetImage(kEmptyTipUploadIcon);
  const int frame_width = strip.width() / kEmptyTipUploadIcon.frames;
  const QRect second(frame_width, 0, frame_width, strip.height());
  const QImage part = theme->CopyPart(strip, second);
  ASSERT_EQ(second.size(), part.size());
  const QImage* twin = theme->HiDpiTwin(part);
  ASSERT_TRUE(twin);
  EXPECT_TRUE(SamePixels(
      theme->HiDpiTwin(strip)->copy(QRect(second.topLeft() * 2, second.size() * 2)), *twin));
  // A copy sharing the part's pixels finds it too; an unrelated image not.
  const QImage shared = part;
  EXPECT_EQ(twin, theme->HiDpiTwin(shared));
  EXPECT_EQ(nullptr, theme->HiDpiTwin(QImage(4, 4, QImage::Format_ARGB32)));
}

// A screen at 1x paints parts without their twins: cutting a part decodes
// no 2x drawing; the first ask does, and a part of a part then finds the
// matching place in it.
TEST(HiDpiThemeTest, APartsTwinIsDecodedOnlyWhenAskedFor) {
  BrindleThemeProvider own;
  const QImage& strip = *own.GetImage(kEmptyTipUploadIcon);
  const int frame_width = strip.width() / kEmptyTipUploadIcon.frames;
  const QRect second(frame_width, 0, frame_width, strip.height());
  const QImage part = own.CopyPart(strip, second);
  const QRect inner(1, 2, frame_width - 3, strip.height() - 4);
  const QImage part_of_part = own.CopyPart(part, inner);
  EXPECT_EQ(0, own.twins_decoded());

  const QImage* twin = own.HiDpiTwin(part_of_part);
  ASSERT_TRUE(twin);
  EXPECT_EQ(1, own.twins_decoded());
  EXPECT_EQ(2.0, twin->devicePixelRatio());
  const QRect in_strip = inner.translated(second.topLeft());
  EXPECT_TRUE(SamePixels(
      own.HiDpiTwin(strip)->copy(QRect(in_strip.topLeft() * 2, in_strip.size() * 2)), *twin));
  EXPECT_TRUE(
      SamePixels(own.HiDpiTwin(part)->copy(QRect(inner.topLeft() * 2, inner.size() * 2)), *twin));
  EXPECT_EQ(twin, own.HiDpiTwin(part_of_part));
  EXPECT_EQ(1, own.twins_decoded());
}

TEST(HiDpiThemeTest, MarkerPaintsOverTheOneXImagesOnly) {
  BrindleThemeProvider own;
  const QRgb marker = qRgb(0xff, 0x00, 0xfe);
  own.SetOneXMarkerForTesting(marker);
  const QImage* one_x = own.GetImage(kDialogCloseButton);
  ASSERT_FALSE(one_x->isNull());
  bool any = false;
  for (int y = 0; y < one_x->height(); ++y) {
    for (int x = 0; x < one_x->width(); ++x) {
      const QRgb p = one_x->pixel(x, y);
      if (qAlpha(p) == 0) continue;
      any = true;
      ASSERT_EQ(marker, p);
    }
  }
  EXPECT_TRUE(any);
  const QImage* twin = own.HiDpiTwin(*one_x);
  ASSERT_TRUE(twin);
  int marked = 0;
  for (int y = 0; y < twin->height(); ++y)
    for (int x = 0; x < twin->width(); ++x) marked += twin->pixel(x, y) == marker;
  EXPECT_EQ(0, marked);
}

// The rows of `image` with a visible pixel, as a vertical extent.
QRect OpaqueBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 16) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

// The log-in form's message tip stands left of the row it is about: its
// picture ends on the right in a pointer, within the corner the painters keep
// unscaled, and nowhere else reaches its right edge.
TEST(HiDpiThemeTest, TimedTipPointsRightFromItsTopCorner) {
  BrindleThemeProvider* theme = &TestTheme();
  const QImage& one_x = *theme->GetImage(kTimedTipBackground);
  for (const QImage* image : {&one_x, theme->HiDpiTwin(one_x)}) {
    ASSERT_TRUE(image);
    const QImage pixels = Normalised(*image);
    const int scale = pixels.width() / one_x.width();
    SCOPED_TRACE(scale);
    const int right = pixels.width() - 1;
    int first = -1, last = -1;
    for (int y = 0; y < pixels.height(); ++y) {
      if (qAlpha(pixels.pixel(right, y)) < 32) continue;
      if (first < 0) first = y;
      last = y;
    }
    ASSERT_GE(first, 0) << "nothing reaches the right edge";
    EXPECT_GT(first, 0);
    EXPECT_LT(last, kTimedTipBackground.insets.top() * scale);
    // The body itself stays clear of the edge, below the pointer too.
    EXPECT_LT(qAlpha(pixels.pixel(right, pixels.height() / 2 + scale)), 32);
  }
}

TEST(EmptyTipArtTest, PictureStaysClearOfTheMessageAndTheButton) {
  // Every placeholder the pages make: its picture, its offset, a button.
  const struct {
    const char* page;
    ThemeImage picture;
    int offset;
    bool link;
  } tips[] = {
      {"own albums", kEmptyAlbumsPicture, 0, true},
      {"shared albums", kEmptyAlbumsPicture, 0, false},
      {"own album's photos", kEmptyPhotosPicture, 50, true},
      {"shared album's photos", kEmptyPhotosPicture, 30, false},
      {"tasks", kEmptyTasksPicture, 45, false},
      {"contacts", kEmptyContactsPicture, 60, true},
  };
  // A two-line-high bold message and the link button, at page sizes from the
  // window's smallest to a large screen.
  const QSize message(220, 24);
  const QSize link(110, 28);
  for (const QSize view : {QSize(560, 420), QSize(1000, 700), QSize(2400, 1400)}) {
    for (const auto& tip : tips) {
      SCOPED_TRACE(testing::Message()
                   << tip.page << " in " << view.width() << "x" << view.height());
      const QImage& picture = *TestTheme().GetImage(tip.picture);
      const EmptyTipLayout layout =
          LayOutEmptyTip(view, picture.size(), message,
                         tip.link ? std::optional<QSize>(link) : std::nullopt, tip.offset);
      const QRect art = OpaqueBounds(picture).translated(layout.picture.topLeft());
      ASSERT_FALSE(art.isEmpty());
      EXPECT_LT(art.bottom() + 8, layout.message.top());
      if (tip.link) {
        EXPECT_FALSE(art.intersects(layout.link));
      }
    }
  }
}

}  // namespace
