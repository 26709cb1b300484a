// Photo operations of the photo cache: photo rows, thumbnails, display
// copies and originals, share paths and the upload row of one photo.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/weak_ptr.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/cached_copies.h"
#include "core/cache/file_repository.h"
#include "core/cache/photo_db.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/sql/statement.h"

namespace cache {

namespace {

// Writes a display copy or an original (|what|, for the log) to the file
// repository; one larger than any copy is refused. True when it is stored.
bool WriteImageFile(FileRepository* repository, char kind, const char* what,
                    const UniqueID& photo_id, const base::RefCountedString& data) {
  if (data.size() > static_cast<size_t>(kMaxCachedCopyBytes)) {
    LOG(ERROR) << what << " too large to cache: " << data.size() << " bytes";
    return false;
  }
  const int length = static_cast<int>(data.size());
  return repository->WriteFile(kind, photo_id, data.data().data(), length) == length;
}

// The digest a display copy of the photo was stored with: this run's, else
// the database's (none for one stored by an older program).
bool StoredDisplayDigest(const CheckedCopies& checked, PhotoDB* db, const UniqueID& photo_id,
                         std::string* digest) {
  if (checked.KeptDigest(photo_id, digest)) return true;
  if (!db) return false;
  sql::Statement statement(db->db().GetCachedStatement(
      SQL_FROM_HERE, "SELECT MD5 FROM DisplayCopies WHERE id1=? AND id2=?"));
  BindId(&statement, 0, photo_id);
  return statement.Step() && statement.ColumnBlobAsString(0, digest) && !digest->empty();
}

// The one answer of a display or original read, through the image callback
// that thumbnail reads run once per photo.
base::OnceCallback<void(const UniqueID&, const scoped_refptr<base::RefCountedString>&,
                        const std::string&)>
AnswerOnce(CacheManager::ImageDataCallback callback) {
  if (!callback) return nullptr;
  return [callback = std::move(callback)](
             const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& data,
             const std::string& share_path) { callback.Run(photo_id, data, share_path); };
}

}  // namespace

// --- Public operations (any thread) -------------------------------------

void CacheManager::GetPhotos(const scoped_refptr<Protobuf::IdList>& photoList,
                             GetPhotosCallback callback) {
  if (!CHECKED(photoList) || !CHECKED(callback)) return;
  PostQuery(&CacheManager::AsyncGetPhotos, std::move(callback), photoList);
}

void CacheManager::GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& photoList,
                                      ImageDataCallback callback) {
  if (!CHECKED(photoList) || !CHECKED(callback)) return;
  PostQuery(&CacheManager::AsyncGetPhotoThumbnails, std::move(callback), photoList);
}

void CacheManager::GetPhotoDisplay(const UniqueID& photo_id, ImageDataCallback callback) {
  PostQuery(&CacheManager::AsyncGetPhotoDisplay, std::move(callback), photo_id, false);
}

void CacheManager::GetPhotoDisplayOnly(const UniqueID& photo_id, ImageDataCallback callback) {
  PostQuery(&CacheManager::AsyncGetPhotoDisplay, std::move(callback), photo_id, true);
}

void CacheManager::GetPhotoOriginal(const UniqueID& photo_id, ImageDataCallback callback) {
  PostQuery(&CacheManager::AsyncGetPhotoOriginal, std::move(callback), photo_id);
}

void CacheManager::GetNotExistPhotosSharePath(const scoped_refptr<Protobuf::IdList>& photoList,
                                              SharePathGroupCallback callback) {
  if (!CHECKED(photoList) || !CHECKED(callback)) return;
  PostQuery(&CacheManager::AsyncGetNotExistPhotosSharePath, std::move(callback), photoList);
}

