#include "core/sql/statement.h"

#include <sqlite3.h>
#include <string.h>

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "core/sql/byte_record.h"

namespace sql {

Statement::Statement() : last_result_(0), succeeded_(false) {}

Statement::Statement(scoped_refptr<StatementRef> ref)
    : ref_(std::move(ref)), last_result_(0), succeeded_(false) {}

Statement::~Statement() { Reset(true); }

// static
Statement* Statement::NewDeferred(Connection* connection, std::string_view sql) {
  Statement* statement = new Statement();
  if (connection) {
    Deferred* deferred = new Deferred;
    statement->deferred_.reset(deferred);
    deferred->connection = connection;
    // Prepared once per text; it is made ready when the write runs.
    deferred->shared = connection->SharedStatementForText(sql, &deferred->sql);
    // One allocation for the values of a whole row.
    if (deferred->shared->is_valid())
      deferred->values.reserve(sqlite3_bind_parameter_count(deferred->shared->stmt()));
  }
  return statement;
}

bool Statement::Record(int col, int type, int64 integer, double real) {
  if (!is_valid()) return false;
  DeferredValue value;
  value.col = col;
  value.type = type;
  if (type == SQLITE_FLOAT)
    value.real = real;
  else
    value.integer = integer;
  value.offset = 0;
  value.size = 0;
  deferred_->values.push_back(value);
  return true;
}

bool Statement::RecordBytes(int col, int type, const char* data, size_t size) {
  if (!is_valid()) return false;
  std::string& bytes = deferred_->bytes;
  // Offsets are 32-bit; a row's values never come near 4 GB.
  if (size > UINT32_MAX || bytes.size() > UINT32_MAX - size) return false;
  DeferredValue value;
  value.col = col;
  value.type = type;
  value.integer = 0;
  value.offset = static_cast<uint32>(bytes.size());
  value.size = static_cast<uint32>(size);
  bytes.append(data, size);
  deferred_->values.push_back(value);
  return true;
}

int Statement::BindAndStepDeferred(sqlite3_stmt* stmt) {
  const char* bytes = deferred_->bytes.data();
  for (const DeferredValue& v : deferred_->values) {
    int err = SQLITE_OK;
    switch (v.type) {
      case SQLITE_NULL: err = sqlite3_bind_null(stmt, v.col + 1); break;
      case SQLITE_INTEGER: err = sqlite3_bind_int64(stmt, v.col + 1, v.integer); break;
      case SQLITE_FLOAT: err = sqlite3_bind_double(stmt, v.col + 1, v.real); break;
      case SQLITE_TEXT:
        err = sqlite3_bind_text64(stmt, v.col + 1, bytes + v.offset, v.size, SQLITE_STATIC,
                                  SQLITE_UTF8);
        break;
      case SQLITE_BLOB:
        err = v.size == 0 ? sqlite3_bind_zeroblob(stmt, v.col + 1, 0)
                          : sqlite3_bind_blob(stmt, v.col + 1, bytes + v.offset,
                                              static_cast<int>(v.size), SQLITE_STATIC);
        break;
    }
    if (err != SQLITE_OK) return err;
  }
  return sqlite3_step(stmt);
}

bool Statement::RunDeferred() {
  if (!is_valid()) return false;
  Deferred* deferred = deferred_.get();
  if (!deferred->shared->is_valid())  // Closed since it was made; prepare again.
    deferred->shared = deferred->connection->SharedStatementForText(*deferred->sql, nullptr);
  if (!deferred->shared->is_valid()) return false;
  // The shared statement is used in place and left reset with no values
  // bound, whatever the outcome, for the next write of the same text (so it
  // is not reset when a write is made); one left part-way through its rows
  // by another user is reset here.
  ref_ = deferred->shared;
  sqlite3_stmt* stmt = ref_->stmt();
  if (sqlite3_stmt_busy(stmt)) sqlite3_reset(stmt);
  int err = BindAndStepDeferred(stmt);
  CheckOk(err);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  ref_ = nullptr;
  return err == SQLITE_DONE;
}

namespace record = byte_record;

bool Statement::AppendDeferredTo(std::string* out) const {
  if (!deferred_ || !deferred_->sql) return false;
  const std::string& sql = *deferred_->sql;
  record::PutBytes(out, sql);
  record::PutU32(out, static_cast<uint32>(deferred_->values.size()));
  for (const DeferredValue& v : deferred_->values) {
    record::PutU32(out, static_cast<uint32>(v.col));
    out->push_back(static_cast<char>(v.type));
    switch (v.type) {
      case SQLITE_INTEGER: record::PutU64(out, static_cast<uint64>(v.integer)); break;
      case SQLITE_FLOAT: {
        uint64 bits;
        memcpy(&bits, &v.real, sizeof(bits));
        record::PutU64(out, bits);
        break;
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB:
        record::PutBytes(out, std::string_view(deferred_->bytes).substr(v.offset, v.size));
        break;
      default: break;
    }
  }
  return true;
}

// static
Statement* Statement::NewDeferredFrom(Connection* connection, std::string_view* in) {
  std::string_view sql;
  uint32 count = 0;
  if (!connection || !record::TakeBytes(in, &sql) || sql.empty() || !record::TakeU32(in, &count))
    return nullptr;
  std::unique_ptr<Statement> statement(NewDeferred(connection, sql));
  for (uint32 i = 0; i < count; ++i) {
    uint32 col = 0;
    if (!record::TakeU32(in, &col) || in->empty() || col > 999) return nullptr;
    const int type = static_cast<uint8>((*in)[0]);
    in->remove_prefix(1);
    bool bound = false;
    switch (type) {
      case SQLITE_NULL: bound = statement->BindNull(static_cast<int>(col)); break;
      case SQLITE_INTEGER: {
        uint64 value = 0;
        bound = record::TakeU64(in, &value) &&
                statement->BindInt64(static_cast<int>(col), static_cast<int64>(value));
        break;
      }
      case SQLITE_FLOAT: {
        uint64 bits = 0;
        double value = 0;
        if (record::TakeU64(in, &bits)) {
          memcpy(&value, &bits, sizeof(value));
          bound = statement->BindDouble(static_cast<int>(col), value);
        }
        break;
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        std::string_view bytes;
        bound = record::TakeBytes(in, &bytes) &&
                statement->RecordBytes(static_cast<int>(col), type, bytes.data(), bytes.size());
        break;
      }
      default: break;
    }
    if (!bound) return nullptr;
  }
  return statement.release();
}

size_t Statement::deferred_size() const {
  if (!deferred_) return 0;
  return deferred_->bytes.size() + deferred_->values.size() * sizeof(DeferredValue);
}

void Statement::Assign(scoped_refptr<StatementRef> ref) {
  Reset(true);
  ref_ = std::move(ref);
  last_result_ = 0;
  succeeded_ = false;
}

bool Statement::Run() {
  if (deferred_) return RunDeferred();
  if (!is_valid()) return false;
  int err = sqlite3_step(stmt());
  CheckOk(err);
  return err == SQLITE_DONE;
}

bool Statement::Step() {
  if (!is_valid()) return false;
  int err = sqlite3_step(stmt());
  CheckOk(err);
  return err == SQLITE_ROW;
}

void Statement::Reset(bool clear_bound_vars) {
  if (has_statement()) {
    sqlite3_reset(stmt());
    if (clear_bound_vars) sqlite3_clear_bindings(stmt());
  }
  succeeded_ = false;
}

bool Statement::Succeeded() const { return is_valid() && succeeded_; }

bool Statement::CheckOk(int err) {
  last_result_ = err;
  // Extended result codes are on; the low byte is the primary code.
  int primary = err & 0xff;
  succeeded_ = primary == SQLITE_OK || primary == SQLITE_ROW || primary == SQLITE_DONE;
  if (!succeeded_ && ref_ && ref_->connection())
    ref_->connection()->OnSqliteError(err, GetSQLStatement());
  return succeeded_;
}

bool Statement::BindNull(int col) {
  if (deferred_) return Record(col, SQLITE_NULL, 0, 0);
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_null(stmt(), col + 1));
}

bool Statement::BindBool(int col, bool val) { return BindInt(col, val ? 1 : 0); }

bool Statement::BindInt(int col, int val) {
  if (deferred_) return Record(col, SQLITE_INTEGER, val, 0);
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_int(stmt(), col + 1, val));
}

