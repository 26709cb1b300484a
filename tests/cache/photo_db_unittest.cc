/*
 * Opens photo databases through PhotoDB in real files under a temporary directory, then checks
 * what became of their tables, rows and version numbers. One group of tests starts from a new
 * file, an older one, a too new one or one without a meta table. The other binds a message into a
 * row with the cache functions, reads it back and compares the two. A file prepared by hand is
 * closed before PhotoDB opens it, so what a test sees has passed through the disk.
 */
#include <filesystem>
#include <string>

#include "core/cache/photo_db.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/unique_id.h"
#include "core/sql/connection.h"
#include "core/sql/meta_table.h"
#include "core/sql/statement.h"
#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;

class PhotoDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("photodb_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left a directory under a reused process id. The new one has to exist
    // before any open, because SQLite creates a missing file but not a missing folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = FilePath((dir_ / "photo.db").string());
  }
  // A test's local databases are gone by now, but db_ of RowMappingTest is a member and still
  // open; POSIX allows removing a file in use.
  void TearDown() override { fs::remove_all(dir_); }

  // A file at an older version: the tables of that time plus a meta table.
  void MakeOldFile(int version, int compatible) {
    sql::Connection db;
    // A failed ASSERT leaves this function only, and the calling test runs on.
    ASSERT_TRUE(db.Open(path_.value()));
    // Just three columns, without the OwnerID and CollectionType of the present table. Each table
    // here gets a single row, so a later count of 1 means kept and 0 means dropped.
    ASSERT_TRUE(db.Execute(
        "CREATE TABLE collections (id1 INT64, id2 INT64, Name TEXT, CONSTRAINT [] PRIMARY KEY (id1, id2))"));
    ASSERT_TRUE(db.Execute("INSERT INTO collections VALUES (1, 2, 'old album')"));
    ASSERT_TRUE(db.Execute(
        "CREATE TABLE collectionPhotoPairs (collectionid1 INT64, collectionid2 INT64, photoid1 INT64, photoid2 INT64)"));
    // Ties photo (3, 4) to the album (1, 2) inserted above; the photos and Task rows below use the
    // same ids.
    ASSERT_TRUE(db.Execute("INSERT INTO collectionPhotoPairs VALUES (1, 2, 3, 4)"));
    ASSERT_TRUE(db.Execute(
        "CREATE TABLE photos (id1 INT64 NOT NULL, id2 INT64 NOT NULL, LastModify INT64 NOT NULL)"));
    ASSERT_TRUE(db.Execute("INSERT INTO photos VALUES (3, 4, 99)"));
    // A queued upload.
    ASSERT_TRUE(db.Execute(
        "CREATE TABLE [Task] ([id1] INT64, [id2] INT64, [photoid1] INT64, [photoid2] INT64, "
        "[collectionid1] INT64, [collectionid2] INT64, [type] INT, [param] TEXT, CONSTRAINT [] "
        "PRIMARY KEY ([id1], [id2]))"));
    ASSERT_TRUE(db.Execute("INSERT INTO Task VALUES (3, 4, 3, 4, 1, 2, 0, NULL)"));
    sql::MetaTable meta;
    // The file has no meta table yet, so it is created with exactly these two numbers. The
    // connection is a local and ends with this call.
    ASSERT_TRUE(meta.Init(&db, version, compatible));
  }

  // COUNT(*) yields a row even for an empty table, so 0 means empty while -1 means the query gave
  // no row at all. The table name is pasted into the SQL, so pass plain literals.
  int Count(sql::Connection& db, const char* table) {
    sql::Statement s(db.GetUniqueStatement((std::string("SELECT COUNT(*) FROM ") + table).c_str()));
    return s.Step() ? s.ColumnInt(0) : -1;
  }

  // Has a directory to itself so that files SQLite puts beside photo.db, such as a journal, are
  // removed with it.
  fs::path dir_;
  FilePath path_;
};

TEST_F(PhotoDBTest, NewFileGetsEveryTableAndCurrentVersions) {
  PhotoDB db;
  ASSERT_TRUE(db.InitAt(path_));
  for (const char* table :
       {"collections", "collectionPhotoPairs", "collectionsShared", "Contacts", "photos",
        "Thumbnail", "Task", "KeptChanges", "UploadFiles", "DisplayCopies", "meta"})
    EXPECT_TRUE(db.db().DoesTableExist(table)) << table;
  EXPECT_EQ(PhotoDB::kCurrentVersionNumber, db.meta_table().GetVersionNumber());
  EXPECT_EQ(4, db.meta_table().GetCompatibleVersionNumber());
  // IsSQLValid compiles the statement without running it, which proves the columns exist even with
  // no rows. CreatDate and ContractID are the stored spellings; changing one here breaks the
  // check.
  EXPECT_TRUE(db.db().IsSQLValid("SELECT CreatDate, OwnerID FROM collections"));
  EXPECT_TRUE(db.db().IsSQLValid("SELECT ContractID FROM Contacts"));
}

