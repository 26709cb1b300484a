/*
 * Checks the tree's model without a real view: row measuring, hit tests, expansion, selection,
 * loading on demand, item data and painting. The fixture gives a TreeViewFactory images of fixed
 * size and a fixed text measurer, so sizes can be added up by hand. A change made on an item
 * travels to the factory, which keeps the overall size and the selected, checked and hot items.
 * The factory asks the host to lay out or repaint, and the delegate hears of loads, expansions,
 * check changes and data to release. The tests act on items and read back these three.
 */
#include "brindle/gui/controls/tree/tree_view_item.h"

#include <memory>
#include <string>
#include <vector>

#include <QPainter>

#include "base/logging.h"
#include "brindle/gui/controls/tree/tree_view_delegate.h"
#include "gtest/gtest.h"
#include "tests/gui_controls/control_test_util.h"
#include "tests/gui_scroll/scroll_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// Records what the tree tells its owner.
class RecordingDelegate : public TreeViewDelegate {
 public:
  void OnLoadChildren(TreeViewItem* item) override {
    events.push_back("load " + item->text().toStdString());
    // The children are added from inside the callback, while the item is still being expanded, and
    // start out collapsed themselves.
    for (const QString& text : children_to_load) item->AddChild(text, 0, false, true);
  }
  void OnItemExpanded(TreeViewItem* item) override {
    events.push_back("expanded " + item->text().toStdString());
  }
  void OnItemCheckedChanged(TreeViewItem* item, bool checked) override {
    events.push_back("checked " + item->text().toStdString() + (checked ? " 1" : " 0"));
  }
  // The data is only recorded, not freed, because the tests pass addresses of local variables.
  void ReleaseItemData(TreeViewItem* item, void* data) override { released.push_back(data); }

  std::vector<std::string> events;
  std::vector<void*> released;
  std::vector<QString> children_to_load;
};

// Counts the factory's calls on its view.
class CountingHost : public TreeViewHost {
 public:
  void Relayout() override { ++relayouts; }
  void Repaint() override { ++repaints; }
  int relayouts = 0;
  int repaints = 0;
};

// A factory with a 9 x 9 expander, a 13 x 13 check box, icon 100 of 16 x 16
// (two frames), 7-pixel characters and a 12-pixel font (rows 16 high).
class TreeModelTest : public testing::Test {
 protected:
  void SetUp() override {
    factory_ = std::make_unique<TreeViewFactory>(TestTheme());
    factory_->SetTextMeasurer(std::make_unique<FakeMeasurer>());
    factory_->SetExpanderImage(SolidFrames(2, 9, 9));
    factory_->SetCheckImage(SolidFrames(8, 13, 13));
    factory_->SetImage(100, SolidFrames(2, 16, 16));
    factory_->SetDelegate(&delegate_);
    factory_->SetView(&host_);
  }
  // Destroying the factory gives the remaining item data back to the delegate, so it has to happen
  // while delegate_ still exists. The members are declared in an order that would ensure this as
  // well.
  void TearDown() override { factory_.reset(); }

  TreeViewItem* root() { return factory_->root(); }
  // Adds a row without icon or check box, expanded unless asked otherwise.
  TreeViewItem* Add(TreeViewItem* parent, const char* text, bool collapsed = false) {
    return parent->AddChild(QString::fromUtf8(text), 0, false, collapsed);
  }

  RecordingDelegate delegate_;
  CountingHost host_;
  std::unique_ptr<TreeViewFactory> factory_;
};

