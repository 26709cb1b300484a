#ifndef BRINDLE_GUI_ALBUMS_PHOTO_ID_INDEX_H_
#define BRINDLE_GUI_ALBUMS_PHOTO_ID_INDEX_H_

#include <cstdint>
#include <map>
#include <vector>

#include "base/basictypes.h"
#include "core/runtime/unique_id.h"

// The photos a page lists, in item order, with a logarithmic lookup from an
// id to its place. Each id gets a number that only grows with every id
// taken in, so a removal moves no stored place: an id's place is the rank of
// its number among the numbers held (a binary search).
class PhotoIdIndex {
 public:
  PhotoIdIndex();
  ~PhotoIdIndex();

  // The ids in order; an id given twice is kept once, at its first place.
  void Assign(const std::vector<UniqueID>& ids);
  void Clear();
  // Appends `id`; false (nothing changes) when it is held.
  bool Append(const UniqueID& id);
  // Takes `id` out; its former place, or -1 when it is not held.
  int Remove(const UniqueID& id);
  // The place of `id`, or -1.
  int IndexOf(const UniqueID& id) const;

  const std::vector<UniqueID>& ids() const { return ids_; }
  int size() const { return static_cast<int>(ids_.size()); }
  bool empty() const { return ids_.empty(); }
  // The id at `index` (in range).
  const UniqueID& at(int index) const { return ids_[index]; }

 private:
  std::vector<UniqueID> ids_;
  // Ascending, one per id of `ids_`.
  std::vector<uint64_t> numbers_;
  std::map<UniqueID, uint64_t> number_of_;
  uint64_t next_number_ = 0;

  DISALLOW_COPY_AND_ASSIGN(PhotoIdIndex);
};

#endif  // BRINDLE_GUI_ALBUMS_PHOTO_ID_INDEX_H_
