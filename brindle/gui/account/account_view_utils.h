#ifndef BRINDLE_GUI_ACCOUNT_ACCOUNT_VIEW_UTILS_H_
#define BRINDLE_GUI_ACCOUNT_ACCOUNT_VIEW_UTILS_H_

// Small builders the account pages, their widgets and dialogs share.

#include <QFont>
#include <QRgb>
#include <QString>

class BitmapButton;
class BrindleThemeProvider;
class ButtonListener;
class ImageTextfield;
class Link;
class LinkListener;
class QLabel;
class QWidget;
struct ThemeImage;

// A left-aligned plain-text label in `color`.
QLabel* CreateAccountLabel(const QString& text, QRgb color, QWidget* parent);
// Sets a label's text colour.
void SetLabelColor(QLabel* label, QRgb color);
// The builders below take their images, fonts and cursors from `theme`.

// A link in the account pages' link colour (normal and highlighted).
Link* CreateAccountLink(BrindleThemeProvider& theme, const QString& text, LinkListener* listener,
                        QWidget* parent);
// The account buttons' font: "微软雅黑" 8 pt when installed, else "宋体" 8 pt.
QFont GetAccountButtonFont(BrindleThemeProvider& theme);
// A button on `image` with the account buttons' font.
BitmapButton* CreateAccountButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                  const ThemeImage& image, const QString& text, QRgb text_color,
                                  QWidget* parent);
// A single-line field on the text-field background with the SimSun font;
// `password` masks the input.
ImageTextfield* CreateAccountTextfield(BrindleThemeProvider& theme, bool password, QWidget* parent);

// Paints the account forms' 1-pixel left border from y `top` to `bottom`.
void PaintAccountBorder(QWidget* widget, int top, int bottom);

// Places `widget` at (x, y) at its preferred size.
void PlaceAtPreferredSize(QWidget* widget, int x, int y);

// The width of the account forms' text fields.
inline constexpr int kTextfieldWidth = 156;

#endif  // BRINDLE_GUI_ACCOUNT_ACCOUNT_VIEW_UTILS_H_
