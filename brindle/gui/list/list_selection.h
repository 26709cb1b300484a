#ifndef BRINDLE_GUI_LIST_LIST_SELECTION_H_
#define BRINDLE_GUI_LIST_LIST_SELECTION_H_

#include <vector>

#include <QPoint>

#include "base/basictypes.h"

// What the selection rules need from the list they run for: the entries'
// count and selected flags, scrolling an entry into view, and the listener.
class ListSelectionDelegate {
 public:
  virtual int GetEntryCount() const = 0;
  // Called only for an existing entry.
  virtual void SetEntrySelected(int index, bool selected) = 0;
  virtual void EnsureEntryVisible(int index) = 0;

  // The listener; the notifications go nowhere without one.
  virtual bool HasListener() const = 0;
  virtual void NotifySelectionChanged() = 0;
  virtual void NotifyItemPressed(int index, const QPoint& point) = 0;
  virtual void NotifyItemRightPressed(int index, const QPoint& point) = 0;
  virtual void NotifyShowContextMenu(int index, const QPoint& point) = 0;
  virtual void NotifyItemClicked(int index, const QPoint& point) = 0;
  virtual bool NotifyItemDoubleClicked(int index) = 0;

 protected:
  virtual ~ListSelectionDelegate() {}
};

// A mouse press or release as the selection rules see it.
struct ListPointerEvent {
  enum Button {
    NO_BUTTON,
    LEFT,   // the left button alone
    RIGHT,  // the right button alone
    OTHER,  // any other button or combination
  };

  Button button = LEFT;
  bool shift = false;
  bool ctrl = false;
  bool double_click = false;
  int index = -1;  // the entry under the point, -1 for none
  QPoint point;    // in the list's coordinates
};

// The list control's selection: the selected indices in ascending order,
// each once, and the anchor (the entry last pressed, clicked or moved to),
// with the rules that turn presses, releases and keys into changes of them
// and into listener calls. No widget involved: the list hands in resolved
// entry indices.
class ListSelection {
 public:
  explicit ListSelection(ListSelectionDelegate* delegate);
  ~ListSelection();

  const std::vector<int>& selected() const { return selected_; }
  int anchor() const { return anchor_; }
  void set_anchor(int anchor) { anchor_ = anchor; }
  bool IsSelected(int index) const;

  // Every entry, in order. No listener call.
  void SelectAll();
  // Unselects the entries in the selection (a missing entry is a logged
  // failed check) and empties it. No listener call.
  void Clear();
  // The anchor becomes `index`; for an existing entry its flag is set and
  // the index entered into or removed from the selection, then the listener
  // hears of the change. A missing entry is a logged failed check.
  void SetSelected(int index, bool selected);
  // After every entry was removed: nothing selected, anchor -1.
  void Reset();

  // Keeps the indices on their entries when one is inserted before `index`
  // or the entry at `index` is removed.
  void OnEntryInserted(int index);
  // The same for `count` entries inserted before `index`.
  void OnEntriesInserted(int index, int count);
  void OnEntryRemoved(int index);

  // A mouse press; true when the list takes it (and so the drag and the
  // release that follow).
  bool OnPress(const ListPointerEvent& event);
  void OnRelease(const ListPointerEvent& event);
  // An arrow key: the anchor moves by `delta` when an entry is there, which
  // becomes the only selected one (no listener call).
  void OnArrowKey(int delta);
  // Ctrl+A.
  void OnSelectAllKey();

 private:
  bool HasEntry(int index) const;
  // Enters `index` in ascending place and sets its flag.
  void Add(int index);
  // Takes `index` out and clears its flag.
  void Remove(int index);
  // Only `index` selected, scrolled into view and announced.
  void SelectOnly(int index, bool notify);

  ListSelectionDelegate* delegate_;
  std::vector<int> selected_;
  int anchor_ = 0;

  DISALLOW_COPY_AND_ASSIGN(ListSelection);
};

#endif  // BRINDLE_GUI_LIST_LIST_SELECTION_H_
