#include "brindle/gui/plain_tool_tip.h"

#include <QTextDocument>
#include <QWidget>

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // Rich text on purpose, holding the escaped text; white space as typed.
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

void SetPlainToolTip(QWidget* widget, const QString& text) {
  widget->setToolTip(PlainToolTip(text));
}
