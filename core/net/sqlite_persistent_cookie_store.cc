/*
 * Keeps cookies in an SQLite file so that they outlast the process. Load opens the database and
 * reads the whole table; after that the store only writes. Each added, touched or removed cookie
 * joins a queue guarded by a lock, and a commit turns the queue into one transaction: after a
 * delay, at a batch limit or on closing. The connection is used on the runner's thread, or on the
 * caller's when there is no runner. Load has to succeed before changes are committed, because a
 * commit without an open database discards them.
 */
#include "core/net/sqlite_persistent_cookie_store.h"

#include <list>
#include <memory>

#include "base/lock.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/waitable_event.h"
#include "core/sql/connection.h"
#include "core/sql/meta_table.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace net {

namespace {

// Microseconds from 1601-01-01 to 1970-01-01.
const int64 kDatabaseEpochDeltaMicroseconds = 11644473600LL * 1000000LL;

// Lets the backend post to a message loop through the TaskRunner interface. A false result means
// the task was refused, and Load and Close act on it.
class LoopTaskRunner : public SQLitePersistentCookieStore::TaskRunner {
 public:
  explicit LoopTaskRunner(scoped_refptr<base::MessageLoopProxy> loop) : loop_(loop) {}
  bool PostDelayedTask(const tracked_objects::Location& from_here, base::OnceClosure closure,
                       int64 delay_ms) override {
    if (!loop_) return false;  // |closure| is destroyed unrun, here.
    return loop_->PostDelayedTask(from_here, std::move(closure), delay_ms);
  }
  bool RunsTasksOnCurrentThread() override { return loop_ && loop_->BelongsToCurrentThread(); }

 private:
  ~LoopTaskRunner() override {}
  scoped_refptr<base::MessageLoopProxy> loop_;
};

}  // namespace

// The database side of the store. Reference-counted: posted commits hold a
// reference until they run or are deleted.
class SQLitePersistentCookieStore::Backend : public base::RefCountedThreadSafe<Backend> {
 public:
  Backend(const FilePath& path, scoped_refptr<TaskRunner> runner)
      : path_(path), runner_(runner), num_pending_(0), warned_no_runner_(false) {}

  bool Load(std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>>* cookies);
  void AddCookie(const CookieMonster::CanonicalCookie& cc) {
    BatchOperation(PendingOperation::COOKIE_ADD, cc);
  }
  void UpdateCookieAccessTime(const CookieMonster::CanonicalCookie& cc) {
    BatchOperation(PendingOperation::COOKIE_UPDATEACCESS, cc);
  }
  void DeleteCookie(const CookieMonster::CanonicalCookie& cc) {
    BatchOperation(PendingOperation::COOKIE_DELETE, cc);
  }
  // Writes what is pending and closes the database, on the database thread.
  void Close();

 private:
  friend class base::RefCountedThreadSafe<Backend>;

  // One queued change with its own copy of the cookie, so the caller's object may change or go
  // before the commit. The queue holds raw pointers to these, and Commit deletes them on every
  // path.
  class PendingOperation {
   public:
    enum OperationType { COOKIE_ADD = 0, COOKIE_UPDATEACCESS = 1, COOKIE_DELETE = 2 };
    PendingOperation(OperationType op, const CookieMonster::CanonicalCookie& cc)
        : op_(op), cc_(cc) {}
    OperationType op() const { return op_; }
    const CookieMonster::CanonicalCookie& cc() const { return cc_; }

   private:
    OperationType op_;
    CookieMonster::CanonicalCookie cc_;
  };

  ~Backend() {
    CHECK(!db_.get()) << "Close should have already been called.";
    CHECK(num_pending_ == 0 && pending_.empty());
  }

  // Without a runner every thread counts as the database thread, so Load and Close work directly
  // on the caller's.
  bool RunsOnDatabaseThread() const { return !runner_ || runner_->RunsTasksOnCurrentThread(); }
  bool LoadInternal(std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>>* cookies);
  bool EnsureDatabaseVersion();
  void BatchOperation(PendingOperation::OperationType op, const CookieMonster::CanonicalCookie& cc);
  void Commit();
  void InternalBackgroundClose();