TEST_F(TreeModelTest, RowLayoutOfParts) {
  TreeViewItem* plain = Add(root(), "abc");
  // Expander room (9) even without children, then the 27-pixel text.
  EXPECT_EQ(plain->GetRowSize(), QSize(9 + 27, 16));
  EXPECT_EQ(plain->text_width(), 3 * 7 + 6);
  EXPECT_EQ(plain->text_height(), 12 + 2);

  TreeViewItem* full = root()->AddChild("abc", 100, true, false);
  Add(full, "x");
  // With the icon the height becomes 16 + 2 = 18, because the icon is now the tallest part.
  EXPECT_EQ(full->GetRowSize(), QSize(9 + 13 + 16 + 27, 18));

  TreeViewItem* empty = Add(root(), "");
  EXPECT_EQ(empty->GetRowSize(), QSize(9, 16)) << "an empty text keeps the font's height";

  // Hit tests of the full row: expander (0, 4), check box (9, 2), icon 22..37,
  // text 38..64.
  struct Case {
    int x, y, part;
  } cases[] = {
      {4, 8, TreeViewItem::PART_EXPANDER},   {4, 1, TreeViewItem::PART_NONE},
      {15, 8, TreeViewItem::PART_CHECK_BOX}, {25, 0, TreeViewItem::PART_CONTENT},
      {50, 17, TreeViewItem::PART_CONTENT},  {64, 9, TreeViewItem::PART_CONTENT},
      {65, 9, TreeViewItem::PART_NONE},      {-1, 5, TreeViewItem::PART_NONE},
      {20, 18, TreeViewItem::PART_NONE},
  };
  // Expander and check box are hit only on their images: the 9-pixel expander is centred in the
  // 18-pixel row and covers y 4 to 12, so (4, 1) misses it. Icon and text count over the row's
  // full height, which makes y 0 and y 17 content. The row is 65 wide, so x 64 is its last pixel.
  for (const Case& c : cases)
    EXPECT_EQ(full->HitTestPart(c.x, c.y, 0), c.part) << c.x << "," << c.y;
  // Without children the expander is no part.
  EXPECT_EQ(plain->HitTestPart(4, 8, 0), TreeViewItem::PART_NONE);

  const int failures = logging::GetCheckFailureCount();
  // The using-declarations let the test call LayoutParts directly and inherit the constructors.
  struct Probe : TreeViewItem {
    using TreeViewItem::LayoutParts;
    using TreeViewItem::TreeViewItem;
  };
  Probe probe(factory_.get());
  // A null argument is reported as one failed check and the call returns.
  probe.LayoutParts(nullptr);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 1);
}

TEST_F(TreeModelTest, SizesIndentsAndHitTestThroughTheTree) {
  // An empty tree has no size at all; the left margin of 2 counts only once there are rows.
  EXPECT_EQ(factory_->GetWidth(), 0);
  EXPECT_EQ(factory_->GetHeight(), 0);
  TreeViewItem* a = Add(root(), "a");  // row 9 + 13 wide
  TreeViewItem* a1 = Add(a, "a1");
  TreeViewItem* a1x = Add(a1, "a1x-long");  // 9 + 62 = 71 wide
  TreeViewItem* b = Add(root(), "b");
  // Top-level rows start at 2, each level 16 further.
  EXPECT_EQ(factory_->GetWidth(), 2 + 16 + 16 + 71);
  EXPECT_EQ(factory_->GetHeight(), 4 * 16);
  // The total height covers the item's own row and the visible rows beneath it: a, a1 and a1x.
  EXPECT_EQ(a->GetTotalHeight(), 3 * 16);
  EXPECT_EQ(a->GetParent(), nullptr) << "top-level items have no parent";
  EXPECT_EQ(a1->GetParent(), a);

  struct Case {
    int x, y;
    TreeViewItem* item;
    int part;
  } cases[] = {
      {2 + 4, 8, a, TreeViewItem::PART_EXPANDER},
      {2 + 12, 8, a, TreeViewItem::PART_CONTENT},
      {2 + 16 + 12, 20, a1, TreeViewItem::PART_CONTENT},
      {2 + 32 + 4, 40, a1x, TreeViewItem::PART_NONE},  // no children: no expander
      {2 + 32 + 20, 40, a1x, TreeViewItem::PART_CONTENT},
      {2 + 5, 40, a1x, TreeViewItem::PART_NONE},  // left of its row
      {2 + 12, 50, b, TreeViewItem::PART_CONTENT},
      {2 + 12, 64, nullptr, 0},  // below the last row
  };
  for (const Case& c : cases) {
    int part = -1;
    // The row is found by y alone, so a point left of an indented row still returns its item and
    // only the part is PART_NONE. With rows of 16, y 40 lies in the third row and y 64 is the
    // first pixel past the fourth.
    TreeViewItem* item = root()->GetItemAt(c.x, c.y, &part, 0);
    EXPECT_EQ(item, c.item) << c.x << "," << c.y;
    if (c.item) {
      EXPECT_EQ(part, c.part) << c.x << "," << c.y;
    }
  }
  // A point above the first row finds nothing, and the part pointer may then be null.
  EXPECT_EQ(root()->GetItemAt(5, -1, nullptr, 0), nullptr);
}

