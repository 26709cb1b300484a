/*
 * Connects a tree of items to Qt: it sizes the view to the tree, paints it from the root, and
 * turns mouse and drag events into item clicks, hot marks and delegate calls. Positions are
 * resolved by GetItemAt before an item or the delegate hears of them. The view owns one factory,
 * which leads to the items through its root. The scroll view keeps the delegate and sets it again
 * on each factory given to it, so the delegate outlasts a change of factory.
 */
#include "brindle/gui/controls/tree/tree_view.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/tree/tree_view_delegate.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"

// --- TreeView --------------------------------------------------------------------

TreeView::TreeView(BrindleThemeProvider& theme, TreeScrollView* scroll_view)
    : ScrollContentsView(nullptr), theme_(theme), tree_scroll_view_(scroll_view) {
  // Without tracking, Qt sends move events only while a button is down, and rows would get no
  // hover mark.
  setMouseTracking(true);
  setAcceptDrops(true);
  factory_ = new TreeViewFactory(theme_);
  factory_->SetView(this);
  ApplyTheme();
  if (scroll_view) scroll_view->SetContents(this);
}

TreeView::~TreeView() {
  // factory_ is cleared before the delete, so a call back into the view while the factory goes
  // away finds null and returns early.
  TreeViewFactory* factory = factory_;
  factory_ = nullptr;
  delete factory;
}

void TreeView::ApplyTheme() {
  factory_->SetFont(theme_.GetDefaultFont());
  factory_->SetExpanderImage(*theme_.GetImage(kTreeExpander));
  factory_->SetCheckImage(*theme_.GetImage(kTreeCheckBox));
}

void TreeView::SetFactory(TreeViewFactory* factory) {
  if (!factory || factory == factory_) return;
  // The new factory is in place before the old one is deleted, so factory_ does not point to a
  // deleted object. ApplyTheme then overwrites a font, expander image or check image set on the
  // new factory beforehand.
  TreeViewFactory* old = factory_;
  factory_ = factory;
  delete old;
  factory_->SetView(this);
  ApplyTheme();
  Relayout();
}

QSize TreeView::GetPreferredSize() const {
  if (!factory_) return QSize(0, 0);
  return QSize(factory_->GetWidth(), factory_->GetHeight());
}

void TreeView::Relayout() {
  if (!factory_) return;
  ExtensiveScrollBar* bar = tree_scroll_view_ ? tree_scroll_view_->vertical_scroll_bar() : nullptr;
  // The position is read before SetBounds and put back afterwards, so that a change of size keeps
  // the user's place. The bar is tested again because the new size may have shown or hidden it; a
  // bar that was hidden before starts from 0.
  const int position =
      bar && tree_scroll_view_->IsVerticalScrollBarShown() ? bar->GetPosition() : 0;
  SetBounds(QRect(0, 0, factory_->GetWidth(), factory_->GetHeight()));
  if (bar && tree_scroll_view_->IsVerticalScrollBarShown()) bar->ScrollToPosition(position);
  if (tree_scroll_view_) {
    tree_scroll_view_->Layout();
    tree_scroll_view_->update();
  }
  update();
}

void TreeView::Repaint() { update(); }

TreeViewItem* TreeView::GetItemAt(const QPoint& point, int* part) const {
  if (!factory_ || !factory_->root()) return nullptr;
  int hit = 0;
  TreeViewItem* item = factory_->root()->GetItemAt(point.x(), point.y(), &hit, 0);
  // The root's own (empty) row is no item.
  if (item == factory_->root()) item = nullptr;
  if (part) *part = item ? hit : 0;
  return item;
}

// The item acts first, then the delegate hears of the click, so OnClick must not delete the item.
// Qt sends a double click as a press followed by a double-click event, so the delegate is told
// twice. Without an item the event is ignored and Qt offers it to the parent widget.
void TreeView::HandlePress(QMouseEvent* event, bool double_click) {
  int part = 0;
  TreeViewItem* item = GetItemAt(event->position().toPoint(), &part);
  if (!item) {
    event->ignore();
    return;
  }
  item->OnClick(part, event->button() == Qt::RightButton, double_click);
  if (factory_ && factory_->Delegate()) factory_->Delegate()->OnItemClicked(item, part);
  event->accept();
}

void TreeView::mousePressEvent(QMouseEvent* event) { HandlePress(event, false); }

void TreeView::mouseDoubleClickEvent(QMouseEvent* event) { HandlePress(event, true); }

void TreeView::mouseReleaseEvent(QMouseEvent* event) {
  // On release, buttons() holds the buttons still down. Letting go of the right button while the
  // left is held therefore opens no menu.
  if (event->button() != Qt::RightButton || event->buttons() != Qt::NoButton) return;
  const QPoint point = event->position().toPoint();
  TreeViewItem* item = GetItemAt(point, nullptr);
  if (item && factory_ && factory_->Delegate()) factory_->Delegate()->OnContextMenu(item, point);
}

