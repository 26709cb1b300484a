/*
 * Keeps a tree of rows whose cached sizes are updated step by step instead of by walking the whole
 * tree. A changed row recomputes its size and hands the old and new totals to its parent, which
 * adjusts its children block and passes its own change on, until a collapsed ancestor or the root
 * ends the chain. The root marks the factory for layout and repaint, and Invalidate() turns the
 * marks into calls on the view. Hit testing and painting walk down the same tree by these sizes,
 * so a structural change has to update the child list and count before it measures.
 */
#include "brindle/gui/controls/tree/tree_view_item.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "base/logging.h"
#include "brindle/gui/controls/tree/tree_view_delegate.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/control_styles.h"
#include "brindle/gui/themes/theme_colors.h"

namespace {

// Applies when an item has no factory to ask.
const int kDefaultIndent = 16;
const int kExpanderFrames = 2;
const int kCheckFrames = 8;
const int kCheckedFrame = 4;
const int kIconFrames = 2;

// The font's own metrics.
class FontTextMeasurer : public TreeTextMeasurer {
 public:
  int GetStringWidth(const QString& text, const QFont& font) override {
    return QFontMetrics(font).horizontalAdvance(text);
  }
  int GetFontHeight(const QFont& font) override { return QFontMetrics(font).height(); }
};

// The right and bottom edges are exclusive, so parts placed side by side share no pixel: x 16 with
// width 13 covers 16 to 28.
bool Contains(const QRect& rect, int x, int y) {
  return x >= rect.x() && x < rect.x() + rect.width() && y >= rect.y() &&
         y < rect.y() + rect.height();
}

bool WithinX(const QRect& rect, int x) { return x >= rect.x() && x < rect.x() + rect.width(); }

}  // namespace

// --- TreeViewItem --------------------------------------------------------------

TreeViewItem::TreeViewItem(TreeViewFactory* factory) : factory_(factory) {}

// Deletes the whole subtree. Owner data goes back first, so the factory must still have a delegate
// while items hold data. A subclass part is already destroyed by then, and virtual calls on the
// item from ReleaseItemData reach this class's versions.
TreeViewItem::~TreeViewItem() {
  icon_image_.reset();
  if (item_data_ && factory_) {
    CHECK(factory_->Delegate());
    if (factory_->Delegate()) factory_->Delegate()->ReleaseItemData(this, item_data_);
    item_data_ = nullptr;
  }
  if (factory_) factory_->ForgetItem(this);
  // Moved to a local list, so that this item shows no children while they are being destroyed.
  std::vector<TreeViewItem*> children;
  children.swap(children_);
  child_count_ = 0;
  for (TreeViewItem* child : children) delete child;
}

TreeViewItem* TreeViewItem::GetParent() const {
  // The root is the item without a parent, so a parent lacking one is the root and is not shown to
  // callers.
  if (!parent_ || !parent_->parent_) return nullptr;
  return parent_;
}

int TreeViewItem::GetRowWidth() { return row_width_; }

int TreeViewItem::GetRowHeight() { return IsVisible() ? row_height_ : 0; }

int TreeViewItem::GetChildrenWidth() {
  // The indent counts when there is something to indent: children 100 wide at an indent of 16 need
  // 116, an empty block needs 0.
  if (IsVisible() && !IsCollapsed() && children_width_ != 0) return GetIndent() + children_width_;
  return 0;
}

int TreeViewItem::GetChildrenHeight() {
  if (IsVisible() && !IsCollapsed()) return children_height_;
  return 0;
}

int TreeViewItem::GetIndent() { return factory_ ? factory_->indent() : kDefaultIndent; }

int TreeViewItem::GetTotalWidth() {
  if (!IsVisible()) return 0;
  // Row and children block overlap horizontally, so the wider one decides: 120 and 116 give 120.
  // Heights are added instead.
  return std::max(GetRowWidth(), GetChildrenWidth());
}

int TreeViewItem::GetTotalHeight() {
  if (!IsVisible()) return 0;
  return GetRowHeight() + GetChildrenHeight();
}

