/*
 * Opens, creates and upgrades the SQLite file of the photo cache, moves an unusable file out of
 * the way, and turns rows into protobuf messages and back. InitAt runs the sequence: open, create
 * the tables in a file without them, raise an older file version by version, and on failure sort
 * the reason into |fault_|. The CREATE statements are the one source of the schema: they make new
 * files, serve the upgrade steps, and fill an in-memory database that an existing file's columns
 * are compared with. The row functions at the end address columns by position, so they depend on
 * the column order in those statements. SetAside, FindUnfinishedSetAside and EndSetAside work
 * together through a mark file that survives a restart.
 */
#include "core/cache/photo_db.h"

#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/logging.h"
#include "base/string_util.h"
#include "base/time.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/unique_id.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace {

// Beside a file set aside while its queued work is not carried over yet.
const char kSetAsideMarkSuffix[] = ".rescue";

// ReadCollection and BindCollection use columns 0 to 15 in exactly this order, so a column added
// or moved here must change there too. An id takes two columns, its low half in [id1] and its high
// half in [id2].
const char kCreateCollections[] =
    "CREATE TABLE [collections] ([id1] INT64, [id2] INT64, [Name] TEXT, [CreatDate] INT64, "
    "[LastModify] INT64, [FacePhotoID1] INT64, [FacePhotoID2] INT64, [SourceFolder] TEXT, "
    "[NotUpload] BOOL DEFAULT (0), [ShareFlag] INT DEFAULT (0), [SharedCount] INT DEFAULT (0), "
    "[SharedFrom] TEXT, [SharedPath] TEXT, [CollectionSize] INT64,[CollectionType] INT DEFAULT "
    "(0), [OwnerID] INT64,CONSTRAINT [sqlite_autoindex_collections_1] PRIMARY KEY ([id1], "
    "[id2]));";
// The key spans both ids, so a photo is listed at most once in a collection but may be in many
// collections.
const char kCreateCollectionPhotoPairs[] =
    "CREATE TABLE [collectionPhotoPairs] ([collectionid1] INT64 NOT NULL, [collectionid2] INT64 "
    "NOT NULL, [photoid1] INT64 NOT NULL, [photoid2] INT64 NOT NULL, CONSTRAINT [] PRIMARY KEY "
    "([photoid1], [photoid2], [collectionid1], [collectionid2]));";
// The primary key begins with the photo, so it does not serve a search by collection; this index
// does.
const char kCreatePairsCollectionIndex[] =
    "CREATE INDEX [collectionPhotoPairs_collectioninid] ON [collectionPhotoPairs] "
    "([collectionid1], [collectionid2]);";
const char kCreatePairsPhotoIndex[] =
    "CREATE INDEX [collectionPhotoPairs_photoid] ON [collectionPhotoPairs] ([photoid1], "
    "[photoid2]);";
const char kCreateCollectionsShared[] =
    "CREATE TABLE [collectionsShared] ([id1] INT64, [id2] INT64, [SharedList] BLOB, CONSTRAINT "
    "[] PRIMARY KEY ([id1], [id2]));";
const char kCreateContacts[] =
    "CREATE TABLE [Contacts] ([OwnerID] INT64,[ContractID] INT64,[MEMO] TEXT,[CreateTime] "
    "INT64,[LoginID] TEXT NOT NULL, [AccountType] TEXT, [Email] TEXT, [Mobile] TEXT, CONSTRAINT "
    "[sqlite_autoindex_Contacts_1] PRIMARY KEY ([OwnerID], [ContractID]));";
// ReadPhoto and BindPhoto use columns 0 to 28 in this order. [ExposureTime] and
// [ExposureBiasValue] each hold a whole fraction, packed into one integer by PackRational.
const char kCreatePhotos[] =
    "CREATE TABLE [photos] ([id1] INT64 NOT NULL, [id2] INT64 NOT NULL, [LastModify] INT64 NOT "
    "NULL, [Name] TEXT, [MD5] BINARY(16), [Orientation] SMALLINT, [Width] INT, [Height] INT, "
    "[Make] TEXT, [Model] TEXT, [OriginalDataTime] INT64, [ExposureProgram] SMALLINT, "
    "[ExposureTime] INT64, [FocalLength] FLOAT, [FocalLengthIn35mmFilm] FLOAT, [FNumber] FLOAT, "
    "[ISOSpeedRatings] INT, [ExposureBiasValue] INT, [Flash] SMALLINT, [MeteringMode] SMALLINT, "
    "[WhiteBalance] INT, [Tag] TEXT, [Comment] TEXT, [Longitude] FLOAT, [Latitude] FLOAT, "
    "[SrcFile] TEXT, [OriginalFile] TEXT, [NotUpload] BOOL DEFAULT (0), [SharedPath] "
    "TEXT,CONSTRAINT [sqlite_autoindex_photos_1] PRIMARY KEY ([id1], [id2]));";
