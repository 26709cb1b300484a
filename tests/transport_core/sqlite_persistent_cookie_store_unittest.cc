/*
 * Tests the cookie store that loads its cookies from an SQLite file and writes later changes back
 * in batches. Changes are queued and committed by closures posted to a task runner. Most tests
 * replace that runner with one whose clock they move by hand, so a 30-second delay takes no real
 * time. What was written is checked through a separate connection to the file, which sees
 * committed rows only. The last tests use a real database thread, a runner whose thread is gone,
 * and the creating thread's own loop.
 */
#include "core/net/sqlite_persistent_cookie_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/thread.h"
#include "core/net/cookie_monster.h"
#include "core/sql/connection.h"
#include "core/sql/meta_table.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"

namespace net {
namespace {

// Load fills a list of this type, and the list owns the cookies.
typedef std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>> CookieList;

// A runner whose clock the test drives: closures run when the test
// advances past their due time.
class ManualRunner : public SQLitePersistentCookieStore::TaskRunner {
 public:
  // A refused task returns false, is never run and leaves no trace in |delays|, the way a loop
  // behaves after its thread has ended.
  bool PostDelayedTask(const tracked_objects::Location&, base::OnceClosure closure,
                       int64 delay_ms) override {
    if (refuse_) return false;
    // The due time counts from the manual clock. The sequence number keeps tasks with equal due
    // times in posting order, which a forced commit with delay 0 relies on.
    items_.push_back(Item{now_ms_ + delay_ms, seq_++, std::move(closure)});
    delays.push_back(delay_ms);
    return true;
  }
  bool RunsTasksOnCurrentThread() override { return on_thread_; }

  // Runs, in due order, every task due up to |ms| after the start.
  void AdvanceTo(int64 ms) {
    // The earliest task is looked up afresh on each pass because a task may post others, and those
    // run in this same call if they fall due by |ms|.
    while (true) {
      auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
      });
      if (next == items_.end() || next->due > ms) break;
      // Taken out of the list before it runs: the task may post another one, and that can move the
      // vector's storage and invalidate |next|.
      Item item = std::move(*next);
      items_.erase(next);
      // The clock stands at the task's due time while it runs, so a delay posted from inside it
      // counts from there. An overdue task does not turn the clock back.
      now_ms_ = std::max(now_ms_, item.due);
      std::move(item.task).Run();
    }
    now_ms_ = ms;
  }
  // Runs tasks posted with delay 0 and leaves the clock where it is.
  void RunDue() { AdvanceTo(now_ms_); }
  // Destroys what is still queued (the closures hold the backend, which
  // holds this runner).
  void Clear() {
    // The closures are destroyed from a local list. If that destruction reaches back into the
    // runner, it finds items_ already empty.
    std::vector<Item> items;
    items.swap(items_);
  }
  size_t pending() const { return items_.size(); }
  void set_refuse(bool refuse) { refuse_ = refuse; }
  void set_on_thread(bool on_thread) { on_thread_ = on_thread; }

  // The delay of each accepted task in posting order, kept after the task has run.
  std::vector<int64> delays;

 private:
  struct Item {
    int64 due;
    int seq;
    base::OnceClosure task;
  };
  // Private because the runner is reference counted and goes away with its last reference, never
  // by a direct delete.
  ~ManualRunner() override = default;
  std::vector<Item> items_;
  int64 now_ms_ = 0;
  int seq_ = 0;
  bool refuse_ = false;
  // True lets the store do its database work directly in the calling thread; false makes it go
  // through PostDelayedTask.
  bool on_thread_ = true;
};

std::vector<std::string>* g_warnings = nullptr;
// With a real database thread, log lines can arrive from there while the test thread is logging as
// well.
std::mutex g_warnings_mutex;

void CaptureLog(int severity, const std::string& message) {
  std::lock_guard<std::mutex> lock(g_warnings_mutex);
  if (g_warnings) g_warnings->push_back(message);
}

class CookieStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brindle_cookies_XXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = FilePath(dir_ + "/Cookies");
    runner_ = new ManualRunner;
    g_warnings = &log_;
    logging::SetLogMessageHandler(&CaptureLog);
  }
  void TearDown() override {
    // Queued closures hold the backend, which holds the runner, which holds the closures. Emptying
    // the queue breaks that circle; otherwise none of them would be freed.
    runner_->Clear();
    logging::SetLogMessageHandler(nullptr);
    g_warnings = nullptr;
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)!system(cmd.c_str());
  }

  // Uses the current path_ and runner_, so a test that replaces either must do so before calling
  // this.
  scoped_refptr<SQLitePersistentCookieStore> NewStore() {
    return new SQLitePersistentCookieStore(path_, runner_);
  }

  // Searches for part of a line, since a log line may carry more than the message.
  bool Logged(const std::string& text) {
    for (const std::string& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Opens a connection of its own, so changes that are queued or not yet committed are not
  // counted.
  int64 CountRows() {
    sql::Connection db;
    EXPECT_TRUE(db.Open(path_.value()));
    sql::Statement s(db.GetUniqueStatement("SELECT count(*) FROM cookies"));
    EXPECT_TRUE(s.Step());
    return s.ColumnInt64(0);
  }

  std::string FileBytes() {
    std::ifstream in(path_.value(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // |creation_us| serves as the cookie's identity: creation time is the table's primary key, so
  // two cookies made with the same value collide whatever their names are.
  static CookieMonster::CanonicalCookie MakeCookie(int64 creation_us,
                                                   const std::string& name = "n") {
    base::Time creation = base::Time::FromInternalValue(creation_us);
    return CookieMonster::CanonicalCookie(GURL(), name, "v", ".example.com", "/", creation,
                                          creation + base::TimeDelta::FromDays(30), creation, true,
                                          false, true);
  }

  // Makes an older cookie file: |version| 2 lacks last_access_utc.
  void MakeOldDatabase(int version, int compatible) {
    sql::Connection db;
    ASSERT_TRUE(db.Open(path_.value()));
    sql::MetaTable meta;
    ASSERT_TRUE(meta.Init(&db, version, compatible));
    // Version 2 alone gets the shorter table. The other numbers, 1 included, get the table with
    // last_access_utc, so those cases differ in their recorded version and not in their columns.
    if (version == 2) {
      ASSERT_TRUE(db.Execute(
          "CREATE TABLE cookies (creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY,host_key TEXT NOT NULL,name "
          "TEXT NOT NULL,value TEXT NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,secure INTEGER NOT "
          "NULL,httponly INTEGER NOT NULL)"));
      ASSERT_TRUE(db.Execute(
          "INSERT INTO cookies VALUES (13300000000000001, '.example.com', 'sid', 'abc', '/', 99999999999999999, 1, "
          "1)"));
    } else {
      ASSERT_TRUE(db.Execute(
          "CREATE TABLE cookies (creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY,host_key TEXT NOT NULL,name "
          "TEXT NOT NULL,value TEXT NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,secure INTEGER NOT "
          "NULL,httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL)"));
      // Last access ends in 5 and creation in 1, so a test can tell a stored access time from one
      // that was copied from the creation time.
      ASSERT_TRUE(db.Execute(
          "INSERT INTO cookies VALUES (13300000000000001, '.example.com', 'sid', 'abc', '/', 99999999999999999, 1, "
          "1, 13300000000000005)"));
    }
  }

  std::string dir_;
  FilePath path_;
  scoped_refptr<ManualRunner> runner_;
  std::vector<std::string> log_;
};

TEST_F(CookieStoreTest, DatabaseTimesCountFrom1601) {
  // The years 1601 to 1970 span 134774 days; times 86400 that is 11644473600 seconds, here in
  // microseconds.
  EXPECT_EQ(11644473600LL * 1000000LL,
            SQLitePersistentCookieStore::ToDatabaseTime(base::Time::UnixEpoch()));
  base::Time t = base::Time::FromInternalValue(1234567890123456LL);
  EXPECT_EQ(t, SQLitePersistentCookieStore::FromDatabaseTime(
                   SQLitePersistentCookieStore::ToDatabaseTime(t)));
}

TEST_F(CookieStoreTest, MissingFileIsCreatedOwnerOnly) {
  {
    scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
    CookieList cookies;
    ASSERT_TRUE(store->Load(&cookies));
    EXPECT_TRUE(cookies.empty());
  }
  struct stat st;
  ASSERT_EQ(0, stat(path_.value().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  sql::Connection db;
  ASSERT_TRUE(db.Open(path_.value()));
  sql::MetaTable meta;
  // Init leaves an existing table alone, so reading 4 and 3 and not 1 and 1 proves that the store
  // wrote them.
  ASSERT_TRUE(meta.Init(&db, 1, 1));
  EXPECT_EQ(4, meta.GetVersionNumber());
  EXPECT_EQ(3, meta.GetCompatibleVersionNumber());
  EXPECT_TRUE(db.DoesTableExist("cookies"));
  EXPECT_TRUE(db.DoesColumnExist("cookies", "last_access_utc"));
  sql::Statement index(db.GetUniqueStatement(
      "SELECT 1 FROM sqlite_master WHERE type='index' AND name='cookie_times'"));
  EXPECT_TRUE(index.Step());
}

TEST_F(CookieStoreTest, VersionTable) {
  // The compatible number decides whether a file is refused: with 5 it is too new, while version 5
  // with compatible 4 loads and keeps its numbers. Versions 2 and 3 are raised to 4. Version 1 is
  // loaded with a warning and left as it is.
  struct Case {
    const char* what;
    int version;
    int compatible;
    bool loads;
    int64 last_access;  // of the one stored row, after the load
    int version_after;
    int compatible_after;
    const char* warning;
  } cases[] = {
      {"version 2", 2, 2, true, 13300000000000001, 4, 3, nullptr},
      {"version 3", 3, 3, true, 13300000000000005, 4, 3, nullptr},
      {"too new", 6, 5, false, 13300000000000005, 6, 5, "Cookie database is too new."},
      {"newer but compatible", 5, 4, true, 13300000000000005, 5, 4, nullptr},
      {"too old", 1, 1, true, 13300000000000005, 1, 1,
       "Cookie database version 1 is too old to handle."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(path_.value().c_str());
    log_.clear();
    // The old queue is emptied before its runner is dropped, and the new runner starts again with
    // its clock at 0.
    runner_->Clear();
    runner_ = new ManualRunner;
    MakeOldDatabase(c.version, c.compatible);
    // Taken after the old database has been closed, so the file is complete on disk.
    std::string before = FileBytes();
    {
      scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
      CookieList cookies;
      EXPECT_EQ(c.loads, store->Load(&cookies));
      if (c.loads) {
        ASSERT_EQ(1u, cookies.size());
        EXPECT_EQ("sid", cookies[0]->Name());
        EXPECT_EQ("abc", cookies[0]->Value());
        EXPECT_EQ(".example.com", cookies[0]->Domain());
        EXPECT_TRUE(cookies[0]->IsSecure());
        EXPECT_TRUE(cookies[0]->IsHttpOnly());
        EXPECT_TRUE(cookies[0]->IsPersistent());
        EXPECT_EQ(13300000000000001,
                  SQLitePersistentCookieStore::ToDatabaseTime(cookies[0]->CreationDate()));
        // For version 2 the expected value equals the creation time, because the file had no
        // access time to load.
        EXPECT_EQ(c.last_access,
                  SQLitePersistentCookieStore::ToDatabaseTime(cookies[0]->LastAccessDate()));
      } else {
        EXPECT_TRUE(cookies.empty());
        // Changes in this run are dropped, never written.
        store->AddCookie(MakeCookie(777));
        // Far beyond the 30 s interval, so a commit would have run by now if one had been posted.
        runner_->AdvanceTo(1000000);
      }
    }
    // The store has been released above. This runs whatever its release or its earlier changes
    // left in the queue.
    runner_->AdvanceTo(2000000);
    if (!c.loads) {
      // Comparing raw bytes also covers the meta table: a file that is too new must not be altered
      // in any way.
      EXPECT_EQ(before, FileBytes());
    }
    if (c.warning) {
      EXPECT_TRUE(Logged(c.warning)) << c.warning;
    }

    sql::Connection db;
    ASSERT_TRUE(db.Open(path_.value()));
    sql::MetaTable meta;
    ASSERT_TRUE(meta.Init(&db, 1, 1));
    EXPECT_EQ(c.version_after, meta.GetVersionNumber());
    EXPECT_EQ(c.compatible_after, meta.GetCompatibleVersionNumber());
    if (c.version == 2) {
      // Reads the file and not the loaded cookie, to show that the upgrade itself was written.
      sql::Statement s(db.GetUniqueStatement("SELECT last_access_utc FROM cookies"));
      ASSERT_TRUE(s.Step());
      EXPECT_EQ(13300000000000001, s.ColumnInt64(0));
    }
  }
}

TEST_F(CookieStoreTest, MetaWithoutVersionRowStillLoads) {
  MakeOldDatabase(3, 3);
  {
    sql::Connection db;
    ASSERT_TRUE(db.Open(path_.value()));
    // Without this row the version reads as 0. The store warns that this is too old but loads
    // anyway, since the table has the columns it needs.
    ASSERT_TRUE(db.Execute("DELETE FROM meta WHERE key='version'"));
  }
  scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
  CookieList cookies;
  EXPECT_TRUE(store->Load(&cookies));
  EXPECT_EQ(1u, cookies.size());
  EXPECT_TRUE(Logged("Cookie database version 0 is too old to handle."));
}

TEST_F(CookieStoreTest, UnopenableFileKeepsCookiesInMemoryOnly) {
  path_ = FilePath(dir_ + "/no/such/folder/Cookies");
  scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
  CookieList cookies;
  EXPECT_FALSE(store->Load(&cookies));
  EXPECT_TRUE(Logged("Unable to open cookie DB."));
  store->AddCookie(MakeCookie(1));
  // Lets the commit time pass and then releases the store, the two moments at which it could
  // write. Neither may create the file.
  runner_->AdvanceTo(SQLitePersistentCookieStore::kCommitIntervalMs);
  store = nullptr;
  struct stat st;
  EXPECT_NE(0, stat(path_.value().c_str(), &st));
}

// 511 changes wait for the 30 s commit; the 512th commits at once, and the
// first change's commit still runs later for what came in between.
TEST_F(CookieStoreTest, BatchingTable) {
  struct Case {
    size_t changes;
    int64 rows_before_30s;
    int64 rows_at_30s;
  } cases[] = {{1, 0, 1}, {511, 0, 511}, {512, 512, 512}, {600, 512, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changes);
    ::unlink(path_.value().c_str());
    runner_->Clear();
    runner_ = new ManualRunner;
    scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
    CookieList cookies;
    ASSERT_TRUE(store->Load(&cookies));
    // The loop runs what is due between two changes.
    for (size_t i = 0; i < c.changes; ++i) {
      store->AddCookie(MakeCookie(1000 + static_cast<int64>(i)));
      runner_->RunDue();
    }
    // One millisecond before the first change's commit is due, so what is in the file now came
    // from a forced commit.
    runner_->AdvanceTo(SQLitePersistentCookieStore::kCommitIntervalMs - 1);
    EXPECT_EQ(c.rows_before_30s, CountRows());
    runner_->AdvanceTo(SQLitePersistentCookieStore::kCommitIntervalMs);
    // With 600 changes the first 512 were forced out, and the remaining 88 go with the first
    // change's timer, which is still running.
    EXPECT_EQ(c.rows_at_30s, CountRows());
    // The change after the forced commit starts a new batch of its own.
    std::vector<int64> expected_delays = {SQLitePersistentCookieStore::kCommitIntervalMs};
    // The 512th change posts a commit with delay 0, and the 513th posts another 30 s one. For 600
    // changes the list is therefore 30000, 0, 30000.
    if (c.changes >= 512) expected_delays.push_back(0);
    if (c.changes > 512) expected_delays.push_back(SQLitePersistentCookieStore::kCommitIntervalMs);
    EXPECT_EQ(expected_delays, runner_->delays);
  }
}

TEST_F(CookieStoreTest, AChangeAfterACommitStartsANewBatch) {
  scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
  CookieList cookies;
  ASSERT_TRUE(store->Load(&cookies));
  store->AddCookie(MakeCookie(1));
  runner_->AdvanceTo(30000);
  EXPECT_EQ(1, CountRows());
  runner_->AdvanceTo(40000);
  store->AddCookie(MakeCookie(2));
  // The second change came at 40000, so its commit is due at 70000 and not at 60000, twice the
  // interval from the start.
  runner_->AdvanceTo(69999);
  EXPECT_EQ(1, CountRows());
  runner_->AdvanceTo(70000);
  EXPECT_EQ(2, CountRows());
  std::vector<int64> expected = {30000, 30000};
  EXPECT_EQ(expected, runner_->delays);
}

TEST_F(CookieStoreTest, AddTouchDeleteAndAFailingInsert) {
  scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
  CookieList cookies;
  ASSERT_TRUE(store->Load(&cookies));
  store->AddCookie(MakeCookie(10, "a"));
  store->AddCookie(MakeCookie(20, "b"));
  runner_->RunDue();
  runner_->AdvanceTo(30000);
  ASSERT_EQ(2, CountRows());

  // Taken after the first commit, so the difference further down counts this second batch alone.
  int checks = logging::GetCheckFailureCount();
  CookieMonster::CanonicalCookie touched = MakeCookie(10, "a");
  // The touched cookie is a new object with creation time 10, which is how its row is found.
  touched.SetLastAccessDate(base::Time::FromInternalValue(5555));
  store->TouchCookie(touched);
  store->AddCookie(MakeCookie(20, "duplicate"));  // same creation time: refused
  store->AddCookie(MakeCookie(30, "c"));
  // Also uses creation time 20. The refused duplicate left the old row in place, and this removes
  // it.
  store->RemoveCookie(MakeCookie(20, "b"));
  runner_->AdvanceTo(60000);
  // One more failed check for the one refused insert. The rest of the batch must still be
  // committed, which leaves "a" with its new access time and "c".
  EXPECT_EQ(checks + 1, logging::GetCheckFailureCount());
  EXPECT_TRUE(Logged("Could not add a cookie to the DB."));

  sql::Connection db;
  ASSERT_TRUE(db.Open(path_.value()));
  sql::Statement s(
      db.GetUniqueStatement("SELECT name, last_access_utc FROM cookies ORDER BY creation_utc"));
  ASSERT_TRUE(s.Step());
  EXPECT_EQ("a", s.ColumnString(0));
  EXPECT_EQ(SQLitePersistentCookieStore::ToDatabaseTime(base::Time::FromInternalValue(5555)),
            s.ColumnInt64(1));
  ASSERT_TRUE(s.Step());
  EXPECT_EQ("c", s.ColumnString(0));
  EXPECT_FALSE(s.Step());
}

TEST_F(CookieStoreTest, DestructionWritesWhatIsPending) {
  {
    scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
    CookieList cookies;
    ASSERT_TRUE(store->Load(&cookies));
    store->AddCookie(MakeCookie(1));
    runner_->AdvanceTo(10000);  // 10 s: not yet committed
  }
  // The clock has not moved since the 10 s mark, so the row was written by the release of the
  // store and not by a timer.
  EXPECT_EQ(1, CountRows());
  // The 30 s commit still queued finds nothing to do.
  runner_->AdvanceTo(30000);
  EXPECT_EQ(1, CountRows());
}

// The engine over the store, with a real database thread: cookies survive a
// restart, session cookies do not.
TEST_F(CookieStoreTest, RoundTripThroughTheEngineOnADatabaseThread) {
  base::Thread db_thread("CookieDB");
  ASSERT_TRUE(db_thread.Start());
  scoped_refptr<SQLitePersistentCookieStore::TaskRunner> runner =
      SQLitePersistentCookieStore::RunnerForLoop(db_thread.message_loop_proxy());
  {
    scoped_refptr<CookieMonster> cm(
        new CookieMonster(new SQLitePersistentCookieStore(path_, runner)));
    GURL url("https://www.example.com/brindle/login");
    // All three are accepted into memory. The third has no Max-Age, which makes it a session
    // cookie, and so two rows are expected in the file.
    EXPECT_EQ(3, cm->SetCookiesFromResponse(
                     url, {"sid=secret; Domain=example.com; Path=/; Secure; HttpOnly; "
                           "Max-Age=86400",
                           "pref=zh; Max-Age=86400", "session=1"}));
    // Released here: the store's last reference goes and its final commit is
    // posted to the database thread, ahead of the thread's stop.
  }
  // Stop must come before the count: it waits for the thread to finish the commit that the release
  // has posted.
  db_thread.Stop();
  EXPECT_EQ(2, CountRows());

  ASSERT_TRUE(db_thread.Start());
  // The runner is made again from the restarted thread's loop; the earlier one belongs to the run
  // that has ended.
  runner = SQLitePersistentCookieStore::RunnerForLoop(db_thread.message_loop_proxy());
  scoped_refptr<CookieMonster> cm(
      new CookieMonster(new SQLitePersistentCookieStore(path_, runner)));
  // "pref" comes first because cookies with longer paths are sent first. It was set without a path
  // and takes /brindle from the URL, while "sid" has /.
  EXPECT_EQ("pref=zh; sid=secret",
            cm->GetCookieHeader(GURL("https://www.example.com/brindle/albums")));
  EXPECT_EQ("", cm->GetCookieHeader(GURL("http://img.example.com/")));  // secure
  std::vector<CookieMonster::CanonicalCookie> all = cm->GetAllCookies();
  ASSERT_EQ(2u, all.size());
  EXPECT_TRUE(all[0].IsHttpOnly());
  EXPECT_EQ(".example.com", all[0].Domain());
  // Released while the thread still runs, so that whatever the store posts on its way out can be
  // carried out.
  cm = nullptr;
  db_thread.Stop();
}

// A store released after its database thread ended still writes its changes.
TEST_F(CookieStoreTest, ReleasedAfterTheDatabaseThreadEnded) {
  base::Thread db_thread("CookieDB");
  ASSERT_TRUE(db_thread.Start());
  scoped_refptr<SQLitePersistentCookieStore> store(new SQLitePersistentCookieStore(
      path_, SQLitePersistentCookieStore::RunnerForLoop(db_thread.message_loop_proxy())));
  CookieList cookies;
  ASSERT_TRUE(store->Load(&cookies));
  store->AddCookie(MakeCookie(1));
  db_thread.Stop();  // drops the 30 s commit
  // The thread is gone, so the write has to happen during this release, and the count on the next
  // line expects it to be finished.
  store = nullptr;
  EXPECT_EQ(1, CountRows());
}

// A load asked from another thread after the database thread has ended
// fails at once instead of waiting.
TEST_F(CookieStoreTest, LoadWhenTheDatabaseThreadIsGone) {
  // The store believes it is on another thread and has to post its load, and the post is refused.
  // Waiting for a closure that will never run would block forever.
  runner_->set_on_thread(false);
  runner_->set_refuse(true);
  scoped_refptr<SQLitePersistentCookieStore> store = NewStore();
  CookieList cookies;
  EXPECT_FALSE(store->Load(&cookies));
  store->AddCookie(MakeCookie(1));  // kept in memory only
  store = nullptr;
  struct stat st;
  EXPECT_NE(0, stat(path_.value().c_str(), &st));
}

// Without a runner the store works on the loop of the thread that made it.
TEST_F(CookieStoreTest, DefaultsToTheCreatingThreadsLoop) {
  // Has to exist before the store is made, since the store takes the current thread's loop when it
  // is constructed.
  MessageLoop loop;
  scoped_refptr<SQLitePersistentCookieStore> store(new SQLitePersistentCookieStore(path_));
  CookieList cookies;
  ASSERT_TRUE(store->Load(&cookies));
  // 512 is the number that forces a commit, so running the pending tasks is enough and no time has
  // to pass.
  for (int i = 0; i < 512; ++i) store->AddCookie(MakeCookie(100 + i));
  loop.RunAllPending();  // the forced commit; the 30 s one is not due
  EXPECT_EQ(512, CountRows());
  // Starts a new batch that no timer will reach in this test; the 513th row must come from the
  // release below.
  store->AddCookie(MakeCookie(5000));
  store = nullptr;  // final commit, on this thread
  EXPECT_EQ(513, CountRows());
}

}  // namespace
}  // namespace net
