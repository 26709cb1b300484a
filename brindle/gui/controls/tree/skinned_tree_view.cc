/*
 * Measures, hit-tests and paints tree rows that take their look from image strips, and keeps those
 * strips in the factory that creates the rows. GetRowSize, HitTestPart and Paint each run
 * LayoutParts afresh, so clicks and drawing use the same rectangles; these are relative to the
 * row, and Paint adds the row's x and y. Rows cast factory_ to SkinnedTreeViewFactory without a
 * check, so they must belong to such a factory.
 */
#include "brindle/gui/controls/tree/skinned_tree_view.h"

#include <algorithm>

#include <QPainter>

#include "base/logging.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/control_styles.h"
#include "brindle/gui/themes/theme_colors.h"

namespace {

const int kSkinFrames = 4;
const int kIconFrames = 4;
const int kCheckFrames = 8;
const int kCheckedFrame = 4;
const int kLeftMargin = 4;
const int kGap = 4;

// Size of one frame in a strip of frames set side by side. The division drops any remainder: 66
// pixels in 4 frames give 16. A null image gives 0 by 0, and LayoutParts adds no gap after a part
// of zero width.
QSize FrameSize(const QImage& image, int frames) {
  if (image.isNull()) return QSize(0, 0);
  return QSize(image.width() / frames, image.height());
}

// The right and bottom edges lie outside, so a rect of zero width or height contains no point.
bool Contains(const QRect& rect, int x, int y) {
  return x >= rect.x() && x < rect.x() + rect.width() && y >= rect.y() &&
         y < rect.y() + rect.height();
}

}  // namespace

// --- SkinnedTreeViewItem -----------------------------------------------------------

SkinnedTreeViewItem::SkinnedTreeViewItem(TreeViewFactory* factory) : TreeViewItem(factory) {}

SkinnedTreeViewItem::~SkinnedTreeViewItem() {}

// The mark's height counts towards the row height, so a real change has to call Remeasure.
void SkinnedTreeViewItem::SetShowTrailingMark(bool show) {
  if (show == show_trailing_mark_) return;
  show_trailing_mark_ = show;
  Remeasure();
}

// The result is also the frame index into the expander and icon strips in Paint. Selection is
// tested first, so a selected row under the mouse gives 2.
int SkinnedTreeViewItem::GetRowState() const {
  if (IsSelected()) return 2;
  if (hot_part_ != PART_NONE) return 1;
  return 0;
}

// Places the parts from left to right at y 0, with x as the running left edge, then centres them
// once the row height is known. Example: a 16 by 16 expander at 4 moves x to 24, and an icon of
// the same size moves it to 44, where the text starts. A tallest part of 16 gives the height
// max(20, 23) = 23, and parts 16 high move to y 3.
void SkinnedTreeViewItem::LayoutParts(TreeItemParts* parts) {
  CHECK(parts);
  if (!parts) return;
  SkinnedTreeViewFactory* skins = static_cast<SkinnedTreeViewFactory*>(factory_);
  int x = kLeftMargin;
  if (HasChildren() || IsLoadable()) {
    // The collapsed frame sets the space even for an expanded row, so opening a row does not shift
    // its parts. The expanded strip needs the same frame size to line up.
    const QSize expander =
        IsSelected() ? skins->selected_collapsed_size() : skins->collapsed_size();
    parts->expander = QRect(QPoint(kLeftMargin, 0), expander);
    if (expander.width() != 0) x = expander.width() + 8;
  }
  if (has_check_box_) {
    const QSize check = skins->GetCheckSize();
    parts->check_box = QRect(QPoint(x, 0), check);
    if (check.width() != 0) x += check.width() + kGap;
  }
  const QSize icon = GetIconSize(kIconFrames);
  parts->icon = QRect(QPoint(x, 0), icon);
  if (icon.width() != 0) x += icon.width() + kGap;
  MeasureText();
  parts->text = QRect(x, 0, text_width_, text_height_);
  if (text_width_ != 0) x += text_width_ + kGap;
  if (show_trailing_mark_) parts->trailing = QRect(QPoint(x, 0), skins->trailing_size());

  const int tallest =
      std::max({parts->expander.height(), parts->check_box.height(), parts->icon.height(),
                parts->text.height(), parts->trailing.height()});
  parts->width = kRowWidth;
  parts->height = std::max(tallest + 4, kMinRowHeight);
  for (QRect* rect :
       {&parts->expander, &parts->check_box, &parts->icon, &parts->text, &parts->trailing}) {
    rect->moveTop((parts->height - rect->height()) / 2);
  }
}

QSize SkinnedTreeViewItem::GetRowSize() {
  TreeItemParts parts;
  LayoutParts(&parts);
  return QSize(parts.width, parts.height);
}

// The expander and check box lie inside the row, so they are tested before it counts as content.
// Outside the row rectangle, x + offset decides: with offset 40, x = -10 gives 30 and hits the
// content, while x = -40 gives 0 and misses.
int SkinnedTreeViewItem::HitTestPart(int x, int y, int offset) {
  TreeItemParts parts;
  LayoutParts(&parts);
  if (Contains(QRect(0, 0, kRowWidth, parts.height), x, y)) {
    if (Contains(parts.expander, x, y)) return PART_EXPANDER;
    if (Contains(parts.check_box, x, y)) return PART_CHECK_BOX;
    return PART_CONTENT;
  }
  // Anywhere else on the row's line, right of the tree's left edge.
  if (x + offset > 0 && y < parts.height) return PART_CONTENT;
  return PART_NONE;
}