// The size is kept until SetIconId resets icon_measured_ to -1, and `frame_count` counts only when
// it is measured. A strip 32 wide with 2 frames gives 16. A missing image gives (0, 0), which is
// kept as well.
QSize TreeViewItem::GetIconSize(int frame_count) {
  if (icon_measured_ == -1) {
    const QImage image = factory_ ? factory_->GetImage(icon_id_) : QImage();
    icon_size_ = image.isNull() ? QSize(0, 0) : QSize(image.width() / frame_count, image.height());
    icon_measured_ = 1;
  }
  return icon_size_;
}

// Comparing generations lets a font or measurer change outdate the cached text size without a
// visit to the items. An empty text has width 0 but still gets the font's height, so its row does
// not collapse.
void TreeViewItem::MeasureText() {
  const int generation = factory_ ? factory_->font_generation() : 0;
  if (text_height_ != -1 && text_font_generation_ == generation) return;
  const int font_height = factory_ ? factory_->GetTextHeight() : 0;
  text_width_ = text_.isEmpty() || !factory_ ? 0 : factory_->MeasureTextWidth(text_) + 6;
  text_height_ = font_height == 0 ? 0 : font_height + 2;
  text_font_generation_ = generation;
}

void TreeViewItem::LayoutParts(TreeItemParts* parts) {
  CHECK(parts);
  if (!parts) return;
  int x = 0;
  const QSize expander = factory_ ? factory_->GetExpanderSize() : QSize();
  if (HasChildren() || IsLoadable()) parts->expander = QRect(QPoint(x, 0), expander);
  // The width is reserved even for a leaf, whose expander rectangle stays empty, so siblings with
  // and without children line up.
  x += expander.width();
  if (has_check_box_) {
    const QSize check = factory_ ? factory_->GetCheckSize() : QSize();
    parts->check_box = QRect(QPoint(x, 0), check);
    x += check.width();
  }
  const QSize icon = GetIconSize(kIconFrames);
  parts->icon = QRect(QPoint(x, 0), icon);
  x += icon.width();
  MeasureText();
  parts->text = QRect(x, 0, text_width_, text_height_);
  x += text_width_;

  const int tallest = std::max({parts->expander.height(), parts->check_box.height(),
                                parts->icon.height(), parts->text.height()});
  parts->width = x;
  // The row is 2 pixels higher than its tallest part and the parts are centred in it. With a
  // tallest part of 16 the height is 18, and a check box 13 high starts at (18 - 13) / 2 = 2.
  parts->height = tallest == 0 ? 0 : tallest + 2;
  for (QRect* rect : {&parts->expander, &parts->check_box, &parts->icon, &parts->text})
    rect->moveTop((parts->height - rect->height()) / 2);
}

QSize TreeViewItem::GetRowSize() {
  TreeItemParts parts;
  LayoutParts(&parts);
  return QSize(parts.width, parts.height);
}

// Has to run after a change to anything LayoutParts reads. The totals are taken before and after
// the row size is replaced, because the parent adjusts its own sums by the difference. An
// invisible item has totals of 0 both times and reports nothing.
void TreeViewItem::Remeasure() {
  const int old_width = GetTotalWidth();
  const int old_height = GetTotalHeight();
  const QSize row = GetRowSize();
  row_width_ = row.width();
  row_height_ = row.height();
  const int new_width = GetTotalWidth();
  const int new_height = GetTotalHeight();
  if ((old_width != new_width || old_height != new_height) && parent_)
    parent_->OnChildSizeChanged(this, old_width, old_height, new_width, new_height);
}

// Rebuilds the block from the widest child and the sum of the heights. The children must already
// hold their new sizes; they are not remeasured here.
void TreeViewItem::MeasureChildren() {
  int width = 0;
  int height = 0;
  for (TreeViewItem* child : children_) {
    if (!child->IsVisible()) continue;
    width = std::max(width, child->GetTotalWidth());
    height += child->GetTotalHeight();
  }
  children_width_ = width;
  children_height_ = height;
}

