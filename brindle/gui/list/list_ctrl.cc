#include "brindle/gui/list/list_ctrl.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolTip>

#include "base/logging.h"
#include "brindle/gui/paint_utils.h"

namespace {

// Room reserved when the first entry arrives.
const size_t kInitialCapacity = 1024;

// Makes room for |wanted| entries in |list|, at least doubling it when it
// must grow: entries added a few at a time (the photos an album receives
// one by one, ten thousand of them) then move the list a handful of times,
// not on every add.
template <class T>
void ReserveFor(std::vector<T>* list, size_t wanted) {
  if (wanted <= list->capacity()) return;
  list->reserve(std::max({wanted, list->capacity() * 2, kInitialCapacity}));
}

ListPointerEvent::Button PressButton(const QMouseEvent* event) {
  switch (event->buttons()) {
    case Qt::LeftButton: return ListPointerEvent::LEFT;
    case Qt::RightButton: return ListPointerEvent::RIGHT;
    case Qt::NoButton: return ListPointerEvent::NO_BUTTON;
    default: return ListPointerEvent::OTHER;
  }
}

ListPointerEvent::Button ReleaseButton(const QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) return ListPointerEvent::OTHER;
  switch (event->button()) {
    case Qt::LeftButton: return ListPointerEvent::LEFT;
    case Qt::RightButton: return ListPointerEvent::RIGHT;
    default: return ListPointerEvent::OTHER;
  }
}

ListPointerEvent ToPointerEvent(const QMouseEvent* event, ListPointerEvent::Button button) {
  ListPointerEvent result;
  result.button = button;
  result.shift = event->modifiers() & Qt::ShiftModifier;
  result.ctrl = event->modifiers() & Qt::ControlModifier;
  result.point = event->position().toPoint();
  return result;
}

}  // namespace

// --- ListCtrlListener ------------------------------------------------------------

void ListCtrlListener::WriteDragData(QMimeData* data) {
  // A listener that lets drags start must say what they carry.
  CHECK(false);
}

// --- ListCtrl --------------------------------------------------------------------

ListCtrl::ListCtrl(QWidget* parent)
    : ScrollContentsView(parent), layout_(new ListLayout()), selection_(this) {
  layout_->Installed(this);
  setFocusPolicy(Qt::StrongFocus);
  // Moves over the list's own area make the hot item cold.
  setMouseTracking(true);
}

ListCtrl::~ListCtrl() {
  std::vector<ListItem*> items;
  items.swap(child_items_);
  entries_.clear();
  shown_items_.clear();
  made_items_.clear();
  hot_item_ = nullptr;
  live_item_ = nullptr;
  for (ListItem* item : items) delete item;
  DeleteSpareItems();
  layout_->Uninstalled(this);
}

void ListCtrl::AdoptItem(ListItem* item) {
  if (item->parentWidget() != this) item->setParent(this);
  // Shown by UpdateShownItems once it is placed near the visible part.
  item->hide();
  item->shown_by_list_ = false;
  layout_->ViewAdded(this, item);
}

int ListCtrl::InsertEntry(ListItem* item, int before, bool separator) {
  const int count = GetItemCount();
  EntryData data;
  data.separator = separator;
  if (before >= count) {
    if (child_items_.empty()) {
      child_items_.reserve(kInitialCapacity);
      entries_.reserve(kInitialCapacity);
    }
    child_items_.push_back(item);
    entries_.push_back(data);
    before = count;
  } else {
    child_items_.insert(child_items_.begin() + before, item);
    entries_.insert(entries_.begin() + before, data);
    // The entries from `before` on moved one place down.
    selection_.OnEntryInserted(before);
    for (ListItem* made : made_items_) {
      if (made->entry_index_ >= before) ++made->entry_index_;
    }
  }
  AdoptItem(item);
  if (separator) layout_->AddSeparator(item);
  InvalidateLayout();
  return before;
}

