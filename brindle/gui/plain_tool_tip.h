#ifndef BRINDLE_GUI_PLAIN_TOOL_TIP_H_
#define BRINDLE_GUI_PLAIN_TOOL_TIP_H_

#include <QString>

class QWidget;

// Qt shows a tooltip that looks like markup as rich text. These keep a text
// (a name or a message from the service) as it is: markup-like text is
// escaped so that it shows literally; other text is left alone.
QString PlainToolTip(const QString& text);
void SetPlainToolTip(QWidget* widget, const QString& text);

#endif  // BRINDLE_GUI_PLAIN_TOOL_TIP_H_