void TreeViewItem::ReportSizeChange(int old_width, int old_height) {
  // The new children block is already stored. While collapsed it does not count in the total, so
  // the chain ends here and Expand reports the difference later.
  if (IsCollapsed() || !parent_) return;
  const int new_width = GetTotalWidth();
  const int new_height = GetTotalHeight();
  if (new_width != old_width || new_height != old_height)
    parent_->OnChildSizeChanged(this, old_width, old_height, new_width, new_height);
}

// Growth and height follow from the difference, but shrinking may not: if children are 80 and 120
// wide and the second shrinks to 60, the block is 80 wide, which only a new measurement finds.
// MeasureChildren rebuilds the height too, so just the other branch adds the height difference.
void TreeViewItem::OnChildSizeChanged(TreeViewItem* child, int old_width, int old_height,
                                      int new_width, int new_height) {
  if (old_width == new_width && old_height == new_height) return;
  const int my_old_width = GetTotalWidth();
  const int my_old_height = GetTotalHeight();
  if (new_width < old_width && new_width < children_width_) {
    // The child may have been the widest: measure them all again.
    MeasureChildren();
  } else {
    if (new_width > children_width_) children_width_ = new_width;
    children_height_ += new_height - old_height;
  }
  ReportSizeChange(my_old_width, my_old_height);
}

// Makes the point relative at each level. With an indent of 16 and rows 18 high, (40, 20) lies
// below this row and becomes (24, 2) in the first child, with `offset` 16 larger. A row answers
// for its full height whatever x is, with PART_NONE beside its parts. When no item is hit, `part`
// is left untouched.
TreeViewItem* TreeViewItem::GetItemAt(int x, int y, int* part, int offset) {
  if (y < 0) return nullptr;
  const int row_height = GetRowHeight();
  if (y < row_height) {
    const int hit = HitTestPart(x, y, offset);
    if (part) *part = hit;
    return this;
  }
  if (!IsVisible() || IsCollapsed()) return nullptr;
  y -= row_height;
  const int indent = GetIndent();
  for (TreeViewItem* child : children_) {
    if (!child->IsVisible()) continue;
    const int total = child->GetTotalHeight();
    if (y < total) return child->GetItemAt(x - indent, y, part, offset + indent);
    y -= total;
  }
  return nullptr;
}

// Icon and text match by column alone, so the strip above or below them still counts as content,
// while expander and check box need an exact hit. The empty expander column of a leaf answers
// PART_NONE.
int TreeViewItem::HitTestPart(int x, int y, int offset) {
  TreeItemParts parts;
  LayoutParts(&parts);
  if (x < 0 || y < 0 || x >= parts.width || y >= parts.height) return PART_NONE;
  if (Contains(parts.expander, x, y)) return PART_EXPANDER;
  if (Contains(parts.check_box, x, y)) return PART_CHECK_BOX;
  if (WithinX(parts.icon, x) || WithinX(parts.text, x)) return PART_CONTENT;
  return PART_NONE;
}

