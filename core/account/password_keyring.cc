/*
 * Stores, finds and forgets passwords behind one interface, either in the desktop keyring through
 * libsecret or in a map in memory. Each libsecret operation first asks GetLibrary, which binds the
 * library on the first call and remembers the outcome, good or bad; a null library ends the
 * operation early. The calls then go through the looked-up pointers with one shared schema and the
 * same two attributes, so a password is found only under the exact pair it was stored with. The
 * lock covers the binding, not the keyring calls themselves.
 */
#include "core/account/password_keyring.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "base/logging.h"
#include "base/session_bus.h"

// Last, so that glib's macros reach none of our headers.
#include <libsecret/secret.h>

namespace Brindle {

namespace {

// libsecret is loaded at run time (a missing library only means passwords
// are not remembered): its header gives the types and the signatures of the
// looked-up calls, so the binding follows the library's own declarations.
typedef decltype(&secret_password_store_sync) StoreFn;
typedef decltype(&secret_password_lookup_sync) LookupFn;
typedef decltype(&secret_password_clear_sync) ClearFn;
typedef decltype(&secret_password_wipe) FreeFn;
// GetLibrary may put either function in free_password, and a call through a pointer of the wrong
// type is undefined, so the build stops if the two declarations ever differ.
static_assert(std::is_same_v<FreeFn, decltype(&secret_password_free)>,
              "both password releases are looked up under one type");
typedef decltype(&g_error_free) ErrorFreeFn;

// The address of the symbol |name| of |handle| as a |Fn|; null when absent.
template <class Fn>
Fn LookUp(void* handle, const char* name) {
  // The cast is unchecked: the compiler cannot tell whether |name| really has the signature |Fn|,
  // so each call must pair them correctly.
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

// Entries are matched by the schema name as well as by the attributes, so renaming either would
// leave passwords already stored unfound. The entry with the null name ends the attribute list.
const SecretSchema kSchema = {"org.brindle.Password",
                              SECRET_SCHEMA_NONE,
                              {{"login_id", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"account_type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// Takes over |error|: the caller must not use it afterwards. Only the numeric code is logged, not
// the library's message text.
void LogError(const char* what, GError* error, ErrorFreeFn error_free) {
  if (!error) return;
  LOG(WARNING) << what << ": the keyring reported error " << error->code;
  if (error_free) error_free(error);
}

}  // namespace

// Published in m_library only when the four password calls are all bound, so the operations use
// those pointers untested. error_free alone may be null, and LogError allows for that.
struct SecretServiceKeyring::Library {
  void* handle = nullptr;
  StoreFn store = nullptr;
  LookupFn lookup = nullptr;
  ClearFn clear = nullptr;
  FreeFn free_password = nullptr;
  ErrorFreeFn error_free = nullptr;
};

SecretServiceKeyring::SecretServiceKeyring() : m_tried(false), m_library(nullptr) {}

// The handle lives in the struct, so it is closed before the struct is deleted. The function
// pointers die with it, so no operation may still be running.
SecretServiceKeyring::~SecretServiceKeyring() {
  if (m_library) {
    dlclose(m_library->handle);
    delete m_library;
  }
}

SecretServiceKeyring::Library* SecretServiceKeyring::GetLibrary() {
  // Held through the whole binding, so a second thread waits for the outcome instead of seeing
  // m_tried set and m_library still null.
  base::AutoLock lock(m_lock);
  if (m_tried) return m_library;
  // Set before the attempt, so a failure is final for this object: a session bus that appears
  // later is not noticed, and the warning is logged once.
  m_tried = true;
  if (!base::HasSessionBus()) {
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
  library->store = LookUp<StoreFn>(handle, "secret_password_store_sync");
  library->lookup = LookUp<LookupFn>(handle, "secret_password_lookup_sync");
  library->clear = LookUp<ClearFn>(handle, "secret_password_clear_sync");
  library->free_password = LookUp<FreeFn>(handle, "secret_password_wipe");
  if (!library->free_password)
    library->free_password = LookUp<FreeFn>(handle, "secret_password_free");
  library->error_free = LookUp<ErrorFreeFn>(handle, "g_error_free");
  // All or nothing: a library with only some of the calls is closed again, and m_library stays
  // null for later calls.
  if (!library->store || !library->lookup || !library->clear || !library->free_password) {
    LOG(WARNING) << "libsecret lacks the password calls: passwords are not remembered.";
    dlclose(handle);
    delete library;
    return nullptr;
  }
  m_library = library;
  return m_library;
}

bool SecretServiceKeyring::Store(const std::string& login_id, const std::string& account_type,
                                 const std::string& password) {
  Library* library = GetLibrary();
  if (!library) return false;
  // The label is what keyring programs show to people; lookups go by the attributes alone.
  std::string label = "Brindle: " + login_id;
  GError* error = nullptr;
  // The attributes are a variadic list of name and value pairs that must agree with kSchema and
  // end in a null pointer, hence the typed null. Storing under an existing pair replaces its
  // password.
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
  // Null means either no match or a failure; only the logged error tells them apart. |password| is
  // left untouched in both cases.
  gchar* found =
      library->lookup(&kSchema, nullptr, &error, "login_id", login_id.c_str(), "account_type",
                      account_type.c_str(), static_cast<const char*>(nullptr));
  LogError("Looking up a password", error, library->error_free);
  if (!found) return false;
  password->assign(found);
  library->free_password(found);
  return true;
}

bool SecretServiceKeyring::Remove(const std::string& login_id, const std::string& account_type) {
  Library* library = GetLibrary();
  if (!library) return true;  // Nothing can be kept where nothing is reachable.
  GError* error = nullptr;
  // The call's own result is ignored because it is also false when there was nothing to remove,
  // which counts as success here; only an error means failure.
  library->clear(&kSchema, nullptr, &error, "login_id", login_id.c_str(), "account_type",
                 account_type.c_str(), static_cast<const char*>(nullptr));
  // Worked out before LogError, which consumes the error.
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
  // A second Store for the same pair overwrites the first, as in the desktop keyring.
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

bool InMemoryPasswordKeyring::Remove(const std::string& login_id, const std::string& account_type) {
  base::AutoLock lock(m_lock);
  // Answers true like the libsecret keyring without a library, but the entry stays in the map and
  // can be found again once the keyring is made available.
  if (!m_available) return true;
  m_passwords.erase(std::make_pair(login_id, account_type));
  return true;
}

// Flips only the flag; the stored passwords survive a spell of being unavailable.
void InMemoryPasswordKeyring::set_available(bool available) {
  base::AutoLock lock(m_lock);
  m_available = available;
}

// Counts the entries even while the keyring is set unavailable, so a test can see what is really
// held.
size_t InMemoryPasswordKeyring::size() {
  base::AutoLock lock(m_lock);
  return m_passwords.size();
}

}  // namespace Brindle
