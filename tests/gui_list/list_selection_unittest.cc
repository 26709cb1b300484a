/*
 * Checks the selection rules of a list without the list itself: pointer and key events go into
 * ListSelection, which acts on a delegate that stores the selected flags and logs notifications
 * and scroll requests as text. Press and release work as a pair: a plain press on a selected entry
 * keeps a multi-selection so that it can be dragged, and a plain release then collapses it.
 * Setting up a selection makes calls of its own, so tests that check the log clear it before the
 * step under test.
 */
#include "brindle/gui/list/list_selection.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "gtest/gtest.h"

namespace {

// Records what the rules ask of the list, in order. Selected flags are
// kept per entry; the other calls are logged as text.
class RecordingDelegate : public ListSelectionDelegate {
 public:
  // The entry count is fixed and does not follow OnEntryInserted() or OnEntryRemoved(), so the
  // tests of those two compare indices and leave the flags alone.
  explicit RecordingDelegate(int count) : flags(count, false) {}

  int GetEntryCount() const override { return static_cast<int>(flags.size()); }
  // at() throws for an index out of range, so a flag set on a missing entry does not pass
  // unnoticed. Flag changes are not logged, so the expected strings say nothing about when they
  // happen.
  void SetEntrySelected(int index, bool selected) override { flags.at(index) = selected; }
  void EnsureEntryVisible(int index) override { Log("ensure", index); }
  bool HasListener() const override { return has_listener; }
  void NotifySelectionChanged() override { calls += "changed "; }
  void NotifyItemPressed(int index, const QPoint& point) override { Log("pressed", index); }
  void NotifyItemRightPressed(int index, const QPoint& point) override { Log("rpressed", index); }
  void NotifyShowContextMenu(int index, const QPoint& point) override { Log("menu", index); }
  void NotifyItemClicked(int index, const QPoint& point) override { Log("clicked", index); }
  bool NotifyItemDoubleClicked(int index) override {
    Log("double", index);
    return double_click_handled;
  }

  std::vector<int> FlaggedEntries() const {
    std::vector<int> result;
    for (size_t i = 0; i < flags.size(); ++i)
      if (flags[i]) result.push_back(static_cast<int>(i));
    return result;
  }

  void Log(const char* what, int index) {
    calls += what;
    calls += "(" + std::to_string(index) + ") ";
  }

