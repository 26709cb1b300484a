/*
 * Gives cache tests builders for ids, albums and photos, callbacks that record answers, and a
 * fixture that drives the cache manager step by step. An operation posts its work to the DB
 * thread; Settle waits for that work and then runs the answers on the test thread. Writes may stay
 * queued until Commit, so a test commits before it looks for them with the SQL helpers. Those
 * helpers block until the DB thread has run their body, which is why they can fill locals by
 * reference.
 */
#ifndef TESTS_CACHE_OPS_COLLECTIONS_PHOTOS_FIXTURE_H_
#define TESTS_CACHE_OPS_COLLECTIONS_PHOTOS_FIXTURE_H_

// A cache manager on a temporary user folder with a real DB thread; the test
// thread runs the reply loop. Helpers read photo.db directly on the DB thread.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/waitable_event.h"
#include "core/cache/cache_manager.h"
#include "core/cache/file_repository.h"
#include "core/cache/photo_db.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/unique_id.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"
#include "tests/common/cache_fixture.h"

namespace collections_photos_test {

namespace fs = std::filesystem;

// A callback that hands its arguments to a function and counts its own
// destruction: once, when the last of its copies is destroyed. It becomes
// the cache's one-shot or repeating callback types alike.
template <class... Ts>
class CountedFunction {
 public:
  CountedFunction(std::function<void(Ts...)> function, int* deletions)
      : function_(std::move(function)), counter_(std::make_shared<Counter>(deletions)) {}
  void operator()(Ts... args) const { function_(std::forward<Ts>(args)...); }

 private:
  // Shared by all copies of a callback, so its destructor runs once. A null pointer turns counting
  // off; otherwise the int must outlive the last copy.
  struct Counter {
    explicit Counter(int* deletions) : deletions(deletions) {}
    ~Counter() {
      if (deletions) ++*deletions;
    }
    int* deletions;
  };
  std::function<void(Ts...)> function_;
  // Declared last and so destroyed first: the count rises before the function and what it captured
  // are released.
  std::shared_ptr<Counter> counter_;
};

// The type_identity_t keeps the argument types from being deduced, so callers name them and can
// pass a plain lambda.
template <class... Ts>
CountedFunction<Ts...> MakeCallback(std::type_identity_t<std::function<void(Ts...)> > function,
                                    int* deletions = nullptr) {
  return CountedFunction<Ts...>(std::move(function), deletions);
}

// One answer of an image read.
struct ImageAnswer {
  UniqueID id;
  // Tells an answer without data from one with empty data; bytes is an empty string in both cases.
  bool has_bytes;
  std::string bytes;
  std::string share_path;
};

inline scoped_refptr<Protobuf::IdList> IdListOf(const std::vector<UniqueID>& ids) {
  scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
  for (const UniqueID& id : ids) list->add_id(id.ToBytes());
  return list;
}

inline std::vector<UniqueID> IdsOf(const Protobuf::IdList& list) {
  std::vector<UniqueID> ids;
  for (int i = 0; i < list.id_size(); ++i) ids.push_back(UniqueID::FromBytes(list.id(i)));
  return ids;
}

inline scoped_refptr<Protobuf::Collection> NewAlbum(const UniqueID& id, const std::string& name,
                                                    int64 create_time = 100) {
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(id.ToBytes());
  album->set_name(name);
  album->set_create_time(create_time);
  album->set_last_modify(create_time);
  return album;
}

inline scoped_refptr<Protobuf::Photo> NewPhoto(const UniqueID& id, const std::string& name,
                                               const std::string& shared_path = std::string()) {
  scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
  photo->set_id(id.ToBytes());
  photo->set_name(name);
  photo->set_lastmodify(7);
  // Left unset when empty, so that the photo has no shared path rather than an empty one.
  if (!shared_path.empty()) photo->set_shared_path(shared_path);
  return photo;
}

inline scoped_refptr<base::RefCountedString> Bytes(const std::string& s) {
  return scoped_refptr<base::RefCountedString>(new base::RefCountedString(s));
}

class CollectionsPhotosTest : public cache_fixture::CacheManagerFixture {
 protected:
  CollectionsPhotosTest() : cache_fixture::CacheManagerFixture("cacheops_cp_", true) {}

  void SetUp() override {
    // The loop has to exist on this thread before the manager is set up, and TearDown drops it
    // only after the manager's own teardown.
    loop_.reset(new MessageLoop);
    cache_fixture::CacheManagerFixture::SetUp();
    OnDB([&] { ASSERT_TRUE(manager_->EnsureDB()); });
    // Taken after setup, so a test can compare against it and count just the failures it caused
    // itself.
    check_failures_ = logging::GetCheckFailureCount();
  }
  void TearDown() override {
    cache_fixture::CacheManagerFixture::TearDown();
    loop_.reset();
  }
  // Lets every body posted so far run, then runs their answers here.
  void Settle() {
    // The empty body waits its turn behind those already posted, and OnDB returns once it has run.
    // Work that an answer posts in turn may need another Settle.
    OnDB([] {});
    loop_->RunAllPending();
  }
  // Commits the queued writes now.
  void Commit() {
    OnDB([&] { manager_->RunTasks(); });
    loop_->RunAllPending();
  }

