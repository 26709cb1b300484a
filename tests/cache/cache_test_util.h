/*
 * Builds queued database tasks for cache tests: both helpers take a write statement from the
 * manager, bind its values and wrap it in a new task, which the caller gets as a raw pointer and
 * has to pass on or delete.
 */
#ifndef TESTS_CACHE_CACHE_TEST_UTIL_H_
#define TESTS_CACHE_CACHE_TEST_UTIL_H_

#include <string>

#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/unique_id.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"

namespace cache_test {

// A queued write of one photo row, carrying the photo as its pending value.
inline cache::DBTask* NewPhotoWrite(cache::CacheManager* manager, const UniqueID& id,
                                    const std::string& shared_path, const char* verb = "INSERT") {
  scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
  photo->set_id(id.ToBytes());
  photo->set_lastmodify(1);
  photo->set_shared_path(shared_path);
  // No columns are named, so the placeholders must match the columns of photos in number and the
  // order in which BindPhoto fills them.
  std::string sql =
      std::string(verb) +
      " INTO photos VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?)";
  sql::Statement* statement = manager->NewWriteStatement(sql.c_str());
  cache::BindPhoto(photo.get(), statement);
  cache::DBTask* task = new cache::DBTask(statement);
  task->AddPending(id, photo);
  return task;
}

inline cache::DBTask* NewDeletePhoto(cache::CacheManager* manager, const UniqueID& id) {
  sql::Statement* statement =
      manager->NewWriteStatement("DELETE FROM photos WHERE id1=? AND id2=?");
  // id1 takes the low half and id2 the high half; swapped, the delete would miss its row.
  statement->BindInt64(0, id.low);
  statement->BindInt64(1, id.high);
  return new cache::DBTask(statement);
}

}  // namespace cache_test

#endif  // TESTS_CACHE_CACHE_TEST_UTIL_H_
