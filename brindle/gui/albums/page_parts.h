#ifndef BRINDLE_GUI_ALBUMS_PAGE_PARTS_H_
#define BRINDLE_GUI_ALBUMS_PAGE_PARTS_H_

#include <functional>

#include <QFont>
#include <QObject>
#include <QPoint>

#include "brindle/gui/themes/theme_image.h"
#include "brindle/gui/themes/ui_texts.h"

class BitmapButton;
class ButtonListener;
class ExtensiveScrollView;
class ListCtrlListener;
class QEvent;
class QMenu;
class QWidget;
class ScrollingListCtrl;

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

// Pages build their children the first time they enter a view tree (or are
// shown): whether `event` is that moment for a page not built yet.
bool IsPageBuildEvent(const QWidget* page, const QEvent* event, bool built);

// The tile grid of a page: a scroll view (the page's child, both scroll
// bars) around a list of 165-wide items below a top margin of 10, told to
// `listener`. The keys the list passes on reach `key_filter` through the
// scroll view (the arrows move the selection without telling).
ScrollingListCtrl* MakePageGrid(QWidget* page, ListCtrlListener* listener, QObject* key_filter,
                                ExtensiveScrollView** scroll_view);

// The page background: the fill tiled over the page, the header strip
// across its top.
void PaintPageBackground(QWidget* page);

#endif  // BRINDLE_GUI_ALBUMS_PAGE_PARTS_H_
