#ifndef CORE_CACHE_DB_TASK_H_
#define CORE_CACHE_DB_TASK_H_

#include <memory>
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
}

namespace cache {

// One queued write of the photo cache: prepared statements with their values
// bound, run in order in the next batch. The values it writes that queries
// must see before the batch commits travel with it as pending values; the
// cache manager shows them to queries until the write commits or is dropped.
class DBTask {
 public:
  enum PendingKind { PENDING_COLLECTION, PENDING_PHOTO, PENDING_THUMBNAIL, PENDING_SHARED_LIST };
  struct PendingValue {
    PendingKind kind;
    UniqueID id;
    scoped_refptr<Protobuf::Collection> collection;
    scoped_refptr<Protobuf::Photo> photo;
    scoped_refptr<base::RefCountedString> thumbnail;
    scoped_refptr<Protobuf::ShareToList> shared_list;
  };

  // Takes ownership of |first|.
  explicit DBTask(sql::Statement* first);
  virtual ~DBTask();

  // Takes ownership of |statement|.
  void AddStatement(sql::Statement* statement);
  // Runs the statements in order; false at the first that fails.
  bool Run();

  void AddPendingCollection(const UniqueID& id, scoped_refptr<Protobuf::Collection> value);
  void AddPendingPhoto(const UniqueID& id, scoped_refptr<Protobuf::Photo> value);
  void AddPendingThumbnail(const UniqueID& id, scoped_refptr<base::RefCountedString> value);
  void AddPendingSharedList(const UniqueID& id, scoped_refptr<Protobuf::ShareToList> value);
  const std::vector<PendingValue>& pending() const { return pending_; }

 private:
  std::vector<std::unique_ptr<sql::Statement> > statements_;
  std::vector<PendingValue> pending_;

  DISALLOW_COPY_AND_ASSIGN(DBTask);
};

}  // namespace cache

#endif  // CORE_CACHE_DB_TASK_H_
