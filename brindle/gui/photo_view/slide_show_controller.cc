/*
 * Keeps an album's current photo and a window of the ids around it, all fetched through one
 * neighbour function. SetCurrent rebuilds the window around a photo; MoveTo steps within it and
 * fetches more ids near an end, trimming the far side. Both tell the observers before and after
 * the change. The window and index_ must change together, so that index_ keeps pointing at photo_.
 */
#include "brindle/gui/photo_view/slide_show_controller.h"

#include <algorithm>

#include "base/logging.h"
#include "brindle/data/albums.h"

SlideShowController::SlideShowController(NeighbourSource source) : source_(std::move(source)) {}

// A null model leaves source_ empty; GetNeighbours then appends nothing and the window holds just
// the current photo.
SlideShowController::SlideShowController(AlbumsModel* albums) {
  if (!albums) return;
  source_ = [albums](const UniqueID& album, const UniqueID& photo, std::vector<UniqueID>* before,
                     std::vector<UniqueID>* after, int before_count, int after_count) {
    albums->GetNeighbourPhotoIds(album, photo, before, after, before_count, after_count);
  };
}

SlideShowController::~SlideShowController() = default;

void SlideShowController::AddObserver(SlideShowObserver* observer) {
  observers_.AddObserver(observer);
}

void SlideShowController::RemoveObserver(SlideShowObserver* observer) {
  observers_.RemoveObserver(observer);
}

void SlideShowController::GetNeighbours(const UniqueID& photo, std::vector<UniqueID>* before,
                                        std::vector<UniqueID>* after, int before_count,
                                        int after_count) {
  if (source_) source_(album_, photo, before, after, before_count, after_count);
}

// `photo` is read again after the window is cleared, so it must not refer to an element of
// window().
void SlideShowController::SetCurrent(const UniqueID& album, const UniqueID& photo) {
  if (album == album_ && photo == photo_) return;
  FOR_EACH_OBSERVER(SlideShowObserver, observers_, OnSlideShowWillChange(album, photo));
  album_ = album;
  photo_ = photo;
  window_.clear();
  std::vector<UniqueID> before;
  std::vector<UniqueID> after;
  GetNeighbours(photo, &before, &after, kLoadCount, kLoadCount);
  // A full batch means more may follow. Exactly 20 earlier photos set the flag too; the next
  // refill then finds none and clears it.
  more_before_ = static_cast<int>(before.size()) == kLoadCount;
  more_after_ = static_cast<int>(after.size()) == kLoadCount;
  window_.reserve(before.size() + 1 + after.size());
  window_.insert(window_.end(), before.begin(), before.end());
  window_.push_back(photo);
  window_.insert(window_.end(), after.begin(), after.end());
  index_ = static_cast<int>(before.size());
  FOR_EACH_OBSERVER(SlideShowObserver, observers_, OnSlideShowChanged(album, photo));
}

bool SlideShowController::MoveTo(int index) {
  const int count = static_cast<int>(window_.size());
  if (index < 0 || index >= count || index == index_) return false;
  // Copied, since the trims and inserts below move the ids about.
  const UniqueID id = window_[index];
  FOR_EACH_OBSERVER(SlideShowObserver, observers_, OnSlideShowWillChange(album_, id));
  // With 41 ids and a move to 7, drop is 41 - 7 - 21 = 13: 28 ids stay, 20 go in front, and the
  // index becomes 27.
  if (index <= kRefillDistance && more_before_) {
    std::vector<UniqueID> before;
    std::vector<UniqueID> unused;
    GetNeighbours(window_.front(), &before, &unused, kLoadCount, 0);
    more_before_ = static_cast<int>(before.size()) == kLoadCount;
    if (!before.empty()) {
      // The ids beyond the 20 after the new position leave the window.
      const int drop = std::max(count - index - (kLoadCount + 1), 0);
      if (drop > 0) {
        more_after_ = true;
        // Copied before the resize, so observers already see the trimmed window, though index_
        // still holds the old position.
        std::vector<UniqueID> dropped(window_.end() - drop, window_.end());
        window_.resize(count - drop);
        for (const UniqueID& photo : dropped)
          FOR_EACH_OBSERVER(SlideShowObserver, observers_, OnPhotoDropped(photo));
      }
      window_.insert(window_.begin(), before.begin(), before.end());
      index += static_cast<int>(before.size());
    }
  } else if (count - index <= kRefillDistance && more_after_) {
    std::vector<UniqueID> unused;
    std::vector<UniqueID> after;
    GetNeighbours(window_.back(), &unused, &after, 0, kLoadCount);
    more_after_ = static_cast<int>(after.size()) == kLoadCount;
    if (!after.empty()) {
      // The ids beyond the 20 before the new position leave the window.
      const int drop = std::max(index - kLoadCount, 0);
      // With 41 ids and a move to 34, 14 ids leave the front and the index falls to 20. They can
      // be fetched again, hence the flag.
      if (drop > 0) {
        more_before_ = true;
        for (int k = 0; k < drop; ++k)
          FOR_EACH_OBSERVER(SlideShowObserver, observers_, OnPhotoDropped(window_[k]));
        window_.erase(window_.begin(), window_.begin() + drop);
        index -= drop;
      }
      window_.insert(window_.end(), after.begin(), after.end());
    }
  }
  index_ = index;
  photo_ = id;
  FOR_EACH_OBSERVER(SlideShowObserver, observers_, OnSlideShowChanged(album_, id));
  return true;
}

bool SlideShowController::RemovePhoto(const UniqueID& photo) {
  auto found = std::find(window_.begin(), window_.end(), photo);
  if (found == window_.end()) return false;
  const int position = static_cast<int>(found - window_.begin());
  if (position == index_) return false;
  // Ids after the gap shift down by one: with index 5, removing position 2 makes it 4.
  if (position < index_) --index_;
  window_.erase(found);
  FOR_EACH_OBSERVER(SlideShowObserver, observers_, OnPhotoRemoved());
  return true;
}

// Tells no observer, so callers refresh their own state, as ThumbnailStripView::Clear does.
void SlideShowController::Reset() {
  album_ = UniqueID::Unset();
  photo_ = UniqueID::Unset();
  window_.clear();
  more_before_ = true;
  more_after_ = true;
}

// Tested for empty first because Reset leaves index_ at its old value.
bool SlideShowController::IsAtFirst() const { return window_.empty() || index_ == 0; }

bool SlideShowController::IsAtLast() const {
  return !window_.empty() && index_ == static_cast<int>(window_.size()) - 1;
}
