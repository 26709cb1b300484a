/*
 * Maps a scroll view's viewport onto its list to find the entries in sight, and calls changed_
 * when they may differ. Event filters on both widgets call it directly, while Schedule goes
 * through the event loop. The callback carries no range; its receiver asks GetShownEntries.
 */
#include "brindle/gui/list/shown_entries_watch.h"

#include <QEvent>
#include <QMetaObject>

#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/list/list_ctrl.h"

ShownEntriesWatch::ShownEntriesWatch(ListCtrl* list, ExtensiveScrollView* scroll_view,
                                     std::function<void()> changed)
    : list_(list), scroll_view_(scroll_view), changed_(std::move(changed)) {
  list_->installEventFilter(this);
  scroll_view_->viewport()->installEventFilter(this);
}

ShownEntriesWatch::~ShownEntriesWatch() {}

bool ShownEntriesWatch::GetShownEntries(int* first, int* last) const {
  *first = *last = 0;
  if (list_->layout_pending()) return false;
  // The part of the list the viewport shows.
  QWidget* viewport = scroll_view_->viewport();
  // Scrolled down by 300, the viewport's corner maps to y 300 in the list; the intersection cuts
  // off anything beyond the list's ends.
  const QRect shown =
      QRect(list_->mapFrom(viewport, QPoint(0, 0)), viewport->size()) & list_->rect();
  if (shown.isEmpty()) return false;
  // QRect's bottom is inclusive: top 300 and height 200 give 499, so the band ends at 500.
  list_->list_layout()->geometry().EntriesInBand(shown.top(), shown.bottom() + 1, first, last);
  return *last > *first;
}

void ShownEntriesWatch::Schedule() {
  if (posted_) return;
  posted_ = true;
  // Runs after the list's own layout of this turn, posted before it; not at
  // all once the watch is gone.
  QMetaObject::invokeMethod(
      this,
      [this]() {
        // Cleared first, so that changed_ may call Schedule again.
        posted_ = false;
        changed_();
      },
      Qt::QueuedConnection);
}

bool ShownEntriesWatch::eventFilter(QObject* watched, QEvent* event) {
  const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
  if ((watched == list_ && moved) ||
      (watched == scroll_view_->viewport() && event->type() == QEvent::Resize)) {
    changed_();
  }
  return QObject::eventFilter(watched, event);
}
