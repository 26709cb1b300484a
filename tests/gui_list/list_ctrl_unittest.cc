/*
 * Drives a list widget without a real window session: it fills the list with tiles, sends it
 * synthetic mouse, key and enter events, and compares the resulting indices, selection, geometry
 * and listener calls. Each test gets a fresh list from the fixture, with a fixed size and margins
 * so that positions can be written as literals. Adding, deleting and resizing only queue a layout,
 * which runs on the next event-loop turn (RunPending) or when a geometry query needs it. Listener
 * calls pile up in one string, so a test clears it before the step it wants to examine. Refused
 * arguments are checked through their return values and, in several tests, through the count of
 * failed checks.
 */
#include "brindle/gui/list/list_ctrl.h"

#include <memory>
#include <vector>

#include <QEnterEvent>
#include <QMimeData>
#include <QPixmap>

#include "base/logging.h"
#include "gtest/gtest.h"
#include "tests/gui_list/list_test_util.h"

namespace {

// Keeps the drag in the test instead of running the toolkit's drag loop.
class DragRecordingList : public ListCtrl {
 public:
  // Takes ownership of `data`, so the payload is copied out before the delete. What the tests
  // compare afterwards are values that outlive the drag.
  void StartDrag(QMimeData* data, const QPixmap& image, const QPoint& hot_spot) override {
    ++drags;
    drag_payload = data->data("application/x-test");
    drag_image_size = image.size();
    drag_hot_spot = hot_spot;
    delete data;
  }

  int drags = 0;
  QByteArray drag_payload;
  QSize drag_image_size;
  QPoint drag_hot_spot;
};

class ListCtrlTest : public testing::Test {
 protected:
  // Fixes the geometry that the literals below rely on. Four columns of 165 take 660 of the 700
  // pixels, and the remaining 40 split into five gaps of 8, so columns start at x = 8, 181, 354
  // and 527. The first row starts at y = 10 and rows of tiles are 205 apart. Changing a number
  // here shifts the expected rectangles.
  void SetUp() override {
    list_.reset(new DragRecordingList());
    list_->resize(700, 500);
    list_->SetTopMargin(10);
    list_->SetColumnSpacing(0);
    list_->SetItemWidth(165);
    list_->SetListener(&listener_);
  }

  // Appends to both the list and tiles_, so the two agree on indices until a test inserts, deletes
  // or adds a separator. It can be called again to add more tiles after other entries.
  void AddTiles(int count) {
    for (int i = 0; i < count; ++i) {
      TestTile* tile = new TestTile();
      tiles_.push_back(tile);
      list_->AddItem(tile);
    }
  }

  // The centre of entry `index` after the layout.
  QPoint Centre(int index) { return list_->GetItemBounds(index).center(); }

