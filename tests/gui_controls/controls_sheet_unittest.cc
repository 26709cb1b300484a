// Renders each control into one image so a person can look at them; the
// image is a test artefact, not compared pixel by pixel.

#include <memory>
#include <vector>

#include <QFile>
#include <QPainter>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/bitmap_portrait_button.h"
#include "brindle/gui/controls/image_progress_bar.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/controls/loading_throbber.h"
#include "brindle/gui/controls/row_views.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_common/test_theme.h"

namespace {

// Every control is a child of the page, which places it and deletes it at the end. The test fails
// only if the picture cannot be written; how the controls look is left to the viewer.
TEST(ControlsSheet, RendersEachControl) {
  BrindleThemeProvider* theme = &TestTheme();
  QWidget page;
  page.resize(640, 420);
  // Without this flag a plain widget need not paint the palette's Window colour set below.
  page.setAutoFillBackground(true);
  QPalette palette = page.palette();
  palette.setColor(QPalette::Window, QColor(0xf3, 0xf5, 0xf8));
  page.setPalette(palette);

  // A default QSize is invalid, which makes place() fall back on the control's sizeHint. The hint
  // is read at the moment of the call, so text, font and images that affect the size must be set
  // before it.
  auto place = [](QWidget* w, int x, int y, QSize size = QSize()) {
    w->setGeometry(QRect(QPoint(x, y), size.isValid() ? size : w->sizeHint()));
  };

  // Dialog buttons in each state.
  const QString texts[] = {QStringLiteral("确定"), QStringLiteral("热"), QStringLiteral("按下"),
                           QStringLiteral("禁用")};
  // The loop index is both the state and the column: the buttons start at x = 10, 70, 130 and 190,
  // each 50 wide with a gap of 10.
  for (int state = 0; state < 4; ++state) {
    BitmapButton* b = new BitmapButton(*theme, nullptr, kDialogButton, &page);
    b->SetText(texts[state]);
    b->SetFont(theme->GetDefaultFont());
    b->SetTextColor(0xffffffff);
    place(b, 10 + state * 60, 10, QSize(50, 22));
    // Disabled is set through Qt's enabled flag; the other three indexes are cast straight to
    // ButtonState, so they depend on that enum's numeric values.
    if (state == 3)
      b->setEnabled(false);
    else
      b->SetState(static_cast<BitmapButton::ButtonState>(state));
  }
  // A page button with an icon.
  BitmapButton* page_button = new BitmapButton(*theme, nullptr, kPageButton, &page);
  page_button->SetIcon(kToolbarAddIcon);
  page_button->SetText(QStringLiteral("创建相册"));
  page_button->SetFont(theme->GetDefaultFont());
  page_button->SetTextColor(0xffffffff);
  place(page_button, 260, 8);
  // Check boxes and radios.
  for (int i = 0; i < 2; ++i) {
    BitmapCheckBox* box = new BitmapCheckBox(*theme, nullptr, &page);
    box->SetText(i ? QStringLiteral("自动登录") : QStringLiteral("记住密码"));
    box->SetChecked(i == 0);
    box->set_left_aligned(true);
    // The check boxes get 8 pixels more width than their hint; the radios below take the hint as
    // it is.
    place(box, 10 + i * 110, 50, box->sizeHint() + QSize(8, 0));
    BitmapRadioButton* radio = new BitmapRadioButton(*theme, nullptr, &page);
    radio->SetText(i ? QStringLiteral("原图") : QStringLiteral("小图"));
    radio->set_group(1);
    // Both radios are in group 1, so checking the first and clearing the second leaves exactly one
    // checked.
    radio->SetChecked(i == 0);
    place(radio, 240 + i * 90, 50);
  }
  // Avatar and progress bars.
  BitmapPortraitButton* avatar =
      new BitmapPortraitButton(*theme, nullptr, kDefaultAvatarSmall, &page);
  place(avatar, 10, 90, QSize(40, 40));
  ImageProgressBar* bar = new ImageProgressBar(*theme, false, &page);
  place(bar, 60, 95, QSize(200, 12));
  bar->SetPercent(40);
  ImageProgressBar* bar2 = new ImageProgressBar(*theme, true, &page);
  place(bar2, 60, 115, QSize(200, 12));
  bar2->SetPercent(85);
  // Image views.
  ImageView* picture = new ImageView(*theme, &page);
  picture->SetImage(*theme->GetBitmapNamed(6043));
  place(picture, 280, 90);
  ImageView* framed = new ImageView(*theme, &page);
  framed->SetImage(*theme->GetBitmapNamed(6298));
  // This view gets a size of its own instead of its hint, so the insets matter for how the bitmap
  // fills 200 x 100.
  framed->SetNinePartInsets(2, 2, 2, 2);
  place(framed, 400, 90, QSize(200, 100));
  // Links.
  Link* link = new Link(*theme, QStringLiteral("查看全部"), &page);
  link->SetNormalColor(0xff5a5434);
  place(link, 10, 200);
  Link2* link2 = new Link2(*theme, &page);
  link2->setText(QStringLiteral("修改头像"));
  link2->SetNormalColor(0xffe39545);
  place(link2, 100, 200);
  // Text fields.
  ImageTextfield* field = new ImageTextfield(TestTheme(), *theme->GetBitmapNamed(6053),
                                             ImageTextfield::STYLE_DEFAULT, &page);
  field->SetText(QStringLiteral("someone@example.com"));
  place(field, 10, 230, QSize(240, 32));
  ImageTextfield* note = new ImageTextfield(TestTheme(), *theme->GetBitmapNamed(6041),
                                            ImageTextfield::STYLE_MULTILINE, &page);
  note->SetPlaceholderText(QStringLiteral("给照片添加备注内容, 限100字"));
  place(note, 270, 230, QSize(300, 70));
  // Rows.
  WrappingRowView* wrap = new WrappingRowView(&page);
  wrap->AddLabel(QStringLiteral("你的联系人 alice"));
  wrap->AddLabel(QStringLiteral("分享给你相册"));
  wrap->AddView(new Link(*theme, QStringLiteral("春游")));
  place(wrap, 10, 320, QSize(240, 40));
  PaddedRowView* padded = new PaddedRowView(2, &page);
  padded->AddItem(new Link(*theme, QStringLiteral("bob")));
  padded->AddItem(new Link(*theme, QStringLiteral("将你添加为联系人")));
  place(padded, 270, 320, QSize(300, 38));
  // Throbber.
  LoadingThrobber* throbber = new LoadingThrobber(TestTheme(), 50, true, &page);
  // The frames come before place(), which asks the throbber for its size.
  throbber->SetFrames(*theme->GetBitmapNamed(6225));
  place(throbber, 600, 10);

  page.show();
  // The sheet has 1280 x 840 pixels for a page of 640 x 420. With a device pixel ratio of 2 the
  // painter still works in page coordinates, so the page fills the sheet at double resolution. The
  // ratio has to be set before rendering, or the page would cover only a quarter of it.
  QImage sheet(page.size() * 2, QImage::Format_ARGB32);
  sheet.setDevicePixelRatio(2);
  sheet.fill(Qt::white);
  page.render(&sheet);
  // The macro must expand to a string literal, because it is joined to the file name by the
  // compiler.
  const QString path = QStringLiteral(BRINDLE_TEST_OUTPUT_DIR "/controls_sheet.png");
  // Saving also fails when the output folder does not exist, as QImage does not create it.
  ASSERT_TRUE(sheet.save(path));
  EXPECT_TRUE(QFile::exists(path));
}

}  // namespace