int ListCtrl::InsertLazyEntries(int before, int count, const QSize& size, bool separator) {
  const bool valid = before >= 0 && count >= 0 && size.width() >= 0 && size.height() >= 0;
  CHECK(valid);
  if (!valid) return -1;
  const int total = GetItemCount();
  before = std::min(before, total);
  EntryData data;
  data.size = size;
  data.lazy = true;
  data.separator = separator;
  const size_t wanted = child_items_.size() + count;
  ReserveFor(&child_items_, wanted);
  ReserveFor(&entries_, wanted);
  child_items_.insert(child_items_.begin() + before, count, nullptr);
  entries_.insert(entries_.begin() + before, count, data);
  if (before < total && count > 0) {
    selection_.OnEntriesInserted(before, count);
    for (ListItem* made : made_items_) {
      if (made->entry_index_ >= before) made->entry_index_ += count;
    }
  }
  if (count > 0) InvalidateLayout();
  return before;
}

int ListCtrl::AddItem(ListItem* item) {
  CHECK(item);
  if (!item) return -1;
  return InsertEntry(item, GetItemCount(), false);
}

int ListCtrl::InsertItem(ListItem* item, int before) {
  CHECK(item);
  CHECK(before <= (int)child_items_.size());
  CHECK(before >= 0);
  if (!item || before < 0) return -1;
  return InsertEntry(item, before, false);
}

int ListCtrl::AddItems(const std::vector<ListItem*>& items) {
  const bool all_set = std::find(items.begin(), items.end(), nullptr) == items.end();
  CHECK(all_set);
  if (!all_set) return -1;
  const int first = GetItemCount();
  ReserveFor(&child_items_, child_items_.size() + items.size());
  ReserveFor(&entries_, entries_.size() + items.size());
  for (ListItem* item : items) {
    child_items_.push_back(item);
    entries_.push_back(EntryData());
    AdoptItem(item);
  }
  if (!items.empty()) InvalidateLayout();
  return first;
}

int ListCtrl::AddSeparator(ListItem* separator) {
  const bool separate = separator != nullptr;
  CHECK(separate);
  if (!separate) return -1;
  return InsertEntry(separator, GetItemCount(), true);
}

int ListCtrl::InsertSeparator(ListItem* separator, int before) {
  const bool separate = separator != nullptr;
  CHECK(separate);
  CHECK(before <= (int)child_items_.size());
  CHECK(before >= 0);
  if (!separate || before < 0) return -1;
  return InsertEntry(separator, before, true);
}

int ListCtrl::AddLazyItems(int count, const QSize& size) {
  return InsertLazyEntries(GetItemCount(), count, size, false);
}

int ListCtrl::InsertLazyItems(int before, int count, const QSize& size) {
  return InsertLazyEntries(before, count, size, false);
}

int ListCtrl::AddLazySeparator(const QSize& size) {
  return InsertLazyEntries(GetItemCount(), 1, size, true);
}

int ListCtrl::InsertLazySeparator(int before, const QSize& size) {
  return InsertLazyEntries(before, 1, size, true);
}

bool ListCtrl::IsLazyEntry(int index) const {
  return index >= 0 && index < GetItemCount() && entries_[index].lazy;
}

bool ListCtrl::DeleteEntry(int index) {
  CHECK(index < (int)child_items_.size());
  CHECK(index >= 0);
  if (index < 0 || index >= GetItemCount()) return false;
  ListItem* item = child_items_[index];
  child_items_.erase(child_items_.begin() + index);
  entries_.erase(entries_.begin() + index);
  selection_.OnEntryRemoved(index);
  made_items_.erase(std::remove(made_items_.begin(), made_items_.end(), item), made_items_.end());
  for (ListItem* made : made_items_) {
    if (made->entry_index_ > index) --made->entry_index_;
  }
  if (item) {
    layout_->ViewRemoved(this, item);
    auto shown = std::find(shown_items_.begin(), shown_items_.end(), item);
    if (shown != shown_items_.end()) shown_items_.erase(shown);
    // Whether it was entered as a separator or not, the set must not keep
    // the address of a deleted view.
    layout_->RemoveSeparator(item);
    if (hot_item_ == item) hot_item_ = nullptr;
    if (live_item_ == item) live_item_ = nullptr;
    delete item;
  }
  InvalidateLayout();
  return true;
}

bool ListCtrl::DeleteItem(int index) { return DeleteEntry(index); }

bool ListCtrl::DeleteSeparator(int index) { return DeleteEntry(index); }

int ListCtrl::DeleteEntries(const std::vector<ListItem*>& entries) {
  std::unordered_set<ListItem*> doomed(entries.begin(), entries.end());
  doomed.erase(nullptr);
  if (doomed.empty()) return 0;
  std::vector<bool> marked(child_items_.size(), false);
  for (size_t i = 0; i < child_items_.size(); ++i) marked[i] = doomed.count(child_items_[i]) != 0;
  return DeleteMarked(marked);
}

