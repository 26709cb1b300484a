// Queued (deferred) writes share one prepared statement per text: each must
// write exactly its own values, whatever ran on the shared statement before.

#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"

namespace {

const char kInsert[] = "INSERT INTO t (a, b, c) VALUES (?, ?, ?)";

class DeferredStatementTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenFresh()); }

  bool OpenFresh() {
    return db_.OpenInMemory() &&
           db_.Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, a, b, c, UNIQUE (a))");
  }
  std::unique_ptr<sql::Statement> NewWrite(const char* sql = kInsert) {
    return std::unique_ptr<sql::Statement>(sql::Statement::NewDeferred(&db_, sql));
  }
  // Column |col| of the rows in insertion order, as "type:value" strings.
  std::vector<std::string> Column(const char* col) {
    std::string query = std::string("SELECT typeof(") + col + "), " + col + " FROM t ORDER BY k";
    sql::Statement s(db_.GetUniqueStatement(query.c_str()));
    std::vector<std::string> out;
    while (s.Step()) {
      std::string type = s.ColumnString(0);
      std::string value;
      if (type == "blob")
        s.ColumnBlobAsString(1, &value);
      else
        value = s.ColumnString(1);
      out.push_back(type + ":" + value);
    }
    return out;
  }

  sql::Connection db_;
};

