#include <memory>
#include <set>
#include <vector>

#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/paint_utils.h"
#include "gtest/gtest.h"
#include "tests/gui_common/painted_region.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_list/list_test_util.h"

namespace {

// A tile that knows which entry it was made for.
class LazyTile : public TestTile {
 public:
  explicit LazyTile(int made_for) : made_for_(made_for) {}
  int made_for() const { return made_for_; }

 private:
  int made_for_;
};

// Makes parentless tiles and records what it was asked for.
class RecordingFactory : public ListItemFactory {
 public:
  ListItem* CreateItem(int index) override {
    asked.push_back(index);
    if (refused.count(index)) return nullptr;
    LazyTile* tile = new LazyTile(index);
    parent_at_birth.push_back(tile->parentWidget());
    return tile;
  }

  std::vector<int> asked;
  std::vector<QWidget*> parent_at_birth;
  std::set<int> refused;
};

class LazyListTest : public testing::Test {
 protected:
  void SetUp() override {
    scroll_view_.reset(new ExtensiveScrollView(new ExtensiveScrollBar(TestTheme(), true),
                                               new ExtensiveScrollBar(TestTheme(), false),
                                               nullptr));
    list_ = new ScrollingListCtrl();
    list_->SetTopMargin(10);
    list_->SetColumnSpacing(0);
    list_->SetItemWidth(165);
    list_->SetItemFactory(&factory_);
    list_->SetListener(&listener_);
    scroll_view_->SetContents(list_);
    scroll_view_->resize(700, 400);
  }

  void TearDown() override { scroll_view_.reset(); }

  // The list's child widgets (what every paint of the list walks).
  int ChildWidgetCount() const {
    int count = 0;
    for (QObject* child : list_->children()) count += qobject_cast<QWidget*>(child) ? 1 : 0;
    return count;
  }

  LazyTile* TileAt(int index) const { return static_cast<LazyTile*>(list_->GetItemAt(index)); }

  void ScrollTo(int y) { scroll_view_->vertical_scroll_bar()->ScrollToPosition(y); }

  std::unique_ptr<ExtensiveScrollView> scroll_view_;
  ScrollingListCtrl* list_;  // owned by the scroll view
  RecordingFactory factory_;
  RecordingListener listener_;
};

// An album fills its page a photo at a time: ten thousand single adds move
// the list's entries a handful of times, not on every add (which made each
// add cost the whole list).
TEST_F(LazyListTest, EntriesAddedOneByOneMoveTheListRarely) {
  const QSize tile(165, 185);
  int moves = 0;
  size_t capacity = list_->items().capacity();
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(i, list_->AddLazyItems(1, tile));
    if (list_->items().capacity() != capacity) {
      capacity = list_->items().capacity();
      ++moves;
    }
  }
  EXPECT_EQ(10000, list_->GetItemCount());
  EXPECT_TRUE(list_->IsLazyEntry(9999));
  // 1024 first, then doubled: 2048, 4096, 8192, 16384.
  EXPECT_LE(moves, 5);
}

