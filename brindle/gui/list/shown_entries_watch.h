#ifndef BRINDLE_GUI_LIST_SHOWN_ENTRIES_WATCH_H_
#define BRINDLE_GUI_LIST_SHOWN_ENTRIES_WATCH_H_

#include <functional>

#include <QObject>

#include "base/basictypes.h"

class ExtensiveScrollView;
class ListCtrl;
class QEvent;

// Which entries of a list its scroll view shows, and word of when that may
// have changed: at once when the list moves (a scroll) or is resized (a new
// width or length) or the viewport is resized, and once the list has laid
// out after Schedule (the view was shown, or its entries changed). A page
// tells the thumbnail cache what it shows from there.
//
// Not a child of the list or the page: its owner deletes it before them, so
// that no word reaches an owner half gone. UI thread only.
class ShownEntriesWatch : public QObject {
 public:
  // |list| shown in |scroll_view| (both outlive the watch); |changed| is
  // the word.
  ShownEntriesWatch(ListCtrl* list, ExtensiveScrollView* scroll_view,
                    std::function<void()> changed);
  ~ShownEntriesWatch() override;

  // The list's entries the viewport shows now, [*first, *last): false while
  // the list's layout waits or none of it shows.
  bool GetShownEntries(int* first, int* last) const;
  // Gives word once more, after the list's own layout of this turn (several
  // calls in a turn give one word).
  void Schedule();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ListCtrl* const list_;
  ExtensiveScrollView* const scroll_view_;
  const std::function<void()> changed_;
  bool posted_ = false;

  DISALLOW_COPY_AND_ASSIGN(ShownEntriesWatch);
};

#endif  // BRINDLE_GUI_LIST_SHOWN_ENTRIES_WATCH_H_
