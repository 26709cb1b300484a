/*
 * Tests the SQLite wrapper against real databases: statements, the statement cache, transactions,
 * opening and the meta table. A connection hands out statement references, and a Statement wraps
 * one to bind, step and read columns. Most tests share a fixture that opens a new file in its own
 * temporary directory and creates the table t. The wrapper reports failure through return values,
 * so the tests look at what is returned and at what the database then holds.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/sql/connection.h"
#include "core/sql/meta_table.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"
#include "gtest/gtest.h"

namespace {

// Makes a directory of its own for each instance and removes it, with its contents, when
// destroyed.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/brindle_sql_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    (void)!system(cmd.c_str());
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class SqlTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.Open(dir_.File("test.db")));
    ASSERT_TRUE(db_.Execute("CREATE TABLE t (a INTEGER, b TEXT, c BLOB)"));
  }
  // Reads through the test's own connection, so it would also count rows of a transaction that is
  // still open.
  int CountRows() {
    sql::Statement s(db_.GetUniqueStatement("SELECT count(*) FROM t"));
    EXPECT_TRUE(s.Step());
    return s.ColumnInt(0);
  }

  // Declared before db_ so that it is destroyed after it: the connection closes first and then its
  // directory is removed.
  TempDir dir_;
  sql::Connection db_;
};

TEST_F(SqlTest, BindAndReadEveryType) {
  sql::Statement insert(db_.GetUniqueStatement("INSERT INTO t (a, b, c) VALUES (?, ?, ?)"));
  ASSERT_TRUE(insert.is_valid());
  // Parameter numbers start at 0 here, while SQLite's own start at 1. The value does not fit in 32
  // bits, so a narrowing on either side would show.
  EXPECT_TRUE(insert.BindInt64(0, -1234567890123LL));
  EXPECT_TRUE(insert.BindString(1, "旅行"));
  EXPECT_TRUE(insert.BindBlob(2, std::string("\x01\x02", 2)));
  EXPECT_TRUE(insert.Run());
  EXPECT_TRUE(insert.Succeeded());
  EXPECT_EQ(1, db_.GetLastChangeCount());

  sql::Statement select(db_.GetUniqueStatement("SELECT a, b, c FROM t"));
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(3, select.ColumnCount());
  EXPECT_EQ(sql::COLUMN_TYPE_INTEGER, select.ColumnType(0));
  EXPECT_EQ(sql::COLUMN_TYPE_TEXT, select.ColumnType(1));
  EXPECT_EQ(sql::COLUMN_TYPE_BLOB, select.ColumnType(2));
  EXPECT_EQ(-1234567890123LL, select.ColumnInt64(0));
  EXPECT_EQ("旅行", select.ColumnString(1));
  std::string blob;
  EXPECT_TRUE(select.ColumnBlobAsString(2, &blob));
  EXPECT_EQ(std::string("\x01\x02", 2), blob);
  EXPECT_EQ("b", select.ColumnName(1));
  // Step returns false both at the end of the rows and on an error. Succeeded, asked afterwards,
  // tells the two apart.
  EXPECT_FALSE(select.Step());
  EXPECT_TRUE(select.Succeeded());
}

// Text and blobs keep their exact byte length: embedded NULs survive in both
// directions and nothing is read past the data.
TEST_F(SqlTest, ExactByteLengths) {
  // The explicit length of 6 is needed because the NULs would otherwise end the string after "a".
  const std::string with_nuls("a\0b\0\0c", 6);
  const std::string binary("\0\xff\0", 3);
  sql::Statement insert(db_.GetUniqueStatement("INSERT INTO t (a, b, c) VALUES (?, ?, ?)"));
  insert.BindInt(0, 1);
  insert.BindString(1, with_nuls);
  insert.BindBlob(2, binary.data(), static_cast<int>(binary.size()));
  ASSERT_TRUE(insert.Run());

  // SQLite's length() stops at the first NUL in text and would give 1. The cast to a blob makes it
  // count the stored bytes, which are 6.
  sql::Statement select(db_.GetUniqueStatement("SELECT b, c, length(CAST(b AS BLOB)) FROM t"));
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(with_nuls, select.ColumnString(0));
  EXPECT_EQ(6, select.ColumnByteLength(0));
  EXPECT_EQ(6, select.ColumnInt(2));
  std::vector<char> vec;
  select.ColumnBlobAsVector(1, &vec);
  EXPECT_EQ(std::vector<char>(binary.begin(), binary.end()), vec);
  EXPECT_EQ(3, select.ColumnByteLength(1));
}

TEST_F(SqlTest, EmptyBlobIsNotNullAndNullReadsEmpty) {
  sql::Statement insert(db_.GetUniqueStatement("INSERT INTO t (a, b, c) VALUES (?, ?, ?)"));
  insert.BindInt(0, 1);
  insert.BindNull(1);
  // A null pointer with length 0 must be stored as an empty blob. SQLite's own bind call would
  // turn the null pointer into NULL.
  insert.BindBlob(2, nullptr, 0);
  ASSERT_TRUE(insert.Run());
  sql::Statement select(db_.GetUniqueStatement("SELECT b, c FROM t"));
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(sql::COLUMN_TYPE_NULL, select.ColumnType(0));
  EXPECT_EQ("", select.ColumnString(0));
  EXPECT_EQ(sql::COLUMN_TYPE_BLOB, select.ColumnType(1));
  // Starts with other content to show that reading an empty blob clears the string and does not
  // merely leave it alone.
  std::string blob = "x";
  EXPECT_TRUE(select.ColumnBlobAsString(1, &blob));
  EXPECT_EQ("", blob);
}

TEST_F(SqlTest, ValuesAreNeverSpliced) {
  // A value that looks like SQL stays a value.
  const std::string hostile = "x'); DROP TABLE t; --";
  sql::Statement insert(db_.GetUniqueStatement("INSERT INTO t (a, b) VALUES (?, ?)"));
  insert.BindInt(0, 1);
  insert.BindString(1, hostile);
  ASSERT_TRUE(insert.Run());
  EXPECT_TRUE(db_.DoesTableExist("t"));
  // The same text is bound again as a search value, so both the write and the comparison must
  // treat it as data.
  sql::Statement select(db_.GetUniqueStatement("SELECT b FROM t WHERE b = ?"));
  select.BindString(0, hostile);
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(hostile, select.ColumnString(0));
}

TEST_F(SqlTest, BindOutOfRangeAndColumnOutOfRangeFailQuietly) {
  sql::Statement s(db_.GetUniqueStatement("SELECT a FROM t WHERE a = ?"));
  EXPECT_FALSE(s.BindInt(1, 5));  // only one parameter, index 0
  EXPECT_TRUE(s.BindInt(0, 5));
  // The table is empty, so the query is valid and simply has no row. The column reads below then
  // get 0, "" and null for indexes outside the result.
  EXPECT_FALSE(s.Step());
  EXPECT_EQ(0, s.ColumnInt(7));
  EXPECT_EQ("", s.ColumnString(-1));
  EXPECT_EQ(nullptr, s.ColumnBlob(3));
  // Null is accepted with length 0 but not with a positive length, and a negative length is
  // refused even with a real pointer.
  EXPECT_FALSE(s.BindBlob(0, nullptr, 4));
  EXPECT_FALSE(s.BindBlob(0, "abc", -1));
}

// SQL that does not compile still yields a Statement object. Its calls return false or 0, so a
// caller may check once at the end, and a Statement that was never assigned behaves alike.
TEST_F(SqlTest, InvalidStatementDoesNothing) {
  sql::Statement s(db_.GetUniqueStatement("SELEKT nonsense"));
  EXPECT_FALSE(s.is_valid());
  EXPECT_FALSE(s.BindInt(0, 1));
  EXPECT_FALSE(s.Step());
  EXPECT_FALSE(s.Run());
  EXPECT_FALSE(s.Succeeded());
  EXPECT_EQ(0, s.ColumnCount());
  sql::Statement unassigned;
  EXPECT_FALSE(unassigned.is_valid());
  EXPECT_FALSE(unassigned.Run());
}

TEST_F(SqlTest, FailedRunIsNotSucceeded) {
  ASSERT_TRUE(db_.Execute("CREATE TABLE u (k INTEGER PRIMARY KEY NOT NULL)"));
  sql::Statement s(db_.GetUniqueStatement("INSERT INTO u (k) VALUES (?)"));
  s.BindInt(0, 1);
  EXPECT_TRUE(s.Run());
  // SQLite does not accept new bindings on a statement that has been stepped until it is reset.
  s.Reset(true);
  s.BindInt(0, 1);
  EXPECT_FALSE(s.Run());
  EXPECT_FALSE(s.Succeeded());
  // The low byte is the primary result code. An extended code such as 1555 for a primary key
  // conflict becomes 19, which is SQLITE_CONSTRAINT.
  EXPECT_EQ(SQLITE_CONSTRAINT, s.last_result() & 0xff);
}

TEST_F(SqlTest, CachedStatementsAreReusedAndReset) {
  for (int i = 0; i < 3; ++i) {
    // The loop comes to this same place three times and so asks for the same cached statement. The
    // Statement going out of scope has to leave it reset, or the next bind would fail.
    sql::Statement s(db_.GetCachedStatement(SQL_FROM_HERE, "INSERT INTO t (a) VALUES (?)"));
    ASSERT_TRUE(s.is_valid());
    s.BindInt(0, i);
    EXPECT_TRUE(s.Run());
  }
  EXPECT_EQ(3, CountRows());

  sql::StatementID id("TestCached");
  EXPECT_FALSE(db_.HasCachedStatement(id));
  scoped_refptr<sql::StatementRef> first = db_.GetCachedStatement(id, "SELECT a FROM t ORDER BY a");
  EXPECT_TRUE(db_.HasCachedStatement(id));
  {
    // This scope ends with the statement standing on its first row, which is what makes the reuse
    // below a real test.
    sql::Statement s(first);
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(0, s.ColumnInt(0));
  }
  // The same prepared statement, handed out again from the start.
  scoped_refptr<sql::StatementRef> second =
      db_.GetCachedStatement(id, "SELECT a FROM t ORDER BY a");
  EXPECT_EQ(first.get(), second.get());
  sql::Statement again(second);
  ASSERT_TRUE(again.Step());
  // The value is 0 again, not 1, so the second user starts at the first row and does not continue
  // where the first one stopped.
  EXPECT_EQ(0, again.ColumnInt(0));
}

// Closing the connection must reach statements that are still held, cached or not. The wrappers
// live on, but they report themselves invalid and refuse to step.
TEST_F(SqlTest, StatementOutlivingItsConnectionBecomesInvalid) {
  sql::Statement unique(db_.GetUniqueStatement("SELECT a FROM t"));
  sql::Statement cached(db_.GetCachedStatement(SQL_FROM_HERE, "SELECT b FROM t"));
  ASSERT_TRUE(unique.is_valid());
  ASSERT_TRUE(cached.is_valid());
  db_.Close();
  EXPECT_FALSE(unique.is_valid());
  EXPECT_FALSE(cached.is_valid());
  EXPECT_FALSE(unique.Step());
  EXPECT_FALSE(db_.Execute("SELECT 1"));
  EXPECT_FALSE(db_.DoesTableExist("t"));
}

TEST_F(SqlTest, TableAndColumnExistence) {
  EXPECT_TRUE(db_.DoesTableExist("t"));
  EXPECT_TRUE(db_.DoesTableExist("T"));  // SQLite names ignore case
  EXPECT_FALSE(db_.DoesTableExist("missing"));
  // Pasted into the lookup query, this name would make its condition true for every row and report
  // a table that does not exist.
  EXPECT_FALSE(db_.DoesTableExist("t' OR '1'='1"));
  EXPECT_TRUE(db_.DoesColumnExist("t", "b"));
  EXPECT_FALSE(db_.DoesColumnExist("t", "z"));
  EXPECT_FALSE(db_.DoesColumnExist("missing", "a"));
}

TEST_F(SqlTest, TransactionCommitAndRollback) {
  {
    sql::Transaction transaction(&db_);
    ASSERT_TRUE(transaction.Begin());
    ASSERT_TRUE(db_.Execute("INSERT INTO t (a) VALUES (1)"));
    EXPECT_TRUE(transaction.Commit());
    EXPECT_FALSE(transaction.is_open());
  }
  EXPECT_EQ(1, CountRows());
  {
    sql::Transaction transaction(&db_);
    ASSERT_TRUE(transaction.Begin());
    ASSERT_TRUE(db_.Execute("INSERT INTO t (a) VALUES (2)"));
    transaction.Rollback();
  }
  // The count stays at 1, which is the row committed in the first block.
  EXPECT_EQ(1, CountRows());
  {
    // Destroyed while open: rolled back.
    sql::Transaction transaction(&db_);
    ASSERT_TRUE(transaction.Begin());
    ASSERT_TRUE(db_.Execute("INSERT INTO t (a) VALUES (3)"));
  }
  EXPECT_EQ(1, CountRows());
  EXPECT_EQ(0, db_.transaction_nesting());
}

// SQLite has no nested BEGIN, so inner transactions are counted by the connection. An inner
// rollback cannot undo its own part alone and therefore condemns the whole.
TEST_F(SqlTest, NestedRollbackDoomsTheOuterTransaction) {
  sql::Transaction outer(&db_);
  ASSERT_TRUE(outer.Begin());
  ASSERT_TRUE(db_.Execute("INSERT INTO t (a) VALUES (1)"));
  {
    sql::Transaction inner(&db_);
    ASSERT_TRUE(inner.Begin());
    EXPECT_EQ(2, db_.transaction_nesting());
    inner.Rollback();
  }
  {
    // A begin after the inner rollback is refused.
    sql::Transaction late(&db_);
    EXPECT_FALSE(late.Begin());
  }
  // Commit reports failure, the row inserted before the inner transaction is gone too, and the
  // nesting count is back at 0 so that a new transaction could begin.
  EXPECT_FALSE(outer.Commit());
  EXPECT_EQ(0, CountRows());
  EXPECT_EQ(0, db_.transaction_nesting());
}

TEST(SqlConnectionTest, OpenFailures) {
  TempDir dir;
  sql::Connection db;
  // SQLite itself would take an empty name as a request for a temporary database; the wrapper
  // refuses it.
  EXPECT_FALSE(db.Open(""));
  EXPECT_FALSE(db.Open(dir.File("no/such/dir/x.db")));
  EXPECT_FALSE(db.is_open());

  // A file that is not a database is refused at open.
  std::string junk = dir.File("junk.db");
  FILE* f = fopen(junk.c_str(), "wb");
  ASSERT_TRUE(f);
  std::string garbage(4096, 'z');
  fwrite(garbage.data(), 1, garbage.size(), f);
  fclose(f);
  // SQLite does not read the file when it opens it, so refusing here means that the wrapper's Open
  // goes on to touch the contents.
  EXPECT_FALSE(db.Open(junk));
  EXPECT_FALSE(db.is_open());

  // The same connection object can be used again after failed opens.
  EXPECT_TRUE(db.OpenInMemory());
  EXPECT_TRUE(db.Execute("CREATE TABLE x (a)"));
}

TEST(SqlConnectionTest, RestrictToUserCreatesOwnerOnlyFile) {
  TempDir dir;
  // With nothing masked out, the mode checked below can only come from the code that opens the
  // file. The mask belongs to the whole process, so it is put back afterwards.
  mode_t old_umask = umask(0);  // even with a permissive umask
  std::string path = dir.File("Cookies");
  {
    sql::Connection db;
    db.set_restrict_to_user();
    ASSERT_TRUE(db.Open(path));
    ASSERT_TRUE(db.Execute("CREATE TABLE x (a)"));
    ASSERT_TRUE(db.Execute("BEGIN; INSERT INTO x VALUES (1); COMMIT;"));
  }
  umask(old_umask);
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  // An existing file that is too open is tightened.
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  sql::Connection db;
  db.set_restrict_to_user();
  // Opening alone must correct the mode, since nothing is written before the check.
  ASSERT_TRUE(db.Open(path));
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

class MetaTableTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.OpenInMemory()); }
  sql::Connection db_;
};

TEST_F(MetaTableTest, InitCreatesTableWithVersionsOnce) {
  EXPECT_FALSE(sql::MetaTable::DoesTableExist(&db_));
  {
    sql::MetaTable meta;
    // The two numbers are the version to record and the oldest compatible one. They are written
    // when the table is created and ignored when it exists, so the later call with 9 and 8 still
    // reads 4 and 3.
    ASSERT_TRUE(meta.Init(&db_, 4, 3));
    EXPECT_EQ(4, meta.GetVersionNumber());
    EXPECT_EQ(3, meta.GetCompatibleVersionNumber());
  }
  EXPECT_TRUE(sql::MetaTable::DoesTableExist(&db_));
  {
    // An existing table keeps its values.
    sql::MetaTable meta;
    ASSERT_TRUE(meta.Init(&db_, 9, 8));
    EXPECT_EQ(4, meta.GetVersionNumber());
    EXPECT_EQ(3, meta.GetCompatibleVersionNumber());
  }
  sql::Statement s(db_.GetUniqueStatement("SELECT sql FROM sqlite_master WHERE name='meta'"));
  ASSERT_TRUE(s.Step());
  // sqlite_master keeps the text of the CREATE statement, so even a change of spacing in it would
  // fail here.
  EXPECT_EQ("CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY,value LONGVARCHAR)",
            s.ColumnString(0));
}

TEST_F(MetaTableTest, TypedKeys) {
  sql::MetaTable meta;
  ASSERT_TRUE(meta.Init(&db_, 1, 1));
  EXPECT_TRUE(meta.SetValue("window_x", 100));
  // The 40-bit value shows that 64-bit numbers are not cut to int on the way in or out.
  EXPECT_TRUE(meta.SetValue("PhotoTimestamp", static_cast<int64>(1) << 40));
  EXPECT_TRUE(meta.SetValue("export_path", std::string("/home/用户/导出")));

  int i = -1;
  int64 i64 = -1;
  std::string text;
  EXPECT_TRUE(meta.GetValue("window_x", &i));
  EXPECT_EQ(100, i);
  EXPECT_TRUE(meta.GetValue("PhotoTimestamp", &i64));
  EXPECT_EQ(static_cast<int64>(1) << 40, i64);
  EXPECT_TRUE(meta.GetValue("export_path", &text));
  EXPECT_EQ("/home/用户/导出", text);

  // A missing key leaves the out value alone.
  i = 7;
  EXPECT_FALSE(meta.GetValue("never_written", &i));
  EXPECT_EQ(7, i);

  // The key column is unique, so a second write has to replace the first row and not add another.
  EXPECT_TRUE(meta.SetValue("window_x", 5));
  EXPECT_TRUE(meta.GetValue("window_x", &i));
  EXPECT_EQ(5, i);
  EXPECT_TRUE(meta.DeleteKey("window_x"));
  EXPECT_FALSE(meta.GetValue("window_x", &i));
}

// Without Init there is no database behind the object. Reads and writes fail, and the version
// reads as 0.
TEST_F(MetaTableTest, UnboundTableFails) {
  sql::MetaTable meta;
  int v = 3;
  EXPECT_FALSE(meta.GetValue("version", &v));
  EXPECT_FALSE(meta.SetValue("version", 1));
  EXPECT_EQ(0, meta.GetVersionNumber());
}

}  // namespace
