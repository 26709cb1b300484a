#ifndef BRINDLE_DATA_THUMB_QUEUE_H_
#define BRINDLE_DATA_THUMB_QUEUE_H_

// The thumbnail cache's request queues: two lanes of keys waiting to be
// asked for and the set of keys asked for and not completed. Keys go out in
// batches, newest request first, whenever few enough are in flight. A key in
// flight may be cancelled: its answer is then to be let go of unused. UI
// thread only.

#include <stddef.h>

#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <vector>

// Keys in request order, oldest first, each at most once. The list nodes of
// removed keys are kept for reuse, up to a cap per lane; beyond it the oldest
// recycled nodes are freed.
template <class Key>
class RequestLane {
 public:
  explicit RequestLane(size_t recycle_cap = 0) : recycle_cap_(recycle_cap) {}

  void set_recycle_cap(size_t cap) {
    recycle_cap_ = cap;
    TrimRecycled();
  }

  // Appends |key| at the newest end unless the lane holds it already (a key
  // asked for again keeps its place). True when appended.
  bool PushBack(const Key& key) {
    if (index_.count(key)) return false;
    if (recycled_.empty()) {
      keys_.push_back(key);
    } else {
      // The newest recycled node takes the key.
      keys_.splice(keys_.end(), recycled_, std::prev(recycled_.end()));
      keys_.back() = key;
    }
    index_[key] = std::prev(keys_.end());
    return true;
  }

  // False when the lane does not hold |key|.
  bool Remove(const Key& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return false;
    Recycle(found->second);
    index_.erase(found);
    return true;
  }

  bool Contains(const Key& key) const { return index_.count(key) != 0; }
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  size_t recycled_count() const { return recycled_.size(); }

  // Moves up to |count| keys, newest first, from the lane to |out|.
  void TakeNewest(size_t count, std::vector<Key>* out) {
    while (count-- > 0 && !keys_.empty()) {
      auto newest = std::prev(keys_.end());
      out->push_back(*newest);
      index_.erase(*newest);
      Recycle(newest);
    }
  }

  // The keys, oldest first.
  std::vector<Key> Keys() const { return std::vector<Key>(keys_.begin(), keys_.end()); }

  // Drops every key; their nodes join the recycled ones.
  void Clear() {
    index_.clear();
    recycled_.splice(recycled_.end(), keys_);
    TrimRecycled();
  }

 private:
  typedef typename std::list<Key>::iterator Node;

  void Recycle(Node node) {
    recycled_.splice(recycled_.end(), keys_, node);
    TrimRecycled();
  }
  void TrimRecycled() {
    while (recycled_.size() > recycle_cap_) recycled_.pop_front();
  }

  std::list<Key> keys_;
  std::list<Key> recycled_;  // oldest first
  std::map<Key, Node> index_;
  size_t recycle_cap_;
};

// A foreground and a background lane and the keys in flight. Every request
// that may change what waits ends by sending batches while at most
// low_water() keys are in flight and keys wait; the sender takes each with
// TakeBatch and asks for its keys. So at most low_water() plus one batch are
// in flight.
template <class Key>
class ThumbQueue {
 public:
  // Called with the queue's kind when a batch may go out.
  typedef std::function<void(int kind)> Sender;

  static constexpr size_t kLowWaterMark = 5;

  ThumbQueue() : kind_(0), low_water_(kLowWaterMark) {}

  void Configure(int kind, size_t recycle_cap, size_t low_water, Sender sender) {
    kind_ = kind;
    low_water_ = low_water;
    sender_ = std::move(sender);
    foreground_.set_recycle_cap(recycle_cap);
    background_.set_recycle_cap(recycle_cap);
  }

  // Queues |key| (Place) and then sends when few are in flight. True when
  // |key| was appended to a lane.
  bool Enqueue(const Key& key, bool background) {
    bool appended = Place(key, background);
    SendIfLow();
    return appended;
  }

  // Queues |key| without sending: nothing for a key in flight (but a
  // cancelled one is wanted again); in the background lane unless the
  // foreground lane holds it; in the foreground lane, taken out of the
  // background lane first. True when appended.
  bool Place(const Key& key, bool background) {
    if (in_flight_.count(key)) {
      cancelled_.erase(key);
      return false;
    }
    if (background) {
      if (foreground_.Contains(key)) return false;
      return background_.PushBack(key);
    }
    background_.Remove(key);
    return foreground_.PushBack(key);
  }

  // Calls the sender while at most low_water() keys are in flight and each
  // call takes keys out of the lanes.
  void SendIfLow() {
    while (sender_ && in_flight_.size() <= low_water_) {
      const size_t waiting = waiting_count();
      sender_(kind_);
      // Stops once a call took nothing (or nothing waited).
      if (waiting == 0 || waiting_count() >= waiting) return;
    }
  }

  // Takes |key| out of both lanes (a key in flight stays in flight). True
  // when a lane held it.
  bool Drop(const Key& key) {
    bool dropped = foreground_.Remove(key);
    return background_.Remove(key) || dropped;
  }

  // Marks |key| in flight as no longer wanted: it stays in flight until
  // Done, and Place wants it again. False when |key| is not in flight.
  bool Cancel(const Key& key) {
    if (!in_flight_.count(key)) return false;
    cancelled_.insert(key);
    return true;
  }

  // Up to |count| keys of one lane, newest first: the foreground lane's, or
  // the background lane's when the foreground lane is empty. They are in
  // flight from now on.
  std::vector<Key> TakeBatch(size_t count) {
    std::vector<Key> batch;
    RequestLane<Key>& lane = foreground_.empty() ? background_ : foreground_;
    lane.TakeNewest(count, &batch);
    in_flight_.insert(batch.begin(), batch.end());
    return batch;
  }

  // |key| completed (whether or not it was in flight); sends when few
  // remain in flight.
  void Done(const Key& key) {
    in_flight_.erase(key);
    cancelled_.erase(key);
    SendIfLow();
  }

  // Empties both lanes (recycled nodes stay) and the in-flight set.
  void Clear() {
    foreground_.Clear();
    background_.Clear();
    in_flight_.clear();
    cancelled_.clear();
  }

  bool IsInFlight(const Key& key) const { return in_flight_.count(key) != 0; }
  bool IsCancelled(const Key& key) const { return cancelled_.count(key) != 0; }
  size_t waiting_count() const { return foreground_.size() + background_.size(); }
  bool IsQueued(const Key& key) const {
    return foreground_.Contains(key) || background_.Contains(key);
  }
  size_t in_flight_count() const { return in_flight_.size(); }
  size_t low_water() const { return low_water_; }
  int kind() const { return kind_; }
  const RequestLane<Key>& foreground() const { return foreground_; }
  const RequestLane<Key>& background() const { return background_; }

 private:
  RequestLane<Key> foreground_;
  RequestLane<Key> background_;
  std::set<Key> in_flight_;
  // Keys in flight that are no longer wanted.
  std::set<Key> cancelled_;
  int kind_;
  size_t low_water_;
  Sender sender_;
};

#endif  // BRINDLE_DATA_THUMB_QUEUE_H_