void TreeViewItem::Paint(QPainter* canvas, int x, int y, int width) {
  if (!canvas || !factory_) return;
  TreeItemParts parts;
  LayoutParts(&parts);
  if (HasChildren() || IsLoadable()) {
    PaintStripFrame(factory_->theme(), canvas, factory_->GetExpanderImage(), x + parts.expander.x(),
                    y + parts.expander.y(), kExpanderFrames, IsCollapsed() ? 0 : 1);
  }
  if (has_check_box_) {
    PaintStripFrame(factory_->theme(), canvas, factory_->GetCheckImage(), x + parts.check_box.x(),
                    y + parts.check_box.y(), kCheckFrames, IsChecked() ? kCheckedFrame : 0);
  }
  if (icon_image_ && !icon_image_->isNull()) {
    DrawThemeImage(factory_->theme(), canvas, parts.icon.translated(x, y), *icon_image_);
  } else if (icon_id_ != 0) {
    // A loadable item keeps frame 0, even when not collapsed, until Expand has asked for its
    // children.
    const int frame = !IsCollapsed() && HasChildren() && !IsLoadable() ? 1 : 0;
    PaintStripFrame(factory_->theme(), canvas, factory_->GetImage(icon_id_), x + parts.icon.x(),
                    y + parts.icon.y(), kIconFrames, frame);
  }
  if (!text_.isEmpty()) {
    // LayoutParts above has refreshed text_width_. With no width left, neither highlight nor text
    // is drawn.
    const int text_width = std::min(width, text_width_);
    if (text_width <= 0) return;
    if (IsSelected()) {
      canvas->fillRect(
          QRect(x + parts.text.x(), y + parts.text.y(), text_width, parts.text.height()),
          QColor::fromRgba(kListSelectedBackground));
    }
    canvas->setFont(factory_->GetFont());
    canvas->setPen(QColor::fromRgba(kListTextColor));
    PaintElidedText(canvas,
                    QRect(x + parts.text.x() + kTreeViewTextStyle.indent,
                          y + parts.text.y() + kTreeViewTextStyle.drop, text_width,
                          std::max(parts.text.height() - kTreeViewTextStyle.height_trim, 0)),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
  }
}

void TreeViewItem::PaintSubtree(QPainter* canvas, int x, int y, int width, const QRect& area) {
  if (area.isEmpty() || !IsVisible()) return;
  // Rows wholly outside the area draw nothing there.
  if (y >= area.y() + area.height() || y + GetTotalHeight() <= area.y()) return;
  // The root has no parent and no row to paint. `width` goes down unchanged, so subtracting x
  // leaves what remains for this row: at x 34 in a tree 200 wide, 166.
  if (parent_) Paint(canvas, x, y, width - x);
  if (IsCollapsed() || !HasChildren()) return;
  const int child_x = x + GetIndent();
  int child_y = y + GetRowHeight();
  for (TreeViewItem* child : children_) {
    if (!child->IsVisible()) continue;
    // Children run downwards, so the first one below the area ends the loop. Those above the area
    // return early from their own call.
    if (child_y >= area.y() + area.height()) break;
    child->PaintSubtree(canvas, child_x, child_y, width, area);
    child_y += child->GetTotalHeight();
  }
}

bool TreeViewItem::OnClick(int part, bool right_button, bool double_click) {
  switch (part) {
    case PART_EXPANDER:
      if (IsCollapsed())
        Expand(false);
      else
        Collapse(false);
      break;
    case PART_CHECK_BOX: {
      const bool checked = !IsChecked();
      // The new state is in place before the delegate hears of it. SetChecked itself does not
      // notify, so a change made by code stays silent.
      SetChecked(checked);
      if (factory_ && factory_->Delegate())
        factory_->Delegate()->OnItemCheckedChanged(this, checked);
      break;
    }
    case PART_NONE:
    case PART_CONTENT:
      // A double click toggles expansion and leaves the selection alone. A single click makes this
      // the sole selected item, so the old selection is cleared first.
      if (double_click) {
        if (IsCollapsed())
          Expand(false);
        else
          Collapse(false);
      } else if (!IsSelected() && factory_) {
        factory_->ClearSelection();
        SetSelected(true);
      }
      break;
    default: break;
  }
  // SetSelected only marks the repaint; this call passes it on to the view.
  if (factory_) factory_->Invalidate();
  return true;
}

// Needs a factory. List, count and parent come before measuring, because HasChildren() reads the
// count and Remeasure reports to parent_. The new item's total starts at (0, 0), so its first
// Remeasure reports its whole size as growth, say to (120, 18).
TreeViewItem* TreeViewItem::AddChild(const QString& text, int icon_id, bool has_check_box,
                                     bool collapsed) {
  TreeViewItem* item = factory_->CreateItem();
  children_.push_back(item);
  child_count_ = static_cast<int>(children_.size());
  item->parent_ = this;
  // Filling the fields directly, not through the setters, gives one size report instead of
  // several.
  item->text_ = text;
  item->icon_id_ = icon_id;
  item->has_check_box_ = has_check_box;
  if (collapsed) item->flags_ |= FLAG_COLLAPSED;
  // A parent that gains its first child grows an expander.
  if (child_count_ == 1 && parent_) Remeasure();
  item->Remeasure();
  factory_->Invalidate();
  return item;
}

void TreeViewItem::RemoveChild(TreeViewItem* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // The child leaves the list before its size is reported as (0, 0), because that report may
  // measure the remaining children again and must not count it.
  children_.erase(it);
  child_count_ = static_cast<int>(children_.size());
  const int old_width = child->GetTotalWidth();
  const int old_height = child->GetTotalHeight();
  child->parent_ = nullptr;
  OnChildSizeChanged(child, old_width, old_height, 0, 0);
  factory_->RemoveSelected(child);
  delete child;
  // The last child takes the expander with it unless the item is loadable, so the row may change
  // size too.
  if (child_count_ == 0 && parent_) Remeasure();
  factory_->Invalidate();
}

void TreeViewItem::RemoveAllChildren() {
  if (children_.empty()) return;
  // Taken while the children still count, for the single report at the end.
  const int old_width = GetTotalWidth();
  const int old_height = GetTotalHeight();
  std::vector<TreeViewItem*> children;
  children.swap(children_);
  child_count_ = 0;
  for (TreeViewItem* child : children) {
    child->parent_ = nullptr;
    delete child;
  }
  // The removed block no longer counts: the ancestors shrink with it.
  children_width_ = 0;
  children_height_ = 0;
  if (parent_) {
    // The row loses its expander; one report carries the whole change.
    const QSize row = GetRowSize();
    row_width_ = row.width();
    row_height_ = row.height();
    const int new_width = GetTotalWidth();
    const int new_height = GetTotalHeight();
    if (new_width != old_width || new_height != old_height)
      parent_->OnChildSizeChanged(this, old_width, old_height, new_width, new_height);
  } else if (factory_) {
    // The root has no parent to report to, so it sets the marks that its OnChildSizeChanged would
    // set.
    factory_->MarkLayout();
    factory_->MarkRepaint();
  }
  factory_->Invalidate();
}

// With `recursive`, existing children expand before this item, so children that OnLoadChildren
// adds to it here are not expanded by this call.
void TreeViewItem::Expand(bool recursive) {
  if (recursive) {
    for (TreeViewItem* child : children_) child->Expand(true);
  }
  TreeViewDelegate* delegate = factory_ ? factory_->Delegate() : nullptr;
  if (IsLoadable()) {
    // Cleared before the call, so the children are requested once even if the delegate expands
    // this item again from inside it.
    loadable_ &= ~1;
    if (delegate) delegate->OnLoadChildren(this);
    if (factory_) factory_->MarkRepaint();
  }
  if (IsCollapsed()) {
    // The item still counts as collapsed here, so children the delegate adds now do not reach the
    // ancestors one by one. Clearing the flag then reports them together: a row of 18 with two
    // children of 18 grows from 18 to 54.
    if (delegate) delegate->OnItemExpanded(this);
    const int old_width = GetTotalWidth();
    const int old_height = GetTotalHeight();
    flags_ &= ~FLAG_COLLAPSED;
    if (parent_ && HasChildren())
      parent_->OnChildSizeChanged(this, old_width, old_height, GetTotalWidth(), GetTotalHeight());
  }
  if (factory_) factory_->Invalidate();
}

void TreeViewItem::Collapse(bool recursive) {
  if (recursive) {
    for (TreeViewItem* child : children_) child->Collapse(true);
  }
  if (!IsCollapsed()) {
    const int old_width = GetTotalWidth();
    const int old_height = GetTotalHeight();
    // The stored children block is kept, and changes below go on updating it while hidden, so
    // expanding again needs no measuring.
    flags_ |= FLAG_COLLAPSED;
    if (parent_ && HasChildren())
      parent_->OnChildSizeChanged(this, old_width, old_height, GetTotalWidth(), GetTotalHeight());
  }
  if (factory_) factory_->Invalidate();
}

// Keeps the flag and the factory's selected set in step and leaves other selected items alone. The
// repaint is marked but not requested; a caller follows with Invalidate(), as OnClick does.
bool TreeViewItem::SetSelected(bool selected) {
  if (selected == IsSelected()) return false;
  if (selected) {
    flags_ |= FLAG_SELECTED;
    if (factory_) factory_->AddSelected(this);
  } else {
    flags_ &= ~FLAG_SELECTED;
    if (factory_) factory_->RemoveSelected(this);
  }
  if (factory_) factory_->MarkRepaint();
  return true;
}

void TreeViewItem::SetChecked(bool checked) {
  if (checked) {
    flags_ |= FLAG_CHECKED;
    if (factory_) factory_->AddChecked(this);
  } else {
    flags_ &= ~FLAG_CHECKED;
    if (factory_) factory_->RemoveChecked(this);
  }
  if (factory_) {
    factory_->MarkRepaint();
    factory_->Invalidate();
  }
}

void TreeViewItem::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // Forces a new measurement, since the font generation alone would still match.
  text_height_ = -1;
  MeasureText();
  Remeasure();
  if (factory_) {
    factory_->MarkRepaint();
    factory_->Invalidate();
  }
}