void CacheManager::AppendPhoto(const UniqueID& collection_id, const UniqueID& photo_id,
                               const scoped_refptr<Protobuf::Photo>& photo,
                               const FilePath& local_file, WriteQueuedCallback callback) {
  if (!CHECKED(photo)) return;
  WriteMeaning meaning;
  meaning.kind = WriteMeaning::kImportedPhoto;
  meaning.name = local_file.BaseName().value();
  PostMeaningfulBody(meaning, &CacheManager::AsyncAppendPhoto, CallerLoop::Current(), collection_id,
                     photo_id, photo, local_file, std::move(callback));
}

void CacheManager::UpdatePhoto(const scoped_refptr<Protobuf::Photo>& photo) {
  if (!CHECKED(photo)) return;
  PostBody(&CacheManager::AsyncUpdatePhoto, photo);
}

void CacheManager::UpdateHeldPhoto(const scoped_refptr<Protobuf::Photo>& photo) {
  if (!CHECKED(photo)) return;
  PostBody(&CacheManager::AsyncUpdateHeldPhoto, photo);
}

void CacheManager::ReplaceUploadPhoto(const scoped_refptr<Protobuf::Photo>& photo) {
  if (!CHECKED(photo)) return;
  WriteMeaning meaning;
  meaning.kind = WriteMeaning::kImportedPhoto;
  meaning.name = photo->name();
  PostMeaningfulBody(meaning, &CacheManager::AsyncReplaceUploadPhoto, photo);
}

void CacheManager::RevertPhotoChange(const scoped_refptr<Protobuf::Photo>& change,
                                     const scoped_refptr<Protobuf::Photo>& previous,
                                     PhotoCallback callback) {
  if (!CHECKED(change)) return;
  PostQuery(&CacheManager::AsyncRevertPhotoChange, std::move(callback), change, previous);
}

void CacheManager::SetPhotoThumbnail(const UniqueID& photo_id,
                                     const scoped_refptr<base::RefCountedString>& data) {
  if (!CHECKED(data.get())) return;
  PostBody(&CacheManager::AsyncSetPhotoThumbnail, photo_id, data);
}

void CacheManager::SetPhotoDisplay(const UniqueID& photo_id,
                                   const scoped_refptr<base::RefCountedString>& data) {
  if (!CHECKED(data.get())) return;
  PostBody(&CacheManager::AsyncSetPhotoDisplay, photo_id, data);
}

void CacheManager::SetPhotoOriginal(const UniqueID& photo_id,
                                    const scoped_refptr<base::RefCountedString>& data) {
  if (!CHECKED(data.get())) return;
  PostBody(&CacheManager::AsyncSetPhotoOriginal, photo_id, data);
}

void CacheManager::SetPhotoUploaded(const UniqueID& photo_id, int64 time) {
  PostBody(&CacheManager::AsyncSetPhotoUploaded, photo_id, time);
}

void CacheManager::DeleteUploadPhoto(const UniqueID& photo_id) {
  PostBody(&CacheManager::AsyncDeleteUploadPhoto, photo_id);
}

// --- Bodies (DB thread) --------------------------------------------------

void CacheManager::AsyncGetPhotos(const CallerLoop& caller,
                                  const scoped_refptr<Protobuf::IdList>& photo_ids,
                                  GetPhotosCallback callback) {
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  scoped_refptr<Protobuf::PhotoList> found(new Protobuf::PhotoList);
  scoped_refptr<Protobuf::IdList> missing(new Protobuf::IdList);
  sql::Statement statement(
      m_db->db().GetCachedStatement(SQL_FROM_HERE, "SELECT * FROM photos WHERE id1=? AND id2=?"));
  for (int i = 0; i < photo_ids->id_size(); ++i) {
    const std::string& bytes = photo_ids->id(i);
    UniqueID id = UniqueID::FromBytes(bytes);
    auto pending = m_pendingPhotos.find(id);
    if (pending != m_pendingPhotos.end()) {
      found->add_photos()->CopyFrom(*pending->second);
      continue;
    }
    BindId(&statement, 0, id);
    if (statement.Step()) {
      Protobuf::Photo* photo = found->add_photos();
      ReadPhoto(&statement, photo);
      if (photo->GetExtension(Protobuf::PhotoExtend::not_upload)) ReadUploadFile(id, photo);
    } else {
      missing->add_id(bytes);
    }
    statement.Reset();
  }
  // A record that could not be read is not missing: an upload whose record
  // is missing is given up.
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetPhotos, caller, photo_ids, std::move(callback)))
    return;
  caller.Answer(FROM_HERE, std::move(callback), found, missing);
}