  const FilePath path_;
  scoped_refptr<TaskRunner> runner_;
  std::unique_ptr<sql::Connection> db_;
  sql::MetaTable meta_table_;

  typedef std::list<PendingOperation*> PendingOperationsList;
  PendingOperationsList pending_;
  // Equals the length of pending_ whenever lock_ is free, since both change together under it.
  size_t num_pending_;
  bool warned_no_runner_;
  // Guards pending_ and num_pending_.
  base::Lock lock_;

  DISALLOW_COPY_AND_ASSIGN(Backend);
};

bool SQLitePersistentCookieStore::Backend::Load(
    std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>>* cookies) {
  if (RunsOnDatabaseThread()) return LoadInternal(cookies);
  // Another thread asks: the database thread does the work, this one waits.
  // The event is signalled when the task goes, run or not, so a database
  // loop that ends without running it cannot leave this thread waiting.
  struct SignalOnDestruction {
    explicit SignalOnDestruction(base::WaitableEvent* event) : event(event) {}
    ~SignalOnDestruction() { event->Signal(); }
    base::WaitableEvent* event;
  };
  bool result = false;
  // The event, the result and the list live on this stack, and the task refers to them. That holds
  // only because this method does not return before the task object is gone.
  base::WaitableEvent done(true, false);
  std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>> loaded;
  scoped_refptr<Backend> self(this);
  auto signal = std::make_shared<SignalOnDestruction>(&done);
  if (!runner_->PostDelayedTask(
          FROM_HERE, [self, signal, &loaded, &result] { result = self->LoadInternal(&loaded); },
          0)) {
    LOG(WARNING) << "The cookie database thread is gone; cookies stay in memory.";
    return false;
  }
  // The task must own the last reference. With this one still held the count would not reach zero,
  // and Wait would block for good.
  signal.reset();
  done.Wait();
  // If the task was deleted unrun, the list is empty and the result is still false.
  for (auto& cc : loaded) cookies->push_back(std::move(cc));
  return result;
}

bool SQLitePersistentCookieStore::Backend::LoadInternal(
    std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>>* cookies) {
  CHECK(!db_.get());
  if (db_) return false;

  db_.reset(new sql::Connection);
  // The cookies carry session secrets: the file is the owner's alone.
  db_->set_restrict_to_user();
  if (!db_->Open(path_)) {
    CHECK(false) << "Unable to open cookie DB.";
    db_.reset();
    return false;
  }

  // Versions come first because migrations alter a table that already exists; a file without one
  // gets the full set of columns at once. creation_utc is the primary key: updates and deletes
  // find a row by it alone, and two rows cannot share a creation time.
  if (!EnsureDatabaseVersion() ||
      (!db_->DoesTableExist("cookies") &&
       !db_->Execute(
           "CREATE TABLE cookies (creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY,host_key TEXT NOT "
           "NULL,name TEXT NOT NULL,value TEXT NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT "
           "NULL,secure INTEGER NOT NULL,httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL)"))) {
    CHECK(false) << "Unable to open cookie DB.";
    // The meta table works on this connection, so it is reset before the connection goes. With db_
    // empty, later commits drop their changes and the cookies live in memory only.
    meta_table_.Reset();
    db_.reset();
    return false;
  }

  // Usually exists already; a failure changes nothing.
  {
    // Looked up first, because a plain CREATE INDEX fails when the index is already there.
    sql::Statement index_exists(db_->GetUniqueStatement(
        "SELECT 1 FROM sqlite_master WHERE type='index' AND name='cookie_times'"));
    bool exists = index_exists.Step();
    index_exists.Reset(true);
    if (!exists) db_->Execute("CREATE INDEX cookie_times ON cookies (creation_utc)");
  }

  db_->Preload();

  sql::Statement smt(db_->GetUniqueStatement(
      "SELECT creation_utc, host_key, name, value, path, expires_utc, secure, httponly, last_access_utc FROM "
      "cookies"));
  if (!smt.is_valid()) {
    CHECK(false) << "select statement prep failed";
    smt.Assign(nullptr);
    meta_table_.Reset();
    db_.reset();
    return false;
  }

  // Column numbers follow the SELECT list, not the constructor's argument order: host_key is
  // column 1 but is passed third after the URL. A change to the query must be matched here.
  while (smt.Step()) {
    std::unique_ptr<CookieMonster::CanonicalCookie> cc(
        new CookieMonster::CanonicalCookie(GURL(),                                // no source URL
                                           smt.ColumnString(2),                   // name
                                           smt.ColumnString(3),                   // value
                                           smt.ColumnString(1),                   // domain
                                           smt.ColumnString(4),                   // path
                                           FromDatabaseTime(smt.ColumnInt64(0)),  // creation
                                           FromDatabaseTime(smt.ColumnInt64(5)),  // expiry
                                           FromDatabaseTime(smt.ColumnInt64(8)),  // last access
                                           smt.ColumnInt(6) != 0,                 // secure
                                           smt.ColumnInt(7) != 0,                 // httponly
                                           true));                                // has an expiry
    cookies->push_back(std::move(cc));
  }
  return true;
}

