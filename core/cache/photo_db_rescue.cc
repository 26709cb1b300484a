/*
 * Copies a user's queued work from one photo database to another in two halves that meet in a
 * RescuedWork. RescueQueuedWork opens the source read-only and gathers uploads, downloads and kept
 * changes table by table, so a failure in one table does not stop the reading of the next.
 * RestoreQueuedWork writes the gathered work through the connection of an open PhotoDB as a single
 * transaction. What cannot be carried is noted in the same RescuedWork, photos by name where one
 * is known. The column order of the SELECTs and the parameter order of the INSERTs must stay
 * matched, since values are addressed by position.
 */
#include "core/cache/photo_db_rescue.h"

#include <set>

#include "base/logging.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/photo_db.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "core/sql/connection.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace cache {

namespace {

// Reads the row of |select| (a statement of the current columns ending in
// "WHERE id1=? AND id2=?") for |id| into |read|'s message; false when it
// cannot be read.
template <class Message>
scoped_refptr<Message> ReadRow(sql::Connection* db, const std::string& select, const UniqueID& id,
                               void (*read)(sql::Statement*, Message*)) {
  // A null result stands for a missing row and for a failed step alike; the callers skip the row
  // in both cases.
  sql::Statement statement(db->GetUniqueStatement(select.c_str()));
  BindId(&statement, 0, id);
  if (!statement.Step()) return nullptr;
  scoped_refptr<Message> message(new Message);
  read(&statement, message.get());
  return message;
}

// Each type is bound as a value, so the WHERE clause takes the two download kinds and leaves the
// uploads to RescueQueuedWork. If stepping stops early, the rows already appended stay.
void ReadDownloads(sql::Connection* db, RescuedWork* work) {
  sql::Statement rows(db->GetUniqueStatement(
      "SELECT id1, id2, photoid1, photoid2, collectionid1, collectionid2, type, param FROM Task "
      "WHERE type=? OR type=?"));
  rows.BindInt(0, Protobuf::TASK_DOWNLOAD);
  rows.BindInt(1, Protobuf::TASK_DOWNLOADTOFILE);
  while (rows.Step()) {
    RescuedWork::Download download;
    download.id = UniqueID::FromColumns(rows.ColumnInt64(0), rows.ColumnInt64(1));
    download.photo = UniqueID::FromColumns(rows.ColumnInt64(2), rows.ColumnInt64(3));
    download.collection = UniqueID::FromColumns(rows.ColumnInt64(4), rows.ColumnInt64(5));
    download.type = rows.ColumnInt(6);
    // NULL and an empty string are different values here: has_param keeps them apart so that the
    // restore can write NULL back as NULL.
    download.has_param = rows.ColumnType(7) != sql::COLUMN_TYPE_NULL;
    if (download.has_param) download.param = rows.ColumnString(7);
    work->downloads.push_back(download);
  }
}

// Reads the identity of |photo|'s file into it. True when it was read or
// the upload has none (imported before identities were noted); false when
// the file holds one that cannot be read: the upload would go unchecked.
bool ReadFileIdentity(sql::Connection* db, bool has_table, const UniqueID& id,
                      Protobuf::Photo* photo) {
  if (!has_table) return true;
  sql::Statement row(db->GetUniqueStatement(
      "SELECT FileSize, FileTime, MD5 FROM UploadFiles WHERE photoid1=? AND photoid2=?"));
  // The statement does not compile when the table lacks one of these columns; the identity then
  // counts as unreadable, not as absent.
  if (!row.is_valid()) return false;
  BindId(&row, 0, id);
  // Step returns false at the end of the rows and on an error. Succeeded tells them apart: no row
  // means no identity was noted, an error means one may be there unread.
  if (!row.Step()) return row.Succeeded();
  ReadUploadFile(&row, 0, photo);
  return true;
}

void ReadChanges(sql::Connection* db, RescuedWork* work) {
  // A database of a release before kept changes holds none.
  if (!db->DoesTableExist("KeptChanges")) return;
  // The count is taken first so that a read that breaks off can still say how many changes were
  // lost. With 10 counted and 7 read before an error, changes_lost becomes 3; without a usable
  // count, changes_unknown is set instead.
  sql::Statement count(db->GetUniqueStatement("SELECT COUNT(*) FROM KeptChanges"));
  const bool counted = count.is_valid() && count.Step();
  const int rows = counted ? count.ColumnInt(0) : 0;
  // Reading by seq keeps the order in which the changes were made; the restore inserts them in
  // this vector's order.
  sql::Statement changes(
      db->GetUniqueStatement("SELECT id1, id2, kind, change FROM KeptChanges ORDER BY seq"));
  while (changes.is_valid() && changes.Step()) {
    RescuedWork::Change change;
    change.id = UniqueID::FromColumns(changes.ColumnInt64(0), changes.ColumnInt64(1));
    change.kind = changes.ColumnInt(2);
    changes.ColumnBlobAsString(3, &change.change);
    work->changes.push_back(std::move(change));
  }
  // A loop that ended without an error has read everything, whatever the count said.
  if (changes.is_valid() && changes.Succeeded()) return;
  const int read = static_cast<int>(work->changes.size());
  if (counted && rows > read)
    work->changes_lost = rows - read;
  else
    work->changes_unknown = true;
}

// Accepts a null photo, for a record that could not be read; it is then counted without a name.
void CountLost(const Protobuf::Photo* photo, RescuedWork* work) {
  std::string name = photo ? PhotoDisplayName(*photo) : std::string();
  if (name.empty())
    ++work->lost_unnamed;
  else
    work->lost_names.push_back(name);
}

}  // namespace