  std::vector<bool> flags;
  std::string calls;
  bool has_listener = true;
  // Answer given to the selection. In the table, true makes OnPress() report the event as not
  // taken and false as taken; neither is followed by a pressed call.
  bool double_click_handled = true;
};

typedef ListPointerEvent::Button Button;
const Button L = ListPointerEvent::LEFT;
const Button R = ListPointerEvent::RIGHT;
const Button OTHER = ListPointerEvent::OTHER;

struct PressCase {
  const char* name;
  std::vector<int> selected_before;
  int anchor_before;
  Button button;
  bool shift, ctrl, double_click;
  int index;
  bool listener, double_handled;
  // Expected:
  bool taken;
  std::vector<int> selected_after;
  // The anchor is the fixed end of a shift range. Plain, ctrl and right presses on an entry move
  // it there, even when ctrl deselects that entry. A left press with shift leaves it alone: with
  // anchor 2, shift at 5 replaces {7} by {2, 3, 4, 5} and the anchor remains 2.
  int anchor_after;
  std::string calls;
};

class PressTest : public testing::TestWithParam<PressCase> {};

// Ten entries; the selection starts as given.
void Prepare(ListSelection* selection, const std::vector<int>& selected, int anchor) {
  // Each call moves the anchor and announces a change, so the wanted anchor has to be set after
  // the loop.
  for (int index : selected) selection->SetSelected(index, true);
  selection->set_anchor(anchor);
}

TEST_P(PressTest, Rules) {
  const PressCase& c = GetParam();
  RecordingDelegate delegate(10);
  delegate.has_listener = c.listener;
  delegate.double_click_handled = c.double_handled;
  ListSelection selection(&delegate);
  Prepare(&selection, c.selected_before, c.anchor_before);
  delegate.calls.clear();

  ListPointerEvent event;
  event.button = c.button;
  event.shift = c.shift;
  event.ctrl = c.ctrl;
  event.double_click = c.double_click;
  event.index = c.index;
  EXPECT_EQ(c.taken, selection.OnPress(event)) << c.name;
  EXPECT_EQ(c.selected_after, selection.selected()) << c.name;
  // The index list in the selection and the flags at the entries are stored separately, so both
  // are held against the same expected list.
  EXPECT_EQ(c.selected_after, delegate.FlaggedEntries()) << c.name;
  EXPECT_EQ(c.anchor_after, selection.anchor()) << c.name;
  // The order counts: a plain press on an unselected entry reports the press, then scrolls, then
  // announces the change. A press at 3 with {1, 3, 5} selected logs only pressed(3), as the
  // selection did not change.
  EXPECT_EQ(c.calls, delegate.calls) << c.name;
}

// The tables keep one case to a line or two: clang-format would give
// every field a line of its own.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, PressTest,
    testing::Values(
        PressCase{"plain on unselected", {1}, 1, L, false, false, false, 3, true, true,
                  true, {3}, 3, "pressed(3) ensure(3) changed "},
        PressCase{"plain on selected keeps a multi-selection for dragging", {1, 3, 5}, 1, L,
                  false, false, false, 3, true, true, true, {1, 3, 5}, 3, "pressed(3) "},
        PressCase{"shift selects from the anchor", {7}, 2, L, true, false, false, 5, true, true,
                  true, {2, 3, 4, 5}, 2, "ensure(5) changed "},
        PressCase{"shift above the anchor", {}, 4, L, true, false, false, 1, true, true, true,
                  {1, 2, 3, 4}, 4, "ensure(1) changed "},
        PressCase{"shift wins over ctrl", {}, 4, L, true, true, false, 5, true, true, true,
                  {4, 5}, 4, "ensure(5) changed "},
        PressCase{"ctrl adds in ascending place", {1, 7}, 1, L, false, true, false, 3, true, true,
                  true, {1, 3, 7}, 3, "ensure(3) changed "},
        PressCase{"ctrl removes", {1, 3}, 3, L, false, true, false, 1, true, true, true, {3}, 1,
                  "changed "},
        PressCase{"handled double click", {2}, 2, L, false, false, true, 2, true, true, false,
                  {2}, 2, "double(2) "},
        PressCase{"unhandled double click", {2}, 2, L, false, false, true, 2, true, false, true,
                  {2}, 2, "double(2) "},
        PressCase{"double click without listener is a plain press", {}, 0, L, false, false, true,
                  6, false, true, true, {6}, 6, "pressed(6) ensure(6) changed "},
        PressCase{"right on unselected", {1}, 1, R, false, false, false, 4, true, true, true, {4},
                  4, "rpressed(4) ensure(4) changed "},
        PressCase{"right on selected keeps the selection", {3, 4}, 3, R, false, false, false, 4,
                  true, true, true, {3, 4}, 4, "rpressed(4) "},
        PressCase{"right with shift is a right press", {}, 0, R, true, false, false, 4, true,
                  true, true, {4}, 4, "rpressed(4) ensure(4) changed "},
        PressCase{"beside the entries clears", {1, 2}, 2, L, false, false, false, -1, true, true,
                  false, {}, 2, "changed "},
        PressCase{"beside the entries with ctrl keeps", {1, 2}, 2, L, false, true, false, -1,
                  true, true, false, {1, 2}, 2, ""},
        PressCase{"beside the entries, nothing selected", {}, 2, R, false, false, false, -1, true,
                  true, false, {}, 2, ""},
        PressCase{"other buttons are not taken", {1}, 1, OTHER, false, false, false, 3, true,
                  true, false, {1}, 1, ""}));
// clang-format on

TEST(ListSelectionTest, ShiftFromAnchorMinusOneLogsOneCheck) {
  RecordingDelegate delegate(10);
  ListSelection selection(&delegate);
  selection.Reset();
  ASSERT_EQ(-1, selection.anchor());
  // Compared as a difference, so failures counted earlier in the same process do not matter.
  const int failures = logging::GetCheckFailureCount();
  ListPointerEvent event;
  // The button keeps its default, which acts as the left button here. The range runs from the
  // anchor, -1, to 3: entries 0 to 3 are selected, and the start without an entry costs one failed
  // check, which does not end the program.
  event.shift = true;
  event.index = 3;
  EXPECT_TRUE(selection.OnPress(event));
  EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), selection.selected());
  EXPECT_EQ(failures + 1, logging::GetCheckFailureCount());
  EXPECT_EQ(-1, selection.anchor());
}