void CacheManager::ReadThumbnailRows(
    const std::vector<UniqueID>& photo_ids,
    std::map<UniqueID, scoped_refptr<base::RefCountedString> >* rows) {
  // One statement per group of ids, their values bound, each term a search
  // of the primary key (a row-value IN list would scan the table). One
  // text per group size, prepared once.
  for (size_t start = 0; start < photo_ids.size(); start += kThumbnailReadGroup) {
    const size_t count = std::min(kThumbnailReadGroup, photo_ids.size() - start);
    std::string text = "SELECT id1, id2, Thumbnail FROM Thumbnail WHERE (id1=? AND id2=?)";
    for (size_t i = 1; i < count; ++i) text += " OR (id1=? AND id2=?)";
    sql::Statement statement(m_db->db().GetCachedStatementForText(text));
    for (size_t i = 0; i < count; ++i)
      BindId(&statement, static_cast<int>(2 * i), photo_ids[start + i]);
    while (statement.Step()) {
      std::string blob;
      if (!statement.ColumnBlobAsString(2, &blob) || blob.empty()) continue;
      (*rows)[UniqueID(statement.ColumnInt64(0), statement.ColumnInt64(1))] =
          base::RefCountedString::TakeString(&blob);
    }
  }
}

void CacheManager::AsyncGetPhotoThumbnails(const CallerLoop& caller,
                                           const scoped_refptr<Protobuf::IdList>& photo_ids,
                                           ImageDataCallback callback) {
  if (!EnsureDB() || !caller.valid()) return;
  struct Answer {
    UniqueID id;
    scoped_refptr<base::RefCountedString> data;
    std::string share_path;
  };
  std::vector<Answer> answers(static_cast<size_t>(photo_ids->id_size()));
  // A value still waiting for its write is the newest; the rest is read.
  std::vector<UniqueID> to_read;
  for (size_t i = 0; i < answers.size(); ++i) {
    answers[i].id = UniqueID::FromBytes(photo_ids->id(static_cast<int>(i)));
    auto pending = m_pendingThumbnails.find(answers[i].id);
    if (pending != m_pendingThumbnails.end())
      answers[i].data = pending->second;
    else
      to_read.push_back(answers[i].id);
  }
  std::map<UniqueID, scoped_refptr<base::RefCountedString> > rows;
  ReadThumbnailRows(to_read, &rows);
  for (Answer& answer : answers) {
    if (answer.data) continue;
    auto row = rows.find(answer.id);
    if (row != rows.end() && CheckStoredThumbnail(answer.id, *row->second))
      answer.data = row->second;
    if (!answer.data) GetPhotoSharedPath(answer.id, &answer.share_path);
  }
  // One task on the caller's loop answers every id, in the order asked,
  // and then deletes the callback there (here, should the loop be gone).
  caller.Post(FROM_HERE, [callback = std::move(callback), answers = std::move(answers)] {
    for (const Answer& answer : answers) callback.Run(answer.id, answer.data, answer.share_path);
  });
}

bool CacheManager::CheckStoredThumbnail(const UniqueID& photo_id,
                                        const base::RefCountedString& data) {
  // Thumbnails have no file: a row is told apart by nothing but its id, and
  // a write of this run marks its own.
  const FileStamp row;
  if (m_checkedCopies.IsChecked(CheckedCopies::kThumbnail, photo_id, row)) return true;
  if (IsSoundCopy(CopyKind::kThumbnail, data.data(), nullptr)) {
    m_checkedCopies.MarkChecked(CheckedCopies::kThumbnail, photo_id, row);
    return true;
  }
  LOG(WARNING) << "The stored thumbnail of photo " << photo_id
               << " is damaged; it is deleted and fetched again";
  sql::Statement* remove = NewWriteStatement("DELETE FROM Thumbnail WHERE id1=? AND id2=?");
  BindId(remove, 0, photo_id);
  PushTask(new DBTask(remove));
  return false;
}