bool Statement::BindInt64(int col, int64 val) {
  if (deferred_) return Record(col, SQLITE_INTEGER, val, 0);
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_int64(stmt(), col + 1, val));
}

bool Statement::BindDouble(int col, double val) {
  if (deferred_) return Record(col, SQLITE_FLOAT, 0, val);
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_double(stmt(), col + 1, val));
}

bool Statement::BindCString(int col, const char* val) {
  if (!val) return BindNull(col);
  if (deferred_) return RecordBytes(col, SQLITE_TEXT, val, strlen(val));
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_text(stmt(), col + 1, val, -1, SQLITE_TRANSIENT));
}

bool Statement::BindString(int col, const std::string& val) {
  if (deferred_) return RecordBytes(col, SQLITE_TEXT, val.data(), val.size());
  if (!is_valid()) return false;
  // An explicit length keeps embedded NULs and never reads past the data.
  return CheckOk(
      sqlite3_bind_text64(stmt(), col + 1, val.data(), val.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool Statement::BindString16(int col, const std::u16string& val) {
  if (deferred_) {
    std::string utf8 = UTF16ToUTF8(val);
    return RecordBytes(col, SQLITE_TEXT, utf8.data(), utf8.size());
  }
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_text16(stmt(), col + 1, val.data(),
                                     static_cast<int>(val.size() * sizeof(char16_t)),
                                     SQLITE_TRANSIENT));
}

bool Statement::BindBlob(int col, const void* val, int val_len) {
  if (val_len < 0 || (!val && val_len > 0)) return false;
  if (deferred_)
    return RecordBytes(col, SQLITE_BLOB, static_cast<const char*>(val),
                       static_cast<size_t>(val_len));
  if (!is_valid()) return false;
  // A zero-length blob is still a blob, not NULL.
  if (val_len == 0) return CheckOk(sqlite3_bind_zeroblob(stmt(), col + 1, 0));
  return CheckOk(sqlite3_bind_blob(stmt(), col + 1, val, val_len, SQLITE_TRANSIENT));
}

int Statement::ColumnCount() const {
  if (!is_valid()) return 0;
  return sqlite3_column_count(stmt());
}

bool Statement::CheckColumn(int col) const {
  return is_valid() && col >= 0 && col < sqlite3_column_count(stmt());
}

ColType Statement::ColumnType(int col) const {
  if (!CheckColumn(col)) return COLUMN_TYPE_NULL;
  return static_cast<ColType>(sqlite3_column_type(stmt(), col));
}

std::string Statement::ColumnName(int col) const {
  if (!CheckColumn(col)) return std::string();
  const char* name = sqlite3_column_name(stmt(), col);
  return name ? std::string(name) : std::string();
}

bool Statement::ColumnBool(int col) const { return ColumnInt(col) != 0; }

int Statement::ColumnInt(int col) const {
  if (!CheckColumn(col)) return 0;
  return sqlite3_column_int(stmt(), col);
}

int64 Statement::ColumnInt64(int col) const {
  if (!CheckColumn(col)) return 0;
  return sqlite3_column_int64(stmt(), col);
}

double Statement::ColumnDouble(int col) const {
  if (!CheckColumn(col)) return 0;
  return sqlite3_column_double(stmt(), col);
}

std::string Statement::ColumnString(int col) const {
  if (!CheckColumn(col)) return std::string();
  // Text first, then its length: the conversion happens in column_text.
  const char* str = reinterpret_cast<const char*>(sqlite3_column_text(stmt(), col));
  int len = sqlite3_column_bytes(stmt(), col);
  if (!str || len <= 0) return std::string();
  return std::string(str, static_cast<size_t>(len));
}

std::u16string Statement::ColumnString16(int col) const {
  if (!CheckColumn(col)) return std::u16string();
  const void* str = sqlite3_column_text16(stmt(), col);
  int len = sqlite3_column_bytes16(stmt(), col);
  if (!str || len <= 0) return std::u16string();
  std::u16string result(static_cast<size_t>(len) / sizeof(char16_t), u'\0');
  memcpy(result.data(), str, result.size() * sizeof(char16_t));
  return result;
}

int Statement::ColumnByteLength(int col) const {
  if (!CheckColumn(col)) return 0;
  return sqlite3_column_bytes(stmt(), col);
}

const void* Statement::ColumnBlob(int col) const {
  if (!CheckColumn(col)) return nullptr;
  return sqlite3_column_blob(stmt(), col);
}

bool Statement::ColumnBlobAsString(int col, std::string* blob) const {
  if (!blob) return false;
  blob->clear();
  if (!CheckColumn(col)) return false;
  const void* p = sqlite3_column_blob(stmt(), col);
  int len = sqlite3_column_bytes(stmt(), col);
  if (p && len > 0) blob->assign(static_cast<const char*>(p), static_cast<size_t>(len));
  return true;
}

void Statement::ColumnBlobAsVector(int col, std::vector<char>* val) const {
  val->clear();
  if (!CheckColumn(col)) return;
  const void* p = sqlite3_column_blob(stmt(), col);
  int len = sqlite3_column_bytes(stmt(), col);
  if (p && len > 0) val->assign(static_cast<const char*>(p), static_cast<const char*>(p) + len);
}

void Statement::ColumnBlobAsVector(int col, std::vector<unsigned char>* val) const {
  val->clear();
  if (!CheckColumn(col)) return;
  const void* p = sqlite3_column_blob(stmt(), col);
  int len = sqlite3_column_bytes(stmt(), col);
  if (p && len > 0)
    val->assign(static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + len);
}

const char* Statement::GetSQLStatement() const {
  if (!is_valid()) return "";
  return sqlite3_sql(stmt());
}

}  // namespace sql