  std::unique_ptr<DragRecordingList> list_;
  // Appends each call to `calls` as a word followed by a space, so one string comparison checks
  // both which calls came and their order.
  RecordingListener listener_;
  // Not owning: the list becomes the parent of its tiles. Kept in creation order and not adjusted
  // when the list changes, so tiles_[i] names the same tile even after its index in the list has
  // moved.
  std::vector<TestTile*> tiles_;
};

TEST_F(ListCtrlTest, AddAndInsertGiveIndicesInDisplayOrder) {
  AddTiles(3);
  TestTile* inserted = new TestTile();
  EXPECT_EQ(1, list_->InsertItem(inserted, 1));
  EXPECT_EQ(inserted, list_->GetItemAt(1));
  EXPECT_EQ(tiles_[1], list_->GetItemAt(2));
  EXPECT_EQ(list_.get(), inserted->parentWidget());

  const int failures = logging::GetCheckFailureCount();
  TestTile* past_end = new TestTile();
  // The list holds 4 entries here, so index 10 is brought back to 4. Too large an index still adds
  // the item, whereas a negative one below is refused.
  EXPECT_EQ(4, list_->InsertItem(past_end, 10));  // appended, with a failed check
  EXPECT_EQ(failures + 1, logging::GetCheckFailureCount());
  EXPECT_EQ(past_end, list_->GetItemAt(4));
  EXPECT_EQ(5, list_->GetItemCount());

  EXPECT_EQ(-1, list_->AddItem(nullptr));
  EXPECT_EQ(-1, list_->AddSeparator(nullptr));
  // Held by a unique_ptr because a refused item stays with the caller; the null parent below
  // confirms that the list did not adopt it.
  std::unique_ptr<TestTile> refused(new TestTile());
  EXPECT_EQ(-1, list_->InsertItem(refused.get(), -1));
  EXPECT_EQ(5, list_->GetItemCount());
  EXPECT_EQ(nullptr, refused->parentWidget());
  EXPECT_EQ(nullptr, list_->GetItemAt(-1));
  EXPECT_EQ(nullptr, list_->GetItemAt(5));
}

TEST_F(ListCtrlTest, InsertingKeepsTheSelectionOnItsItems) {
  AddTiles(4);
  list_->SetItemSelected(1, true);
  list_->SetItemSelected(2, true);
  ASSERT_EQ(2, list_->anchor());
  // Inserting at 0 moves every selected index and the anchor up by one: {1, 2} becomes {2, 3}, and
  // anchor 2 becomes 3.
  list_->InsertItem(new TestTile(), 0);
  EXPECT_EQ(std::vector<int>({2, 3}), list_->selection());
  EXPECT_EQ(3, list_->anchor());
  EXPECT_EQ(tiles_[1], list_->GetItemAt(2));
  EXPECT_TRUE(list_->GetItemAt(2)->IsSelected());
  // Only indices at or after the insertion point move: 2 stays and 3 becomes 4, so the selection
  // is {2, 4}. A separator shifts indices just as an item does.
  list_->InsertSeparator(new TestTile(QSize(10, 30)), 3);
  EXPECT_EQ(std::vector<int>({2, 4}), list_->selection());
  EXPECT_EQ(4, list_->anchor());
  EXPECT_EQ(tiles_[2], list_->GetItemAt(4));
  // Ctrl+A and a right release act on the items that were selected.
  for (int index : list_->selection()) EXPECT_TRUE(list_->GetItemAt(index)->IsSelected());
}

TEST_F(ListCtrlTest, DeletingShiftsTheSelectionAndRefusesBadIndices) {
  AddTiles(8);
  // The anchor follows the last index selected, so it is 5 when the deletion starts.
  for (int index : {1, 3, 5}) list_->SetItemSelected(index, true);
  tiles_[3]->SetHot(true);
  ASSERT_EQ(tiles_[3], list_->hot_item());
  // Index 3 leaves the selection and 5 moves down to 4, as does the anchor. The deleted tile was
  // also the hot one, so the hot pointer has to be reset with it.
  EXPECT_TRUE(list_->DeleteItem(3));
  EXPECT_EQ(std::vector<int>({1, 4}), list_->selection());
  EXPECT_EQ(4, list_->anchor());
  EXPECT_EQ(nullptr, list_->hot_item());
  EXPECT_EQ(7, list_->GetItemCount());
  EXPECT_EQ(tiles_[5], list_->GetItemAt(4));

  const int failures = logging::GetCheckFailureCount();
  EXPECT_FALSE(list_->DeleteItem(-1));
  // Seven entries are left, with valid indices 0 to 6, so 7 is the first one past the end. Each of
  // the three refused calls fails one check and leaves the selection alone.
  EXPECT_FALSE(list_->DeleteItem(7));
  EXPECT_FALSE(list_->DeleteSeparator(-3));
  EXPECT_EQ(failures + 3, logging::GetCheckFailureCount());
  EXPECT_EQ(7, list_->GetItemCount());
  EXPECT_EQ(std::vector<int>({1, 4}), list_->selection());
}

TEST_F(ListCtrlTest, AddItemsAppendsInOrderWithOneLayout) {
  AddTiles(2);
  RunPending();
  std::vector<ListItem*> batch;
  for (int i = 0; i < 3; ++i) {
    TestTile* tile = new TestTile();
    tiles_.push_back(tile);
    batch.push_back(tile);
  }
  // One made with the list as its parent already.
  batch[1]->setParent(list_.get());
  list_->show();
  // Returns the index of the first item added, which is 2 as two tiles were there before.
  EXPECT_EQ(2, list_->AddItems(batch));
  EXPECT_EQ(5, list_->GetItemCount());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tiles_[i], list_->GetItemAt(i));
  for (ListItem* item : batch) {
    EXPECT_EQ(list_.get(), item->parentWidget());
    EXPECT_FALSE(list_->list_layout()->IsSeparator(item));
  }
  EXPECT_TRUE(list_->layout_pending());
  RunPending();
  // The first two tiles were measured in both layouts, the three from the batch only in the
  // second. Higher counts would mean that the batch caused a layout per item.
  for (TestTile* tile : tiles_)
    EXPECT_EQ(tile == tiles_[0] || tile == tiles_[1] ? 2 : 1, tile->size_queries);
  // Placed and shown like items added one by one.
  EXPECT_EQ(QRect(181 + 165 + 8, 10, 165, 185), tiles_[2]->geometry());
  EXPECT_TRUE(tiles_[4]->isVisible());