// Raises an older file one version at a time. A version 2 file passes through both blocks in a
// single open, 2 to 3 to 4, each step in its own transaction; if the second step fails, the file
// stays at 3 and the next open goes on from there.
bool SQLitePersistentCookieStore::Backend::EnsureDatabaseVersion() {
  if (!meta_table_.Init(db_.get(), kCurrentVersionNumber, kCompatibleVersionNumber)) return false;

  // Only the compatible number decides: a file with a higher version number still opens as long as
  // its compatible number is not above ours.
  if (meta_table_.GetCompatibleVersionNumber() > kCurrentVersionNumber) {
    LOG(WARNING) << "Cookie database is too new.";
    return false;
  }

  int cur_version = meta_table_.GetVersionNumber();
  if (cur_version == 2) {
    sql::Transaction transaction(db_.get());
    if (!transaction.Begin()) return false;
    // The default of 0 would read back as a last access in 1601, so existing rows take their
    // creation time instead.
    if (!db_->Execute("ALTER TABLE cookies ADD COLUMN last_access_utc INTEGER DEFAULT 0") ||
        !db_->Execute("UPDATE cookies SET last_access_utc = creation_utc")) {
      LOG(WARNING) << "Unable to update cookie database to version 3.";
      return false;
    }
    ++cur_version;
    // Written in the same transaction as the new column, so the file cannot claim version 3
    // without having it. The minimum keeps the compatible number from exceeding the version just
    // reached.
    if (!meta_table_.SetVersionNumber(cur_version) ||
        !meta_table_.SetCompatibleVersionNumber(std::min(cur_version, kCompatibleVersionNumber)) ||
        !transaction.Commit()) {
      LOG(WARNING) << "Unable to update cookie database to version 3.";
      return false;
    }
  }

  if (cur_version == 3) {
    // Version 4 only adds the creation-time index, made on every open.
    sql::Transaction transaction(db_.get());
    if (!transaction.Begin()) return false;
    ++cur_version;
    if (!meta_table_.SetVersionNumber(cur_version) || !transaction.Commit()) {
      LOG(WARNING) << "Unable to update cookie database to version 4.";
      return false;
    }
  }

  // Put future migration cases here.

  if (cur_version < kCurrentVersionNumber)
    LOG(WARNING) << "Cookie database version " << cur_version << " is too old to handle.";
  // A version too old to migrate is only logged. Loading goes on, and the SELECT in LoadInternal
  // fails to prepare if a column it names is absent.
  return true;
}

