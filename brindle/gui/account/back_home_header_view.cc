/*
 * Draws the strip with the button that leads back to the home page, followed by a title and an
 * optional subtitle. SetTexts stores and shows the texts, picks the colours and then calls Layout,
 * which places the three widgets from left to right by their preferred sizes. A press on the
 * button goes straight to the navigator taken from the page context.
 */
#include "brindle/gui/account/back_home_header_view.h"

#include <QLabel>

#include "brindle/gui/account/account_view_utils.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/themes/account_styles.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

BackHomeHeaderView::BackHomeHeaderView(const PageContext& context, QWidget* parent)
    : QWidget(parent), navigator_(context.navigator()) {
  const QFont& font = context.theme()->GetDefaultFont();
  back_button_ = new BitmapButton(*context.theme(), this, kNoThemeImage, this);
  back_button_->SetImage(kBackHomeButton);
  back_button_->SetIcon(kBackHomeIcon);
  back_button_->SetText(UiText(IDS_BACK_HOME));
  back_button_->SetFont(font);
  back_button_->SetTextColor(kBackHomeButtonTextColor);

  title_label_ = CreateAccountLabel(QString(), kBackHomeTitleColor, this);
  title_label_->setFont(font);
  subtitle_label_ = CreateAccountLabel(QString(), kBackHomeSubtitleColor, this);
  subtitle_label_->setFont(font);
  // Hidden until SetTexts receives a subtitle that is not empty.
  subtitle_label_->hide();
}

BackHomeHeaderView::~BackHomeHeaderView() {}

bool BackHomeHeaderView::SetTexts(const std::wstring& title, const std::wstring& subtitle) {
  if (!title_label_ || !subtitle_label_) return false;
  title_ = title;
  subtitle_ = subtitle;
  title_label_->setText(QString::fromStdWString(title));
  subtitle_label_->setText(QString::fromStdWString(subtitle));
  if (!subtitle.empty()) {
    SetLabelColor(title_label_, kBackHomeDimmedTitleColor);
    SetLabelColor(subtitle_label_, kBackHomeSubtitleColor);
    subtitle_label_->show();
  } else {
    // Undoes the dimming an earlier call with a subtitle may have left.
    SetLabelColor(title_label_, kBackHomeTitleColor);
    subtitle_label_->hide();
  }
  // The labels' preferred sizes follow their texts, so this has to come after both setText calls.
  Layout();
  update();
  return true;
}

void BackHomeHeaderView::Layout() {
  const int h = height();
  // The button is placed first because its resulting width is the starting point for both labels.
  PlaceAtPreferredSize(back_button_, 0, 0);
  const int button_width = back_button_->width();
  const QSize title = title_label_->sizeHint();
  // Centred vertically, then raised by text_lift: in a strip 32 high, a title 16 high with a lift
  // of 1 gets y 8 - 1 = 7.
  title_label_->setGeometry(button_width + kBackHomeHeaderStyle.title_gap,
                            (h - title.height()) / 2 - kBackHomeHeaderStyle.text_lift,
                            title.width(), title.height());
  const QSize subtitle = subtitle_label_->sizeHint();
  // Starts exactly where the title ends: with a button 80 wide, a gap of 10 and a title 60 wide,
  // the title is at 90 and the subtitle at 150.
  subtitle_label_->setGeometry(button_width + title.width() + kBackHomeHeaderStyle.title_gap,
                               (h - subtitle.height()) / 2 - kBackHomeHeaderStyle.text_lift,
                               subtitle.width(), subtitle.height());
}

void BackHomeHeaderView::ButtonPressed(QAbstractButton* sender) {
  // Without a navigator the press does nothing.
  if (sender == back_button_ && navigator_) navigator_->NavigateTo(kHomePageId);
}

void BackHomeHeaderView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}
