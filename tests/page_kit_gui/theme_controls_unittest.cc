// Painters and controls given theme constants use the constant's frames and
// insets, the same as given the image with those values by hand.

#include <functional>

#include <QImage>
#include <QPainter>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// Checks theme constants by doing the same work twice, once from a constant and once from its
// image with the numbers written out, and comparing the results. Painter output is captured on
// equal transparent canvases through Painted, while controls are compared through their getters or
// by rendering them. Expected images come through Image from the same TestTheme() that the
// controls are built with. The hand-written numbers mirror the manifest, so a change to an image's
// insets or frames there must be repeated here. A last test walks the UI text ids.
QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

const QImage& Image(const ThemeImage& image) { return *TestTheme().GetImage(image); }

// What `paint` draws on a transparent canvas.
QImage Painted(const std::function<void(QPainter*)>& paint) {
  // Larger than the area the cases paint, which ends at x 303 and y 122, so paint that strays past
  // it still lands on the canvas and is compared.
  QImage image = Canvas(310, 130);
  QPainter canvas(&image);
  paint(&canvas);
  // The painter must finish with the image before it is returned.
  canvas.end();
  return image;
}

// Each painter with a constant against the same painter with the image and
// the manifest's values written out. Images with unequal insets, so that a
// swapped side shows.
TEST(ThemePainters, TakeTheConstantsInsetsAndFrames) {
  // Unequal offsets, 3 and 2, let a swapped x and y show.
  const QRect rect(3, 2, 300, 120);
  struct Case {
    const char* name;
    std::function<void(QPainter*)> by_constant;
    std::function<void(QPainter*)> by_hand;
  } cases[] = {
      {"nine-part", [&](QPainter* p) { PaintNinePart(TestTheme(), p, kDialogBackground, rect); },
       [&](QPainter* p) {
         // The numbers run left, right, top, bottom, so 25, 25, 42, 15 here equals the constant's
         // QMargins(25, 42, 25, 15).
         PaintNinePart(TestTheme(), p, Image(kDialogBackground), 3, 2, 300, 120, 25, 25, 42, 15,
                       true);
       }},
      {"nine-part border",
       [&](QPainter* p) { PaintNinePart(TestTheme(), p, kTimedTipBackground, rect, false); },
       [&](QPainter* p) {
         // The constant form with false as its last argument must match the border-only painter.
         // All four insets differ: 8, 15, 25, 5.
         PaintNinePartBorder(TestTheme(), p, Image(kTimedTipBackground), 3, 2, 300, 120, 8, 15, 25,
                             5);
       }},
      {"three-part",
       [&](QPainter* p) {
         PaintThreePartH(TestTheme(), p, kMessageBarBackground, QRect(3, 2, 300, 26));
       },
       [&](QPainter* p) {
         // Takes only a left and a right inset, 16 and 2.
         PaintThreePartH(TestTheme(), p, Image(kMessageBarBackground), 3, 2, 300, 26, 16, 2);
       }},
      {"strip frame",
       [&](QPainter* p) { PaintStripFrame(TestTheme(), p, kToolbarAddIcon, QPoint(2, 3), 1); },
       [&](QPainter* p) { PaintStripFrame(TestTheme(), p, Image(kToolbarAddIcon), 2, 3, 2, 1); }},
  };
  for (const Case& c : cases) {
    const QImage by_constant = Painted(c.by_constant);
    // Two painters that draw nothing would also be equal, so a blank result is ruled out first.
    EXPECT_FALSE(by_constant == Canvas(310, 130)) << c.name << ": nothing painted";
    EXPECT_EQ(by_constant, Painted(c.by_hand)) << c.name;
  }
}

TEST(ThemeControls, ButtonsAndCheckBoxesTakeTheFrames) {
  BitmapButton button(TestTheme(), nullptr, kPageButton);
  button.SetIcon(kToolbarAddIcon);
  EXPECT_EQ(button.icon_count(), kToolbarAddIcon.frames);
  // Replaces the kPageButton image from the constructor; the insets must follow the new constant.
  button.SetImage(kSearchButton);
  EXPECT_EQ(button.image(), Image(kSearchButton));
  EXPECT_EQ(button.left_inset(), kSearchButton.insets.left());
  EXPECT_EQ(button.right_inset(), kSearchButton.insets.right());

  BitmapButton none(TestTheme(), nullptr, kNoThemeImage);
  EXPECT_TRUE(none.image().isNull());

  BitmapCheckBox box(TestTheme(), nullptr);
  box.SetImages(kLoginCheckBox);
  EXPECT_EQ(box.status_count(), 2);
  const QImage& strip = Image(kLoginCheckBox);
  const int frame_width = strip.width() / kLoginCheckBox.frames;
  // Frame 5 starts five frame widths into the strip: at a width of 16 it would be copied from x =
  // 80.
  EXPECT_EQ(box.check_frame(5), strip.copy(5 * frame_width, 0, frame_width, strip.height()));
}