scoped_refptr<Protobuf::Photo> CacheManager::RecordToCheck(const UniqueID& photo_id) {
  if (!EnsureDB()) return nullptr;
  return LatestPhoto(photo_id);
}

scoped_refptr<base::RefCountedString> CacheManager::ReadStoredCopy(char kind,
                                                                   const UniqueID& photo_id) {
  std::string bytes;
  FileStamp stamp;
  if (!m_repository->ReadFile(photo_id, kind, &bytes, &stamp)) return nullptr;
  if (!m_checkedCopies.IsChecked(kind, photo_id, stamp)) {
    const bool original = kind == FileRepository::originalPrefix;
    // A display copy is the one stored when its digest says so; one stored
    // without a digest must decode whole.
    std::string digest;
    bool sound = false;
    if (!original && StoredDisplayDigest(m_checkedCopies, EnsureDB() ? m_db.get() : nullptr,
                                         photo_id, &digest)) {
      sound = CopyDigest(bytes) == digest;
    } else {
      scoped_refptr<Protobuf::Photo> record = original ? RecordToCheck(photo_id) : nullptr;
      sound = IsSoundCopy(original ? CopyKind::kOriginal : CopyKind::kDisplay, bytes, record.get());
    }
    if (!sound) {
      LOG(WARNING) << (original ? "The cached original" : "The cached display copy") << " of photo "
                   << photo_id << " is damaged or another's; it is deleted and fetched again";
      m_checkedCopies.Forget(kind, photo_id);
      m_repository->DeleteFile(kind, photo_id);
      return nullptr;
    }
    m_checkedCopies.MarkChecked(kind, photo_id, stamp);
  }
  return base::RefCountedString::TakeString(&bytes);
}

void CacheManager::ReadLocalOriginal(const UniqueID& photo_id,
                                     scoped_refptr<base::RefCountedString>* bytes,
                                     std::string* share_path) {
  *bytes = nullptr;
  FilePath path;
  {
    sql::Statement statement(m_db->db().GetCachedStatement(
        SQL_FROM_HERE, "SELECT OriginalFile FROM photos WHERE id1=? AND id2=?"));
    BindId(&statement, 0, photo_id);
    if (statement.Step() && statement.ColumnType(0) != sql::COLUMN_TYPE_NULL)
      path = FilePath(statement.ColumnString(0));
  }
  std::string contents;
  FileStamp stamp;
  const CopyRead read = ReadCopyFile(path, kMaxCachedCopyBytes, &contents, &stamp);
  if (read == CopyRead::kTooLarge) {
    LOG(WARNING) << "The local original of photo " << photo_id
                 << " is larger than any photo imported; it is not read";
  } else if (read == CopyRead::kRead && !contents.empty()) {
    // The user's own file: changed since the import, it is no longer the
    // photo, and is left as it is.
    const char kind = CheckedCopies::kLocalOriginal;
    if (m_checkedCopies.IsChecked(kind, photo_id, stamp) ||
        IsSoundCopy(CopyKind::kOriginal, contents, RecordToCheck(photo_id).get())) {
      m_checkedCopies.MarkChecked(kind, photo_id, stamp);
      *bytes = base::RefCountedString::TakeString(&contents);
    } else {
      LOG(WARNING) << "The local original of photo " << photo_id
                   << " is no longer the photo; it is not used";
    }
  }
  if (!*bytes) GetPhotoSharedPath(photo_id, share_path);
}