// Not unique: several photos may carry the same digest.
const char kCreatePhotosMD5Index[] = "CREATE INDEX [photos_md5] ON [photos] ([MD5]);";
const char kCreateThumbnail[] =
    "CREATE TABLE [Thumbnail] ([id1] INT64, [id2] INT64, [Thumbnail] BLOB, CONSTRAINT [] "
    "PRIMARY KEY ([id1], [id2]));";
// A task has an id of its own as key, so one photo or collection may have several tasks; the two
// indexes below find them from either side.
const char kCreateTask[] =
    "CREATE TABLE [Task] ([id1] INT64, [id2] INT64, [photoid1] INT64, [photoid2] INT64, "
    "[collectionid1] INT64, [collectionid2] INT64, [type] INT, [param] TEXT, CONSTRAINT [] "
    "PRIMARY KEY ([id1], [id2]));";
const char kCreateTaskPhotoIndex[] =
    "CREATE INDEX [task_photoid] ON [Task] ([photoid1], [photoid2]);";
const char kCreateTaskCollectionIndex[] =
    "CREATE INDEX [task_collectionid] ON [Task] ([collectionid1], [collectionid2]);";
// The digest of each display copy as it was stored (version 8).
const char kCreateDisplayCopies[] =
    "CREATE TABLE IF NOT EXISTS [DisplayCopies] ([id1] INT64, [id2] INT64, [MD5] BINARY(16), "
    "CONSTRAINT [] PRIMARY KEY ([id1], [id2]));";

// The user's changes the service has not taken yet, in the order made.
const char kCreateKeptChanges[] =
    "CREATE TABLE IF NOT EXISTS [KeptChanges] ([seq] INTEGER PRIMARY KEY, [id1] INT64 "
    "NOT NULL, [id2] INT64 NOT NULL, [kind] INT NOT NULL, [change] BLOB);";

// What identified the file of each queued upload at its import (the rows
// of Task of type 0): its size, modification time and digest.
const char kCreateUploadFiles[] =
    "CREATE TABLE [UploadFiles] ([photoid1] INT64 NOT NULL, [photoid2] INT64 NOT NULL, "
    "[FileSize] INT64, [FileTime] INT64, [MD5] BINARY(16), CONSTRAINT [] PRIMARY KEY "
    "([photoid1], [photoid2]));";

// Run in this order by CreateTables and CurrentColumns, so a table must come before its indexes. A
// table added here also needs an upgrade step for existing files and an entry in TablesAddedAfter;
// otherwise older files would be taken for foreign ones before their step could run.
const char* const kCreateStatements[] = {
    kCreateCollections,
    kCreateCollectionPhotoPairs,
    kCreatePairsCollectionIndex,
    kCreatePairsPhotoIndex,
    kCreateCollectionsShared,
    kCreateContacts,
    kCreatePhotos,
    kCreatePhotosMD5Index,
    kCreateThumbnail,
    kCreateTask,
    kCreateTaskPhotoIndex,
    kCreateTaskCollectionIndex,
    kCreateKeptChanges,
    kCreateUploadFiles,
    kCreateDisplayCopies,
};

// SQLite's getters return 0 or empty text for NULL, so the readers ask this first and leave the
// message field unset instead of storing a made-up value.
bool IsNull(sql::Statement* s, int col) { return s->ColumnType(col) == sql::COLUMN_TYPE_NULL; }

// A damaged file may hold any number where a collection type belongs: only
// the types there are become the collection's.
void SetKnownCollectionType(int value, Protobuf::Collection* c) {
  // An unknown number leaves the type as it was; the generated proto2 setter would trip an
  // assertion on it in debug builds.
  if (Protobuf::CollectionType_IsValid(value))
    c->set_type(static_cast<Protobuf::CollectionType>(value));
}

}  // namespace

PhotoDB::PhotoDB() = default;

PhotoDB::~PhotoDB() = default;

