/*
 * Runs AccountDB against real "system.db" files, each test in a temporary folder of its own. The
 * fixture's helpers write and read the file through their own SQL connections, so a test can
 * prepare what an earlier program left and then check what is stored without asking AccountDB. The
 * usual path is to write a file, run Init, and look at the version numbers, the tokens and the
 * keyring. Where AccountDB stands in an inner block, the block ends first so that its connection
 * is closed before a helper opens the file.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/file_util.h"
#include "core/account/account_db.h"
#include "core/account/password_keyring.h"
#include "core/sql/connection.h"
#include "core/sql/meta_table.h"
#include "core/sql/statement.h"

namespace {

// The primary key is the pair of login and type, so one login may have a row for each type. AddRow
// inserts by position and relies on these six columns in this order.
const char kCreateAccountTable[] =
    "CREATE TABLE [Account] ([loginID] TEXT NOT NULL, [AccountType] TEXT, [DisplayName] TEXT, "
    "[MobilePhone] TEXT, [Email] TEXT, [Token] BINARY, CONSTRAINT [] PRIMARY KEY ([loginID], "
    "[AccountType]));";

class AccountDBTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(file_util::CreateNewTempDirectory("account_db", &dir_)); }
  void TearDown() override { file_util::Delete(dir_, true); }

  FilePath db_path() const { return dir_.Append("system.db"); }

  // Writes a file as an older (or newer) program left it.
  void WriteFile(int version, int compatible, bool with_meta) {
    // The connection is local, so the file is closed again before the test hands it to AccountDB.
    sql::Connection db;
    ASSERT_TRUE(db.Open(db_path()));
    ASSERT_TRUE(db.Execute(kCreateAccountTable));
    // Without the meta table the file carries no version numbers at all, and the two number
    // arguments go unused.
    if (with_meta) {
      sql::MetaTable meta;
      ASSERT_TRUE(meta.Init(&db, version, compatible));
      ASSERT_TRUE(meta.SetVersionNumber(version));
      ASSERT_TRUE(meta.SetCompatibleVersionNumber(compatible));
    }
  }

  void AddRow(const std::string& login, const std::string& type, const std::string& token) {
    sql::Connection db;
    ASSERT_TRUE(db.Open(db_path()));
    // The three parameters are the login, the type and the token; the display name is a fixed 'n',
    // and phone and email are NULL.
    sql::Statement s(db.GetUniqueStatement("INSERT INTO Account VALUES(?, ?, 'n', NULL, NULL, ?)"));
    s.BindString(0, login);
    s.BindString(1, type);
    s.BindString(2, token);
    ASSERT_TRUE(s.Run());
  }

  // Answers an empty string for a missing row as well as for an empty token, so comparing with ""
  // does not tell the two apart.
  std::string TokenOf(const std::string& login, const std::string& type) {
    sql::Connection db;
    EXPECT_TRUE(db.Open(db_path()));
    sql::Statement s(
        db.GetUniqueStatement("SELECT Token FROM Account WHERE loginID = ? AND AccountType = ?"));
    s.BindString(0, login);
    s.BindString(1, type);
    std::string token;
    if (s.Step()) s.ColumnBlobAsString(0, &token);
    return token;
  }

  void Versions(int* version, int* compatible) {
    sql::Connection db;
    ASSERT_TRUE(db.Open(db_path()));
    sql::MetaTable meta;
    // The 99s would be written only if the file had no meta table yet. Numbers already stored are
    // kept, so reading 99 back would mean that AccountDB had written none.
    ASSERT_TRUE(meta.Init(&db, 99, 99));
    *version = meta.GetVersionNumber();
    *compatible = meta.GetCompatibleVersionNumber();
  }

  FilePath dir_;
  Brindle::InMemoryPasswordKeyring keyring_;
};

TEST_F(AccountDBTest, NewFolderGetsEmptyTableAndVersions) {
  {
    AccountDB db(dir_, &keyring_);
    ASSERT_TRUE(db.Init());
    EXPECT_TRUE(db.DoesTableExist("Account"));
    std::string name, token;
    // The new table has no rows, so the lookup must fail rather than give empty values.
    EXPECT_FALSE(db.GetAccount("a", "b", &name, &token));
  }
  EXPECT_TRUE(file_util::PathExists(db_path()));
  int version = 0, compatible = 0;
  Versions(&version, &compatible);
  EXPECT_EQ(2, version);
  EXPECT_EQ(1, compatible);
}

TEST_F(AccountDBTest, RowsAreKeyedByLoginAndType) {
  AccountDB db(dir_, &keyring_);
  ASSERT_TRUE(db.Init());
  EXPECT_TRUE(db.SaveAccount("user@x.cn", "mail", "张三", ""));
  EXPECT_TRUE(db.SaveAccount("user@x.cn", "phone", "Zhang", AccountDB::kKeyringTokenMarker));
  // Has the same login and type as the first row, so it takes that row's place; the phone row must
  // keep its own name and token.
  EXPECT_TRUE(db.SaveAccount("user@x.cn", "mail", "张三丰", "m"));  // replaces
  std::string name, token;
  ASSERT_TRUE(db.GetAccount("user@x.cn", "mail", &name, &token));
  EXPECT_EQ("张三丰", name);
  EXPECT_EQ("m", token);
  ASSERT_TRUE(db.GetAccount("user@x.cn", "phone", &name, &token));
  EXPECT_EQ("Zhang", name);
  EXPECT_EQ(AccountDB::kKeyringTokenMarker, token);
  // Values with quotes and SQL text are data, never SQL.
  EXPECT_TRUE(db.SaveAccount("x'); DROP TABLE Account;--", "t", "n", ""));
  EXPECT_TRUE(db.GetAccount("x'); DROP TABLE Account;--", "t", &name, &token));
  EXPECT_TRUE(db.DoesTableExist("Account"));
}

// A version 1 file holds the password itself in Token. The upgrade must leave the marker there if
// the keyring took the password, and an empty token if it could not: the password is then lost
// rather than kept in the file.
TEST_F(AccountDBTest, VersionOnePasswordsMoveToTheKeyring) {
  struct Case {
    const char* name;
    bool keyring_available;
  };
  for (const Case& test : {Case{"keyring", true}, Case{"no keyring", false}}) {
    SCOPED_TRACE(test.name);
    // The file of the previous case has to go, or creating the Account table again would fail.
    file_util::Delete(db_path(), false);
    // Each case has its own keyring, so an entry from the first cannot turn up in the second.
    Brindle::InMemoryPasswordKeyring keyring;
    keyring.set_available(test.keyring_available);
    WriteFile(1, 1, true);
    AddRow("Alice@x.cn", "mail", "秘密 pass");
    AddRow("bob", "phone", "");
    {
      AccountDB db(dir_, &keyring);
      ASSERT_TRUE(db.Init());
    }
    int version = 0, compatible = 0;
    Versions(&version, &compatible);
    EXPECT_EQ(2, version);
    EXPECT_EQ(1, compatible);
    // No password is left in the file.
    EXPECT_EQ(test.keyring_available ? AccountDB::kKeyringTokenMarker : std::string(),
              TokenOf("Alice@x.cn", "mail"));
    EXPECT_EQ("", TokenOf("bob", "phone"));
    // Makes the keyring readable for the check, so that a failed lookup in the second case means
    // nothing was stored, not that the keyring was out of reach.
    keyring.set_available(true);
    std::string password;
    EXPECT_EQ(test.keyring_available, keyring.Lookup("Alice@x.cn", "mail", &password));
    if (test.keyring_available) {
      EXPECT_EQ("秘密 pass", password);
    }
    // An empty token is no password and must not make a keyring entry.
    EXPECT_FALSE(keyring.Lookup("bob", "phone", &password));
  }
}

// At version 2 a token is taken as it stands: it is neither moved to the keyring nor blanked.
TEST_F(AccountDBTest, CurrentFileIsNotUpgradedAgain) {
  WriteFile(2, 1, true);
  AddRow("a", "t", "plain-looking-token");
  AccountDB db(dir_, &keyring_);
  ASSERT_TRUE(db.Init());
  std::string token;
  ASSERT_TRUE(db.GetAccount("a", "t", nullptr, &token));
  EXPECT_EQ("plain-looking-token", token);
  EXPECT_EQ(0u, keyring_.size());
}

TEST_F(AccountDBTest, TooNewFileIsRefusedAndLeftAlone) {
  WriteFile(3, 2, true);
  AddRow("a", "t", "tok");
  {
    AccountDB db(dir_, &keyring_);
    // Init must fail without writing: the numbers 3 and 2 and the row's token are read back
    // unchanged.
    EXPECT_FALSE(db.Init());
  }
  int version = 0, compatible = 0;
  Versions(&version, &compatible);
  EXPECT_EQ(3, version);
  EXPECT_EQ(2, compatible);
  EXPECT_EQ("tok", TokenOf("a", "t"));
}

TEST_F(AccountDBTest, FileWithoutMetaTableIsTakenAsCurrent) {
  WriteFile(0, 0, false);
  AddRow("a", "t", "tok");
  AccountDB db(dir_, &keyring_);
  ASSERT_TRUE(db.Init());
  // The file is stamped with version 2 and its token survives, which shows that the version 1
  // upgrade did not run on it.
  EXPECT_EQ(2, db.meta_table()->GetVersionNumber());
  EXPECT_EQ("tok", TokenOf("a", "t"));
}

TEST_F(AccountDBTest, UnopenableFileFails) {
  // A directory under the database's name makes opening it as a file fail.
  ASSERT_TRUE(file_util::CreateDirectory(db_path()));
  AccountDB db(dir_, &keyring_);
  EXPECT_FALSE(db.Init());
}

}  // namespace
