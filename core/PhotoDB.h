#ifndef CORE_PHOTODB_H_
#define CORE_PHOTODB_H_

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

// "photo.db" in the signed-in user's folder: the local photo cache's tables
// and its meta table. Used on the DB thread only, by the cache manager.
class PhotoDB {
 public:
  static const int kCurrentVersionNumber = 5;
  static const int kCompatibleVersionNumber = 4;

  PhotoDB();
  ~PhotoDB();

  // Opens "photo.db" in the current user's folder and brings it to the
  // current schema. False when any step fails.
  bool Init();
  // The same on a file of the caller's choice.
  bool InitAt(const FilePath& path);

  bool CreateTables();
  bool EnsureCurrentVersion();
  bool UpgradeToVersion4();
  bool UpgradeToVersion5();

  sql::Connection& db() { return db_; }
  sql::MetaTable& meta_table() { return meta_table_; }

 private:
  sql::Connection db_;
  sql::MetaTable meta_table_;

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

// Rationals are stored as one 64-bit value: the numerator's 32 bits low, the
// denominator's 32 bits high.
int64 PackRational(uint32 num, uint32 denum);
void UnpackRational(int64 packed, uint32* num, uint32* denum);

}  // namespace cache

#endif  // CORE_PHOTODB_H_
