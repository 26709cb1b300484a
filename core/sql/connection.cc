/*
 * Wraps one SQLite handle: opens and checks the database, prepares and shares statements, nests
 * transactions and counts failures. The two statement caches fill themselves through
 * GetUniqueStatement, whose refs enter themselves in open_statements_ while attached to the
 * connection. Close walks that set to finalise what callers still hold before the handle goes.
 * Failures passed to OnSqliteError update the fault counters and are logged at a thinning rate. A
 * successful open has to come first: without a handle, statements come back invalid and Execute
 * fails.
 */
#include "core/sql/connection.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "base/logging.h"

namespace sql {

bool StatementID::operator<(const StatementID& other) const {
  if (line_ != other.line_) return line_ < other.line_;
  return strcmp(file_, other.file_) < 0;
}

StatementRef::StatementRef(Connection* connection, sqlite3_stmt* stmt)
    : connection_(connection), stmt_(stmt) {
  if (connection_) connection_->StatementRefCreated(this);
}

StatementRef::~StatementRef() {
  // Has to run before Close, which clears connection_ and with it the way to leave
  // open_statements_. After the connection has closed, connection_ is already null and the
  // destroyed Connection is not touched.
  if (connection_) connection_->StatementRefDeleted(this);
  Close();
}

void StatementRef::Close() {
  if (stmt_) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  connection_ = nullptr;
}

Connection::Connection()
    : db_(nullptr), restrict_to_user_(false), transaction_nesting_(0), needs_rollback_(false) {}

Connection::~Connection() { Close(); }

bool Connection::Open(const std::string& path) {
  // SQLite takes an empty name as a request for a private temporary database, so it is refused
  // here rather than silently losing the data.
  if (path.empty()) {
    LOG(ERROR) << "Empty database path";
    return false;
  }
  if (restrict_to_user_) {
    // Create the file owner-only before SQLite sees it, so that there is no
    // moment in which it is readable by others.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
      LOG(ERROR) << "Cannot create database file " << path << ": " << strerror(errno);
      return false;
    }
    // The mode given to open() counts only when the file is created, so an existing file needs
    // this call. A failure is logged and the open goes on.
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0)
      LOG(WARNING) << "Cannot restrict database file " << path << ": " << strerror(errno);
    close(fd);
  }
  return OpenInternal(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Connection::OpenReadOnly(const std::string& path) {
  if (path.empty()) return false;
  return OpenInternal(path, SQLITE_OPEN_READONLY);
}

bool Connection::OpenInMemory() {
  return OpenInternal(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Connection::set_busy_handler(BusyHandler handler) {
  busy_handler_ = std::move(handler);
  // SQLite keeps the raw this pointer for OnBusy. An empty handler uninstalls the callback, and a
  // locked database then fails at once.
  if (db_) sqlite3_busy_handler(db_, busy_handler_ ? &Connection::OnBusy : nullptr, this);
}

// static
int Connection::OnBusy(void* connection, int attempt) {
  Connection* self = static_cast<Connection*>(connection);
  return self->busy_handler_ && self->busy_handler_(attempt) ? 1 : 0;
}

bool Connection::OpenInternal(const std::string& file_name, int flags) {
  CHECK(!db_) << "sql::Connection is already open.";
  if (db_) return false;
  open_result_ = SQLITE_OK;
  if (one_thread_only_) flags |= SQLITE_OPEN_NOMUTEX;
  int err = sqlite3_open_v2(file_name.c_str(), &db_, flags, nullptr);
  if (err != SQLITE_OK) {
    open_result_ = err;
    OnSqliteError(err, "open");
    // SQLite usually hands back a handle even when opening fails, and it must be closed.
    // OnSqliteError runs before this because it reads the message from the handle.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // From here on results carry extended codes, which is why the fault tests mask with 0xff before
  // comparing.
  sqlite3_extended_result_codes(db_, 1);
  if (busy_handler_) sqlite3_busy_handler(db_, &Connection::OnBusy, this);
  path_ = file_name;
  // Make sure the file really is a database before anybody relies on it.
  err = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  // sqlite3_open_v2 does not read the file header, so a file that is no database first shows up in
  // this query. The code and message are taken before Close drops the handle.
  if (err != SQLITE_OK) {
    open_result_ = sqlite3_extended_errcode(db_);
    OnSqliteError(open_result_, "SELECT count(*) FROM sqlite_master");
    Close();
    return false;
  }
  return true;
}

void Connection::Close() {
  statement_cache_.clear();
  // Only the refs are dropped. Erasing the entries would invalidate the iterators in text_memo_
  // and the text pointers handed to callers.
  for (auto& entry : text_statement_cache_) entry.second = nullptr;
  // Statements held elsewhere are finalised and detached now.
  std::set<StatementRef*> open;
  // The refs are not owned here; their holders still release them later. Close detaches each one,
  // so those releases no longer reach this connection.
  open.swap(open_statements_);
  for (StatementRef* ref : open) ref->Close();
  if (db_) {
    // sqlite3_close refuses with SQLITE_BUSY while statements are unfinalised, hence the steps
    // above. It rolls back a transaction still open, so the nesting state below starts again from
    // zero.
    int err = sqlite3_close(db_);
    if (err != SQLITE_OK) LOG(ERROR) << "sqlite3_close failed: " << sqlite3_errstr(err);
    db_ = nullptr;
  }
  transaction_nesting_ = 0;
  needs_rollback_ = false;
}

void Connection::Preload() {
  if (!db_ || path_.empty() || path_ == ":memory:") return;
  int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // Offset 0 with length 0 means the whole file. The result is ignored because this is only a hint
  // to the kernel.
  posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  close(fd);
}

bool Connection::BeginTransaction() {
  if (needs_rollback_) {
    // An inner transaction was rolled back; the outer one is doomed.
    // It is not entered, so the caller must not end it either.
    return false;
  }
  bool success = true;
  // Only the step from depth 0 to 1 talks to SQLite. If BEGIN fails the depth stays 0, so the
  // caller has nothing to end.
  if (!transaction_nesting_) {
    needs_rollback_ = false;
    success = Execute("BEGIN TRANSACTION");
    if (!success) return false;
  }
  ++transaction_nesting_;
  return success;
}

void Connection::RollbackTransaction() {
  if (!transaction_nesting_) {
    NOTREACHED() << "Rolling back a nonexistent transaction";
    return;
  }
  // Example: Begin, Begin, Rollback leaves depth 1 with needs_rollback_ set. A new Begin is now
  // refused, and the outer Commit brings the depth to 0, runs ROLLBACK and returns false.
  --transaction_nesting_;
  if (transaction_nesting_ > 0) {
    needs_rollback_ = true;
    return;
  }
  // SQLite may have rolled the transaction back itself (a full disk, an
  // I/O error): then there is nothing left to roll back.
  if (db_ && !sqlite3_get_autocommit(db_)) Execute("ROLLBACK");
  needs_rollback_ = false;
}

bool Connection::CommitTransaction() {
  if (!transaction_nesting_) {
    NOTREACHED() << "Committing a nonexistent transaction";
    return false;
  }
  --transaction_nesting_;
  // An inner commit writes nothing yet. Its result only tells whether the outer transaction can
  // still succeed.
  if (transaction_nesting_ > 0) return !needs_rollback_;
  if (needs_rollback_) {
    Execute("ROLLBACK");
    needs_rollback_ = false;
    return false;
  }
  if (Execute("COMMIT")) return true;
  // A failed COMMIT may leave the transaction open (SQLITE_BUSY); end it.
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool Connection::Execute(const char* sql) {
  if (!db_) return false;
  int err = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (err != SQLITE_OK) {
    OnSqliteError(err, sql);
    return false;
  }
  return true;
}

bool Connection::IsSQLValid(const char* sql) {
  if (!db_) return false;
  sqlite3_stmt* stmt = nullptr;
  // A failure here is an expected answer, so it bypasses OnSqliteError and is neither logged nor
  // counted.
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
  sqlite3_finalize(stmt);
  return true;
}

bool Connection::HasCachedStatement(const StatementID& id) const {
  return statement_cache_.find(id) != statement_cache_.end();
}

scoped_refptr<StatementRef> Connection::GetCachedStatement(const StatementID& id, const char* sql) {
  auto it = statement_cache_.find(id);
  if (it != statement_cache_.end()) {
    // Hand it out as new: no row in progress, no values bound.
    if (it->second->is_valid()) {
      sqlite3_reset(it->second->stmt());
      sqlite3_clear_bindings(it->second->stmt());
      return it->second;
    }
    statement_cache_.erase(it);
  }
  scoped_refptr<StatementRef> statement = GetUniqueStatement(sql);
  // A failed prepare is not cached, so the next call tries again, for instance once the missing
  // table has been created.
  if (statement->is_valid()) statement_cache_[id] = statement;
  return statement;
}

scoped_refptr<StatementRef> Connection::GetCachedStatementForText(std::string_view sql,
                                                                  const std::string** text) {
  scoped_refptr<StatementRef> statement = SharedStatementForText(sql, text);
  if (statement->is_valid()) {
    sqlite3_reset(statement->stmt());
    sqlite3_clear_bindings(statement->stmt());
  }
  return statement;
}

scoped_refptr<StatementRef> Connection::SharedStatementForText(std::string_view sql,
                                                               const std::string** text) {
  // Picks one of 8 slots from the address: 0x1028 shifted by 3 is 0x205, which gives slot 5. Texts
  // that share a slot, such as those at 0x1000 and 0x1040, just overwrite each other's entry and
  // cost a map search.
  TextMemo& memo = text_memo_[(reinterpret_cast<uintptr_t>(sql.data()) >> 3) % 8];
  TextStatementCache::iterator it;
  // The same address may hold other text by now, as in a reused buffer, so the bytes decide.
  // memo.text is set together with memo.entry, so a non-null text means the iterator may be
  // followed.
  if (memo.text && memo.text == sql.data() && std::string_view(memo.entry->first) == sql) {
    it = memo.entry;
  } else {
    it = text_statement_cache_.find(sql);
    if (it == text_statement_cache_.end())
      it = text_statement_cache_.emplace(std::string(sql), nullptr).first;
    memo.text = sql.data();
    memo.entry = it;
  }
  if (text) *text = &it->first;
  if (it->second && it->second->is_valid()) return it->second;
  // Prepares from the stored key because a string_view need not end in a null byte, which the
  // length of -1 passed to SQLite relies on.
  scoped_refptr<StatementRef> statement = GetUniqueStatement(it->first.c_str());
  it->second = statement->is_valid() ? statement : nullptr;
  return statement;
}

scoped_refptr<StatementRef> Connection::GetUniqueStatement(const char* sql) {
  // Answers an invalid ref instead of null, so callers can ask is_valid() without a null check.
  if (!db_) return new StatementRef(nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  int err = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (err != SQLITE_OK) {
    OnSqliteError(err, sql);
    if (stmt) sqlite3_finalize(stmt);
    return new StatementRef(nullptr, nullptr);
  }
  return new StatementRef(this, stmt);
}

bool Connection::DoesTableExist(const char* table_name) const {
  if (!db_ || !table_name) return false;
  sqlite3_stmt* stmt = nullptr;
  // NOCASE matches SQLite's own treatment of table names, so "Meta" finds "meta". Views do not
  // count, as their type differs.
  const char kSql[] = "SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE";
  if (sqlite3_prepare_v2(db_, kSql, -1, &stmt, nullptr) != SQLITE_OK) {
    OnSqliteError(sqlite3_errcode(db_), kSql);
    return false;
  }
  sqlite3_bind_text(stmt, 1, table_name, -1, SQLITE_TRANSIENT);
  bool exists = sqlite3_step(stmt) == SQLITE_ROW;
  sqlite3_finalize(stmt);
  return exists;
}

bool Connection::DoesColumnExist(const char* table_name, const char* column_name) const {
  if (!db_ || !table_name || !column_name) return false;
  sqlite3_stmt* stmt = nullptr;
  const char kSql[] = "SELECT 1 FROM pragma_table_info(?) WHERE name=? COLLATE NOCASE";
  if (sqlite3_prepare_v2(db_, kSql, -1, &stmt, nullptr) != SQLITE_OK) {
    OnSqliteError(sqlite3_errcode(db_), kSql);
    return false;
  }
  sqlite3_bind_text(stmt, 1, table_name, -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, column_name, -1, SQLITE_TRANSIENT);
  bool exists = sqlite3_step(stmt) == SQLITE_ROW;
  sqlite3_finalize(stmt);
  return exists;
}

int64 Connection::GetLastInsertRowId() const {
  if (!db_) return 0;
  return sqlite3_last_insert_rowid(db_);
}

int Connection::GetLastChangeCount() const {
  if (!db_) return 0;
  return sqlite3_changes(db_);
}

int Connection::GetErrorCode() const {
  if (!db_) return SQLITE_ERROR;
  return sqlite3_errcode(db_);
}

int Connection::GetLastErrno() const {
  if (!db_) return -1;
  int err = 0;
  // Negative results are not errno values: -1 means no open database, -2 that SQLite could not
  // answer.
  if (sqlite3_file_control(db_, nullptr, SQLITE_FCNTL_LAST_ERRNO, &err) != SQLITE_OK) return -2;
  return err;
}

const char* Connection::GetErrorMessage() const {
  if (!db_) return "sql::Connection has no open database";
  return sqlite3_errmsg(db_);
}

void Connection::StatementRefCreated(StatementRef* ref) { open_statements_.insert(ref); }

void Connection::StatementRefDeleted(StatementRef* ref) { open_statements_.erase(ref); }

int Connection::OnSqliteError(int err, const char* sql) const {
  // Counting comes before the log filter, so failures that are not logged still count. A busy or
  // locked result raises both storage_faults_ and busy_faults_.
  if (IsStorageFault(err)) ++storage_faults_;
  if ((err & 0xff) == SQLITE_BUSY || (err & 0xff) == SQLITE_LOCKED) ++busy_faults_;
  if (IsDamageFault(err)) ++damage_faults_;
  const char* text = sql ? sql : "";
  // A run is broken by another code or another text. Within a run the test below logs count 4 (4 &
  // 3 is 0) and skips count 6 (6 & 5 is 4).
  if (err == repeated_error_ && repeated_sql_ == text) {
    ++repeat_count_;
  } else {
    repeated_error_ = err;
    repeated_sql_ = text;
    repeat_count_ = 1;
  }
  // A power of two: the 1st, 2nd, 4th, 8th... time in a row.
  if ((repeat_count_ & (repeat_count_ - 1)) != 0) return err;
  const char* message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(err);
  if (repeat_count_ == 1) {
    LOG(ERROR) << "sqlite error " << err << " (" << message << ") in: " << text;
  } else {
    LOG(ERROR) << "sqlite error " << err << " (" << message << ") in: " << text << " ("
               << repeat_count_ << " times in a row)";
  }
  return err;
}

bool IsStorageFault(int result) {
  // Example: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
  switch (result & 0xff) {  // the primary code of an extended one
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL: return true;
    default: return false;
  }
}

bool IsDamageFault(int result) {
  switch (result & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return true;
    default: return false;
  }
}

}  // namespace sql
