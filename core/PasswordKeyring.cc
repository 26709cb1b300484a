/*
 * Keeps passwords by login id and account type, either in the desktop's secret service through
 * libsecret or in a map in memory. Get hands out the test keyring when one is set, otherwise one
 * shared SecretServiceKeyring. That class's Store, Lookup and Remove first go through GetLibrary,
 * which loads libsecret on first use and remembers the outcome, good or bad, for the life of the
 * object. Without the library, Store and Lookup return false and Remove returns true.
 */
#include "core/PasswordKeyring.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "base/logging.h"

namespace Brindle {

namespace {

// Not owned. Atomic, so Get can read it on any thread without a lock.
std::atomic<PasswordKeyring*> g_testKeyring{nullptr};

// The C interface of libsecret that is used here, declared as the library's
// headers declare it, so the program needs libsecret only at run time.
typedef int gboolean;
typedef char gchar;
// GLib allocates and fills this struct, so the order and types of the fields must match its own
// layout.
typedef struct {
  unsigned int domain;
  int code;
  gchar* message;
} GError;

enum SecretSchemaAttributeType { SECRET_SCHEMA_ATTRIBUTE_STRING = 0 };
enum SecretSchemaFlags { SECRET_SCHEMA_NONE = 0 };

struct SecretSchemaAttribute {
  const gchar* name;
  SecretSchemaAttributeType type;
};

// libsecret reads kSchema through this layout, reserved fields included, so no field may be moved,
// resized or dropped.
struct SecretSchema {
  const gchar* name;
  SecretSchemaFlags flags;
  SecretSchemaAttribute attributes[32];
  int reserved;
  void* reserved1;
  void* reserved2;
  void* reserved3;
  void* reserved4;
  void* reserved5;
  void* reserved6;
  void* reserved7;
};

// The variable arguments are pairs of attribute name and value closed by a null pointer; the
// compiler cannot check them against the schema.
typedef gboolean (*StoreFn)(const SecretSchema*, const gchar*, const gchar*, const gchar*, void*,
                            GError**, ...);
typedef gchar* (*LookupFn)(const SecretSchema*, void*, GError**, ...);
typedef gboolean (*ClearFn)(const SecretSchema*, void*, GError**, ...);
typedef void (*FreeFn)(gchar*);
typedef void (*ErrorFreeFn)(GError*);

// The schema name and attribute names take part in finding a password again: changing one would
// put passwords stored earlier out of reach. The entry with a null name ends the attribute list.
const SecretSchema kSchema = {
    "org.brindle.Password",
    SECRET_SCHEMA_NONE,
    {{"login_id", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"account_type", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Whether a session bus can be reached without starting one.
bool HasSessionBus() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  std::string bus = std::string(runtime) + "/bus";
  // With XDG_RUNTIME_DIR set to /run/user/1000 this looks for /run/user/1000/bus. It tests only
  // that the path exists, not that a bus answers there.
  return access(bus.c_str(), F_OK) == 0;
}

// Takes over |error| and frees it, so callers must not read it afterwards. Only the numeric code
// is logged; the message text stays out of the log.
void LogError(const char* what, GError* error, ErrorFreeFn error_free) {
  if (!error) return;
  LOG(WARNING) << what << ": the keyring reported error " << error->code;
  if (error_free) error_free(error);
}

}  // namespace

// static
PasswordKeyring* PasswordKeyring::Get() {
  PasswordKeyring* keyring = g_testKeyring.load();
  if (keyring) return keyring;
  // Created on the first call that finds no test keyring and never deleted, so the returned
  // pointer stays valid until the process ends.
  static SecretServiceKeyring* secret_service = new SecretServiceKeyring;
  return secret_service;
}

// static
void PasswordKeyring::SetForTesting(PasswordKeyring* keyring) { g_testKeyring.store(keyring); }

struct SecretServiceKeyring::Library {
  void* handle = nullptr;
  StoreFn store = nullptr;
  LookupFn lookup = nullptr;
  ClearFn clear = nullptr;
  FreeFn free_password = nullptr;
  ErrorFreeFn error_free = nullptr;
};

SecretServiceKeyring::SecretServiceKeyring() : m_tried(false), m_library(nullptr) {}

SecretServiceKeyring::~SecretServiceKeyring() {
  if (m_library) {
    dlclose(m_library->handle);
    delete m_library;
  }
}

SecretServiceKeyring::Library* SecretServiceKeyring::GetLibrary() {
  // Held through the whole load, so a second thread waits for the outcome instead of loading
  // again. The keyring calls themselves run after it is released.
  base::AutoLock lock(m_lock);
  if (m_tried) return m_library;
  // Set ahead of the checks, which makes a failure final: a session bus that appears later is not
  // noticed by this object.
  m_tried = true;
  if (!HasSessionBus()) {
    LOG(WARNING) << "No session bus: no keyring is reachable, passwords are not remembered.";
    return nullptr;
  }
  void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    LOG(WARNING) << "libsecret is not installed: passwords are not remembered.";
    return nullptr;
  }
  Library* library = new Library;
  library->handle = handle;
  library->store = reinterpret_cast<StoreFn>(dlsym(handle, "secret_password_store_sync"));
  library->lookup = reinterpret_cast<LookupFn>(dlsym(handle, "secret_password_lookup_sync"));
  library->clear = reinterpret_cast<ClearFn>(dlsym(handle, "secret_password_clear_sync"));
  library->free_password = reinterpret_cast<FreeFn>(dlsym(handle, "secret_password_wipe"));
  if (!library->free_password)
    library->free_password = reinterpret_cast<FreeFn>(dlsym(handle, "secret_password_free"));
  // This symbol is GLib's; dlsym also searches the libraries that the handle depends on. It may be
  // missing, since LogError checks for null.
  library->error_free = reinterpret_cast<ErrorFreeFn>(dlsym(handle, "g_error_free"));
  if (!library->store || !library->lookup || !library->clear || !library->free_password) {
    LOG(WARNING) << "libsecret lacks the password calls: passwords are not remembered.";
    dlclose(handle);
    delete library;
    return nullptr;
  }
  // Set only once the required calls are resolved, so callers that get a non-null library use them
  // without checking each pointer.
  m_library = library;
  return m_library;
}

bool SecretServiceKeyring::Store(const std::string& login_id, const std::string& account_type,
                                 const std::string& password) {
  Library* library = GetLibrary();
  if (!library) return false;
  std::string label = "Brindle: " + login_id;
  GError* error = nullptr;
  gboolean ok = library->store(&kSchema, "default", label.c_str(), password.c_str(), nullptr,
                               &error, "login_id", login_id.c_str(), "account_type",
                               account_type.c_str(), static_cast<const char*>(nullptr));
  LogError("Storing a password", error, library->error_free);
  if (!ok) LOG(WARNING) << "The keyring did not keep the password: it is not remembered.";
  return ok != 0;
}

bool SecretServiceKeyring::Lookup(const std::string& login_id, const std::string& account_type,
                                  std::string* password) {
  Library* library = GetLibrary();
  if (!library) return false;
  GError* error = nullptr;
  gchar* found = library->lookup(&kSchema, nullptr, &error, "login_id", login_id.c_str(),
                                 "account_type", account_type.c_str(),
                                 static_cast<const char*>(nullptr));
  LogError("Looking up a password", error, library->error_free);
  // A password that was never stored gives null without an error, so nothing is logged. |password|
  // is left untouched on this path.
  if (!found) return false;
  password->assign(found);
  library->free_password(found);
  return true;
}

bool SecretServiceKeyring::Remove(const std::string& login_id, const std::string& account_type) {
  Library* library = GetLibrary();
  if (!library) return true;  // Nothing can be kept where nothing is reachable.
  GError* error = nullptr;
  library->clear(&kSchema, nullptr, &error, "login_id", login_id.c_str(), "account_type",
                 account_type.c_str(), static_cast<const char*>(nullptr));
  // The result of clear tells whether anything was removed, so it would be false for a password
  // that was never stored; the error alone marks a failure. It must be read before LogError frees
  // it.
  bool ok = error == nullptr;
  LogError("Forgetting a password", error, library->error_free);
  return ok;
}

InMemoryPasswordKeyring::InMemoryPasswordKeyring() : m_available(true) {}

InMemoryPasswordKeyring::~InMemoryPasswordKeyring() {}

bool InMemoryPasswordKeyring::Store(const std::string& login_id, const std::string& account_type,
                                    const std::string& password) {
  base::AutoLock lock(m_lock);
  if (!m_available) return false;
  // Replaces an earlier password for the same pair; one login id with two account types has two
  // entries.
  m_passwords[std::make_pair(login_id, account_type)] = password;
  return true;
}

bool InMemoryPasswordKeyring::Lookup(const std::string& login_id, const std::string& account_type,
                                     std::string* password) {
  base::AutoLock lock(m_lock);
  if (!m_available) return false;
  auto it = m_passwords.find(std::make_pair(login_id, account_type));
  if (it == m_passwords.end()) return false;
  *password = it->second;
  return true;
}

bool InMemoryPasswordKeyring::Remove(const std::string& login_id,
                                     const std::string& account_type) {
  base::AutoLock lock(m_lock);
  // Same answer as SecretServiceKeyring gives without its library. The entry stays in the map and
  // can be looked up once the keyring is available again.
  if (!m_available) return true;
  m_passwords.erase(std::make_pair(login_id, account_type));
  return true;
}

void InMemoryPasswordKeyring::set_available(bool available) {
  base::AutoLock lock(m_lock);
  m_available = available;
}

size_t InMemoryPasswordKeyring::size() {
  base::AutoLock lock(m_lock);
  // Counts the entries even while the keyring is set unavailable.
  return m_passwords.size();
}

}  // namespace Brindle