  // A batch with a null item adds nothing.
  const int failures = logging::GetCheckFailureCount();
  std::unique_ptr<TestTile> refused(new TestTile());
  EXPECT_EQ(-1, list_->AddItems({refused.get(), nullptr}));
  EXPECT_EQ(failures + 1, logging::GetCheckFailureCount());
  EXPECT_EQ(nullptr, refused->parentWidget());
  // An empty batch is no error: it returns 5, the index at which a first item would have gone, and
  // adds nothing.
  EXPECT_EQ(5, list_->AddItems({}));
  EXPECT_EQ(5, list_->GetItemCount());
}

TEST_F(ListCtrlTest, DeleteEntriesRemovesInOnePassAsDeleteItemWould) {
  AddTiles(8);
  TestTile* separator = new TestTile(QSize(10, 30));
  list_->AddSeparator(separator);
  for (int index : {1, 3, 5, 7}) list_->SetItemSelected(index, true);
  tiles_[3]->SetHot(true);
  RunPending();
  std::unique_ptr<TestTile> stranger(new TestTile());

  // Counts entries really removed: tiles 3 and 0 and the separator. The repeated tile 3, the tile
  // that was never in the list and the null are skipped.
  EXPECT_EQ(3, list_->DeleteEntries(
                   {tiles_[3], tiles_[0], separator, tiles_[3], stranger.get(), nullptr}));
  EXPECT_EQ(6, list_->GetItemCount());
  const std::vector<TestTile*> left = {tiles_[1], tiles_[2], tiles_[4],
                                       tiles_[5], tiles_[6], tiles_[7]};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(left[i], list_->GetItemAt(i));
  // Selected 1, 3, 5, 7 (anchor 7): 3 went, the others moved up past 0 and 3.
  EXPECT_EQ(std::vector<int>({0, 3, 5}), list_->selection());
  EXPECT_EQ(5, list_->anchor());
  EXPECT_EQ(nullptr, list_->hot_item());
  EXPECT_FALSE(list_->list_layout()->IsSeparator(separator));
  EXPECT_EQ(nullptr, stranger->parentWidget());
  RunPending();
  // Tile 1 is now the first entry, so the layout moves it to the first column of the first row.
  EXPECT_EQ(QRect(8, 10, 165, 185), tiles_[1]->geometry());
  EXPECT_EQ(0, list_->DeleteEntries({stranger.get()}));
  EXPECT_EQ(6, list_->GetItemCount());
}

TEST_F(ListCtrlTest, DeletedSeparatorLeavesTheSeparatorSet) {
  AddTiles(2);
  TestTile* separator = new TestTile(QSize(10, 30));
  EXPECT_EQ(2, list_->AddSeparator(separator));
  EXPECT_TRUE(list_->list_layout()->IsSeparator(separator));
  EXPECT_TRUE(list_->DeleteSeparator(2));
  EXPECT_FALSE(list_->list_layout()->IsSeparator(separator));
  // Also when a separator is deleted as an item.
  separator = new TestTile(QSize(10, 30));
  // Added at index 2 again, since the first separator is gone and two tiles remain.
  list_->AddSeparator(separator);
  EXPECT_TRUE(list_->DeleteItem(2));
  EXPECT_FALSE(list_->list_layout()->IsSeparator(separator));
}

