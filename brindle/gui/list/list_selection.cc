/*
 * Keeps a list's selected indices and turns pointer and key input into changes of them, reported
 * through the delegate. The sorted vector selected_ is the record, and the entries' own flags
 * mirror it, so Add and Remove update both. Press and release work as a pair through anchor_: the
 * press stores its entry there and the release compares against it to decide on a click. The owner
 * has to report insertions and removals, since indices are all that ties the selection to its
 * entries.
 */
#include "brindle/gui/list/list_selection.h"

#include <algorithm>

#include "base/logging.h"

ListSelection::ListSelection(ListSelectionDelegate* delegate) : delegate_(delegate) {}

ListSelection::~ListSelection() {}

bool ListSelection::HasEntry(int index) const {
  return index >= 0 && index < delegate_->GetEntryCount();
}

bool ListSelection::IsSelected(int index) const {
  return std::binary_search(selected_.begin(), selected_.end(), index);
}

void ListSelection::Add(int index) {
  // Entering 4 into {2, 7} lands before 7, which keeps the order that binary_search in IsSelected
  // relies on. An index already present is not entered twice, but its flag is set again.
  auto it = std::lower_bound(selected_.begin(), selected_.end(), index);
  if (it == selected_.end() || *it != index) selected_.insert(it, index);
  delegate_->SetEntrySelected(index, true);
}

void ListSelection::Remove(int index) {
  auto it = std::lower_bound(selected_.begin(), selected_.end(), index);
  if (it != selected_.end() && *it == index) selected_.erase(it);
  // The index may be stale by now; it leaves the vector either way, but the delegate is called
  // only for existing entries.
  if (HasEntry(index)) delegate_->SetEntrySelected(index, false);
}

void ListSelection::SelectAll() {
  const int count = delegate_->GetEntryCount();
  // Each slot is overwritten below, so the old contents need no clearing first. The anchor stays.
  selected_.resize(count);
  for (int i = 0; i < count; ++i) {
    selected_[i] = i;
    delegate_->SetEntrySelected(i, true);
  }
}

void ListSelection::Clear() {
  // SetEntrySelected must not change this selection in turn, because the loop is walking
  // selected_.
  for (int index : selected_) {
    const bool item = HasEntry(index);
    CHECK(item);
    if (item) delegate_->SetEntrySelected(index, false);
  }
  selected_.clear();
}

void ListSelection::SetSelected(int index, bool selected) {
  anchor_ = index;
  const bool item = HasEntry(index);
  CHECK(item);
  if (!item) return;
  if (selected)
    Add(index);
  else
    Remove(index);
  delegate_->NotifySelectionChanged();
}

void ListSelection::Reset() {
  // Unlike Clear, this touches no flags: the entries that held them are gone.
  selected_.clear();
  anchor_ = -1;
}

void ListSelection::OnEntryInserted(int index) { OnEntriesInserted(index, 1); }

// With {1, 4, 6} selected, inserting 2 entries at 4 gives {1, 6, 8}, and an anchor at 4 becomes 6.
// Shifting the whole tail equally keeps it sorted.
void ListSelection::OnEntriesInserted(int index, int count) {
  // Entries at or after the new ones moved `count` places down the list.
  for (auto it = std::lower_bound(selected_.begin(), selected_.end(), index); it != selected_.end();
       ++it) {
    *it += count;
  }
  if (anchor_ >= index) anchor_ += count;
}

void ListSelection::OnEntryRemoved(int index) {
  auto it = std::lower_bound(selected_.begin(), selected_.end(), index);
  // erase returns the following element, where the loop below goes on: removing entry 5 from {2,
  // 5, 7} leaves {2, 6}.
  if (it != selected_.end() && *it == index) it = selected_.erase(it);
  for (; it != selected_.end(); ++it) --*it;
  // An anchor on the removed entry keeps its number and so passes to the entry that moved up into
  // it, if there is one.
  if (anchor_ > index) --anchor_;
}