int ListCtrl::DeleteEntriesAt(const std::vector<int>& indices) {
  std::vector<bool> marked(child_items_.size(), false);
  bool any = false;
  for (int index : indices) {
    if (index < 0 || index >= GetItemCount()) continue;
    marked[index] = true;
    any = true;
  }
  return any ? DeleteMarked(marked) : 0;
}

int ListCtrl::DeleteMarked(const std::vector<bool>& doomed) {
  // Compact the list in one pass; the removed indexes, ascending, move the
  // selection from the back so that each still names the entry it did.
  std::vector<int> removed;
  std::vector<ListItem*> gone;
  size_t kept = 0;
  for (size_t i = 0; i < child_items_.size(); ++i) {
    ListItem* item = child_items_[i];
    if (doomed[i]) {
      removed.push_back(static_cast<int>(i));
      if (item) gone.push_back(item);
    } else {
      if (item && item->made_by_list_) item->entry_index_ = static_cast<int>(kept);
      entries_[kept] = entries_[i];
      child_items_[kept++] = item;
    }
  }
  if (removed.empty()) return 0;
  child_items_.resize(kept);
  entries_.resize(kept);
  for (auto index = removed.rbegin(); index != removed.rend(); ++index)
    selection_.OnEntryRemoved(*index);
  std::unordered_set<ListItem*> gone_set(gone.begin(), gone.end());
  auto is_gone = [&](ListItem* item) { return gone_set.count(item) != 0; };
  shown_items_.erase(std::remove_if(shown_items_.begin(), shown_items_.end(), is_gone),
                     shown_items_.end());
  made_items_.erase(std::remove_if(made_items_.begin(), made_items_.end(), is_gone),
                    made_items_.end());
  if (hot_item_ && is_gone(hot_item_)) hot_item_ = nullptr;
  if (live_item_ && is_gone(live_item_)) live_item_ = nullptr;
  for (ListItem* item : gone) {
    layout_->ViewRemoved(this, item);
    layout_->RemoveSeparator(item);
    delete item;
  }
  InvalidateLayout();
  return static_cast<int>(removed.size());
}

void ListCtrl::DeleteAllItems() {
  std::vector<ListItem*> items;
  items.swap(child_items_);
  entries_.clear();
  shown_items_.clear();
  made_items_.clear();
  selection_.Reset();
  hot_item_ = nullptr;
  live_item_ = nullptr;
  DeleteSpareItems();
  layout_->ClearSeparators();
  for (ListItem* item : items) {
    if (!item) continue;
    layout_->ViewRemoved(this, item);
    delete item;
  }
  InvalidateLayout();
}

ListItem* ListCtrl::GetItemAt(int index) const {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return child_items_[index];
}

int ListCtrl::IndexOfItem(const ListItem* item) const {
  if (!item) return -1;
  if (item->made_by_list_) {
    const int index = item->entry_index_;
    return index >= 0 && index < GetItemCount() && child_items_[index] == item ? index : -1;
  }
  auto it = std::find(child_items_.begin(), child_items_.end(), item);
  return it == child_items_.end() ? -1 : static_cast<int>(it - child_items_.begin());
}

QSize ListCtrl::GetLayoutChildSize(int index) const {
  if (entries_[index].lazy) return entries_[index].size;
  return child_items_[index]->sizeHint();
}

ListItem* ListCtrl::ReuseSpareItem(int index) {
  while (!spare_items_.empty()) {
    ListItem* item = spare_items_.back();
    spare_items_.pop_back();
    if (factory_->ReuseItem(item, index)) return item;
    delete item;
  }
  return nullptr;
}

void ListCtrl::DeleteSpareItems() {
  std::vector<ListItem*> spares;
  spares.swap(spare_items_);
  for (ListItem* item : spares) delete item;
}