TEST_F(DeferredStatementTest, EveryValueTypeIsWrittenExactly) {
  const std::string with_nul("x\0y", 3);
  const std::string blob_bytes("\0\1\2\0", 4);
  struct Case {
    const char* name;
    void (*bind)(sql::Statement*, const std::string& with_nul, const std::string& blob);
    const char* expected;  // "type:value"; the bytes cases are checked below
  } cases[] = {
      {"null", [](sql::Statement* s, auto&, auto&) { s->BindNull(0); }, "null:"},
      {"int", [](sql::Statement* s, auto&, auto&) { s->BindInt(0, -7); }, "integer:-7"},
      {"int64", [](sql::Statement* s, auto&, auto&) { s->BindInt64(0, 1LL << 40); },
       "integer:1099511627776"},
      {"bool", [](sql::Statement* s, auto&, auto&) { s->BindBool(0, true); }, "integer:1"},
      {"double", [](sql::Statement* s, auto&, auto&) { s->BindDouble(0, 0.5); }, "real:0.5"},
      {"c string", [](sql::Statement* s, auto&, auto&) { s->BindCString(0, "abc"); }, "text:abc"},
      {"null c string", [](sql::Statement* s, auto&, auto&) { s->BindCString(0, nullptr); },
       "null:"},
      {"string16", [](sql::Statement* s, auto&, auto&) { s->BindString16(0, u"相册"); },
       "text:相册"},
      {"empty blob", [](sql::Statement* s, auto&, auto&) { s->BindBlob(0, nullptr, 0); }, "blob:"},
      {"text with NUL", [](sql::Statement* s, auto& t, auto&) { s->BindString(0, t); }, nullptr},
      {"blob with NULs", [](sql::Statement* s, auto&, auto& b) { s->BindBlob(0, b); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db_.Execute("DELETE FROM t"));
    std::unique_ptr<sql::Statement> write = NewWrite("INSERT INTO t (a) VALUES (?)");
    c.bind(write.get(), with_nul, blob_bytes);
    ASSERT_TRUE(write->Run());
    EXPECT_TRUE(write->Succeeded());
    std::vector<std::string> column = Column("a");
    ASSERT_EQ(1u, column.size());
    if (c.expected) {
      EXPECT_EQ(c.expected, column[0]);
    }
  }
  // Byte-exact text and blobs, through a raw read of the lengths.
  ASSERT_TRUE(db_.Execute("DELETE FROM t"));
  std::unique_ptr<sql::Statement> write = NewWrite();
  write->BindString(0, with_nul);
  write->BindBlob(1, blob_bytes);
  write->BindNull(2);
  ASSERT_TRUE(write->Run());
  sql::Statement read(db_.GetUniqueStatement("SELECT a, b FROM t"));
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(with_nul, read.ColumnString(0));
  std::string blob;
  ASSERT_TRUE(read.ColumnBlobAsString(1, &blob));
  EXPECT_EQ(blob_bytes, blob);
}

TEST_F(DeferredStatementTest, QueuedWritesOfOneTextKeepTheirOwnValues) {
  // All made first, then run: the way the cache queues a batch. The second
  // binds fewer values; what the first bound must not carry over to it.
  std::vector<std::unique_ptr<sql::Statement>> writes;
  writes.push_back(NewWrite());
  writes.back()->BindInt(0, 1);
  writes.back()->BindString(1, "first");
  writes.back()->BindBlob(2, std::string("blob"));
  writes.push_back(NewWrite());
  writes.back()->BindInt(0, 2);
  writes.push_back(NewWrite());
  writes.back()->BindInt(0, 3);
  writes.back()->BindString(1, std::string(300, 'z'));
  for (auto& write : writes) EXPECT_TRUE(write->Run());
  EXPECT_EQ((std::vector<std::string>{"integer:1", "integer:2", "integer:3"}), Column("a"));
  EXPECT_EQ((std::vector<std::string>{"text:first", "null:", "text:" + std::string(300, 'z')}),
            Column("b"));
  EXPECT_EQ((std::vector<std::string>{"blob:blob", "null:", "null:"}), Column("c"));
}

// A write is made in the memory of one of its text just written and gone
// (the last freed block of a size is the next handed out), with room ahead
// for as many bytes as that one grew to: it still writes and keeps only its
// own values, whether it binds fewer of them or grows past the room.
TEST_F(DeferredStatementTest, AWriteInTheRoomOfOneGoneKeepsOnlyItsOwnValues) {
  const std::string long_text(400, 'q');
  struct Case {
    const char* name;
    void (*bind)(sql::Statement*);
    std::vector<std::string> row;  // a, b, c
  } cases[] = {
      {"one value", [](sql::Statement* s) { s->BindInt(0, 9); }, {"integer:9", "null:", "null:"}},
      {"a later position only",
       [](sql::Statement* s) { s->BindString(2, "late"); },
       {"null:", "null:", "text:late"}},
      {"more than the room",
       [](sql::Statement* s) {
         s->BindInt(0, 7);
         s->BindString(1, std::string(900, 'r'));
         s->BindBlob(2, std::string(40, 's'));
       },
       {"integer:7", "text:" + std::string(900, 'r'), "blob:" + std::string(40, 's')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db_.Execute("DELETE FROM t"));
    {
      std::unique_ptr<sql::Statement> before = NewWrite();
      before->BindInt(0, 1);
      before->BindString(1, long_text);
      before->BindString(2, long_text);
      ASSERT_TRUE(before->Run());
    }
    ASSERT_TRUE(db_.Execute("DELETE FROM t"));
    std::unique_ptr<sql::Statement> write = NewWrite();
    c.bind(write.get());
    std::unique_ptr<sql::Statement> alone = NewWrite();
    c.bind(alone.get());
    std::string form, alone_form;
    ASSERT_TRUE(write->AppendDeferredTo(&form));
    ASSERT_TRUE(alone->AppendDeferredTo(&alone_form));
    EXPECT_EQ(alone_form, form);
    EXPECT_EQ(alone->deferred_size(), write->deferred_size());
    alone.reset();
    ASSERT_TRUE(write->Run());
    std::vector<std::string> row;
    for (const char* col : {"a", "b", "c"}) {
      std::vector<std::string> values = Column(col);
      ASSERT_EQ(1u, values.size());
      row.push_back(values[0]);
    }
    EXPECT_EQ(c.row, row);
  }
}

TEST_F(DeferredStatementTest, AFailedWriteLeavesTheSharedStatementCleanForTheNext) {
  struct Case {
    const char* name;
    void (*bind)(sql::Statement*);
    int primary_result;  // SQLite primary result code of the failed run
  } cases[] = {
      // Column a is UNIQUE and 1 is already stored.
      {"constraint",
       [](sql::Statement* s) {
         s->BindInt(0, 1);
         s->BindString(1, "dup");
       },
       SQLITE_CONSTRAINT},
      // Position 5 does not exist; the values before it are bound first.
      {"bind out of range",
       [](sql::Statement* s) {
         s->BindInt(0, 9);
         s->BindString(1, "stray");
         s->BindInt(5, 1);
       },
       SQLITE_RANGE},
  };
  std::unique_ptr<sql::Statement> first = NewWrite();
  first->BindInt(0, 1);
  ASSERT_TRUE(first->Run());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<sql::Statement> failing = NewWrite();
    std::unique_ptr<sql::Statement> next = NewWrite();
    c.bind(failing.get());
    next->BindInt(0, 2);
    EXPECT_FALSE(failing->Run());
    EXPECT_FALSE(failing->Succeeded());
    EXPECT_EQ(c.primary_result, failing->last_result() & 0xff);
    ASSERT_TRUE(next->Run());
    EXPECT_EQ((std::vector<std::string>{"integer:1", "integer:2"}), Column("a"));
    EXPECT_EQ((std::vector<std::string>{"null:", "null:"}), Column("b"));
    ASSERT_TRUE(db_.Execute("DELETE FROM t WHERE a=2"));
  }
}

// A statement is found by its text, not by where the text lies: one buffer
// that holds another text by the next write, and one text from two places.
TEST_F(DeferredStatementTest, EachTextFindsItsOwnStatementWhereverItLies) {
  char buffer[64];
  auto in_buffer = [&](const char* text) {
    snprintf(buffer, sizeof(buffer), "%s", text);
    return buffer;
  };
  const std::string copy_of_insert = kInsert;
  std::vector<std::unique_ptr<sql::Statement>> writes;
  writes.push_back(NewWrite(in_buffer("INSERT INTO t (a) VALUES (?)")));
  writes.back()->BindInt(0, 1);
  // As long, in the same place: only its bytes tell it from the first.
  writes.push_back(NewWrite(in_buffer("INSERT INTO t (b) VALUES (?)")));
  writes.back()->BindInt(0, 2);
  writes.push_back(NewWrite(in_buffer("INSERT INTO t (c) VALUES (?)")));
  writes.back()->BindInt(0, 3);
  writes.push_back(NewWrite(in_buffer("INSERT INTO t (a) VALUES (?)")));
  writes.back()->BindInt(0, 4);
  writes.push_back(NewWrite(copy_of_insert.c_str()));
  writes.back()->BindInt(0, 5);
  writes.back()->BindInt(2, 6);
  writes.push_back(NewWrite(kInsert));
  writes.back()->BindInt(1, 7);
  for (auto& write : writes) EXPECT_TRUE(write->Run());
  EXPECT_EQ(
      (std::vector<std::string>{"integer:1", "null:", "null:", "integer:4", "integer:5", "null:"}),
      Column("a"));
  EXPECT_EQ(
      (std::vector<std::string>{"null:", "integer:2", "null:", "null:", "null:", "integer:7"}),
      Column("b"));
  EXPECT_EQ(
      (std::vector<std::string>{"null:", "null:", "integer:3", "null:", "integer:6", "null:"}),
      Column("c"));
}

// Queued writes leave their values on the shared statement (to be bound
// over); the same statement handed out by its text has none of them.
TEST_F(DeferredStatementTest, TheStatementHandedOutAfterQueuedWritesHasNoValuesBound) {
  std::unique_ptr<sql::Statement> write = NewWrite();
  write->BindInt(0, 1);
  write->BindString(1, "queued");
  write->BindBlob(2, std::string("bytes"));
  ASSERT_TRUE(write->Run());
  write.reset();  // Its bytes are gone.
  sql::Statement direct(db_.GetCachedStatementForText(kInsert));
  direct.BindInt(0, 2);
  ASSERT_TRUE(direct.Run());
  EXPECT_EQ((std::vector<std::string>{"integer:1", "integer:2"}), Column("a"));
  EXPECT_EQ((std::vector<std::string>{"text:queued", "null:"}), Column("b"));
  EXPECT_EQ((std::vector<std::string>{"blob:bytes", "null:"}), Column("c"));
}

TEST_F(DeferredStatementTest, ClosedConnectionFailsAndAReopenedOneIsPreparedAgain) {
  std::unique_ptr<sql::Statement> while_closed = NewWrite();
  while_closed->BindInt(0, 1);
  std::unique_ptr<sql::Statement> after_reopen = NewWrite();
  after_reopen->BindInt(0, 2);
  after_reopen->BindString(1, "again");
  db_.Close();
  EXPECT_FALSE(while_closed->is_valid());
  EXPECT_FALSE(while_closed->Run());
  ASSERT_TRUE(OpenFresh());
  EXPECT_TRUE(after_reopen->Run());
  EXPECT_EQ((std::vector<std::string>{"integer:2"}), Column("a"));
  EXPECT_EQ((std::vector<std::string>{"text:again"}), Column("b"));
}

// Little-endian numbers, as a queued write is written out.
std::string U32(uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}

std::string U64(uint64_t value) { return U32(static_cast<uint32_t>(value)) + U32(value >> 32); }

std::string Bits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof(bits));
  return U64(bits);
}

