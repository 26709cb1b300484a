/*
 * Draws the shared look of the in-window dialogs and builds their buttons and labels from the
 * theme and the style constants. The functions keep no state: a dialog calls the painters while it
 * paints and the creators while it builds its controls, and places what it gets itself.
 * CloseOnEnter joins the key test to the closing of the host.
 */
#include "brindle/gui/dialogs/dialog_skin.h"

#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRect>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/dialog_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"

void PaintDialogSkin(BrindleThemeProvider& theme, QPainter* painter, const QRect& bounds,
                     const QString& title) {
  PaintNinePart(theme, painter, kDialogBackground, bounds);
  // The title's pen and font are undone by restore, so the caller's painter keeps its own. The
  // title's place comes from the style and does not move with |bounds|.
  painter->save();
  painter->setPen(QColor::fromRgba(kDialogTitleColor));
  painter->setFont(theme.GetDefaultBoldFont());
  PaintText(painter, kDialogSkinStyle.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            title);
  painter->restore();
}

void PaintDialogSeparator(QPainter* painter, int x1, int y1, int x2, int y2) {
  painter->save();
  painter->setPen(QColor::fromRgba(kDialogSeparatorColor));
  painter->drawLine(x1, y1, x2, y2);
  painter->restore();
}

BitmapButton* CreateDialogTextButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                     const QString& text, QWidget* parent) {
  BitmapButton* button = new BitmapButton(theme, listener, kDialogButton, parent);
  button->SetText(text);
  button->SetFont(theme.GetDefaultFont());
  button->SetTextColor(kDialogButtonTextColor);
  button->setAccessibleName(text);
  return button;
}

BitmapButton* CreateDialogCloseButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                      QWidget* parent) {
  BitmapButton* button = new BitmapButton(theme, listener, kDialogCloseButton, parent);
  // With NoFocus, Tab passes the button by and a click on it leaves the focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QLabel* CreatePlainLabel(const QString& text, const QFont& font, QRgb color, QWidget* parent) {
  QLabel* label = new QLabel(parent);
  // PlainText keeps Qt from reading the text as rich text, so markup in it shows as typed.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
  label->setText(text);
  return label;
}

bool IsPlainEnterKey(const QKeyEvent* event) {
  const int key = event->key();
  // Qt flags keypad keys with KeypadModifier, so that bit is masked out: Enter on the keypad
  // passes, Ctrl+Enter does not.
  return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
         !(event->modifiers() & ~Qt::KeypadModifier);
}

bool CloseOnEnter(QKeyEvent* event, ConstrainedView* host) {
  if (!IsPlainEnterKey(event)) return false;
  event->accept();
  if (host) CloseConstrainedDialog(host);
  return true;
}