TEST_F(LazyListTest, OnlyEntriesNearTheViewHaveWidgets) {
  const QSize tile(165, 185);
  EXPECT_EQ(0, list_->AddLazyItems(10000, tile));
  EXPECT_EQ(10000, list_->GetItemCount());
  EXPECT_TRUE(factory_.asked.empty());  // nothing is made before the layout
  RunPending();

  // Laid out as if every entry had a widget.
  int gap = 0;
  const int columns = ListGeometry::GetColumnCount(scroll_view_->viewport()->width(), 165, 0, &gap);
  const int rows = (10000 + columns - 1) / columns;
  EXPECT_EQ(10 + rows * 205, list_->height());
  EXPECT_EQ(QRect(gap, 10, 165, 185), list_->GetItemBounds(0));
  EXPECT_EQ(list_->GetItemBounds(9999).bottom() + 21, list_->height());

  // Made for the visible part and a page below, in display order, without
  // a parent; the list adopted and placed them.
  ASSERT_NE(nullptr, TileAt(0));
  EXPECT_EQ(0, TileAt(0)->made_for());
  EXPECT_EQ(list_, TileAt(0)->parentWidget());
  EXPECT_EQ(list_->GetItemBounds(0), TileAt(0)->geometry());
  EXPECT_FALSE(TileAt(0)->isHidden());
  EXPECT_EQ(nullptr, list_->GetItemAt(9999));
  EXPECT_EQ(nullptr, list_->items()[9999]);
  EXPECT_TRUE(list_->IsLazyEntry(9999));
  for (size_t i = 0; i < factory_.asked.size(); ++i) {
    EXPECT_EQ(static_cast<int>(i), factory_.asked[i]);
    EXPECT_EQ(nullptr, factory_.parent_at_birth[i]);
  }
  EXPECT_LT(list_->GetMadeItemCount(), 60);
  EXPECT_EQ(list_->GetMadeItemCount(), ChildWidgetCount());

  // At the end: the end's tiles are made, the top's are gone, and the list
  // still has only the tiles near the view as children.
  QPointer<ListItem> top = list_->GetItemAt(0);
  list_->EnsureItemVisible(9999);
  EXPECT_TRUE(scroll_view_->GetVisibleRect().contains(list_->GetItemBounds(9999)));
  ASSERT_NE(nullptr, TileAt(9999));
  EXPECT_EQ(9999, TileAt(9999)->made_for());
  EXPECT_EQ(list_->GetItemBounds(9999), TileAt(9999)->geometry());
  EXPECT_TRUE(top.isNull());
  EXPECT_EQ(nullptr, list_->GetItemAt(0));
  EXPECT_LT(list_->GetMadeItemCount(), 60);
  EXPECT_EQ(list_->GetMadeItemCount(), ChildWidgetCount());

  // An entry at a point is found with or without its widget.
  EXPECT_EQ(9999, list_->ItemIndexAt(list_->GetItemBounds(9999).center()));
  EXPECT_EQ(0, list_->ItemIndexAt(list_->GetItemBounds(0).center()));
}

TEST_F(LazyListTest, ScrollingBackWithinTwoPagesKeepsTheMadeTiles) {
  list_->AddLazyItems(400, QSize(165, 185));
  RunPending();
  QPointer<ListItem> first = list_->GetItemAt(0);
  ASSERT_FALSE(first.isNull());
  // Half a page down and back: the same widget, not made again.
  ScrollTo(200);
  ScrollTo(0);
  EXPECT_EQ(first.data(), list_->GetItemAt(0));
  const size_t asked = factory_.asked.size();
  ScrollTo(200);
  ScrollTo(0);
  EXPECT_EQ(asked, factory_.asked.size());
  // Far away, then back: made anew.
  ScrollTo(5000);
  EXPECT_TRUE(first.isNull());
  ScrollTo(0);
  ASSERT_NE(nullptr, TileAt(0));
  EXPECT_EQ(0, TileAt(0)->made_for());
}

TEST_F(LazyListTest, SelectionAndAnchorWorkOnEntriesWithoutWidgets) {
  list_->AddLazyItems(400, QSize(165, 185));
  RunPending();
  // Select the last entry while it has no widget: it is made selected.
  ASSERT_EQ(nullptr, list_->GetItemAt(399));
  list_->SetItemSelected(399, true);
  EXPECT_EQ(std::vector<int>{399}, list_->selection());
  EXPECT_EQ("changed ", listener_.calls);
  list_->EnsureItemVisible(399);
  ASSERT_NE(nullptr, list_->GetItemAt(399));
  EXPECT_TRUE(list_->GetItemAt(399)->IsSelected());
  EXPECT_FALSE(list_->GetItemAt(398)->IsSelected());

  // Select all from the end, go back to the top: the tiles there are made
  // selected; clearing unselects the shown ones.
  list_->SelectAll();
  EXPECT_EQ(400u, list_->selection().size());
  list_->EnsureItemVisible(0);
  ASSERT_NE(nullptr, list_->GetItemAt(0));
  EXPECT_TRUE(list_->GetItemAt(0)->IsSelected());
  list_->ClearSelection();
  EXPECT_FALSE(list_->GetItemAt(0)->IsSelected());
  EXPECT_TRUE(list_->selection().empty());

  // The arrow keys move the anchor onto entries without widgets and scroll
  // them into view, where they are made selected.
  list_->SetItemSelected(0, true);
  for (int i = 0; i < 40; ++i) Key(list_, Qt::Key_Down);
  const int anchor = list_->anchor();
  EXPECT_GT(anchor, 100);
  EXPECT_EQ(std::vector<int>{anchor}, list_->selection());
  ASSERT_NE(nullptr, list_->GetItemAt(anchor));
  EXPECT_TRUE(list_->GetItemAt(anchor)->IsSelected());
  EXPECT_TRUE(scroll_view_->GetVisibleRect().contains(list_->GetItemBounds(anchor)));
}