// A queued write keeps its values in the form it is written out in (kept
// writes are read back in that form after a restart), counts those bytes as
// its size, and the write made again from them stores the same value.
TEST_F(DeferredStatementTest, AQueuedWriteKeepsItsFormAsBytes) {
  const std::string with_nul("x\0y", 3);
  const std::string blob_bytes("\0\1\2\0", 4);
  struct Case {
    const char* name;
    std::function<void(sql::Statement*)> bind;
    std::string form;    // the value's type and bytes, behind its position
    std::string stored;  // "type:value" as read back
  } cases[] = {
      {"null", [](sql::Statement* s) { s->BindNull(0); }, "\x05", "null:"},
      {"int", [](sql::Statement* s) { s->BindInt(0, -7); }, "\x01" + U64(static_cast<uint64_t>(-7)),
       "integer:-7"},
      {"int64", [](sql::Statement* s) { s->BindInt64(0, -(1LL << 40) - 3); },
       "\x01" + U64(static_cast<uint64_t>(-(1LL << 40) - 3)), "integer:-1099511627779"},
      {"double", [](sql::Statement* s) { s->BindDouble(0, -0.375); }, "\x02" + Bits(-0.375),
       "real:-0.375"},
      {"text", [](sql::Statement* s) { s->BindString(0, "abc"); }, "\x03" + U32(3) + "abc",
       "text:abc"},
      {"empty text", [](sql::Statement* s) { s->BindString(0, ""); }, "\x03" + U32(0), "text:"},
      {"text with NUL", [&](sql::Statement* s) { s->BindString(0, with_nul); },
       "\x03" + U32(3) + with_nul, "text:" + with_nul},
      {"blob", [&](sql::Statement* s) { s->BindBlob(0, blob_bytes); }, "\x04" + U32(4) + blob_bytes,
       "blob:" + blob_bytes},
      {"empty blob", [](sql::Statement* s) { s->BindBlob(0, nullptr, 0); }, "\x04" + U32(0),
       "blob:"},
  };
  const std::string sql = "INSERT INTO t (a) VALUES (?)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db_.Execute("DELETE FROM t"));
    std::unique_ptr<sql::Statement> write = NewWrite(sql.c_str());
    c.bind(write.get());
    const std::string value = U32(0) + c.form;
    EXPECT_EQ(value.size(), write->deferred_size());
    std::string out;
    ASSERT_TRUE(write->AppendDeferredTo(&out));
    EXPECT_EQ(U32(static_cast<uint32_t>(sql.size())) + sql + U32(1) + value, out);

    std::string_view in(out);
    std::unique_ptr<sql::Statement> again(sql::Statement::NewDeferredFrom(&db_, &in));
    ASSERT_TRUE(again);
    EXPECT_TRUE(in.empty());
    std::string again_out;
    ASSERT_TRUE(again->AppendDeferredTo(&again_out));
    EXPECT_EQ(out, again_out);
    ASSERT_TRUE(again->Run());
    EXPECT_EQ(std::vector<std::string>{c.stored}, Column("a"));
  }

  // A row larger than the room it was first given, and a value bound twice
  // (the later one wins, as on a prepared statement).
  ASSERT_TRUE(db_.Execute("DELETE FROM t"));
  const std::string big_text(5000, 't');
  const std::string big_blob(70000, '\xff');
  std::unique_ptr<sql::Statement> write = NewWrite();
  write->BindString(0, "first");
  write->BindString(1, big_text);
  write->BindBlob(2, big_blob);
  write->BindInt(0, 9);
  std::string out;
  ASSERT_TRUE(write->AppendDeferredTo(&out));
  EXPECT_EQ(U32(static_cast<uint32_t>(strlen(kInsert))) + kInsert + U32(4) + U32(0) + "\x03" +
                U32(5) + "first" + U32(1) + "\x03" + U32(5000) + big_text + U32(2) + "\x04" +
                U32(70000) + big_blob + U32(0) + "\x01" + U64(9),
            out);
  EXPECT_EQ(out.size() - 4 - strlen(kInsert) - 4, write->deferred_size());
  std::string_view in(out);
  std::unique_ptr<sql::Statement> again(sql::Statement::NewDeferredFrom(&db_, &in));
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->Run());
  EXPECT_EQ(std::vector<std::string>{"integer:9"}, Column("a"));
  EXPECT_EQ(std::vector<std::string>{"text:" + big_text}, Column("b"));
  EXPECT_EQ(std::vector<std::string>{"blob:" + big_blob}, Column("c"));
}

