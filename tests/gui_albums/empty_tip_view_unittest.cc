/*
 * Checks the tip that fills an empty view: a picture, a message over it and sometimes a link
 * button. A table first pins the pure layout function, then tips made by CreateEmptyTipView inside
 * a shown parent are compared with the same rules. The tests read the real image and label sizes
 * and work out the places from them, so they hold for any font. Further checks cover text style,
 * colour, the click reaching the listener, and a new layout after a resize.
 */
#include "brindle/gui/controls/empty_tip_view.h"

#include <memory>
#include <optional>

#include <QLabel>
#include <QTest>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// The picture is centred on the view by itself and ignores the offset. Message and button form a
// block with an 18 px gap that is centred and then moved down by the offset: 20 + 18 + 24 = 62
// high in 400 gives 169, plus 45 is 214, and the button follows at 214 + 20 + 18 = 252.
TEST(EmptyTipLayout, PlacesPictureMessageAndLink) {
  // The odd rows fix the limits. A message or button wider than the view is cut to one pixel less,
  // 299 in 300, while one of exactly 300 stays. A picture or block larger than the view starts at
  // 0 instead of a negative place, so the 62 px block in a 30 px view begins at the offset, 5.
  struct Case {
    const char* name;
    QSize view, picture, message;
    // Without a value neither the button's height nor the 18 px gap counts, so the message alone
    // is centred: (400 - 20) / 2 + 45 = 235.
    std::optional<QSize> link;
    int offset;
    // An empty rectangle is the expected answer for a part that is not there, either a missing
    // button or a picture with a zero side.
    QRect want_picture, want_message, want_link;
  };
  // clang-format off
  const Case cases[] = {
      {"no button, offset 45", {600, 400}, {100, 100}, {80, 20}, std::nullopt, 45,
       {250, 150, 100, 100}, {260, 235, 80, 20}, {}},
      {"24 px button, offset 45", {600, 400}, {100, 100}, {80, 20}, QSize(90, 24), 45,
       {250, 150, 100, 100}, {260, 214, 80, 20}, {255, 252, 90, 24}},
      {"offset 0 centres the block", {600, 400}, {100, 100}, {80, 20}, std::nullopt, 0,
       {250, 150, 100, 100}, {260, 190, 80, 20}, {}},
      {"message and button wider than the view", {300, 200}, {100, 100}, {400, 20},
       QSize(301, 24), 0, {100, 50, 100, 100}, {0, 69, 299, 20}, {0, 107, 299, 24}},
      {"message exactly as wide as the view", {300, 200}, {100, 100}, {300, 20}, std::nullopt,
       0, {100, 50, 100, 100}, {0, 90, 300, 20}, {}},
      {"picture larger than the view", {80, 60}, {100, 100}, {40, 20}, std::nullopt, 0,
       {0, 0, 100, 100}, {20, 20, 40, 20}, {}},
      {"block taller than the view starts at the offset", {200, 30}, {10, 10}, {40, 20},
       QSize(30, 24), 5, {95, 10, 10, 10}, {80, 5, 40, 20}, {85, 43, 30, 24}},
      {"picture without size", {600, 400}, {0, 100}, {80, 20}, std::nullopt, 0, {},
       {260, 190, 80, 20}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const EmptyTipLayout layout = LayOutEmptyTip(c.view, c.picture, c.message, c.link, c.offset);
    EXPECT_EQ(layout.picture, c.want_picture) << c.name;
    EXPECT_EQ(layout.message, c.want_message) << c.name;
    EXPECT_EQ(layout.link, c.want_link) << c.name;
  }
}

// The parent is on screen before any tip exists, so a tip is visible only if its creation shows
// it. The tips are held inside the tests and so go before the parent and the theme.
class EmptyTipViewTest : public testing::Test {
 protected:
  EmptyTipViewTest() {
    parent_.resize(700, 500);
    parent_.show();
  }

  BrindleThemeProvider theme_;
  QWidget parent_;
  RecordingButtonListener listener_;
};

TEST_F(EmptyTipViewTest, WithoutLinkImageThereIsNoButton) {
  // A sibling made beforehand gives the order checks a meaning: the tip must come after it in the
  // child list, which in Qt puts it on top.
  QWidget* earlier = new QWidget(&parent_);
  std::unique_ptr<EmptyTipView> tip(CreateEmptyTipView(
      theme_, &parent_, 50, 40, 600, 400, kEmptyTasksPicture, &listener_, kNoThemeImage,
      kEmptyTipUploadIcon, QStringLiteral("link"), QStringLiteral("message"), 45, nullptr));
  // A listener, an icon and a link text were all passed; the missing button image alone decides
  // that no button is made.
  EXPECT_EQ(tip->link_button(), nullptr);
  EXPECT_EQ(tip->findChildren<BitmapButton*>().size(), 0);
  EXPECT_EQ(tip->parentWidget(), &parent_);
  EXPECT_EQ(parent_.children().last(), tip.get());
  EXPECT_NE(parent_.children().first(), tip.get());
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->geometry(), QRect(50, 40, 600, 400));
  // The picture stays centred; the message block sits 45 px low.
  const QSize picture = theme_.GetImage(kEmptyTasksPicture)->size();
  EXPECT_EQ(tip->picture()->geometry(),
            QRect(QPoint((600 - picture.width()) / 2, (400 - picture.height()) / 2), picture));
  // The label's own hint is used because the text size depends on the font of the machine.
  const QSize label = tip->message_label()->sizeHint();
  EXPECT_EQ(tip->message_label()->geometry(),
            QRect((600 - label.width()) / 2, (400 - label.height()) / 2 + 45, label.width(),
                  label.height()));
  delete earlier;
}

