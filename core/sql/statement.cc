/*
 * Runs SQLite statements in two modes behind one set of Bind methods. Without a deferred block, a
 * bind goes straight to the prepared statement in ref_, and CheckOk turns its result code into
 * last_result_ and succeeded_. With one, Record or RecordBytes packs the value into a growing
 * block through Reserve, and ForEachDeferred later unpacks the values in order, either for
 * RunDeferred to bind and step or for AppendDeferredTo to write out. NewDeferredFrom reverses that
 * writing by binding the values afresh. Reserve and ForEachDeferred must agree on the tag layout
 * byte for byte.
 */
#include "core/sql/statement.h"

#include <sqlite3.h>
#include <string.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <new>

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "core/sql/byte_record.h"

namespace sql {

namespace {

// Little-endian stores and loads of the packed values.
void StoreU32(char* to, uint32 value) {
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  // Copied with memcpy because packed values have no padding, so the address may have any
  // alignment.
  memcpy(to, &value, sizeof(value));
}

uint32 LoadU32(const char* from) {
  uint32 value;
  memcpy(&value, from, sizeof(value));
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

uint64 LoadU64(const char* from) {
  uint64 value;
  memcpy(&value, from, sizeof(value));
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

// A written-out value's position and type ahead of its bytes.
constexpr size_t kValueHead = 4 + 1;

// A kept value's tag: its SQLite type, whether its position follows, and
// for an integer the bytes kept of it (1 << the size code).
constexpr int kTypeBits = 0x07;
constexpr int kExplicitPosition = 0x08;
// The size code sits in bits 4 and 5, clear of the type and the position flag. The integer 200
// needs 2 bytes, code 1, so its tag is 0x01 | 0x10 = 0x11, or 0x19 when its position follows.
constexpr int kSizeShift = 4;

// What a value takes when its kind is not known yet: most are numbers,
// most of them small.
constexpr size_t kTypicalValue = 1 + 4;

// The most room a deferred write is given ahead for its values, after
// one of the same text grew to it: a larger one grows as it is recorded.
constexpr size_t kMostRoomAhead = 1024;

// The size code of the fewest bytes that hold |value| sign-extended.
int IntegerSizeCode(int64 value) {
  // The limits are those of signed types, since LoadInteger extends the sign: 127 fits one byte,
  // but 128 takes two, as a lone 0x80 would be read back as -128.
  if (value >= INT8_MIN && value <= INT8_MAX) return 0;
  if (value >= INT16_MIN && value <= INT16_MAX) return 1;
  if (value >= INT32_MIN && value <= INT32_MAX) return 2;
  return 3;
}

// An integer's low |n| bytes (1, 2, 4 or 8), little-endian.
void StoreInteger(char* to, uint64 bits, size_t n) {
  // Copying the first |n| bytes of |bits| keeps its low bytes only where those come first in
  // memory; other machines take the byte loop below.
  if constexpr (std::endian::native == std::endian::little) {
    switch (n) {
      case 1: *to = static_cast<char>(bits); return;
      case 2: memcpy(to, &bits, 2); return;
      case 4: memcpy(to, &bits, 4); return;
      default: memcpy(to, &bits, 8); return;
    }
  }
  for (size_t i = 0; i < n; ++i) to[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
}

// The integer kept in |n| bytes, sign-extended.
int64 LoadInteger(const char* from, size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    switch (n) {
      // Going through a signed type of the kept width is what extends the sign: the byte 0xFF
      // comes back as -1, not 255.
      case 1: return static_cast<int8>(*from);
      case 2: {
        int16 value;
        memcpy(&value, from, 2);
        return value;
      }
      case 4: {
        int32 value;
        memcpy(&value, from, 4);
        return value;
      }
      default: {
        int64 value;
        memcpy(&value, from, 8);
        return value;
      }
    }
  }
  uint64 bits = 0;
  for (size_t i = 0; i < n; ++i)
    bits |= static_cast<uint64>(static_cast<uint8>(from[i])) << (8 * i);
  // Moves the kept sign bit up to bit 63 and shifts it back down arithmetically. For two bytes
  // holding 0xFFFE, |unused| is 48 and the result is -2; for eight bytes there is nothing to
  // extend.
  const int unused = static_cast<int>(64 - 8 * n);
  return unused ? static_cast<int64>(bits << unused) >> unused : static_cast<int64>(bits);
}

}  // namespace

Statement::Statement() : last_result_(0), succeeded_(false) {}

Statement::Statement(scoped_refptr<StatementRef> ref)
    : ref_(std::move(ref)), last_result_(0), succeeded_(false) {}

// The deferred block is a raw pointer, so it has to be freed by hand here; that also drops its
// reference to the shared statement.
Statement::~Statement() {
  Reset(true);
  DeleteDeferredBlock(deferred_);
}

// static
Statement::Deferred* Statement::NewDeferredBlock(size_t capacity, Deferred* from) {
  // The block may come out larger than asked for, and the surplus is credited to |capacity| below.
  // DeleteDeferredBlock relies on header plus capacity being exactly the size that was allocated.
  const size_t block = RecycledBlocks::BlockSize(sizeof(Deferred) + capacity);
  Deferred* deferred = static_cast<Deferred*>(RecycledBlocks::Allocate(block));
  if (from) {
    // Carries over the counters, the last position and the shared reference, but not the value
    // bytes, which GrowDeferred copies itself. The moved capacity is the old block's and is
    // overwritten just below.
    new (deferred) Deferred(std::move(*from));
  } else {
    // The last position starts at -1 so that a first value at position 0 counts as following on
    // and needs no explicit position.
    new (deferred) Deferred{nullptr, nullptr, nullptr, 0, 0, 0, 0, -1};
  }
  deferred->capacity = static_cast<uint32>(block - sizeof(Deferred));
  return deferred;
}

// static
void Statement::DeleteDeferredBlock(Deferred* deferred) {
  if (!deferred) return;
  // Worked out before the destructor runs, because the capacity is read from the block itself.
  const size_t block = sizeof(Deferred) + deferred->capacity;
  deferred->~Deferred();
  RecycledBlocks::Free(deferred, block);
}

// static
Statement* Statement::NewDeferred(Connection* connection, std::string_view sql) {
  Statement* statement = new Statement();
  // With a null connection the result has neither a deferred block nor a ref, so is_valid() is
  // false and its binds fail.
  if (connection) {
    // Prepared once per text; it is made ready when the write runs.
    const std::string* text = nullptr;
    scoped_refptr<StatementRef> shared = connection->SharedStatementForText(sql, &text);
    // One block for the values of a whole row, as a rule: as many bytes as
    // the last write of the text grew to, when that fits a recycled block.
    const int params = shared->is_valid() ? sqlite3_bind_parameter_count(shared->stmt()) : 0;
    // Five parameters ask for 5 * 5 = 25 bytes. If the text's last write used 300, the room
    // becomes 300; if it used 4000, that is over kMostRoomAhead, so 25 stands and the block grows
    // while recording.
    size_t room = static_cast<size_t>(params) * kTypicalValue;
    if (shared->deferred_room() <= kMostRoomAhead)
      room = std::max<size_t>(room, shared->deferred_room());
    Deferred* deferred = NewDeferredBlock(room, nullptr);
    deferred->connection = connection;
    deferred->sql = text;
    deferred->shared = std::move(shared);
    statement->deferred_ = deferred;
  }
  return statement;
}

// Out of line, so that Reserve's usual path saves no registers for it.
[[gnu::noinline]] Statement::Deferred* Statement::GrowDeferred(size_t n) {
  Deferred* deferred = deferred_;
  const size_t needed = deferred->size + n;
  // Doubling keeps the number of moves low when many values are recorded. With 40 bytes of
  // capacity, 38 used and 9 more wanted, 47 are needed and 80 are asked for. Near the 32-bit limit
  // only the needed size is requested.
  size_t capacity = std::max<size_t>(needed, 2 * static_cast<size_t>(deferred->capacity));
  if (capacity > UINT32_MAX - sizeof(Deferred)) capacity = needed;
  Deferred* grown = NewDeferredBlock(capacity, deferred);
  memcpy(grown->bytes(), deferred->bytes(), deferred->size);
  // The old block is gone after this, so pointers into it, including a caller's copy of deferred_,
  // must be replaced by the returned one.
  DeleteDeferredBlock(deferred);
  deferred_ = grown;
  if (grown->shared && needed <= UINT32_MAX)
    grown->shared->set_deferred_room(static_cast<uint32>(needed));
  return grown;
}

// Writes the tag and, if needed, the position, and leaves the caller to fill in the value's bytes
// at the returned address. The caller must fill them all, since the counters already include them.
// The size limit is tested before any counter changes, so a null return leaves the earlier values
// intact.
char* Statement::Reserve(int col, int tag, size_t n, size_t form) {
  Deferred* deferred = deferred_;
  // Positions 0, 1, 5 make the first two values implicit and give the third a 4-byte position. The
  // sum is done in 64 bits so that a last position of INT32_MAX does not overflow.
  const bool explicit_position =
      static_cast<int64>(col) != static_cast<int64>(deferred->last_position) + 1;
  if (explicit_position) {
    tag |= kExplicitPosition;
    n += 4;
  }
  ++n;
  // The kept form is never longer than the written-out one, which stays
  // under 4 GB with the header.
  if (form > UINT32_MAX - sizeof(Deferred) - deferred->form_size) return nullptr;
  // Compares with the room left instead of adding to |size|, which cannot wrap because |size|
  // never exceeds |capacity|.
  if (n > deferred->capacity - deferred->size) [[unlikely]]
    deferred = GrowDeferred(n);
  char* at = deferred->bytes() + deferred->size;
  deferred->size += static_cast<uint32>(n);
  deferred->form_size += static_cast<uint32>(form);
  deferred->last_position = col;
  ++deferred->count;
  *at++ = static_cast<char>(tag);
  if (explicit_position) {
    StoreU32(at, static_cast<uint32>(col));
    at += 4;
  }
  return at;
}

// Out of line, as RecordBytes: a bind that goes straight to SQLite stays as
// short as it would be without a deferred form.
[[gnu::noinline]] bool Statement::Record(int col, int type, uint64 bits) {
  // For a deferred statement this asks whether the connection is open, so values cannot be
  // recorded after it closes. The position is not checked against the statement's parameters; a
  // wrong one shows up as a bind error in Run.
  if (!is_valid()) return false;
  if (type == SQLITE_NULL) return Reserve(col, type, 0, kValueHead) != nullptr;
  int tag = type;
  size_t n = 8;
  if (type == SQLITE_INTEGER) {
    const int code = IntegerSizeCode(static_cast<int64>(bits));
    tag |= code << kSizeShift;
    n = size_t{1} << code;
  }
  // The written-out size is counted with all 8 bytes whatever |n| is, because AppendDeferredTo
  // does not shorten integers.
  char* at = Reserve(col, tag, n, kValueHead + 8);
  if (!at) return false;
  StoreInteger(at, bits, n);
  return true;
}

[[gnu::noinline]] bool Statement::RecordBytes(int col, int type, const char* data, size_t size) {
  if (!is_valid()) return false;
  // Lengths are 32-bit; a row's values never come near 4 GB.
  if (size > UINT32_MAX - kValueHead - 4) return false;
  char* at = Reserve(col, type, 4 + size, kValueHead + 4 + size);
  if (!at) return false;
  StoreU32(at, static_cast<uint32>(size));
  // An empty value may come with a null |data|, which must not be passed to memcpy.
  if (size) memcpy(at + 4, data, size);
  return true;
}

// Calls |value| with each kept value's position (0-based), type, integer
// or double bits, and bytes (text or a blob) in order.
template <class Visit>
bool Statement::ForEachDeferred(Visit&& value) const {
  // Walks the block from the front, because a value's start and an implicit position are known
  // only from the value before it. The visitor stops the walk by returning false. The byte
  // pointers it gets lie inside the block, are not NUL-terminated and hold only until the block
  // grows or is freed.
  const char* at = deferred_->bytes();
  int col = -1;
  for (uint32 i = deferred_->count; i > 0; --i) {
    // Read as unsigned so that the shifts and masks below never see a negative tag.
    const int tag = static_cast<uint8>(*at++);
    if (tag & kExplicitPosition) {
      col = static_cast<int>(LoadU32(at));
      at += 4;
    } else {
      ++col;
    }
    const int type = tag & kTypeBits;
    uint64 bits = 0;
    const char* bytes = nullptr;
    uint32 size = 0;
    switch (type) {
      case SQLITE_INTEGER: {
        const size_t n = size_t{1} << ((tag >> kSizeShift) & 3);
        bits = static_cast<uint64>(LoadInteger(at, n));
        at += n;
        break;
      }
      case SQLITE_FLOAT:
        bits = LoadU64(at);
        at += 8;
        break;
      case SQLITE_TEXT:
      case SQLITE_BLOB:
        size = LoadU32(at);
        bytes = at + 4;
        at += 4 + size;
        break;
      default: break;
    }
    if (!value(col, type, bits, bytes, size)) return false;
  }
  return true;
}

// The visitor stops at the first failed bind and leaves its code in |err|, so the walk's own
// result is not needed. A failed bind is returned without stepping, so a write never runs with
// part of its values.
int Statement::BindAndStepDeferred(sqlite3_stmt* stmt) {
  int err = SQLITE_OK;
  ForEachDeferred([&](int col, int type, uint64 bits, const char* bytes, uint32 size) {
    const int param = col + 1;
    switch (type) {
      case SQLITE_NULL: err = sqlite3_bind_null(stmt, param); break;
      case SQLITE_INTEGER: err = sqlite3_bind_int64(stmt, param, static_cast<int64>(bits)); break;
      case SQLITE_FLOAT: {
        double real;
        memcpy(&real, &bits, sizeof(real));
        err = sqlite3_bind_double(stmt, param, real);
        break;
      }
      case SQLITE_TEXT:
        // SQLITE_STATIC makes SQLite read straight from the deferred block instead of copying it.
        // That holds because the block does not change during the step and RunDeferred clears the
        // bindings before it returns.
        err = sqlite3_bind_text64(stmt, param, bytes, size, SQLITE_STATIC, SQLITE_UTF8);
        break;
      case SQLITE_BLOB:
        if (size == 0)
          err = sqlite3_bind_zeroblob(stmt, param, 0);
        else
          err = sqlite3_bind_blob(stmt, param, bytes, static_cast<int>(size), SQLITE_STATIC);
        break;
    }
    return err == SQLITE_OK;
  });
  if (err != SQLITE_OK) return err;
  return sqlite3_step(stmt);
}

// The recorded values are left in place, so the same write can be run again, for instance after a
// failure.
bool Statement::RunDeferred() {
  if (!is_valid()) return false;
  Deferred* deferred = deferred_;
  if (!deferred->shared->is_valid())  // Closed since it was made; prepare again.
    deferred->shared = deferred->connection->SharedStatementForText(*deferred->sql, nullptr);
  if (!deferred->shared->is_valid()) return false;
  // The shared statement is used in place and left reset with no values
  // bound, whatever the outcome, for the next write of the same text (so it
  // is not reset when a write is made); one left part-way through its rows
  // by another user is reset here.
  ref_ = deferred->shared;
  // Remembered on the shared statement so that NewDeferred can give the next write of this text
  // enough room at once.
  ref_->set_deferred_room(deferred->size);
  sqlite3_stmt* stmt = ref_->stmt();
  if (sqlite3_stmt_busy(stmt)) sqlite3_reset(stmt);
  int err = BindAndStepDeferred(stmt);
  // Must come while ref_ is still set, since CheckOk reports an error through the connection and
  // text it reaches from there.
  CheckOk(err);
  sqlite3_reset(stmt);
  // Without this the shared statement would keep pointers into this object's block after the block
  // is freed.
  sqlite3_clear_bindings(stmt);
  // Letting go here keeps this object's destructor from resetting a statement that another write
  // may be using by then.
  ref_ = nullptr;
  // A statement that yields a row makes this false although Succeeded() is true, as in Run().
  return err == SQLITE_DONE;
}

namespace record = byte_record;

bool Statement::AppendDeferredTo(std::string* out) const {
  if (!deferred_ || !deferred_->sql) return false;
  record::PutBytes(out, *deferred_->sql);
  record::PutU32(out, deferred_->count);
  // form_size is the sum of the |form| sizes passed to Reserve, so the values appended below fit
  // without growing the string again.
  out->reserve(out->size() + deferred_->form_size);
  ForEachDeferred([out](int col, int type, uint64 bits, const char* bytes, uint32 size) {
    // The position is written for each value, even one that was implicit in the block, so a reader
    // needs no state from the value before.
    record::PutU32(out, static_cast<uint32>(col));
    out->push_back(static_cast<char>(type));
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
      record::PutU64(out, bits);
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      record::PutBytes(out, std::string_view(bytes, size));
    }
    return true;
  });
  return true;
}

// static
Statement* Statement::NewDeferredFrom(Connection* connection, std::string_view* in) {
  std::string_view sql;
  uint32 count = 0;
  // The fields are taken in the order AppendDeferredTo puts them. When null is returned, here or
  // further down, |in| may already stand part-way through the statement, so a caller cannot retry
  // from it.
  if (!connection || !record::TakeBytes(in, &sql) || sql.empty() || !record::TakeU32(in, &count))
    return nullptr;
  // Held by a unique_ptr so that each early return below frees the half-built statement.
  std::unique_ptr<Statement> statement(NewDeferred(connection, sql));
  for (uint32 i = 0; i < count; ++i) {
    uint32 col = 0;
    // The range check comes before the casts to int, and the emptiness check before the type byte
    // is read.
    if (!record::TakeU32(in, &col) || in->empty() || col > 999) return nullptr;
    const int type = static_cast<uint8>((*in)[0]);
    in->remove_prefix(1);
    bool bound = false;
    switch (type) {
      case SQLITE_NULL: bound = statement->BindNull(static_cast<int>(col)); break;
      case SQLITE_INTEGER: {
        uint64 value = 0;
        // Going through the ordinary bind packs the number again in its shortest form, so the new
        // block matches one recorded directly.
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
      // An unknown type leaves |bound| false, which rejects the whole statement instead of
      // skipping a value whose length is not known.
      default: break;
    }
    if (!bound) return nullptr;
  }
  return statement.release();
}

// This is the written-out size, not the memory used: the integer 7 at the next position takes 2
// bytes in the block but 4 + 1 + 8 = 13 here.
size_t Statement::deferred_size() const { return deferred_ ? deferred_->form_size : 0; }

void Statement::Assign(scoped_refptr<StatementRef> ref) {
  // Done before ref_ is replaced, because Reset works on the statement currently held.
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

// False means either the end of the rows or an error; Succeeded() tells them apart, being true
// after DONE.
bool Statement::Step() {
  if (!is_valid()) return false;
  int err = sqlite3_step(stmt());
  CheckOk(err);
  return err == SQLITE_ROW;
}

// Clears the success flag but keeps last_result_, so Succeeded() has to be asked before a reset. A
// deferred statement holds no ref between runs, so its recorded values are not touched here.
void Statement::Reset(bool clear_bound_vars) {
  if (has_statement()) {
    sqlite3_reset(stmt());
    if (clear_bound_vars) sqlite3_clear_bindings(stmt());
  }
  succeeded_ = false;
}

bool Statement::Succeeded() const { return is_valid() && succeeded_; }

bool Statement::CheckOk(int err) {
  // The full extended code is kept for callers while the test uses its low byte: 2067, a unique
  // constraint failure, gives 2067 & 0xff = 19, the general constraint error.
  last_result_ = err;
  // Extended result codes are on; the low byte is the primary code.
  int primary = err & 0xff;
  succeeded_ = primary == SQLITE_OK || primary == SQLITE_ROW || primary == SQLITE_DONE;
  if (!succeeded_ && ref_ && ref_->connection())
    ref_->connection()->OnSqliteError(err, GetSQLStatement());
  return succeeded_;
}

// Positions are 0-based here and 1-based in SQLite, hence the + 1 in each direct bind. A recorded
// bind does not pass through CheckOk, so last_result_ stays as it was until Run.
bool Statement::BindNull(int col) {
  if (deferred_) return Record(col, SQLITE_NULL, 0);
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_null(stmt(), col + 1));
}

bool Statement::BindBool(int col, bool val) { return BindInt(col, val ? 1 : 0); }

bool Statement::BindInt(int col, int val) {
  // Widened as a signed number first, so that -1 keeps its sign and still packs into one byte.
  if (deferred_) return Record(col, SQLITE_INTEGER, static_cast<uint64>(static_cast<int64>(val)));
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_int(stmt(), col + 1, val));
}

bool Statement::BindInt64(int col, int64 val) {
  if (deferred_) return Record(col, SQLITE_INTEGER, static_cast<uint64>(static_cast<int64>(val)));
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_int64(stmt(), col + 1, val));
}

bool Statement::BindDouble(int col, double val) {
  if (deferred_) {
    uint64 bits;
    memcpy(&bits, &val, sizeof(bits));
    return Record(col, SQLITE_FLOAT, bits);
  }
  if (!is_valid()) return false;
  return CheckOk(sqlite3_bind_double(stmt(), col + 1, val));
}

bool Statement::BindCString(int col, const char* val) {
  if (!val) return BindNull(col);
  if (deferred_) return RecordBytes(col, SQLITE_TEXT, val, strlen(val));
  if (!is_valid()) return false;
  // SQLITE_TRANSIENT has SQLite take its own copy, so the caller's buffer may go away before the
  // statement is stepped.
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
    // Converted while recording because the replay binds deferred text as UTF-8.
    std::string utf8 = UTF16ToUTF8(val);
    return RecordBytes(col, SQLITE_TEXT, utf8.data(), utf8.size());
  }
  if (!is_valid()) return false;
  // SQLite wants the length in bytes, so five char16_t units are passed as 10.
  return CheckOk(sqlite3_bind_text16(stmt(), col + 1, val.data(),
                                     static_cast<int>(val.size() * sizeof(char16_t)),
                                     SQLITE_TRANSIENT));
}

bool Statement::BindBlob(int col, const void* val, int val_len) {
  // A null pointer is accepted only with length 0, which binds an empty blob.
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

// Guards the column readers, since SQLite leaves an out-of-range column undefined. It does not
// tell whether a row is current; that is up to the caller after Step().
bool Statement::CheckColumn(int col) const {
  return is_valid() && col >= 0 && col < sqlite3_column_count(stmt());
}

ColType Statement::ColumnType(int col) const {
  if (!CheckColumn(col)) return COLUMN_TYPE_NULL;
  // The cast works because the ColType values equal SQLite's own type codes, 1 to 5.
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
  // As in ColumnString, the text is fetched before its length, so that the length is that of the
  // UTF-16 form.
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
  // The memory belongs to SQLite and is good only until the next step, reset or type conversion of
  // this column; copy it to keep it longer.
  return sqlite3_column_blob(stmt(), col);
}

// False means no output string or no such column; an empty or NULL value gives true with an empty
// string.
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
