// A photo database that another process holds is waited for: what the
// cache is asked meanwhile is answered from the file once it can be read,
// never as "not there". One fault repeated is logged counted, not line by
// line.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"
#include "core/cache/cache_manager.h"
#include "core/proto/Protobuf.pb.h"
#include "core/sql/connection.h"
#include "gtest/gtest.h"
#include "tests/disk/disk_cache_test.h"

namespace disk_test {
namespace {

const UniqueID kAlbum(1, 10);

class BusyDatabaseTest : public DiskCacheTest {
 protected:
  void StoreAlbum() {
    manager_->AppendCollection(NewAlbum(kAlbum, "旅行", false), nullptr);
    ASSERT_TRUE(manager_->Flush());
  }

  // Another process takes the database for itself.
  void Hold() {
    ASSERT_TRUE(holder_.Open((user_ / "photo.db").string()));
    ASSERT_TRUE(holder_.Execute("BEGIN EXCLUSIVE"));
  }
  void Release() { holder_.Execute("COMMIT"); }

  // What GetCollection answered: -1 nothing yet, 0 "no such album", 1 the album.
  void AskForAlbum(int* answer) {
    *answer = -1;
    manager_->GetCollection(kAlbum, [answer](const scoped_refptr<Protobuf::Collection>& album) {
      *answer = album && album->name() == "旅行" ? 1 : 0;
    });
  }

  sql::Connection holder_;
};

// Held when the cache opens it: the operations wait, in order, and run once
// the file is free; nothing is dropped or answered wrongly meanwhile.
TEST_F(BusyDatabaseTest, ADatabaseHeldAtTheStartIsWaitedFor) {
  StoreAlbum();
  Restart([](cache::CacheManager* m) { m->SetBusyHandler([](int) { return false; }); });
  Hold();
  int answer = 0;
  AskForAlbum(&answer);
  manager_->AppendCollection(NewAlbum(UniqueID(2, 10), "新相册", true), nullptr);
  int uploads_answers = 0;
  manager_->GetUploadList(
      [&](const scoped_refptr<Protobuf::TaskList>&, bool) { ++uploads_answers; });
  Advance(60000);  // still held: the cache keeps waiting
  EXPECT_EQ(-1, answer);
  EXPECT_EQ(0, uploads_answers);
  OnDB([&] { EXPECT_EQ(3u, manager_->held_body_count()); });

  Release();
  Advance(120000);
  EXPECT_EQ(1, answer);
  EXPECT_EQ(1, uploads_answers);
  EXPECT_TRUE(manager_->Flush());
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM collections WHERE id1=2"));
  OnDB([&] { EXPECT_EQ(0u, manager_->held_body_count()); });
}

// Held while the cache runs: a read waits for the file; when the wait runs
// out, the read is asked again later instead of answering "no such album"
// (an upload into it would be failed as "相册不存在", and the album dropped
// from the cache with its queued photos).
TEST_F(BusyDatabaseTest, AReadOfAHeldDatabaseIsAnsweredOnceItIsFree) {
  struct Case {
    const char* name;
    // The first wait frees the file.
    bool freed_while_waiting;
  } cases[] = {{"freed while the read waits", true}, {"held past the wait", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    StoreAlbum();
    Hold();
    int waits = 0;
    const bool frees = c.freed_while_waiting;
    OnDB([&] {
      manager_->SetBusyHandler([&, frees](int) {
        ++waits;
        if (!frees) return false;
        Release();
        return true;
      });
    });
    int answer = 0;
    AskForAlbum(&answer);
    Settle();
    EXPECT_GT(waits, 0);
    if (!frees) {
      EXPECT_EQ(-1, answer);
      Release();
      Advance(60000);
    }
    EXPECT_EQ(1, answer);
    holder_.Close();
  }
}

// Closing while another process holds the file ends within one wait, not
// one wait per write: what could not be stored is kept for the next start,
// or told at exit when it never reached the queue.
TEST_F(BusyDatabaseTest, ClosingWhileTheFileIsHeldEndsWithinOneWait) {
  // The attempts of one statement's wait; counted, never slept.
  const int kAttempts = 10;
  struct Case {
    const char* name;
    // Held before the cache first opens the file: the writes never reach
    // the queue.
    bool held_at_the_start;
  } cases[] = {{"held while the cache runs", false}, {"held from the start", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    StoreAlbum();
    auto waits = std::make_shared<std::atomic<int> >(0);
    auto counted = [waits, kAttempts](int attempt) {
      ++*waits;
      return attempt < kAttempts;
    };
    if (c.held_at_the_start) {
      Restart([counted](cache::CacheManager* m) { m->SetBusyHandler(counted); });
      Hold();
    } else {
      OnDB([&] { manager_->SetBusyHandler(counted); });
    }
    // Fifty changes queued, then an import the held file fails at once.
    for (int i = 0; i < 50; ++i) manager_->UpdatePhoto(NewPhoto(UniqueID(i, 30), "p"));
    Settle();
    if (!c.held_at_the_start) Hold();
    *waits = 0;
    manager_->AppendPhoto(kAlbum, UniqueID(1, 40), NewPhoto(UniqueID(1, 40), "i.jpg"),
                          FilePath("/p/i.jpg"), nullptr);
    Settle();
    // While it runs, too: one wait per run, not one per write.
    EXPECT_LE(waits->load(), kAttempts + 1);
    *waits = 0;
    Restart();
    EXPECT_LE(waits->load(), kAttempts + 1);
    cache::NotKept told = cache::CacheManager::TakeNotKeptAtExit();
    Release();
    holder_.Close();
    if (c.held_at_the_start) {
      EXPECT_EQ((std::vector<std::string>{"i.jpg"}), told.photos);
    } else {
      // Every write kept, nothing to tell; all stored at the next start.
      EXPECT_TRUE(told.empty());
      EXPECT_EQ((std::vector<UniqueID>{UniqueID(1, 40)}), UploadList());
      EXPECT_EQ(51, QueryInt("SELECT COUNT(*) FROM photos"));
    }
  }
}

// The same failure again and again (every statement while the file is
// held) is logged the 1st, 2nd, 4th, 8th... time, with how often it came.
TEST(RepeatedFaultLogTest, OneRepeatingFaultIsCountedNotRepeated) {
  static std::vector<std::string>* lines = new std::vector<std::string>;
  lines->clear();
  logging::SetLogMessageHandler([](int severity, const std::string& message) {
    if (severity >= logging::LOG_ERROR && message.find("sqlite error") != std::string::npos)
      lines->push_back(message);
  });
  sql::Connection db;
  ASSERT_TRUE(db.OpenInMemory());
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(db.Execute("SELECT * FROM no_such_table"));
  EXPECT_EQ(7u, lines->size());  // 1, 2, 4, 8, 16, 32 and 64 times
  EXPECT_NE(std::string::npos, lines->back().find("64 times in a row"));
  // Another failure is logged at once, and the first one again afresh.
  EXPECT_FALSE(db.Execute("SELECT * FROM another_table"));
  EXPECT_FALSE(db.Execute("SELECT * FROM no_such_table"));
  EXPECT_EQ(9u, lines->size());
  logging::SetLogMessageHandler(nullptr);
}

}  // namespace
}  // namespace disk_test