TEST_F(EmptyTipViewTest, MessageIsPlainBoldLargerAndWhiteByDefault) {
  std::unique_ptr<EmptyTipView> tip(CreateEmptyTipView(
      theme_, &parent_, 0, 0, 600, 400, kEmptyAlbumsPicture, nullptr, kNoThemeImage, kNoThemeImage,
      QString(), QStringLiteral("<b>x</b>"), 0, nullptr));
  QLabel* label = tip->message_label();
  // Plain format keeps a message such as <b>x</b> readable as typed instead of turning it into
  // bold text.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), kEmptyTipDefaultTextColor);
  const QFont& base = theme_.GetDefaultFont();
  EXPECT_TRUE(label->font().bold());
  EXPECT_GT(label->font().pixelSize(), base.pixelSize());
  EXPECT_EQ(label->font().family(), base.family());
}

TEST_F(EmptyTipViewTest, GivenColourIsUsed) {
  // The colour goes in by pointer, and a null pointer, as in the test before, selects the default.
  const QRgb grey = kMessageRowLabelColor;
  std::unique_ptr<EmptyTipView> tip(
      CreateEmptyTipView(theme_, &parent_, 0, 0, 600, 400, kEmptyAlbumsPicture, nullptr,
                         kNoThemeImage, kNoThemeImage, QString(), QStringLiteral("空"), 0, &grey));
  EXPECT_EQ(tip->message_label()->palette().color(QPalette::WindowText).rgba(), grey);
}

TEST_F(EmptyTipViewTest, LinkButtonUnderTheMessageCallsTheListener) {
  std::unique_ptr<EmptyTipView> tip(CreateEmptyTipView(
      theme_, &parent_, 0, 0, 600, 400, kEmptyContactsPicture, &listener_, kPageButton,
      kEmptyTipAddContactIcon, QStringLiteral("添加"), QStringLiteral("没有"), 45, nullptr));
  BitmapButton* button = tip->link_button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("添加"));
  EXPECT_EQ(button->text_color(), kEmptyTipLinkTextColor);
  // The button may have no font of its own, so the pointer is checked before the fonts are
  // compared by value.
  ASSERT_NE(button->font_ptr(), nullptr);
  EXPECT_EQ(*button->font_ptr(), tip->message_label()->font());
  EXPECT_EQ(button->icon_count(), kEmptyTipAddContactIcon.frames);

  const QRect message = tip->message_label()->geometry();
  const QSize size = button->sizeHint();
  // The same block rule as in the table, this time with the heights the real label and button ask
  // for.
  const int block = message.height() + 18 + size.height();
  EXPECT_EQ(message.y(), (400 - block) / 2 + 45);
  // QRect::bottom() is the last row inside the rectangle, so one is added to reach the first row
  // below before the 18 px gap.
  EXPECT_EQ(button->geometry(), QRect((600 - size.width()) / 2, message.bottom() + 1 + 18,
                                      size.width(), size.height()));

  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(listener_.pressed.size(), 1u);
  EXPECT_EQ(listener_.pressed[0], button);
}

TEST_F(EmptyTipViewTest, ResizingLaysOutAgainAndDeletingRemoves) {
  EmptyTipView* tip =
      CreateEmptyTipView(theme_, &parent_, 0, 0, 600, 400, kEmptyPhotosPicture, nullptr,
                         kNoThemeImage, kNoThemeImage, QString(), QStringLiteral("空"), 0, nullptr);
  // The tip gets no other call; the size change alone has to move its parts.
  tip->resize(300, 200);
  // Centred across; taller than the view, it starts at the top.
  const QSize picture = theme_.GetImage(kEmptyPhotosPicture)->size();
  // The expected top of 0 holds only for a picture higher than the view, so the image is checked
  // for that first.
  ASSERT_GT(picture.height(), 200);
  EXPECT_EQ(tip->picture()->geometry(), QRect(QPoint((300 - picture.width()) / 2, 0), picture));
  // Deleted by hand, since the parent would otherwise do it; a destroyed widget leaves its
  // parent's child list at once.
  delete tip;
  EXPECT_TRUE(parent_.findChildren<EmptyTipView*>().isEmpty());
}

TEST(GetPreferredHeight, IsTheHeightOfThePreferredSize) {
  QLabel label(QStringLiteral("x"));
  EXPECT_EQ(GetPreferredHeight(&label), label.sizeHint().height());
  // Null counts as a height of 0, so a caller can pass a view that was never made.
  EXPECT_EQ(GetPreferredHeight(nullptr), 0);
}

}  // namespace
