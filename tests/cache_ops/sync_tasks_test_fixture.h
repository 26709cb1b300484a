#ifndef TESTS_CACHE_OPS_SYNC_TASKS_TEST_FIXTURE_H_
#define TESTS_CACHE_OPS_SYNC_TASKS_TEST_FIXTURE_H_

// A cache manager on a temporary user folder with a running DB thread, and a
// message loop on the test's thread on which the queries answer.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/message_loop.h"
#include "base/waitable_event.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"
#include "tests/common/cache_fixture.h"

namespace cache_ops_test {

namespace fs = std::filesystem;

// Sets |*deleted| when it is destroyed (not when it is moved from).
class DeletionFlag {
 public:
  explicit DeletionFlag(bool* deleted) : deleted_(deleted) {}
  DeletionFlag(DeletionFlag&& other) noexcept : deleted_(std::exchange(other.deleted_, nullptr)) {}
  DeletionFlag& operator=(DeletionFlag&&) = delete;
  ~DeletionFlag() {
    if (deleted_) *deleted_ = true;
  }

 private:
  bool* deleted_;
};

// A callback of |CallbackType| that records whether it ran and whether it
// was destroyed.
template <class CallbackType>
CallbackType NewTracked(bool* ran, bool* deleted) {
  return CallbackType([ran, flag = DeletionFlag(deleted)](auto&&...) { *ran = true; });
}

// Collects the answers of the queries.
struct Answers {
  int calls = 0;
  int64 timestamp = -1;
  scoped_refptr<cache::CacheManager::UniqueIDList> ids;
  scoped_refptr<Protobuf::ContactList> contacts;
  scoped_refptr<Protobuf::TaskList> tasks;
  scoped_refptr<Protobuf::IdList> id_list;
  bool ok = false;

  void OnTimestamp(int64 value) {
    ++calls;
    timestamp = value;
  }
  void OnIds(const scoped_refptr<cache::CacheManager::UniqueIDList>& value) {
    ++calls;
    ids = value;
  }
  void OnContacts(const scoped_refptr<Protobuf::ContactList>& value) {
    ++calls;
    contacts = value;
  }
  void OnTasks(const scoped_refptr<Protobuf::TaskList>& value, bool result) {
    ++calls;
    tasks = value;
    ok = result;
  }
  void OnDownloadList(scoped_refptr<Protobuf::TaskList> value) {
    ++calls;
    tasks = value;
    ok = true;
  }
  void OnIdList(const scoped_refptr<Protobuf::IdList>& value) {
    ++calls;
    id_list = value;
  }
};

class CacheOpsTest : public cache_fixture::CacheManagerFixture {
 protected:
  CacheOpsTest() : cache_fixture::CacheManagerFixture("cacheops_") {}

  // Final, then a new manager on the same folder: what a new log-in sees.
  void Restart() {
    manager_->Final();
    Flush();
    NewManager();
  }

  // Waits until every body posted so far has run, then delivers the answers
  // they posted to this thread's loop.
  void Flush() {
    OnDB([] {});
    loop_.RunAllPending();
  }

  // Commits every queued write now.
  void Commit() {
    OnDB([&] { manager_->RunTasks(); });
  }

  // Runs SQL text on the manager's database (opened when needed).
  void Exec(const std::string& sql) {
    OnDB([&] {
      ASSERT_TRUE(manager_->EnsureDB());
      ASSERT_TRUE(manager_->photo_db()->db().Execute(sql.c_str())) << sql;
    });
  }

  // The first column of the first row of |sql|, read on the DB thread (-1 when no row).
  int64 QueryInt(const std::string& sql) {
    int64 value = -1;
    OnDB([&] {
      ASSERT_TRUE(manager_->EnsureDB());
      sql::Statement s(manager_->photo_db()->db().GetUniqueStatement(sql.c_str()));
      if (s.Step()) value = s.ColumnInt64(0);
    });
    return value;
  }

  // The same through a connection of its own: what is in the file.
  int64 QueryFileInt(const std::string& sql) {
    sql::Connection db;
    EXPECT_TRUE(db.Open((dir_ / "photo.db").string()));
    sql::Statement s(db.GetUniqueStatement(sql.c_str()));
    return s.Step() ? s.ColumnInt64(0) : -1;
  }

  MessageLoop loop_;
};

}  // namespace cache_ops_test

#endif  // TESTS_CACHE_OPS_SYNC_TASKS_TEST_FIXTURE_H_
