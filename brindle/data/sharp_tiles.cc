/*
 * Decides which tiles on screen need a larger picture than the one held, hands out fetches for
 * them and keeps the results within a byte budget. SetTiles records what each owner shows,
 * TakeAsks turns soft tiles into tickets, and Done or Failed settles a ticket into an entry; Find
 * serves those with a picture. After SetTiles, the caller uses TakeDropped to cancel fetches that
 * no longer count. kept_, ages_ and kept_bytes_ must change together, as must under_way_ and
 * under_way_bytes_.
 */
#include "brindle/data/sharp_tiles.h"

#include <cmath>
#include <tuple>
#include <utility>

#include "brindle/data/bitmap_transforms.h"

bool SharpTiles::Key::operator<(const Key& other) const {
  return std::tie(kind, id) < std::tie(other.kind, other.id);
}

bool SharpTiles::Key::operator==(const Key& other) const {
  return kind == other.kind && id == other.id;
}

// static
QSize SharpTiles::DevicePixels(const QSize& logical, qreal ratio) {
  // Halves round away from zero: 130 logical pixels at 1.25 are 162.5 and become 163.
  return QSize(static_cast<int>(std::lround(logical.width() * ratio)),
               static_cast<int>(std::lround(logical.height() * ratio)));
}

// static
bool SharpTiles::IsSoft(const QSize& held, const QSize& pixels) {
  if (held.isEmpty() || pixels.isEmpty()) return false;
  const QSize crop = GetCentredCropSize(held, pixels);
  return crop.width() < pixels.width() || crop.height() < pixels.height();
}

SharpTiles::SharpTiles(HeldLookup lookup) : SharpTiles(std::move(lookup), Limits()) {}

SharpTiles::SharpTiles(HeldLookup lookup, const Limits& limits)
    : lookup_(std::move(lookup)), limits_(limits) {}

SharpTiles::~SharpTiles() {}

void SharpTiles::SetTiles(const void* owner, Kind kind, const std::vector<UniqueID>& ids,
                          const QSize& logical, qreal ratio) {
  const QSize pixels = DevicePixels(logical, ratio);
  // At 1x the held pictures are the size of their places: nothing to do.
  if (ids.empty() || ratio <= 1.0 || pixels.isEmpty())
    screens_.erase(owner);
  else
    screens_[owner] = Screen{kind, ids, pixels};

  // Rebuilt from all owners, since two may show the same tile: it is listed once, at the place
  // size of the first owner in map order.
  screen_order_.clear();
  on_screen_.clear();
  for (const auto& screen : screens_) {
    for (const UniqueID& id : screen.second.ids) {
      const Key key{screen.second.kind, id};
      if (!on_screen_.emplace(key, screen.second.pixels).second) continue;
      screen_order_.emplace_back(key, screen.second.pixels);
    }
  }

  // Fetches for tiles gone, or for a place of another size, are let go of.
  for (auto it = under_way_.begin(); it != under_way_.end();) {
    auto shown = on_screen_.find(it->second.key);
    if (shown != on_screen_.end() && shown->second == it->second.pixels) {
      ++it;
      continue;
    }
    under_way_bytes_ -= BytesOf(it->second.pixels);
    dropped_.push_back(it->first);
    it = under_way_.erase(it);
  }
  // A failure counts while its tile stays on screen: the next showing asks
  // again.
  std::vector<Key> failed;
  // Collected first, as Drop erases from kept_ and would invalidate this loop's iterator.
  for (const auto& kept : kept_) {
    if (kept.second.failed && !IsOnScreen(kept.first)) failed.push_back(kept.first);
  }
  for (const Key& key : failed) Drop(key);
}

std::vector<SharpTiles::Ask> SharpTiles::TakeAsks() {
  std::vector<Ask> asks;
  for (const auto& tile : screen_order_) {
    // Fetches from earlier calls count too: with a limit of 3 and 2 under way, one more starts and
    // the rest wait for a later call.
    if (under_way_.size() >= limits_.fetches) break;
    const Key& key = tile.first;
    const QSize& pixels = tile.second;
    Held held;
    if (!Wants(key, pixels, &held)) continue;
    // What is kept for the tile stands for another picture: the new one
    // replaces it.
    Drop(key);
    // Reserved before the fetch starts. A 260 by 260 picture takes 270400 bytes, so the default 48
    // MiB has room for 186 of them, kept and under way together.
    const size_t bytes = BytesOf(pixels);
    // Never a picture on screen given up for another: the rest wait until
    // tiles leave.
    if (!MakeRoom(bytes)) break;
    Ask ask;
    ask.ticket = ++next_ticket_;
    ask.key = key;
    ask.source = held.source;
    ask.orientation = held.orientation;
    ask.pixels = pixels;
    ask.held_crop = GetCentredCropSize(held.size, pixels);
    under_way_.emplace(ask.ticket, ask);
    under_way_bytes_ += bytes;
    asks.push_back(ask);
  }
  return asks;
}

std::vector<uint64> SharpTiles::TakeDropped() {
  std::vector<uint64> dropped;
  dropped.swap(dropped_);
  return dropped;
}

const SharpTiles::Ask* SharpTiles::FindUnderWay(uint64 ticket) const {
  auto found = under_way_.find(ticket);
  // Points into under_way_, so it holds only until the fetch is done, failed, let go of or
  // cleared.
  return found == under_way_.end() ? nullptr : &found->second;
}