TEST_F(PhotoDBTest, VersionStepsTable) {
  // Both starting versions lose the album row, since the step to version 5 makes that table anew.
  // The membership row tells them apart: it goes for a file at 3 and stays for one at 4.
  struct Case {
    int version;
    bool collections_kept;
    bool pairs_kept;
  } cases[] = {
      {3, false, false},  // Every step: collections and memberships dropped.
      {4, false, true},   // From the second: memberships kept.
  };
  for (const Case& c : cases) {
    // The previous case left its file here, and MakeOldFile's CREATE TABLE would fail on tables
    // that already exist.
    fs::remove(path_.value());
    MakeOldFile(c.version, c.version);
    PhotoDB db;
    ASSERT_TRUE(db.InitAt(path_)) << c.version;
    EXPECT_EQ(PhotoDB::kCurrentVersionNumber, db.meta_table().GetVersionNumber());
    EXPECT_EQ(4, db.meta_table().GetCompatibleVersionNumber());
    EXPECT_EQ(c.collections_kept ? 1 : 0, Count(db.db(), "collections")) << c.version;
    EXPECT_EQ(c.pairs_kept ? 1 : 0, Count(db.db(), "collectionPhotoPairs")) << c.version;
    // Photo rows outlive the steps from both versions, although the old table had only three
    // columns.
    EXPECT_EQ(1, Count(db.db(), "photos")) << c.version;
    // Made again by the step to version 5.
    if (!c.collections_kept) {
      EXPECT_TRUE(db.db().IsSQLValid("SELECT OwnerID, CollectionType FROM collections"));
    }
    EXPECT_TRUE(db.db().IsSQLValid("SELECT seq, id1, id2, kind, change FROM KeptChanges"));
    // The upload keeps its row; what identified its file is not known.
    EXPECT_EQ(1, Count(db.db(), "Task")) << c.version;
    EXPECT_EQ(0, Count(db.db(), "UploadFiles")) << c.version;
    EXPECT_TRUE(db.db().IsSQLValid("SELECT FileSize, FileTime, MD5 FROM UploadFiles"));
    EXPECT_TRUE(db.db().IsSQLValid("SELECT id1, id2, MD5 FROM DisplayCopies")) << c.version;
  }
}

// A file of version 5 or 7 (without the tables added since) gets them and
// keeps its rows; one whose tables are another program's gets no step.
TEST_F(PhotoDBTest, AnOlderFileGetsTheNewTablesUnlessItsTablesAreAnothers) {
  // Four runs: each version once with the program's own tables and once with an altered photos
  // table.
  for (int version : {5, 7})
    for (bool foreign : {false, true}) {
      SCOPED_TRACE(testing::Message() << version << (foreign ? " foreign" : ""));
      fs::remove(path_.value());
      {
        // Works backwards: a current file is built, the later tables are dropped and the version
        // number is lowered. The inner scope closes this connection before the second PhotoDB
        // opens the file.
        PhotoDB db;
        ASSERT_TRUE(db.InitAt(path_));
        for (const std::string& table : PhotoDB::TablesAddedAfter(version))
          ASSERT_TRUE(db.db().Execute(("DROP TABLE " + table).c_str()));
        ASSERT_TRUE(db.db().Execute("INSERT INTO photos (id1, id2, LastModify) VALUES (3, 4, 99)"));
        ASSERT_TRUE(db.db().Execute(
            "INSERT INTO Task (id1, id2, photoid1, photoid2, collectionid1, collectionid2, type) "
            "VALUES (3, 4, 3, 4, 1, 2, 0)"));
        // One extra column is enough for the photos table to count as another program's.
        if (foreign) ASSERT_TRUE(db.db().Execute("ALTER TABLE photos ADD COLUMN Other TEXT"));
        ASSERT_TRUE(db.meta_table().SetVersionNumber(version));
      }
      PhotoDB db;
      ASSERT_TRUE(db.InitAt(path_));
      // A foreign file still opens, but keeps its old number, so it is not mistaken for one that
      // has the new tables.
      EXPECT_EQ(foreign ? version : PhotoDB::kCurrentVersionNumber,
                db.meta_table().GetVersionNumber());
      // With two bools, NE means the table exists exactly when the file is not foreign.
      EXPECT_NE(foreign, db.db().DoesTableExist("DisplayCopies"));
      EXPECT_EQ(!foreign, db.HasCurrentSchema(nullptr));
      EXPECT_EQ(1, Count(db.db(), "photos"));
      EXPECT_EQ(1, Count(db.db(), "Task"));
    }
}

