#ifndef CORE_ACCOUNT_PASSWORD_KEYRING_H_
#define CORE_ACCOUNT_PASSWORD_KEYRING_H_

#include <map>
#include <string>
#include <utility>

#include "base/basictypes.h"
#include "base/lock.h"

namespace Brindle {

// Where remembered passwords live: the desktop keyring, never the database.
// Entries are keyed by (login id, account-type key), both UTF-8. Calls may
// block (the Secret Service is reached over D-Bus); the data layer makes them
// on its Worker and DB threads. The data layer's owner holds the keyring and
// hands it to the account manager (core/context/data_layer_owner.h): the
// Secret Service, or the one it is built with (tests: an in-memory one).
class PasswordKeyring {
 public:
  virtual ~PasswordKeyring() {}

  // False when the keyring cannot be reached or refuses the password.
  virtual bool Store(const std::string& login_id, const std::string& account_type,
                     const std::string& password) = 0;
  // False when no password is kept for the account (or no keyring is reachable).
  virtual bool Lookup(const std::string& login_id, const std::string& account_type,
                      std::string* password) = 0;
  // Forgets the account's password; true when none is kept afterwards.
  virtual bool Remove(const std::string& login_id, const std::string& account_type) = 0;
};

// The desktop keyring through libsecret, loaded when first needed. Without
// a session bus or libsecret nothing is stored and the log says so.
class SecretServiceKeyring : public PasswordKeyring {
 public:
  SecretServiceKeyring();
  ~SecretServiceKeyring() override;

  bool Store(const std::string& login_id, const std::string& account_type,
             const std::string& password) override;
  bool Lookup(const std::string& login_id, const std::string& account_type,
              std::string* password) override;
  bool Remove(const std::string& login_id, const std::string& account_type) override;

 private:
  struct Library;
  // The loaded library, or null when no keyring can be reached.
  Library* GetLibrary();

  base::Lock m_lock;
  bool m_tried;
  Library* m_library;

  DISALLOW_COPY_AND_ASSIGN(SecretServiceKeyring);
};

// A keyring in memory, for tests. |set_available(false)| makes it behave
// like an unreachable keyring.
class InMemoryPasswordKeyring : public PasswordKeyring {
 public:
  InMemoryPasswordKeyring();
  ~InMemoryPasswordKeyring() override;

  bool Store(const std::string& login_id, const std::string& account_type,
             const std::string& password) override;
  bool Lookup(const std::string& login_id, const std::string& account_type,
              std::string* password) override;
  bool Remove(const std::string& login_id, const std::string& account_type) override;

  void set_available(bool available);
  size_t size();

 private:
  base::Lock m_lock;
  bool m_available;
  std::map<std::pair<std::string, std::string>, std::string> m_passwords;

  DISALLOW_COPY_AND_ASSIGN(InMemoryPasswordKeyring);
};

}  // namespace Brindle

#endif  // CORE_ACCOUNT_PASSWORD_KEYRING_H_
