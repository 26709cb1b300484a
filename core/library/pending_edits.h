#ifndef CORE_LIBRARY_PENDING_EDITS_H_
#define CORE_LIBRARY_PENDING_EDITS_H_

#include <deque>
#include <map>
#include <utility>

#include "base/basictypes.h"
#include "base/logging.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

namespace Brindle {

// The changes of one kind of item (photo records, albums, contacts) that
// the user made and the service has not answered yet, per item in the order
// they were made. Worker thread only; the photo provider keeps one of each
// kind for the data layer's life.
//
// Every change of an item follows one rule:
// - The cache holds what the service confirmed. A change is written to it
//   once the service took it, and not before: a refused change, and one
//   still unanswered when the program ends, leave nothing behind to undo.
//   (Its operation keeps it apart until it is answered, so that one still
//   waiting or unanswered at the end goes at the next start of its user:
//   core/library/kept_changes.h.)
// - One change of an item is with the service at a time: the next waits for
//   the answer to the one before it (Add runs its send then). A request
//   carries only that change's fields over the item as the service holds
//   it (where the service merges, the fields alone; else over its record
//   fetched just before), so a refused change rides in no other request,
//   and no body sends an older value back over a change the service took
//   meanwhile, from this computer or another device.
// - What the user sees is the confirmed item with every change still
//   pending laid over it, oldest first (Overlay): the value the GUI is told
//   after a refusal, and what a synchronisation tells while changes wait.
//   Once a change is queued the GUI is told the item so, too: news of the
//   item told before the change reached this queue may arrive after the
//   GUI showed it, and is followed by news that holds it. Where a later
//   change was queued meanwhile, only the later one tells (HasLaterChange),
//   so two quick turns never show the first alone for a moment.
// - Each answer resolves its own change (Resolve), which starts the next.
//   A change the service took is written to the cache and resolved with
//   ResolveTaken: it stays laid over the item until a read of the cache
//   posted after its write has answered (Settled), since a read posted
//   before the write may be answered after the change left the queue, and
//   must not bring the old value back to the screen.
//
// A change holds the item's id and the fields it sets, nothing else.
template <class Record, class Key>
class PendingEdits {
 public:
  PendingEdits() {}
  ~PendingEdits() {}

  // Queues |change| of item |key| for |owner| (the operation that sends it
  // and resolves it). |send| runs at once when no change of the item is
  // pending, else when the changes queued before it are resolved.
  void Add(const Key& key, const void* owner, const scoped_refptr<Record>& change,
           base::OnceClosure send) {
    std::deque<Edit>& queue = m_items[key];
    queue.push_back(Edit{owner, change, std::move(send)});
    if (queue.size() == 1) SendFront(key);
  }

  // The change of |owner| was answered, taken or not (or will never be
  // sent): it leaves the queue, and the next change of the item goes out.
  void Resolve(const Key& key, const void* owner) {
    auto item = m_items.find(key);
    if (!CHECKED(item != m_items.end())) return;
    std::deque<Edit>& queue = item->second;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (it->owner != owner) continue;
      const bool was_out = it == queue.begin();
      queue.erase(it);
      if (queue.empty()) {
        m_items.erase(item);
      } else if (was_out) {
        SendFront(key);
      }
      return;
    }
    NOTREACHED() << "a change that is not pending";
  }

  // The change of |owner| was taken by the service and its write to the
  // cache is queued: as Resolve, but the change stays laid over the item
  // until Settled(|key|, the token answered). Post a read of the item after
  // the write, and settle the change in its answer.
  uint64 ResolveTaken(const Key& key, const void* owner) {
    const uint64 token = ++m_lastToken;
    auto item = m_items.find(key);
    if (item != m_items.end()) {
      for (const Edit& edit : item->second) {
        if (edit.owner == owner) m_settling[key].push_back(Settling{token, edit.change});
      }
    }
    Resolve(key, owner);
    return token;
  }

  // A read of the cache posted after the write of |token|'s change has
  // answered: the cache answers the change itself from now on.
  void Settled(const Key& key, uint64 token) {
    auto item = m_settling.find(key);
    if (item == m_settling.end()) return;
    std::deque<Settling>& settling = item->second;
    for (auto it = settling.begin(); it != settling.end(); ++it) {
      if (it->token != token) continue;
      settling.erase(it);
      break;
    }
    if (settling.empty()) m_settling.erase(item);
  }

  // Lays the changes of |key| over |record|: those taken but not yet
  // settled, then those pending, oldest first.
  void Overlay(const Key& key, Record* record) const {
    if (!record) return;
    auto settling = m_settling.find(key);
    if (settling != m_settling.end()) {
      for (const Settling& taken : settling->second) record->MergeFrom(*taken.change);
    }
    auto item = m_items.find(key);
    if (item == m_items.end()) return;
    for (const Edit& edit : item->second) record->MergeFrom(*edit.change);
  }

  bool HasPending(const Key& key) const { return m_items.count(key) != 0; }
  // Whether a change of |key| was queued after |owner|'s and waits still
  // (the changes left once |owner|'s was resolved all came after it): the
  // item as shown is better told with that later change.
  bool HasLaterChange(const Key& key, const void* owner) const {
    auto item = m_items.find(key);
    if (item == m_items.end()) return false;
    const std::deque<Edit>& queue = item->second;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (it->owner == owner) return it + 1 != queue.end();
    }
    return true;
  }
  // Changes pending, of every item.
  size_t pending_count() const {
    size_t count = 0;
    for (const auto& item : m_items) count += item.second.size();
    return count;
  }
  // Whether any change is laid over what the cache answers: pending, or
  // taken and not yet settled.
  bool overlays_any() const { return !m_items.empty() || !m_settling.empty(); }

 private:
  struct Edit {
    const void* owner;
    scoped_refptr<Record> change;
    // Taken when the change goes out.
    base::OnceClosure send;
  };

  void SendFront(const Key& key) {
    auto item = m_items.find(key);
    if (item == m_items.end() || item->second.empty()) return;
    base::OnceClosure send = std::move(item->second.front().send);
    // |send| may resolve its change at once, and so change the queue.
    if (send) std::move(send).Run();
  }

  struct Settling {
    uint64 token;
    scoped_refptr<Record> change;
  };

  std::map<Key, std::deque<Edit> > m_items;
  std::map<Key, std::deque<Settling> > m_settling;
  uint64 m_lastToken = 0;

  DISALLOW_COPY_AND_ASSIGN(PendingEdits);
};

typedef PendingEdits<Protobuf::Photo, UniqueID> PhotoEdits;
typedef PendingEdits<Protobuf::Collection, UniqueID> AlbumEdits;
// Contacts by the contact's user id.
typedef PendingEdits<Protobuf::Contact, int64> ContactEdits;

// Lists as the user left them: a copy with the pending changes laid over
// each entry, or |list| itself when nothing is pending (null stays null).
scoped_refptr<Protobuf::PhotoList> PhotosAsShown(const PhotoEdits& edits,
                                                 const scoped_refptr<Protobuf::PhotoList>& list);
scoped_refptr<Protobuf::CollectionList> AlbumsAsShown(
    const AlbumEdits& edits, const scoped_refptr<Protobuf::CollectionList>& list);
scoped_refptr<Protobuf::ContactList> ContactsAsShown(
    const ContactEdits& edits, const scoped_refptr<Protobuf::ContactList>& list);

}  // namespace Brindle

#endif  // CORE_LIBRARY_PENDING_EDITS_H_