void CacheManager::AsyncGetPhotoDisplay(const CallerLoop& caller, const UniqueID& photo_id,
                                        bool display_only, ImageDataCallback callback) {
  scoped_refptr<base::RefCountedString> data =
      ReadStoredCopy(FileRepository::displayPrefix, photo_id);
  std::string share_path;
  if (data) {
    caller.Answer(FROM_HERE, AnswerOnce(std::move(callback)), photo_id, data, share_path);
    return;
  }
  if (!EnsureDB()) return;
  if (display_only)
    GetPhotoSharedPath(photo_id, &share_path);
  else
    ReadLocalOriginal(photo_id, &data, &share_path);
  caller.Answer(FROM_HERE, AnswerOnce(std::move(callback)), photo_id, data, share_path);
}

void CacheManager::AsyncGetPhotoOriginal(const CallerLoop& caller, const UniqueID& photo_id,
                                         ImageDataCallback callback) {
  scoped_refptr<base::RefCountedString> data =
      ReadStoredCopy(FileRepository::originalPrefix, photo_id);
  std::string share_path;
  if (data) {
    caller.Answer(FROM_HERE, AnswerOnce(std::move(callback)), photo_id, data, share_path);
    return;
  }
  if (!EnsureDB()) return;
  ReadLocalOriginal(photo_id, &data, &share_path);
  caller.Answer(FROM_HERE, AnswerOnce(std::move(callback)), photo_id, data, share_path);
}

void CacheManager::AsyncGetNotExistPhotosSharePath(const CallerLoop& caller,
                                                   const scoped_refptr<Protobuf::IdList>& photo_ids,
                                                   SharePathGroupCallback callback) {
  if (!EnsureDB() || !caller.valid()) return;
  // As for thumbnails: the groups share the callback, the last task deletes it.
  auto shared = std::make_shared<SharePathGroupCallback>(std::move(callback));
  auto post_group = [&](const scoped_refptr<Protobuf::IdList>& group, const std::string& path) {
    caller.Post(FROM_HERE, [shared, group, path] { shared->Run(group, path); });
  };
  sql::Statement statement(m_db->db().GetCachedStatement(
      SQL_FROM_HERE,
      "SELECT collections.SharedPath, collections.id1, collections.id2 \t\t\t"
      "FROM collections, collectionPhotoPairs WHERE \t\t\t"
      "collectionPhotoPairs.photoid1=? AND collectionPhotoPairs.photoid2=? \t\t\t"
      "AND collections.[id1] = collectionPhotoPairs.[collectionid1] AND collections.[id2] = "
      "collectionPhotoPairs.[collectionid2]"));
  UniqueID current;  // Unset: no group yet.
  std::string share_path;
  scoped_refptr<Protobuf::IdList> group(new Protobuf::IdList);
  for (int i = 0; i < photo_ids->id_size(); ++i) {
    const std::string& bytes = photo_ids->id(i);
    BindId(&statement, 0, UniqueID::FromBytes(bytes));
    if (statement.Step()) {
      UniqueID collection(statement.ColumnInt64(1), statement.ColumnInt64(2));
      std::string row_path = statement.ColumnString(0);
      if (current.IsUnset()) {
        current = collection;
        share_path = row_path;
      } else if (collection != current) {
        post_group(group, share_path);
        group = new Protobuf::IdList;
        current = collection;
        share_path = row_path;
      }
      group->add_id(bytes);
    }
    statement.Reset();
  }
  if (group->id_size() > 0) post_group(group, share_path);
  caller.Post(FROM_HERE, [last = std::move(shared)] {});
}

