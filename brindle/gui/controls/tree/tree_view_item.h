#ifndef BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_ITEM_H_
#define BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_ITEM_H_

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "base/basictypes.h"

class BrindleThemeProvider;
class QPainter;
class TreeViewDelegate;
class TreeViewFactory;

// The view that shows a factory's tree: the factory asks it to lay out again
// or to repaint after a change.
class TreeViewHost {
 public:
  virtual void Relayout() = 0;
  virtual void Repaint() = 0;

 protected:
  virtual ~TreeViewHost() {}
};

// Measures item texts. The factory's default uses the font's metrics; tests
// hand in their own.
class TreeTextMeasurer {
 public:
  virtual ~TreeTextMeasurer() {}
  virtual int GetStringWidth(const QString& text, const QFont& font) = 0;
  virtual int GetFontHeight(const QFont& font) = 0;
};

// Where the parts of a row lie, relative to the row's top-left corner.
struct TreeItemParts {
  QRect expander;
  QRect check_box;
  QRect icon;
  QRect text;
  QRect trailing;  // skinned rows only
  int width = 0;
  int height = 0;
};

// One row of a tree and the block of its children. Items measure
// themselves, know which part lies under a point, react to clicks and
// report size changes to their parent, so that the view can lay out again.
class TreeViewItem {
 public:
  enum Part { PART_NONE = 0, PART_EXPANDER = 1, PART_CHECK_BOX = 2, PART_CONTENT = 3 };
  enum Flag {
    FLAG_VISIBLE = 1 << 0,
    FLAG_COLLAPSED = 1 << 1,
    FLAG_SELECTED = 1 << 2,
    FLAG_CHECKED = 1 << 3,
  };

  explicit TreeViewItem(TreeViewFactory* factory);
  virtual ~TreeViewItem();

  // The part under (x, y) in row coordinates; `offset` is the row's
  // indentation from the tree's left edge.
  virtual int HitTestPart(int x, int y, int offset);
  virtual int GetRowWidth();
  virtual int GetRowHeight();
  virtual int GetChildrenWidth();
  virtual int GetChildrenHeight();
  virtual int GetIndent();
  // Kept for subclasses; the tree does not use it.
  virtual QSize GetScrollUnit() { return QSize(1, 1); }
  // The item at (x, y) of this item's block and the part there, or null.
  virtual TreeViewItem* GetItemAt(int x, int y, int* part, int offset);
  // Paints the row at (x, y), `width` wide.
  virtual void Paint(QPainter* canvas, int x, int y, int width);
  // The row's size from its part layout.
  virtual QSize GetRowSize();
  virtual bool OnClick(int part, bool right_button, bool double_click);
  virtual void MeasureChildren();
  virtual void OnChildSizeChanged(TreeViewItem* child, int old_width, int old_height, int new_width,
                                  int new_height);

  TreeViewItem* AddChild(const QString& text, int icon_id, bool has_check_box, bool collapsed);
  // Removes and deletes `child`.
  void RemoveChild(TreeViewItem* child);
  // Removes and deletes every child.
  void RemoveAllChildren();
  void Expand(bool recursive);
  void Collapse(bool recursive);
  // Answers whether the selection changed.
  bool SetSelected(bool selected);
  bool IsSelected() const { return (flags_ & FLAG_SELECTED) != 0; }
  void SetChecked(bool checked);
  bool IsChecked() const { return (flags_ & FLAG_CHECKED) != 0; }
  bool IsCollapsed() const { return (flags_ & FLAG_COLLAPSED) != 0; }
  bool IsVisible() const { return (flags_ & FLAG_VISIBLE) != 0; }
  void SetText(const QString& text);
  const QString& text() const { return text_; }
  void SetIconId(int id);
  int icon_id() const { return icon_id_; }
  // A copy drawn instead of the id's image; null clears it.
  void SetIconImage(const QImage* image);
  const QImage* icon_image() const { return icon_image_.get(); }
  // Attaches owner data; data held before goes to the delegate first.
  void SetItemData(void* data);
  void* item_data() const { return item_data_; }
  // The parent item; null for top-level items and the root.
  TreeViewItem* GetParent() const;
  // The item that holds this one (the root for top-level items).
  TreeViewItem* parent_item() const { return parent_; }
  void SetLoadable(bool loadable);
  bool IsLoadable() const { return (loadable_ & 1) != 0; }
  bool has_check_box() const { return has_check_box_; }

  // The size of the row and its visible children; (0, 0) when invisible.
  int GetTotalWidth();
  int GetTotalHeight();

  int child_count() const { return child_count_; }
  TreeViewItem* GetChild(int index) const { return children_[index]; }
  bool HasChildren() const { return child_count_ > 0; }
  TreeViewFactory* factory() const { return factory_; }
  int hot_part() const { return hot_part_; }
  void set_hot_part(int part) { hot_part_ = part; }
  int text_width() const { return text_width_; }
  int text_height() const { return text_height_; }
  int children_width() const { return children_width_; }
  int children_height() const { return children_height_; }

  // Paints this item's row (unless it is the root) and its expanded subtree
  // with the row's top-left corner at (x, y); `width` is the tree's width and
  // `area` the part that needs painting.
  void PaintSubtree(QPainter* canvas, int x, int y, int width, const QRect& area);

 protected:
  // Places the row's parts (logged and left alone when `parts` is null).
  virtual void LayoutParts(TreeItemParts* parts);
  // Recomputes the row size and reports a change of the total size.
  void Remeasure();
  // Measures the text when it is not measured yet (or the font changed).
  void MeasureText();
  // Reports a change of this item's total size to its parent.
  void ReportSizeChange(int old_width, int old_height);
  // The size of the icon id's image in the factory, one frame of
  // `frame_count`.
  QSize GetIconSize(int frame_count);

