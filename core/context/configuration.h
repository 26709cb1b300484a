#ifndef CORE_CONTEXT_CONFIGURATION_H_
#define CORE_CONTEXT_CONFIGURATION_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"

namespace sql {
class MetaTable;
}

namespace Brindle {

// Typed key/value settings in the meta table of a database. Writes are
// posted to the DB thread and return at once (true when posted); reads post a
// task and wait for it, only when the post succeeded, so with the data layer
// stopped a read answers false at once. Use from any thread but DB.
class Configuration : public base::RefCountedThreadSafe<Configuration> {
 public:
  // A UserConfiguration when |user|, else a SysConfiguration.
  static scoped_refptr<Configuration> Create(bool user);

  bool SetValue(const char* key, const std::string& value);
  bool SetValue(const char* key, const std::wstring& value);
  bool SetValue(const char* key, int32 value);

  // True when the key was found (|value| set); false when not found, when
  // the database is unavailable or when the DB thread does not run (|value|
  // untouched).
  bool GetValue(const char* key, std::string* value);
  bool GetValue(const char* key, std::wstring* value);
  bool GetValue(const char* key, int32* value);

  // DB thread: the place that holds the backing meta table, or null when the
  // database's owner does not exist.
  virtual sql::MetaTable** GetMetaTable() = 0;

 protected:
  friend class base::RefCountedThreadSafe<Configuration>;
  Configuration() {}
  virtual ~Configuration() {}

 private:
  struct Value;
  class ReadTask;

  bool PostWrite(const char* key, const Value& value);
  bool Read(const char* key, Value* value);
  void AsyncSetValue(const std::string& key, const Value& value);
  bool AsyncGetValue(const std::string& key, Value* value);

  DISALLOW_COPY_AND_ASSIGN(Configuration);
};

// The settings of the computer, in "system.db" (through the account manager).
class SysConfiguration : public Configuration {
 public:
  SysConfiguration() {}
  sql::MetaTable** GetMetaTable() override;

 private:
  ~SysConfiguration() override {}
};

// The signed-in user's settings, in "photo.db" (through the cache manager,
// which has to have opened it).
class UserConfiguration : public Configuration {
 public:
  UserConfiguration() {}
  sql::MetaTable** GetMetaTable() override;

 private:
  ~UserConfiguration() override {}
};

}  // namespace Brindle

#endif  // CORE_CONTEXT_CONFIGURATION_H_