TEST_F(PhotoDBTest, TooNewFileIsRefusedAndLeftUntouched) {
  // The compatible number 5 lies below the current version, so the refusal rests on the version
  // number itself, one past what this code knows.
  MakeOldFile(PhotoDB::kCurrentVersionNumber + 1, 5);
  auto before = fs::last_write_time(path_.value());
  auto size_before = fs::file_size(path_.value());
  {
    // The scope ends before the comparison, so anything written while closing would show in the
    // size or time as well.
    PhotoDB db;
    EXPECT_FALSE(db.InitAt(path_));
  }
  EXPECT_EQ(size_before, fs::file_size(path_.value()));
  EXPECT_EQ(before, fs::last_write_time(path_.value()));
  sql::Connection check;
  ASSERT_TRUE(check.Open(path_.value()));
  EXPECT_EQ(1, Count(check, "collections"));
}

TEST_F(PhotoDBTest, PhotosTableWithoutMetaIsTakenAsCurrent) {
  {
    sql::Connection db;
    ASSERT_TRUE(db.Open(path_.value()));
    // A single column suffices: the presence of the table decides, not its shape.
    ASSERT_TRUE(db.Execute("CREATE TABLE photos (id1 INT64)"));
  }
  PhotoDB db;
  ASSERT_TRUE(db.InitAt(path_));
  EXPECT_EQ(PhotoDB::kCurrentVersionNumber, db.meta_table().GetVersionNumber());
  EXPECT_FALSE(db.db().DoesTableExist("collections"));  // No step ran.
}

