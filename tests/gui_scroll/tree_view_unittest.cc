/*
 * Exercises a scrollable tree control and its skinned variant with exact pixel arithmetic, made
 * possible by a fake text measurer. The plain tests send synthetic mouse, leave and drag events to
 * the inner view, then check the factory's hot item, the scroll geometry and the calls recorded by
 * a delegate. The skinned tests mostly drive a factory on its own, painting single rows onto a
 * transparent canvas and reading pixels back. A factory owns the items, and a scroll view owns its
 * factory, so replacing the factory also discards the rows.
 */
#include "brindle/gui/controls/tree/tree_view.h"

#include <memory>
#include <string>
#include <vector>

#include <QDragMoveEvent>
#include <QMimeData>
#include <QPainter>

#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/tree/skinned_tree_view.h"
#include "brindle/gui/controls/tree/tree_view_delegate.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_scroll/scroll_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

QImage Filled(int w, int h, QRgb color) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// Each colour is dominated by a different channel, so one sampled pixel tells which picture was
// painted there.
const QRgb kSelectedRow = qRgb(240, 10, 10);
const QRgb kHotRow = qRgb(10, 240, 10);
const QRgb kMark = qRgb(10, 10, 240);

// Keeps raw item pointers in call order and never dereferences them. They are compared only by
// address, so a test should look at them while the items still exist.
class RecordingDelegate : public TreeViewDelegate {
 public:
  bool OnItemClicked(TreeViewItem* item, int part) override {
    clicks.push_back({item, part});
    return true;
  }
  void OnContextMenu(TreeViewItem* item, const QPoint& location) override {
    menus.push_back({item, location});
  }
  void ReleaseItemData(TreeViewItem* item, void* data) override {}
  // Tests flip this answer through the public flag, to check that the view passes the question on
  // instead of deciding for itself.
  bool CanDrop(const QMimeData* data) override { return can_drop; }
  int OnDragUpdated(TreeViewItem* item, QDropEvent* event) override {
    drag_items.push_back(item);
    return Qt::MoveAction;
  }
  int OnPerformDrop(TreeViewItem* item, QDropEvent* event) override {
    drop_items.push_back(item);
    return Qt::MoveAction;
  }

  std::vector<std::pair<TreeViewItem*, int>> clicks;
  std::vector<std::pair<TreeViewItem*, QPoint>> menus;
  std::vector<TreeViewItem*> drag_items;
  std::vector<TreeViewItem*> drop_items;
  bool can_drop = true;
};

// A 200 x 100 tree with 7-pixel characters: rows are 16 high.
class TreeViewTest : public testing::Test {
 protected:
  void SetUp() override {
    scroll_ = std::make_unique<TreeScrollView>(TestTheme(), &delegate_);
    // The measurer must be in place before rows are added, because the expected widths are
    // computed from its fixed character width. With a real font they would differ between
    // machines.
    scroll_->factory()->SetTextMeasurer(std::make_unique<FakeMeasurer>());
    scroll_->SetBounds(QRect(0, 0, 200, 100));
  }

  TreeView* view() { return scroll_->tree_view(); }

  // Declared before the scroll view, which receives its address. Members are destroyed in reverse
  // order, so the delegate outlives the tree that points to it.
  RecordingDelegate delegate_;
  std::unique_ptr<TreeScrollView> scroll_;
};

