#ifndef CORE_CACHE_CACHE_DB_TASK_H_
#define CORE_CACHE_CACHE_DB_TASK_H_

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/basictypes.h"
#include "base/inline_vector.h"
#include "base/ref_counted.h"
#include "core/cache/cache_notice.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/sql/recycled_blocks.h"

namespace sql {
class Connection;
class Statement;
}  // namespace sql
namespace Protobuf {
class Collection;
class Photo;
class ShareToList;
}  // namespace Protobuf

namespace cache {

// The tables of "photo.db" a write may touch.
enum class CacheTable : uint8 {
  kCollections,
  kPairs,
  kShared,
  kContacts,
  kPhotos,
  kThumbnail,
  kTask,
  kMeta,
  kChanges,
};

// One queued write of the photo cache: prepared statements with their values
// bound, run in order in the next batch. The values it writes that queries
// must see before the batch commits travel with it as pending values; the
// cache manager shows them to queries until the write commits or is dropped.
//
// A write says which rows it touches (Touches, TouchesTable; a pending value
// touches its row): when a write cannot be stored for now (the disk is
// full, the file read-only or held by another process), it waits, and so
// does every later write that touches one of its rows, while the others are
// stored. A write that declares no row is taken to touch every row.
//
// Writes are made and dropped by the thousand on the DB thread: a write and
// its statements live in recycled blocks (core/sql/recycled_blocks.h).
class DBTask : public sql::RecycledObject {
 public:
  // A value queries see until the write commits: a collection, a photo, a
  // thumbnail or a share list, and whose it is.
  typedef std::variant<scoped_refptr<Protobuf::Collection>, scoped_refptr<Protobuf::Photo>,
                       scoped_refptr<base::RefCountedString>, scoped_refptr<Protobuf::ShareToList> >
      PendingData;
  struct PendingValue {
    UniqueID id;
    PendingData value;
  };

  // Takes ownership of |first|.
  explicit DBTask(sql::Statement* first);
  virtual ~DBTask();

  // Takes ownership of |statement|.
  void AddStatement(sql::Statement* statement);
  // Runs the statements in order; false at the first that fails.
  bool Run();
  // Whether the last Run failed for the storage (sql::IsStorageFault), so
  // that the write may succeed later as it is.
  bool failed_for_storage() const { return failed_for_storage_; }

  template <class T>
  void AddPending(const UniqueID& id, scoped_refptr<T> value) {
    Touches(TableOf(value), id);
    pending_.push_back(PendingValue{id, PendingData(std::move(value))});
  }
  const base::InlineVector<PendingValue, 1>& pending() const { return pending_; }

  // The rows this write touches: one row of |table| by the id it is kept
  // under, or the whole table.
  void Touches(CacheTable table, const UniqueID& id);
  void TouchesTable(CacheTable table);
  // Whether the write names the row |id| of |table| (a whole table is not
  // counted).
  bool TouchesRow(CacheTable table, const UniqueID& id) const;
  // The first row of |table| the write names; unset when it names none.
  UniqueID FirstRowOf(CacheTable table) const;
  // A write that is stored only once every write queued ahead of it is (a
  // mark that says "everything up to here is stored").
  void set_after_all_ahead() { after_all_ahead_ = true; }
  bool after_all_ahead() const { return after_all_ahead_; }

  // What the write means to the user (said when it could not be kept).
  void set_meaning(const WriteMeaning& meaning) { meaning_ = meaning; }
  const WriteMeaning& meaning() const { return meaning_; }

  // The bytes the write holds (its values and pending values).
  size_t size() const { return size_; }
  // It could not be stored for the storage and waits for a later run.
  bool waiting() const { return waiting_; }
  void set_waiting(bool waiting) { waiting_ = waiting; }
  // Stored or dropped: it leaves the queue at the end of the run.
  bool retired() const { return retired_; }
  void set_retired() { retired_ = true; }

  // The write as bytes (statements, rows, meaning; not the pending values),
  // and the write made again from them on |connection|. ReadFrom takes one
  // write from the front of |in|; null when the bytes hold none.
  bool AppendTo(std::string* out) const;
  static DBTask* ReadFrom(sql::Connection* connection, std::string_view* in);

 private:
  friend class HeldRows;
  struct Key {
    CacheTable table;
    bool whole;
    UniqueID id;
  };
  static CacheTable TableOf(const scoped_refptr<Protobuf::Collection>&) {
    return CacheTable::kCollections;
  }
  static CacheTable TableOf(const scoped_refptr<Protobuf::Photo>&) { return CacheTable::kPhotos; }
  static CacheTable TableOf(const scoped_refptr<base::RefCountedString>&) {
    return CacheTable::kThumbnail;
  }
  static CacheTable TableOf(const scoped_refptr<Protobuf::ShareToList>&) {
    return CacheTable::kShared;
  }

  // Most writes are one statement of one row; the lists of those need no
  // block of their own.
  base::InlineVector<std::unique_ptr<sql::Statement>, 1> statements_;
  base::InlineVector<PendingValue, 1> pending_;
  base::InlineVector<Key, 2> keys_;
  WriteMeaning meaning_;
  size_t size_ = 0;
  bool failed_for_storage_ = false;
  bool after_all_ahead_ = false;
  bool waiting_ = false;
  bool retired_ = false;

  DISALLOW_COPY_AND_ASSIGN(DBTask);
};

// The rows of the writes a run holds back (they wait, or are behind one that
// waits): a later write that touches one of them, or a mark (after all
// ahead), is held back as well.
class HeldRows {
 public:
  bool empty() const { return !any_; }
  void Add(const DBTask& task);
  bool Blocks(const DBTask& task) const;

 private:
  bool any_ = false;
  // A write that declared no row: it holds back every later one.
  bool all_ = false;
  std::set<CacheTable> tables_;
  std::set<std::pair<CacheTable, UniqueID> > rows_;
};

// Binds |id| to the parameters |first| (its low half) and |first| + 1 (its
// high half).
void BindId(sql::Statement* statement, int first, const UniqueID& id);

}  // namespace cache

#endif  // CORE_CACHE_CACHE_DB_TASK_H_