ListItem* ListCtrl::MakeLazyItem(int index) {
  ListItem* item = ReuseSpareItem(index);
  const bool reused = item != nullptr;
  if (!item) item = factory_->CreateItem(index);
  if (!item) return nullptr;
  // The factory must leave the entries as they are.
  const bool unchanged = index < GetItemCount() && !child_items_[index];
  CHECK(unchanged);
  if (!unchanged) {
    delete item;
    return nullptr;
  }
  if (reused)
    layout_->ViewAdded(this, item);  // still a child of the list, as it was
  else
    AdoptItem(item);
  item->made_by_list_ = true;
  item->painted_by_list_ = factory_->PaintsItems();
  item->entry_index_ = index;
  item->setGeometry(layout_->geometry().RectAt(index));
  item->SetSelected(selection_.IsSelected(index));
  child_items_[index] = item;
  made_items_.push_back(item);
  return item;
}

void ListCtrl::ForgetMadeItem(ListItem* item) {
  made_items_.erase(std::remove(made_items_.begin(), made_items_.end(), item), made_items_.end());
  const int index = item->entry_index_;
  if (index >= 0 && index < GetItemCount() && child_items_[index] == item)
    child_items_[index] = nullptr;
  if (hot_item_ == item) hot_item_ = nullptr;
  if (live_item_ == item) HideLiveItem();
  layout_->ViewRemoved(this, item);
}

void ListCtrl::KeepSpareItem(ListItem* item) {
  ForgetMadeItem(item);
  item->entry_index_ = -1;
  item->SetHot(false);
  item->SetSelected(false);
  // Out of the list's bounds (a tile's size above and left of them), where
  // nothing paints it and no pointer reaches it; a widget stays as shown or
  // hidden as it was, so its reuse shows nothing new.
  item->move(-2 * item->width(), -2 * item->height());
  spare_items_.push_back(item);
}

void ListCtrl::DropLazyItem(ListItem* item) {
  ForgetMadeItem(item);
  delete item;
}

int ListCtrl::GetHotItemIndex() const {
  if (!hot_item_) return -1;
  if (hot_item_->made_by_list_) return hot_item_->entry_index_;
  auto it = std::find(child_items_.begin(), child_items_.end(), hot_item_);
  return it == child_items_.end() ? -1 : static_cast<int>(it - child_items_.begin());
}

int ListCtrl::ItemIndexAt(const QPoint& point) {
  FlushLayout();
  const ListGeometry& geometry = layout_->geometry();
  if (!layout_dirty_ && geometry.entry_count() == GetItemCount()) return geometry.EntryAt(point);
  // No layout could run (no room yet): ask the entries themselves.
  for (int i = 0; i < GetItemCount(); ++i) {
    if (child_items_[i] && child_items_[i]->geometry().contains(point)) return i;
  }
  return -1;
}

QRect ListCtrl::GetItemBounds(int index) {
  FlushLayout();
  if (index < 0 || index >= GetItemCount()) return QRect();
  const ListGeometry& geometry = layout_->geometry();
  if (!layout_dirty_ && geometry.entry_count() == GetItemCount()) return geometry.RectAt(index);
  ListItem* item = child_items_[index];
  return item ? item->geometry() : QRect();
}

void ListCtrl::SelectAll() { selection_.SelectAll(); }

void ListCtrl::ClearSelection() { selection_.Clear(); }

void ListCtrl::SetItemSelected(int index, bool selected) {
  setFocus(Qt::OtherFocusReason);
  selection_.SetSelected(index, selected);
}

void ListCtrl::SetHotItem(ListItem* item) {
  if (item != hot_item_) {
    ListItem* old = hot_item_;
    hot_item_ = item;
    if (old && old->IsHot()) old->SetHot(false);
  }
  if (item && item->painted_by_list_ && item == hot_item_) ShowLiveItem(item);
}

void ListCtrl::CoolHotItem() {
  ListItem* item = hot_item_;
  hot_item_ = nullptr;
  if (item) item->SetHot(false);
}

void ListCtrl::ShowLiveItem(ListItem* item) {
  // Only the widget of an entry, at its place.
  if (IndexOfItem(item) < 0) return;
  if (item != live_item_) HideLiveItem();
  live_item_ = item;
  if (!item->isHidden()) return;
  item->raise();
  item->show();
}

void ListCtrl::HideLiveItem() {
  ListItem* item = live_item_;
  live_item_ = nullptr;
  // The toolkit repaints the list under it, which paints the tile there.
  if (item && !item->isHidden() && !item->keeps_widget_shown_) item->hide();
}

void ListCtrl::SetBackgroundColor(const QColor& color) {
  if (color == background_color_) return;
  background_color_ = color;
  backdrop_picture_ = QPixmap();
  setAttribute(Qt::WA_OpaquePaintEvent, color.isValid() && color.alpha() == 255);
  update();
}

