/*
 * Keeps the full text apart from the shown one, which Refresh derives again whenever the text,
 * size or font changes.
 */
#include "brindle/gui/controls/elided_label.h"

#include <QEvent>

#include "brindle/gui/plain_tool_tip.h"

QString ElideToWidth(const QFontMetrics& metrics, const QString& text, int width,
                     Qt::TextElideMode mode) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  return metrics.elidedText(text, mode, std::max(width, 0));
}

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
  setTextFormat(Qt::PlainText);
}

ElidedLabel::~ElidedLabel() {}

void ElidedLabel::SetFullText(const QString& text) {
  full_text_ = text;
  Refresh();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Refresh();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Refresh();
}

void ElidedLabel::Refresh() {
  // The label's margin lies inside contentsRect: 100 px with a margin of 4 leaves 92.
  const int room = contentsRect().width() - 2 * std::max(margin(), 0);
  const QString shown = ElideToWidth(fontMetrics(), full_text_, room, mode_);
  if (shown != text()) setText(shown);
  // Emptied when the text fits, or a label that grew would keep its old tooltip.
  SetPlainToolTip(this, shown == full_text_ ? QString() : full_text_);
}
