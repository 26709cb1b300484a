#ifndef BRINDLE_GUI_ALBUMS_GRID_PAGE_H_
#define BRINDLE_GUI_ALBUMS_GRID_PAGE_H_

#include <memory>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "base/weak_ptr.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/themes/theme_image.h"

class BitmapButton;
class EmptyTipView;
class ExtensiveScrollView;
class FlowContainerView;
class ShownEntriesWatch;
struct GridHeaderStyle;

// A page of tiles under a header: 返回首页 at the top left, a title after
// it, a toolbar at the right, the grid below and the empty-list placeholder
// in the grid's place. The album pages and the photo page are grid pages.
//
// The base builds the back button, the grid and the toolbar the first time
// the page enters a view tree, lays out the header, paints the page
// background, runs the context menu, and handles what the pages share: a
// click beside the tiles, a right click beside them (the menu without an
// item), Delete and Return, the arrow keys the grid passes on (the toolbar
// follows the selection), 返回首页. A page fills in its title, its toolbar's
// buttons, its menu's commands and what the commands, Delete and Return do.
// A page derives from GridPageOf<its command enum>, which runs the menu of
// its commands.
class GridPage : public QWidget, public ButtonListener, public ListCtrlListener {
  Q_OBJECT

 public:
  ~GridPage() override;

  // Builds the children (done when the page first enters a view tree or is
  // shown).
  void BuildChildren();

  // Runs the context menu at `screen_point` for a right click on an item
  // (`on_item`) or beside the items, and executes the command chosen.
  virtual void RunContextMenu(const QPoint& screen_point, bool on_item) = 0;

  ScrollingListCtrl* list() const { return list_; }
  ExtensiveScrollView* scroll_view() const { return scroll_view_; }
  FlowContainerView* toolbar() const { return toolbar_; }
  BitmapButton* back_button() const { return back_button_; }
  EmptyTipView* empty_tip() const { return empty_tip_; }
  void set_menu_runner(PageMenuRunner runner) { menu_runner_ = std::move(runner); }

  // ButtonListener: 返回首页 goes home; the page's own buttons go to
  // PageButtonPressed.
  void ButtonPressed(QAbstractButton* sender) override;

  // ListCtrlListener:
  void OnSelectionChanged(ListCtrl* sender) override;
  void ShowContextMenu(int index, const QPoint& point) override;
  bool OnItemDoubleClicked(int index) override;

 protected:
  // A grid of `item_width`-wide tiles.
  GridPage(const PageContext& context, int item_width);

  bool built() const { return built_; }
  const PageContext& context() const { return context_; }
  // The page opens on the service's albums: a sync that waits for its
  // retry runs now, so that what it shows is fresh.
  void AskFreshData() const;

  // Building, in this order: the title (under the toolbar where the two
  // meet), then the toolbar's buttons and the rest; the first layout; then
  // the tiles.
  virtual void BuildTitle() = 0;
  virtual void BuildContents() = 0;
  virtual void FillGrid() = 0;

  // The header's places, and the title they place.
  virtual const GridHeaderStyle& HeaderStyle() const = 0;
  virtual QWidget* TitleView() const = 0;
  // Places the grid (and what a page shows beside it) in `area`, the
  // page's width below the toolbar.
  virtual void LayOutGrid(const QRect& area);

  // The toolbar's buttons follow the selection.
  virtual void UpdateButtons() = 0;
  virtual void PageButtonPressed(QAbstractButton* sender) = 0;

  // Runs `menu` (whose actions carry their commands' numbers as data) at
  // `screen_point` through the menu runner: false when nothing was chosen
  // or the page went away meanwhile, else the number chosen in `chosen`.
  bool RunMenu(QMenu* menu, const QPoint& screen_point, int* chosen);

  // Return opens the selection; a double click opens the item at |index|
  // (by default the selection, which the click has just made); Delete
  // removes it where the page allows.
  virtual void OpenSelection() = 0;
  virtual void OpenItem(int index) { OpenSelection(); }
  virtual bool CanDeleteByKey() const = 0;
  virtual void DeleteSelection() = 0;

  // Lays out the header, the grid and the placeholder (nothing before the
  // page is built).
  void Layout();

  // The grid's entries the viewport shows now, [*first, *last): false while
  // the list's layout waits or none of it shows.
  bool GetShownEntries(int* first, int* last) const;
  // The tiles on screen may have changed: told at once when the grid
  // scrolls or is resized, and once the list has laid out after
  // ScheduleShownUpdate (the page was shown, or filled or changed the
  // grid). A page tells the thumbnail cache what it shows.
  virtual void OnShownTilesChanged() {}
  void ScheduleShownUpdate();

  // The empty-list placeholder over the grid: `picture`, the text, and a
  // link on `link_button` (kNoThemeImage: no link), `offset` below the
  // middle. Replaces one shown before.
  void ShowEmptyTip(const ThemeImage& picture, const ThemeImage& link_button,
                    const ThemeImage& link_icon, const QString& link_text, const QString& text,
                    int offset);
  void DropEmptyTip();

  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const PageContext context_;
  const int item_width_;
  bool built_ = false;
  ScrollingListCtrl* list_ = nullptr;
  ExtensiveScrollView* scroll_view_ = nullptr;
  FlowContainerView* toolbar_ = nullptr;
  BitmapButton* back_button_ = nullptr;
  EmptyTipView* empty_tip_ = nullptr;
  PageMenuRunner menu_runner_;
  // Made with the grid.
  std::unique_ptr<ShownEntriesWatch> shown_watch_;

  base::WeakPtrFactory<GridPage> grid_weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(GridPage);
};

// A grid page whose context menu offers the commands of `Command`, the
// page's command enum: the page lists them and names them, and gets back
// only a command it offered in that menu.
template <typename Command>
class GridPageOf : public GridPage {
 public:
  void RunContextMenu(const QPoint& screen_point, bool on_item) override {
    const std::vector<Command> commands = MenuCommands(on_item);
    if (commands.empty()) return;
    QMenu menu(this);
    for (Command command : commands)
      menu.addAction(MenuText(command))->setData(static_cast<int>(command));
    int chosen = 0;
    if (!RunMenu(&menu, screen_point, &chosen)) return;
    for (Command command : commands) {
      if (static_cast<int>(command) != chosen) continue;
      ExecuteCommand(command);
      return;
    }
  }
  virtual void ExecuteCommand(Command command) = 0;

 protected:
  using GridPage::GridPage;

  // The menu's commands for a right click on an item or beside them (none:
  // no menu), and their texts.
  virtual std::vector<Command> MenuCommands(bool on_item) const = 0;
  virtual QString MenuText(Command command) const = 0;
};

#endif  // BRINDLE_GUI_ALBUMS_GRID_PAGE_H_
