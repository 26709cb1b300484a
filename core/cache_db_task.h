#ifndef CORE_CACHE_DB_TASK_H_
#define CORE_CACHE_DB_TASK_H_

#include <memory>
#include <variant>
#include <vector>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/unique_id.h"

namespace sql {
class Statement;
}
namespace Protobuf {
class Collection;
class Photo;
class ShareToList;
}  // namespace Protobuf

namespace cache {

// One queued write of the photo cache: prepared statements with their values
// bound, run in order in the next batch. The values it writes that queries
// must see before the batch commits travel with it as pending values; the
// cache manager shows them to queries until the write commits or is dropped.
class DBTask {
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
    pending_.push_back(PendingValue{id, PendingData(std::move(value))});
  }
  const std::vector<PendingValue>& pending() const { return pending_; }

 private:
  std::vector<std::unique_ptr<sql::Statement> > statements_;
  std::vector<PendingValue> pending_;
  bool failed_for_storage_ = false;

  DISALLOW_COPY_AND_ASSIGN(DBTask);
};

// Binds |id| to the parameters |first| (its low half) and |first| + 1 (its
// high half).
void BindId(sql::Statement* statement, int first, const UniqueID& id);

}  // namespace cache

#endif  // CORE_CACHE_DB_TASK_H_