bool SharpTiles::Done(uint64 ticket, const QImage& picture, Key* key) {
  auto found = under_way_.find(ticket);
  if (found == under_way_.end()) return false;
  // A copy, as the erase below destroys the original. The reservation must go before Keep adds the
  // picture's bytes, or MakeRoom would count them twice and could drop other pictures needlessly.
  const Ask ask = found->second;
  under_way_bytes_ -= BytesOf(ask.pixels);
  under_way_.erase(found);
  Entry entry;
  entry.source = ask.source;
  entry.orientation = ask.orientation;
  entry.pixels = ask.pixels;
  // A picture of another size would be scaled at every paint: none.
  if (!picture.isNull() && picture.size() == ask.pixels) entry.picture = picture;
  // An entry without a picture is kept too: it makes Wants refuse the tile while its photo and
  // place size stay the same.
  const bool kept = !entry.picture.isNull();
  Keep(ask.key, std::move(entry));
  if (kept && key) *key = ask.key;
  return kept;
}

void SharpTiles::Failed(uint64 ticket) {
  auto found = under_way_.find(ticket);
  if (found == under_way_.end()) return;
  const Ask ask = found->second;
  under_way_bytes_ -= BytesOf(ask.pixels);
  under_way_.erase(found);
  if (!IsOnScreen(ask.key)) return;
  Entry entry;
  entry.source = ask.source;
  entry.orientation = ask.orientation;
  entry.pixels = ask.pixels;
  // Unlike the empty entry Done may leave, this mark is removed by SetTiles once the tile is off
  // screen, which allows another try.
  entry.failed = true;
  Keep(ask.key, std::move(entry));
}

QImage SharpTiles::Find(const Key& key, const QSize& pixels) {
  auto found = kept_.find(key);
  if (found == kept_.end() || found->second.picture.isNull()) return QImage();
  Held held;
  // Checked against what the tile holds at this moment: if its orientation went from 1 to 6, a
  // picture made for 1 no longer fits and null is returned.
  if (!lookup_ || !lookup_(key, &held) || !Fits(found->second, held, pixels)) return QImage();
  // The newest: drawn now.
  ages_.erase(found->second.age);
  found->second.age = ++next_age_;
  ages_.emplace(found->second.age, key);
  return found->second.picture;
}

void SharpTiles::Forget(const Key& key) { Drop(key); }

// next_ticket_ runs on, so a late answer to an earlier ticket cannot match a new fetch.
void SharpTiles::Clear() {
  screens_.clear();
  screen_order_.clear();
  on_screen_.clear();
  kept_.clear();
  ages_.clear();
  kept_bytes_ = 0;
  under_way_.clear();
  under_way_bytes_ = 0;
  dropped_.clear();
}

bool SharpTiles::Settled() const {
  if (!under_way_.empty()) return false;
  for (const auto& tile : screen_order_) {
    Held held;
    if (!lookup_ || !lookup_(tile.first, &held)) return false;
    if (Wants(tile.first, tile.second, &held)) return false;
  }
  return true;
}

bool SharpTiles::Wants(const Key& key, const QSize& pixels, Held* held) const {
  if (!lookup_ || !lookup_(key, held) || !held->source.IsValid()) return false;
  if (!IsSoft(held->size, pixels) || UnderWayFor(key)) return false;
  auto kept = kept_.find(key);
  return kept == kept_.end() || !Fits(kept->second, *held, pixels);
}

// static
bool SharpTiles::Fits(const Entry& entry, const Held& held, const QSize& pixels) {
  if (entry.source != held.source || entry.pixels != pixels) return false;
  // "Nothing sharper" holds whichever way the photo is turned.
  return entry.picture.isNull() || entry.orientation == held.orientation;
}

bool SharpTiles::UnderWayFor(const Key& key) const {
  for (const auto& ask : under_way_) {
    if (ask.second.key == key) return true;
  }
  return false;
}

void SharpTiles::Keep(const Key& key, Entry entry) {
  // The old entry goes first, with its age and bytes: emplace would not replace it, and the totals
  // would drift.
  Drop(key);
  entry.age = ++next_age_;
  kept_bytes_ += entry.picture.isNull() ? 0 : BytesOf(entry.pixels);
  ages_.emplace(entry.age, key);
  kept_.emplace(key, std::move(entry));
  MakeRoom(0);
}

void SharpTiles::Drop(const Key& key) {
  auto found = kept_.find(key);
  if (found == kept_.end()) return;
  if (!found->second.picture.isNull()) kept_bytes_ -= BytesOf(found->second.pixels);
  ages_.erase(found->second.age);
  kept_.erase(found);
}

bool SharpTiles::MakeRoom(size_t bytes) {
  auto over = [this, bytes] {
    return kept_bytes_ + under_way_bytes_ + bytes > limits_.bytes || kept_.size() > limits_.entries;
  };
  for (auto it = ages_.begin(); it != ages_.end() && over();) {
    // Copied and stepped past first, as Drop erases this very element of ages_.
    const Key key = it->second;
    ++it;
    if (!IsOnScreen(key)) Drop(key);
  }
  // Only bytes decide the answer: tiles on screen may hold the entry count above its limit.
  return kept_bytes_ + under_way_bytes_ + bytes <= limits_.bytes;
}

// static
size_t SharpTiles::BytesOf(const QSize& pixels) {
  // Widened before multiplying, so that large sizes do not overflow int.
  return static_cast<size_t>(pixels.width()) * static_cast<size_t>(pixels.height()) * 4;
}