// Each part runs only when the one before it succeeded. On failure |fault_| says whether the file
// is too new, damaged, or merely hit by a storage fault; the state is reset first, so the object
// can be tried again.
bool PhotoDB::InitAt(const FilePath& path) {
  fault_ = PhotoDBFault::kNone;
  too_new_ = false;
  // The connection's counters run on, so only a change since this point tells that a fault belongs
  // to this attempt.
  const uint64 storage_faults = db_.storage_faults();
  const uint64 damage_faults = db_.damage_faults();
  if (db_.Open(path.value()) && CreateTables() && EnsureCurrentVersion()) return true;
  struct stat info;
  // The order of the tests decides when several apply: a file that is too new is reported as such,
  // and a sign of damage outweighs a storage fault counted in the same attempt.
  if (too_new_) {
    fault_ = PhotoDBFault::kTooNew;
  } else if (db_.damage_faults() != damage_faults) {
    fault_ = PhotoDBFault::kDamaged;
  } else if (::stat(path.value().c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A folder or a device under the database's name.
    fault_ = PhotoDBFault::kDamaged;
  } else if (db_.storage_faults() != storage_faults) {
    // Storage failed without any sign of damage, so nothing here speaks against the file's
    // contents.
    fault_ = PhotoDBFault::kPassing;
  } else {
    // Statements that do not fit the file's tables: another program's.
    fault_ = PhotoDBFault::kDamaged;
  }
  return false;
}

// The meta table was initialised with |db_| and works through it, so it must let go before the
// connection closes.
void PhotoDB::Close() {
  meta_table_.Reset();
  db_.Close();
}

namespace {

// The columns of every table of the current schema, by table name, as a
// new file gets them.
const std::map<std::string, std::vector<std::string> >& CurrentColumns() {
  // Built on the first call and kept until the process ends; it is deliberately never deleted, so
  // no destructor runs at exit. If the in-memory database cannot be opened, the map stays empty
  // and SelectCurrentColumns falls back to "*".
  static const std::map<std::string, std::vector<std::string> >* columns = [] {
    auto* result = new std::map<std::string, std::vector<std::string> >;
    sql::Connection db;
    if (!db.OpenInMemory()) return result;
    for (const char* statement : kCreateStatements) db.Execute(statement);
    sql::MetaTable meta;
    // Init adds the meta table, so the comparison with a real file covers that table as well.
    meta.Init(&db, PhotoDB::kCurrentVersionNumber, PhotoDB::kCompatibleVersionNumber);
    sql::Statement tables(
        db.GetUniqueStatement("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (tables.Step()) (*result)[tables.ColumnString(0)];
    for (auto& table : *result) {
      sql::Statement info(db.GetUniqueStatement("SELECT name FROM pragma_table_info(?)"));
      info.BindString(0, table.first);
      while (info.Step()) table.second.push_back(info.ColumnString(0));
    }
    return result;
  }();
  return *columns;
}

}  // namespace

bool PhotoDB::HasCurrentSchema(std::string* problem) { return HasSchemaBesides({}, problem); }

// static
std::set<std::string> PhotoDB::TablesAddedAfter(int version) {
  // A file of version 6, for example, gives UploadFiles and DisplayCopies: both came later, so
  // their absence there is no sign of a foreign schema. For version 8 the set is empty.
  std::set<std::string> tables;
  if (version < 6) tables.insert("KeptChanges");
  if (version < 7) tables.insert("UploadFiles");
  if (version < 8) tables.insert("DisplayCopies");
  return tables;
}

// Compares the names, number and order of the columns of every expected table. Column types,
// indexes and extra tables in the file are not looked at, and tables in |left_out| are skipped
// even when present. The first difference ends the check and is described in |problem|, which may
// be null.
bool PhotoDB::HasSchemaBesides(const std::set<std::string>& left_out, std::string* problem) {
  for (const auto& table : CurrentColumns()) {
    if (left_out.count(table.first)) continue;
    sql::Statement info(db_.GetUniqueStatement("SELECT name FROM pragma_table_info(?)"));
    info.BindString(0, table.first);
    std::vector<std::string> columns;
    while (info.Step()) columns.push_back(info.ColumnString(0));
    // A missing table gives no rows but no error either; a failed statement without rows means the
    // schema itself is unreadable, which deserves a different message.
    if (!info.Succeeded() && columns.empty() && db_.is_open()) {
      // The table list itself could not be read.
      if (problem) *problem = "the schema of " + table.first + " cannot be read";
      return false;
    }
    // The size is compared first, which also keeps the index into the expected columns within
    // range. Case is ignored because SQLite ignores it in column names.
    bool same = columns.size() == table.second.size();
    for (size_t i = 0; same && i < columns.size(); ++i)
      same = ::StringToLowerASCII(columns[i]) == ::StringToLowerASCII(table.second[i]);
    if (!same) {
      if (problem)
        *problem = columns.empty() ? "no table " + table.first
                                   : "the table " + table.first + " has other columns";
      return false;
    }
  }
  return true;
}

// static
std::string PhotoDB::SelectCurrentColumns(const std::string& table) {
  // Naming the columns gives a result whose positions follow the current schema, as the Read
  // functions need, whatever order the file read has them in. A table the schema does not know
  // gets "*".
  std::string columns;
  auto it = CurrentColumns().find(table);
  if (it != CurrentColumns().end()) {
    for (const std::string& column : it->second) {
      if (!columns.empty()) columns += ", ";
      columns += "[" + column + "]";
    }
  }
  if (columns.empty()) columns = "*";
  return "SELECT " + columns + " FROM [" + table + "]";
}

// static
bool PhotoDB::SetAside(const FilePath& path, FilePath* aside) {
  // The new name carries the UTC time: "x.db" set aside on 31 January 2024 at 23:59:59 becomes
  // "x.db.damaged-20240131-235959". It stays in the same folder, so a plain rename is enough.
  base::Time::Exploded now;
  base::Time::Now().UTCExplode(&now);
  char stamp[32];
  snprintf(stamp, sizeof(stamp), "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day_of_month,
           now.hour, now.minute, now.second);
  FilePath target;
  // Files set aside within the same second get "-2", "-3" and so on. The limit is tested after the
  // lookup, so "-1001" is the last name tried.
  for (int n = 1;; ++n) {
    std::string name = path.BaseName().value() + ".damaged-" + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    target = path.DirName().Append(name);
    if (!file_util::PathExists(target)) break;
    if (n > 1000) return false;
  }
  const FilePath mark(target.value() + kSetAsideMarkSuffix);
  // The mark is written before the rename. If the process dies between the two, a mark without its
  // file remains, which FindUnfinishedSetAside recognises and removes; in the reverse order a file
  // could be set aside with nothing to tell that its queued work is still waiting. WriteFile
  // returns the bytes written, so 0 is success for an empty mark.
  if (file_util::WriteFile(mark, "", 0) != 0) return false;
  // When the rename fails the file is still in its place, so the mark is taken back.
  if (::rename(path.value().c_str(), target.value().c_str()) != 0) {
    file_util::Delete(mark, false);
    return false;
  }
  // A journal left beside the file belongs to it: a new file under the old
  // name must not find it.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    // The suffix is kept behind the new name, because SQLite looks for a journal under the
    // database's name plus that suffix.
    const std::string from = path.value() + suffix;
    if (file_util::PathExists(FilePath(from)))
      ::rename(from.c_str(), (target.value() + suffix).c_str());
  }
  if (aside) *aside = target;
  return true;
}

// static
bool PhotoDB::FindUnfinishedSetAside(const FilePath& path, FilePath* aside) {
  // Finds at most one file per call. Once its work is carried over, EndSetAside removes the mark,
  // and the next call comes to the next file.
  const std::string prefix = path.BaseName().value() + ".damaged-";
  const std::string suffix = kSetAsideMarkSuffix;
  std::vector<std::string> marks;
  std::error_code error;
  // A folder that cannot be opened sets |error| and gives an empty range, so the result is then
  // false.
  for (const auto& entry : std::filesystem::directory_iterator(path.DirName().value(), error)) {
    const std::string name = entry.path().filename().string();
    // The strict size test demands some text between prefix and suffix, so the two can never
    // overlap in a short name.
    if (name.size() > prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      marks.push_back(name);
  }
  // The names begin with the time, so files from earlier seconds come first. Within one second the
  // order is that of the text: "-10" comes before "-2".
  std::sort(marks.begin(), marks.end());
  for (const std::string& mark : marks) {
    const FilePath target = path.DirName().Append(mark.substr(0, mark.size() - suffix.size()));
    // The mark alone proves nothing; only a mark whose file exists stands for a completed move.
    if (file_util::PathExists(target)) {
      if (aside) *aside = target;
      return true;
    }
    // Killed between the mark and the rename: the file is still in place.
    file_util::Delete(path.DirName().Append(mark), false);
  }
  return false;
}

// static
bool PhotoDB::EndSetAside(const FilePath& aside) {
  const FilePath mark(aside.value() + kSetAsideMarkSuffix);
  // A mark that is already gone counts as success, so the call may be repeated. The set-aside file
  // itself stays.
  return file_util::Delete(mark, false) || !file_util::PathExists(mark);
}

// static
bool PhotoDB::Remove(const FilePath& path) {
  // Goes on after a failure, so that as many of the four files as possible are deleted. A file
  // that does not exist is no failure.
  bool removed = true;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const FilePath file(path.value() + suffix);
    if (file_util::PathExists(file) && !file_util::Delete(file, false)) removed = false;
  }
  return removed;
}

// All statements share one transaction, so a file made here has either every table or none, and
// finding "photos" is enough to skip the work. A file that lacks "photos" but already has, say,
// [collections] fails at that CREATE and is left unchanged.
bool PhotoDB::CreateTables() {
  if (db_.DoesTableExist("photos")) return true;
  sql::Transaction transaction(&db_);
  if (!transaction.Begin()) return false;
  for (const char* statement : kCreateStatements) {
    if (!db_.Execute(statement)) return false;  // Rolled back with |transaction|.
  }
  return transaction.Commit();
}

// Each step commits its changes together with the new version number. An interruption therefore
// leaves the file at the last finished version, and the next open continues from there; a return
// in the middle of a step rolls that step back.
bool PhotoDB::EnsureCurrentVersion() {
  // Init writes the current numbers into a file without a meta table, so tables just made by
  // CreateTables go through no step.
  if (!meta_table_.Init(&db_, kCurrentVersionNumber, kCompatibleVersionNumber)) return false;
  // The compatible number is the oldest program version that may use the file. One above ours
  // means a newer program changed it in a way this code cannot handle, so it is not touched.
  if (meta_table_.GetCompatibleVersionNumber() > kCompatibleVersionNumber) {
    LOG(WARNING) << "Photo database is too new.";
    too_new_ = true;
    return false;
  }

  int cur_version = meta_table_.GetVersionNumber();
  // |cur_version| moves on with each step, while the schema check below must know what the file
  // was when opened. A file found at 3 or 4 skips that check.
  const int found_version = cur_version;
  if (cur_version == 3) {
    sql::Transaction transaction(&db_);
    if (!transaction.Begin()) return false;
    if (!UpgradeToVersion4()) return false;
    if (!meta_table_.SetVersionNumber(4) || !meta_table_.SetCompatibleVersionNumber(4))
      return false;
    if (!transaction.Commit()) return false;
    cur_version = 4;
  }
  if (cur_version == 4) {
    sql::Transaction transaction(&db_);
    if (!transaction.Begin()) return false;
    if (!UpgradeToVersion5()) return false;
    // Steps 4 and 5 replace tables and so set the compatible number too. The later steps only add
    // tables and leave it alone, so older programs can go on using the file.
    if (!meta_table_.SetVersionNumber(5) ||
        !meta_table_.SetCompatibleVersionNumber(kCompatibleVersionNumber))
      return false;
    if (!transaction.Commit()) return false;
    cur_version = 5;
  }
  // A file found at 5 or later whose tables are not this cache's (another
  // program's, or a damaged schema) gets no step: it stays as it is, and the
  // cache sets it aside whole (HasCurrentSchema fails for it).
  if (found_version >= 5 && found_version < kCurrentVersionNumber &&
      !HasSchemaBesides(TablesAddedAfter(found_version), nullptr))
    return true;
  if (cur_version == 5) {
    // The kept changes: a table an older program leaves alone.
    sql::Transaction transaction(&db_);
    if (!transaction.Begin()) return false;
    if (!db_.Execute(kCreateKeptChanges)) return false;
    if (!meta_table_.SetVersionNumber(6)) return false;
    if (!transaction.Commit()) return false;
    cur_version = 6;
  }
  if (cur_version == 6) {
    // A table of its own: a program of version 5 or 6 reads and writes the
    // file as before (its uploads simply have no file identity).
    sql::Transaction transaction(&db_);
    if (!transaction.Begin()) return false;
    if (!UpgradeToVersion7()) return false;
    if (!meta_table_.SetVersionNumber(7)) return false;
    if (!transaction.Commit()) return false;
    cur_version = 7;
  }
  if (cur_version == 7) {
    sql::Transaction transaction(&db_);
    if (!transaction.Begin()) return false;
    if (!UpgradeToVersion8()) return false;
    if (!meta_table_.SetVersionNumber(8)) return false;
    if (!transaction.Commit()) return false;
    cur_version = 8;
  }
  CHECK(cur_version == kCurrentVersionNumber);
  return true;
}

// The pairs are dropped and made anew, not converted, so the photos' places in collections are
// lost from the cache; the [photos] rows stay.
bool PhotoDB::UpgradeToVersion4() {
  if (!db_.Execute("DROP TABLE IF EXISTS collectionPhotoPairs")) {
    LOG(WARNING) << "Unable to drop collectionPhotoPairs database to version 4.";
    return false;
  }
  if (!db_.Execute(kCreateCollectionPhotoPairs) || !db_.Execute(kCreatePairsCollectionIndex) ||
      !db_.Execute(kCreatePairsPhotoIndex)) {
    LOG(WARNING) << "Unable to create collectionPhotoPairs database to version 4.";
    return false;
  }
  // A failure is only logged and does not stop the upgrade: step 5 follows in the same call and
  // drops this table anyway.
  if (!db_.Execute("DELETE FROM collections;"))
    LOG(WARNING) << "Unable to update collections database to version 4.";
  return true;
}

// The new [collections] table starts empty; no rows are carried over.
bool PhotoDB::UpgradeToVersion5() {
  if (!db_.Execute("DROP TABLE IF EXISTS collections")) {
    LOG(WARNING) << "Unable to drop collections database to version 5.";
    return false;
  }
  if (!db_.Execute(kCreateCollections)) {
    LOG(WARNING) << "Unable to create collectionsCreater database to version 5.";
    return false;
  }
  return true;
}

bool PhotoDB::UpgradeToVersion7() {
  // This CREATE has no IF NOT EXISTS, unlike those of steps 6 and 8, so a table that is already
  // there has to be looked for first.
  if (!db_.DoesTableExist("UploadFiles") && !db_.Execute(kCreateUploadFiles)) {
    LOG(WARNING) << "Unable to create UploadFiles to version 7.";
    return false;
  }
  return true;
}

bool PhotoDB::UpgradeToVersion8() {
  // Display copies stored before have no digest: they are checked as they
  // were, by decoding them.
  if (!db_.Execute(kCreateDisplayCopies)) {
    LOG(WARNING) << "Unable to create DisplayCopies of the database to version 8.";
    return false;
  }
  return true;
}

namespace cache {

// The denominator goes into the upper 32 bits and the numerator into the lower: 1/200 becomes 200
// * 2^32 + 1 = 858993459201. The shift is done unsigned, so a denominator with its top bit set
// gives a negative number in the column and still unpacks unchanged.
int64 PackRational(uint32 num, uint32 denum) {
  return static_cast<int64>((static_cast<uint64>(denum) << 32) | static_cast<uint64>(num));
}

void UnpackRational(int64 packed, uint32* num, uint32* denum) {
  uint64 bits = static_cast<uint64>(packed);
  *num = static_cast<uint32>(bits & 0xffffffffULL);
  *denum = static_cast<uint32>(bits >> 32);
}

// Expects a row with the columns of [collections] in schema order. A NULL leaves its field unset,
// except for the face photo, so |c| should come in empty: old values would otherwise remain.
void ReadCollection(sql::Statement* s, Protobuf::Collection* c) {
  CHECK(s && c);
  if (!s || !c) return;
  c->set_id(UniqueID(s->ColumnInt64(0), s->ColumnInt64(1)).ToBytes());
  if (!IsNull(s, 2)) c->set_name(s->ColumnString(2));
  if (!IsNull(s, 3)) c->set_create_time(s->ColumnInt64(3));
  if (!IsNull(s, 4)) c->set_last_modify(s->ColumnInt64(4));
  // The face photo is always set; a NULL half becomes -1. Binding such a collection again stores
  // -1 in both columns, not NULL.
  UniqueID face(IsNull(s, 5) ? -1 : s->ColumnInt64(5), IsNull(s, 6) ? -1 : s->ColumnInt64(6));
  c->set_face_photoid(face.ToBytes());
  if (!IsNull(s, 7)) c->SetExtension(Protobuf::CollectionExtend::src_folder, s->ColumnString(7));
  if (!IsNull(s, 8)) c->SetExtension(Protobuf::CollectionExtend::not_upload, s->ColumnBool(8));
  if (!IsNull(s, 9)) SetKnownCollectionType(s->ColumnInt(9), c);
  if (!IsNull(s, 10)) c->SetExtension(Protobuf::CollectionExtend::shared_count, s->ColumnInt(10));
  if (!IsNull(s, 11)) c->set_shared_from(s->ColumnString(11));
  if (!IsNull(s, 12)) c->set_shared_path(s->ColumnString(12));
  if (!IsNull(s, 13)) c->set_collection_size(s->ColumnInt64(13));
  // The type may be in either of two columns, as BindCollection splits it. Column 14 is read last,
  // so a known non-zero type there wins over the one in column 9; 0 means that it holds none.
  if (!IsNull(s, 14) && s->ColumnInt(14) != 0) SetKnownCollectionType(s->ColumnInt(14), c);
  if (!IsNull(s, 15)) c->set_owner_id(s->ColumnInt64(15));
}

// Binds every parameter, with an explicit NULL for an unset field, so a statement used for several
// collections keeps nothing from the one before.
void BindCollection(const Protobuf::Collection* c, sql::Statement* s) {
  CHECK(s && c);
  if (!s || !c) return;
  UniqueID id = UniqueID::FromBytes(c->id());
  s->BindInt64(0, id.low);
  s->BindInt64(1, id.high);
  if (c->has_name())
    s->BindString(2, c->name());
  else
    s->BindNull(2);
  if (c->has_create_time())
    s->BindInt64(3, c->create_time());
  else
    s->BindNull(3);
  if (c->has_last_modify())
    s->BindInt64(4, c->last_modify());
  else
    s->BindNull(4);
  if (c->has_face_photoid()) {
    UniqueID face = UniqueID::FromBytes(c->face_photoid());
    s->BindInt64(5, face.low);
    s->BindInt64(6, face.high);
  } else {
    s->BindNull(5);
    s->BindNull(6);
  }
  if (c->HasExtension(Protobuf::CollectionExtend::src_folder))
    s->BindString(7, c->GetExtension(Protobuf::CollectionExtend::src_folder));
  else
    s->BindNull(7);
  // Unset is stored as false, so a collection read back has the field set even if it was not
  // before.
  s->BindBool(8, c->HasExtension(Protobuf::CollectionExtend::not_upload) &&
                     c->GetExtension(Protobuf::CollectionExtend::not_upload));
  if (c->has_type() && c->type() != Protobuf::EVENT)
    s->BindInt(9, c->type());
  else
    s->BindNull(9);
  if (c->HasExtension(Protobuf::CollectionExtend::shared_count))
    s->BindInt(10, c->GetExtension(Protobuf::CollectionExtend::shared_count));
  else
    s->BindNull(10);
  if (c->has_shared_from())
    s->BindString(11, c->shared_from());
  else
    s->BindNull(11);
  if (c->has_shared_path())
    s->BindString(12, c->shared_path());
  else
    s->BindNull(12);
  if (c->has_collection_size())
    s->BindInt64(13, c->collection_size());
  else
    s->BindNull(13);
  // EVENT is stored as 2 here and as NULL in column 9; any other type goes into column 9, with 0
  // here. A collection without a type gets NULL and 0.
  s->BindInt(14, c->has_type() && c->type() == Protobuf::EVENT ? 2 : 0);
  if (c->has_owner_id())
    s->BindInt64(15, c->owner_id());
  else
    s->BindNull(15);
}

// Expects the columns of [photos] in schema order and, like ReadCollection, leaves fields unset
// for NULL, so |p| should come in empty.
void ReadPhoto(sql::Statement* s, Protobuf::Photo* p) {
  CHECK(s && p);
  if (!s || !p) return;
  p->set_id(UniqueID(s->ColumnInt64(0), s->ColumnInt64(1)).ToBytes());
  // Read without a NULL test because the column is declared NOT NULL.
  p->set_lastmodify(s->ColumnInt64(2));
  if (!IsNull(s, 3)) p->set_name(s->ColumnString(3));
  if (!IsNull(s, 4)) p->set_md5(s->ColumnString(4));
  if (!IsNull(s, 5)) p->set_orientation(s->ColumnInt(5));
  if (!IsNull(s, 6)) p->set_width(s->ColumnInt(6));
  if (!IsNull(s, 7)) p->set_height(s->ColumnInt(7));
  if (!IsNull(s, 8)) p->set_make(s->ColumnString(8));
  if (!IsNull(s, 9)) p->set_model(s->ColumnString(9));
  if (!IsNull(s, 10)) p->set_originaldatatime(s->ColumnInt64(10));
  if (!IsNull(s, 11)) p->set_exposureprogram(s->ColumnInt(11));
  if (!IsNull(s, 12)) {
    uint32 num, denum;
    UnpackRational(s->ColumnInt64(12), &num, &denum);
    p->mutable_exposuretime()->set_num(num);
    p->mutable_exposuretime()->set_denum(denum);
  }
  if (!IsNull(s, 13)) p->set_focallength(static_cast<float>(s->ColumnDouble(13)));
  if (!IsNull(s, 14)) p->set_focallengthin35mmfilm(static_cast<float>(s->ColumnDouble(14)));
  if (!IsNull(s, 15)) p->set_fnumber(static_cast<float>(s->ColumnDouble(15)));
  if (!IsNull(s, 16)) p->set_isospeedratings(s->ColumnInt(16));
  if (!IsNull(s, 17)) {
    uint32 num, denum;
    UnpackRational(s->ColumnInt64(17), &num, &denum);
    // The cast back to signed restores a negative bias: the stored lower half 0xffffffff becomes
    // -1 again.
    p->mutable_exposurebiasvalue()->set_num(static_cast<int32>(num));
    p->mutable_exposurebiasvalue()->set_denum(static_cast<int32>(denum));
  }
  if (!IsNull(s, 18)) p->set_flash(s->ColumnInt(18));
  if (!IsNull(s, 19)) p->set_meteringmode(s->ColumnInt(19));
  if (!IsNull(s, 20)) p->set_whitebalance(s->ColumnInt(20));
  if (!IsNull(s, 21)) p->set_tag(s->ColumnString(21));
  if (!IsNull(s, 22)) p->set_comment(s->ColumnString(22));
  if (!IsNull(s, 23)) p->set_longitude(s->ColumnDouble(23));
  if (!IsNull(s, 24)) p->set_latitude(s->ColumnDouble(24));
  if (!IsNull(s, 25)) p->SetExtension(Protobuf::PhotoExtend::src_file, s->ColumnString(25));
  if (!IsNull(s, 26)) p->SetExtension(Protobuf::PhotoExtend::original_file, s->ColumnString(26));
  if (!IsNull(s, 27)) p->SetExtension(Protobuf::PhotoExtend::not_upload, s->ColumnBool(27));
  if (!IsNull(s, 28)) p->set_shared_path(s->ColumnString(28));
}

// |first| is the position of [FileSize]; [FileTime] and [MD5] must follow it. A NULL size, as an
// outer join gives when no row matches, leaves the photo without any file identity.
void ReadUploadFile(sql::Statement* s, int first, Protobuf::Photo* photo) {
  if (IsNull(s, first)) return;
  photo->SetExtension(Protobuf::PhotoExtend::file_size, s->ColumnInt64(first));
  photo->SetExtension(Protobuf::PhotoExtend::file_time, s->ColumnInt64(first + 1));
  std::string md5;
  s->ColumnBlobAsString(first + 2, &md5);
  photo->SetExtension(Protobuf::PhotoExtend::file_md5, md5);
}

// An unset field is bound as its default and not as NULL, so ReadUploadFile would later take the
// row for a known identity. Call it only for a photo that has one.
void BindUploadFile(const Protobuf::Photo& photo, int first, sql::Statement* s) {
  s->BindInt64(first, photo.GetExtension(Protobuf::PhotoExtend::file_size));
  s->BindInt64(first + 1, photo.GetExtension(Protobuf::PhotoExtend::file_time));
  s->BindBlob(first + 2, photo.GetExtension(Protobuf::PhotoExtend::file_md5));
}

// Unlike BindCollection, this skips unset fields. SQLite treats a parameter never bound as NULL
// but keeps old bindings across a reset, so a statement used for several photos must have its
// bindings cleared in between.
void BindPhoto(const Protobuf::Photo* p, sql::Statement* s) {
  CHECK(s && p);
  if (!s || !p) return;
  UniqueID id = UniqueID::FromBytes(p->id());
  s->BindInt64(0, id.low);
  s->BindInt64(1, id.high);
  s->BindInt64(2, p->lastmodify());
  if (p->has_name()) s->BindString(3, p->name());
  // Bound as text, while BindUploadFile binds its digest as a blob. SQLite never finds a text
  // equal to a blob, so a search on this column must bind a string too.
  if (p->has_md5()) s->BindString(4, p->md5());
  if (p->has_orientation()) s->BindInt(5, p->orientation());
  if (p->has_width()) s->BindInt(6, p->width());
  if (p->has_height()) s->BindInt(7, p->height());
  if (p->has_make()) s->BindString(8, p->make());
  if (p->has_model()) s->BindString(9, p->model());
  if (p->has_originaldatatime()) s->BindInt64(10, p->originaldatatime());
  if (p->has_exposureprogram()) s->BindInt(11, p->exposureprogram());
  if (p->has_exposuretime())
    s->BindInt64(12, PackRational(p->exposuretime().num(), p->exposuretime().denum()));
  if (p->has_focallength()) s->BindDouble(13, p->focallength());
  if (p->has_focallengthin35mmfilm()) s->BindDouble(14, p->focallengthin35mmfilm());
  if (p->has_fnumber()) s->BindDouble(15, p->fnumber());
  if (p->has_isospeedratings()) s->BindInt(16, p->isospeedratings());
  if (p->has_exposurebiasvalue()) {
    // The casts keep the bit pattern of negative parts: -1/3 is packed as 3 * 2^32 + 0xffffffff =
    // 17179869183, and the sign does not spill into the denominator.
    s->BindInt64(17, PackRational(static_cast<uint32>(p->exposurebiasvalue().num()),
                                  static_cast<uint32>(p->exposurebiasvalue().denum())));
  }
  if (p->has_flash()) s->BindInt(18, p->flash());
  if (p->has_meteringmode()) s->BindInt(19, p->meteringmode());
  if (p->has_whitebalance()) s->BindInt(20, p->whitebalance());
  if (p->has_tag()) s->BindString(21, p->tag());
  if (p->has_comment()) s->BindString(22, p->comment());
  if (p->has_longitude()) s->BindDouble(23, p->longitude());
  if (p->has_latitude()) s->BindDouble(24, p->latitude());
  // The two paths are written as a pair, and |original_file| decides: without it both columns stay
  // unbound; with it a missing |src_file| is stored as empty text.
  if (p->HasExtension(Protobuf::PhotoExtend::original_file)) {
    s->BindString(25, p->HasExtension(Protobuf::PhotoExtend::src_file)
                          ? p->GetExtension(Protobuf::PhotoExtend::src_file)
                          : std::string());
    s->BindString(26, p->GetExtension(Protobuf::PhotoExtend::original_file));
  }
  s->BindBool(27, p->HasExtension(Protobuf::PhotoExtend::not_upload) &&
                      p->GetExtension(Protobuf::PhotoExtend::not_upload));
  if (p->has_shared_path()) s->BindString(28, p->shared_path());
}

}  // namespace cache