TEST_F(TreeViewTest, ThemeAndEmptyTree) {
  BrindleThemeProvider* theme = &TestTheme();
  TreeViewFactory* factory = scroll_->factory();
  // QImage equality compares contents, so these checks also hold if the factory keeps its own copy
  // of a theme bitmap.
  EXPECT_EQ(factory->GetExpanderImage(), *theme->GetBitmapNamed(6260));
  EXPECT_EQ(factory->GetCheckImage(), *theme->GetBitmapNamed(6030));
  EXPECT_EQ(factory->GetFont(), theme->GetDefaultFont());
  EXPECT_EQ(factory->Delegate(), &delegate_);
  EXPECT_EQ(factory->view(), view());
  ExtensiveScrollBar* bar = scroll_->vertical_scroll_bar();
  EXPECT_EQ(bar->prev_button()->image(), *theme->GetBitmapNamed(6249));
  EXPECT_EQ(bar->next_button()->image(), *theme->GetBitmapNamed(6250));
  EXPECT_EQ(bar->thumb_image(), *theme->GetBitmapNamed(6251));
  EXPECT_EQ(bar->track_image(), *theme->GetBitmapNamed(6248));
  EXPECT_FALSE(scroll_->horizontal_allowed());
  EXPECT_EQ(scroll_->GetContents(), view());

  EXPECT_EQ(scroll_->GetPreferredSize(), QSize(0, 0));
  EXPECT_FALSE(scroll_->IsVerticalScrollBarShown());
  EXPECT_FALSE(scroll_->IsHorizontalScrollBarShown());
  EXPECT_EQ(scroll_->GetRoot(), factory->root());
}

TEST_F(TreeViewTest, ItemsSizeTheViewAndKeepTheScrollPosition) {
  std::vector<TreeViewItem*> items;
  // The last argument is the collapsed state. With false here, the child added to the first item
  // below is visible at once and counts towards the height.
  for (int i = 0; i < 20; ++i) items.push_back(scroll_->AddItem(nullptr, "item", 0, false, false));
  TreeViewItem* child = scroll_->AddItem(items[0], "child", 0, false, false);
  EXPECT_EQ(child->GetParent(), items[0]);
  // The child is the widest row: it starts at 2, is indented by 16, has 9 for the expander column
  // and 5 * 7 + 6 = 41 for its text. A top-level "item" needs only 2 + 9 + 34 = 45. The height is
  // 20 items plus the child.
  EXPECT_EQ(scroll_->GetPreferredSize(), QSize(2 + 16 + 9 + 41, 21 * 16));
  EXPECT_TRUE(scroll_->IsVerticalScrollBarShown());
  EXPECT_FALSE(scroll_->IsHorizontalScrollBarShown());
  EXPECT_EQ(view()->height(), 21 * 16);
  // The furthest position is the content height less the visible height: 336 - 100 = 236.
  EXPECT_EQ(scroll_->vertical_scroll_bar()->GetMaxPosition(), 21 * 16 - 100);

  // Position 100 stays in range through the next three changes, which give 22, 21 and 20 rows.
  // Even 20 rows allow up to 220, so none of the changes may move the view.
  scroll_->vertical_scroll_bar()->ScrollToPosition(100);
  scroll_->AddItem(nullptr, "more", 0, false, false);
  EXPECT_EQ(scroll_->GetVisibleRect().y(), 100);
  items[0]->Collapse(false);
  EXPECT_EQ(scroll_->GetVisibleRect().y(), 100);
  scroll_->RemoveItem(items[19]);
  EXPECT_EQ(scroll_->GetVisibleRect().y(), 100);
  EXPECT_EQ(view()->height(), 20 * 16);

  // Collapsing near the end pulls the position back within range.
  scroll_->vertical_scroll_bar()->ScrollToPosition(1000);
  // The request for 1000 is clamped to 320 - 100 = 220.
  EXPECT_EQ(scroll_->GetVisibleRect().y(), 20 * 16 - 100);
  // Removes 18 of the 20 visible rows, leaving items[0] (still collapsed) and "more". They take 32
  // pixels of the 100 available, so the bar must go and the view must return to the origin.
  for (int i = 1; i < 19; ++i) scroll_->RemoveItem(items[i]);
  EXPECT_FALSE(scroll_->IsVerticalScrollBarShown());
  EXPECT_EQ(view()->pos(), QPoint(0, 0));
}

