#ifndef CORE_ACCOUNT_ACCOUNT_DB_H_
#define CORE_ACCOUNT_ACCOUNT_DB_H_

#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "core/sql/connection.h"
#include "core/sql/meta_table.h"

namespace Brindle {
class PasswordKeyring;
}

// "system.db" in the data folder: one row per account that signed in here,
// and the meta table (schema version, last account, system settings). Used
// on the DB thread only.
//
// A remembered password is kept in the desktop keyring, never in the file:
// the Token column holds kKeyringTokenMarker when the keyring holds the
// account's password, else the empty string.
class AccountDB : public sql::Connection {
 public:
  static const int kCurrentVersion = 2;
  static const int kCompatibleVersion = 1;
  // Non-secret; marks a row whose password the keyring keeps.
  static const char kKeyringTokenMarker[];

  // |keyring| (not owned) receives the passwords of a version-1 file; null
  // drops them.
  AccountDB(const FilePath& data_folder, Brindle::PasswordKeyring* keyring);
  ~AccountDB();

  // Opens "system.db" (creating it), creates the table and checks or
  // upgrades the version. False when the file cannot be used.
  bool Init();

  sql::MetaTable* meta_table() { return &m_metaTable; }

  // "REPLACE INTO Account ..." for one account.
  bool SaveAccount(const std::string& login_id, const std::string& account_type,
                   const std::string& display_name, const std::string& token);
  // The row of (login id, account type): false when there is none.
  bool GetAccount(const std::string& login_id, const std::string& account_type,
                  std::string* display_name, std::string* token);

 private:
  bool CreateAccountTable();
  bool EnsureCurrentVersion();
  // Version 1 kept passwords in clear in Token: each goes to the keyring
  // (or is dropped when none is reachable) and the marker replaces it.
  void MoveStoredPasswords();

  FilePath m_dataFolder;
  Brindle::PasswordKeyring* m_keyring;
  sql::MetaTable m_metaTable;

  DISALLOW_COPY_AND_ASSIGN(AccountDB);
};

#endif  // CORE_ACCOUNT_ACCOUNT_DB_H_
