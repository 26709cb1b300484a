#ifndef CORE_SQL_STATEMENT_H_
#define CORE_SQL_STATEMENT_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/sql/connection.h"
#include "core/sql/recycled_blocks.h"

namespace sql {

enum ColType {
  COLUMN_TYPE_INTEGER = 1,
  COLUMN_TYPE_FLOAT = 2,
  COLUMN_TYPE_TEXT = 3,
  COLUMN_TYPE_BLOB = 4,
  COLUMN_TYPE_NULL = 5,
};

// One use of a prepared statement: bind values by 0-based position, Step
// through rows or Run it once, read columns. Text and blobs are bound and read
// with their exact byte length, so embedded NUL bytes survive.
//
// Destroying the Statement resets the prepared statement and clears its
// bindings, so a cached statement can be handed out again.
class Statement : public RecycledObject {
 public:
  // An invalid statement; Assign() a ref before use.
  Statement();
  explicit Statement(scoped_refptr<StatementRef> ref);
  ~Statement();

  // A write to run later: binds are recorded, and Run() binds them to the
  // connection's statement for |sql| (prepared once per text) and runs it.
  // Lets thousands of queued writes share one prepared statement. Only
  // Bind*, Run, Succeeded and last_result are meaningful on it. It must not
  // outlive |connection| (a closed connection is fine: Run then fails).
  static Statement* NewDeferred(Connection* connection, std::string_view sql);

  // A deferred statement written out as bytes (its text and its recorded
  // values, appended to |out|) and made again from them, so that a write
  // can outlive the process. NewDeferredFrom takes one statement from the
  // front of |in| and answers null when the bytes do not hold one.
  bool AppendDeferredTo(std::string* out) const;
  static Statement* NewDeferredFrom(Connection* connection, std::string_view* in);
  // The bytes a deferred statement's values take written out (0 for
  // another statement).
  size_t deferred_size() const;

  // Replaces the statement this object uses (the old one is reset).
  void Assign(scoped_refptr<StatementRef> ref);

  // False when preparing failed or the connection has been closed.
  bool is_valid() const { return deferred_ ? deferred_->connection->is_open() : has_statement(); }

  // Runs a statement that returns no rows; true when it completed (DONE).
  bool Run();
  // Moves to the next row; true when a row is available.
  bool Step();
  // Makes the statement ready to run again; with |clear_bound_vars| the
  // bindings are cleared as well.
  void Reset(bool clear_bound_vars = true);
  // True when the last Run/Step ended without an error (OK, ROW or DONE).
  bool Succeeded() const;
  // The SQLite result code of the last Run/Step (or bind), 0 before any.
  int last_result() const { return last_result_; }

  bool BindNull(int col);
  bool BindBool(int col, bool val);
  bool BindInt(int col, int val);
  bool BindInt64(int col, int64 val);
  bool BindDouble(int col, double val);
  bool BindCString(int col, const char* val);
  bool BindString(int col, const std::string& val);
  bool BindString16(int col, const std::u16string& val);
  bool BindBlob(int col, const void* val, int val_len);
  bool BindBlob(int col, const std::string& val) {
    return BindBlob(col, val.data(), static_cast<int>(val.size()));
  }

  int ColumnCount() const;
  ColType ColumnType(int col) const;
  std::string ColumnName(int col) const;

  bool ColumnBool(int col) const;
  int ColumnInt(int col) const;
  int64 ColumnInt64(int col) const;
  double ColumnDouble(int col) const;
  std::string ColumnString(int col) const;
  std::u16string ColumnString16(int col) const;

  // Byte length of a text or blob column.
  int ColumnByteLength(int col) const;
  // Null (with a byte length of 0) for an empty blob.
  const void* ColumnBlob(int col) const;
  bool ColumnBlobAsString(int col, std::string* blob) const;
  void ColumnBlobAsVector(int col, std::vector<char>* val) const;
  void ColumnBlobAsVector(int col, std::vector<unsigned char>* val) const;

  // The SQL text, for logging.
  const char* GetSQLStatement() const;

 private:
  bool CheckOk(int err);
  bool CheckColumn(int col) const;

  bool has_statement() const { return ref_ && ref_->is_valid(); }
  sqlite3_stmt* stmt() const { return ref_ ? ref_->stmt() : nullptr; }

  // A write to run later: the values it was given, packed in the block
  // behind this header, each a tag byte and its bytes. The tag holds the
  // value's SQLite type (low 3 bits), whether its position follows as 4
  // bytes (kExplicitPosition; else it is the one after the value before)
  // and, for an integer, how many of its 8 bytes are kept (1, 2, 4 or 8,
  // sign-extended); then an integer's bytes, a double in 8 bytes, text or a
  // blob as a 4-byte length and its bytes, nothing for a null
  // (little-endian). Written out, each value takes the longer form
  // AppendDeferredTo names. Lives in a recycled block (recycled_blocks.h).
  struct Deferred {
    Connection* connection;
    // The connection's copy of the text, kept while the connection lives.
    const std::string* sql;
    // The shared prepared statement; fetched again by |sql| when the
    // connection was closed (and maybe reopened) since.
    scoped_refptr<StatementRef> shared;
    uint32 count;      // values recorded
    uint32 size;       // bytes of them used
    uint32 capacity;   // bytes of the block behind the header
    uint32 form_size;  // bytes of them written out
    int32 last_position;

    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
  };
  // A block for a header and |capacity| bytes of values (more when its
  // size class holds more); the header is moved from |from| when given.
  static Deferred* NewDeferredBlock(size_t capacity, Deferred* from);
  static void DeleteDeferredBlock(Deferred* deferred);
  // Room for one more value of |n| bytes here and |form| bytes written
  // out, its tag included, whose position is |col|: where its bytes go after
  // the tag (and position), which are written; null when a write's values
  // would reach 4 GB.
  char* Reserve(int col, int tag, size_t n, size_t form);
  // Moves the values to a block with room for |n| more bytes (Reserve's
  // rare path, kept out of its way).
  Deferred* GrowDeferred(size_t n);
  bool Record(int col, int type, uint64 bits);
  bool RecordBytes(int col, int type, const char* data, size_t size);
  bool RunDeferred();
  template <class Visit>
  bool ForEachDeferred(Visit&& value) const;
  // Binds the recorded values to |stmt| and steps it once.
  int BindAndStepDeferred(sqlite3_stmt* stmt);

  scoped_refptr<StatementRef> ref_;
  Deferred* deferred_ = nullptr;
  int last_result_;
  bool succeeded_;

  DISALLOW_COPY_AND_ASSIGN(Statement);
};

}  // namespace sql

#endif  // CORE_SQL_STATEMENT_H_