TEST_F(TreeViewTest, MouseClicksHoverAndContextMenu) {
  // Added collapsed, so its child takes no line and "b" occupies y 16 to 31. The click at y 24
  // below depends on this.
  TreeViewItem* a = scroll_->AddItem(nullptr, "a", 0, false, true);
  TreeViewItem* a1 = scroll_->AddItem(a, "a1", 0, false, false);
  TreeViewItem* b = scroll_->AddItem(nullptr, "b", 0, false, false);

  EXPECT_TRUE(Press(view(), QPoint(2 + 12, 16 + 8)));
  Release(view(), QPoint(2 + 12, 16 + 8));
  EXPECT_TRUE(b->IsSelected());
  ASSERT_EQ(delegate_.clicks.size(), 1u);
  EXPECT_EQ(delegate_.clicks[0], std::make_pair(b, 3));

  // Empty space: not consumed, nothing happens.
  EXPECT_FALSE(Press(view(), QPoint(20, 80)));
  EXPECT_EQ(delegate_.clicks.size(), 1u);

  // The expander and a double click expand and collapse.
  Press(view(), QPoint(2 + 4, 8));
  // Only a press was sent, with no release, so the expander acts on the press itself. The expander
  // column covers x 2 to 10, and the press was at x 6.
  EXPECT_FALSE(a->IsCollapsed());
  EXPECT_EQ(delegate_.clicks.back(), std::make_pair(a, 1));
  EXPECT_EQ(scroll_->GetPreferredSize().height(), 3 * 16);
  // x 14 lies past the expander, so this toggle comes from the double click on the row and not
  // from an expander hit.
  DoubleClick(view(), QPoint(2 + 12, 8));
  EXPECT_TRUE(a->IsCollapsed());

  // A right click selects; its release opens the owner's menu there.
  Press(view(), QPoint(2 + 12, 8), Qt::RightButton);
  Release(view(), QPoint(2 + 12, 8), Qt::RightButton);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  ASSERT_EQ(delegate_.menus.size(), 1u);
  EXPECT_EQ(delegate_.menus[0].first, a);
  EXPECT_EQ(delegate_.menus[0].second, QPoint(2 + 12, 8));
  // On empty space no menu.
  Press(view(), QPoint(20, 80), Qt::RightButton);
  Release(view(), QPoint(20, 80), Qt::RightButton);
  EXPECT_EQ(delegate_.menus.size(), 1u);

  // Hover marks the part under the mouse; empty space keeps it; leaving
  // clears it.
  Move(view(), QPoint(2 + 4, 8));
  EXPECT_EQ(scroll_->factory()->hot_item(), a);
  EXPECT_EQ(a->hot_part(), TreeViewItem::PART_EXPANDER);
  Move(view(), QPoint(2 + 12, 16 + 8));
  EXPECT_EQ(scroll_->factory()->hot_item(), b);
  Move(view(), QPoint(20, 80));
  EXPECT_EQ(scroll_->factory()->hot_item(), b);
  QEvent leave(QEvent::Leave);
  // sendEvent delivers synchronously, so the hot item can be checked directly afterwards. The
  // leave clears both the factory's hot item and the part stored in the row.
  QApplication::sendEvent(view(), &leave);
  EXPECT_EQ(scroll_->factory()->hot_item(), nullptr);
  EXPECT_EQ(b->hot_part(), 0);
  (void)a1;
}