std::string PhotoDisplayName(const Protobuf::Photo& photo) {
  if (!photo.name().empty()) return photo.name();
  // With no name and a src_file of "/pics/a.jpg" the result is "a.jpg"; with neither it is empty,
  // which CountLost takes as unnamed.
  if (photo.HasExtension(Protobuf::PhotoExtend::src_file))
    return FilePath(photo.GetExtension(Protobuf::PhotoExtend::src_file)).BaseName().value();
  return std::string();
}

RescuedWork RescueQueuedWork(const FilePath& path) {
  RescuedWork work;
  sql::Connection db;
  if (!db.OpenReadOnly(path.value())) return work;
  work.readable = true;

  // Naming the columns fixes the order ReadPhoto relies on, whatever order the table in the file
  // has.
  const std::string select_photo =
      PhotoDB::SelectCurrentColumns("photos") + " WHERE id1=? AND id2=?";
  const std::string select_album =
      PhotoDB::SelectCurrentColumns("collections") + " WHERE id1=? AND id2=?";
  std::set<UniqueID> albums_read;
  const bool has_upload_files = db.DoesTableExist("UploadFiles");
  sql::Statement uploads(db.GetUniqueStatement(
      "SELECT photoid1, photoid2, collectionid1, collectionid2 FROM Task WHERE type=?"));
  uploads.BindInt(0, Protobuf::TASK_UPLOAD);
  while (uploads.Step()) {
    const UniqueID photo_id = UniqueID::FromColumns(uploads.ColumnInt64(0), uploads.ColumnInt64(1));
    const UniqueID album_id = UniqueID::FromColumns(uploads.ColumnInt64(2), uploads.ColumnInt64(3));
    scoped_refptr<Protobuf::Photo> photo = ReadRow(&db, select_photo, photo_id, &ReadPhoto);
    // A photo is sent from its record: without one (or without the file it
    // names) there is nothing to send.
    // Nor is one whose file cannot be checked against what was imported.
    if (!photo || !photo->HasExtension(Protobuf::PhotoExtend::src_file) ||
        !ReadFileIdentity(&db, has_upload_files, photo_id, photo.get())) {
      // A record that was read but has no usable file still gives its name here; a null one only
      // raises the unnamed count.
      CountLost(photo.get(), &work);
      continue;
    }
    RescuedWork::Upload upload;
    upload.photo = photo;
    upload.collection = album_id;
    // The thumbnail is optional: when it cannot be read the upload is kept with an empty one.
    sql::Statement thumbnail(
        db.GetUniqueStatement("SELECT Thumbnail FROM Thumbnail WHERE id1=? AND id2=?"));
    BindId(&thumbnail, 0, photo_id);
    if (thumbnail.Step()) thumbnail.ColumnBlobAsString(0, &upload.thumbnail);
    work.uploads.push_back(upload);
    // The id is noted before the album is read, so five uploads to one album cause one read, and
    // an unreadable album is not tried again. The upload itself is already kept by then.
    if (!albums_read.insert(album_id).second) continue;
    if (scoped_refptr<Protobuf::Collection> album =
            ReadRow(&db, select_album, album_id, &ReadCollection)) {
      // Zero makes the stored album count as changed. One flagged not_upload keeps its own
      // last_modify.
      if (!album->GetExtension(Protobuf::CollectionExtend::not_upload)) album->set_last_modify(0);
      work.albums.push_back(album);
    }
  }
  if (!uploads.Succeeded())
    LOG(WARNING) << "The queued uploads of " << path.value() << " could be read only in part";
  ReadDownloads(&db, &work);
  ReadChanges(&db, &work);
  return work;
}

