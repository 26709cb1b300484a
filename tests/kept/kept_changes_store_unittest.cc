// The user's changes kept over an exit in the photo cache: stored at once,
// not with the next batch, so that a kill a moment after a change was made
// (or answered) neither loses it nor sends it again; read back in the order
// made.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cache/photo_db.h"
#include "core/sql/statement.h"
#include "tests/common/cache_fixture.h"

namespace kept_test {
namespace {

class KeptChangesStoreTest : public cache_fixture::CacheManagerFixture {
 protected:
  KeptChangesStoreTest() : cache_fixture::CacheManagerFixture("kept_changes_") {}

  // The rows on the disk, in order: "<id low>:<kind>:<change>".
  std::vector<std::string> StoredRows() {
    std::vector<std::string> rows;
    OnDB([&] {
      ASSERT_TRUE(manager_->EnsureDB());
      sql::Statement s(manager_->photo_db()->db().GetUniqueStatement(
          "SELECT id1, kind, change FROM KeptChanges ORDER BY seq"));
      while (s.Step()) {
        std::string change;
        s.ColumnBlobAsString(2, &change);
        rows.push_back(std::to_string(s.ColumnInt64(0)) + ":" + std::to_string(s.ColumnInt(1)) +
                       ":" + change);
      }
    });
    return rows;
  }
  // Lets the DB thread run what was posted to it and what that posted.
  void Drain() {
    OnDB([] {});
    OnDB([] {});
  }
};

TEST_F(KeptChangesStoreTest, KeptAndForgottenAtOnceAndReadInOrder) {
  manager_->KeepChange(UniqueID(1, 7), 1, "turn");
  manager_->KeepChange(UniqueID(2, 7), 1, "note");
  manager_->KeepChange(UniqueID(3, 7), 2, "rename");
  Drain();
  manager_->ForgetChange(UniqueID(1, 7));
  Drain();
  // Killed now: the manager goes without its batch run and without Final.
  DeleteManager();
  NewManager();
  EXPECT_EQ((std::vector<std::string>{"2:1:note", "3:2:rename"}), StoredRows());

  // Read back through the cache, on a loop of the caller's.
  scoped_refptr<cache::CacheManager::KeptChangeList> read;
  base::WaitableEvent done(true, false);
  OnDB([&] {
    manager_->GetKeptChanges([&](const scoped_refptr<cache::CacheManager::KeptChangeList>& list) {
      read = list;
      done.Signal();
    });
  });
  done.Wait();
  ASSERT_TRUE(read);
  ASSERT_EQ(2u, read->data.size());
  EXPECT_EQ(UniqueID(2, 7), read->data[0].id);
  EXPECT_EQ("note", read->data[0].change);
  EXPECT_EQ(2, read->data[1].kind);
}

}  // namespace
}  // namespace kept_test