// A click needs the release to be on the anchor entry, which ties it to the press before. A plain
// release at 5 with anchor 1 collapses {1, 3, 5} to {5} and moves the anchor to 5, yet gives no
// click, because the anchor it started with decides.
struct ReleaseCase {
  const char* name;
  std::vector<int> selected_before;
  int anchor_before;
  Button button;
  bool shift, ctrl;
  int index;
  std::vector<int> selected_after;
  int anchor_after;
  std::string calls;
};

class ReleaseTest : public testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseTest, Rules) {
  const ReleaseCase& c = GetParam();
  RecordingDelegate delegate(10);
  ListSelection selection(&delegate);
  Prepare(&selection, c.selected_before, c.anchor_before);
  delegate.calls.clear();
  ListPointerEvent event;
  event.button = c.button;
  event.shift = c.shift;
  event.ctrl = c.ctrl;
  event.index = c.index;
  // Shift and ctrl have to keep the selection here; otherwise a range or an added entry made by
  // the press would collapse as soon as the button came up.
  selection.OnRelease(event);
  EXPECT_EQ(c.selected_after, selection.selected()) << c.name;
  EXPECT_EQ(c.selected_after, delegate.FlaggedEntries()) << c.name;
  EXPECT_EQ(c.anchor_after, selection.anchor()) << c.name;
  // A right release on the anchor logs the click before the menu. An index of -1 equals an anchor
  // of -1 but must give neither, since there is no entry to act on.
  EXPECT_EQ(c.calls, delegate.calls) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseTest,
    testing::Values(
        ReleaseCase{"collapses a multi-selection", {1, 3, 5}, 3, L, false, false, 3, {3}, 3,
                    "ensure(3) changed clicked(3) "},
        ReleaseCase{"ctrl keeps it", {1, 3, 5}, 3, L, false, true, 3, {1, 3, 5}, 3,
                    "clicked(3) "},
        ReleaseCase{"shift keeps it", {1, 3, 5}, 1, L, true, false, 3, {1, 3, 5}, 1, ""},
        ReleaseCase{"away from the anchor: collapse, no click", {1, 3, 5}, 1, L, false, false,
                    5, {5}, 5, "ensure(5) changed "},
        ReleaseCase{"single selection: click only", {3}, 3, L, false, false, 3, {3}, 3,
                    "clicked(3) "},
        ReleaseCase{"right on the anchor: click then menu", {3, 4}, 3, R, false, false, 3,
                    {3, 4}, 3, "clicked(3) menu(3) "},
        ReleaseCase{"right elsewhere: nothing", {3}, 3, R, false, false, 4, {3}, 3, ""},
        ReleaseCase{"beside the entries with anchor -1: no click", {}, -1, L, false, false, -1,
                    {}, -1, ""},
        ReleaseCase{"right beside the entries with anchor -1: no menu", {}, -1, R, false, false,
                    -1, {}, -1, ""},
        ReleaseCase{"other buttons: nothing", {3}, 3, OTHER, false, false, 3, {3}, 3, ""}));
// clang-format on

TEST(ListSelectionTest, ArrowKeys) {
  RecordingDelegate delegate(10);
  ListSelection selection(&delegate);
  Prepare(&selection, {0, 4}, 0);
  delegate.calls.clear();
  selection.OnArrowKey(-1);  // before the first entry: nothing
  EXPECT_EQ(std::vector<int>({0, 4}), selection.selected());
  EXPECT_EQ(0, selection.anchor());
  // The step is added to the anchor: 0 + 4 = 4. The target then replaces the whole
  // multi-selection.
  selection.OnArrowKey(4);
  EXPECT_EQ(std::vector<int>({4}), selection.selected());
  EXPECT_EQ(std::vector<int>({4}), delegate.FlaggedEntries());
  EXPECT_EQ(4, selection.anchor());
  // Moves the anchor without touching the selection, so {4} stays selected. 9 + 1 and 9 + 4 both
  // fall outside the ten entries, and such a step is dropped, not cut back to the last entry.
  selection.set_anchor(9);
  selection.OnArrowKey(1);  // past the last entry: nothing
  selection.OnArrowKey(4);
  EXPECT_EQ(9, selection.anchor());
  EXPECT_EQ(std::vector<int>({4}), selection.selected());
  selection.OnArrowKey(-4);
  EXPECT_EQ(5, selection.anchor());
  EXPECT_EQ(std::vector<int>({5}), selection.selected());
  // Moves scroll but never announce a selection change.
  EXPECT_EQ("ensure(4) ensure(5) ", delegate.calls);
}

