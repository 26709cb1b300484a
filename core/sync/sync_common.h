// Small pieces of the album and event synchronisation runs: the kinds of
// queue entries and photo changes, the sorted merge of two id lists and the
// gate that holds GUI notifications back. What a run does with its requests
// and how it ends is SyncRun's (core/sync/sync_run.h).
//
// Everything here is used on the Worker thread.

#ifndef CORE_SYNC_SYNC_COMMON_H_
#define CORE_SYNC_SYNC_COMMON_H_

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/unique_id.h"

namespace Brindle {

// Kinds of album queue entries and of photo changes.
enum SyncKind {
  SYNC_KEEP = 1,    // local-only album (or, for events, a photo still to upload): left alone
  SYNC_ADD = 4,     // on the service, not in the cache
  SYNC_REMOVE = 5,  // in the cache, gone from the service
  SYNC_MODIFY = 6,  // in both, with different last_modify
};

// One change of a collection's photos: added, removed or kept, and which.
typedef std::pair<SyncKind, UniqueID> PhotoChange;

namespace sync_internal {

// The result of merging two id lists sorted by UniqueID.
struct IdMerge {
  std::vector<std::pair<size_t, size_t> > common;  // (server index, cached index), ascending id
  std::vector<size_t> server_only;                 // ascending id
  std::vector<size_t> cached_only;                 // ascending id
};

// Sorts both lists as (id, position) and walks them once. Equal ids pair off
// one to one; a surplus duplicate counts as present on its side only.
inline IdMerge MergeIdLists(const std::vector<UniqueID>& server,
                            const std::vector<UniqueID>& cached) {
  typedef std::pair<UniqueID, size_t> Entry;
  std::vector<Entry> a, b;
  a.reserve(server.size());
  b.reserve(cached.size());
  for (size_t i = 0; i < server.size(); ++i) a.emplace_back(server[i], i);
  for (size_t i = 0; i < cached.size(); ++i) b.emplace_back(cached[i], i);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  IdMerge merge;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].first == b[j].first) {
      merge.common.emplace_back(a[i].second, b[j].second);
      ++i;
      ++j;
    } else if (a[i].first < b[j].first) {
      merge.server_only.push_back(a[i++].second);
    } else {
      merge.cached_only.push_back(b[j++].second);
    }
  }
  for (; i < a.size(); ++i) merge.server_only.push_back(a[i].second);
  for (; j < b.size(); ++j) merge.cached_only.push_back(b[j].second);
  return merge;
}

// The ids of the collections of |list| / of the ids of |list|, in order.
inline std::vector<UniqueID> CollectionIds(const Protobuf::CollectionList& list) {
  std::vector<UniqueID> ids;
  ids.reserve(list.collection_size());
  for (const Protobuf::Collection& collection : list.collection())
    ids.push_back(UniqueID::FromBytes(collection.id()));
  return ids;
}
inline std::vector<UniqueID> PhotoIds(const Protobuf::IdList& list) {
  std::vector<UniqueID> ids;
  ids.reserve(list.id_size());
  for (const std::string& id : list.id()) ids.push_back(UniqueID::FromBytes(id));
  return ids;
}

// |message|, or a new empty message when it is null.
template <class T>
scoped_refptr<T> OrEmpty(const scoped_refptr<T>& message) {
  return message.get() ? message : scoped_refptr<T>(new T);
}

// GUI notifications of a run, held back until the run's gate opens.
class NotificationGate {
 public:
  NotificationGate() {}
  ~NotificationGate() { Drop(); }

  // Posts |notification| to the UI thread after everything held, or holds
  // it while |open| is false.
  void Post(const tracked_objects::Location& from_here, base::OnceClosure notification, bool open) {
    if (!open) {
      pending_.emplace_back(from_here, std::move(notification));
      return;
    }
    Flush();
    BrindleThread::PostTask(BrindleThread::UI, from_here, std::move(notification));
  }
  // Posts everything held, in order.
  void Flush() {
    while (!pending_.empty()) {
      std::pair<tracked_objects::Location, base::OnceClosure> entry = std::move(pending_.front());
      pending_.pop_front();
      BrindleThread::PostTask(BrindleThread::UI, entry.first, std::move(entry.second));
    }
  }
  // Destroys everything held without posting it.
  void Drop() { pending_.clear(); }
  size_t held() const { return pending_.size(); }

 private:
  std::list<std::pair<tracked_objects::Location, base::OnceClosure> > pending_;

  DISALLOW_COPY_AND_ASSIGN(NotificationGate);
};

}  // namespace sync_internal
}  // namespace Brindle

#endif  // CORE_SYNC_SYNC_COMMON_H_