void CacheManager::AsyncAppendPhoto(const CallerLoop& caller, const UniqueID& collection_id,
                                    const UniqueID& photo_id,
                                    const scoped_refptr<Protobuf::Photo>& photo,
                                    const FilePath& local_file, WriteQueuedCallback callback) {
  if (!EnsureDB()) return;
  const std::string& path = local_file.value();
  // The queued value is what the row will hold: the photo with the local
  // file as its source and original.
  scoped_refptr<Protobuf::Photo> value(new Protobuf::Photo(*photo));
  value->SetExtension(Protobuf::PhotoExtend::src_file, path);
  value->SetExtension(Protobuf::PhotoExtend::original_file, path);

  sql::Statement* insert_photo = NewWriteStatement(
      "INSERT INTO photos VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, "
      "?, ?, ?, ?, ?, ?)");
  BindPhoto(photo.get(), insert_photo);
  insert_photo->BindString(25, path);
  insert_photo->BindString(26, path);

  // An upload row's id is its photo's id.
  sql::Statement* insert_upload =
      NewWriteStatement("INSERT INTO Task VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  BindId(insert_upload, 0, photo_id);
  BindId(insert_upload, 2, photo_id);
  BindId(insert_upload, 4, collection_id);
  insert_upload->BindInt(6, Protobuf::TASK_UPLOAD);
  insert_upload->BindNull(7);

  DBTask* task = new DBTask(insert_photo);
  task->AddStatement(insert_upload);
  // What identifies the file goes with the upload row, in the same write.
  if (sql::Statement* file = NewUploadFileWrite(photo_id, *photo)) task->AddStatement(file);
  task->AddPending(photo_id, value);
  task->Touches(CacheTable::kTask, photo_id);
  WriteMeaning meaning;
  meaning.kind = WriteMeaning::kImportedPhoto;
  meaning.name = local_file.BaseName().value();
  task->set_meaning(meaning);
  const uint64 busy_faults = m_db ? m_db->db().busy_faults() : 0;
  const bool queued = PushTask(task);
  // What the user imported is stored at once, not after the batch delay: a
  // crash in the next seconds must not take it (and its display copy,
  // written after this, never goes without its row).
  if (queued) RunTasks();
  // Still queued: the storage failed it (retired writes are gone by now).
  // Another process holding the file is waited for quietly; a storage that
  // cannot take it is told at once.
  if (queued && m_db && std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end() &&
      m_db->db().busy_faults() == busy_faults && !m_importsWaitTold) {
    m_importsWaitTold = true;
    scoped_refptr<CacheNotice> notice(new CacheNotice(CacheNotice::kImportsWaiting));
    notice->uploads_waiting.push_back(meaning.name);
    Tell(notice);
  }
  caller.Answer(FROM_HERE, std::move(callback), queued);
}

void CacheManager::AsyncUpdatePhoto(const scoped_refptr<Protobuf::Photo>& photo) {
  if (!EnsureDB()) return;
  UniqueID key = UniqueID::FromBytes(photo->id());
  const uint64 mark = ReadMark();
  scoped_refptr<Protobuf::Photo> merged = LatestPhoto(key);
  // The row is written whole: a stored row that could not be read would be
  // replaced by the fields of |photo| alone.
  if (HoldIfReadFailed(mark, &CacheManager::AsyncUpdatePhoto, photo)) return;
  if (merged)
    merged->MergeFrom(*photo);
  else
    merged = new Protobuf::Photo(*photo);
  QueuePhotoWrite(merged);
}

void CacheManager::AsyncUpdateHeldPhoto(const scoped_refptr<Protobuf::Photo>& photo) {
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  const bool held = LatestPhoto(UniqueID::FromBytes(photo->id())) != nullptr;
  // A row that could not be read is not gone.
  if (HoldIfReadFailed(mark, &CacheManager::AsyncUpdateHeldPhoto, photo)) return;
  if (held) AsyncUpdatePhoto(photo);
}

void CacheManager::AsyncReplaceUploadPhoto(const scoped_refptr<Protobuf::Photo>& photo) {
  if (!EnsureDB()) return;
  const UniqueID id = UniqueID::FromBytes(photo->id());
  DBTask* task = NewPhotoWrite(scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(*photo)));
  if (sql::Statement* file = NewUploadFileWrite(id, *photo)) task->AddStatement(file);
  task->Touches(CacheTable::kTask, id);
  WriteMeaning meaning;
  meaning.kind = WriteMeaning::kImportedPhoto;
  meaning.name = photo->name();
  task->set_meaning(meaning);
  if (PushTask(task)) RunTasks();
}