  int64 QueryInt(const std::string& sql, int64 missing = -999) {
    int64 value = missing;
    OnDB([&] {
      sql::Statement s(manager_->photo_db()->db().GetUniqueStatement(sql.c_str()));
      if (s.Step() && s.ColumnType(0) != sql::COLUMN_TYPE_NULL) value = s.ColumnInt64(0);
    });
    return value;
  }
  std::string QueryText(const std::string& sql) {
    std::string value = "<none>";
    OnDB([&] {
      sql::Statement s(manager_->photo_db()->db().GetUniqueStatement(sql.c_str()));
      if (s.Step()) value = s.ColumnType(0) == sql::COLUMN_TYPE_NULL ? "<null>" : s.ColumnString(0);
    });
    return value;
  }
  void Exec(const std::string& sql) {
    // Inside the lambda a failed ASSERT ends the lambda only, so the test continues after a bad
    // statement.
    OnDB([&] { ASSERT_TRUE(manager_->photo_db()->db().Execute(sql.c_str())) << sql; });
  }
  // Starts with a space so it can follow a table name directly: UniqueID(1, 2) gives " WHERE id1=1
  // AND id2=2". Other column names select by another id pair, such as photoid1 and photoid2.
  static std::string Where(const UniqueID& id, const char* c1 = "id1", const char* c2 = "id2") {
    return std::string(" WHERE ") + c1 + "=" + std::to_string(id.low) + " AND " + c2 + "=" +
           std::to_string(id.high);
  }
  // Counts rows rather than testing for one, so a pair stored twice shows as 2.
  int64 CountPairs(const UniqueID& collection, const UniqueID& photo) {
    return QueryInt("SELECT COUNT(*) FROM collectionPhotoPairs WHERE collectionid1=" +
                    std::to_string(collection.low) + " AND collectionid2=" +
                    std::to_string(collection.high) + " AND photoid1=" + std::to_string(photo.low) +
                    " AND photoid2=" + std::to_string(photo.high));
  }

  // Stored rows, written through the operations and committed.
  void StoreAlbum(const scoped_refptr<Protobuf::Collection>& album) {
    manager_->AppendCollection(album, nullptr);
    Commit();
  }
  void StorePhotoIn(const UniqueID& collection, const scoped_refptr<Protobuf::Photo>& photo) {
    // The photo and its membership are queued in this order and written by the one Commit.
    manager_->UpdatePhoto(photo);
    manager_->AppendPhotoToCollection(collection, UniqueID::FromBytes(photo->id()), nullptr);
    Commit();
  }

  // A null result can mean that the cache answered with no collection or never answered. Without
  // answered, a missing answer fails the test; with it, the caller decides.
  scoped_refptr<Protobuf::Collection> GetCollection(const UniqueID& id, bool* answered = nullptr) {
    scoped_refptr<Protobuf::Collection> answer;
    bool got = false;
    manager_->GetCollection(id, MakeCallback<const scoped_refptr<Protobuf::Collection>&>(
                                    [&](const scoped_refptr<Protobuf::Collection>& c) {
                                      answer = c;
                                      got = true;
                                    }));
    // The callback writes to locals by reference, so its answer has to run before this function
    // returns.
    Settle();
    if (answered) *answered = got;
    EXPECT_TRUE(got || answered);
    return answer;
  }

  std::vector<ImageAnswer> ReadImage(
      void (cache::CacheManager::*op)(const UniqueID&, cache::CacheManager::ImageDataCallback),
      const UniqueID& id, int* deletions = nullptr) {
    // A list, so that a test also sees an operation that answers more than once or not at all.
    std::vector<ImageAnswer> answers;
    (manager_.get()->*op)(
        id, MakeCallback<const UniqueID&, const scoped_refptr<base::RefCountedString>&,
                         const std::string&>(
                [&](const UniqueID& pid, const scoped_refptr<base::RefCountedString>& b,
                    const std::string& path) {
                  answers.push_back({pid, b.get() != nullptr, b ? b->data() : std::string(), path});
                },
                deletions));
    Settle();
    return answers;
  }

  std::string WriteLocalFile(const std::string& name, const std::string& contents) {
    fs::path path = dir_ / name;
    // Closed on return, so the contents are flushed before the caller hands the path to the cache.
    std::ofstream out(path, std::ios::binary);
    out << contents;
    return path.string();
  }

  std::unique_ptr<MessageLoop> loop_;
  int check_failures_ = 0;
};

}  // namespace collections_photos_test

#endif  // TESTS_CACHE_OPS_COLLECTIONS_PHOTOS_FIXTURE_H_
