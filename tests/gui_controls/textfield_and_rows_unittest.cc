// ImageTextfield, WrappingRowView and PaddedRowView.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/row_views.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

TEST(ImageTextfield, SingleLineSitsCentredOnTheImage) {
  QImage background = SolidFrames(1, 40, 32);
  ImageTextfield field(TestTheme(), background, ImageTextfield::STYLE_DEFAULT);
  EXPECT_EQ(field.sizeHint(), QSize(40, 32));
  ASSERT_NE(field.line_edit(), nullptr);
  EXPECT_EQ(field.text_edit(), nullptr);
  field.resize(200, 32);
  field.show();
  const int h = field.line_edit()->sizeHint().height();
  // The editor keeps 8 pixels free on the left and right, 200 - 16 = 184, and takes its own
  // preferred height, centred in the 32 of the field.
  EXPECT_EQ(field.line_edit()->geometry(), QRect(8, (32 - h) / 2, 184, h));
  // The field takes no focus itself but passes it on to the inner editor, so that focusing the
  // field lets the user type.
  EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(field.focusProxy(), field.line_edit());
}

TEST(ImageTextfield, PasswordStyleMasks) {
  ImageTextfield field(TestTheme(), SolidFrames(1, 40, 26), ImageTextfield::STYLE_PASSWORD);
  EXPECT_EQ(field.line_edit()->echoMode(), QLineEdit::Password);
  field.SetMaxLength(24);
  field.SetText(QString(30, QChar('x')));
  EXPECT_EQ(field.text().size(), 24);
}

TEST(ImageTextfield, MultiLineFillsTheBox) {
  ImageTextfield field(TestTheme(), SolidFrames(1, 40, 26), ImageTextfield::STYLE_MULTILINE);
  ASSERT_NE(field.text_edit(), nullptr);
  field.resize(300, 120);
  field.show();
  const int h = field.text_edit()->sizeHint().height();
  // With 8 pixels free on each side, 300x120 leaves 284x104. If the editor's preferred height is
  // more than 104, that height is used instead.
  EXPECT_EQ(field.text_edit()->geometry(), QRect(8, 8, 284, std::max(h, 104)));
  field.SetMaxLength(100);
  // QPlainTextEdit has no length limit of its own, so the field has to cut the text. The limit
  // counts characters, not encoded bytes: 100 of the 150 remain.
  field.SetText(QString(150, QChar(0x5b57)));
  EXPECT_EQ(field.text().size(), 100);
  field.SetPlaceholderText(QStringLiteral("给照片添加备注内容, 限100字"));
  EXPECT_EQ(field.text_edit()->placeholderText(), QStringLiteral("给照片添加备注内容, 限100字"));
}

TEST(ImageTextfield, ReadOnlyAndColour) {
  ImageTextfield field(TestTheme(), SolidFrames(1, 40, 26), ImageTextfield::STYLE_DEFAULT);
  field.SetReadOnly(true);
  EXPECT_TRUE(field.read_only());
  field.SetTextColor(0xff333333);
  EXPECT_EQ(field.line_edit()->palette().color(QPalette::Text).rgba(), 0xff333333u);
  // Markup has to come back unchanged, as it would not if the text were taken as rich text.
  field.SetText(QStringLiteral("<b>不是富文本</b>"));
  EXPECT_EQ(field.text(), QStringLiteral("<b>不是富文本</b>"));
}

// A bare QWidget has no preferred size, so WrappingRowView has to go by the size set here.
QWidget* FixedChild(QWidget* parent, int w, int h) {
  QWidget* child = new QWidget(parent);
  child->resize(w, h);
  child->show();
  return child;
}

TEST(WrappingRowView, HeightForWidth) {
  WrappingRowView row;
  row.setContentsMargins(2, 3, 2, 5);
  // An empty row has height 0; the margins are not counted until there is a child.
  EXPECT_EQ(row.GetHeightForWidth(100), 0);
  row.AddView(FixedChild(nullptr, 30, 10));
  row.AddView(FixedChild(nullptr, 30, 16));
  row.AddView(FixedChild(nullptr, 30, 12));
  // The margins add 3 + 5 = 8 to the height, children in a line are 4 apart, and a line is as high
  // as its tallest child. A line that needs exactly the available width still wraps: three
  // children need 102, which fits in 104 but not in 102.
  const int cases[][2] = {
      {200, 16 + 8},           // one line
      {104, 16 + 8},           // 2 + 30 + 4 + 30 + 4 + 30 + 2 = 102 < 104
      {102, 16 + 12 + 8},      // the third child wraps
      {70, 16 + 12 + 8},       // 2 + 30 + 4 + 30 + 2 = 68 < 70
      {60, 10 + 16 + 12 + 8},  // one child a line
      {5, 10 + 16 + 12 + 8},   // narrower than a child: still one a line
  };
  for (const auto& c : cases) EXPECT_EQ(row.heightForWidth(c[0]), c[1]) << c[0];
  // Each child counts 30 plus a gap of 4, the last one included, and the side margins add 4. The
  // height is the tallest child's alone, without the vertical margins.
  EXPECT_EQ(row.sizeHint(), QSize(4 + 3 * 34, 16));
}

