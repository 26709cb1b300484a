/*
 * Keeps ids_ and numbers_ in step, place for place, while number_of_ leads from an id to its
 * number, which IndexOf then looks up in numbers_.
 */
#include "brindle/gui/albums/photo_id_index.h"

#include <algorithm>

PhotoIdIndex::PhotoIdIndex() {}

PhotoIdIndex::~PhotoIdIndex() {}

void PhotoIdIndex::Assign(const std::vector<UniqueID>& ids) {
  Clear();
  ids_.reserve(ids.size());
  numbers_.reserve(ids.size());
  for (const UniqueID& id : ids) Append(id);
}

void PhotoIdIndex::Clear() {
  ids_.clear();
  numbers_.clear();
  number_of_.clear();
}

bool PhotoIdIndex::Append(const UniqueID& id) {
  if (!number_of_.emplace(id, next_number_).second) return false;
  ids_.push_back(id);
  numbers_.push_back(next_number_++);
  return true;
}

int PhotoIdIndex::Remove(const UniqueID& id) {
  const int index = IndexOf(id);
  if (index < 0) return -1;
  number_of_.erase(id);
  ids_.erase(ids_.begin() + index);
  numbers_.erase(numbers_.begin() + index);
  return index;
}

int PhotoIdIndex::IndexOf(const UniqueID& id) const {
  auto found = number_of_.find(id);
  if (found == number_of_.end()) return -1;
  // With a, b and c numbered 0, 1 and 2, removing b leaves {0, 2}, so c's number 2 is found at
  // place 1.
  auto place = std::lower_bound(numbers_.begin(), numbers_.end(), found->second);
  return static_cast<int>(place - numbers_.begin());
}