void SkinnedTreeViewItem::Paint(QPainter* canvas, int x, int y, int width) {
  if (!canvas || !factory_) return;
  SkinnedTreeViewFactory* skins = static_cast<SkinnedTreeViewFactory*>(factory_);
  TreeItemParts parts;
  LayoutParts(&parts);
  const int state = GetRowState();

  // 1. The row background spans the tree whatever the indentation.
  const QImage* background = nullptr;
  if (IsSelected())
    background = &skins->selected_row_image();
  else if (hot_part_ != PART_NONE)
    background = &skins->hot_row_image();
  if (background && !background->isNull())
    DrawThemeImage(factory()->theme(), canvas, QRect(0, y, kBackgroundWidth, kMinRowHeight),
                   *background);

  // 2. Expander.
  if (HasChildren() || IsLoadable()) {
    const QImage& skin =
        IsSelected()
            ? (IsCollapsed() ? skins->selected_collapsed_image() : skins->selected_expanded_image())
            : (IsCollapsed() ? skins->collapsed_image() : skins->expanded_image());
    PaintStripFrame(factory()->theme(), canvas, skin, x + parts.expander.x(),
                    y + parts.expander.y(), kSkinFrames, state);
  }
  // 3. Check box.
  if (has_check_box_) {
    PaintStripFrame(factory()->theme(), canvas, skins->GetCheckImage(), x + parts.check_box.x(),
                    y + parts.check_box.y(), kCheckFrames, IsChecked() ? kCheckedFrame : 0);
  }
  // 4. Icon.
  if (icon_image_ && !icon_image_->isNull()) {
    DrawThemeImage(factory()->theme(), canvas, parts.icon.translated(x, y), *icon_image_);
  } else if (icon_id_ != 0) {
    PaintStripFrame(factory()->theme(), canvas, skins->GetImage(icon_id_), x + parts.icon.x(),
                    y + parts.icon.y(), kIconFrames, state);
  }
  // 5. Text, cut so that it ends before the background's right part.
  int text_width = 0;
  if (!text_.isEmpty()) {
    // Example: with x 20 and the text at 44, a text 150 wide would reach 216 including the gap of
    // 2, so it is cut to 180 - 64 = 116. A text 60 wide reaches 126 and stays whole.
    text_width = std::min(width, text_width_);
    if (x + parts.text.x() + text_width + 2 >= kTextLimit)
      text_width = kTextCutX - x - parts.text.x();
    // Deep rows may start past the cut: nothing of the text shows then.
    text_width = std::max(text_width, 0);
    if (text_width > 0) {
      canvas->setFont(skins->GetFont());
      canvas->setPen(
          QColor::fromRgba(IsSelected() ? kSkinnedTreeSelectedTextColor : kSkinnedTreeTextColor));
      PaintElidedText(canvas,
                      QRect(x + parts.text.x() + kSkinnedTreeTextStyle.indent,
                            y + parts.text.y() + kSkinnedTreeTextStyle.drop, text_width,
                            std::max(parts.text.height() - kSkinnedTreeTextStyle.height_trim, 0)),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    }
  }
  // 6. The trailing mark right after the drawn text.
  if (show_trailing_mark_) {
    // Only the y of the trailing rectangle is used here. Its x assumes the full text width, while
    // the mark has to follow the text as cut above.
    const QImage& mark = skins->trailing_image();
    if (!mark.isNull()) {
      DrawThemeImage(factory()->theme(), canvas,
                     QPoint(x + parts.text.x() + text_width + 2, y + parts.trailing.y()), mark);
    }
  }
}

// --- SkinnedTreeViewFactory --------------------------------------------------------

SkinnedTreeViewFactory::SkinnedTreeViewFactory(BrindleThemeProvider& theme)
    : TreeViewFactory(theme) {}

SkinnedTreeViewFactory::~SkinnedTreeViewFactory() {}

TreeViewItem* SkinnedTreeViewFactory::CreateItem() { return new SkinnedTreeViewItem(this); }

// Like the other skin setters, this stores the image together with its frame size and asks for no
// layout or repaint itself.
void SkinnedTreeViewFactory::SetSelectedRowImage(const QImage& image) {
  selected_row_ = image;
  selected_row_size_ = FrameSize(image, 1);
}

void SkinnedTreeViewFactory::SetHotRowImage(const QImage& image) {
  hot_row_ = image;
  hot_row_size_ = FrameSize(image, 1);
}

void SkinnedTreeViewFactory::SetExpandedImage(const QImage& image) {
  expanded_ = image;
  expanded_size_ = FrameSize(image, kSkinFrames);
}

void SkinnedTreeViewFactory::SetCollapsedImage(const QImage& image) {
  collapsed_ = image;
  collapsed_size_ = FrameSize(image, kSkinFrames);
}

void SkinnedTreeViewFactory::SetSelectedExpandedImage(const QImage& image) {
  selected_expanded_ = image;
  selected_expanded_size_ = FrameSize(image, kSkinFrames);
}

void SkinnedTreeViewFactory::SetSelectedCollapsedImage(const QImage& image) {
  selected_collapsed_ = image;
  selected_collapsed_size_ = FrameSize(image, kSkinFrames);
}

void SkinnedTreeViewFactory::SetTrailingImage(const QImage& image) {
  trailing_ = image;
  trailing_size_ = FrameSize(image, 1);
}