void SQLitePersistentCookieStore::Backend::BatchOperation(
    PendingOperation::OperationType op, const CookieMonster::CanonicalCookie& cc) {
  PendingOperation* po = new PendingOperation(op, cc);
  size_t num_pending;
  {
    base::AutoLock locked(lock_);
    pending_.push_back(po);
    // Copied under the lock, so each caller tests its own number below: when several threads queue
    // at once, just one of them sees 1.
    num_pending = ++num_pending_;
  }

  if (!runner_) {
    // Nowhere to schedule a commit: write at the batch limit and at close.
    if (!warned_no_runner_) {
      warned_no_runner_ = true;
      LOG(WARNING) << "No loop for cookie commits; writing at " << kCommitAfterBatchSize
                   << " changes and at exit.";
    }
    if (num_pending == kCommitAfterBatchSize) Commit();
    return;
  }
  scoped_refptr<Backend> self(this);
  // Testing for equality keeps a batch to two posts at most: one by its first change, one at the
  // limit, none by those after it. The delayed commit is not withdrawn when the immediate one
  // runs; it then writes what has gathered since, or nothing. Changes whose post is refused stay
  // queued until Close.
  if (num_pending == 1) {
    // The first change of a batch waits a while so that more can join it.
    runner_->PostDelayedTask(
        FROM_HERE, [self] { self->Commit(); }, kCommitIntervalMs);
  } else if (num_pending == kCommitAfterBatchSize) {
    // Too many waiting: write them now.
    runner_->PostDelayedTask(
        FROM_HERE, [self] { self->Commit(); }, 0);
  }
}

// Swapping the queue out lets other threads go on queueing while the database is written. From
// then on this method owns the operations and has to delete them on every way out.
void SQLitePersistentCookieStore::Backend::Commit() {
  PendingOperationsList ops;
  {
    base::AutoLock locked(lock_);
    pending_.swap(ops);
    num_pending_ = 0;
  }

  // A commit scheduled earlier may find nothing, and without a database
  // nothing can be written.
  if (!db_.get() || ops.empty()) {
    for (PendingOperation* po : ops) delete po;
    return;
  }

  sql::Statement add_smt(db_->GetCachedStatement(
      SQL_FROM_HERE,
      "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, secure, httponly, "
      "last_access_utc) VALUES (?,?,?,?,?,?,?,?,?)"));
  sql::Statement update_access_smt(db_->GetCachedStatement(
      SQL_FROM_HERE, "UPDATE cookies SET last_access_utc=? WHERE creation_utc=?"));
  sql::Statement del_smt(
      db_->GetCachedStatement(SQL_FROM_HERE, "DELETE FROM cookies WHERE creation_utc=?"));
  if (!add_smt.is_valid() || !update_access_smt.is_valid() || !del_smt.is_valid()) {
    NOTREACHED();
    for (PendingOperation* po : ops) delete po;
    return;
  }

  // One transaction spares SQLite a sync to disk for each cookie and makes the batch take effect
  // together.
  sql::Transaction transaction(db_.get());
  if (!transaction.Begin()) {
    NOTREACHED();
    for (PendingOperation* po : ops) delete po;
    return;
  }
  // Queue order matters because one row can appear more than once: an add followed by its delete
  // leaves no row, while the reverse order would leave the cookie in the file.
  for (PendingOperation* po : ops) {
    switch (po->op()) {
      case PendingOperation::COOKIE_ADD:
        // All adds of the batch share this statement, and SQLite takes new values only after a
        // reset. Positions count from 0 in the order of the column list above.
        add_smt.Reset(true);
        add_smt.BindInt64(0, ToDatabaseTime(po->cc().CreationDate()));
        add_smt.BindString(1, po->cc().Domain());
        add_smt.BindString(2, po->cc().Name());
        add_smt.BindString(3, po->cc().Value());
        add_smt.BindString(4, po->cc().Path());
        add_smt.BindInt64(5, ToDatabaseTime(po->cc().ExpiryDate()));
        add_smt.BindInt(6, po->cc().IsSecure() ? 1 : 0);
        add_smt.BindInt(7, po->cc().IsHttpOnly() ? 1 : 0);
        add_smt.BindInt64(8, ToDatabaseTime(po->cc().LastAccessDate()));
        if (!add_smt.Run()) NOTREACHED() << "Could not add a cookie to the DB.";
        break;
      case PendingOperation::COOKIE_UPDATEACCESS:
        update_access_smt.Reset(true);
        // Only the access time is written. Any other change to a stored cookie takes a delete and
        // an add.
        update_access_smt.BindInt64(0, ToDatabaseTime(po->cc().LastAccessDate()));
        update_access_smt.BindInt64(1, ToDatabaseTime(po->cc().CreationDate()));
        if (!update_access_smt.Run())
          NOTREACHED() << "Could not update cookie last access time in the DB.";
        break;
      case PendingOperation::COOKIE_DELETE:
        del_smt.Reset(true);
        del_smt.BindInt64(0, ToDatabaseTime(po->cc().CreationDate()));
        if (!del_smt.Run()) NOTREACHED() << "Could not delete a cookie from the DB.";
        break;
      default: NOTREACHED(); break;
    }
    delete po;
  }
  bool succeeded = transaction.Commit();
  // Cookie.BackingStoreUpdateResults: 0 success, 1 failure.
  if (!succeeded)
    LOG(WARNING) << "Cookie.BackingStoreUpdateResults: 1 (the batch of cookie changes was lost)";
}

