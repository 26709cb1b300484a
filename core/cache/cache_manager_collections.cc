// Collection operations of the photo cache: albums and events, the photos
// they hold and their share lists.

#include <set>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/weak_ptr.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/file_repository.h"
#include "core/cache/photo_db.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace cache {

namespace {

// The CollectionType column a collection is stored with: 2 for an event,
// 0 for every album.
int StoredCollectionType(const Protobuf::Collection& collection) {
  // A message without a type is stored as an album. The other types also give 0 here; their value
  // is kept apart in the ShareFlag column, see QueueCollectionUpdate.
  return collection.has_type() && collection.type() == Protobuf::EVENT ? 2 : 0;
}

// An album made by an import that the service does not have yet is the
// user's work; any other is the service's, which brings it again.
WriteMeaning CollectionMeaning(const Protobuf::Collection& collection) {
  // The meaning stays at its default for a collection that is not marked not_upload.
  // AppendCollection gives it to the posted body and AsyncAppendCollection sets it again on the
  // queued task, so both stages of the write carry it.
  WriteMeaning meaning;
  if (collection.GetExtension(Protobuf::CollectionExtend::not_upload)) {
    meaning.kind = WriteMeaning::kAlbum;
    meaning.name = collection.name();
  }
  return meaning;
}

}  // namespace

// --- Public operations (any thread) -------------------------------------

void CacheManager::GetAllCollection(CollectionListCallback callback) {
  // Type 0 asks for albums, so events, which are stored as 2, are left out of the answer.
  PostQuery(&CacheManager::AsyncGetAllCollection, std::move(callback), 0);
}

// The callback gets null for a collection that is neither queued nor stored.
void CacheManager::GetCollection(const UniqueID& collection_id, CollectionCallback callback) {
  PostQuery(&CacheManager::AsyncGetCollection, std::move(callback), collection_id);
}

void CacheManager::GetCollectionPhotoList(const UniqueID& collection_id,
                                          CollectionPhotoListCallback callback) {
  PostQuery(&CacheManager::AsyncGetCollectionPhotoList, std::move(callback), collection_id);
}

// The meaning is worked out here, on the calling thread, so it travels with the body from the
// moment it is posted. The callback hears whether the write was queued, not whether it is on the
// disk.
void CacheManager::AppendCollection(const scoped_refptr<Protobuf::Collection>& collection,
                                    WriteQueuedCallback callback) {
  if (!CHECKED(collection)) return;
  PostMeaningfulBody(CollectionMeaning(*collection), &CacheManager::AsyncAppendCollection,
                     CallerLoop::Current(), collection, std::move(callback));
}

// The message may hold just the fields that change: the body merges it onto the queued or stored
// value, and fields it leaves unset keep what they had.
void CacheManager::UpdateCollection(const scoped_refptr<Protobuf::Collection>& collection) {
  if (!CHECKED(collection)) return;
  PostBody(&CacheManager::AsyncUpdateCollection, collection);
}

// The callback gets the whole collection with its new face photo, or null when there is no such
// row.
void CacheManager::ChangeCollectionFaceID(const UniqueID& collection_id,
                                          const UniqueID& face_photo_id,
                                          CollectionCallback callback) {
  PostQuery(&CacheManager::AsyncChangeCollectionFaceID, std::move(callback), collection_id,
            face_photo_id);
}

// Only |change| is checked here, since the body takes the collection's id from it. The callback
// gets the value after the revert, or null when nothing was reverted.
void CacheManager::RevertCollectionChange(const scoped_refptr<Protobuf::Collection>& change,
                                          const scoped_refptr<Protobuf::Collection>& previous,
                                          CollectionCallback callback) {
  if (!CHECKED(change)) return;
  PostQuery(&CacheManager::AsyncRevertCollectionChange, std::move(callback), change, previous);
}

// |time| becomes both the creation and the change time of the collection.
void CacheManager::SetCollectionUploaded(const UniqueID& collection_id, bool uploaded, int64 time) {
  PostBody(&CacheManager::AsyncSetCollectionUploaded, collection_id, uploaded, time);
}

// With |keep_photos| false, photos that no other collection holds are deleted too, rows and files.
void CacheManager::DeleteCollection(const UniqueID& collection_id, bool keep_photos) {
  PostBody(&CacheManager::AsyncDeleteCollection, collection_id, keep_photos);
}

// A null list and an empty one mean the same: the collection is no longer shared out.
void CacheManager::SetCollectionSharedList(
    const UniqueID& collection_id, const scoped_refptr<Protobuf::ShareToList>& shared_list) {
  PostBody(&CacheManager::AsyncSetCollectionSharedList, collection_id, shared_list);
}