TEST(ThemeControls, ImageViewDrawsInsetImagesNinePart) {
  struct Case {
    const char* name;
    ThemeImage image;
    // Same order as SetNinePartInsets takes them: left, right, top, bottom. The band's 38 and 2
    // would reveal swapped sides, and the picture's zeros cover an image without insets.
    int left, right, top, bottom;
  } cases[] = {
      {"framed", kContactPickerFrame, 2, 2, 2, 2},
      {"band", kNoticeWarningBand, 38, 2, 0, 0},
      {"picture", kDefaultAvatarLarge, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ImageView by_constant(TestTheme()), by_hand(TestTheme());
    by_constant.SetImage(c.image);
    by_hand.SetImage(Image(c.image));
    by_hand.SetNinePartInsets(c.left, c.right, c.top, c.bottom);
    // Both views need the same size, or their renderings could not be equal.
    by_constant.resize(150, 120);
    by_hand.resize(150, 120);
    EXPECT_EQ(Render(&by_constant), Render(&by_hand)) << c.name;
  }
}

TEST(ThemeControls, ScrollBarsTakeTheCapsAlongTheirAxis) {
  // Unequal insets on every side: a vertical bar keeps top and bottom, a
  // horizontal one left and right.
  const ThemeImage thumb{kScrollThumb.id, 4, QMargins(1, 2, 3, 4)};
  // The eight insets of thumb and track are the numbers 1 to 8, so a getter's value tells which
  // side it came from. QMargins lists left, top, right, bottom: the thumb's top and bottom are 2
  // and 4, its left and right 1 and 3.
  const ThemeImage track{kScrollTrack.id, 1, QMargins(5, 6, 7, 8)};
  struct Case {
    bool horizontal;
    int thumb_start, thumb_end, track_start, track_end;
  } cases[] = {{false, 2, 4, 6, 8}, {true, 1, 3, 5, 7}};
  for (const Case& c : cases) {
    ExtensiveScrollBar bar(TestTheme(), c.horizontal);
    bar.SetThumbImage(thumb);
    bar.SetTrackImage(track);
    EXPECT_EQ(bar.thumb_start_inset(), c.thumb_start) << c.horizontal;
    EXPECT_EQ(bar.thumb_end_inset(), c.thumb_end) << c.horizontal;
    EXPECT_EQ(bar.track_start_inset(), c.track_start) << c.horizontal;
    EXPECT_EQ(bar.track_end_inset(), c.track_end) << c.horizontal;
  }

  // A skin sets all four parts.
  ExtensiveScrollBar vertical(TestTheme(), false);
  // One call must reach both arrow buttons, the thumb and the track, together with the caps. The
  // bar is vertical, so the caps are compared with top and bottom.
  vertical.SetSkin(kPanelScrollSkin);
  EXPECT_EQ(vertical.prev_button()->image(), Image(kPanelScrollUpArrow));
  EXPECT_EQ(vertical.next_button()->image(), Image(kPanelScrollDownArrow));
  EXPECT_EQ(vertical.thumb_image(), Image(kPanelScrollThumb));
  EXPECT_EQ(vertical.track_image(), Image(kPanelScrollTrack));
  EXPECT_EQ(vertical.thumb_start_inset(), kPanelScrollThumb.insets.top());
  EXPECT_EQ(vertical.track_end_inset(), kPanelScrollTrack.insets.bottom());
}

TEST(UiTexts, EveryNameHasItsText) {
  for (int id = 0; id < UI_TEXT_COUNT; ++id)
    EXPECT_FALSE(UiText(static_cast<UiTextId>(id)).isEmpty()) << "text " << id;
  // The count is one past the last valid id and must give an empty text.
  EXPECT_TRUE(UiText(UI_TEXT_COUNT).isEmpty());
}

}  // namespace
