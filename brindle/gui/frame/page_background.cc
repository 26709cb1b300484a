/*
 * Paints the shared page backdrop and makes labels with a fixed look, taking images and font from
 * the theme provider's single instance.
 */
#include "brindle/gui/frame/page_background.h"

#include <QLabel>
#include <QPainter>

#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"

void PaintPageBackground(QPainter* painter, const QWidget* page) {
  BrindleThemeProvider* theme = BrindleThemeProvider::GetInstance();
  // The tiles go first because the header band is painted over them; without a header image they
  // remain visible up to the top.
  TileThemeImage(painter, page->rect(), kPageBackground);
  const QImage* header = theme->GetImage(kPageHeaderBackground);
  if (header && !header->isNull())
    PaintNinePart(painter, kPageHeaderBackground, QRect(0, 0, page->width(), header->height()));
}

QLabel* NewPlainLabel(QWidget* parent, const QString& text, QRgb color) {
  QLabel* label = new QLabel(parent);
  // QLabel guesses the format by default, so text that looks like markup would otherwise be
  // rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(BrindleThemeProvider::GetInstance()->GetDefaultFont());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
  label->setText(text);
  return label;
}
