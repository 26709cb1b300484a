/*
 * Two maps together form one least-recently-used cache. index_ leads from an id to its age and
 * entries_ from that age to the image, so the lowest key in entries_ is the entry unused longest.
 * Put, Remove, Trim and a refreshing Get change both maps together, because an age held in one
 * must lead to its entry in the other.
 */
#include "brindle/data/thumb_table.h"

ThumbTable::ThumbTable() : age_(0), limit_(0), slack_(0) {}

ThumbTable::~ThumbTable() {}

bool ThumbTable::Get(const UniqueID& id, QImage* bitmap, bool refresh) {
  auto found = index_.find(id);
  if (found == index_.end()) return false;
  auto entry = entries_.find(found->second);
  if (entry == entries_.end()) return false;
  if (bitmap) *bitmap = entry->second.bitmap;
  if (refresh) {
    const uint64 age = NextAge();
    found->second = age;
    // Moving the node to its new key spares a copy of the entry; the index already holds the same
    // age.
    auto node = entries_.extract(entry);
    node.key() = age;
    entries_.insert(std::move(node));
  }
  return true;
}

void ThumbTable::Put(const UniqueID& id, const QImage& bitmap, const ThumbOrigin& origin) {
  // Without this, the old entry would stay under its old age, and trimming it later would erase
  // the index record of the new one.
  Remove(id);
  const uint64 age = NextAge();
  index_[id] = age;
  entries_[age] = Entry{id, bitmap, origin};
  Trim();
}

bool ThumbTable::GetOrigin(const UniqueID& id, ThumbOrigin* origin) const {
  auto found = index_.find(id);
  if (found == index_.end()) return false;
  auto entry = entries_.find(found->second);
  if (entry == entries_.end()) return false;
  if (origin) *origin = entry->second.origin;
  return true;
}

bool ThumbTable::Remove(const UniqueID& id) {
  auto found = index_.find(id);
  if (found == index_.end()) return false;
  entries_.erase(found->second);
  index_.erase(found);
  return true;
}

void ThumbTable::Clear() {
  index_.clear();
  entries_.clear();
}

std::vector<UniqueID> ThumbTable::Ids() const {
  std::vector<UniqueID> ids;
  ids.reserve(index_.size());
  for (const auto& entry : index_) ids.push_back(entry.first);
  return ids;
}

void ThumbTable::Trim() {
  if (limit_ == 0 || entries_.size() <= limit_) return;
  size_t excess = entries_.size() - limit_;
  // With limit 100 and slack 20, 120 entries stay; the 121st makes the excess 21, and all 21 go.
  if (excess <= slack_) return;
  while (excess-- > 0 && !entries_.empty()) {
    auto oldest = entries_.begin();
    index_.erase(oldest->second.id);
    entries_.erase(oldest);
  }
}