void ListCtrl::SetBackdrop(const QWidget* owner, const QRect& area,
                           std::function<void(QPainter*)> paint) {
  if (!owner || area.isEmpty() || !paint) {
    owner = nullptr;
    paint = nullptr;
  }
  const bool changed = owner != backdrop_owner_ || (owner && area != backdrop_area_);
  const QRect old_rect = GetBackdropRect();
  backdrop_owner_ = owner;
  backdrop_area_ = owner ? area : QRect();
  paint_backdrop_ = std::move(paint);
  backdrop_picture_ = QPixmap();
  if (!changed) return;
  update(old_rect);
  update(GetBackdropRect());
}

QRect ListCtrl::GetBackdropRect() const {
  if (!backdrop_owner_ || !backdrop_owner_->isAncestorOf(this)) return QRect();
  return backdrop_area_.translated(-mapTo(backdrop_owner_, QPoint(0, 0)));
}

void ListCtrl::SetItemWidth(int item_width) {
  layout_->set_item_width(item_width);
  InvalidateLayout();
}

void ListCtrl::SetTopMargin(int top_margin) {
  layout_->set_top_margin(top_margin);
  InvalidateLayout();
}

void ListCtrl::SetColumnSpacing(int column_spacing) {
  layout_->set_column_spacing(column_spacing);
  InvalidateLayout();
}

int ListCtrl::GetColumnCount() const {
  return layout_->GetColumnCount(const_cast<ListCtrl*>(this), nullptr);
}

void ListCtrl::EnsureItemVisible(int index) {}