TEST_F(ListCtrlTest, DeleteAllItemsThenShiftClick) {
  AddTiles(5);
  list_->SetItemSelected(2, true);
  list_->AddSeparator(new TestTile(QSize(10, 30)));
  listener_.calls.clear();
  list_->DeleteAllItems();
  EXPECT_EQ(0, list_->GetItemCount());
  EXPECT_TRUE(list_->selection().empty());
  EXPECT_EQ(-1, list_->anchor());
  EXPECT_EQ(nullptr, list_->hot_item());
  // The selection was dropped, yet the listener hears nothing: emptying the list is not announced
  // as a selection change.
  EXPECT_EQ("", listener_.calls);
  // Cleared so that tiles_ indices match the list again and no pointers to deleted tiles are kept.
  tiles_.clear();

  AddTiles(6);
  const int failures = logging::GetCheckFailureCount();
  // With no anchor (-1) a shift press has no start for its range, so it fails one check and
  // selects from 0 up to the pressed entry.
  Press(list_.get(), Centre(3), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), list_->selection());
  EXPECT_EQ(failures + 1, logging::GetCheckFailureCount());
  EXPECT_EQ("changed ", listener_.calls);
}

TEST_F(ListCtrlTest, LayoutRunsOncePerEventLoopTurn) {
  AddTiles(100);
  EXPECT_TRUE(list_->layout_pending());
  // No tile has been measured yet, which shows that adding 100 of them only queued the layout.
  for (TestTile* tile : tiles_) ASSERT_EQ(0, tile->size_queries);
  RunPending();
  EXPECT_FALSE(list_->layout_pending());
  for (TestTile* tile : tiles_) ASSERT_EQ(1, tile->size_queries);
  // 700 wide: 4 columns, gap 8; entry 5 is in the second row.
  EXPECT_EQ(QRect(181, 215, 165, 185), tiles_[5]->geometry());
  // 100 tiles in four columns make 25 rows of 205, below the top margin of 10.
  EXPECT_EQ(QSize(700, 10 + 25 * 205), list_->GetPreferredSize());

  // Many deletions, one layout.
  for (int i = 0; i < 10; ++i) list_->DeleteItem(0);
  RunPending();
  // One query from the first layout and one more for all ten deletions together. Tile 10 is now
  // entry 0, hence the first position below.
  EXPECT_EQ(2, tiles_[10]->size_queries);
  EXPECT_EQ(QRect(8, 10, 165, 185), tiles_[10]->geometry());

  // A new width lays out again; the same width does not.
  list_->resize(660, 500);
  RunPending();
  list_->Layout();
  list_->Layout();
  EXPECT_EQ(3, tiles_[10]->size_queries);
  EXPECT_EQ(QRect(0, 10, 165, 185), tiles_[10]->geometry());
}

TEST_F(ListCtrlTest, QueriesRunAPendingLayoutFirst) {
  AddTiles(6);
  list_->AddSeparator(new TestTile(QSize(10, 30)));
  AddTiles(1);
  // No event-loop turn yet.
  EXPECT_EQ(QRect(0, 420, 700, 30), list_->GetItemBounds(6));
  // The top left pixel of the second column, so the edge counts as part of the item.
  EXPECT_EQ(1, list_->ItemIndexAt(QPoint(181, 10)));
  EXPECT_EQ(6, list_->ItemIndexAt(QPoint(350, 430)));
  EXPECT_EQ(7, list_->ItemIndexAt(QPoint(10, 470)));
  // x = 3 lies in the 8 pixel gap left of the first column, so no entry is hit although the row is
  // right.
  EXPECT_EQ(-1, list_->ItemIndexAt(QPoint(3, 470)));
  // Eight entries end at index 7; an index past them gives a null rectangle.
  EXPECT_EQ(QRect(), list_->GetItemBounds(8));
}