void TreeViewItem::SetIconId(int id) {
  if (id == icon_id_) return;
  icon_id_ = id;
  // Makes GetIconSize look up the new id's image instead of answering with the old size.
  icon_measured_ = -1;
  Remeasure();
}

void TreeViewItem::SetIconImage(const QImage* image) {
  if (image)
    icon_image_ = std::make_unique<QImage>(*image);
  else
    icon_image_.reset();
}

// Null detaches the data: the old pointer goes to the delegate, and the destructor then has
// nothing to release.
void TreeViewItem::SetItemData(void* data) {
  if (item_data_) {
    TreeViewDelegate* delegate = factory_ ? factory_->Delegate() : nullptr;
    CHECK(factory_->Delegate());
    if (delegate) delegate->ReleaseItemData(this, item_data_);
  }
  item_data_ = data;
}

void TreeViewItem::SetLoadable(bool loadable) {
  if (loadable == IsLoadable()) return;
  if (loadable)
    loadable_ |= 1;
  else
    loadable_ &= ~1;
  // The expander comes or goes with the flag.
  Remeasure();
}

// --- TreeViewRootItem ------------------------------------------------------------

TreeViewRootItem::TreeViewRootItem(TreeViewFactory* factory) : TreeViewItem(factory) {}

TreeViewRootItem::~TreeViewRootItem() {}