void CacheManager::GetCollectionSharedList(const UniqueID& collection_id,
                                           CollectionSharedListCallback callback) {
  PostQuery(&CacheManager::AsyncGetCollectionSharedList, std::move(callback), collection_id);
}

// Posted as a query although it writes, because the caller waits to hear whether the pair was
// queued.
void CacheManager::AppendPhotoToCollection(const UniqueID& collection_id, const UniqueID& photo_id,
                                           WriteQueuedCallback callback) {
  PostQuery(&CacheManager::AsyncAppendPhotoToCollection, std::move(callback), collection_id,
            photo_id);
}

void CacheManager::DeletePhotoFromCollection(const UniqueID& collection_id,
                                             const scoped_refptr<Protobuf::IdList>& photoList,
                                             bool keep_photos) {
  if (!CHECKED(photoList)) return;
  PostBody(&CacheManager::AsyncDeletePhotoFromCollection, collection_id, photoList, keep_photos);
}

void CacheManager::MovePhotos(const UniqueID& source_collection_id,
                              const UniqueID& target_collection_id,
                              const scoped_refptr<Protobuf::IdList>& photoList) {
  if (!CHECKED(photoList)) return;
  PostBody(&CacheManager::AsyncMovePhotos, source_collection_id, target_collection_id, photoList);
}

// --- Bodies (DB thread) --------------------------------------------------

void CacheManager::AsyncGetAllCollection(const CallerLoop& caller, int type,
                                         CollectionListCallback callback) {
  if (!EnsureDB()) return;
  // The mark is taken before the read and compared after it: a mark that has changed means a read
  // failed in between, and what was collected may be incomplete.
  const uint64 mark = ReadMark();
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  std::set<UniqueID> listed;
  {
    // Uploaded albums come first (NotUpload 0), then those not uploaded, each group by creation
    // date. A queued value shown in place of a row keeps the row's position, even if its own date
    // differs.
    sql::Statement statement(m_db->db().GetCachedStatement(
        SQL_FROM_HERE,
        "SELECT * FROM collections WHERE CollectionType=? ORDER BY NotUpload, CreatDate"));
    statement.BindInt(0, type);
    while (statement.Step()) {
      UniqueID id(statement.ColumnInt64(0), statement.ColumnInt64(1));
      // Noted before the queued value is looked at, so that a row left out because its kind has
      // changed is not considered again by the loop over the queue.
      listed.insert(id);
      auto pending = m_pendingCollections.find(id);
      if (pending != m_pendingCollections.end()) {
        // A queued update of a stored collection: its newer value takes the
        // row's place, unless it is no longer of the kind asked for.
        if (StoredCollectionType(*pending->second) == type)
          list->add_collection()->CopyFrom(*pending->second);
        continue;
      }
      ReadCollection(&statement, list->add_collection());
    }
  }
  // Collections whose insert is still queued, in id order, of the kind
  // asked for.
  for (const auto& entry : m_pendingCollections) {
    // This also finds a stored collection whose queued update changes its kind. With 0 stored and
    // an event queued, asking for 2 does not select the row, so its id is not in |listed| and the
    // queued event is added here. Asking for 0 selects the row, but the queued value is left out.
    if (listed.count(entry.first)) continue;
    if (StoredCollectionType(*entry.second) != type) continue;
    list->add_collection()->CopyFrom(*entry.second);
  }
  // A list read in part would have the synchronisation add or drop albums.
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetAllCollection, caller, type,
                       std::move(callback)))
    return;
  caller.Answer(FROM_HERE, std::move(callback), list);
}

void CacheManager::AsyncGetCollection(const CallerLoop& caller, const UniqueID& collection_id,
                                      CollectionCallback callback) {
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  scoped_refptr<Protobuf::Collection> collection;
  // The queued value is newer than the row, so it wins and the file is not read at all. That is
  // why the queue need not be stored before this query.
  auto pending = m_pendingCollections.find(collection_id);
  if (pending != m_pendingCollections.end()) {
    collection = new Protobuf::Collection(*pending->second);
  } else {
    sql::Statement statement(m_db->db().GetCachedStatement(
        SQL_FROM_HERE, "SELECT * FROM collections WHERE id1 = ? AND id2 = ?"));
    BindId(&statement, 0, collection_id);
    // Without a row |collection| stays null, which is the answer for an unknown id once the read
    // is known to have worked.
    if (statement.Step()) {
      collection = new Protobuf::Collection;
      ReadCollection(&statement, collection.get());
    }
  }
  // "No such collection" only when the file says so: an album that could
  // not be read (the database held by another process) is not gone.
  if (HoldIfReadFailed(mark, &CacheManager::AsyncGetCollection, caller, collection_id,
                       std::move(callback)))
    return;
  caller.Answer(FROM_HERE, std::move(callback), collection);
}

