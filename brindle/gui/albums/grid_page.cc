/*
 * Runs what the grid pages share: children are built late, placed on each layout, and mouse, key
 * and list events are turned into calls on the derived page. BuildChildren does its work once,
 * started from event(). Until then the list, scroll view and toolbar are null, so code that can
 * run earlier tests built_ or the pointer first. Layout follows the build and each resize, and the
 * toolbar's height decides where the grid starts. A selection change told by the list and a key
 * seen by the filter or the page both end in UpdateButtons.
 */
#include "brindle/gui/albums/grid_page.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include "base/logging.h"
#include "brindle/data/data_proxy.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/list/flow_container_view.h"
#include "brindle/gui/list/shown_entries_watch.h"
#include "brindle/gui/themes/page_styles.h"

GridPage::GridPage(const PageContext& context, int item_width)
    : context_(context), item_width_(item_width), menu_runner_(&RunPageMenu) {
  setFocusPolicy(Qt::StrongFocus);
}

GridPage::~GridPage() { DropEmptyTip(); }

void GridPage::BuildChildren() {
  if (built_) return;
  // Set before any child is made, so that an event reaching the page during the build finds it
  // true and cannot start a second one.
  built_ = true;
  back_button_ = MakeBackHomeButton(*context_.theme(), this, this);
  list_ = MakePageGrid(*context_.theme(), this, item_width_, this, this, &scroll_view_);
  shown_watch_ =
      std::make_unique<ShownEntriesWatch>(list_, scroll_view_, [this] { OnShownTilesChanged(); });
  BuildTitle();
  toolbar_ = new FlowContainerView(this);
  BuildContents();
  Layout();
  FillGrid();
}

void GridPage::AskFreshData() const {
  if (DataProxy* proxy = context().data().proxy()) proxy->RunWaitingSync();
}

void GridPage::Layout() {
  if (!built_) return;
  const int W = width();
  const int H = height();
  const GridHeaderStyle& style = HeaderStyle();
  back_button_->setGeometry(QRect(QPoint(0, 0), back_button_->sizeHint()));
  toolbar_->setGeometry(W - style.toolbar_offset, 0, style.toolbar_width, toolbar_->height());
  TitleView()->setGeometry(back_button_->width() + style.title_gap, style.title_top,
                           std::max(0, W - style.toolbar_width - style.title_slack),
                           style.title_height);
  // Laid out at its width first: its height is that of the rows it then has.
  toolbar_->Layout();
  toolbar_->resize(toolbar_->GetPreferredSize());
  // QRect::bottom() is the last row inside the rectangle: a toolbar at 0 with height 40 has its
  // bottom at 39, and the grid starts at 40.
  const int top = toolbar_->geometry().bottom() + 1;
  LayOutGrid(QRect(0, top, W, std::max(0, H - top)));
  // Over a plain page background the grid fills that colour itself, and
  // paints the part of the header band it covers, so that it is opaque and
  // scrolls by moving its pixels.
  QRgb background = 0;
  const bool plain = GetPlainPageFill(*context_.theme(), &background);
  list_->SetBackgroundColor(plain ? QColor::fromRgba(background) : QColor());
  const QRect band = GetPageHeaderBand(*context_.theme(), this) & scroll_view_->geometry();
  if (plain && !band.isEmpty()) {
    list_->SetBackdrop(this, band, [this](QPainter* painter) {
      PaintPageHeaderBand(*context_.theme(), painter, this);
    });
  } else {
    // Takes away a backdrop that an earlier layout may have set, since the same list passes here
    // again after each resize.
    list_->SetBackdrop(nullptr, QRect(), nullptr);
  }
  if (empty_tip_) empty_tip_->setGeometry(scroll_view_->geometry());
}

void GridPage::LayOutGrid(const QRect& area) { scroll_view_->SetBounds(area); }

bool GridPage::GetShownEntries(int* first, int* last) const {
  *first = *last = 0;
  return shown_watch_ && shown_watch_->GetShownEntries(first, last);
}

void GridPage::ScheduleShownUpdate() {
  if (shown_watch_) shown_watch_->Schedule();
}

void GridPage::ShowEmptyTip(const ThemeImage& picture, const ThemeImage& link_button,
                            const ThemeImage& link_icon, const QString& link_text,
                            const QString& text, int offset) {
  DropEmptyTip();
  // Over the grid (built: the placeholder follows the list's contents).
  const QRect bounds = scroll_view_->geometry();
  empty_tip_ = CreateEmptyTipView(*context_.theme(), this, bounds.x(), bounds.y(), bounds.width(),
                                  bounds.height(), picture, this, link_button, link_icon, link_text,
                                  text, offset, nullptr);
}

void GridPage::DropEmptyTip() {
  delete empty_tip_;
  empty_tip_ = nullptr;
}

bool GridPage::RunMenu(QMenu* menu, const QPoint& screen_point, int* chosen) {
  // A menu normally runs its own event loop, in which the page can be destroyed, so no member may
  // be touched after the runner returns. A result of 0 means nothing was chosen, hence a command
  // numbered 0 could not be run.
  base::WeakPtr<GridPage> alive = grid_weak_factory_.GetWeakPtr();
  *chosen = menu_runner_(menu, screen_point);
  return alive && *chosen;
}

void GridPage::ButtonPressed(QAbstractButton* sender) {
  if (sender == back_button_)
    context_.navigator()->NavigateTo(kHomePageId);
  else
    PageButtonPressed(sender);
}

void GridPage::OnSelectionChanged(ListCtrl* sender) {
  CHECK(sender == list_);
  UpdateButtons();
}

void GridPage::ShowContextMenu(int index, const QPoint& point) {
  RunContextMenu(list_->mapToGlobal(point), true);
}

bool GridPage::OnItemDoubleClicked(int index) {
  OpenItem(index);
  return true;
}

bool GridPage::event(QEvent* event) {
  // Built once the page is in a view tree (the navigator's host).
  if (IsPageBuildEvent(this, event, built_)) BuildChildren();
  // Comes after the build: when the Show itself triggers it, the watch exists only from here on,
  // and without one nothing is scheduled.
  if (event->type() == QEvent::Show) ScheduleShownUpdate();
  return QWidget::event(event);
}

void GridPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void GridPage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintPageBackground(*context_.theme(), &painter, this);
}

// Accepting the press keeps the matching release coming to this page; an ignored press would pass
// to the parent.
void GridPage::mousePressEvent(QMouseEvent* event) { event->accept(); }

void GridPage::mouseReleaseEvent(QMouseEvent* event) {
  // On a release, buttons() holds what is still down: letting go of the right button while the
  // left is held gives LeftButton, and no menu opens.
  if (event->button() == Qt::RightButton && event->buttons() == Qt::NoButton && list_)
    RunContextMenu(event->globalPosition().toPoint(), false);
}

void GridPage::keyPressEvent(QKeyEvent* event) {
  UpdateButtons();
  switch (event->key()) {
    case Qt::Key_Delete:
      if (!CanDeleteByKey()) break;
      DeleteSelection();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OpenSelection();
      event->accept();
      return;
    default: break;
  }
  // Reached also by a Delete the page does not allow; Qt then offers the key to the parent widget.
  event->ignore();
}

bool GridPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_view_ && event->type() == QEvent::KeyPress) {
    // The list has moved its selection by now.
    UpdateButtons();
    return false;
  }
  return QWidget::eventFilter(watched, event);
}