void ListCtrl::InvalidateLayout() {
  layout_dirty_ = true;
  if (layout_posted_) return;
  layout_posted_ = true;
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void ListCtrl::FlushLayout() {
  if (layout_dirty_) DoPendingLayout();
}

void ListCtrl::DoPendingLayout() {
  const int old_height = layout_->content_height();
  ExtensiveScrollView* view = scroll_view();
  if (view && view->GetContents() == this) view->Layout();
  // The scroll view lays nothing out while it has no room.
  if (layout_dirty_) Layout();
  if (layout_->content_height() != old_height) updateGeometry();
}

void ListCtrl::Layout() {
  if (layout_dirty_ || width() != laid_out_width_) {
    layout_dirty_ = false;
    laid_out_width_ = width();
    layout_->Layout(this);
    // Painted tiles may have moved; shown widgets repaint where they went.
    if (PaintsMadeItems()) update();
  }
  // A list sizing itself shows its items once it has its final size.
  if (!in_self_resize_) UpdateShownItems();
}

QSize ListCtrl::GetPreferredSize() const {
  return layout_->GetPreferredSize(const_cast<ListCtrl*>(this));
}

QRect ListCtrl::GetUnclippedRect() const {
  QRect visible = rect();
  QPoint offset(0, 0);  // this list's origin in `widget`'s coordinates
  const QWidget* widget = this;
  while (!widget->isWindow() && widget->parentWidget()) {
    offset += widget->pos();
    widget = widget->parentWidget();
    visible &= QRect(-offset, widget->size());
  }
  if (widget->isWindow()) {
    if (QScreen* screen = widget->screen()) {
      const QRect area = screen->geometry().translated(-widget->geometry().topLeft());
      visible &= area.translated(-offset);
    }
  }
  return visible;
}

void ListCtrl::UpdateShownItems() {
  // Showing and hiding items sends events (an item under the pointer turns
  // hot) whose handlers may move the list; such a nested request runs once
  // the current pass is over.
  if (updating_shown_items_) {
    update_shown_items_again_ = true;
    return;
  }
  updating_shown_items_ = true;
  for (int pass = 0; pass < 3; ++pass) {
    update_shown_items_again_ = false;
    UpdateShownItemsPass();
    if (!update_shown_items_again_) break;
  }
  updating_shown_items_ = false;
}

void ListCtrl::UpdateShownItemsPass() {
  const ListGeometry& geometry = layout_->geometry();
  // Until the layout has seen every entry, wait for it.
  if (geometry.entry_count() != GetItemCount()) return;
  int first = 0;
  int last = 0;
  // Lazy widgets already made stay while within two pages, so that
  // scrolling back and forth does not make them again and again.
  int keep_first = 0;
  int keep_last = 0;
  const QRect visible = GetUnclippedRect();
  if (!visible.isEmpty()) {
    // A page above and below is kept ready, so that scrolling shows
    // items that are already placed.
    const int margin = visible.height();
    geometry.EntriesInBand(visible.top() - margin, visible.bottom() + 1 + margin, &first, &last);
    geometry.EntriesInBand(visible.top() - 2 * margin, visible.bottom() + 1 + 2 * margin,
                           &keep_first, &keep_last);
  }
  ++shown_generation_;
  for (int i = first; i < last; ++i) {
    if (child_items_[i]) child_items_[i]->shown_generation_ = shown_generation_;
  }
  for (ListItem* made : made_items_) {
    if (made->entry_index_ >= keep_first && made->entry_index_ < keep_last)
      made->shown_generation_ = shown_generation_;
  }
  // Far away now: handed-in items hide, lazy ones go (kept for reuse, up
  // to as many as the band around the view holds, when the factory reuses
  // widgets).
  std::vector<ListItem*> dropped;
  for (ListItem* item : shown_items_) {
    if (item->shown_generation_ == shown_generation_) continue;
    if (item->made_by_list_) {
      dropped.push_back(item);
    } else {
      item->shown_by_list_ = false;
      item->hide();
    }
  }
  const size_t spare_room =
      factory_ && factory_->CanReuseItems() ? static_cast<size_t>(last - first) : 0;
  for (ListItem* item : dropped) {
    if (spare_items_.size() < spare_room) {
      KeepSpareItem(item);
    } else {
      item->shown_by_list_ = false;
      DropLazyItem(item);
    }
  }
  shown_items_.clear();
  shown_first_ = first;
  shown_last_ = last;
  // Where tiles the list paints were made now (they appear with the list's
  // next paint there).
  QRect made_area;
  for (int i = first; i < last; ++i) {
    ListItem* item = child_items_[i];
    if (!item && entries_[i].lazy && factory_) {
      item = MakeLazyItem(i);
      if (item && item->painted_by_list_) made_area |= item->geometry();
    }
    if (!item) continue;
    if (!item->shown_by_list_) {
      item->shown_by_list_ = true;
      // Items do not overlap, so their stacking order is free: the shown
      // ones go on top, where the toolkit's searches for the child under
      // the pointer and for covering siblings look first. A tile the list
      // paints stays hidden, unless it keeps its widget shown.
      if (!item->painted_by_list_ || item->keeps_widget_shown_) {
        item->raise();
        item->show();
      }
    }
    shown_items_.push_back(item);
  }
  made_area &= visible;
  if (!made_area.isEmpty()) update(made_area);
  // The lazy widgets kept outside the band stay shown.
  for (ListItem* made : made_items_) {
    if (made->entry_index_ < first || made->entry_index_ >= last) shown_items_.push_back(made);
  }
}

bool ListCtrl::ShownItemSizeChanged() const {
  const int last = std::min(shown_last_, GetItemCount());
  for (int i = std::max(shown_first_, 0); i < last; ++i) {
    ListItem* item = child_items_[i];
    if (item && !entries_[i].lazy && layout_->PreferredSizeChanged(i, item)) return true;
  }
  return false;
}

void ListCtrl::StartDrag(QMimeData* data, const QPixmap& image, const QPoint& hot_spot) {
  // The toolkit deletes the drag object when the drag is over.
  QDrag* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(image);
  drag->setHotSpot(hot_spot);
  drag->exec(Qt::MoveAction);
}

bool ListCtrl::OnMouseDragged(const QPoint& point) {
  if (selection().empty() || !listener_ || !listener_->CanDrag()) return false;
  const QPoint delta = point - press_point_;
  const int threshold = QApplication::startDragDistance();
  if (std::abs(delta.x()) <= threshold && std::abs(delta.y()) <= threshold) return true;
  ListItem* item = GetItemAt(ItemIndexAt(press_point_));
  if (!item) return false;
  QPixmap image(item->size());
  image.fill(Qt::transparent);
  item->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QMimeData* data = new QMimeData();
  listener_->WriteDragData(data);
  // The drag takes the rest of this press.
  press_handled_ = false;
  StartDrag(data, image, press_point_ - item->pos());
  return true;
}

void ListCtrl::HandlePress(QMouseEvent* event, bool double_click) {
  ListPointerEvent press = ToPointerEvent(event, PressButton(event));
  press.double_click = double_click;
  if (press.button != ListPointerEvent::LEFT && press.button != ListPointerEvent::RIGHT) {
    press_handled_ = false;
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  press_point_ = press.point;
  press.index = ItemIndexAt(press.point);
  press_handled_ = selection_.OnPress(press);
  event->setAccepted(press_handled_);
}

void ListCtrl::mousePressEvent(QMouseEvent* event) { HandlePress(event, false); }

void ListCtrl::mouseDoubleClickEvent(QMouseEvent* event) { HandlePress(event, true); }

void ListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (!press_handled_) {
    event->ignore();
    return;
  }
  ListPointerEvent release = ToPointerEvent(event, ReleaseButton(event));
  if (event->buttons() == Qt::NoButton) press_handled_ = false;
  release.index = ItemIndexAt(release.point);
  selection_.OnRelease(release);
  event->accept();
}

void ListCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->buttons() != Qt::NoButton) {
    event->setAccepted(press_handled_ && OnMouseDragged(point));
    return;
  }
  const int index = ItemIndexAt(point);
  ListItem* item = index >= 0 ? child_items_[index] : nullptr;
  if (item && item->painted_by_list_) {
    // Over a tile the list paints: it turns hot and is shown over its
    // place, where the pointer then is on the tile's widget.
    if (!item->IsHot())
      item->SetHot(true);
    else
      SetHotItem(item);
  } else if (hot_item_ && index < 0) {
    // Over the list's own area, not over an item.
    CoolHotItem();
  }
  if (live_item_ && !live_item_->IsHot()) HideLiveItem();
  event->ignore();
}

