/*
 * Shows a short message with an icon and background chosen by its kind, and hides it when a timer
 * runs out. TipBubbleHost::ShowTip makes the bubble visible and passes the text to
 * TipBubbleView::SetTip, which restarts the timer, stores the kind and lays out the icon and
 * label. When the time is up, the bubble asks its host to hide it. The stored kind drives both
 * Layout and painting.
 */
#include "brindle/gui/controls/tip_bubble_view.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QPalette>

#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"

namespace {

// Where the icon of the current kind sits, and the label's distance from it.
const int kIconX = 8;
const int kIconY = 5;
const int kLabelGap = 16;
const int kLabelY = 4;
const int kPreferredWidth = 50;

const ThemeImage& BackgroundOf(int kind) {
  switch (kind) {
    case TIP_SUCCESS: return kTipSuccessBackground;
    case TIP_ERROR: return kTipErrorBackground;
    default: return kTipProgressBackground;
  }
}

}  // namespace

TipBubbleView::TipBubbleView(BrindleThemeProvider& theme, TipBubbleHost* host, int interval_ms,
                             std::unique_ptr<OneShotTimer> timer)
    : theme_(theme), host_(host), label_(new QLabel(this)), interval_ms_(interval_ms) {
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label_->setFont(theme_.GetDefaultFont());
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kTipSuccessTextColor));
  label_->setPalette(palette);

  icons_[TIP_ERROR] = new ImageView(theme_, this);
  icons_[TIP_ERROR]->SetImage(kTipErrorIcon);
  icons_[TIP_SUCCESS] = new ImageView(theme_, this);
  icons_[TIP_SUCCESS]->SetImage(kTipSuccessIcon);
  icons_[TIP_PROGRESS] = new ImageView(theme_, this);
  icons_[TIP_PROGRESS]->SetImage(kTipProgressIcon);

  // Not started: the first tip starts it.
  hide_timer_ = std::make_unique<RepeatTimer>(
      interval_ms, [this](bool) { OnHideTimer(); }, interval_ms, std::move(timer));
}

// The timer's callback uses this object, so the timer is stopped before the members go.
TipBubbleView::~TipBubbleView() { hide_timer_->Stop(); }

// static
bool TipBubbleView::IsKnownKind(int kind) {
  return kind == TIP_SUCCESS || kind == TIP_ERROR || kind == TIP_PROGRESS;
}

// static
QRgb TipBubbleView::TextColorOf(int kind) {
  switch (kind) {
    case TIP_SUCCESS: return kTipSuccessTextColor;
    case TIP_ERROR: return kTipErrorTextColor;
    default: return kTipProgressTextColor;
  }
}

ImageView* TipBubbleView::icon(int kind) const {
  // The check keeps an unknown kind from indexing outside the three icons.
  return IsKnownKind(kind) ? icons_[kind] : nullptr;
}

void TipBubbleView::SetTip(const QString& text, int kind) {
  hide_timer_->Stop();
  if (text.isEmpty()) return;
  // An error tells why something was refused: it stays long enough to be
  // read by one who looked away (a later tip replaces it).
  const int delay = kind == TIP_ERROR ? std::max(interval_ms_, kRefusalTipMs) : interval_ms_;
  // The delays are set while the timer is stopped and before it starts, so each tip gets its full
  // time whatever was left of the last one.
  hide_timer_->SetDelays(delay, delay);
  hide_timer_->Start();
  // Stored before Layout and the repaint, which both read it.
  kind_ = kind;
  text_ = text;
  label_->setText(text);
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(TextColorOf(kind)));
  label_->setPalette(palette);
  Layout();
  update();
}

void TipBubbleView::Layout() {
  if (!IsKnownKind(kind_)) return;
  // The success icon's size serves all three kinds, so the label starts at the same place whatever
  // the kind.
  const QSize icon_size = icons_[TIP_SUCCESS]->sizeHint();
  for (int kind = TIP_SUCCESS; kind <= TIP_PROGRESS; ++kind) {
    icons_[kind]->setVisible(kind == kind_);
    if (kind == kind_) icons_[kind]->setGeometry(QRect(QPoint(kIconX, kIconY), icon_size));
  }
  // With an icon 16 pixels wide, the icon covers x = 8 to 24 and the label starts at 32, which
  // leaves a gap of 8.
  label_->setGeometry(QRect(QPoint(icon_size.width() + kLabelGap, kLabelY), label_->sizeHint()));
}

QSize TipBubbleView::sizeHint() const {
  // The height comes from the success background for every kind, so a change of kind does not
  // alter the size asked for.
  return QSize(kPreferredWidth, theme_.GetImage(kTipSuccessBackground)->height());
}

void TipBubbleView::paintEvent(QPaintEvent*) {
  if (!IsKnownKind(kind_)) return;
  QPainter canvas(this);
  PaintNinePart(theme_, &canvas, BackgroundOf(kind_), rect());
}

void TipBubbleView::resizeEvent(QResizeEvent*) { Layout(); }

void TipBubbleView::OnHideTimer() {
  if (host_) host_->SetBubbleVisible(false);
}

TipBubbleHost::TipBubbleHost(BrindleThemeProvider& theme, int interval_ms, QWidget* parent,
                             std::unique_ptr<OneShotTimer> timer)
    : TipHost(parent), bubble_(new TipBubbleView(theme, this, interval_ms, std::move(timer))) {
  SetTipView(bubble_);
}

TipBubbleHost::~TipBubbleHost() {}

void TipBubbleHost::ShowTip(const QString& text, int kind) {
  if (!text.isEmpty()) {
    bubble_->setVisible(true);
    bubble_->SetTip(text, kind);
  } else {
    bubble_->setVisible(false);
    // With an empty text SetTip returns right after stopping the timer, so the kind passed here is
    // not stored.
    bubble_->SetTip(QString(), kind);
  }
  update();
}

void TipBubbleHost::SetBubbleVisible(bool visible) { bubble_->setVisible(visible); }
