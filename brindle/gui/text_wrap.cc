#include "brindle/gui/text_wrap.h"

#include <algorithm>
#include <climits>

#include <QFontMetrics>
#include <QRect>

int WrappedLineCount(const QFontMetrics& metrics, const QString& text, int width) {
  if (text.isEmpty() || width <= 0) return 1;
  const QRect bounds = metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  // A word wider than the width runs out of it: no count of lines holds it.
  if (bounds.width() > width) return INT_MAX / 4;
  return std::max(1, (bounds.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
}

int BalancedWrapWidth(const QFontMetrics& metrics, const QString& text, int width) {
  if (text.isEmpty() || width <= 0) return width;
  const int lines = WrappedLineCount(metrics, text, width);
  if (lines <= 1) return width;
  // The narrowest width that keeps the count: the count only grows as the
  // width shrinks.
  int low = 1;
  int high = width;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (WrappedLineCount(metrics, text, middle) <= lines)
      high = middle;
    else
      low = middle + 1;
  }
  return high;
}