void ListCtrl::leaveEvent(QEvent* event) {
  ScrollContentsView::leaveEvent(event);
  // The pointer left the list and its children: a painted hot tile whose
  // widget is not under the pointer (the list scrolled under it) hears no
  // leave of its own.
  if (hot_item_ && hot_item_->painted_by_list_) CoolHotItem();
}

void ListCtrl::paintEvent(QPaintEvent* event) {
  const bool tiles = PaintsMadeItems();
  if (!tiles && !background_color_.isValid()) return;
  const QRegion& region = event->region();
  QPainter painter(this);
  if (background_color_.isValid()) {
    const QBrush brush(background_color_);
    for (const QRect& rect : region) FillInBands(&painter, rect, brush);
    const QRect backdrop = GetBackdropRect();
    if (region.intersects(backdrop)) {
      const qreal ratio = devicePixelRatioF();
      if (backdrop_picture_.isNull() || backdrop_picture_.devicePixelRatio() != ratio) {
        backdrop_picture_ = QPixmap(backdrop.size() * ratio);
        backdrop_picture_.setDevicePixelRatio(ratio);
        backdrop_picture_.fill(background_color_);
        QPainter picture(&backdrop_picture_);
        picture.translate(-backdrop_area_.topLeft());
        paint_backdrop_(&picture);
      }
      painter.drawPixmap(backdrop.topLeft(), backdrop_picture_);
    }
  }
  if (!tiles) return;
  // Each tile is clipped to the part of it the repaint reaches (a scroll
  // repaints the band that comes into view), so that it can leave out what
  // lies elsewhere (PaintedBounds).
  for (ListItem* item : made_items_) {
    // The shown one paints itself.
    if (!item->painted_by_list_ || !item->isHidden()) continue;
    const QRect bounds = item->geometry();
    if (!region.intersects(bounds)) continue;
    const QRect reached = (region & bounds).boundingRect();
    painter.save();
    painter.setClipRect(reached, Qt::IntersectClip);
    painter.translate(bounds.topLeft());
    item->PaintTile(&painter);
    painter.restore();
  }
}

void ListCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: selection_.OnArrowKey(-1); break;
    case Qt::Key_Right: selection_.OnArrowKey(1); break;
    case Qt::Key_Up: selection_.OnArrowKey(-GetColumnCount()); break;
    case Qt::Key_Down: selection_.OnArrowKey(GetColumnCount()); break;
    case Qt::Key_A:
      if (event->modifiers() & Qt::ControlModifier) selection_.OnSelectAllKey();
      break;
    default: break;
  }
  // Every key goes on to the parent as well.
  event->ignore();
}

