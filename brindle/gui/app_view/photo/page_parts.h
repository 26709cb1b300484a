#ifndef BRINDLE_GUI_APP_VIEW_PHOTO_PAGE_PARTS_H_
#define BRINDLE_GUI_APP_VIEW_PHOTO_PAGE_PARTS_H_

#include <functional>

#include <QFont>
#include <QPoint>

#include "brindle/gui/themes/theme_image.h"
#include "brindle/gui/themes/ui_texts.h"

class BitmapButton;
class ButtonListener;
class QMenu;
class QWidget;

// What the album pages and the photo page build alike.

// Runs a context menu at a screen point: the command chosen, or 0. Each
// action carries its command as data.
typedef std::function<int(QMenu* menu, const QPoint& screen_point)> PageMenuRunner;
int RunPageMenu(QMenu* menu, const QPoint& screen_point);

// The theme's default UI font.
const QFont& PageDefaultFont();

// A toolbar button on `image` with a two-state icon, white text in the
// default font.
BitmapButton* MakeToolbarButton(ButtonListener* listener, const ThemeImage& image, UiTextId text,
                                const ThemeImage& icon, bool enabled);

// The 返回首页 button at the page's top left.
BitmapButton* MakeBackHomeButton(ButtonListener* listener, QWidget* page);

// The page background: the fill tiled over the page, the header strip
// across its top.
void PaintPageBackground(QWidget* page);

#endif  // BRINDLE_GUI_APP_VIEW_PHOTO_PAGE_PARTS_H_
