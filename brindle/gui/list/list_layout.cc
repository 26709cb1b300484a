/*
 * Turns a host's children into sizes and separator flags, lets ListGeometry work out the
 * rectangles, then moves the widgets there. Layout has two sources: a host that implements
 * ListLayoutChildren supplies the entries itself, while a plain host gives its child widgets. Both
 * paths fill entries_ before ComputeGeometry and apply the rectangles after it, so rectangle i
 * belongs to entry i. Later queries about heights and changed sizes answer from what the last
 * layout left behind.
 */
#include "brindle/gui/list/list_layout.h"

#include <QWidget>

#include "base/logging.h"

ListLayout::ListLayout() {}

ListLayout::ListLayout(int top_margin, int row_spacing, int column_spacing)
    : top_margin_(top_margin), row_spacing_(row_spacing), column_spacing_(column_spacing) {}

ListLayout::~ListLayout() {}

void ListLayout::Installed(QWidget* host) {
  CHECK(!host_);
  host_ = host;
}

void ListLayout::Uninstalled(QWidget* host) {
  CHECK(host_ == host);
  host_ = nullptr;
}

std::vector<QWidget*> ListLayout::Children(QWidget* host) const {
  // A plain host: its child widgets in the order they were added; those
  // hidden on purpose take no room (a child not shown yet does: it appears
  // with its host).
  std::vector<QWidget*> children;
  for (QObject* object : host->children()) {
    QWidget* child = qobject_cast<QWidget*>(object);
    // A dialog or popup parented to the host is a window of its own, placed in screen coordinates,
    // so it gets no cell.
    if (!child || child->isWindow()) continue;
    if (child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
    children.push_back(child);
  }
  return children;
}

void ListLayout::ComputeGeometry(QWidget* host) {
  ListGeometry::Params params;
  params.width = host->width();
  params.item_width = item_width_;
  params.column_spacing = column_spacing_;
  params.top_margin = top_margin_;
  params.row_spacing = row_spacing_;
  geometry_.Compute(params, entries_);
  content_height_ = geometry_.content_height();
}

void ListLayout::LayOutEntries(QWidget* host, const ListLayoutChildren* list) {
  const int count = list->GetLayoutChildCount();
  entries_.resize(count);
  const bool grid = item_width_ > 0;
  for (int i = 0; i < count; ++i) {
    entries_[i].size = list->GetLayoutChildSize(i);
    // Written in flow mode too, as false, because entries_ is reused and may hold flags from an
    // earlier grid layout.
    entries_[i].separator = grid && list->IsLayoutChildSeparator(i);
  }
  ComputeGeometry(host);
  const std::vector<QRect>& rects = geometry_.rects();
  for (int i = 0; i < count; ++i) {
    QWidget* child = list->GetLayoutChildAt(i);
    // Rectangles are matched by position: an entry without a widget is skipped here, yet its
    // neighbours do not close up.
    if (child && child->geometry() != rects[i]) child->setGeometry(rects[i]);
  }
}

void ListLayout::Layout(QWidget* host) {
  // With nothing installed, a null host passes this check, hence the separate test below.
  CHECK(host == host_);
  if (!host) return;
  if (const ListLayoutChildren* list = dynamic_cast<const ListLayoutChildren*>(host)) {
    LayOutEntries(host, list);
    return;
  }
  const std::vector<QWidget*> children = Children(host);
  entries_.resize(children.size());
  const bool grid = item_width_ > 0;
  for (size_t i = 0; i < children.size(); ++i) {
    entries_[i].size = children[i]->sizeHint();
    entries_[i].separator = grid && IsSeparator(children[i]);
  }
  ComputeGeometry(host);
  const std::vector<QRect>& rects = geometry_.rects();
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i]->geometry() != rects[i]) children[i]->setGeometry(rects[i]);
  }
}

bool ListLayout::PreferredSizeChanged(int index, const QWidget* child) const {
  // An entry the last layout did not cover counts as changed.
  if (index < 0 || index >= static_cast<int>(entries_.size())) return true;
  return entries_[index].size != child->sizeHint();
}

// The height is 0 before the first layout, and a new margin or item width shows in it only after
// the next Layout.
QSize ListLayout::GetPreferredSize(QWidget* host) const {
  return QSize(host ? host->width() : 0, content_height_);
}

int ListLayout::GetPreferredHeightForWidth(QWidget* host, int width) const {
  return content_height_;
}

void ListLayout::ViewAdded(QWidget* host, QWidget* view) { CHECK(host == host_); }

void ListLayout::ViewRemoved(QWidget* host, QWidget* view) { CHECK(host == host_); }

int ListLayout::GetColumnCount(QWidget* host, int* gap) const {
  CHECK(item_width_ > 0);
  return ListGeometry::GetColumnCount(host ? host->width() : 0, item_width_, column_spacing_, gap);
}

// The set holds bare pointers, and ViewRemoved does not touch it. Take a widget out before
// deleting it, or a later widget at the same address would count as a separator.
void ListLayout::AddSeparator(QWidget* view) { separators_.insert(view); }

void ListLayout::RemoveSeparator(QWidget* view) { separators_.erase(view); }

void ListLayout::ClearSeparators() { separators_.clear(); }

bool ListLayout::IsSeparator(QWidget* view) const {
  return !separators_.empty() && separators_.count(view) > 0;
}