TEST_F(LazyListTest, MadeTilesStayWithTheirEntriesWhenEntriesComeAndGo) {
  list_->AddLazyItems(100, QSize(165, 185));
  RunPending();
  LazyTile* fifth = TileAt(5);
  ASSERT_NE(nullptr, fifth);
  list_->SetItemSelected(5, true);

  // Three inserted at the top: the tile, the selection and the anchor move.
  EXPECT_EQ(0, list_->InsertLazyItems(0, 3, QSize(165, 185)));
  EXPECT_EQ(fifth, list_->GetItemAt(8));
  EXPECT_EQ(std::vector<int>{8}, list_->selection());
  EXPECT_EQ(8, list_->anchor());
  RunPending();
  EXPECT_EQ(list_->GetItemBounds(8), fifth->geometry());
  // The new entries get widgets of their own.
  ASSERT_NE(nullptr, TileAt(0));
  EXPECT_EQ(0, TileAt(0)->made_for());

  // One removed before it, then several at once.
  EXPECT_TRUE(list_->DeleteItem(1));
  EXPECT_EQ(fifth, list_->GetItemAt(7));
  EXPECT_EQ(std::vector<int>{7}, list_->selection());
  QPointer<ListItem> gone = list_->GetItemAt(2);
  EXPECT_EQ(3, list_->DeleteEntriesAt({4, 2, 4, 0, -1, 500}));
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(fifth, list_->GetItemAt(4));
  EXPECT_EQ(std::vector<int>{4}, list_->selection());
  EXPECT_EQ(4, list_->anchor());
  EXPECT_EQ(99, list_->GetItemCount());
  RunPending();
  EXPECT_EQ(list_->GetItemBounds(4), fifth->geometry());
  EXPECT_EQ(list_->GetMadeItemCount(), ChildWidgetCount());

  // Deleting the selected entry empties the selection.
  EXPECT_EQ(1, list_->DeleteEntriesAt({4}));
  EXPECT_TRUE(list_->selection().empty());

  // Bad insertions are refused.
  EXPECT_EQ(-1, list_->InsertLazyItems(-1, 1, QSize(165, 185)));
  EXPECT_EQ(-1, list_->AddLazyItems(-2, QSize(165, 185)));
  EXPECT_EQ(-1, list_->AddLazyItems(1, QSize(-1, 185)));
  EXPECT_EQ(98, list_->GetItemCount());
}

TEST_F(LazyListTest, AHotTileThatGoesLeavesNoHotItem) {
  list_->AddLazyItems(400, QSize(165, 185));
  RunPending();
  list_->GetItemAt(2)->SetHot(true);
  EXPECT_EQ(2, list_->GetHotItemIndex());
  list_->InsertLazyItems(0, 1, QSize(165, 185));
  EXPECT_EQ(3, list_->GetHotItemIndex());
  RunPending();
  ScrollTo(8000);
  EXPECT_EQ(nullptr, list_->hot_item());
  EXPECT_EQ(-1, list_->GetHotItemIndex());
}

TEST_F(LazyListTest, PressesAndClicksReachTheListenerByIndex) {
  list_->AddLazyItems(400, QSize(165, 185));
  RunPending();
  list_->EnsureItemVisible(300);
  const QPoint centre = list_->GetItemBounds(300).center();
  Press(list_, centre);
  Release(list_, centre);
  EXPECT_EQ(std::vector<int>{300}, list_->selection());
  EXPECT_TRUE(list_->GetItemAt(300)->IsSelected());
  EXPECT_NE(std::string::npos, listener_.calls.find("pressed(300@"));
  EXPECT_NE(std::string::npos, listener_.calls.find("clicked(300@"));
}

