#ifndef BRINDLE_GUI_FRAME_PAGE_PARTS_H_
#define BRINDLE_GUI_FRAME_PAGE_PARTS_H_

#include <functional>

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRgb>
#include <QString>

#include "brindle/gui/themes/theme_image.h"
#include "brindle/gui/themes/ui_texts.h"

class BitmapButton;
class BrindleThemeProvider;
class ButtonListener;
class ExtensiveScrollView;
class ListCtrlListener;
class QEvent;
class QLabel;
class QMenu;
class QPainter;
class QRect;
class QWidget;
class ScrollingListCtrl;

// What the pages build alike: the header's back button and toolbar
// buttons, the tile grid, the background. Their images and fonts come from
// the `theme` the page passes (the one of its context).

// Runs a context menu at a screen point: the command chosen, or 0. Each
// action carries its command as data.
typedef std::function<int(QMenu* menu, const QPoint& screen_point)> PageMenuRunner;
int RunPageMenu(QMenu* menu, const QPoint& screen_point);

// The theme's default UI font.
const QFont& PageDefaultFont(BrindleThemeProvider& theme);

// A toolbar button on `image` with a two-state icon, white text in the
// default font.
BitmapButton* MakeToolbarButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                const ThemeImage& image, UiTextId text, const ThemeImage& icon,
                                bool enabled);

// The 返回首页 button at the page's top left, its text white in the default
// font.
BitmapButton* MakeBackHomeButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                 QWidget* page);

// Pages build their children the first time they enter a view tree (or are
// shown): whether `event` is that moment for a page not built yet.
bool IsPageBuildEvent(const QWidget* page, const QEvent* event, bool built);

// The tile grid of a page: a scroll view (the page's child, both scroll
// bars) around a list of `item_width`-wide items below the grid's top
// margin, told to `listener` (may be null). The keys the list passes on
// reach `key_filter` (may be null) through the scroll view (the arrows move
// the selection without telling).
ScrollingListCtrl* MakePageGrid(BrindleThemeProvider& theme, QWidget* page, int item_width,
                                ListCtrlListener* listener, QObject* key_filter,
                                ExtensiveScrollView** scroll_view);

// The pages' background: the page image tiled over the whole page and the
// header band nine-part along the top, its own height high.
void PaintPageBackground(BrindleThemeProvider& theme, QPainter* painter, const QWidget* page);
// Whether PaintPageBackground paints one opaque colour all over `area` (in
// the page's coordinates), and which: a grid there may fill that colour
// itself (ListCtrl::SetBackgroundColor).
bool GetPlainPageBackground(BrindleThemeProvider& theme, const QWidget* page, const QRect& area,
                            QRgb* color);
// Whether the page image PaintPageBackground tiles is one opaque colour,
// and which; the header band (PaintPageHeaderBand) lies over it.
bool GetPlainPageFill(BrindleThemeProvider& theme, QRgb* color);
// Where PaintPageBackground paints the header band, in the page's
// coordinates (empty when the theme has none), and the band alone.
QRect GetPageHeaderBand(BrindleThemeProvider& theme, const QWidget* page);
void PaintPageHeaderBand(BrindleThemeProvider& theme, QPainter* painter, const QWidget* page);

// A plain-text label in the default font and `color`.
QLabel* NewPlainLabel(BrindleThemeProvider& theme, QWidget* parent, const QString& text,
                      QRgb color);

#endif  // BRINDLE_GUI_FRAME_PAGE_PARTS_H_