class RowMappingTest : public PhotoDBTest {
 protected:
  void SetUp() override {
    PhotoDBTest::SetUp();
    ASSERT_TRUE(db_.InitAt(path_));
  }
  // Neither the INSERT nor the SELECT names columns, so the bind and read functions must both
  // follow the order of the table's columns. A column added to the table needs another placeholder
  // here.
  Protobuf::Collection RoundTrip(const Protobuf::Collection& in) {
    // A test may call this twice with the same id, and the SELECT below takes the first row it
    // finds.
    db_.db().Execute("DELETE FROM collections");
    sql::Statement insert(db_.db().GetUniqueStatement(
        "INSERT INTO collections VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    cache::BindCollection(&in, &insert);
    EXPECT_TRUE(insert.Run());
    sql::Statement select(db_.db().GetUniqueStatement("SELECT * FROM collections"));
    Protobuf::Collection out;
    EXPECT_TRUE(select.Step());
    cache::ReadCollection(&select, &out);
    return out;
  }
  Protobuf::Photo RoundTrip(const Protobuf::Photo& in) {
    db_.db().Execute("DELETE FROM photos");
    sql::Statement insert(db_.db().GetUniqueStatement(
        "INSERT INTO photos VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?)"));
    cache::BindPhoto(&in, &insert);
    EXPECT_TRUE(insert.Run());
    sql::Statement select(
        db_.db().GetUniqueStatement("SELECT * FROM photos WHERE id1=? AND id2=?"));
    // The id is stored as two integers, low in id1 and high in id2; swapping the binds would find
    // no row for ids such as (-7, 8).
    UniqueID id = UniqueID::FromBytes(in.id());
    select.BindInt64(0, id.low);
    select.BindInt64(1, id.high);
    Protobuf::Photo out;
    EXPECT_TRUE(select.Step());
    cache::ReadPhoto(&select, &out);
    return out;
  }
  PhotoDB db_;
};

TEST_F(RowMappingTest, CollectionRoundTrip) {
  Protobuf::Collection album;
  album.set_id(UniqueID(11, 22).ToBytes());
  album.set_name("家庭 album");
  album.set_create_time(1000);
  album.set_last_modify(2000);
  album.set_face_photoid(UniqueID(5, 6).ToBytes());
  album.set_type(Protobuf::LINKED_IN);
  album.set_shared_from("friend");
  album.set_shared_path("/p/q r");
  album.set_collection_size(12345);
  album.set_owner_id(int64{1} << 40);  // Above 2^31.
  album.SetExtension(Protobuf::CollectionExtend::src_folder, "/home/u/Pictures");
  album.SetExtension(Protobuf::CollectionExtend::not_upload, true);
  album.SetExtension(Protobuf::CollectionExtend::shared_count, 3);
  Protobuf::Collection out = RoundTrip(album);
  // Comparing the serialized bytes covers extensions too, and catches a field that was unset going
  // in but comes back set to its default.
  EXPECT_EQ(album.SerializePartialAsString(), out.SerializePartialAsString());
}

TEST_F(RowMappingTest, CollectionNullsAndEvents) {
  Protobuf::Collection bare;
  bare.set_id(UniqueID(1, 2).ToBytes());
  bare.set_name("x");
  Protobuf::Collection out = RoundTrip(bare);
  EXPECT_FALSE(out.has_type());
  EXPECT_EQ(UniqueID(-1, -1), UniqueID::FromBytes(out.face_photoid()));  // NULL halves: unset.
  EXPECT_FALSE(out.HasExtension(Protobuf::CollectionExtend::src_folder));
  // GetExtension returns the default for an absent extension, so this holds whether or not the
  // field came back set.
  EXPECT_FALSE(out.GetExtension(Protobuf::CollectionExtend::not_upload));

  Protobuf::Collection event = bare;
  event.set_type(Protobuf::EVENT);
  out = RoundTrip(event);
  EXPECT_EQ(Protobuf::EVENT, out.type());
  sql::Statement s(
      db_.db().GetUniqueStatement("SELECT ShareFlag, CollectionType FROM collections"));
  ASSERT_TRUE(s.Step());
  // An event leaves ShareFlag NULL and is told by CollectionType 2 alone, from which the type
  // above was restored.
  EXPECT_EQ(sql::COLUMN_TYPE_NULL, s.ColumnType(0));
  EXPECT_EQ(2, s.ColumnInt(1));
}

TEST_F(RowMappingTest, PhotoRoundTripAndPackedRationals) {
  Protobuf::Photo photo;
  photo.set_id(UniqueID(-7, 8).ToBytes());
  photo.set_lastmodify(77);
  photo.set_name("IMG_0001.JPG");
  // The explicit length of 16 keeps the zero bytes, which would otherwise end the string. The
  // space after the last \x00 ends that escape; without it the hex digits a to f would be read as
  // part of it.
  photo.set_md5(std::string("\x00\x01\xff\x00 abcdefghijk", 16));
  photo.set_orientation(6);
  photo.set_width(4000);
  photo.set_height(3000);
  photo.set_make("Make");
  photo.set_model("Model");
  photo.set_originaldatatime(1600000000);
  photo.set_exposureprogram(2);
  photo.mutable_exposuretime()->set_num(1);
  photo.mutable_exposuretime()->set_denum(250);
  photo.set_focallength(4.5f);
  photo.set_focallengthin35mmfilm(28.0f);
  photo.set_fnumber(2.8f);
  photo.set_isospeedratings(100);
  photo.mutable_exposurebiasvalue()->set_num(-2);
  photo.mutable_exposurebiasvalue()->set_denum(3);
  photo.set_flash(16);
  photo.set_meteringmode(5);
  // Zero but set: the value must come back as present, not as an unset field.
  photo.set_whitebalance(0);
  photo.set_tag("tag");
  photo.set_comment("注释");
  photo.set_longitude(116.397);
  photo.set_latitude(39.907);
  photo.set_shared_path("/s");
  photo.SetExtension(Protobuf::PhotoExtend::src_file, "/in/a.jpg");
  photo.SetExtension(Protobuf::PhotoExtend::original_file, "/cache/O1");
  photo.SetExtension(Protobuf::PhotoExtend::not_upload, true);
  Protobuf::Photo out = RoundTrip(photo);
  EXPECT_EQ(photo.SerializePartialAsString(), out.SerializePartialAsString());

  sql::Statement s(
      db_.db().GetUniqueStatement("SELECT ExposureTime, ExposureBiasValue FROM photos"));
  ASSERT_TRUE(s.Step());
  // The denominator fills the upper 32 bits and the numerator the lower: 1/250 becomes 250 *
  // 4294967296 + 1 = 1073741824001.
  EXPECT_EQ(250LL * (1LL << 32) + 1, s.ColumnInt64(0));
  // The numerator -2 goes in as unsigned 4294967294, so its sign bits do not spill into the
  // denominator's half.
  EXPECT_EQ(cache::PackRational(static_cast<uint32>(-2), 3), s.ColumnInt64(1));
}

TEST_F(RowMappingTest, SourceFileIsStoredOnlyWithAnOriginalFile) {
  Protobuf::Photo photo;
  photo.set_id(UniqueID(1, 1).ToBytes());
  photo.SetExtension(Protobuf::PhotoExtend::src_file, "/in/a.jpg");
  Protobuf::Photo out = RoundTrip(photo);
  EXPECT_FALSE(out.HasExtension(Protobuf::PhotoExtend::src_file));
  EXPECT_FALSE(out.HasExtension(Protobuf::PhotoExtend::original_file));
  // An unset time reads as 0, which is also the field's default.
  EXPECT_EQ(0, out.lastmodify());
  EXPECT_TRUE(out.HasExtension(Protobuf::PhotoExtend::not_upload));  // Always stored.
  EXPECT_FALSE(out.has_name());
}

}  // namespace
