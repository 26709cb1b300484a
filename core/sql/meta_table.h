#ifndef CORE_SQL_META_TABLE_H_
#define CORE_SQL_META_TABLE_H_

#include <string>

#include "base/basictypes.h"

namespace sql {

class Connection;
class Statement;

// The key/value table "meta" of a database: the format version, the oldest
// version that can still read the file, and any other typed keys. Integers
// are stored as integers and text as text.
class MetaTable {
 public:
  MetaTable();
  ~MetaTable();

  // Whether |db| has a meta table.
  static bool DoesTableExist(Connection* db);

  // Binds to |db|. When the table is missing it is created and the two
  // versions are written; an existing table is left as it is.
  bool Init(Connection* db, int version, int compatible_version);
  // Forgets the connection (the table is not touched).
  void Reset();

  bool SetVersionNumber(int version);
  int GetVersionNumber();  // 0 when missing
  bool SetCompatibleVersionNumber(int version);
  int GetCompatibleVersionNumber();  // 0 when missing

  bool SetValue(const char* key, const std::string& value);
  bool SetValue(const char* key, int value);
  bool SetValue(const char* key, int64 value);

  // True when the key was found; the out value is untouched otherwise.
  bool GetValue(const char* key, std::string* value);
  bool GetValue(const char* key, int* value);
  bool GetValue(const char* key, int64* value);

  bool DeleteKey(const char* key);

 private:
  void PrepareSetStatement(Statement* statement, const char* key);
  bool PrepareGetStatement(Statement* statement, const char* key);

  Connection* db_;
  DISALLOW_COPY_AND_ASSIGN(MetaTable);
};

}  // namespace sql

#endif  // CORE_SQL_META_TABLE_H_