bool RestoreQueuedWork(PhotoDB* photo_db, RescuedWork* work, bool* storage_failed) {
  sql::Connection& db = photo_db->db();
  // Remembered so that a failure below can be put down to the storage: a count that has moved by
  // then means a storage fault happened during this call.
  const uint64 storage_faults = db.storage_faults();
  bool stored = false;
  {
    // The block ends the transaction before the outcome is judged: without a Commit its destructor
    // rolls back everything written so far. Once stored turns false, each later loop stops at its
    // first element.
    sql::Transaction transaction(&db);
    stored = transaction.Begin();
    for (const scoped_refptr<Protobuf::Collection>& album : work->albums) {
      if (!stored) break;
      sql::Statement insert(db.GetUniqueStatement(
          "INSERT OR REPLACE INTO collections VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
          "?)"));
      BindCollection(album.get(), &insert);
      stored = insert.Run();
    }
    for (const RescuedWork::Upload& upload : work->uploads) {
      if (!stored) break;
      const UniqueID id = UniqueID::FromBytes(upload.photo->id());
      sql::Statement photo(db.GetUniqueStatement(
          "INSERT OR REPLACE INTO photos VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
      BindPhoto(upload.photo.get(), &photo);
      // Ties the photo to its album: the album's id takes parameters 0 and 1, the photo's 2 and 3.
      sql::Statement pair(
          db.GetUniqueStatement("INSERT OR REPLACE INTO collectionPhotoPairs VALUES(?, ?, ?, ?)"));
      BindId(&pair, 0, upload.collection);
      BindId(&pair, 2, id);
      sql::Statement task(
          db.GetUniqueStatement("INSERT OR REPLACE INTO Task VALUES(?, ?, ?, ?, ?, ?, ?, ?)"));
      // An upload task carries the photo's id both as its own id and as its photo id; a download
      // below keeps a separate id of its own.
      BindId(&task, 0, id);
      BindId(&task, 2, id);
      BindId(&task, 4, upload.collection);
      task.BindInt(6, Protobuf::TASK_UPLOAD);
      task.BindNull(7);
      stored = photo.Run() && pair.Run() && task.Run();
      if (stored && !upload.thumbnail.empty()) {
        sql::Statement thumbnail(
            db.GetUniqueStatement("INSERT OR REPLACE INTO Thumbnail VALUES(?, ?, ?)"));
        BindId(&thumbnail, 0, id);
        thumbnail.BindBlob(2, upload.thumbnail);
        stored = thumbnail.Run();
      }
      // The extension is present only if an identity was read, so an upload without one gets no
      // UploadFiles row, as in the source.
      if (stored && upload.photo->HasExtension(Protobuf::PhotoExtend::file_size)) {
        sql::Statement file(
            db.GetUniqueStatement("INSERT OR REPLACE INTO UploadFiles VALUES(?, ?, ?, ?, ?)"));
        BindId(&file, 0, id);
        BindUploadFile(*upload.photo, 2, &file);
        stored = file.Run();
      }
    }
    for (const RescuedWork::Change& change : work->changes) {
      if (!stored) break;
      // A plain INSERT, unlike the others, leaves seq to the table and lets several changes to one
      // id stand side by side.
      sql::Statement kept(db.GetUniqueStatement(
          "INSERT INTO KeptChanges (id1, id2, kind, change) VALUES(?, ?, ?, ?)"));
      BindId(&kept, 0, change.id);
      kept.BindInt(2, change.kind);
      kept.BindBlob(3, change.change);
      stored = kept.Run();
    }
    for (const RescuedWork::Download& download : work->downloads) {
      if (!stored) break;
      sql::Statement task(
          db.GetUniqueStatement("INSERT OR REPLACE INTO Task VALUES(?, ?, ?, ?, ?, ?, ?, ?)"));
      BindId(&task, 0, download.id);
      BindId(&task, 2, download.photo);
      BindId(&task, 4, download.collection);
      task.BindInt(6, download.type);
      if (download.has_param)
        task.BindString(7, download.param);
      else
        task.BindNull(7);
      stored = task.Run();
    }
    stored = stored && transaction.Commit();
  }
  // Returns before the clearing below, because the same work may well be stored once the storage
  // recovers.
  if (!stored && db.storage_faults() != storage_faults) {
    if (storage_failed) *storage_failed = true;
    return false;
  }
  if (!stored) {
    // Names and counts must be taken before the vectors are emptied. Changes add to those already
    // lost in reading: 3 unread and 4 not stored give 7.
    for (const RescuedWork::Upload& upload : work->uploads) CountLost(upload.photo.get(), work);
    work->changes_lost += static_cast<int>(work->changes.size());
    work->changes.clear();
    work->uploads.clear();
    work->albums.clear();
    work->downloads.clear();
  }
  return stored;
}

}  // namespace cache
