/*
 * Stores named values as rows of the table meta, among them two version numbers. Init binds the
 * object to a connection and has to come before the getters and setters, which work through db_.
 * They prepare their statement in one of two private helpers, so the typed overloads differ in how
 * they bind or read the value, not in their SQL. The connection is borrowed and is not closed
 * here.
 */
#include "core/sql/meta_table.h"

#include "base/logging.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"

namespace sql {

namespace {
const char kVersionKey[] = "version";
const char kCompatibleVersionKey[] = "last_compatible_version";
}  // namespace

MetaTable::MetaTable() : db_(nullptr) {}

MetaTable::~MetaTable() {}

// static
bool MetaTable::DoesTableExist(Connection* db) { return db && db->DoesTableExist("meta"); }

bool MetaTable::Init(Connection* db, int version, int compatible_version) {
  // One binding at a time: Reset has to come before a second Init.
  CHECK(!db_ && db);
  if (!db) return false;
  db_ = db;
  if (!DoesTableExist(db)) {
    // LONGVARCHAR contains CHAR, so SQLite gives the columns TEXT affinity and stores a bound
    // integer such as 7 as the text '7'.
    if (!db_->Execute(
            "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY,value LONGVARCHAR)"))
      return false;
    if (!SetVersionNumber(version) || !SetCompatibleVersionNumber(compatible_version)) return false;
  }
  return true;
}

void MetaTable::Reset() { db_ = nullptr; }

bool MetaTable::SetVersionNumber(int version) { return SetValue(kVersionKey, version); }

int MetaTable::GetVersionNumber() {
  int version = 0;
  // A stored version 0 and a missing row look the same to the caller.
  if (!GetValue(kVersionKey, &version)) return 0;
  return version;
}

bool MetaTable::SetCompatibleVersionNumber(int version) {
  return SetValue(kCompatibleVersionKey, version);
}

int MetaTable::GetCompatibleVersionNumber() {
  int version = 0;
  if (!GetValue(kCompatibleVersionKey, &version)) return 0;
  return version;
}

bool MetaTable::SetValue(const char* key, const std::string& value) {
  Statement s;
  PrepareSetStatement(&s, key);
  // Parameter indexes count from 0 here; 0 is the key, already bound by PrepareSetStatement.
  s.BindString(1, value);
  return s.Run();
}

bool MetaTable::SetValue(const char* key, int value) {
  Statement s;
  PrepareSetStatement(&s, key);
  s.BindInt(1, value);
  return s.Run();
}

bool MetaTable::SetValue(const char* key, int64 value) {
  Statement s;
  PrepareSetStatement(&s, key);
  s.BindInt64(1, value);
  return s.Run();
}

bool MetaTable::GetValue(const char* key, std::string* value) {
  Statement s;
  // False covers both an unusable statement and an absent key; *value is written only once a row
  // is there.
  if (!PrepareGetStatement(&s, key)) return false;
  *value = s.ColumnString(0);
  return true;
}

bool MetaTable::GetValue(const char* key, int* value) {
  Statement s;
  if (!PrepareGetStatement(&s, key)) return false;
  *value = s.ColumnInt(0);
  return true;
}

bool MetaTable::GetValue(const char* key, int64* value) {
  Statement s;
  if (!PrepareGetStatement(&s, key)) return false;
  *value = s.ColumnInt64(0);
  return true;
}

bool MetaTable::DeleteKey(const char* key) {
  if (!db_ || !key) return false;
  Statement s(db_->GetCachedStatement(SQL_FROM_HERE, "DELETE FROM meta WHERE key=?"));
  s.BindCString(0, key);
  return s.Run();
}

void MetaTable::PrepareSetStatement(Statement* statement, const char* key) {
  if (!db_ || !key) return;
  // SQL_FROM_HERE names this one line, so the setters share a single cached statement. REPLACE
  // relies on the key being unique: writing "version" as 3 and then 4 leaves one row, holding 4.
  statement->Assign(db_->GetCachedStatement(
      SQL_FROM_HERE, "INSERT OR REPLACE INTO meta (key,value) VALUES (?,?)"));
  statement->BindCString(0, key);
}

bool MetaTable::PrepareGetStatement(Statement* statement, const char* key) {
  if (!db_ || !key) return false;
  statement->Assign(db_->GetCachedStatement(SQL_FROM_HERE, "SELECT value FROM meta WHERE key=?"));
  if (!statement->BindCString(0, key)) return false;
  // On true the statement stands on the row, ready for column 0 to be read.
  return statement->Step();
}

}  // namespace sql
