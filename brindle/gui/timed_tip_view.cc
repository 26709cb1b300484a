/*
 * Shows a short message on a themed background and hides the widget that holds it once the time
 * has run out. A text set through TimedTipHost makes host and tip visible and starts the timer
 * anew; when that fires, the host is hidden and the text stays set. The tip's preferred size comes
 * from measuring its text, and the label inside is placed again at each new text and each resize.
 */
#include "brindle/gui/timed_tip_view.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QFontMetricsF>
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
      background_(*theme.GetImage(kTimedTipBackground)),
      max_width_(INT_MAX) {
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
  // The order matters: sizeHint measures text_ and PlaceLabel reads the label's text, so both are
  // set before the layout is told and the label is placed.
  text_ = text;
  label_->setText(text);
  updateGeometry();
  // Needed here as well, since a new text that leaves the size as it was brings no resizeEvent.
  PlaceLabel();
  update();
}

void TimedTipView::ClearText() {
  timer_->Stop();
  text_.clear();
  label_->clear();
  update();
}

QSize TimedTipView::FittingSize(const QString& text) const {
  const QSize usual(kTimedTipStyle.width, kTimedTipStyle.height);
  if (text.isEmpty()) return usual;
  const int slack = kTimedTipStyle.text_width_slack;
  const QFontMetricsF metrics(label_->font());
  // Measured as the label lays it out; a pixel of room for the last
  // glyph's ink and for rounding at fractional scales.
  const int one_line = static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 2;
  // The usual width wins over a smaller max_width_. Say the usual width is 134, the slack 20 and
  // max_width_ 180: a line of 200 gives min(220, 180) = 180 and wraps within 160, while a line of
  // 50 gives 134.
  const int width = std::max(usual.width(), std::min(one_line + slack, max_width_));
  const int text_width = std::max(width - slack, 1);
  // The height of 1e6 stands for no limit, so that the wrapped lines are measured in full.
  const QRectF lines = metrics.boundingRect(QRectF(0, 0, text_width, 1e6),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  const int height = kTimedTipStyle.text_y + static_cast<int>(std::ceil(lines.height())) +
                     kTimedTipStyle.text_bottom + 1;
  return QSize(width, std::max(usual.height(), height));
}

QSize TimedTipView::sizeHint() const { return FittingSize(text_); }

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
  // Made without a parent; SetTipView makes it a child of this host, and Qt deletes it with the
  // host.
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
  // This must follow SetTip, which has just started the timer for a non-empty text.
  tip_view_->timer()->Stop();
}