// Callers make sure the entry exists and set the anchor themselves, as this does neither.
void ListSelection::SelectOnly(int index, bool notify) {
  Clear();
  Add(index);
  delegate_->EnsureEntryVisible(index);
  if (notify) delegate_->NotifySelectionChanged();
}

bool ListSelection::OnPress(const ListPointerEvent& event) {
  if (event.button != ListPointerEvent::LEFT && event.button != ListPointerEvent::RIGHT)
    return false;
  const int index = event.index;
  if (!HasEntry(index)) {
    // A press beside the entries drops the selection (unless modified).
    if (!event.ctrl && !event.shift && !selected_.empty()) {
      Clear();
      delegate_->NotifySelectionChanged();
    }
    return false;
  }

  if (event.button == ListPointerEvent::LEFT) {
    if (event.shift) {
      // The range between the anchor and this entry; the anchor stays.
      Clear();
      // With the anchor at 6, a shift press on 3 selects 3 to 6. Shift is tested before ctrl, so
      // it wins when both are held.
      const int from = std::min(anchor_, index);
      const int to = std::max(anchor_, index);
      for (int i = from; i <= to; ++i) {
        const bool item = HasEntry(i);
        CHECK(item);
        if (item) Add(i);
      }
      delegate_->EnsureEntryVisible(index);
      delegate_->NotifySelectionChanged();
      return true;
    }
    if (event.ctrl) {
      if (IsSelected(index)) {
        Remove(index);
      } else {
        Add(index);
        delegate_->EnsureEntryVisible(index);
      }
      delegate_->NotifySelectionChanged();
      anchor_ = index;
      return true;
    }
    // The result is inverted: a listener returning true means the press is not taken. Without a
    // listener the double click goes on as a plain press.
    if (event.double_click && delegate_->HasListener())
      return !delegate_->NotifyItemDoubleClicked(index);

    // During this call the anchor and the selection are still those from before the press.
    delegate_->NotifyItemPressed(index, event.point);
    anchor_ = index;
    // A press on a selected entry keeps a multi-selection, so it can be
    // dragged; the release collapses it.
    if (!IsSelected(index)) SelectOnly(index, true);
    return true;
  }

  // The right button: a selected entry keeps the selection for the menu.
  delegate_->NotifyItemRightPressed(index, event.point);
  anchor_ = index;
  if (!IsSelected(index)) SelectOnly(index, true);
  return true;
}

void ListSelection::OnRelease(const ListPointerEvent& event) {
  const int index = event.index;
  // Saved because collapsing the selection moves the anchor. With 2 and 5 selected, a press on 2
  // released on 5 leaves only 5 selected, but 2 is not 5, so no click is reported.
  const int anchor_before = anchor_;
  if (event.button == ListPointerEvent::LEFT) {
    if (HasEntry(index) && IsSelected(index) && selected_.size() >= 2 && !event.ctrl &&
        !event.shift) {
      anchor_ = index;
      SelectOnly(index, true);
    }
    // A release beside the entries clicks nothing, even when the anchor
    // is -1 as well.
    if (index == anchor_before && HasEntry(index)) delegate_->NotifyItemClicked(index, event.point);
  } else if (event.button == ListPointerEvent::RIGHT) {
    if (index == anchor_before && HasEntry(index)) {
      delegate_->NotifyItemClicked(index, event.point);
      delegate_->NotifyShowContextMenu(index, event.point);
    }
  }
}

void ListSelection::OnArrowKey(int delta) {
  // A step off either end changes nothing. From the anchor -1 that Reset leaves, a delta of 1
  // reaches entry 0.
  const int index = anchor_ + delta;
  if (!HasEntry(index)) return;
  anchor_ = index;
  SelectOnly(index, false);
}

void ListSelection::OnSelectAllKey() {
  SelectAll();
  delegate_->NotifySelectionChanged();
}
