/*
 * Keeps accounts in an SQLite file, one row per login id and account type, and brings an old file
 * up to the current schema version. Init opens the file, creates the table and then settles the
 * version, stopping at the first step that fails; SaveAccount and GetAccount rely on its success.
 * The upgrade hands stored passwords to the keyring and leaves a marker or an empty text in their
 * place.
 */
#include "core/account/account_db.h"

#include <tuple>
#include <vector>

#include "base/logging.h"
#include "core/account/password_keyring.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace {

// Column order matters: SaveAccount binds by position, and GetAccount reads DisplayName as column
// 2 and Token as column 5. The two-column key lets a login id exist once per account type.
const char kCreateAccountTable[] =
    "CREATE TABLE [Account] ([loginID] TEXT NOT NULL, [AccountType] TEXT, [DisplayName] TEXT, "
    "[MobilePhone] TEXT, [Email] TEXT, [Token] BINARY, CONSTRAINT [] PRIMARY KEY ([loginID], "
    "[AccountType]));";

// Reads a text or blob column byte for byte.
std::string ColumnBytes(sql::Statement& statement, int column) {
  std::string bytes;
  statement.ColumnBlobAsString(column, &bytes);
  return bytes;
}

}  // namespace

const char AccountDB::kKeyringTokenMarker[] = "secret-service:1";

AccountDB::AccountDB(const FilePath& data_folder, Brindle::PasswordKeyring* keyring)
    : m_dataFolder(data_folder), m_keyring(keyring) {}

AccountDB::~AccountDB() {
  // The meta table works on this connection, so it lets go before the connection closes.
  m_metaTable.Reset();
  Close();
}

bool AccountDB::Init() {
  if (!Open(m_dataFolder.Append("system.db"))) return false;
  if (!CreateAccountTable()) return false;
  return EnsureCurrentVersion();
}

bool AccountDB::CreateAccountTable() {
  if (DoesTableExist("Account")) return true;
  sql::Transaction transaction(this);
  if (!transaction.Begin()) return false;
  if (!Execute(kCreateAccountTable)) return false;
  return transaction.Commit();
}

bool AccountDB::EnsureCurrentVersion() {
  if (!m_metaTable.Init(this, kCurrentVersion, kCompatibleVersion)) return false;
  if (m_metaTable.GetCompatibleVersionNumber() > kCompatibleVersion) {
    LOG(WARNING) << "system.db was written by a newer version of the program; it is not used.";
    return false;
  }
  int cur_version = m_metaTable.GetVersionNumber();
  if (cur_version == 1) {
    // The row changes and the new version number share one transaction, so an upgrade cut short
    // leaves a version 1 file for the next Init to upgrade.
    sql::Transaction transaction(this);
    if (!transaction.Begin()) return false;
    MoveStoredPasswords();
    m_metaTable.SetVersionNumber(kCurrentVersion);
    m_metaTable.SetCompatibleVersionNumber(kCompatibleVersion);
    transaction.Commit();
    cur_version = m_metaTable.GetVersionNumber();
  }
  CHECK(cur_version == kCurrentVersion);
  return true;
}

void AccountDB::MoveStoredPasswords() {
  // The rows are collected first, so the select is finished before the updates change the same
  // table.
  std::vector<std::tuple<std::string, std::string, std::string> > rows;
  {
    sql::Statement select(GetUniqueStatement("SELECT loginID, AccountType, Token FROM Account"));
    while (select.Step())
      rows.emplace_back(select.ColumnString(0), select.ColumnString(1), ColumnBytes(select, 2));
  }
  for (const auto& row : rows) {
    const std::string& login_id = std::get<0>(row);
    const std::string& account_type = std::get<1>(row);
    const std::string& password = std::get<2>(row);
    // Stays empty when there was no password, no keyring or a failed Store; the update below then
    // clears the old Token.
    std::string marker;
    if (!password.empty()) {
      if (m_keyring && m_keyring->Store(login_id, account_type, password))
        marker = kKeyringTokenMarker;
      else
        LOG(WARNING) << "No keyring took a remembered password; it is forgotten.";
    }
    sql::Statement update(
        GetUniqueStatement("UPDATE Account SET Token = ? WHERE loginID = ? AND AccountType = ?;"));
    update.BindString(0, marker);
    update.BindString(1, login_id);
    update.BindString(2, account_type);
    update.Run();
  }
}

bool AccountDB::SaveAccount(const std::string& login_id, const std::string& account_type,
                            const std::string& display_name, const std::string& token) {
  sql::Statement statement(GetUniqueStatement("REPLACE INTO Account VALUES(?, ?, ?, ?, ?, ?)"));
  statement.BindString(0, login_id);
  statement.BindString(1, account_type);
  statement.BindString(2, display_name);
  // REPLACE removes an existing row with the same key, so MobilePhone and Email end up null even
  // if that row held values.
  statement.BindNull(3);
  statement.BindNull(4);
  statement.BindString(5, token);
  return statement.Run();
}

bool AccountDB::GetAccount(const std::string& login_id, const std::string& account_type,
                           std::string* display_name, std::string* token) {
  sql::Statement statement(
      GetUniqueStatement("SELECT * FROM Account WHERE loginID = ? AND AccountType = ?"));
  statement.BindString(0, login_id);
  statement.BindString(1, account_type);
  // False also covers a failed query. The outputs are then untouched, and either pointer may be
  // null.
  if (!statement.Step()) return false;
  if (display_name) *display_name = statement.ColumnString(2);
  if (token) *token = ColumnBytes(statement, 5);
  return true;
}