TEST_F(TreeModelTest, CollapseAndExpandUpdateEveryAncestor) {
  TreeViewItem* a = Add(root(), "a");
  TreeViewItem* a1 = Add(a, "a1");
  Add(a1, "a1x");
  Add(a1, "a1y");
  Add(root(), "b");
  EXPECT_EQ(factory_->GetHeight(), 5 * 16);

  // Hiding a1x and a1y takes 32 pixels from a1, from a and from the whole tree. If an ancestor
  // were missed, later rows would be drawn and hit at the wrong height.
  a1->Collapse(false);
  EXPECT_TRUE(a1->IsCollapsed());
  EXPECT_EQ(a->GetTotalHeight(), 2 * 16);
  EXPECT_EQ(factory_->GetHeight(), 3 * 16);
  a->Collapse(false);
  EXPECT_EQ(factory_->GetHeight(), 2 * 16);
  EXPECT_EQ(factory_->GetWidth(), 2 + 22) << "only the visible rows count";
  // Expanding without the recursive flag opens only a; a1 keeps its own collapsed state, so three
  // rows show.
  a->Expand(false);
  EXPECT_EQ(factory_->GetHeight(), 3 * 16);
  // With the flag the call goes down to a1, although a itself is already open.
  a->Expand(true);
  EXPECT_FALSE(a1->IsCollapsed());
  EXPECT_EQ(factory_->GetHeight(), 5 * 16);
  a->Collapse(true);
  EXPECT_TRUE(a1->IsCollapsed());
  EXPECT_EQ(factory_->GetHeight(), 2 * 16);
  a->Expand(false);
  EXPECT_EQ(factory_->GetHeight(), 3 * 16);
  // Only a real change from collapsed to expanded is reported. The recursive call therefore adds
  // a1 but not a, and collapsing leaves no event here.
  EXPECT_EQ(delegate_.events,
            (std::vector<std::string>{"expanded a", "expanded a1", "expanded a"}));
  EXPECT_TRUE(factory_->needs_layout());
  EXPECT_GT(host_.relayouts, 0);
}

TEST_F(TreeModelTest, TextChangesResizeTheTree) {
  TreeViewItem* a = Add(root(), "a");
  TreeViewItem* a1 = Add(a, "a1");
  EXPECT_EQ(factory_->GetWidth(), 2 + 16 + 9 + 20);
  a1->SetText("a much longer text");
  // The new text has 18 characters, so its row ends at 2 + 16 + 9 + 132 = 159.
  EXPECT_EQ(factory_->GetWidth(), 2 + 16 + 9 + 18 * 7 + 6);
  // A longer text can only raise the maximum width, but a shorter one may have been the widest
  // row, so the other rows have to be considered again.
  a1->SetText("a1");
  EXPECT_EQ(factory_->GetWidth(), 2 + 16 + 9 + 20) << "shrinking measures again";
  a->SetIconId(100);
  // The icon adds 16 to the width and makes this row 18 high; the child's row stays at 16, which
  // gives 34 for the tree.
  EXPECT_EQ(a->GetRowSize(), QSize(9 + 16 + 13, 18));
  EXPECT_EQ(factory_->GetHeight(), 18 + 16);
}

