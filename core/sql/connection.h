#ifndef CORE_SQL_CONNECTION_H_
#define CORE_SQL_CONNECTION_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/basictypes.h"
#include "base/ref_counted.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

class Connection;

// Identifies a cached statement by the place in the source that prepares it.
// Two statements with the same id must have the same text.
class StatementID {
 public:
  StatementID(const char* file, int line) : file_(file), line_(line) {}
  // For statements made from a fixed name rather than a source location.
  explicit StatementID(const char* unique_name) : file_(unique_name), line_(-1) {}

  bool operator<(const StatementID& other) const;

 private:
  const char* file_;
  int line_;
};

#define SQL_FROM_HERE ::sql::StatementID(__FILE__, __LINE__)

// A prepared SQLite statement shared between the connection's statement
// cache and the sql::Statement objects using it. When the connection closes,
// every outstanding ref is finalised and becomes invalid, so a Statement may
// safely outlive its connection.
class StatementRef : public base::RefCounted<StatementRef> {
 public:
  // |connection| and |stmt| may be null for an invalid statement.
  StatementRef(Connection* connection, sqlite3_stmt* stmt);

  bool is_valid() const { return stmt_ != nullptr; }
  Connection* connection() const { return connection_; }
  sqlite3_stmt* stmt() const { return stmt_; }

  // Finalises the statement and detaches it from the connection.
  void Close();

  // The bytes of values the last deferred write of this statement grew to
  // hold (Statement::NewDeferred); the next one starts with room for them.
  uint32 deferred_room() const { return deferred_room_; }
  void set_deferred_room(uint32 bytes) { deferred_room_ = bytes; }

 private:
  friend class base::RefCounted<StatementRef>;
  ~StatementRef();

  Connection* connection_;
  sqlite3_stmt* stmt_;
  uint32 deferred_room_ = 0;
  DISALLOW_COPY_AND_ASSIGN(StatementRef);
};

// One connection to a SQLite database, used on one thread at a time.
class Connection {
 public:
  Connection();
  ~Connection();

  // Creates the file with owner-only permissions (0600) when it is missing,
  // and tightens an existing file to 0600. SQLite creates its journal with
  // the database file's permissions. Call before Open.
  void set_restrict_to_user() { restrict_to_user_ = true; }

  // For a connection its owner uses on one thread only: SQLite takes none of
  // its own locks around the connection's calls (its multi-thread mode,
  // SQLITE_OPEN_NOMUTEX), which a connection shared by threads would need.
  // Takes effect on every Open from then on.
  void set_one_thread_only() { one_thread_only_ = true; }
  bool one_thread_only() const { return one_thread_only_; }

  // Asked each time a statement finds the database locked by another
  // connection: |attempt| counts from 0 for one statement; true to try
  // again, false to fail the statement with SQLITE_BUSY. Without one a
  // locked database fails at once. Takes effect at once and on every Open.
  typedef std::function<bool(int attempt)> BusyHandler;
  void set_busy_handler(BusyHandler handler);

  // Opens (creating when missing) the database at |path| (UTF-8).
  bool Open(const std::string& path);
  // Opens an existing database for reading only (nothing is created).
  bool OpenReadOnly(const std::string& path);
  bool Open(const char* path) { return Open(std::string(path)); }
  // Any path type with a value() giving the UTF-8 path (FilePath).
  template <typename PathType>
  bool Open(const PathType& path) {
    return Open(std::string(path.value()));
  }
  bool OpenInMemory();
  bool is_open() const { return db_ != nullptr; }
  // The SQLite result of the last Open that failed (0 after a good one).
  int open_result() const { return open_result_; }

  // Finalises every statement (cached or not) and closes the database.
  // Statements still held by callers become invalid.
  void Close();

  // Reads the database file ahead into the OS page cache (a speed-up only).
  void Preload();

  // Transactions. Nested calls are counted: only the outermost Begin and
  // Commit reach SQLite, and a Rollback of an inner one makes the outer
  // Commit roll back instead.
  bool BeginTransaction();
  void RollbackTransaction();
  bool CommitTransaction();
  int transaction_nesting() const { return transaction_nesting_; }

  // Runs SQL text without data in it (schema changes, fixed statements).
  bool Execute(const char* sql);

