/*
 * Builds a fixed-size dialog of three icon-and-text rows on the shared dialog skin. The
 * constructor creates the children, Layout places them when a resize event arrives, and paintEvent
 * draws the title and the two lines between the rows. Closing goes through the host given to
 * SetConstrainedHost, from the close button as well as from Enter; without a host the button does
 * nothing.
 */
#include "brindle/gui/dialogs/about_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QUrl>

#include "brindle/data/brindle_version.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/dialogs/dialog_skin.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

const QSize kAboutSize(310, 175);
const int kIconX = 25;
const int kTextX = 68;
const int kLineHeight = 20;
const int kIconSize = 28;
// The tops of the three rows: icon, text.
const int kIconTops[] = {45, 87, 129};
// Each text starts 3 pixels below the top of its icon: 48 against 45, 90 against 87, 132 against
// 129.
const int kTextTops[] = {48, 90, 132};

QLabel* MakeLine(BrindleThemeProvider& theme, const QString& text, QWidget* parent) {
  return CreatePlainLabel(text, theme.GetSimSunFont(), kAboutTextColor, parent);
}

QWidget* MakeIcon(BrindleThemeProvider& theme, const ThemeImage& image, QWidget* parent) {
  ImageView* icon = new ImageView(theme, parent);
  icon->SetImage(image);
  icon->SetImageSize(QSize(kIconSize, kIconSize));
  return icon;
}

}  // namespace

AboutView::AboutView(BrindleThemeProvider& theme, ShellCommands* commands, QWidget* parent)
    : QWidget(parent), theme_(theme) {
  icons_[0] = MakeIcon(theme, kAboutAlbumIcon, this);
  rights_label_ = MakeLine(theme, UiText(IDS_ABOUT_RIGHTS), this);
  icons_[1] = MakeIcon(theme, kAboutVersionIcon, this);
  version_label_ = MakeLine(
      theme, UiText(IDS_ABOUT_VERSION_PREFIX) + QString::fromStdWString(brindle::VersionString()),
      this);
  icons_[2] = MakeIcon(theme, kAboutFeedbackIcon, this);

  feedback_link_ = new Link(theme, UiText(IDS_ABOUT_FEEDBACK_LINK), this);
  feedback_link_->SetFont(theme.GetSimSunFont());
  feedback_link_->SetNormalColor(kAboutLinkColor);
  feedback_link_->SetHighlightedColor(kAboutLinkHighlightedColor);
  feedback_link_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Without a web host the link has no address and opens nothing.
  const QUrl feedback = GetServiceWebPageUrl(commands, QStringLiteral("/user/feedback.htm"),
                                             QStringLiteral("src=pc"));
  if (feedback.isValid()) feedback_link_->SetURL(feedback.toString());
  // The box keeps the focus, so Enter always reaches it.
  feedback_link_->setFocusPolicy(Qt::NoFocus);

  close_button_ = CreateDialogCloseButton(theme, this, this);
  // Enter reaches the box: it takes the focus when shown.
  setFocusPolicy(Qt::StrongFocus);
  // Layout uses the children without null checks, so the size is set only once they all exist.
  resize(kAboutSize);
}

AboutView::~AboutView() {}

QSize AboutView::sizeHint() const { return kAboutSize; }

void AboutView::ButtonPressed(QAbstractButton* sender) {
  // Closing hides the host and posts its deletion, so this view still exists when the call
  // returns.
  if (sender == close_button_ && host_) CloseConstrainedDialog(host_);
}

void AboutView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintDialogSkin(theme_, &painter, rect(), UiText(IDS_ABOUT_TITLE));
  // The lines lie in the gaps between the icons: the first icon ends at 45 + 28 = 73 and the
  // second starts at 87, with the line at 79; the next gap runs from 115 to 129, with the line at
  // 121.
  PaintDialogSeparator(&painter, 11, 79, 289, 79);
  PaintDialogSeparator(&painter, 11, 121, 289, 121);
}

void AboutView::resizeEvent(QResizeEvent* event) { Layout(); }

void AboutView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // ShowConstrainedDialog gives the focus to the host only if nothing inside the host has it by
  // then, so taking it here wins.
  setFocus(Qt::OtherFocusReason);
}

void AboutView::keyPressEvent(QKeyEvent* event) {
  // A key not used here is ignored by QWidget and so goes on to the host, which closes on Esc.
  if (!CloseOnEnter(event, host_)) QWidget::keyPressEvent(event);
}

void AboutView::Layout() {
  const int text_width = width() - kTextX;
  QWidget* texts[] = {rights_label_, version_label_, feedback_link_};
  for (int i = 0; i < 3; ++i) {
    icons_[i]->setGeometry(kIconX, kIconTops[i], kIconSize, kIconSize);
    texts[i]->setGeometry(kTextX, kTextTops[i], text_width, kLineHeight);
  }
  close_button_->setGeometry(kAboutStyle.close);
}