TEST_F(TreeModelTest, ClicksSelectToggleAndCheck) {
  TreeViewItem* a = root()->AddChild("a", 0, true, false);
  Add(a, "a1");
  TreeViewItem* b = Add(root(), "b");

  // The arguments are the part hit, whether it was the right button and whether it was a double
  // click.
  EXPECT_TRUE(a->OnClick(TreeViewItem::PART_CONTENT, false, false));
  EXPECT_TRUE(a->IsSelected());
  // A click beside the parts of a row selects it too, and replaces the selection rather than
  // adding to it.
  b->OnClick(TreeViewItem::PART_NONE, false, false);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_EQ(factory_->selected_items().size(), 1u);
  // A click on a selected row changes nothing.
  b->OnClick(TreeViewItem::PART_CONTENT, false, false);
  EXPECT_TRUE(b->IsSelected());
  // The right button selects too.
  a->OnClick(TreeViewItem::PART_CONTENT, true, false);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());

  // A double click toggles expansion.
  a->OnClick(TreeViewItem::PART_CONTENT, false, true);
  EXPECT_TRUE(a->IsCollapsed());
  // The double click works beside the row's parts as well, not just on icon and text.
  a->OnClick(TreeViewItem::PART_NONE, false, true);
  EXPECT_FALSE(a->IsCollapsed());
  // The expander toggles too.
  a->OnClick(TreeViewItem::PART_EXPANDER, false, false);
  EXPECT_TRUE(a->IsCollapsed());

  // The check box toggles and reports; the selection stays.
  b->OnClick(TreeViewItem::PART_CHECK_BOX, false, false);
  EXPECT_TRUE(b->IsChecked());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(factory_->checked_items().count(b), 1u);
  b->OnClick(TreeViewItem::PART_CHECK_BOX, false, false);
  EXPECT_FALSE(b->IsChecked());
  EXPECT_TRUE(factory_->checked_items().empty());
  EXPECT_EQ(delegate_.events.back(), "checked b 0");
  EXPECT_TRUE(a->IsSelected());

  // Several selected items are allowed by the model; ClearSelection ends them.
  b->SetSelected(true);
  EXPECT_EQ(factory_->selected_items().size(), 2u);
  // The result tells whether the state changed, so selecting again gives false.
  EXPECT_FALSE(b->SetSelected(true));
  factory_->ClearSelection();
  EXPECT_TRUE(factory_->selected_items().empty());
  EXPECT_FALSE(a->IsSelected());
}

// The first expansion asks the delegate for the children before it reports the item as expanded.
// Loading clears the loadable mark, so later expansions only show what is already there.
TEST_F(TreeModelTest, LoadableItemsLoadOnce) {
  TreeViewItem* a = Add(root(), "a", true);
  a->SetLoadable(true);
  EXPECT_EQ(a->HitTestPart(4, 8, 0), TreeViewItem::PART_EXPANDER)
      << "a loadable item shows an expander";
  delegate_.children_to_load = {"c1", "c2"};
  a->OnClick(TreeViewItem::PART_EXPANDER, false, false);
  EXPECT_FALSE(a->IsLoadable());
  EXPECT_FALSE(a->IsCollapsed());
  EXPECT_EQ(a->child_count(), 2);
  // Children added during the callback are counted at once: three rows of 16.
  EXPECT_EQ(factory_->GetHeight(), 3 * 16);
  a->OnClick(TreeViewItem::PART_EXPANDER, false, false);
  // This second click expands again. Had it loaded again, there would be four children.
  a->OnClick(TreeViewItem::PART_EXPANDER, false, false);
  EXPECT_EQ(a->child_count(), 2);
  EXPECT_EQ(delegate_.events, (std::vector<std::string>{"load a", "expanded a", "expanded a"}));
}