// A queued write keeps its integers in as few bytes as hold them and its
// positions only where they do not follow on: every integer at the edges of
// those widths, and positions bound in and out of order, with gaps and
// twice, are stored as bound and written out in the full form.
TEST_F(DeferredStatementTest, KeptIntegersAndPositionsComeBackExactly) {
  const int64_t values[] = {
      0,         -1,       127,    128,       -128,      -129,      32767,
      32768,     -32768,   -32769, INT32_MAX, 1LL << 31, INT32_MIN, -(1LL << 31) - 1,
      INT64_MAX, INT64_MIN};
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {0, 2}, {1, 1, 2, 0}, {2}};
  for (int64_t value : values) {
    for (const std::vector<int>& order : orders) {
      SCOPED_TRACE(testing::Message() << value << " at " << testing::PrintToString(order));
      ASSERT_TRUE(db_.Execute("DELETE FROM t"));
      std::unique_ptr<sql::Statement> write = NewWrite();
      std::string form;
      int64_t bound[3] = {0, 0, 0};
      bool set[3] = {false, false, false};
      for (size_t i = 0; i < order.size(); ++i) {
        // Each position a value of its own, the last one |value| itself.
        const int64_t v = i + 1 == order.size() ? value : value ^ static_cast<int64_t>(i + 1);
        ASSERT_TRUE(write->BindInt64(order[i], v));
        bound[order[i]] = v;
        set[order[i]] = true;
        form += U32(static_cast<uint32_t>(order[i])) + "\x01" + U64(static_cast<uint64_t>(v));
      }
      EXPECT_EQ(form.size(), write->deferred_size());
      std::string out;
      ASSERT_TRUE(write->AppendDeferredTo(&out));
      EXPECT_EQ(U32(static_cast<uint32_t>(strlen(kInsert))) + kInsert +
                    U32(static_cast<uint32_t>(order.size())) + form,
                out);
      ASSERT_TRUE(write->Run());
      const char* columns[] = {"a", "b", "c"};
      for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(std::vector<std::string>{set[col] ? "integer:" + std::to_string(bound[col])
                                                    : std::string("null:")},
                  Column(columns[col]))
            << columns[col];
      }
    }
  }
}

