/*
 * Keeps raw observer pointers in a vector and lets them be added or removed in the middle of a
 * notification. Each live Iterator raises a depth count; while it is above zero, removal only
 * nulls the slot, so that indexes held by running iterators stay right. The last Iterator to go
 * erases the nulled slots. The list doesn't own its observers.
 */
#ifndef BASE_OBSERVER_LIST_H_
#define BASE_OBSERVER_LIST_H_

#include <algorithm>
#include <vector>

#include "base/basictypes.h"
#include "base/logging.h"

// A list of observers on one thread. Observers may be added or removed while
// the list is being notified: a removed observer is not called again, an
// added one is called from the next notification on (or, with
// NOTIFY_ALL, also by the running one).
template <class ObserverType>
class ObserverList {
 public:
  enum NotificationType { NOTIFY_ALL, NOTIFY_EXISTING_ONLY };

  class Iterator {
   public:
    // Under NOTIFY_EXISTING_ONLY the end is fixed here: with 3 observers, one added during the
    // pass lands at index 3 and is not reached. Under NOTIFY_ALL the limit is the largest size_t,
    // so only the current size bounds the pass.
    explicit Iterator(ObserverList<ObserverType>& list)
        : list_(list),
          index_(0),
          max_index_(list.type_ == NOTIFY_ALL ? static_cast<size_t>(-1) : list.observers_.size()) {
      ++list_.notify_depth_;
    }
    ~Iterator() {
      if (--list_.notify_depth_ == 0) list_.Compact();
    }
    ObserverType* GetNext() {
      std::vector<ObserverType*>& observers = list_.observers_;
      // The size is read again on every call because a callback may have added observers.
      size_t max_index = std::min(max_index_, observers.size());
      while (index_ < max_index && !observers[index_]) ++index_;
      return index_ < max_index ? observers[index_++] : nullptr;
    }

   private:
    ObserverList<ObserverType>& list_;
    size_t index_;
    size_t max_index_;
  };

  ObserverList() : notify_depth_(0), type_(NOTIFY_ALL) {}
  explicit ObserverList(NotificationType type) : notify_depth_(0), type_(type) {}

  // Adding an observer twice is reported and ignored.
  void AddObserver(ObserverType* obs) {
    if (std::find(observers_.begin(), observers_.end(), obs) != observers_.end()) {
      NOTREACHED() << "Observers can only be added once!";
      return;
    }
    observers_.push_back(obs);
  }

  void RemoveObserver(ObserverType* obs) {
    auto it = std::find(observers_.begin(), observers_.end(), obs);
    if (it == observers_.end()) return;
    if (notify_depth_)
      *it = nullptr;
    else
      observers_.erase(it);
  }

  bool HasObserver(ObserverType* observer) const {
    // A nulled slot would match a null argument, hence the check first.
    return observer &&
           std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  void Clear() {
    if (notify_depth_) {
      std::fill(observers_.begin(), observers_.end(), nullptr);
    } else {
      observers_.clear();
    }
  }

  size_t size() const {
    // Nulled slots are skipped: during a notification {a, null, b} counts as 2.
    return static_cast<size_t>(
        std::count_if(observers_.begin(), observers_.end(), [](ObserverType* o) { return o; }));
  }

 private:
  void Compact() {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
  }

  std::vector<ObserverType*> observers_;
  int notify_depth_;
  NotificationType type_;

  DISALLOW_COPY_AND_ASSIGN(ObserverList);
};

// The arguments in func are evaluated again for each observer, so one that is moved from reaches
// only the first intact.
#define FOR_EACH_OBSERVER(ObserverType, observer_list, func)                      \
  do {                                                                            \
    ObserverList<ObserverType>::Iterator it_inside_observer_macro(observer_list); \
    ObserverType* obs;                                                            \
    while ((obs = it_inside_observer_macro.GetNext()) != nullptr) obs->func;      \
  } while (0)

#endif  // BASE_OBSERVER_LIST_H_