TEST_F(TreeModelTest, RemovingItems) {
  TreeViewItem* a = Add(root(), "a");
  TreeViewItem* a1 = Add(a, "a1-wide-text");
  TreeViewItem* a2 = Add(a, "a2");
  Add(root(), "b");
  a2->OnClick(TreeViewItem::PART_CONTENT, false, false);
  factory_->SetHotItem(a2, 3);
  EXPECT_EQ(factory_->hot_item(), a2);

  // Removing the selected (and hot) item empties the selection.
  a->RemoveChild(a2);
  EXPECT_TRUE(factory_->selected_items().empty());
  EXPECT_EQ(factory_->hot_item(), nullptr);
  EXPECT_EQ(factory_->GetHeight(), 3 * 16);

  // Removing every child shrinks the ancestors and the tree lays out again.
  a1->SetChecked(true);
  const int relayouts = host_.relayouts;
  a->RemoveAllChildren();
  EXPECT_EQ(a->child_count(), 0);
  EXPECT_EQ(a->GetTotalHeight(), 16);
  EXPECT_EQ(factory_->GetHeight(), 2 * 16);
  // The wide row is gone and only "a" and "b" are left, each 9 + 13 = 22 wide.
  EXPECT_EQ(factory_->GetWidth(), 2 + 22);
  EXPECT_TRUE(factory_->checked_items().empty());
  EXPECT_GT(host_.relayouts, relayouts);

  // Collapsed: the hidden block goes without changing the visible size.
  TreeViewItem* b = root()->GetChild(1);
  Add(b, "b1");
  // Collapsing already took b1's 16 pixels out of the tree. Removing the child must not subtract
  // them again, which would leave 16 instead of 32.
  b->Collapse(false);
  b->RemoveAllChildren();
  EXPECT_EQ(factory_->GetHeight(), 2 * 16);
  b->Expand(false);
  EXPECT_EQ(factory_->GetHeight(), 2 * 16);

  // With the last rows gone the margin disappears from the width too, as in a tree that never had
  // rows.
  root()->RemoveAllChildren();
  EXPECT_EQ(factory_->GetWidth(), 0);
  EXPECT_EQ(factory_->GetHeight(), 0);
}

TEST_F(TreeModelTest, ItemDataGoesBackToTheDelegate) {
  int first = 1;
  int second = 2;
  TreeViewItem* a = Add(root(), "a");
  a->SetItemData(&first);
  // Setting new data hands the old back first; the new stays with the item until it is replaced or
  // the item goes.
  a->SetItemData(&second);
  EXPECT_EQ(delegate_.released, (std::vector<void*>{&first}));
  root()->RemoveChild(a);
  EXPECT_EQ(delegate_.released, (std::vector<void*>{&first, &second}));

  // Without a delegate the omission is logged and nothing is released.
  factory_->SetDelegate(nullptr);
  TreeViewItem* b = Add(root(), "b");
  b->SetItemData(&first);
  const int failures = logging::GetCheckFailureCount();
  // Both the replacement here and the removal below would need a delegate, so each adds one
  // failure.
  b->SetItemData(&second);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 1);
  root()->RemoveChild(b);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 2);
  EXPECT_EQ(delegate_.released.size(), 2u);

  // The default delegate reports that the owner did not implement it.
  TreeViewDelegate plain;
  factory_->SetDelegate(&plain);
  TreeViewItem* c = Add(root(), "c");
  // An item without data has nothing to give back, so this call logs nothing; the single further
  // failure comes from the removal.
  c->SetItemData(&first);
  root()->RemoveChild(c);
  EXPECT_EQ(logging::GetCheckFailureCount(), failures + 3);

  // The factory's destruction releases the data of the items left.
  factory_->SetDelegate(&delegate_);
  // The recording delegate is set again by now, so the release at destruction can be counted. The
  // fixture's own reset afterwards finds an empty pointer.
  Add(root(), "d")->SetItemData(&first);
  factory_.reset();
  EXPECT_EQ(delegate_.released.size(), 3u);
}