// Bytes that do not hold a whole write make none.
TEST_F(DeferredStatementTest, ACutOrStrangeFormMakesNoWrite) {
  std::unique_ptr<sql::Statement> write = NewWrite();
  write->BindInt(0, 1);
  write->BindString(1, "text");
  write->BindDouble(2, 2.5);
  std::string out;
  ASSERT_TRUE(write->AppendDeferredTo(&out));
  for (size_t cut = 0; cut < out.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::string_view in(out.data(), cut);
    EXPECT_EQ(nullptr, sql::Statement::NewDeferredFrom(&db_, &in));
  }
  // An unknown type, at the first value's type byte.
  std::string strange = out;
  strange[4 + strlen(kInsert) + 4 + 4] = 9;
  std::string_view in(strange);
  EXPECT_EQ(nullptr, sql::Statement::NewDeferredFrom(&db_, &in));
}

TEST_F(DeferredStatementTest, InvalidTextOrNoConnectionNeverRuns) {
  std::unique_ptr<sql::Statement> bad = NewWrite("INSERT INTO missing VALUES (?)");
  bad->BindInt(0, 1);
  EXPECT_FALSE(bad->Run());
  std::unique_ptr<sql::Statement> unconnected(sql::Statement::NewDeferred(nullptr, kInsert));
  EXPECT_FALSE(unconnected->BindInt(0, 1));
  EXPECT_FALSE(unconnected->Run());
  EXPECT_TRUE(Column("a").empty());
}

}  // namespace
