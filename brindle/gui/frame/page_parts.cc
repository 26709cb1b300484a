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

int RunPageMenu(QMenu* menu, const QPoint& screen_point) {
  QAction* chosen = menu->exec(screen_point);
  return chosen ? chosen->data().toInt() : 0;
}

const QFont& PageDefaultFont() { return BrindleThemeProvider::GetInstance()->GetDefaultFont(); }

BitmapButton* MakeToolbarButton(ButtonListener* listener, const ThemeImage& image, UiTextId text,
                                const ThemeImage& icon, bool enabled) {
  BitmapButton* button = new BitmapButton(listener, image);
  button->SetIcon(icon);
  button->SetText(UiText(text));
  button->SetFont(PageDefaultFont());
  button->SetTextColor(kPageButtonTextColor);
  button->setEnabled(enabled);
  return button;
}

BitmapButton* MakeBackHomeButton(ButtonListener* listener, QWidget* page) {
  BitmapButton* button = new BitmapButton(listener, kBackHomeButton, page);
  button->SetIcon(kBackHomeIcon);
  button->SetText(UiText(IDS_ALBUMS_BACK_HOME));
  button->SetFont(PageDefaultFont());
  button->SetTextColor(kPageButtonTextColor);
  return button;
}

bool IsPageBuildEvent(const QWidget* page, const QEvent* event, bool built) {
  if (built) return false;
  return (event->type() == QEvent::ParentChange && page->parentWidget()) ||
         event->type() == QEvent::Show;
}

ScrollingListCtrl* MakePageGrid(QWidget* page, int item_width, ListCtrlListener* listener,
                                QObject* key_filter, ExtensiveScrollView** scroll_view) {
  *scroll_view = new ExtensiveScrollView(new ExtensiveScrollBar(true),
                                         new ExtensiveScrollBar(false), nullptr, page);
  ScrollingListCtrl* list = new ScrollingListCtrl();
  list->SetTopMargin(kPageGridStyle.top_margin);
  list->SetItemWidth(item_width);
  list->SetColumnSpacing(kPageGridStyle.column_spacing);
  list->SetListener(listener);
  (*scroll_view)->SetContents(list);
  if (key_filter) (*scroll_view)->installEventFilter(key_filter);
  return list;
}

void PaintPageBackground(QPainter* painter, const QWidget* page) {
  BrindleThemeProvider* theme = BrindleThemeProvider::GetInstance();
  TileThemeImage(painter, page->rect(), kPageBackground);
  const QImage* header = theme->GetImage(kPageHeaderBackground);
  if (header && !header->isNull())
    PaintNinePart(painter, kPageHeaderBackground, QRect(0, 0, page->width(), header->height()));
}

bool GetPlainPageBackground(const QWidget* page, const QRect& area, QRgb* color) {
  const QImage* header = BrindleThemeProvider::GetInstance()->GetImage(kPageHeaderBackground);
  if (header && !header->isNull() && area.intersects(QRect(0, 0, page->width(), header->height())))
    return false;
  return IsPlainThemeImage(kPageBackground, color);
}

QLabel* NewPlainLabel(QWidget* parent, const QString& text, QRgb color) {
  QLabel* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(BrindleThemeProvider::GetInstance()->GetDefaultFont());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
  label->setText(text);
  return label;
}