sql::Statement* CacheManager::NewUploadFileWrite(const UniqueID& photo_id,
                                                 const Protobuf::Photo& photo) {
  if (!photo.HasExtension(Protobuf::PhotoExtend::file_size)) return nullptr;
  sql::Statement* write = NewWriteStatement("REPLACE INTO UploadFiles VALUES(?, ?, ?, ?, ?)");
  BindId(write, 0, photo_id);
  BindUploadFile(photo, 2, write);
  return write;
}

void CacheManager::ReadUploadFile(const UniqueID& photo_id, Protobuf::Photo* photo) {
  sql::Statement row(m_db->db().GetCachedStatement(
      SQL_FROM_HERE,
      "SELECT FileSize, FileTime, MD5 FROM UploadFiles WHERE photoid1=? AND photoid2=?"));
  BindId(&row, 0, photo_id);
  // An upload of an earlier version has none: it is checked by its digest.
  if (row.Step()) cache::ReadUploadFile(&row, 0, photo);
}

DBTask* CacheManager::NewPhotoWrite(const scoped_refptr<Protobuf::Photo>& photo) {
  sql::Statement* replace = NewWriteStatement(
      "REPLACE INTO photos VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, "
      "?, ?, ?, ?, ?, ?)");
  BindPhoto(photo.get(), replace);
  DBTask* task = new DBTask(replace);
  task->AddPending(UniqueID::FromBytes(photo->id()), photo);
  return task;
}

void CacheManager::QueuePhotoWrite(const scoped_refptr<Protobuf::Photo>& photo) {
  PushTask(NewPhotoWrite(photo));
}

void CacheManager::AsyncRevertPhotoChange(const CallerLoop& caller,
                                          const scoped_refptr<Protobuf::Photo>& change,
                                          const scoped_refptr<Protobuf::Photo>& previous,
                                          PhotoCallback callback) {
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  scoped_refptr<Protobuf::Photo> reverted = LatestPhoto(UniqueID::FromBytes(change->id()));
  if (HoldIfReadFailed(mark, &CacheManager::AsyncRevertPhotoChange, caller, change, previous,
                       std::move(callback)))
    return;
  if (reverted && Protobuf::RevertChangedFields(*change, previous.get(), reverted.get(),
                                                Protobuf::Photo::kIdFieldNumber)) {
    QueuePhotoWrite(reverted);
    reverted = new Protobuf::Photo(*reverted);
  } else {
    reverted = nullptr;
  }
  caller.Answer(FROM_HERE, std::move(callback), reverted);
}

void CacheManager::AsyncSetPhotoThumbnail(const UniqueID& photo_id,
                                          const scoped_refptr<base::RefCountedString>& data) {
  if (!EnsureDB()) return;
  sql::Statement* replace = NewWriteStatement("REPLACE INTO Thumbnail VALUES(?, ?, ?)");
  BindId(replace, 0, photo_id);
  replace->BindBlob(2, data->data());
  DBTask* task = new DBTask(replace);
  // The very bytes handed in: they are never changed afterwards.
  task->AddPending(photo_id, data);
  PushTask(task);
  // What this run stores is what the import made or the service sent now.
  m_checkedCopies.MarkChecked(CheckedCopies::kThumbnail, photo_id, FileStamp());
}

