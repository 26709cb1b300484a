#ifndef BRINDLE_GUI_FRAME_PAGE_BACKGROUND_H_
#define BRINDLE_GUI_FRAME_PAGE_BACKGROUND_H_

#include <QRgb>
#include <QString>

class QLabel;
class QPainter;
class QWidget;

// The pages' background: the page image tiled over the whole page and the
// header band nine-part along the top, its own height high.
void PaintPageBackground(QPainter* painter, const QWidget* page);

// A plain-text label in the default font and `color`.
QLabel* NewPlainLabel(QWidget* parent, const QString& text, QRgb color);

#endif  // BRINDLE_GUI_FRAME_PAGE_BACKGROUND_H_
