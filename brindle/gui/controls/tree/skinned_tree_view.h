#ifndef BRINDLE_GUI_CONTROLS_TREE_SKINNED_TREE_VIEW_H_
#define BRINDLE_GUI_CONTROLS_TREE_SKINNED_TREE_VIEW_H_

#include <QImage>
#include <QSize>

#include "base/basictypes.h"
#include "brindle/gui/controls/tree/tree_view_item.h"

// Tree rows with the image-based look of the left navigation panel: a
// fixed-size background for hot and selected rows, four expander skins,
// white text on selected rows and an optional trailing mark after the text.
class SkinnedTreeViewItem : public TreeViewItem {
 public:
  static constexpr int kRowWidth = 250;
  static constexpr int kMinRowHeight = 23;
  static constexpr int kBackgroundWidth = 200;
  // Texts end before this x (row background coordinates).
  static constexpr int kTextLimit = 200;
  static constexpr int kTextCutX = 180;

  explicit SkinnedTreeViewItem(TreeViewFactory* factory);
  ~SkinnedTreeViewItem() override;

  int HitTestPart(int x, int y, int offset) override;
  void Paint(QPainter* canvas, int x, int y, int width) override;
  QSize GetRowSize() override;

  void SetShowTrailingMark(bool show);
  bool show_trailing_mark() const { return show_trailing_mark_; }

  // 0 normal, 1 hot (a part under the mouse), 2 selected.
  int GetRowState() const;

 protected:
  void LayoutParts(TreeItemParts* parts) override;

 private:
  bool show_trailing_mark_ = false;

  DISALLOW_COPY_AND_ASSIGN(SkinnedTreeViewItem);
};

// The factory of skinned rows and keeper of their seven skins.
class SkinnedTreeViewFactory : public TreeViewFactory {
 public:
  explicit SkinnedTreeViewFactory(BrindleThemeProvider& theme);
  ~SkinnedTreeViewFactory() override;

  TreeViewItem* CreateItem() override;

  // One-frame skins.
  void SetSelectedRowImage(const QImage& image);
  void SetHotRowImage(const QImage& image);
  // Four-frame skins (normal, hot, selected).
  void SetExpandedImage(const QImage& image);
  void SetCollapsedImage(const QImage& image);
  void SetSelectedExpandedImage(const QImage& image);
  void SetSelectedCollapsedImage(const QImage& image);
  // One frame.
  void SetTrailingImage(const QImage& image);

  const QImage& selected_row_image() const { return selected_row_; }
  const QImage& hot_row_image() const { return hot_row_; }
  const QImage& expanded_image() const { return expanded_; }
  const QImage& collapsed_image() const { return collapsed_; }
  const QImage& selected_expanded_image() const { return selected_expanded_; }
  const QImage& selected_collapsed_image() const { return selected_collapsed_; }
  const QImage& trailing_image() const { return trailing_; }
  QSize selected_row_size() const { return selected_row_size_; }
  QSize hot_row_size() const { return hot_row_size_; }
  QSize expanded_size() const { return expanded_size_; }
  QSize collapsed_size() const { return collapsed_size_; }
  QSize selected_expanded_size() const { return selected_expanded_size_; }
  QSize selected_collapsed_size() const { return selected_collapsed_size_; }
  QSize trailing_size() const { return trailing_size_; }

 private:
  QImage selected_row_;
  QImage hot_row_;
  QImage expanded_;
  QImage collapsed_;
  QImage selected_expanded_;
  QImage selected_collapsed_;
  QImage trailing_;
  QSize selected_row_size_;
  QSize hot_row_size_;
  QSize expanded_size_;
  QSize collapsed_size_;
  QSize selected_expanded_size_;
  QSize selected_collapsed_size_;
  QSize trailing_size_;

  DISALLOW_COPY_AND_ASSIGN(SkinnedTreeViewFactory);
};

#endif  // BRINDLE_GUI_CONTROLS_TREE_SKINNED_TREE_VIEW_H_