TEST_F(ListCtrlTest, PressAndReleaseCallTheListener) {
  AddTiles(8);
  RunPending();
  const QPoint p2 = Centre(2);
  Press(list_.get(), p2);
  Release(list_.get(), p2);
  const std::string at2 = "@" + std::to_string(p2.x()) + "," + std::to_string(p2.y());
  // The press is reported before the selection change it causes, and the click comes only with the
  // release. Positions are in list coordinates.
  EXPECT_EQ("pressed(2" + at2 + ") changed clicked(2" + at2 + ") ", listener_.calls);
  EXPECT_EQ(std::vector<int>({2}), list_->selection());
  EXPECT_TRUE(tiles_[2]->IsSelected());

  // Ctrl adds, then a plain press on a selected item keeps both until the
  // release.
  listener_.calls.clear();
  Press(list_.get(), Centre(5), Qt::LeftButton, Qt::ControlModifier);
  Release(list_.get(), Centre(5), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(std::vector<int>({2, 5}), list_->selection());
  Press(list_.get(), Centre(2));
  EXPECT_EQ(std::vector<int>({2, 5}), list_->selection());
  // The release without a drag reduces the selection to the pressed item. Waiting until then lets
  // a press on a selected item begin a drag without losing the others.
  Release(list_.get(), Centre(2));
  EXPECT_EQ(std::vector<int>({2}), list_->selection());
  EXPECT_FALSE(tiles_[5]->IsSelected());

  // Right press and release on the same item: click, then the menu.
  listener_.calls.clear();
  Press(list_.get(), Centre(4), Qt::RightButton);
  Release(list_.get(), Centre(4), Qt::RightButton);
  const QPoint p4 = Centre(4);
  const std::string at4 = "@" + std::to_string(p4.x()) + "," + std::to_string(p4.y());
  EXPECT_EQ("rpressed(4" + at4 + ") changed clicked(4" + at4 + ") menu(4" + at4 + ") ",
            listener_.calls);

  // A press beside the items clears the selection and is not taken, so its
  // release does nothing.
  listener_.calls.clear();
  // Above the top margin of 10 and left of the first column at 8, so it hits no item.
  Press(list_.get(), QPoint(3, 3));
  Release(list_.get(), QPoint(3, 3));
  EXPECT_TRUE(list_->selection().empty());
  EXPECT_EQ("changed ", listener_.calls);

  // Middle button: ignored.
  listener_.calls.clear();
  Press(list_.get(), Centre(1), Qt::MiddleButton);
  Release(list_.get(), Centre(1), Qt::MiddleButton);
  EXPECT_EQ("", listener_.calls);
}

TEST_F(ListCtrlTest, DoubleClick) {
  AddTiles(3);
  RunPending();
  // Sent without the press that would come before it in real use, so the string holds nothing but
  // the double click.
  SendMouse(list_.get(), QEvent::MouseButtonDblClick, Centre(1), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ("double(1) ", listener_.calls);
  // Handled, so the press was not taken: the release clicks nothing.
  Release(list_.get(), Centre(1));
  EXPECT_EQ("double(1) ", listener_.calls);
}

TEST_F(ListCtrlTest, KeysMoveTheAnchorAndGoOnToTheParent) {
  AddTiles(10);
  RunPending();
  list_->SetItemSelected(1, true);
  listener_.calls.clear();
  // Built here so that its accepted flag can be read after sending. Qt offers an unaccepted key
  // event to the parent widget, so the list must leave it unaccepted even when it acts on it.
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(list_.get(), &right);
  EXPECT_FALSE(right.isAccepted());
  EXPECT_EQ(std::vector<int>({2}), list_->selection());
  Key(list_.get(), Qt::Key_Down);  // four columns
  EXPECT_EQ(6, list_->anchor());
  EXPECT_EQ(std::vector<int>({6}), list_->selection());
  // From 6 a row down would be 10, but the last index is 9, so the anchor stays instead of being
  // clamped. Up then gives 2 and Left gives 1.
  Key(list_.get(), Qt::Key_Down);  // 10 is past the end
  EXPECT_EQ(6, list_->anchor());
  Key(list_.get(), Qt::Key_Up);
  Key(list_.get(), Qt::Key_Left);
  EXPECT_EQ(1, list_->anchor());
  EXPECT_EQ(std::vector<int>({1}), list_->selection());
  EXPECT_EQ("", listener_.calls);  // moves announce nothing

  Key(list_.get(), Qt::Key_A);  // without Ctrl: nothing
  EXPECT_EQ(std::vector<int>({1}), list_->selection());
  Key(list_.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(10u, list_->selection().size());
  EXPECT_TRUE(tiles_[9]->IsSelected());
  EXPECT_EQ("changed ", listener_.calls);
}

TEST_F(ListCtrlTest, DragCarriesTheListenerPayloadAndTheItemImage) {
  AddTiles(4);
  RunPending();
  const QPoint press = Centre(1) + QPoint(-20, -30);
  // Measured from the toolkit's own threshold, so the move counts as a drag whatever that setting
  // is.
  const QPoint far_away = press + QPoint(QApplication::startDragDistance() + 5, 0);
  // Not allowed by the listener: no drag.
  Press(list_.get(), press);
  SendMouse(list_.get(), QEvent::MouseMove, far_away, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(0, list_->drags);
  Release(list_.get(), far_away);

  listener_.can_drag = true;
  listener_.calls.clear();
  Press(list_.get(), press);
  // Within the threshold: nothing yet.
  SendMouse(list_.get(), QEvent::MouseMove, press + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(0, list_->drags);
  SendMouse(list_.get(), QEvent::MouseMove, far_away, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(1, list_->drags);
  EXPECT_EQ(QByteArray("payload"), list_->drag_payload);
  EXPECT_EQ(QSize(165, 185), list_->drag_image_size);
  // The hot spot is the press position relative to the tile, not the point where the drag began.
  // The press at (243, 72) on a tile at (181, 10) gives (62, 62).
  EXPECT_EQ(press - tiles_[1]->pos(), list_->drag_hot_spot);
  EXPECT_NE(std::string::npos, listener_.calls.find("write"));
  // The drag took the rest of the press.
  SendMouse(list_.get(), QEvent::MouseMove, far_away + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(1, list_->drags);
}

TEST_F(ListCtrlTest, HotItem) {
  AddTiles(4);
  RunPending();
  tiles_[0]->SetHot(true);
  EXPECT_EQ(tiles_[0], list_->hot_item());
  EXPECT_EQ(0, list_->GetHotItemIndex());
  // At most one item is hot: heating tile 2 also cools tile 0, and the list follows through the
  // tile's own call.
  tiles_[2]->SetHot(true);
  EXPECT_EQ(tiles_[2], list_->hot_item());
  EXPECT_FALSE(tiles_[0]->IsHot());
  EXPECT_EQ(2, list_->GetHotItemIndex());
  // A move over an item leaves it; one over the list's own area clears it.
  SendMouse(list_.get(), QEvent::MouseMove, Centre(2), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(tiles_[2], list_->hot_item());
  SendMouse(list_.get(), QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(nullptr, list_->hot_item());
  EXPECT_FALSE(tiles_[2]->IsHot());
  EXPECT_EQ(-1, list_->GetHotItemIndex());
}

TEST_F(ListCtrlTest, ItemsPassTheMouseOnToTheList) {
  AddTiles(4);
  RunPending();
  // Sent to the tile: it does not take it, so the list gets it in its own
  // coordinates.
  Press(tiles_[2], QPoint(10, 20));
  const QPoint in_list = tiles_[2]->pos() + QPoint(10, 20);
  EXPECT_EQ(
      "pressed(2@" + std::to_string(in_list.x()) + "," + std::to_string(in_list.y()) + ") changed ",
      listener_.calls);
  EXPECT_EQ(std::vector<int>({2}), list_->selection());
}

TEST_F(ListCtrlTest, EnteringAndLeavingAnItem) {
  AddTiles(3);
  RunPending();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(tiles_[1], &enter);
  EXPECT_TRUE(tiles_[1]->IsHot());
  EXPECT_EQ(tiles_[1], list_->hot_item());
  EXPECT_EQ(1, tiles_[1]->hot_changes);
  // Entering a tile that is already hot must not count as a change, so hot_changes stays at 1.
  QApplication::sendEvent(tiles_[1], &enter);  // already hot
  EXPECT_EQ(1, tiles_[1]->hot_changes);
  QEnterEvent enter_other(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(tiles_[2], &enter_other);
  EXPECT_FALSE(tiles_[1]->IsHot());
  EXPECT_EQ(tiles_[2], list_->hot_item());
  // Leaving makes the item cold; the list keeps its pointer.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(tiles_[2], &leave);
  EXPECT_FALSE(tiles_[2]->IsHot());
  // Leaving differs from a move over the list's own area, which also clears the pointer. So a
  // non-null hot_item() does not imply that IsHot() is true.
  EXPECT_EQ(tiles_[2], list_->hot_item());
  // One change on entering and one on leaving.
  EXPECT_EQ(2, tiles_[2]->hot_changes);
}

}  // namespace
