#ifndef BRINDLE_GUI_TEXT_WRAP_H_
#define BRINDLE_GUI_TEXT_WRAP_H_

#include <QString>

class QFontMetrics;

// The lines a word-wrapped `text` takes in `width` pixels of `metrics`'s
// font (at least 1; INT_MAX / 4 when a word is wider than `width`).
int WrappedLineCount(const QFontMetrics& metrics, const QString& text, int width);

// The narrowest width, at most `width`, in which `text` still takes no more
// lines than in `width`: a wrapped text set in it has even lines, and no
// line holds a lone character ("空！") under a full one. `width` itself for
// a text on one line, an empty one or a width of 0 or less.
int BalancedWrapWidth(const QFontMetrics& metrics, const QString& text, int width);

#endif  // BRINDLE_GUI_TEXT_WRAP_H_