bool ListCtrl::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    // Entries were added or removed (our own request), or the toolkit
    // passes on a child's request. Children ask when they are shown or
    // hidden, which the list does while scrolling, and when their
    // preferred size changes; only hidden-to-visible ones can ask, so
    // looking at the shown items tells whether a layout is due.
    const bool requested = layout_posted_;
    layout_posted_ = false;
    if (requested || layout_dirty_ || ShownItemSizeChanged()) {
      layout_dirty_ = true;
      DoPendingLayout();
    }
    return true;
  }
  if (event->type() == QEvent::ToolTip) {
    // Over a tile the list paints whose widget is not shown (the list
    // scrolled under a still pointer): the tile's tooltip.
    QHelpEvent* help = static_cast<QHelpEvent*>(event);
    ListItem* item = GetItemAt(ItemIndexAt(help->pos()));
    if (item && item->painted_by_list_ && !item->toolTip().isEmpty()) {
      QToolTip::showText(help->globalPos(), item->toolTip(), this, item->geometry());
      return true;
    }
  }
  return ScrollContentsView::event(event);
}

void ListCtrl::resizeEvent(QResizeEvent* event) {
  if (!in_self_resize_) Layout();
}

void ListCtrl::moveEvent(QMoveEvent* event) {
  // The toolkit moved the backdrop's pixels along with the list's.
  if (background_color_.isValid()) {
    const QRect backdrop = GetBackdropRect() & GetUnclippedRect();
    if (!backdrop.isEmpty()) update(backdrop);
  }
  UpdateShownItems();
}

void ListCtrl::showEvent(QShowEvent* event) { UpdateShownItems(); }

// --- ListSelectionDelegate -------------------------------------------------------

void ListCtrl::SetEntrySelected(int index, bool selected) {
  // A lazy entry without a widget takes its flag from the selection when
  // it is made.
  if (ListItem* item = child_items_[index]) item->SetSelected(selected);
}

void ListCtrl::NotifySelectionChanged() {
  if (listener_) listener_->OnSelectionChanged(this);
}

void ListCtrl::NotifyItemPressed(int index, const QPoint& point) {
  if (listener_) listener_->OnItemPressed(index, point);
}

void ListCtrl::NotifyItemRightPressed(int index, const QPoint& point) {
  if (listener_) listener_->OnItemRightPressed(index, point);
}

void ListCtrl::NotifyShowContextMenu(int index, const QPoint& point) {
  if (listener_) listener_->ShowContextMenu(index, point);
}

void ListCtrl::NotifyItemClicked(int index, const QPoint& point) {
  if (listener_) listener_->OnItemClicked(index, point);
}

bool ListCtrl::NotifyItemDoubleClicked(int index) {
  return listener_ && listener_->OnItemDoubleClicked(index);
}

// --- ScrollingListCtrl -----------------------------------------------------------

ScrollingListCtrl::ScrollingListCtrl(QWidget* parent) : ListCtrl(parent) {}

ScrollingListCtrl::~ScrollingListCtrl() {}

void ScrollingListCtrl::Layout() {
  QWidget* parent = parentWidget();
  if (!parent) {
    ListCtrl::Layout();
    return;
  }
  const bool was_in_self_resize = in_self_resize_;
  in_self_resize_ = true;
  if (width() != parent->width()) resize(parent->width(), height());
  ListCtrl::Layout();
  const QSize preferred = GetPreferredSize();
  if (size() != preferred) resize(preferred);
  in_self_resize_ = was_in_self_resize;
  UpdateShownItems();
}

void ScrollingListCtrl::EnsureItemVisible(int index) {
  const QRect bounds = GetItemBounds(index);
  if (index < 0 || index >= GetItemCount()) return;
  // Up to the scroll view's viewport, which scrolls the rectangle into view.
  QRect rect = bounds;
  for (QWidget* widget = this; widget && !widget->isWindow(); widget = widget->parentWidget()) {
    rect.translate(widget->pos());
    if (ScrollViewport* viewport = qobject_cast<ScrollViewport*>(widget->parentWidget())) {
      viewport->ScrollRectToVisible(rect);
      return;
    }
  }
}

bool ScrollingListCtrl::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    const bool result = ListCtrl::event(event);
    if (parentWidget()) Layout();
    return result;
  }
  return ListCtrl::event(event);
}