TEST_F(TreeViewTest, DragAndDropGoThroughTheDelegate) {
  TreeViewItem* a = scroll_->AddItem(nullptr, "a", 0, false, false);
  QMimeData data;
  EXPECT_TRUE(view()->CanDrop(&data));
  delegate_.can_drop = false;
  EXPECT_FALSE(view()->CanDrop(&data));

  // With one row of 16 pixels, y 80 is below the content. The result 0 means that no drop action
  // is accepted.
  QDragMoveEvent over_empty(QPoint(20, 80), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(view()->OnDragUpdated(&over_empty), 0);
  EXPECT_TRUE(delegate_.drag_items.empty()) << "refused without asking the delegate";
  QDragMoveEvent over_row(QPoint(2 + 12, 8), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(view()->OnDragUpdated(&over_row), Qt::MoveAction);
  EXPECT_EQ(delegate_.drag_items, std::vector<TreeViewItem*>{a});
  // A drag marks the row under it as hot, as hovering does, so leaving the drag has to clear that
  // mark too.
  EXPECT_EQ(scroll_->factory()->hot_item(), a);
  view()->OnDragExited();
  EXPECT_EQ(scroll_->factory()->hot_item(), nullptr);

  QDropEvent drop_empty(QPointF(20, 80), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(view()->OnPerformDrop(&drop_empty), 0);
  QDropEvent drop_row(QPointF(2 + 12, 8), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(view()->OnPerformDrop(&drop_row), Qt::MoveAction);
  // Only the second drop is listed, which also proves that the drop on empty space never reached
  // the delegate.
  EXPECT_EQ(delegate_.drop_items, std::vector<TreeViewItem*>{a});

  // Without a delegate everything is refused.
  scroll_->SetDelegate(nullptr);
  EXPECT_FALSE(view()->CanDrop(&data));
  EXPECT_EQ(view()->OnDragUpdated(&over_row), 0);
  EXPECT_EQ(view()->OnPerformDrop(&drop_row), 0);
}

// Counts destructions through a pointer it does not own. The counter has to outlive every factory
// that was given it.
class CountedFactory : public TreeViewFactory {
 public:
  explicit CountedFactory(int* deleted) : TreeViewFactory(TestTheme()), deleted_(deleted) {}
  ~CountedFactory() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST_F(TreeViewTest, ReplacingTheFactory) {
  // This local dies before the fixture's scroll view does. The test therefore resets the scroll
  // view itself at the end; otherwise the last factory would increment a counter that no longer
  // exists.
  int deleted = 0;
  auto* first = new CountedFactory(&deleted);
  // The scroll view takes ownership and connects the new factory to its existing delegate and
  // view, as the next checks show.
  scroll_->SetFactory(first);
  EXPECT_EQ(scroll_->factory(), first);
  EXPECT_EQ(first->Delegate(), &delegate_);
  EXPECT_EQ(first->view(), view());
  EXPECT_EQ(first->GetExpanderImage(), *TestTheme().GetBitmapNamed(6260));
  first->SetTextMeasurer(std::make_unique<FakeMeasurer>());
  scroll_->AddItem(nullptr, "a", 0, false, false);
  EXPECT_EQ(scroll_->GetPreferredSize(), QSize(2 + 9 + 13, 16));
  // Setting the current factory again must be a no-op. Deleting the old one first would destroy
  // the very object being installed.
  scroll_->SetFactory(first);
  EXPECT_EQ(deleted, 0) << "the same factory stays";
  scroll_->SetFactory(new CountedFactory(&deleted));
  EXPECT_EQ(deleted, 1);
  // The row "a" belonged to the deleted factory, and the new one starts without items.
  EXPECT_EQ(scroll_->GetPreferredSize(), QSize(0, 0));
  scroll_.reset();
  EXPECT_EQ(deleted, 2);
}

// Skinned rows: expander skins of 9 x 9, icon 100 of 16 x 16 (four frames),
// a 13 x 13 check box and an 8 x 8 trailing mark.
class SkinnedTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    // No view is attached here: rows are measured, hit-tested and painted straight through the
    // factory and its items.
    factory_ = std::make_unique<SkinnedTreeViewFactory>(TestTheme());
    factory_->SetTextMeasurer(std::make_unique<FakeMeasurer>());
    factory_->SetCheckImage(SolidFrames(8, 13, 13));
    // The row skins set the 23-pixel row height that the layout and hit tests below rely on.
    factory_->SetSelectedRowImage(Filled(200, 23, kSelectedRow));
    factory_->SetHotRowImage(Filled(200, 23, kHotRow));
    // All four expander skins are the same solid frames. A sampled pixel therefore shows which
    // frame was chosen, not which of the four skins it came from.
    factory_->SetExpandedImage(SolidFrames(4, 9, 9));
    factory_->SetCollapsedImage(SolidFrames(4, 9, 9));
    factory_->SetSelectedExpandedImage(SolidFrames(4, 9, 9));
    factory_->SetSelectedCollapsedImage(SolidFrames(4, 9, 9));
    factory_->SetTrailingImage(Filled(8, 8, kMark));
    factory_->SetImage(100, SolidFrames(4, 16, 16));
    factory_->SetIndent(0);
  }

  // A row with a child, icon 100 and `text`: expander at 4, icon at 17,
  // text at 37.
  SkinnedTreeViewItem* AddRow(const QString& text) {
    auto* item =
        static_cast<SkinnedTreeViewItem*>(factory_->root()->AddChild(text, 100, false, false));
    // The child gives the row its expander, which shifts the later parts: 4 + 9 + 4 = 17 for the
    // icon, then 17 + 16 + 4 = 37 for the text.
    item->AddChild("child", 0, false, false);
    return item;
  }

  // Starts transparent, so alpha 0 means that nothing was painted at a pixel. The row is drawn
  // from `x` to the right edge of the 260-pixel canvas.
  QImage PaintRow(SkinnedTreeViewItem* item, int x) {
    QImage canvas(260, 23, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    item->Paint(&painter, x, 0, 260 - x);
    return canvas;
  }

  std::unique_ptr<SkinnedTreeViewFactory> factory_;
};

TEST_F(SkinnedTreeTest, SkinSizesAndRowLayout) {
  EXPECT_EQ(factory_->selected_row_size(), QSize(200, 23));
  EXPECT_EQ(factory_->collapsed_size(), QSize(9, 9));
  EXPECT_EQ(factory_->trailing_size(), QSize(8, 8));
  SkinnedTreeViewItem* item = AddRow("abc");
  EXPECT_EQ(item->GetRowSize(), QSize(250, 23));
  EXPECT_EQ(factory_->GetHeight(), 46);
  auto* leaf = static_cast<SkinnedTreeViewItem*>(item->GetChild(0));
  EXPECT_EQ(leaf->GetRowSize(), QSize(250, 23));

  struct Case {
    // `offset` extends the line to the left without moving the parts. x -5 with offset 10 hits the
    // content, whereas a plain shift would give x 5, which is the expander in the first case.
    int x, y, offset, part;
  } cases[] = {
      {5, 10, 0, TreeViewItem::PART_EXPANDER},
      {3, 10, 0, TreeViewItem::PART_CONTENT},  // left of the expander
      {20, 10, 0, TreeViewItem::PART_CONTENT},
      {249, 22, 0, TreeViewItem::PART_CONTENT},
      {260, 5, 0, TreeViewItem::PART_CONTENT},  // right of the row, same line
      {-5, 5, 0, TreeViewItem::PART_NONE},
      {-5, 5, 10, TreeViewItem::PART_CONTENT},
      {10, 23, 0, TreeViewItem::PART_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(item->HitTestPart(c.x, c.y, c.offset), c.part) << c.x << "," << c.y;

  // A check box comes after the expander, with a gap of 4.
  auto* checked =
      static_cast<SkinnedTreeViewItem*>(factory_->root()->AddChild("abc", 0, true, false));
  checked->AddChild("x", 0, false, false);
  // The box starts at 4 + 9 + 4 = 17 and is 13 wide, so 17 + 6 is its middle column.
  EXPECT_EQ(checked->HitTestPart(17 + 6, 11, 0), TreeViewItem::PART_CHECK_BOX);
  // Rows taller than their parts keep 23 pixels.
  EXPECT_EQ(checked->GetRowSize().height(), 23);
}

TEST_F(SkinnedTreeTest, BackgroundAndExpanderFollowTheRowState) {
  SkinnedTreeViewItem* item = AddRow("abc");
  // Normal: no background, expander frame 0 at (x + 4, 7).
  QImage image = PaintRow(item, 40);
  EXPECT_EQ(qAlpha(image.pixel(1, 5)), 0);
  EXPECT_EQ(Opaque(image.pixel(40 + 8, 11)), FrameColor(0));
  EXPECT_EQ(Opaque(image.pixel(40 + 17 + 8, 11)), FrameColor(0)) << "icon frame";

  factory_->SetHotItem(item, TreeViewItem::PART_CONTENT);
  EXPECT_EQ(item->GetRowState(), 1);
  image = PaintRow(item, 40);
  EXPECT_EQ(Opaque(image.pixel(1, 5)), kHotRow) << "whatever the indentation";
  EXPECT_EQ(Opaque(image.pixel(199, 22)), kHotRow);
  // The 200-pixel skin covers x 0 to 199 and is not stretched over the rest of the canvas.
  EXPECT_EQ(qAlpha(image.pixel(200, 5)), 0);
  EXPECT_EQ(Opaque(image.pixel(40 + 8, 11)), FrameColor(1));
  EXPECT_EQ(Opaque(image.pixel(40 + 17 + 8, 11)), FrameColor(1));

  item->SetSelected(true);
  // The row is still hot at this point, so this also checks that selection wins over hover.
  EXPECT_EQ(item->GetRowState(), 2);
  image = PaintRow(item, 40);
  EXPECT_EQ(Opaque(image.pixel(1, 5)), kSelectedRow);
  EXPECT_EQ(Opaque(image.pixel(40 + 8, 11)), FrameColor(2));
}

TEST_F(SkinnedTreeTest, LongTextsAreCutAndTheMarkFollows) {
  SkinnedTreeViewItem* item = AddRow(QString(40, QChar('W')));
  item->SetShowTrailingMark(true);
  // From x 4 the text is cut at 180: the mark at 4 + 37 + 139 + 2.
  QImage image = PaintRow(item, 4);
  EXPECT_EQ(Opaque(image.pixel(182, 11)), kMark);
  EXPECT_EQ(Opaque(image.pixel(189, 11)), kMark);
  // The mark spans 182 to 189. A transparent pixel beyond it shows that the 280-pixel text really
  // stopped at the cut.
  EXPECT_EQ(qAlpha(image.pixel(195, 11)), 0);

  // A deep row starting past the cut draws no text, and the mark stays to
  // the right of where the text starts.
  image = PaintRow(item, 150);
  // The text would start at 150 + 37 = 187, already past 180. The mark then follows that start
  // with the usual gap of 2, covering 189 to 196.
  EXPECT_EQ(Opaque(image.pixel(150 + 37 + 2, 11)), kMark);
  EXPECT_EQ(Opaque(image.pixel(196, 11)), kMark);
  EXPECT_NE(Opaque(image.pixel(184, 11)), kMark);

  // A short text: the mark right after it.
  SkinnedTreeViewItem* short_item = AddRow("ab");
  short_item->SetShowTrailingMark(true);
  image = PaintRow(short_item, 4);
  // "ab" measures 2 * 7 + 6 = 20, so the mark begins at 63.
  EXPECT_EQ(Opaque(image.pixel(4 + 37 + 20 + 2, 11)), kMark);
}

TEST_F(SkinnedTreeTest, HoverInTheTreeView) {
  TreeScrollView scroll(TestTheme(), nullptr);
  // Created with plain new because SetFactory takes ownership; the scroll view deletes it at the
  // end of the test.
  auto* factory = new SkinnedTreeViewFactory(TestTheme());
  factory->SetTextMeasurer(std::make_unique<FakeMeasurer>());
  factory->SetHotRowImage(Filled(200, 23, kHotRow));
  factory->SetIndent(0);
  scroll.SetFactory(factory);
  scroll.SetBounds(QRect(0, 0, 220, 100));
  TreeViewItem* item = scroll.AddItem(nullptr, "abc", 0, false, false);
  Move(scroll.tree_view(), QPoint(100, 10));
  EXPECT_EQ(factory->hot_item(), item) << "anywhere on the line";
  // Renders the whole view, so this covers the path from a mouse move through the hot item to the
  // painted background.
  EXPECT_EQ(Opaque(Render(scroll.tree_view()).pixel(1, 5)), kHotRow);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(scroll.tree_view(), &leave);
  EXPECT_EQ(qAlpha(Render(scroll.tree_view()).pixel(1, 5)), 0);
}

}  // namespace