TEST_F(LazyListTest, SeparatorsAndHandedInItemsMixWithLazyEntries) {
  // A header handed in, lazy tiles, a lazy separator, more lazy tiles.
  TestTile* header = new TestTile(QSize(100, 30));
  EXPECT_EQ(0, list_->AddSeparator(header));
  EXPECT_EQ(1, list_->AddLazyItems(5, QSize(165, 185)));
  EXPECT_EQ(6, list_->AddLazySeparator(QSize(100, 40)));
  EXPECT_EQ(7, list_->AddLazyItems(2, QSize(165, 185)));
  RunPending();
  EXPECT_FALSE(list_->IsLazyEntry(0));
  EXPECT_TRUE(list_->IsLazyEntry(6));
  EXPECT_EQ(header, list_->GetItemAt(0));
  // Separators span a row: the tiles after each start a new one.
  const QRect separator = list_->GetItemBounds(6);
  EXPECT_EQ(40, separator.height());
  EXPECT_EQ(list_->GetItemBounds(1).x(), list_->GetItemBounds(7).x());
  EXPECT_GT(list_->GetItemBounds(7).y(), separator.bottom());
  // The lazy separator's widget comes from the factory too.
  ASSERT_NE(nullptr, TileAt(6));
  EXPECT_EQ(6, TileAt(6)->made_for());
  EXPECT_EQ(separator, TileAt(6)->geometry());

  // A handed-in item never comes from the factory and is hidden, not
  // deleted, far away.
  for (int asked : factory_.asked) {
    EXPECT_NE(0, asked);
  }
  list_->AddLazyItems(400, QSize(165, 185));
  RunPending();
  list_->EnsureItemVisible(list_->GetItemCount() - 1);
  EXPECT_EQ(header, list_->GetItemAt(0));
  EXPECT_TRUE(header->isHidden());
}

TEST_F(LazyListTest, AnEntryTheFactoryLeavesEmptyKeepsItsRoom) {
  factory_.refused.insert(1);
  list_->AddLazyItems(6, QSize(165, 185));
  RunPending();
  EXPECT_EQ(nullptr, list_->GetItemAt(1));
  ASSERT_NE(nullptr, TileAt(2));
  EXPECT_EQ(list_->GetItemBounds(2), TileAt(2)->geometry());
  EXPECT_EQ(1, list_->ItemIndexAt(list_->GetItemBounds(1).center()));
  // Asked again when next wanted.
  factory_.refused.clear();
  list_->InsertLazyItems(6, 1, QSize(165, 185));
  RunPending();
  ASSERT_NE(nullptr, TileAt(1));
  EXPECT_EQ(1, TileAt(1)->made_for());
}

TEST_F(LazyListTest, WithoutRoomOrFactoryNothingIsMade) {
  // A list not laid out yet makes nothing; one without a factory neither.
  list_->AddLazyItems(50, QSize(165, 185));
  EXPECT_EQ(0, list_->GetMadeItemCount());
  list_->SetItemFactory(nullptr);
  RunPending();
  EXPECT_EQ(0, list_->GetMadeItemCount());
  EXPECT_EQ(nullptr, list_->GetItemAt(0));
  EXPECT_EQ(QRect(list_->GetItemBounds(0).x(), 10, 165, 185), list_->GetItemBounds(0));
  list_->SetItemFactory(&factory_);
  ScrollTo(10);
  EXPECT_NE(nullptr, list_->GetItemAt(0));
  // Emptied: every made widget goes.
  QPointer<ListItem> tile = list_->GetItemAt(0);
  list_->DeleteAllItems();
  EXPECT_TRUE(tile.isNull());
  EXPECT_EQ(0, list_->GetMadeItemCount());
  EXPECT_EQ(0, ChildWidgetCount());
}

}  // namespace

namespace {

// A tile a reusing factory refills: it knows the entry it shows now.
class RefillableTile : public TestTile {
 public:
  int filled_for = -1;
};

// Makes refillable tiles and takes them back; refuses those in `refused`.
class ReusingFactory : public ListItemFactory {
 public:
  ListItem* CreateItem(int index) override {
    ++created;
    RefillableTile* tile = NewTile();
    tile->filled_for = index;
    return tile;
  }
  virtual RefillableTile* NewTile() { return new RefillableTile(); }
  bool CanReuseItems() const override { return true; }
  bool ReuseItem(ListItem* item, int index) override {
    if (refuse_all) return false;
    static_cast<RefillableTile*>(item)->filled_for = index;
    ++reused;
    return true;
  }

  int created = 0;
  int reused = 0;
  bool refuse_all = false;
};

}  // namespace