void CacheManager::AsyncGetCollectionPhotoList(const CallerLoop& caller,
                                               const UniqueID& collection_id,
                                               CollectionPhotoListCallback callback) {
  scoped_refptr<Protobuf::IdList> idList(new Protobuf::IdList);
  bool unreadable = false;
  // The mark is compared inside ReadCollectionPhotoIds, after it has stored the queue, so the
  // failure comes back as a flag and the query is held directly instead of through
  // HoldIfReadFailed.
  GetCollectionPhotoIdList(collection_id, idList.get(), &unreadable);
  if (unreadable) {
    HoldToRunAgain(&CacheManager::AsyncGetCollectionPhotoList, caller, collection_id,
                   std::move(callback));
    return;
  }
  caller.Answer(FROM_HERE, std::move(callback), collection_id, idList);
}

// Ids are appended to |photo_ids|, which is not cleared first, and ids read before a failure stay
// in it. |unreadable| may be null; when given, it is set after the read has been tried. False is
// returned when the database is not open or the statement failed.
bool CacheManager::ReadCollectionPhotoIds(const UniqueID& collection_id,
                                          std::vector<UniqueID>* photo_ids, bool* unreadable) {
  if (!EnsureDB()) return false;
  // No pending map holds pair rows: commit the queued ones first.
  RunTasks();
  // Writes that wait for room above are no failed read.
  const uint64 mark = ReadMark();
  sql::Statement statement(m_db->db().GetCachedStatement(
      SQL_FROM_HERE,
      "SELECT * FROM collectionPhotoPairs WHERE collectionid1=? AND collectionid2=?"));
  BindId(&statement, 0, collection_id);
  // Columns 0 and 1 hold the collection's id and columns 2 and 3 the photo's, the order in which
  // AddCollectionPhotoPair writes them.
  while (statement.Step())
    photo_ids->push_back(UniqueID(statement.ColumnInt64(2), statement.ColumnInt64(3)));
  if (unreadable) *unreadable = ReadMark() != mark;
  return statement.Succeeded();
}

// Gives the ids in the byte form the messages use. The result of the read is not returned, so a
// caller that must tell an empty collection from a failed read has to pass |unreadable|.
void CacheManager::GetCollectionPhotoIdList(const UniqueID& collection_id, Protobuf::IdList* idList,
                                            bool* unreadable) {
  if (!CHECKED(idList)) return;
  std::vector<UniqueID> ids;
  ReadCollectionPhotoIds(collection_id, &ids, unreadable);
  for (const UniqueID& id : ids) idList->add_id(id.ToBytes());
}