TEST(WrappingRowView, LayoutCentresChildrenInTheirLines) {
  WrappingRowView row;
  QWidget* a = FixedChild(nullptr, 50, 10);
  QWidget* b = FixedChild(nullptr, 50, 20);
  QWidget* c = FixedChild(nullptr, 80, 8);
  row.AddView(a);
  row.AddView(b);
  row.AddView(c);
  // The first two children need 50 + 4 + 50 = 104 of the 120, so the third wraps. The first line
  // is 20 high, which puts the 10 high child at y 5, and the next line follows at y 20 with no
  // gap.
  row.resize(120, 40);
  row.show();
  EXPECT_EQ(a->pos(), QPoint(0, 5));
  EXPECT_EQ(b->pos(), QPoint(54, 0));
  EXPECT_EQ(c->pos(), QPoint(0, 20));
}

TEST(WrappingRowView, LabelsAreGreyPlainText) {
  WrappingRowView row;
  QLabel* label = row.AddLabel(QStringLiteral("<i>分享给你相册</i>"));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), 0xff969696u);
  EXPECT_EQ(label->size(), label->sizeHint());
}

// A child whose preferred size is fixed.
class SizedChild : public QWidget {
 public:
  SizedChild(int w, int h) : hint_(w, h) {}
  QSize sizeHint() const override { return hint_; }

 private:
  QSize hint_;
};

TEST(PaddedRowView, WideRowKeepsPreferredSizes) {
  PaddedRowView row(2);
  SizedChild* a = new SizedChild(40, 20);
  SizedChild* b = new SizedChild(60, 16);
  row.AddItem(a);
  row.AddItem(b);
  // The row begins at 22 and each child adds its width plus 4: 22 + 44 + 64 = 130, which is also
  // where end_x() stands. The height is 38 whatever the width, and children are centred in it, as
  // in (38 - 20) / 2 = 9.
  EXPECT_EQ(row.GetContentWidth(), 22 + 44 + 64);
  EXPECT_EQ(row.heightForWidth(10), 38);
  row.resize(300, 38);
  row.show();
  EXPECT_EQ(a->geometry(), QRect(22, 9, 40, 20));
  EXPECT_EQ(b->geometry(), QRect(66, 11, 60, 16));
  EXPECT_EQ(row.end_x(), 130);
}

TEST(PaddedRowView, NarrowRowShrinksTheLastChild) {
  PaddedRowView row(2);
  SizedChild* a = new SizedChild(40, 20);
  SizedChild* b = new SizedChild(60, 16);
  row.AddItem(a);
  row.AddItem(b);
  // The content needs 130, so 20 are missing. The first child keeps its size and the last one
  // gives up the 20 and a further 4, leaving 36.
  row.resize(110, 38);  // 20 short
  row.show();
  EXPECT_EQ(a->geometry(), QRect(22, 9, 40, 20));
  EXPECT_EQ(b->geometry(), QRect(66, 11, 60 - 20 - 4, 16));
  // Far too narrow: the last child's width stops at 0.
  row.resize(30, 38);
  EXPECT_EQ(b->width(), 0);
}

TEST(PaddedRowView, OneChildModeNarrowsTheChild) {
  PaddedRowView row(1);
  SizedChild* a = new SizedChild(200, 20);
  row.AddItem(a);
  // A single child gets what is left after the 22 in front and 4 behind: 100 - 22 - 4 = 74. At a
  // width of 20 that would be negative, so it stops at 0.
  row.resize(100, 38);
  row.show();
  EXPECT_EQ(a->geometry(), QRect(22, 9, 74, 20));
  EXPECT_EQ(row.end_x(), 103);
  row.resize(20, 38);
  EXPECT_EQ(a->width(), 0);
}

TEST(PaddedRowView, Tooltip) {
  PaddedRowView row(3);
  row.SetTooltip(QStringLiteral("将你添加为联系人"));
  EXPECT_EQ(row.toolTip(), QStringLiteral("将你添加为联系人"));
}

}  // namespace