// The end of the chain of size reports: the base class updates the block and finds no parent, and
// the marks record the work for the next Invalidate().
void TreeViewRootItem::OnChildSizeChanged(TreeViewItem* child, int old_width, int old_height,
                                          int new_width, int new_height) {
  if (old_width == new_width && old_height == new_height) return;
  TreeViewItem::OnChildSizeChanged(child, old_width, old_height, new_width, new_height);
  if (factory_) {
    factory_->MarkLayout();
    factory_->MarkRepaint();
  }
}

// --- TreeViewFactory -----------------------------------------------------------

TreeViewFactory::TreeViewFactory(BrindleThemeProvider& theme) : theme_(theme) {
  // The root just stores the pointer, as the factory is still being constructed.
  root_ = new TreeViewRootItem(this);
}

// The view is dropped first, so Invalidate() calls during the teardown reach no one. Items hand
// back their data through the delegate, which must still be alive if any is attached.
TreeViewFactory::~TreeViewFactory() {
  view_ = nullptr;
  ClearSelection();
  TreeViewItem* root = root_;
  root->RemoveAllChildren();
  root_ = nullptr;
  delete root;
  images_.clear();
  expander_image_ = QImage();
  check_image_ = QImage();
}

TreeViewItem* TreeViewFactory::CreateItem() { return new TreeViewItem(this); }