void CacheManager::AsyncAppendCollection(const CallerLoop& caller,
                                         const scoped_refptr<Protobuf::Collection>& collection,
                                         WriteQueuedCallback callback) {
  if (!EnsureDB()) return;
  // The queue keeps its own copy: the caller may go on using its message.
  scoped_refptr<Protobuf::Collection> value(new Protobuf::Collection(*collection));
  // The values are bound by position, so the order used by BindCollection must match the order of
  // the table's columns.
  sql::Statement* insert = NewWriteStatement(
      "INSERT INTO collections VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Must run before the refused-write case below, which binds parameter 4 a second time to replace
  // the change time set here.
  BindCollection(value.get(), insert);
  if (m_refusedWrites) {
    // Writes of its photos may have been refused: the row does not say it
    // is up to date, so that the next synchronisation works it again.
    insert->BindInt64(4, 0);
  }
  DBTask* task = new DBTask(insert);
  const UniqueID id = UniqueID::FromBytes(value->id());
  // Until the insert commits, queries find the collection through this pending value, since its
  // row does not exist yet.
  task->AddPending(id, value);
  // Stored after the pairs of its photos queued ahead of it.
  task->Touches(CacheTable::kPairs, id);
  task->set_meaning(CollectionMeaning(*value));
  const bool queued = PushTask(task);
  // True means the task was taken into the queue; the row itself may be written later with the
  // rest of the queue.
  caller.Answer(FROM_HERE, std::move(callback), queued);
}

// Writes the row from a complete value. Without |replace| the message is merged onto the latest
// value: with "Trip" and create time 100 stored, a message that sets just last_modify to 200
// writes "Trip", 100 and 200. With |replace| the message is taken as it is, so the caller must
// pass all fields.
void CacheManager::QueueCollectionUpdate(const scoped_refptr<Protobuf::Collection>& collection,
                                         bool replace) {
  UniqueID key = UniqueID::FromBytes(collection->id());
  scoped_refptr<Protobuf::Collection> merged = LatestCollection(key);
  // Remembered before |merged| may be replaced: it says whether the collection exists, which
  // decides further down if queries may see the new value.
  bool stored = merged.get() != nullptr;
  if (stored && !replace)
    merged->MergeFrom(*collection);
  else
    merged = new Protobuf::Collection(*collection);

  // SharedCount and NotUpload are left out on purpose of this statement's scope:
  // AsyncSetCollectionSharedList and AsyncSetCollectionUploaded write them, and an update here
  // leaves them as they are.
  sql::Statement* update = NewWriteStatement(
      "UPDATE collections SET Name=?, CreatDate=?, LastModify=?, FacePhotoID1=?, FacePhotoID2=?, "
      "ShareFlag=?, SharedFrom=?, SharedPath=?, CollectionSize=?, CollectionType=?, OwnerID=? "
      "WHERE id1 = ? AND id2 = ?;");
  update->BindString(0, merged->name());
  update->BindInt64(1, merged->create_time());
  // After a refused write the row does not say it is up to date (see
  // AsyncAppendCollection).
  update->BindInt64(2, m_refusedWrites ? 0 : merged->last_modify());
  // An id takes two parameters, so the face photo fills 3 and 4 and ShareFlag follows at 5. The
  // collection's own id fills 11 and 12 at the end. A column added to the statement shifts all
  // positions after it.
  BindId(update, 3, UniqueID::FromBytes(merged->face_photoid()));
  // The message has one type field but the row has two columns for it. An event gives ShareFlag
  // NULL and CollectionType 2; a LINKED_OUT album gives ShareFlag LINKED_OUT and CollectionType 0.
  // A message without a type gives NULL and 0.
  if (merged->has_type() && merged->type() != Protobuf::EVENT)
    update->BindInt(5, merged->type());
  else
    update->BindNull(5);
  update->BindString(6, merged->shared_from());
  update->BindString(7, merged->shared_path());
  update->BindInt64(8, merged->collection_size());
  update->BindInt(9, StoredCollectionType(*merged));
  update->BindInt64(10, merged->owner_id());
  BindId(update, 11, key);
  DBTask* task = new DBTask(update);
  // An update of a collection that is neither stored nor queued changes no
  // row; showing it to queries would answer a collection that never exists.
  if (stored) task->AddPending(key, merged);
  // Its change time covers its photos: stored after their pairs.
  task->Touches(CacheTable::kCollections, key);
  task->Touches(CacheTable::kPairs, key);
  PushTask(task);
}

void CacheManager::AsyncUpdateCollection(const scoped_refptr<Protobuf::Collection>& collection) {
  if (!EnsureDB()) return;
  // The row is written whole from what is stored: a stored row that could
  // not be read would be overwritten with the fields of |collection| alone.
  const uint64 mark = ReadMark();
  // The value is dropped: this call is here to try the read, so that a failure shows in the mark
  // before anything is queued. QueueCollectionUpdate looks the value up again.
  LatestCollection(UniqueID::FromBytes(collection->id()));
  if (HoldIfReadFailed(mark, &CacheManager::AsyncUpdateCollection, collection)) return;
  QueueCollectionUpdate(collection);
}

void CacheManager::AsyncChangeCollectionFaceID(const CallerLoop& caller,
                                               const UniqueID& collection_id,
                                               const UniqueID& face_photo_id,
                                               CollectionCallback callback) {
  if (!EnsureDB()) return;
  // The row is read straight from the table below, without a look at the queued values, so queued
  // inserts and updates must be in it first. The mark is taken afterwards so that writes that had
  // to wait do not count as a failed read.
  RunTasks();
  const uint64 mark = ReadMark();
  scoped_refptr<Protobuf::Collection> collection;
  {
    sql::Statement statement(m_db->db().GetCachedStatement(
        SQL_FROM_HERE, "SELECT * FROM collections WHERE id1 = ? AND id2 = ?"));
    BindId(&statement, 0, collection_id);
    if (statement.Step()) {
      collection = new Protobuf::Collection;
      ReadCollection(&statement, collection.get());
    }
  }
  if (HoldIfReadFailed(mark, &CacheManager::AsyncChangeCollectionFaceID, caller, collection_id,
                       face_photo_id, std::move(callback)))
    return;
  // An unknown collection queues nothing and answers null. Otherwise the answer goes out with the
  // new face photo while the update may still be waiting in the queue.
  if (collection) {
    collection->set_face_photoid(face_photo_id.ToBytes());
    QueueCollectionUpdate(collection);
  }
  caller.Answer(FROM_HERE, std::move(callback), collection);
}

void CacheManager::AsyncRevertCollectionChange(const CallerLoop& caller,
                                               const scoped_refptr<Protobuf::Collection>& change,
                                               const scoped_refptr<Protobuf::Collection>& previous,
                                               CollectionCallback callback) {
  if (!EnsureDB()) return;
  const uint64 mark = ReadMark();
  // The revert starts from the latest value, not from |previous|, so that changes made to the
  // collection since then are there to be kept.
  scoped_refptr<Protobuf::Collection> reverted =
      LatestCollection(UniqueID::FromBytes(change->id()));
  if (HoldIfReadFailed(mark, &CacheManager::AsyncRevertCollectionChange, caller, change, previous,
                       std::move(callback)))
    return;
  // Null is answered both for an unknown collection and when RevertChangedFields returns false; in
  // neither case is a write queued.
  if (reverted && Protobuf::RevertChangedFields(*change, previous.get(), reverted.get(),
                                                Protobuf::Collection::kIdFieldNumber)) {
    // Must replace, not merge: MergeFrom copies just the fields that are set, so a field the
    // revert has cleared would come back from the stored value.
    QueueCollectionUpdate(reverted, true);
    reverted = new Protobuf::Collection(*reverted);
  } else {
    reverted = nullptr;
  }
  caller.Answer(FROM_HERE, std::move(callback), reverted);
}

void CacheManager::AsyncSetCollectionUploaded(const UniqueID& collection_id, bool uploaded,
                                              int64 time) {
  if (!EnsureDB()) return;
  sql::Statement* update = NewWriteStatement(
      "UPDATE collections SET CreatDate = ?, LastModify = ?, NotUpload = ? WHERE id1 = ? AND id2 = "
      "?;");
  // Both dates take |time|, so the album's place in the list of AsyncGetAllCollection can change
  // as well, since that is ordered by NotUpload and then by CreatDate.
  update->BindInt64(0, time);
  update->BindInt64(1, time);
  // The column holds the opposite of |uploaded|: true stores 0.
  update->BindBool(2, !uploaded);
  BindId(update, 3, collection_id);
  DBTask* task = new DBTask(update);
  task->Touches(CacheTable::kCollections, collection_id);
  // Once the service has the album, its insert no longer stands for work that only the user holds,
  // see CollectionMeaning.
  if (uploaded) SettleMeaning(WriteMeaning::kAlbum, CacheTable::kCollections, collection_id);
  // The queued value shows what the row will hold once this write commits,
  // so that a later update merged onto it does not undo this one.
  if (scoped_refptr<Protobuf::Collection> value = LatestCollection(collection_id)) {
    value->SetExtension(Protobuf::CollectionExtend::not_upload, !uploaded);
    value->set_create_time(time);
    value->set_last_modify(time);
    task->AddPending(collection_id, value);
  }
  PushTask(task);
}

void CacheManager::AsyncDeleteCollection(const UniqueID& collection_id, bool keep_photos) {
  if (!EnsureDB()) return;
  // Queued writes go to the file first. An insert of this album or of one of its pairs still in
  // the queue would otherwise be stored after the delete and bring rows back.
  RunTasks();
  std::vector<UniqueID> photo_ids;
  // The ids have to be read before the pairs are deleted, because the pair rows are what tells
  // which photos the album held.
  if (!keep_photos) ReadCollectionPhotoIds(collection_id, &photo_ids);

  std::vector<UniqueID> removed;
  {
    // Leaving this block without a commit rolls everything back, so the early returns leave album,
    // pairs and photos as they were.
    sql::Transaction transaction(&m_db->db());
    if (!transaction.Begin()) return;
    sql::Statement delete_collection(m_db->db().GetCachedStatement(
        SQL_FROM_HERE, "DELETE FROM collections where id1=? and id2=?"));
    sql::Statement delete_pairs(m_db->db().GetCachedStatement(
        SQL_FROM_HERE,
        "DELETE FROM collectionPhotoPairs where collectionid1=? and collectionid2=?"));
    sql::Statement delete_shared(m_db->db().GetCachedStatement(
        SQL_FROM_HERE, "DELETE FROM collectionsShared WHERE id1=? AND id2=?"));
    BindId(&delete_collection, 0, collection_id);
    BindId(&delete_pairs, 0, collection_id);
    BindId(&delete_shared, 0, collection_id);
    if (!delete_collection.Run()) return;  // Rolled back.
    // A failed delete of the pairs undoes the whole transaction, but one of the share list does
    // not.
    bool pairs_deleted = delete_pairs.Run();
    delete_shared.Run();
    if (!pairs_deleted) return;  // Rolled back.
    // Has to come after the pairs are deleted: a photo with a pair left is kept, so with this
    // album's own pairs still there no photo would go. A photo that is also in a second album
    // still has that pair and stays.
    if (!keep_photos) DeleteUnreferencedPhotos(photo_ids, &removed);
    if (!transaction.Commit()) return;
  }
  // Files go only once the rows that name them are gone for good.
  DeleteRepositoryFiles(removed);
}

// Call it inside a transaction and after the pairs in question are deleted. Files are not touched
// here: the ids of the deleted photos are added to |removed|, and the caller deletes their files
// after the commit.
bool CacheManager::DeleteUnreferencedPhotos(const std::vector<UniqueID>& photo_ids,
                                            std::vector<UniqueID>* removed) {
  sql::Statement select_pair(m_db->db().GetCachedStatement(
      SQL_FROM_HERE, "SELECT * FROM collectionPhotoPairs WHERE photoid1=? AND photoid2=?"));
  sql::Statement delete_photo(
      m_db->db().GetCachedStatement(SQL_FROM_HERE, "DELETE FROM photos where id1=? and id2=?;"));
  sql::Statement delete_thumbnail(
      m_db->db().GetCachedStatement(SQL_FROM_HERE, "DELETE FROM Thumbnail where id1=? and id2=?;"));
  // Just the photo's tasks of type 0 go; its tasks of other types stay.
  sql::Statement delete_upload(m_db->db().GetCachedStatement(
      SQL_FROM_HERE, "DELETE FROM Task where photoid1=? and photoid2=? and type=0;"));
  sql::Statement delete_file(m_db->db().GetCachedStatement(
      SQL_FROM_HERE, "DELETE FROM UploadFiles where photoid1=? and photoid2=?;"));
  for (const UniqueID& id : photo_ids) {
    BindId(&select_pair, 0, id);
    // Step returns false both when no pair is found and when the look-up fails; Succeeded tells
    // the two apart.
    bool held = select_pair.Step();
    // A failed look-up says nothing about the photo: keep it.
    if (!held && select_pair.Succeeded()) {
      BindId(&delete_photo, 0, id);
      BindId(&delete_thumbnail, 0, id);
      BindId(&delete_upload, 0, id);
      BindId(&delete_file, 0, id);
      delete_photo.Run();
      delete_thumbnail.Run();
      delete_upload.Run();
      delete_file.Run();
      if (removed) removed->push_back(id);
    }
    // The statements are used again for the next id, and SQLite refuses new values on a statement
    // that has been stepped and not reset.
    select_pair.Reset();
    delete_photo.Reset();
    delete_thumbnail.Reset();
    delete_upload.Reset();
    delete_file.Reset();
  }
  return true;
}

// Runs after the commit in both deletes. If the process ends in between, files without rows are
// left over, rather than rows whose files are missing.
void CacheManager::DeleteRepositoryFiles(const std::vector<UniqueID>& photo_ids) {
  for (const UniqueID& id : photo_ids) {
    m_repository->DeleteFile(FileRepository::displayPrefix, id);
    m_repository->DeleteFile(FileRepository::originalPrefix, id);
  }
}

void CacheManager::AsyncSetCollectionSharedList(
    const UniqueID& collection_id, const scoped_refptr<Protobuf::ShareToList>& shared_list) {
  if (!EnsureDB()) return;
  DBTask* task = nullptr;
  scoped_refptr<Protobuf::ShareToList> pending_list;
  int shared_count = 0;
  // A null list and an empty one both take the second branch, which deletes the stored list.
  if (shared_list && shared_list->share_to_size() > 0) {
    shared_count = shared_list->share_to_size();
    pending_list = new Protobuf::ShareToList(*shared_list);
    sql::Statement* replace = NewWriteStatement("REPLACE INTO collectionsShared VALUES(?, ?, ?)");
    BindId(replace, 0, collection_id);
    replace->BindBlob(2, Protobuf::SerializeMessageAsString(*pending_list));
    sql::Statement* update = NewWriteStatement(
        "UPDATE collections SET SharedCount = ?, ShareFlag = ? WHERE id1 = ? AND id2 = ?;");
    update->BindInt(0, shared_count);
    update->BindInt(1, Protobuf::LINKED_OUT);
    BindId(update, 2, collection_id);
    // The list and the count on the collection's row go into one task, so they are queued
    // together.
    task = new DBTask(replace);
    task->AddStatement(update);
  } else {
    // No share list any more. Only an album the user shares out stops being
    // shared; an album shared with the user keeps its type.
    sql::Statement* remove =
        NewWriteStatement("DELETE FROM collectionsShared WHERE id1=? AND id2=?");
    BindId(remove, 0, collection_id);
    sql::Statement* update = NewWriteStatement(
        "UPDATE collections SET SharedCount = 0, "
        "ShareFlag = CASE WHEN ShareFlag = 1 THEN 0 ELSE ShareFlag END "
        "WHERE id1 = ? AND id2 = ?;");
    BindId(update, 0, collection_id);
    task = new DBTask(remove);
    task->AddStatement(update);
    // Queries see the empty list until the delete commits, not the stored one.
    pending_list = new Protobuf::ShareToList;
    pending_list->set_id(collection_id.ToBytes());
  }
  // This task carries two pending values: the list, which AsyncGetCollectionSharedList looks up,
  // and further down the collection itself, which the collection queries look up.
  task->AddPending(collection_id, pending_list);
  task->Touches(CacheTable::kCollections, collection_id);

  // The queued collection shows the share state this write gives its row,
  // so that a later update merged onto it does not undo this one.
  if (scoped_refptr<Protobuf::Collection> value = LatestCollection(collection_id)) {
    value->SetExtension(Protobuf::CollectionExtend::shared_count, shared_count);
    // An event keeps its type. The field holds both kind and share state, so LINKED_OUT here would
    // make StoredCollectionType give 0, and the next update would store the event as an album.
    if (!value->has_type() || value->type() != Protobuf::EVENT) {
      // A list of three sets the count to 3 and the type to LINKED_OUT. An empty list sets the
      // count to 0 and turns LINKED_OUT into NONE, while another type, such as that of an album
      // shared with the user, is left alone.
      if (shared_count > 0)
        value->set_type(Protobuf::LINKED_OUT);
      else if (value->has_type() && value->type() == Protobuf::LINKED_OUT)
        value->set_type(Protobuf::NONE);
    }
    task->AddPending(collection_id, value);
  }
  PushTask(task);
}

void CacheManager::AsyncGetCollectionSharedList(const CallerLoop& caller,
                                                const UniqueID& collection_id,
                                                CollectionSharedListCallback callback) {
  if (!CHECKED(callback)) return;
  if (!EnsureDB()) return;
  scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
  // A queued removal is found here as an empty list, which hides the stored row until the delete
  // commits.
  auto pending = m_pendingSharedLists.find(collection_id);
  if (pending != m_pendingSharedLists.end()) {
    list->CopyFrom(*pending->second);
  } else {
    sql::Statement statement(m_db->db().GetCachedStatement(
        SQL_FROM_HERE, "SELECT SharedList FROM collectionsShared WHERE id1=? AND id2=?"));
    BindId(&statement, 0, collection_id);
    if (statement.Step()) {
      std::string blob;
      statement.ColumnBlobAsString(0, &blob);
      // A blob that does not parse gives an empty list; Clear drops the fields read before the
      // parse failed.
      if (!Protobuf::ParseMessagePartial(list.get(), blob.data(), blob.size())) list->Clear();
    }
  }
  caller.Answer(FROM_HERE, std::move(callback), collection_id, list);
}

// Works in two ways. Without |task| the pair is written at once, and the result says whether that
// worked. With |task| the statement is just added to it: true means added, and the caller still
// has to push the task.
bool CacheManager::AddCollectionPhotoPair(const UniqueID& collection_id, const UniqueID& photo_id,
                                          DBTask* task) {
  if (!EnsureDB()) return false;
  static const char kReplacePair[] = "REPLACE INTO collectionPhotoPairs VALUES(?, ?, ?, ?)";
  if (!task) {
    sql::Statement statement(m_db->db().GetUniqueStatement(kReplacePair));
    BindId(&statement, 0, collection_id);
    BindId(&statement, 2, photo_id);
    return statement.Run();
  }
  sql::Statement* statement = NewWriteStatement(kReplacePair);
  BindId(statement, 0, collection_id);
  BindId(statement, 2, photo_id);
  task->AddStatement(statement);
  // Marking the collection's pairs lets AsyncAppendCollection and QueueCollectionUpdate, which
  // touch the same key, have their rows stored after the pairs queued ahead of them.
  task->Touches(CacheTable::kPairs, collection_id);
  task->Touches(CacheTable::kPairs, photo_id);
  return true;
}

void CacheManager::AsyncAppendPhotoToCollection(const CallerLoop& caller,
                                                const UniqueID& collection_id,
                                                const UniqueID& photo_id,
                                                WriteQueuedCallback callback) {
  // Starts without a statement; AddCollectionPhotoPair adds the one it needs. The task belongs to
  // this method until PushTask takes it, which is why it is deleted here when nothing was added.
  DBTask* task = new DBTask(nullptr);
  bool queued = AddCollectionPhotoPair(collection_id, photo_id, task);
  // Without a database there is nothing to queue.
  if (queued)
    queued = PushTask(task);
  else
    delete task;
  caller.Answer(FROM_HERE, std::move(callback), queued);
}

void CacheManager::AsyncDeletePhotoFromCollection(const UniqueID& collection_id,
                                                  const scoped_refptr<Protobuf::IdList>& photo_ids,
                                                  bool keep_photos) {
  if (!EnsureDB()) return;
  // A pair still in the queue would otherwise be stored after the delete and put the photo back
  // into the collection.
  RunTasks();
  std::vector<UniqueID> removed_files;
  {
    sql::Transaction transaction(&m_db->db());
    if (!transaction.Begin()) return;
    std::vector<UniqueID> removed;
    sql::Statement statement(m_db->db().GetCachedStatement(
        SQL_FROM_HERE,
        "DELETE FROM collectionPhotoPairs WHERE collectionid1=? and collectionid2=? and photoid1=? "
        "AND photoid2=?"));
    for (int i = 0; i < photo_ids->id_size(); ++i) {
      UniqueID photo_id = UniqueID::FromBytes(photo_ids->id(i));
      BindId(&statement, 0, collection_id);
      BindId(&statement, 2, photo_id);
      // Run also succeeds when no row matched, so a listed photo that this collection did not hold
      // is looked up as well, and is deleted if no other collection holds it and |keep_photos| is
      // false.
      if (statement.Run()) removed.push_back(photo_id);
      statement.Reset();
    }
    // The pairs are gone by now, so a photo counts as held only through its other collections.
    if (!keep_photos) DeleteUnreferencedPhotos(removed, &removed_files);
    if (!transaction.Commit()) return;
  }
  DeleteRepositoryFiles(removed_files);
}

void CacheManager::AsyncMovePhotos(const UniqueID& source_collection_id,
                                   const UniqueID& target_collection_id,
                                   const scoped_refptr<Protobuf::IdList>& photo_ids) {
  if (!EnsureDB()) return;
  // A move within one collection changes nothing.
  if (source_collection_id == target_collection_id || photo_ids->id_size() == 0) return;
  DBTask* task = new DBTask(nullptr);
  // Both collections are marked, as the move changes the pairs of each; the photos are marked one
  // by one in the loop.
  task->Touches(CacheTable::kPairs, source_collection_id);
  task->Touches(CacheTable::kPairs, target_collection_id);
  for (int i = 0; i < photo_ids->id_size(); ++i) {
    UniqueID photo_id = UniqueID::FromBytes(photo_ids->id(i));
    // Each pair moves on its own: when the target already holds the photo
    // the update leaves the source pair, and the delete then removes it, so
    // exactly one target pair remains and the other photos still move.
    sql::Statement* move = NewWriteStatement(
        "UPDATE OR IGNORE collectionPhotoPairs SET collectionid1=?, collectionid2=? "
        "WHERE collectionid1=? AND collectionid2=? AND photoid1=? AND photoid2=?");
    // The target fills 0 and 1, the source 2 and 3, the photo 4 and 5. With the first two swapped,
    // photos would move from the target to the source.
    BindId(move, 0, target_collection_id);
    BindId(move, 2, source_collection_id);
    BindId(move, 4, photo_id);
    task->AddStatement(move);
    sql::Statement* drop_source = NewWriteStatement(
        "DELETE FROM collectionPhotoPairs WHERE collectionid1=? AND collectionid2=? AND photoid1=? "
        "AND photoid2=?");
    BindId(drop_source, 0, source_collection_id);
    BindId(drop_source, 2, photo_id);
    // Added after the move, and the order matters: run first, the delete would take the source
    // pair away before it could move, and the photo would be in neither collection. After a move
    // that worked it matches no row, as the pair already names the target.
    task->AddStatement(drop_source);
    task->Touches(CacheTable::kPairs, photo_id);
  }
  PushTask(task);
}

}  // namespace cache