  // Whether |sql| compiles against the current schema.
  bool IsSQLValid(const char* sql);

  // A statement prepared once per connection and reused: the ref is reset
  // and its bindings cleared before it is handed out again.
  scoped_refptr<StatementRef> GetCachedStatement(const StatementID& id, const char* sql);
  bool HasCachedStatement(const StatementID& id) const;
  // A fresh statement that is not cached.
  scoped_refptr<StatementRef> GetUniqueStatement(const char* sql);
  // A statement prepared once per text and reused; used by deferred
  // statements (Statement::NewDeferred), which run it at once and reset it.
  // With |text|, *text is set to the connection's copy of |sql|, which stays
  // until the connection is destroyed (closing keeps it).
  scoped_refptr<StatementRef> GetCachedStatementForText(std::string_view sql,
                                                        const std::string** text = nullptr);
  // The same statement as it stands, neither reset nor cleared: for a
  // deferred statement, made long before it runs. Every user of a statement
  // of this cache leaves it reset with no values bound.
  scoped_refptr<StatementRef> SharedStatementForText(std::string_view sql,
                                                     const std::string** text = nullptr);

  bool DoesTableExist(const char* table_name) const;
  bool DoesColumnExist(const char* table_name, const char* column_name) const;

  int64 GetLastInsertRowId() const;
  int GetLastChangeCount() const;

  // How many calls of this connection failed because of the storage
  // (IsStorageFault) and because the file is damaged (IsDamageFault), from
  // its making on: a caller compares the counts before and after its work.
  uint64 storage_faults() const { return storage_faults_; }
  uint64 damage_faults() const { return damage_faults_; }
  // Of the storage faults, those of a file locked by another connection
  // (SQLITE_BUSY, SQLITE_LOCKED).
  uint64 busy_faults() const { return busy_faults_; }

  // Logs a failed SQLite call and counts its kind; returns |err|. The same
  // failure of the same SQL again and again is counted, not repeated: it is
  // logged the 1st, 2nd, 4th, 8th... time with how often it came.
  int OnSqliteError(int err, const char* sql) const;

  int GetErrorCode() const;
  int GetLastErrno() const;
  const char* GetErrorMessage() const;

  sqlite3* db() const { return db_; }

 private:
  friend class StatementRef;

  bool OpenInternal(const std::string& file_name, int flags);
  void StatementRefCreated(StatementRef* ref);
  void StatementRefDeleted(StatementRef* ref);
  static int OnBusy(void* connection, int attempt);

  sqlite3* db_;
  std::string path_;
  bool restrict_to_user_;
  bool one_thread_only_ = false;
  int transaction_nesting_;
  bool needs_rollback_;
  std::map<StatementID, scoped_refptr<StatementRef> > statement_cache_;
  // Keys stay when the connection closes (only the statements go): deferred
  // statements point at them.
  typedef std::map<std::string, scoped_refptr<StatementRef>, std::less<> > TextStatementCache;
  TextStatementCache text_statement_cache_;
  // The entries of text_statement_cache_ found last, by the address of the
  // text asked for (its bytes are compared all the same): writes name their
  // text by a literal, and a burst of them finds its statement without a
  // search of the texts.
  struct TextMemo {
    const char* text = nullptr;
    TextStatementCache::iterator entry;
  };
  TextMemo text_memo_[8];
  std::set<StatementRef*> open_statements_;
  BusyHandler busy_handler_;
  int open_result_ = 0;
  mutable uint64 storage_faults_ = 0;
  mutable uint64 damage_faults_ = 0;
  mutable uint64 busy_faults_ = 0;
  // The failure logged last and how often it came in a row.
  mutable int repeated_error_ = 0;
  mutable std::string repeated_sql_;
  mutable uint64 repeat_count_ = 0;

  DISALLOW_COPY_AND_ASSIGN(Connection);
};

// Whether a failed call's SQLite result |result| tells of the storage, not
// of the statement: the disk is full, the file cannot be read or written,
// is read-only or held by another connection, or memory ran out. The same
// statement may succeed once that has passed.
bool IsStorageFault(int result);

// Whether |result| says that the file is no database or a damaged one: it
// will not get better by itself.
bool IsDamageFault(int result);

}  // namespace sql

#endif  // CORE_SQL_CONNECTION_H_
