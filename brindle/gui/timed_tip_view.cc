#include "brindle/gui/timed_tip_view.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>

#include "brindle/gui/paint_utils.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/text_wrap.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/control_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"

TimedTipView::TimedTipView(BrindleThemeProvider& theme, QWidget* host, int interval_ms,
                           std::unique_ptr<OneShotTimer> timer)
    : theme_(theme),
      host_(host),
      label_(new QLabel(this)),
      background_(*theme.GetImage(kTimedTipBackground)) {
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setWordWrap(true);
  // The UI face, as every other text of the program: the fallback face of
  // the system is wider and wraps the messages in odd places.
  label_->setFont(theme_.GetDefaultFont());
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kTimedTipTextColor));
  label_->setPalette(palette);
  timer_ = std::make_unique<RepeatTimer>(
      interval_ms, [this](bool) { OnTimeUp(); }, 0, std::move(timer));
}

TimedTipView::~TimedTipView() { timer_->Stop(); }

void TimedTipView::SetText(const QString& text) {
  timer_->Stop();
  if (text.isEmpty()) return;
  timer_->Start();
  text_ = text;
  label_->setText(text);
  PlaceLabel();
  update();
}

void TimedTipView::ClearText() {
  timer_->Stop();
  text_.clear();
  label_->clear();
  update();
}

QSize TimedTipView::sizeHint() const { return QSize(134, 53); }

void TimedTipView::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  PaintNinePart(theme_, &canvas, background_, rect(), kTimedTipBackground.insets, true);
}

void TimedTipView::resizeEvent(QResizeEvent*) { PlaceLabel(); }

void TimedTipView::PlaceLabel() {
  // A text that wraps gets even lines, never a lone last character.
  const int room = qMax(width() - kTimedTipStyle.text_width_slack, 0);
  label_->setGeometry(kTimedTipStyle.text_x, kTimedTipStyle.text_y,
                      BalancedWrapWidth(label_->fontMetrics(), label_->text(), room), height());
}

void TimedTipView::OnTimeUp() {
  if (host_) host_->setVisible(false);
}

TimedTipHost::TimedTipHost(BrindleThemeProvider& theme, int interval_ms, QWidget* parent,
                           std::unique_ptr<OneShotTimer> timer)
    : TipHost(parent) {
  tip_view_ = new TimedTipView(theme, this, interval_ms, std::move(timer));
  SetTipView(tip_view_);
}

TimedTipHost::~TimedTipHost() {}

void TimedTipHost::SetTip(const QString& text) {
  if (!text.isEmpty()) {
    // The time-up hides this host, so a later tip shows it again.
    setVisible(true);
    tip_view_->setVisible(true);
    tip_view_->SetText(text);
  } else {
    tip_view_->setVisible(false);
    tip_view_->ClearText();
  }
  update();
}

void TimedTipHost::SetLastingTip(const QString& text) {
  SetTip(text);
  tip_view_->timer()->Stop();
}