TEST_F(LazyListTest, AReusingFactoryRefillsFarTilesInsteadOfMakingNew) {
  ReusingFactory factory;
  list_->SetItemFactory(&factory);
  list_->AddLazyItems(2000, QSize(165, 185));
  RunPending();
  const int first_made = factory.created;
  ASSERT_GT(first_made, 0);
  list_->GetItemAt(0)->SetHot(true);
  list_->SetItemSelected(1, true);
  list_->SetItemSelected(300, true);
  // Each page-sized step paging down to the end, and back to the top.
  const int page = scroll_view_->viewport()->height();
  std::vector<int> positions;
  for (int y = 0; y <= list_->height(); y += page) positions.push_back(y);
  for (int i = static_cast<int>(positions.size()) - 1; i >= 0; --i)
    positions.push_back(positions[i]);
  for (int y : positions) {
    ScrollTo(y);
    // Every entry near the view has a tile showing that entry where the
    // layout puts it, selected as the entry is; spares lie outside the list.
    for (int i = 0; i < list_->GetItemCount(); ++i) {
      auto* tile = static_cast<RefillableTile*>(list_->GetItemAt(i));
      if (!tile) continue;
      ASSERT_EQ(i, tile->filled_for);
      EXPECT_EQ(list_->GetItemBounds(i), tile->geometry());
      EXPECT_FALSE(tile->isHidden());
      EXPECT_EQ(i == 1 || i == 300, tile->IsSelected()) << i;
    }
    EXPECT_EQ(list_->GetMadeItemCount() + list_->GetSpareItemCount(), ChildWidgetCount());
    for (QObject* child : list_->children()) {
      auto* tile = dynamic_cast<RefillableTile*>(child);
      if (tile && list_->GetItemAt(tile->filled_for) != tile) {
        EXPECT_FALSE(list_->rect().intersects(tile->geometry()));
      }
    }
  }
  // Widgets were refilled, not made: a few pages' worth in all.
  EXPECT_GT(factory.reused, 1000);
  EXPECT_LT(factory.created, 3 * first_made);
  // The hot tile cooled when it went far; none is hot now.
  EXPECT_EQ(nullptr, list_->hot_item());
  ASSERT_NE(nullptr, list_->GetItemAt(0));
  EXPECT_FALSE(list_->GetItemAt(0)->IsHot());

  // A factory that takes none back gets asked for new tiles; the spares go.
  factory.refuse_all = true;
  const int created = factory.created;
  ScrollTo(list_->height());
  EXPECT_GT(factory.created, created);
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    if (auto* tile = static_cast<RefillableTile*>(list_->GetItemAt(i))) {
      ASSERT_EQ(i, tile->filled_for);
    }
  }
  list_->DeleteAllItems();
  EXPECT_EQ(0, list_->GetSpareItemCount());
  EXPECT_EQ(0, ChildWidgetCount());
  list_->SetItemFactory(nullptr);
}

namespace {

// A tile its list paints: one colour for its entry, another while selected,
// a third while hot; it counts its paints.
class PaintedTile : public RefillableTile {
 public:
  static QRgb ColorOf(int entry, bool selected, bool hot) {
    if (hot) return qRgb(0, 200, 0);
    return selected ? qRgb(200, 0, 0) : qRgb(0, 0, 20 + entry % 200);
  }
  void PaintTile(QPainter* painter) override {
    ++paints;
    reached = PaintedBounds(painter);
    clip = painter->clipBoundingRect().toAlignedRect();
    painter->fillRect(rect(), QColor(ColorOf(filled_for, IsSelected(), IsHot())));
  }
  int paints = 0;
  // At the last paint, in the tile's coordinates: what it could change, and
  // the painter's clip.
  QRect reached;
  QRect clip;
};

class PaintingFactory : public ReusingFactory {
 public:
  RefillableTile* NewTile() override { return new PaintedTile(); }
  bool PaintsItems() const override { return true; }
};

// The first tile, the first tile below the view, the paints each had so far,
// and the scroll that keeps the first in view and brings the one below 10
// lines into it.
struct ComingRow {
  PaintedTile* first = nullptr;
  PaintedTile* coming = nullptr;
  int first_paints = 0;
  int coming_paints = 0;
  int scroll = 0;
};

void FindComingRow(ListCtrl* list, int viewport_bottom, ComingRow* row) {
  row->first = static_cast<PaintedTile*>(list->GetItemAt(0));
  int below = 0;
  while (below < list->GetItemCount() && list->GetItemBounds(below).top() < viewport_bottom)
    ++below;
  row->coming = static_cast<PaintedTile*>(list->GetItemAt(below));
  ASSERT_TRUE(row->first && row->coming);
  row->first_paints = row->first->paints;
  row->coming_paints = row->coming->paints;
  row->scroll = list->GetItemBounds(below).top() - viewport_bottom + 10;
  ASSERT_LT(row->scroll, list->GetItemBounds(0).bottom());
}

}  // namespace