  TreeViewFactory* factory_;
  TreeViewItem* parent_ = nullptr;
  std::vector<TreeViewItem*> children_;
  int child_count_ = 0;
  int row_width_ = 0;
  int row_height_ = 0;
  int children_width_ = 0;
  int children_height_ = 0;
  int flags_ = FLAG_VISIBLE;
  int loadable_ = 0;
  int hot_part_ = PART_NONE;
  int text_width_ = 0;
  int text_height_ = -1;
  int text_font_generation_ = -1;
  int icon_measured_ = -1;
  QSize icon_size_;
  QString text_;
  int icon_id_ = 0;
  std::unique_ptr<QImage> icon_image_;
  bool has_check_box_ = false;
  void* item_data_ = nullptr;

 private:
  DISALLOW_COPY_AND_ASSIGN(TreeViewItem);
};

// The invisible root of a tree: its own row is empty, its children start 2
// pixels from the left, and a change of its size marks the tree for layout
// and repaint.
class TreeViewRootItem : public TreeViewItem {
 public:
  explicit TreeViewRootItem(TreeViewFactory* factory);
  ~TreeViewRootItem() override;

  int GetRowWidth() override { return 0; }
  int GetRowHeight() override { return 0; }
  int GetIndent() override { return 2; }
  QSize GetRowSize() override { return QSize(0, 0); }
  void OnChildSizeChanged(TreeViewItem* child, int old_width, int old_height, int new_width,
                          int new_height) override;

 private:
  DISALLOW_COPY_AND_ASSIGN(TreeViewRootItem);
};

// The model of a tree and the factory of its items: it owns the root (and
// through it every item), the images and the font, and keeps the selected,
// checked and hot items. Its items paint their images through `theme`.
class TreeViewFactory {
 public:
  explicit TreeViewFactory(BrindleThemeProvider& theme);
  virtual ~TreeViewFactory();

  BrindleThemeProvider& theme() const { return theme_; }

  virtual TreeViewItem* CreateItem();
  virtual QFont GetFont();
  virtual QImage GetExpanderImage();
  virtual QImage GetCheckImage();
  // The image registered under `id`, or an empty image.
  virtual QImage GetImage(int id);
  virtual QSize GetExpanderSize();
  virtual QSize GetCheckSize();
  // The font's height, measured once.
  virtual int GetTextHeight();
  // The tree's preferred size: the root's total size.
  virtual int GetWidth();
  virtual int GetHeight();

  // A two-frame strip: collapsed, expanded.
  void SetExpanderImage(const QImage& strip);
  // An eight-frame strip: frame 0 unchecked, frame 4 checked.
  void SetCheckImage(const QImage& strip);
  void SetFont(const QFont& font);
  TreeViewDelegate* Delegate() const { return delegate_; }
  void SetDelegate(TreeViewDelegate* delegate) { delegate_ = delegate; }
  void SetImage(int id, const QImage& image);
  void SetIndent(int indent) { indent_ = indent; }
  int indent() const { return indent_; }

  void SetHotItem(TreeViewItem* item, int part);
  TreeViewItem* hot_item() const { return hot_item_; }
  int hot_part() const { return hot_part_; }
  void ClearSelection();
  // Lays out and repaints the view as the marks ask.
  void Invalidate();

  void SetView(TreeViewHost* view) { view_ = view; }
  TreeViewHost* view() const { return view_; }
  TreeViewItem* root() const { return root_; }

  const std::set<TreeViewItem*>& selected_items() const { return selected_; }
  const std::set<TreeViewItem*>& checked_items() const { return checked_; }
  bool needs_layout() const { return needs_layout_; }
  bool needs_repaint() const { return needs_repaint_; }
  void MarkLayout() { needs_layout_ = true; }
  void MarkRepaint() { needs_repaint_ = true; }

  // Text measuring (replaceable for tests).
  void SetTextMeasurer(std::unique_ptr<TreeTextMeasurer> measurer);
  int MeasureTextWidth(const QString& text);
  // Changes whenever the font or the measurer changes; items re-measure.
  int font_generation() const { return font_generation_; }

  // Bookkeeping of the items.
  void AddSelected(TreeViewItem* item) { selected_.insert(item); }
  void RemoveSelected(TreeViewItem* item) { selected_.erase(item); }
  void AddChecked(TreeViewItem* item) { checked_.insert(item); }
  void RemoveChecked(TreeViewItem* item) { checked_.erase(item); }
  // An item is going away.
  void ForgetItem(TreeViewItem* item);

 private:
  BrindleThemeProvider& theme_;
  TreeViewHost* view_ = nullptr;
  TreeViewDelegate* delegate_ = nullptr;
  QFont font_;
  QImage expander_image_;
  QImage check_image_;
  QSize expander_size_;
  QSize check_size_;
  int text_height_ = 0;
  int indent_ = 16;
  std::map<int, QImage> images_;
  std::set<TreeViewItem*> selected_;
  std::set<TreeViewItem*> checked_;
  TreeViewItem* hot_item_ = nullptr;
  int hot_part_ = 0;
  TreeViewItem* root_ = nullptr;
  bool needs_layout_ = false;
  bool needs_repaint_ = false;
  std::unique_ptr<TreeTextMeasurer> measurer_;
  int font_generation_ = 0;

  DISALLOW_COPY_AND_ASSIGN(TreeViewFactory);
};

#endif  // BRINDLE_GUI_CONTROLS_TREE_TREE_VIEW_ITEM_H_