QFont TreeViewFactory::GetFont() { return font_; }

QImage TreeViewFactory::GetExpanderImage() { return expander_image_; }

QImage TreeViewFactory::GetCheckImage() { return check_image_; }

QImage TreeViewFactory::GetImage(int id) {
  auto it = images_.find(id);
  return it == images_.end() ? QImage() : it->second;
}

QSize TreeViewFactory::GetExpanderSize() { return expander_size_; }

QSize TreeViewFactory::GetCheckSize() { return check_size_; }

int TreeViewFactory::GetTextHeight() {
  // 0 means not measured yet; SetFont and SetTextMeasurer reset it.
  if (text_height_ == 0) {
    text_height_ = measurer_ ? measurer_->GetFontHeight(font_) : QFontMetrics(font_).height();
  }
  return text_height_;
}

int TreeViewFactory::MeasureTextWidth(const QString& text) {
  if (text.isEmpty()) return 0;
  return measurer_ ? measurer_->GetStringWidth(text, font_)
                   : QFontMetrics(font_).horizontalAdvance(text);
}

// Null brings back the font's own metrics. The raised generation makes an item measure its text
// again when MeasureText next runs.
void TreeViewFactory::SetTextMeasurer(std::unique_ptr<TreeTextMeasurer> measurer) {
  measurer_ = std::move(measurer);
  text_height_ = 0;
  ++font_generation_;
}

int TreeViewFactory::GetWidth() { return root_ ? root_->GetTotalWidth() : 0; }

int TreeViewFactory::GetHeight() { return root_ ? root_->GetTotalHeight() : 0; }

// Frames lie side by side, so a strip of 32 x 16 gives an expander of 16 x 16.
void TreeViewFactory::SetExpanderImage(const QImage& strip) {
  expander_image_ = strip;
  expander_size_ =
      strip.isNull() ? QSize(0, 0) : QSize(strip.width() / kExpanderFrames, strip.height());
}

// With 8 frames, a strip of 104 x 13 gives a check box of 13 x 13; a remainder of the division is
// dropped.
void TreeViewFactory::SetCheckImage(const QImage& strip) {
  check_image_ = strip;
  check_size_ = strip.isNull() ? QSize(0, 0) : QSize(strip.width() / kCheckFrames, strip.height());
}

void TreeViewFactory::SetFont(const QFont& font) {
  font_ = font;
  text_height_ = 0;
  ++font_generation_;
}

void TreeViewFactory::SetImage(int id, const QImage& image) { images_[id] = image; }

void TreeViewFactory::SetHotItem(TreeViewItem* item, int part) {
  if (item == hot_item_ && part == hot_part_) return;
  // When another item becomes hot, the old one must forget its part; for the same item the new
  // part overwrites it below.
  if (hot_item_ && hot_item_ != item) hot_item_->set_hot_part(0);
  hot_item_ = item;
  hot_part_ = part;
  if (item) item->set_hot_part(part);
  Invalidate();
}

void TreeViewFactory::ClearSelection() {
  // A copy, because SetSelected(false) erases the item from selected_ and would invalidate the
  // iterator of a loop over it.
  std::set<TreeViewItem*> selected = selected_;
  for (TreeViewItem* item : selected) item->SetSelected(false);
  selected_.clear();
}

// Without a view the marks simply stay set. Layout goes before repaint, so that painting follows
// the new sizes.
void TreeViewFactory::Invalidate() {
  if (!view_) return;
  if (needs_layout_) view_->Relayout();
  if (needs_repaint_) view_->Repaint();
}

// Called from the item's destructor, so it compares and erases the pointer without using the item.
void TreeViewFactory::ForgetItem(TreeViewItem* item) {
  if (hot_item_ == item) {
    hot_item_ = nullptr;
    hot_part_ = 0;
  }
  checked_.erase(item);
  selected_.erase(item);
}