TEST_F(LazyListTest, APaintingFactorysTilesArePaintedByTheListAndOnlyTheHotOneIsShown) {
  PaintingFactory factory;
  list_->SetItemFactory(&factory);
  list_->AddLazyItems(2000, QSize(165, 185));
  RunPending();
  auto tile = [this](int index) { return static_cast<PaintedTile*>(list_->GetItemAt(index)); };
  // The list's picture of its visible part.
  auto shot = [this] {
    QImage image(list_->width(), scroll_view_->viewport()->height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    list_->render(&image, QPoint(), QRegion(image.rect()), QWidget::DrawChildren);
    return image;
  };
  auto color_at = [](const QImage& image, const QPoint& point) { return image.pixel(point); };
  ASSERT_GT(list_->GetMadeItemCount(), 0);
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    if (!tile(i)) continue;
    EXPECT_TRUE(tile(i)->painted_by_list());
    EXPECT_TRUE(tile(i)->isHidden()) << i;
    EXPECT_EQ(list_->GetItemBounds(i), tile(i)->geometry());
    EXPECT_EQ(i, list_->IndexOfItem(tile(i)));
  }

  // Each tile's colour at its place, nothing between them; a selection
  // repaints with the tile's selected colour.
  list_->SetItemSelected(1, true);
  QImage image = shot();
  for (int i : {0, 1, 2, 7}) {
    EXPECT_EQ(PaintedTile::ColorOf(i, i == 1, false),
              color_at(image, list_->GetItemBounds(i).center()))
        << i;
  }
  const QRect first = list_->GetItemBounds(0);
  EXPECT_EQ(0, qAlpha(color_at(image, QPoint(first.center().x(), first.top() - 2))));

  // The pointer over a tile makes it hot and shows its widget over its
  // place; over the next one, that one; beside the tiles, none.
  const QPoint over_two = list_->GetItemBounds(2).center();
  SendMouse(list_, QEvent::MouseMove, over_two, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(tile(2)->IsHot());
  EXPECT_EQ(tile(2), list_->hot_item());
  EXPECT_EQ(tile(2), list_->live_item());
  EXPECT_FALSE(tile(2)->isHidden());
  SendMouse(list_, QEvent::MouseMove, list_->GetItemBounds(3).center(), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(tile(2)->IsHot());
  EXPECT_TRUE(tile(2)->isHidden());
  EXPECT_TRUE(tile(3)->IsHot());
  EXPECT_FALSE(tile(3)->isHidden());
  SendMouse(list_, QEvent::MouseMove, QPoint(first.center().x(), first.top() - 2), Qt::NoButton,
            Qt::NoButton);
  EXPECT_EQ(nullptr, list_->hot_item());
  EXPECT_EQ(nullptr, list_->live_item());
  EXPECT_TRUE(tile(3)->isHidden());
  EXPECT_FALSE(tile(3)->IsHot());

  // A hot tile scrolled far away is cooled, hidden and refilled for another
  // entry; no tile is shown then.
  tile(4)->SetHot(true);
  ASSERT_EQ(tile(4), list_->live_item());
  QPointer<PaintedTile> was_hot = tile(4);
  ScrollTo(list_->height());
  EXPECT_EQ(nullptr, list_->live_item());
  EXPECT_EQ(nullptr, list_->hot_item());
  ASSERT_FALSE(was_hot.isNull());
  EXPECT_TRUE(was_hot->isHidden());
  EXPECT_FALSE(was_hot->IsHot());
  EXPECT_NE(4, list_->IndexOfItem(was_hot));
  for (QObject* child : list_->children()) {
    if (QWidget* widget = qobject_cast<QWidget*>(child)) {
      EXPECT_TRUE(widget->isHidden());
    }
  }
  // Painted where they now are, refilled tiles with their new entries.
  const int last = list_->GetItemCount() - 1;
  const QRect last_bounds = list_->GetItemBounds(last);
  QImage end(last_bounds.size(), QImage::Format_ARGB32);
  end.fill(Qt::transparent);
  list_->render(&end, QPoint(), QRegion(last_bounds), QWidget::DrawChildren);
  EXPECT_EQ(PaintedTile::ColorOf(last, false, false), end.pixel(end.rect().center()));
  list_->SetItemFactory(nullptr);
}

// A repaint of two spots in two tiles paints those tiles alone, each under a
// clip of its own spot, which is all it can change: a tile leaves out the
// rest (the spots' common bounds reach into both tiles much further).
TEST_F(LazyListTest, ATileIsPaintedOnlyWhereTheRepaintReachesIt) {
  PaintingFactory factory;
  list_->SetItemFactory(&factory);
  list_->AddLazyItems(200, QSize(165, 185));
  RunPending();
  const int columns = list_->GetColumnCount();
  ASSERT_GE(columns, 2);
  const int other = columns + 1;  // the next row's second tile
  const QRect first = list_->GetItemBounds(0);
  const QRect second = list_->GetItemBounds(other);
  const QRect first_spot(first.left(), first.bottom() - 19, 30, 20);
  const QRect second_spot(second.right() - 39, second.top(), 40, 10);
  std::vector<PaintedTile*> tiles;
  std::vector<int> paints;
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    tiles.push_back(static_cast<PaintedTile*>(list_->GetItemAt(i)));
    paints.push_back(tiles.back() ? tiles.back()->paints : 0);
  }
  ASSERT_TRUE(tiles[0] && tiles[other]);
  QImage image(list_->width(), second.bottom() + 1, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // The region's top-left corner lands at the offset: the picture in the
  // list's coordinates.
  const QRegion spots = QRegion(first_spot) + QRegion(second_spot);
  list_->render(&image, spots.boundingRect().topLeft(), spots, QWidget::DrawChildren);
  for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
    if (!tiles[i]) continue;
    EXPECT_EQ(paints[i] + (i == 0 || i == other ? 1 : 0), tiles[i]->paints) << i;
  }
  EXPECT_EQ(first_spot.translated(-first.topLeft()), tiles[0]->clip);
  EXPECT_EQ(first_spot.translated(-first.topLeft()), tiles[0]->reached);
  EXPECT_EQ(second_spot.translated(-second.topLeft()), tiles[other]->clip);
  EXPECT_EQ(second_spot.translated(-second.topLeft()), tiles[other]->reached);
  // The spots show the tiles' colours, and nothing else was painted.
  EXPECT_EQ(PaintedTile::ColorOf(0, false, false), image.pixel(first_spot.center()));
  EXPECT_EQ(PaintedTile::ColorOf(other, false, false), image.pixel(second_spot.center()));
  EXPECT_EQ(0, qAlpha(image.pixel(first.center())));
  list_->SetItemFactory(nullptr);
}

// A change of one painted tile repaints that tile's place only.
TEST_F(LazyListTest, APaintedTileRepaintsItsPlaceOnly) {
  PaintingFactory factory;
  list_->SetItemFactory(&factory);
  list_->AddLazyItems(200, QSize(165, 185));
  scroll_view_->show();
  RunPending();
  RunPending();
  ASSERT_TRUE(list_->isVisible());
  std::vector<PaintedTile*> tiles;
  for (int i = 0; i < 6; ++i) {
    tiles.push_back(static_cast<PaintedTile*>(list_->GetItemAt(i)));
    ASSERT_TRUE(tiles.back());
  }
  scroll_view_->repaint();
  RunPending();
  for (PaintedTile* tile : tiles) {
    ASSERT_GT(tile->paints, 0);
  }
  std::vector<int> before;
  for (PaintedTile* tile : tiles) before.push_back(tile->paints);
  tiles[2]->SetSelected(true);
  RunPending();
  for (int i = 0; i < 6; ++i) {
    if (i == 2) {
      EXPECT_GT(tiles[i]->paints, before[i]);
    } else {
      EXPECT_EQ(before[i], tiles[i]->paints) << i;
    }
  }
  list_->SetItemFactory(nullptr);
}

// A list filled with an opaque colour scrolls by moving its pixels: a short
// scroll repaints the row that comes into view, not the tiles that were on
// screen before it; a list that shows what is behind it repaints them all.
TEST_F(LazyListTest, AnOpaqueListRepaintsOnlyWhatAScrollBringsIntoView) {
  for (const bool opaque : {false, true}) {
    SCOPED_TRACE(opaque ? "opaque" : "see-through");
    PaintingFactory factory;
    list_->SetItemFactory(&factory);
    list_->AddLazyItems(200, QSize(165, 185));
    list_->SetBackgroundColor(opaque ? QColor(41, 45, 52) : QColor());
    EXPECT_EQ(opaque, list_->testAttribute(Qt::WA_OpaquePaintEvent));
    scroll_view_->show();
    RunPending();
    RunPending();
    scroll_view_->repaint();
    RunPending();
    // The first tile stays in view; the first tile below the view comes
    // 10 lines into it.
    ComingRow row;
    ASSERT_NO_FATAL_FAILURE(FindComingRow(list_, scroll_view_->viewport()->height(), &row));
    ASSERT_GT(row.first_paints, 0);
    ScrollTo(row.scroll);
    RunPending();
    EXPECT_GT(row.coming->paints, row.coming_paints);
    if (opaque) {
      EXPECT_EQ(row.first_paints, row.first->paints);
    } else {
      EXPECT_GT(row.first->paints, row.first_paints);
    }
    // The colour fills the list between the tiles.
    QImage shot(list_->size().boundedTo(QSize(700, 400)), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    list_->render(&shot, QPoint(), QRegion(QRect(0, 0, 700, 10)), QWidget::DrawChildren);
    EXPECT_EQ(opaque ? qRgb(41, 45, 52) : 0u, shot.pixel(2, 2));
    list_->SetItemFactory(nullptr);
    // A fresh list for the next case.
    scroll_view_.reset();
    SetUp();
  }
}

// A picture that stays put behind the list (a page's header band under its
// top edge) is painted by the list itself, so that the list stays opaque: a
// short scroll moves the pixels of the tiles in view and repaints the row
// coming into view and the band, whose moved pixels are stale.
TEST_F(LazyListTest, AListOverAFixedBackdropPaintsItAndStaysOpaque) {
  PaintingFactory factory;
  list_->SetItemFactory(&factory);
  list_->AddLazyItems(200, QSize(165, 185));
  const QRgb fill = qRgb(41, 45, 52);
  const QRgb band_color = qRgb(1, 2, 3);
  list_->SetBackgroundColor(QColor(fill));
  scroll_view_->show();
  RunPending();
  RunPending();
  // The band lies left of the first column, where no tile covers it.
  const int left = list_->GetItemBounds(0).left();
  ASSERT_GT(left, 0);
  int band_paints = 0;
  const QRect band(0, 0, left, 5);  // in the scroll view's coordinates
  list_->SetBackdrop(scroll_view_.get(), band, [&](QPainter* painter) {
    ++band_paints;
    painter->fillRect(band, QColor(band_color));
  });
  EXPECT_TRUE(list_->testAttribute(Qt::WA_OpaquePaintEvent));
  scroll_view_->repaint();
  RunPending();
  ASSERT_GT(band_paints, 0);
  // The band over the fill; below it, the fill.
  auto pixel = [this](const QPoint& point) {
    QImage shot(list_->size().boundedTo(QSize(700, 2000)), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    list_->render(&shot, QPoint(), QRegion(shot.rect()), QWidget::DrawChildren);
    return shot.pixel(point);
  };
  EXPECT_EQ(band_color, pixel(QPoint(left / 2, 2)));
  EXPECT_EQ(fill, pixel(QPoint(left / 2, 7)));

  // Scroll so that the first row stays in view and the next comes 10 lines
  // into it.
  ComingRow row;
  ASSERT_NO_FATAL_FAILURE(FindComingRow(list_, scroll_view_->viewport()->height(), &row));
  const int scroll = row.scroll;
  PaintedRegion painted(list_);
  ScrollTo(scroll);
  RunPending();
  EXPECT_GT(row.coming->paints, row.coming_paints);
  EXPECT_EQ(row.first_paints, row.first->paints);
  // The band at its place in view was painted again, from the picture
  // painted once.
  EXPECT_TRUE(painted.region.contains(QRect(0, scroll, left, 5)));
  EXPECT_EQ(1, band_paints);
  // The band stays at the top of the view.
  EXPECT_EQ(band_color, pixel(QPoint(left / 2, scroll + 2)));
  EXPECT_EQ(fill, pixel(QPoint(left / 2, scroll + 7)));

  // Without a backdrop the list paints only its fill there.
  list_->SetBackdrop(nullptr, QRect(), nullptr);
  EXPECT_EQ(fill, pixel(QPoint(left / 2, scroll + 2)));
  list_->SetItemFactory(nullptr);
}