void CacheManager::AsyncSetPhotoDisplay(const UniqueID& photo_id,
                                        const scoped_refptr<base::RefCountedString>& data) {
  const char kind = FileRepository::displayPrefix;
  m_checkedCopies.Forget(kind, photo_id);
  if (!WriteImageFile(m_repository.get(), kind, "Display copy", photo_id, *data)) return;
  // Its digest goes with it: a copy found later under its name is this one
  // only when the digest says so. (Should the program stop before the
  // digest is stored, the copy is found unlike the digest kept before, and
  // fetched again.)
  const std::string digest = CopyDigest(data->data());
  if (!digest.empty()) m_checkedCopies.KeepDigest(photo_id, digest);
  if (!digest.empty() && EnsureDB()) {
    sql::Statement* replace = NewWriteStatement("REPLACE INTO DisplayCopies VALUES(?, ?, ?)");
    BindId(replace, 0, photo_id);
    replace->BindBlob(2, digest);
    DBTask* task = new DBTask(replace);
    task->Touches(CacheTable::kPhotos, photo_id);
    PushTask(task);
  }
  FileStamp stamp;
  if (m_repository->StampOf(kind, photo_id, &stamp))
    m_checkedCopies.MarkChecked(kind, photo_id, stamp);
}

void CacheManager::AsyncSetPhotoOriginal(const UniqueID& photo_id,
                                         const scoped_refptr<base::RefCountedString>& data) {
  const char kind = FileRepository::originalPrefix;
  m_checkedCopies.Forget(kind, photo_id);
  // Bytes that are not the photo its record describes are not kept: the
  // next read asks the service again.
  scoped_refptr<Protobuf::Photo> record = RecordToCheck(photo_id);
  if (record && !MatchesRecord(*record, data->data())) {
    LOG(WARNING) << "The original of photo " << photo_id
                 << " does not match its record; it is not cached";
    return;
  }
  FileStamp stamp;
  if (WriteImageFile(m_repository.get(), kind, "Original", photo_id, *data) &&
      m_repository->StampOf(kind, photo_id, &stamp)) {
    m_checkedCopies.MarkChecked(kind, photo_id, stamp);
  }
}

void CacheManager::AsyncSetPhotoUploaded(const UniqueID& photo_id, int64 time) {
  if (!EnsureDB()) return;
  sql::Statement* update = NewWriteStatement(
      "UPDATE photos SET LastModify = ?, NotUpload = 0 WHERE id1 = ? AND id2 = ?;");
  update->BindInt64(0, time);
  BindId(update, 1, photo_id);
  sql::Statement* remove_upload =
      NewWriteStatement("DELETE FROM Task WHERE photoid1 = ? AND photoid2 = ?  AND type=0;");
  BindId(remove_upload, 0, photo_id);
  sql::Statement* remove_file =
      NewWriteStatement("DELETE FROM UploadFiles WHERE photoid1 = ? AND photoid2 = ?;");
  BindId(remove_file, 0, photo_id);
  DBTask* task = new DBTask(update);
  task->AddStatement(remove_upload);
  task->AddStatement(remove_file);
  task->Touches(CacheTable::kPhotos, photo_id);
  task->Touches(CacheTable::kTask, photo_id);
  SettleMeaning(WriteMeaning::kImportedPhoto, CacheTable::kTask, photo_id);
  // The queued value shows what the row will hold once this write commits,
  // so that a later update merged onto it does not undo this one.
  if (scoped_refptr<Protobuf::Photo> value = LatestPhoto(photo_id)) {
    value->SetExtension(Protobuf::PhotoExtend::not_upload, false);
    value->set_lastmodify(time);
    task->AddPending(photo_id, value);
  }
  PushTask(task);
}

void CacheManager::AsyncDeleteUploadPhoto(const UniqueID& photo_id) {
  if (!EnsureDB()) return;
  sql::Statement* remove_upload =
      NewWriteStatement("DELETE FROM Task where photoid1=? and photoid2=? and type=0;");
  BindId(remove_upload, 0, photo_id);
  sql::Statement* remove_file =
      NewWriteStatement("DELETE FROM UploadFiles WHERE photoid1 = ? AND photoid2 = ?;");
  BindId(remove_file, 0, photo_id);
  DBTask* task = new DBTask(remove_upload);
  task->AddStatement(remove_file);
  task->Touches(CacheTable::kTask, photo_id);
  SettleMeaning(WriteMeaning::kImportedPhoto, CacheTable::kTask, photo_id);
  PushTask(task);
}

}  // namespace cache