TEST(ListSelectionTest, SelectAllKeyAndPlainOperations) {
  RecordingDelegate delegate(5);
  ListSelection selection(&delegate);
  // SelectAll() and Clear() change the flags silently; the key version makes the same selection
  // and then announces it.
  selection.SelectAll();
  EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4}), selection.selected());
  EXPECT_EQ("", delegate.calls);
  selection.Clear();
  EXPECT_TRUE(selection.selected().empty());
  EXPECT_TRUE(delegate.FlaggedEntries().empty());
  EXPECT_EQ("", delegate.calls);
  selection.OnSelectAllKey();
  EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4}), delegate.FlaggedEntries());
  EXPECT_EQ("changed ", delegate.calls);
}

TEST(ListSelectionTest, SetSelected) {
  RecordingDelegate delegate(5);
  ListSelection selection(&delegate);
  selection.SetSelected(3, true);
  selection.SetSelected(1, true);
  selection.SetSelected(3, true);  // entered once only
  EXPECT_EQ(std::vector<int>({1, 3}), selection.selected());
  EXPECT_EQ(3, selection.anchor());
  selection.SetSelected(1, false);
  EXPECT_EQ(std::vector<int>({3}), selection.selected());
  EXPECT_EQ(1, selection.anchor());
  // Four calls give four announcements, although the repeated one for entry 3 changed nothing.
  EXPECT_EQ("changed changed changed changed ", delegate.calls);
  // No entry there: the anchor moves, a failed check, no announcement.
  const int failures = logging::GetCheckFailureCount();
  selection.SetSelected(7, true);
  EXPECT_EQ(failures + 1, logging::GetCheckFailureCount());
  EXPECT_EQ(7, selection.anchor());
  EXPECT_EQ(std::vector<int>({3}), selection.selected());
  EXPECT_EQ("changed changed changed changed ", delegate.calls);
}

TEST(ListSelectionTest, RemovalShiftsTheSelectionAndTheAnchor) {
  RecordingDelegate delegate(10);
  ListSelection selection(&delegate);
  Prepare(&selection, {2, 5, 7}, 5);
  // Indices above the removed one drop by one, 7 to 6, and the removed index leaves the selection.
  // The anchor was on the removed entry and stays 5, which is now the entry that followed it.
  selection.OnEntryRemoved(5);  // a selected entry in the middle
  EXPECT_EQ(std::vector<int>({2, 6}), selection.selected());
  EXPECT_EQ(5, selection.anchor());
  // The anchor lies above the removed index this time, so it moves down with its entry, 5 to 4.
  selection.OnEntryRemoved(3);
  EXPECT_EQ(std::vector<int>({2, 5}), selection.selected());
  EXPECT_EQ(4, selection.anchor());
  selection.OnEntryRemoved(9);
  EXPECT_EQ(std::vector<int>({2, 5}), selection.selected());
  EXPECT_EQ(4, selection.anchor());
}

TEST(ListSelectionTest, InsertionShiftsTheSelectionAndTheAnchor) {
  RecordingDelegate delegate(10);
  ListSelection selection(&delegate);
  Prepare(&selection, {2, 5, 7}, 5);
  // Indices at or above the new position go up by one, so the selection stays with its entries and
  // the new entry is not selected.
  selection.OnEntryInserted(5);  // before the anchor's entry
  EXPECT_EQ(std::vector<int>({2, 6, 8}), selection.selected());
  EXPECT_EQ(6, selection.anchor());
  selection.OnEntryInserted(0);
  EXPECT_EQ(std::vector<int>({3, 7, 9}), selection.selected());
  EXPECT_EQ(7, selection.anchor());
  selection.OnEntryInserted(8);
  EXPECT_EQ(std::vector<int>({3, 7, 10}), selection.selected());
  EXPECT_EQ(7, selection.anchor());
  selection.Reset();
  // An anchor of -1 stands for no entry and lies below the insertion position, so it must not be
  // shifted onto entry 0.
  selection.OnEntryInserted(0);
  EXPECT_EQ(-1, selection.anchor());
}

}  // namespace