void TreeView::mouseMoveEvent(QMouseEvent* event) {
  int part = 0;
  TreeViewItem* item = GetItemAt(event->position().toPoint(), &part);
  if (item && factory_) factory_->SetHotItem(item, part);
}

void TreeView::leaveEvent(QEvent* event) {
  if (factory_) factory_->SetHotItem(nullptr, 0);
  ScrollContentsView::leaveEvent(event);
}

bool TreeView::CanDrop(const QMimeData* data) {
  return factory_ && factory_->Delegate() && factory_->Delegate()->CanDrop(data);
}

int TreeView::OnDragUpdated(QDropEvent* event) {
  int part = 0;
  TreeViewItem* item = GetItemAt(event->position().toPoint(), &part);
  if (!item || !factory_) return 0;
  factory_->SetHotItem(item, part);
  return factory_->Delegate() ? factory_->Delegate()->OnDragUpdated(item, event) : 0;
}

void TreeView::OnDragExited() {
  if (factory_) factory_->SetHotItem(nullptr, 0);
}

int TreeView::OnPerformDrop(QDropEvent* event) {
  int part = 0;
  TreeViewItem* item = GetItemAt(event->position().toPoint(), &part);
  if (!item || !factory_) return 0;
  factory_->SetHotItem(item, part);
  return factory_->Delegate() ? factory_->Delegate()->OnPerformDrop(item, event) : 0;
}

void TreeView::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends no move events for a drag whose enter event was ignored, so a refusal here ends the
  // matter for this view.
  if (CanDrop(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TreeView::dragMoveEvent(QDragMoveEvent* event) {
  const int action = OnDragUpdated(event);
  if (action) {
    // The delegate's answer is cast directly, so it must be a Qt::DropAction value. accept() keeps
    // the action set here, whereas acceptProposedAction() would put the proposed one back.
    event->setDropAction(static_cast<Qt::DropAction>(action));
    event->accept();
  } else {
    event->ignore();
  }
}

void TreeView::dragLeaveEvent(QDragLeaveEvent* event) {
  OnDragExited();
  event->accept();
}

void TreeView::dropEvent(QDropEvent* event) {
  const int action = OnPerformDrop(event);
  if (action) {
    event->setDropAction(static_cast<Qt::DropAction>(action));
    event->accept();
  } else {
    event->ignore();
  }
}

void TreeView::paintEvent(QPaintEvent* event) {
  if (!factory_ || !factory_->root()) return;
  QPainter canvas(this);
  factory_->root()->PaintSubtree(&canvas, 0, 0, width(), event->rect());
}

// --- TreeScrollView ----------------------------------------------------------------

TreeScrollView::TreeScrollView(BrindleThemeProvider& theme, TreeViewDelegate* delegate,
                               QWidget* parent)
    : ExtensiveScrollView(new ExtensiveScrollBar(theme, true), new ExtensiveScrollBar(theme, false),
                          nullptr, parent),
      tree_view_(nullptr),
      delegate_(delegate) {
  SetScrollBarsAllowed(false, true);
  vertical_scroll_bar()->SetSkin(kSlimScrollSkin);
  // The TreeView constructor passes itself to SetContents, which is why the base class got null
  // contents. tree_view_ stays null until that constructor returns, so code it reaches must not
  // use factory() or model-like accessors of this class.
  tree_view_ = new TreeView(theme, this);
  // The tree made here hears the delegate as well as any later factory.
  tree_view_->factory()->SetDelegate(delegate_);
}

TreeScrollView::~TreeScrollView() {}

void TreeScrollView::SetDelegate(TreeViewDelegate* delegate) {
  delegate_ = delegate;
  if (tree_view_->factory()) tree_view_->factory()->SetDelegate(delegate);
}

// The delegate is set after the tree view has adopted the factory, so the Relayout during adoption
// runs before the factory has it.
void TreeScrollView::SetFactory(TreeViewFactory* factory) {
  if (!factory) return;
  tree_view_->SetFactory(factory);
  factory->SetDelegate(delegate_);
}

TreeViewItem* TreeScrollView::AddItem(TreeViewItem* parent, const QString& text, int icon_id,
                                      bool has_check_box, bool collapsed) {
  if (!parent) parent = GetRoot();
  if (!parent) return nullptr;
  return parent->AddChild(text, icon_id, has_check_box, collapsed);
}

void TreeScrollView::RemoveItem(TreeViewItem* item) {
  // The root has no parent item, so it cannot be removed this way.
  if (!item || !item->parent_item()) return;
  item->parent_item()->RemoveChild(item);
}

void TreeScrollView::ClearSelection() {
  if (!factory()) return;
  factory()->ClearSelection();
  factory()->Invalidate();
}

TreeViewItem* TreeScrollView::GetRoot() const { return factory() ? factory()->root() : nullptr; }

QSize TreeScrollView::GetPreferredSize() const { return tree_view_->GetPreferredSize(); }
