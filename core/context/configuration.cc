/*
 * Keeps string and integer settings in a sql::MetaTable that is reached on the DB thread. Writes
 * are posted there and return at once, while reads post a task and block the caller until it has
 * run or been dropped. The subclasses differ only in whose table they use, the account manager's
 * or the cache manager's, and look it up anew for each access.
 */
#include "core/context/configuration.h"

#include <memory>

#include "base/logging.h"
#include "base/once_closure.h"
#include "base/utf_string_conversions.h"
#include "base/waitable_event.h"
#include "core/account/account_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/manager_registry.h"
#include "core/runtime/brindle_thread.h"
#include "core/sql/meta_table.h"

namespace Brindle {

// is_int says which of the two members counts. For a read the caller sets it beforehand, as it
// also picks the type to look up.
struct Configuration::Value {
  bool is_int = false;
  std::string text;
  int32 number = 0;
};

// Reads one key on DB for a caller that waits. The event is signalled when
// the read has run and also when it is destroyed without running, so the
// caller can never wait for ever.
class Configuration::ReadTask {
 public:
  // The value, found and done pointers belong to the waiting caller's stack and stay good only
  // until the event is signalled.
  ReadTask(Configuration* config, const std::string& key, Value* value, bool* found,
           base::WaitableEvent* done)
      : m_config(config), m_key(key), m_value(value), m_found(found), m_done(done) {}
  ~ReadTask() {
    if (m_done) m_done->Signal();
  }
  void Run() {
    *m_found = m_config->AsyncGetValue(m_key, m_value);
    // Cleared before signalling: the caller may wake and destroy the event at once, so the
    // destructor must not touch it again.
    base::WaitableEvent* done = m_done;
    m_done = nullptr;
    done->Signal();
  }

 private:
  // Keeps the configuration alive while the task is queued.
  scoped_refptr<Configuration> m_config;
  std::string m_key;
  Value* m_value;
  bool* m_found;
  base::WaitableEvent* m_done;
};

// static
scoped_refptr<Configuration> Configuration::Create(bool user) {
  if (user) return scoped_refptr<Configuration>(new UserConfiguration);
  return scoped_refptr<Configuration>(new SysConfiguration);
}

// True means the write was posted, not that it was stored.
bool Configuration::SetValue(const char* key, const std::string& value) {
  Value v;
  v.text = value;
  return PostWrite(key, v);
}

bool Configuration::SetValue(const char* key, const std::wstring& value) {
  return SetValue(key, WideToUTF8(value));
}

bool Configuration::SetValue(const char* key, int32 value) {
  Value v;
  v.is_int = true;
  v.number = value;
  return PostWrite(key, v);
}

// On false the caller's value is left as it was, so a default set beforehand survives.
bool Configuration::GetValue(const char* key, std::string* value) {
  Value v;
  if (!Read(key, &v)) return false;
  *value = v.text;
  return true;
}

bool Configuration::GetValue(const char* key, std::wstring* value) {
  std::string text;
  if (!GetValue(key, &text)) return false;
  *value = UTF8ToWide(text);
  return true;
}

bool Configuration::GetValue(const char* key, int32* value) {
  Value v;
  // Must be set before Read, or the key would be looked up as text.
  v.is_int = true;
  if (!Read(key, &v)) return false;
  *value = v.number;
  return true;
}

bool Configuration::PostWrite(const char* key, const Value& value) {
  if (!key) return false;
  // The key is copied: the task may run after the caller's text is gone.
  return BrindleThread::PostTask(BrindleThread::DB, FROM_HERE,
                                 [self = scoped_refptr<Configuration>(this), key = std::string(key),
                                  value] { self->AsyncSetValue(key, value); });
}

bool Configuration::Read(const char* key, Value* value) {
  if (!key) return false;
  BrindleThread::ID current;
  if (BrindleThread::GetCurrentThreadIdentifier(&current) && current == BrindleThread::DB) {
    // Waiting here would wait for ourselves.
    CHECK(current != BrindleThread::DB);
    return AsyncGetValue(key, value);
  }
  // Both are declared before the task that points to them, so they outlive it when the post is
  // refused.
  bool found = false;
  base::WaitableEvent done(true, false);
  auto read = std::make_unique<ReadTask>(this, key, value, &found, &done);
  // A refused post skips the wait and the key is reported as not found.
  if (BrindleThread::PostTask(BrindleThread::DB, FROM_HERE,
                              [read = std::move(read)] { read->Run(); })) {
    done.Wait();
  }
  return found;
}

void Configuration::AsyncSetValue(const std::string& key, const Value& value) {
  // Two levels to check: a null place means no manager or account database, a null pointer in it
  // means no table at the moment. The write is then dropped.
  sql::MetaTable** place = GetMetaTable();
  if (!place || !*place) return;
  if (value.is_int)
    (*place)->SetValue(key.c_str(), static_cast<int>(value.number));
  else
    (*place)->SetValue(key.c_str(), value.text);
}

bool Configuration::AsyncGetValue(const std::string& key, Value* value) {
  sql::MetaTable** place = GetMetaTable();
  if (!place || !*place) return false;
  if (value->is_int) {
    // Read into a local first, so a failed lookup leaves value->number unchanged.
    int number = 0;
    if (!(*place)->GetValue(key.c_str(), &number)) return false;
    value->number = number;
    return true;
  }
  return (*place)->GetValue(key.c_str(), &value->text);
}

sql::MetaTable** SysConfiguration::GetMetaTable() {
  AccountManager* manager = ManagerRegistry::GetInstance()->GetAccountManager();
  // The account database has to be ensured before its table is asked for.
  if (!manager || !manager->EnsureAccountDB()) return nullptr;
  return manager->meta_table_place();
}

sql::MetaTable** UserConfiguration::GetMetaTable() {
  cache::CacheManager* cache = ManagerRegistry::GetInstance()->GetCacheManager();
  if (!cache) return nullptr;
  return cache->meta_table_place();
}

}  // namespace Brindle
