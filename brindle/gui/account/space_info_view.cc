/*
 * Shows used and total storage as a text and a bar, with a link that requests an invitation. The
 * view observes the space model from construction to destruction, and each change notice leads to
 * Update(), which reads the figures from the model and lays the view out again. Painting relies on
 * the border length that Layout() works out.
 */
#include "brindle/gui/account/space_info_view.h"

#include <string>

#include <QLabel>

#include "brindle/gui/account/account_view_utils.h"
#include "brindle/gui/controls/image_progress_bar.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/themes/account_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {
const int kCaptionRight = 104;
const int kValueX = 114;
const int kBarWidth = 256;
const int kSecondRowY = 23;
const int kLinkRight = 367;
}  // namespace

SpaceInfoView::SpaceInfoView(AccountPage* owner, const PageContext& context,
                             BrindleThemeProvider& theme, QWidget* parent)
    : QWidget(parent),
      InviteResultObserver(context, Brindle::INVITE_FROM_ACCOUNT_SPACE),
      owner_(owner),
      model_(context.data().space_info()) {
  // Paired with RemoveObserver in the destructor; without that the model would keep a pointer to a
  // destroyed view.
  model_->AddObserver(this);
  caption_ = CreateAccountLabel(UiText(IDS_SPACE_CAPTION), kAccountLabelColor, this);
  space_label_ =
      CreateAccountLabel(UiText(IDS_SPACE_INITIAL_FORMAT).arg(0).arg(0), kAccountLabelColor, this);
  // The storage space's bar is blue wherever it shows, as on the home page.
  bar_ = new ImageProgressBar(theme, false, this);
  icon_ = new ImageView(theme, this);
  icon_->SetImage(kStorageSpaceIcon);
  link_ = CreateAccountLink(theme, UiText(IDS_SPACE_EXPAND), this, this);
  Update();
}

SpaceInfoView::~SpaceInfoView() { model_->RemoveObserver(this); }

// Requests fresh figures, then shows what the model can give now. Percent and text are tested
// separately, and one that is not available keeps its previous display. The layout comes last
// because a new text changes the label's width.
void SpaceInfoView::Update() {
  SpaceInfoModel* model = model_;
  model->GetSpaceInfo(nullptr, nullptr, true);
  int32 percent = 0;
  if (model->GetUsedPercent(&percent)) bar_->SetPercent(percent);
  std::wstring total;
  std::wstring used;
  if (model->GetSpaceText(&total, &used)) {
    space_label_->setText(UiText(IDS_SPACE_USED_FORMAT)
                              .arg(QString::fromStdWString(used), QString::fromStdWString(total)));
  }
  Layout();
  update();
}

void SpaceInfoView::Layout() {
  const QSize caption = caption_->sizeHint();
  caption_->setGeometry(kCaptionRight - caption.width(), kSpaceInfoStyle.caption_top,
                        caption.width(), caption.height());
  bar_->setGeometry(kValueX, 0, kBarWidth, bar_->sizeHint().height());
  PlaceAtPreferredSize(icon_, kValueX, kSecondRowY);
  // The text starts 2 pixels after the icon: with an icon 16 pixels wide, at 114 + 2 + 16 = 132.
  PlaceAtPreferredSize(space_label_, kValueX + 2 + icon_->sizeHint().width(), kSecondRowY);
  const QSize link = link_->sizeHint();
  // Right-aligned to x = 367, so a link 50 pixels wide starts at 317.
  link_->setGeometry(kLinkRight - link.width(), kSecondRowY, link.width(), link.height());
  // The border reaches to the link's bottom edge, for example 23 + 16 = 39; paintEvent uses the
  // value.
  border_length_ = kSecondRowY + link.height();
}

void SpaceInfoView::OnSpaceInfoChanged(int64 total, int64 used) { Update(); }

void SpaceInfoView::LinkClicked(Link* source, int event_flags) {
  if (source == link_) RequestInvitation();
}

void SpaceInfoView::paintEvent(QPaintEvent* event) { PaintAccountBorder(this, 0, border_length_); }

void SpaceInfoView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}