TEST_F(TreeModelTest, HotItemAndInvalidation) {
  TreeViewItem* a = Add(root(), "a");
  TreeViewItem* b = Add(root(), "b");
  const int repaints = host_.repaints;
  // The second argument is the part under the mouse, which the item stores as its hot part.
  factory_->SetHotItem(a, 1);
  EXPECT_EQ(a->hot_part(), 1);
  EXPECT_EQ(host_.repaints, repaints + 1);
  // Mouse moves within one part repeat the same call many times, so an unchanged item and part
  // must not repaint.
  factory_->SetHotItem(a, 1);
  EXPECT_EQ(host_.repaints, repaints + 1) << "unchanged: nothing";
  // The mark moves as a whole: the old item's part returns to 0 when another item becomes hot.
  factory_->SetHotItem(b, 3);
  EXPECT_EQ(a->hot_part(), 0);
  EXPECT_EQ(b->hot_part(), 3);
  factory_->SetHotItem(nullptr, 0);
  EXPECT_EQ(b->hot_part(), 0);

  // A fresh factory with no change yet neither lays out nor repaints.
  TreeViewFactory fresh(TestTheme());
  CountingHost host;
  fresh.SetView(&host);
  // Invalidate passes on only changes that are waiting, so it may be called freely.
  fresh.Invalidate();
  EXPECT_EQ(host.relayouts + host.repaints, 0);
  // The tests below ask only for more than zero, since the font and the new row may each cause
  // calls.
  fresh.SetFont(QFont());
  fresh.root()->AddChild("x", 0, false, false);
  EXPECT_GT(host.relayouts, 0);
  EXPECT_GT(host.repaints, 0);
}

TEST_F(TreeModelTest, PaintsTheRowParts) {
  TreeViewItem* a = root()->AddChild("abc", 100, true, false);
  Add(a, "x");
  a->SetChecked(true);
  a->SetSelected(true);
  QImage canvas(120, 40, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    // Painting starts at the origin with a width of 120, and the last rectangle covers the whole
    // canvas, so nothing is left out by clipping.
    root()->PaintSubtree(&painter, 0, 0, 120, QRect(0, 0, 120, 40));
  }
  // Row at x 2: expander (frame 1, expanded) at 2..10, check box (frame 4) at
  // 11..23, icon (frame 1: expanded with children) at 24..31.
  EXPECT_EQ(Opaque(canvas.pixel(2 + 4, 8)), FrameColor(1));
  EXPECT_EQ(Opaque(canvas.pixel(2 + 9 + 6, 8)), FrameColor(4));
  EXPECT_EQ(Opaque(canvas.pixel(2 + 22 + 8, 8)), FrameColor(1));
  // The selected text's background.
  EXPECT_EQ(Opaque(canvas.pixel(2 + 38 + 1, 3)), Opaque(0xffe0f9fe));

  a->Collapse(false);
  a->SetChecked(false);
  // Clearing first keeps pixels of the expanded tree from being taken for new ones.
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    root()->PaintSubtree(&painter, 0, 0, 120, QRect(0, 0, 120, 40));
  }
  // Collapsed and unchecked, the expander, check box and icon each fall back to frame 0.
  EXPECT_EQ(Opaque(canvas.pixel(2 + 4, 8)), FrameColor(0));
  EXPECT_EQ(Opaque(canvas.pixel(2 + 9 + 6, 8)), FrameColor(0));
  EXPECT_EQ(Opaque(canvas.pixel(2 + 22 + 8, 8)), FrameColor(0));
  int painted_below = 0;
  // The row of a is 18 high because of its icon, so the child's row would begin at y 18.
  for (int y = 18; y < 40; ++y)
    for (int x = 0; x < 120; ++x) painted_below += qAlpha(canvas.pixel(x, y)) != 0;
  EXPECT_EQ(painted_below, 0) << "the collapsed child is not painted";
}

}  // namespace
