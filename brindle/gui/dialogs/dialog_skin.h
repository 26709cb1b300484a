#ifndef BRINDLE_GUI_DIALOGS_DIALOG_SKIN_H_
#define BRINDLE_GUI_DIALOGS_DIALOG_SKIN_H_

#include <QRgb>
#include <QString>

class BitmapButton;
class BrindleThemeProvider;
class ButtonListener;
class ConstrainedView;
class QFont;
class QKeyEvent;
class QLabel;
class QPainter;
class QRect;
class QWidget;

// The in-window dialogs' common look, for dialogs that lay out their own
// buttons and lines, taken from `theme`.

// The dialog background over |bounds| and |title| in white bold at its place.
void PaintDialogSkin(BrindleThemeProvider& theme, QPainter* painter, const QRect& bounds,
                     const QString& title);
// A separator line of the dialogs' colour.
void PaintDialogSeparator(QPainter* painter, int x1, int y1, int x2, int y2);
// A dialog button ("确定", "取消", ...): white text on the dialog button image.
BitmapButton* CreateDialogTextButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                     const QString& text, QWidget* parent);
// The close button at the top right of a dialog.
BitmapButton* CreateDialogCloseButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                      QWidget* parent);
// A left-aligned label of plain text in |font| and |color|.
QLabel* CreatePlainLabel(const QString& text, const QFont& font, QRgb color, QWidget* parent);
// Return or Enter (also on the keypad) without other modifiers.
bool IsPlainEnterKey(const QKeyEvent* event);
// For a dialog that Enter closes: a plain Enter closes `host` (when there is
// one) and is taken; any other key is left to the caller.
bool CloseOnEnter(QKeyEvent* event, ConstrainedView* host);

#endif  // BRINDLE_GUI_DIALOGS_DIALOG_SKIN_H_