void SQLitePersistentCookieStore::Backend::Close() {
  if (RunsOnDatabaseThread()) {
    InternalBackgroundClose();
    return;
  }
  // Nothing waits for the posted task, so the store may be gone before the file is closed; this
  // reference keeps the backend alive until then.
  scoped_refptr<Backend> self(this);
  if (!runner_->PostDelayedTask(
          FROM_HERE, [self] { self->InternalBackgroundClose(); }, 0)) {
    // The database thread has ended, so nothing else touches the database:
    // write and close it here rather than lose the changes.
    InternalBackgroundClose();
  }
}

void SQLitePersistentCookieStore::Backend::InternalBackgroundClose() {
  // The order is fixed: Commit needs the open connection, and the meta table must let go of it
  // before it is destroyed.
  Commit();
  meta_table_.Reset();
  db_.reset();
}

// static
scoped_refptr<SQLitePersistentCookieStore::TaskRunner> SQLitePersistentCookieStore::RunnerForLoop(
    scoped_refptr<base::MessageLoopProxy> loop) {
  // A null runner makes the backend write on the calling thread. A LoopTaskRunner around a null
  // loop would refuse every post instead.
  if (!loop) return nullptr;
  return new LoopTaskRunner(loop);
}

// The constructing thread becomes the database thread if it has a message loop.
SQLitePersistentCookieStore::SQLitePersistentCookieStore(const FilePath& path)
    : backend_(new Backend(path, MessageLoop::current()
                                     ? RunnerForLoop(MessageLoop::current()->message_loop_proxy())
                                     : nullptr)) {}

SQLitePersistentCookieStore::SQLitePersistentCookieStore(const FilePath& path,
                                                         scoped_refptr<TaskRunner> runner)
    : backend_(new Backend(path, runner)) {}

SQLitePersistentCookieStore::~SQLitePersistentCookieStore() {
  if (backend_.get()) {
    backend_->Close();
    // A commit still queued keeps the backend alive until it runs or is
    // deleted; it then finds nothing to do.
    backend_ = nullptr;
  }
}

bool SQLitePersistentCookieStore::Load(
    std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>>* cookies) {
  return backend_->Load(cookies);
}

// Only queues the change: a process that dies before the batch is committed loses it.
void SQLitePersistentCookieStore::AddCookie(const CookieMonster::CanonicalCookie& cc) {
  if (backend_.get()) backend_->AddCookie(cc);
}

// The row is found by its creation date, so here and in RemoveCookie cc must carry the date it was
// added with.
void SQLitePersistentCookieStore::TouchCookie(const CookieMonster::CanonicalCookie& cc) {
  if (backend_.get()) backend_->UpdateCookieAccessTime(cc);
}

void SQLitePersistentCookieStore::RemoveCookie(const CookieMonster::CanonicalCookie& cc) {
  if (backend_.get()) backend_->DeleteCookie(cc);
}

// static
int64 SQLitePersistentCookieStore::ToDatabaseTime(const base::Time& time) {
  // An internal value of 86,400,000,000 (one day) is stored as 11,644,560,000,000,000.
  return time.ToInternalValue() + kDatabaseEpochDeltaMicroseconds;
}

// static
base::Time SQLitePersistentCookieStore::FromDatabaseTime(int64 value) {
  // The exact inverse of ToDatabaseTime. Creation times have to survive the round trip unchanged,
  // since they are the key for later updates and deletes.
  return base::Time::FromInternalValue(value - kDatabaseEpochDeltaMicroseconds);
}

}  // namespace net
