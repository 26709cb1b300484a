#ifndef CORE_CACHE_PHOTO_DB_H_
#define CORE_CACHE_PHOTO_DB_H_

#include <set>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "core/sql/connection.h"
#include "core/sql/meta_table.h"

namespace sql {
class Statement;
}
namespace Protobuf {
class Collection;
class Photo;
}  // namespace Protobuf

// Why a photo database could not be opened (PhotoDB::fault()).
enum class PhotoDBFault {
  kNone,
  // No database, a damaged one, or one made by another program: it will not
  // get better by itself.
  kDamaged,
  // Held by another process, or the storage failed (the file cannot be
  // made, read or written now): it may pass.
  kPassing,
  // Written by a newer program: never touched.
  kTooNew,
};

// "photo.db" in the signed-in user's folder: the local photo cache's tables
// and its meta table. Used on the DB thread only, by the cache manager.
class PhotoDB {
 public:
  // Version 6 adds the kept changes, 7 the upload files' identities, 8 the
  // display copies' digests; a program of version 5 uses the file as it is.
  static constexpr int kCurrentVersionNumber = 8;
  static constexpr int kCompatibleVersionNumber = 4;
  // The tables a file of |version| (5 or later) lacks that later steps add.
  static std::set<std::string> TablesAddedAfter(int version);

  PhotoDB();
  ~PhotoDB();

  // Opens the database at |path| and brings it to the current schema. False
  // when any step fails.
  bool InitAt(const FilePath& path);
  // Why the last Init failed (kNone after one that succeeded).
  PhotoDBFault fault() const { return fault_; }
  // Closes the file; InitAt may open it (or another) again on this object,
  // so that statements made on its connection find the new file.
  void Close();

  // Whether every table the cache reads and writes is there with exactly
  // the columns this program gives it. A file whose tables have the right
  // names but other columns (another program's, or a damaged schema) cannot
  // hold the cache: every write to it would fail. |problem| says what is
  // wrong, for the log.
  bool HasCurrentSchema(std::string* problem);

  // "SELECT <every column of the current schema, in order> FROM <table>":
  // reads a file whose table has other columns only where it has these.
  static std::string SelectCurrentColumns(const std::string& table);

  // Renames the database at |path| and the journal files beside it to one
  // new name beside it ("photo.db.damaged-<UTC time>"), where it is kept for
  // a bug report. False (nothing renamed) when that cannot be done.
  //
  // Before the rename an empty mark is made beside the new name (it needs
  // no room on a full disk): the queued work of the file set aside is still
  // to be carried over into a new database. The mark outlives a kill and
  // a database that cannot be made for now; EndSetAside removes it once the
  // work is stored.
  static bool SetAside(const FilePath& path, FilePath* aside);
  // The file set aside from |path| whose work is not carried over yet (its
  // mark is there), the oldest first; false when there is none. Marks whose
  // rename never happened are removed.
  static bool FindUnfinishedSetAside(const FilePath& path, FilePath* aside);
  // The work of |aside| is stored: its mark goes. False when it stays.
  static bool EndSetAside(const FilePath& aside);
  // Removes the database at |path| with its journal files (a new database
  // that a stopped set-aside left half made). False when one stays.
  static bool Remove(const FilePath& path);

  bool CreateTables();
  bool EnsureCurrentVersion();
  bool UpgradeToVersion4();
  bool UpgradeToVersion5();
  bool UpgradeToVersion7();
  bool UpgradeToVersion8();

  sql::Connection& db() { return db_; }
  sql::MetaTable& meta_table() { return meta_table_; }

 private:
  // HasCurrentSchema leaving out the tables |left_out|.
  bool HasSchemaBesides(const std::set<std::string>& left_out, std::string* problem);

  sql::Connection db_;
  sql::MetaTable meta_table_;
  PhotoDBFault fault_ = PhotoDBFault::kNone;
  bool too_new_ = false;

  DISALLOW_COPY_AND_ASSIGN(PhotoDB);
};

namespace cache {

// Fill a message from the current row of a statement that selects every
// column of "collections" / "photos" in table order.
void ReadCollection(sql::Statement* statement, Protobuf::Collection* collection);
void ReadPhoto(sql::Statement* statement, Protobuf::Photo* photo);

// Bind a message to the 16 parameters of "INSERT INTO collections VALUES(...)"
// / the 29 parameters of "INSERT|REPLACE INTO photos VALUES(...)".
void BindCollection(const Protobuf::Collection* collection, sql::Statement* statement);
void BindPhoto(const Protobuf::Photo* photo, sql::Statement* statement);

// What identified a queued upload's file at its import (the FileSize,
// FileTime and MD5 of "UploadFiles", from column or parameter |first| on),
// kept on the photo's record as PhotoExtend::file_size and the rest. The
// read leaves the record without when the row has none.
void ReadUploadFile(sql::Statement* statement, int first, Protobuf::Photo* photo);
void BindUploadFile(const Protobuf::Photo& photo, int first, sql::Statement* statement);

// Rationals are stored as one 64-bit value: the numerator's 32 bits low, the
// denominator's 32 bits high.
int64 PackRational(uint32 num, uint32 denum);
void UnpackRational(int64 packed, uint32* num, uint32* denum);

}  // namespace cache

#endif  // CORE_CACHE_PHOTO_DB_H_
