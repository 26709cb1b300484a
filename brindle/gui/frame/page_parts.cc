/*
 * Builds the widgets and paints the background that pages have in common. The Make functions
 * return configured objects for the page to place, taking images and fonts from the theme passed
 * in. The painting functions share GetPageHeaderBand as the one source of the band's geometry, so
 * what is drawn and what GetPlainPageBackground reports agree. Nothing is stored between calls.
 */
#include "brindle/gui/frame/page_parts.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"

// Blocks until the menu closes. Dismissing it gives 0, and so does an action whose data is missing
// or not a number, so commands need nonzero values.
int RunPageMenu(QMenu* menu, const QPoint& screen_point) {
  QAction* chosen = menu->exec(screen_point);
  return chosen ? chosen->data().toInt() : 0;
}

const QFont& PageDefaultFont(BrindleThemeProvider& theme) { return theme.GetDefaultFont(); }

// No parent is passed, unlike in MakeBackHomeButton, so the caller has to place the button in a
// widget tree.
BitmapButton* MakeToolbarButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                const ThemeImage& image, UiTextId text, const ThemeImage& icon,
                                bool enabled) {
  BitmapButton* button = new BitmapButton(theme, listener, image);
  button->SetIcon(icon);
  button->SetText(UiText(text));
  button->SetFont(PageDefaultFont(theme));
  button->SetTextColor(kPageButtonTextColor);
  button->setEnabled(enabled);
  return button;
}

BitmapButton* MakeBackHomeButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                 QWidget* page) {
  BitmapButton* button = new BitmapButton(theme, listener, kBackHomeButton, page);
  button->SetIcon(kBackHomeIcon);
  button->SetText(UiText(IDS_ALBUMS_BACK_HOME));
  button->SetFont(PageDefaultFont(theme));
  button->SetTextColor(kPageButtonTextColor);
  return button;
}

bool IsPageBuildEvent(const QWidget* page, const QEvent* event, bool built) {
  if (built) return false;
  // Qt also sends ParentChange when a page is taken out of its parent, hence the test for a
  // parent. Show covers a page displayed without one. The caller must set its built flag after
  // building, or a later event would build the children twice.
  return (event->type() == QEvent::ParentChange && page->parentWidget()) ||
         event->type() == QEvent::Show;
}

ScrollingListCtrl* MakePageGrid(BrindleThemeProvider& theme, QWidget* page, int item_width,
                                ListCtrlListener* listener, QObject* key_filter,
                                ExtensiveScrollView** scroll_view) {
  *scroll_view = new ExtensiveScrollView(new ExtensiveScrollBar(theme, true),
                                         new ExtensiveScrollBar(theme, false), nullptr, page);
  ScrollingListCtrl* list = new ScrollingListCtrl();
  list->SetTopMargin(kPageGridStyle.top_margin);
  list->SetItemWidth(item_width);
  list->SetColumnSpacing(kPageGridStyle.column_spacing);
  list->SetListener(listener);
  (*scroll_view)->SetContents(list);
  // The filter sits on the scroll view, not the list, so it sees just those keys the list leaves
  // unhandled.
  if (key_filter) (*scroll_view)->installEventFilter(key_filter);
  return list;
}

void PaintPageBackground(BrindleThemeProvider& theme, QPainter* painter, const QWidget* page) {
  TileThemeImage(theme, painter, page->rect(), kPageBackground);
  PaintPageHeaderBand(theme, painter, page);
}

QRect GetPageHeaderBand(BrindleThemeProvider& theme, const QWidget* page) {
  const QImage* header = theme.GetImage(kPageHeaderBackground);
  if (!header || header->isNull()) return QRect();
  // As wide as the page and as high as the image: an 800 wide page with a 60 high image gives rows
  // 0 to 59.
  return QRect(0, 0, page->width(), header->height());
}

void PaintPageHeaderBand(BrindleThemeProvider& theme, QPainter* painter, const QWidget* page) {
  const QRect band = GetPageHeaderBand(theme, page);
  if (!band.isEmpty()) PaintNinePart(theme, painter, kPageHeaderBackground, band);
}

bool GetPlainPageBackground(BrindleThemeProvider& theme, const QWidget* page, const QRect& area,
                            QRgb* color) {
  // One shared row is enough to refuse: with a 60 high band, an area starting at y 59 fails and
  // one starting at y 60 goes on to the fill test. Without a header image the band is empty and
  // intersects nothing.
  if (area.intersects(GetPageHeaderBand(theme, page))) return false;
  return GetPlainPageFill(theme, color);
}

bool GetPlainPageFill(BrindleThemeProvider& theme, QRgb* color) {
  return IsPlainThemeImage(theme, kPageBackground, color);
}

QLabel* NewPlainLabel(BrindleThemeProvider& theme, QWidget* parent, const QString& text,
                      QRgb color) {
  QLabel* label = new QLabel(parent);
  // Keeps text that looks like markup literal; by default QLabel guesses the format from the
  // content.
  label->setTextFormat(Qt::PlainText);
  label->setFont(theme.GetDefaultFont());
  QPalette palette = label->palette();
  // fromRgba keeps the alpha of the colour, which the QColor constructor taking a QRgb would
  // ignore.
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
  label->setText(text);
  return label;
}
