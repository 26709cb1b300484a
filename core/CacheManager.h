#ifndef CORE_CACHEMANAGER_H_
#define CORE_CACHEMANAGER_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/callback.h"
#include "base/file_path.h"
#include "base/location.h"
#include "base/message_loop_proxy.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/unique_id.h"

namespace Protobuf {
class Collection;
class Contact;
class Photo;
class ShareToList;
class TaskList;
}  // namespace Protobuf
namespace sql {
class MetaTable;
class Statement;
}
class PhotoDB;

namespace cache {

class DBTask;
class FileRepository;

// The local photo store of the signed-in user: the one way to read and write
// "photo.db" and the file repository. Public operations may be called on any
// thread that runs a message loop; they post their body to the DB thread and
// return at once. Queries answer on the caller's loop; writes are queued and
// committed in batches (5 s after the first queued write, or at once past
// 1000), and until then the values written are visible to queries through
// the pending maps.
class CacheManager {
 public:
  typedef Callback1<scoped_refptr<Protobuf::TaskList> >::Type DownloadListCallback;

  static const int64 kBatchDelayMs = 5000;
  static const size_t kMaxQueuedTasks = 1000;

  // Opens the current user's cache (folders from the data-layer context).
  CacheManager();
  // The same on folders of the caller's choice (tests, tools).
  CacheManager(const FilePath& user_folder, const FilePath& cache_folder);
  ~CacheManager();

  static CacheManager* GetInstance();

  // Any thread: commits what is queued and closes the cache for good.
  void Final();
  // Answers the unfinished downloads on the caller's loop; takes the callback.
  void GetDownloadList(DownloadListCallback* callback);

  // The place that holds the photo database's meta table (null while the
  // database is not open). Read on the DB thread only.
  sql::MetaTable** meta_table_place() { return &m_metaTable; }

  // --- Operations (any thread; bodies run on the DB thread) -------------

  // BEGIN operations: synchronisation, contacts, download tasks, upload lists
  typedef Callback1<int64>::Type TimestampCallback;
  typedef base::RefCountedData<std::vector<UniqueID> > UniqueIDList;
  typedef Callback1<const scoped_refptr<UniqueIDList>&>::Type UniqueIDListCallback;
  typedef Callback1<const scoped_refptr<Protobuf::ContactList>&>::Type ContactListCallback;
  typedef Callback2<const scoped_refptr<Protobuf::TaskList>&, bool>::Type TaskListCallback;
  typedef Callback1<const scoped_refptr<Protobuf::IdList>&>::Type IdListCallback;

  // Meta keys of the two synchronisation timestamps.
  static const char kPhotoTimestampKey[];
  static const char kSharedPhotoTimestampKey[];

  // The time of the last synchronisation of the user's own / of shared
  // photos (0 when none was stored). A new value is queued with the writes
  // ahead of it and reaches the file only together with them.
  void GetPhotoTimestamp(TimestampCallback* callback);
  void GetSharedPhotoTimestamp(TimestampCallback* callback);
  void SetPhotoTimestamp(int64 time);
  void SetSharedPhotoTimestamp(int64 time);
  // Answers the ids of |list| the cache holds no photo for, in their order.
  void GetNotExistPhotos(const scoped_refptr<UniqueIDList>& list, UniqueIDListCallback* callback);
  // Removes the uploaded photos no collection holds, with their thumbnails.
  void DeleteAllNotrefPhotos();
  // Lowers the stored size of a collection by |amount|.
  void DeductingCollectionSize(const UniqueID& collection, const int64& amount);

  // Contacts: kept in memory (in the order added) and in the Contacts table.
  void AddNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void ChangeNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void RemoveNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void RemoveAllNewContacts();
  void GetAllNewContacts(ContactListCallback* callback);
  // Stores a user just added as a contact of the signed-in user.
  void SetContact(const scoped_refptr<Protobuf::User>& user);

  // Download (export) tasks: stored with an export job, removed one by one,
  // read back after log-in by GetDownloadList.
  void AppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks);
  void DeleteDownloadPhoto(const UniqueID& task_id);

  // The upload rows, grouped by collection, and true.
  void GetUploadList(TaskListCallback* callback);
  // The ids of the collections that exist only locally.
  void GetUploadCollectionList(IdListCallback* callback);
  // END operations: synchronisation, contacts, download tasks, upload lists

  // BEGIN operations: collections, photos and image data
  // Answers. Messages and bytes arrive as references; "not stored" is a null
  // message, an empty list or null bytes, never an error.
  typedef Callback1<const scoped_refptr<Protobuf::CollectionList>&>::Type CollectionListCallback;
  typedef Callback1<const scoped_refptr<Protobuf::Collection>&>::Type CollectionCallback;
  typedef Callback2<const UniqueID&, const scoped_refptr<Protobuf::IdList>&>::Type
      CollectionPhotoListCallback;
  typedef Callback2<const UniqueID&, const scoped_refptr<Protobuf::ShareToList>&>::Type
      CollectionSharedListCallback;
  // A write's answer: true only says that the write is queued.
  typedef Callback1<bool>::Type WriteQueuedCallback;
  // Photos found (request order) and the ids not found.
  typedef Callback2<const scoped_refptr<Protobuf::PhotoList>&, const scoped_refptr<Protobuf::IdList>&>::Type
      GetPhotosCallback;
  // Photo id, image bytes or null, and (for null bytes) the photo's share path.
  typedef Callback3<const UniqueID&, const scoped_refptr<base::RefCountedString>&, const std::string&>::Type
      ImageDataCallback;
  // One group of photos of one collection and that collection's share path.
  typedef Callback2<const scoped_refptr<Protobuf::IdList>&, const std::string&>::Type SharePathGroupCallback;

  // Collections (albums and events).
  void GetAllCollection(CollectionListCallback* callback);
  void GetCollection(const UniqueID& collection_id, CollectionCallback* callback);
  void GetCollectionPhotoList(const UniqueID& collection_id, CollectionPhotoListCallback* callback);
  void AppendCollection(const scoped_refptr<Protobuf::Collection>& collection,
                        WriteQueuedCallback* callback);
  void UpdateCollection(const scoped_refptr<Protobuf::Collection>& collection);
  void ChangeCollectionFaceID(const UniqueID& collection_id, const UniqueID& face_photo_id,
                              CollectionCallback* callback);
  void SetCollectionUploaded(const UniqueID& collection_id, bool uploaded, int64 time);
  void DeleteCollection(const UniqueID& collection_id, bool keep_photos);
  void SetCollectionSharedList(const UniqueID& collection_id,
                               const scoped_refptr<Protobuf::ShareToList>& shared_list);
  void GetCollectionSharedList(const UniqueID& collection_id, CollectionSharedListCallback* callback);
  void AppendPhotoToCollection(const UniqueID& collection_id, const UniqueID& photo_id,
                               WriteQueuedCallback* callback);
  void DeletePhotoFromCollection(const UniqueID& collection_id,
                                 const scoped_refptr<Protobuf::IdList>& photo_ids, bool keep_photos);
  void MovePhotos(const UniqueID& source_collection_id, const UniqueID& target_collection_id,
                  const scoped_refptr<Protobuf::IdList>& photo_ids);

  // Photos and their image data.
  void GetPhotos(const scoped_refptr<Protobuf::IdList>& photo_ids, GetPhotosCallback* callback);
  // Answers once per id, in request order.
  void GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& photo_ids, ImageDataCallback* callback);
  void GetPhotoDisplay(const UniqueID& photo_id, ImageDataCallback* callback);
  void GetPhotoDisplayOnly(const UniqueID& photo_id, ImageDataCallback* callback);
  void GetPhotoOriginal(const UniqueID& photo_id, ImageDataCallback* callback);
  // Answers once per group of adjacent requested photos of one collection.
  void GetNotExistPhotosSharePath(const scoped_refptr<Protobuf::IdList>& photo_ids,
                                  SharePathGroupCallback* callback);
  void AppendPhoto(const UniqueID& collection_id, const UniqueID& photo_id,
                   const scoped_refptr<Protobuf::Photo>& photo, const FilePath& local_file,
                   WriteQueuedCallback* callback);
  void UpdatePhoto(const scoped_refptr<Protobuf::Photo>& photo);
  void SetPhotoThumbnail(const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& data);
  void SetPhotoDisplay(const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& data);
  void SetPhotoOriginal(const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& data);
  void SetPhotoUploaded(const UniqueID& photo_id, int64 time);
  void DeleteUploadPhoto(const UniqueID& photo_id);
  // END operations: collections, photos and image data

  // --- DB thread only --------------------------------------------------

  // Whether the database can be used now; opens it on first use.
  bool EnsureDB();
  // Queues a write (ownership passes) and schedules a batch run.
  void PushTask(DBTask* task);
  // Runs the queued writes as one batch, isolating one failing write.
  void RunTasks();
  // Runs the first |n| queued writes in a transaction of their own.
  bool RunTasksInTransaction(int n);
  // A statement for one queued write: its values are bound now and kept
  // with the write; the text is prepared once and shared by every write.
  sql::Statement* NewWriteStatement(const char* sql);
  // The photo's shared path: pending value first, then the database.
  bool GetPhotoSharedPath(const UniqueID& photo_id, std::string* shared_path);

  PhotoDB* photo_db() { return m_db.get(); }
  FileRepository* repository() { return m_repository.get(); }
  size_t queued_task_count() const { return m_tasks.size(); }
  bool run_scheduled() const { return m_runScheduled; }

  typedef std::map<UniqueID, scoped_refptr<Protobuf::Collection> > PendingCollectionMap;
  typedef std::map<UniqueID, scoped_refptr<Protobuf::Photo> > PendingPhotoMap;
  typedef std::map<UniqueID, scoped_refptr<base::RefCountedString> > PendingThumbnailMap;
  typedef std::map<UniqueID, scoped_refptr<Protobuf::ShareToList> > PendingSharedListMap;
  const PendingCollectionMap& pending_collections() const { return m_pendingCollections; }
  const PendingPhotoMap& pending_photos() const { return m_pendingPhotos; }
  const PendingThumbnailMap& pending_thumbnails() const { return m_pendingThumbnails; }
  const PendingSharedListMap& pending_shared_lists() const { return m_pendingSharedLists; }
  // An empty share list written for an album: the album has no pending list.
  void ErasePendingSharedList(const UniqueID& id) { m_pendingSharedLists.erase(id); }

  // Any thread: posts |body| to the DB thread; it runs only while this
  // manager exists. False when the DB thread is not running.
  bool PostToDB(const tracked_objects::Location& from_here, std::function<void()> body);

 private:
  // BEGIN bodies: synchronisation, contacts, download tasks, upload lists
  // The caller's loop a query answers on (defined with the bodies).
  struct ReplyLoop;
  class TimestampWrite;

  // The value a query of a timestamp key sees now: the queued value first,
  // then the meta table; 0 when neither holds one.
  int64 ReadTimestamp(const char* key);
  void AsyncGetTimestamp(const char* key, const ReplyLoop& reply, TimestampCallback* callback);
  void AsyncGetPhotoTimestamp(const ReplyLoop& reply, TimestampCallback* callback);
  void AsyncGetSharedPhotoTimestamp(const ReplyLoop& reply, TimestampCallback* callback);
  void AsyncSetTimestamp(const char* key, int64 time);
  void AsyncSetPhotoTimestamp(int64 time);
  void AsyncSetSharedPhotoTimestamp(int64 time);
  void AsyncGetNotExistPhotos(const ReplyLoop& reply, const scoped_refptr<UniqueIDList>& list,
                              UniqueIDListCallback* callback);
  void AsyncDeleteAllNotrefPhotos();
  void AsyncDeductingCollectionSize(const UniqueID& collection, const int64& amount);
  void AsyncSetNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void AsyncRemoveNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void AsyncRemoveAllNewContacts();
  void AsyncGetAllNewContacts(const ReplyLoop& reply, ContactListCallback* callback);
  void AsyncSetContact(const scoped_refptr<Protobuf::User>& user);
  void AsyncAppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks);
  void AsyncDeleteDownloadPhoto(const UniqueID& task_id);
  // GetDownloadList's posting half.
  void PostGetDownloadList(DownloadListCallback* callback);
  void AsyncGetDownloadList(const ReplyLoop& reply, DownloadListCallback* callback);
  void AsyncGetUploadList(const ReplyLoop& reply, TaskListCallback* callback);
  void AsyncGetUploadCollectionList(const ReplyLoop& reply, IdListCallback* callback);

  // Timestamps queued and not yet committed: meta key -> (value, serial of
  // the write that carries it). A write forgets its entry when it commits
  // or is dropped, unless a later write replaced it.
  std::map<std::string, std::pair<int64, int64> > m_pendingTimestamps;
  int64 m_timestampSerial = 0;
  // END bodies: synchronisation, contacts, download tasks, upload lists

  // BEGIN bodies: collections, photos and image data
  typedef scoped_refptr<base::MessageLoopProxy> ReplyProxy;

  void AsyncGetAllCollection(ReplyProxy loop, int type, CollectionListCallback* callback);
  void AsyncGetCollection(ReplyProxy loop, UniqueID collection_id, CollectionCallback* callback);
  void AsyncGetCollectionPhotoList(ReplyProxy loop, UniqueID collection_id,
                                   CollectionPhotoListCallback* callback);
  void AsyncAppendCollection(ReplyProxy loop, scoped_refptr<Protobuf::Collection> collection,
                             WriteQueuedCallback* callback);
  void AsyncUpdateCollection(ReplyProxy loop, scoped_refptr<Protobuf::Collection> collection,
                             WriteQueuedCallback* callback);
  void AsyncChangeCollectionFaceID(ReplyProxy loop, UniqueID collection_id, UniqueID face_photo_id,
                                   CollectionCallback* callback);
  void AsyncSetCollectionUploaded(ReplyProxy loop, UniqueID collection_id, bool uploaded, int64 time);
  void AsyncDeleteCollection(ReplyProxy loop, UniqueID collection_id, bool keep_photos);
  void AsyncSetCollectionSharedList(ReplyProxy loop, UniqueID collection_id,
                                    scoped_refptr<Protobuf::ShareToList> shared_list);
  void AsyncGetCollectionSharedList(ReplyProxy loop, UniqueID collection_id,
                                    CollectionSharedListCallback* callback);
  void AsyncAppendPhotoToCollection(ReplyProxy loop, UniqueID collection_id, UniqueID photo_id,
                                    WriteQueuedCallback* callback);
  void AsyncDeletePhotoFromCollection(ReplyProxy loop, UniqueID collection_id,
                                      scoped_refptr<Protobuf::IdList> photo_ids, bool keep_photos);
  void AsyncMovePhotos(ReplyProxy loop, UniqueID source_collection_id, UniqueID target_collection_id,
                       scoped_refptr<Protobuf::IdList> photo_ids);

  // Flushes the queue, then reads the ids of the photos a collection holds.
  bool ReadCollectionPhotoIds(const UniqueID& collection_id, std::vector<UniqueID>* photo_ids);
  void GetCollectionPhotoIdList(const UniqueID& collection_id, Protobuf::IdList* id_list);
  // Inside the caller's transaction: removes the rows of the photos no
  // collection holds any more. Their ids go to |removed| so that the caller
  // deletes their files once the transaction has committed.
  bool DeleteUnreferencedPhotos(const std::vector<UniqueID>& photo_ids, std::vector<UniqueID>* removed);
  void DeleteRepositoryFiles(const std::vector<UniqueID>& photo_ids);
  // Adds the pair's statement to |task|, or runs it at once without one.
  bool AddCollectionPhotoPair(const UniqueID& collection_id, const UniqueID& photo_id, DBTask* task);
  // Queues the update of a stored or pending collection with the fields set
  // in |collection|.
  void QueueCollectionUpdate(const scoped_refptr<Protobuf::Collection>& collection);

  void AsyncGetPhotos(ReplyProxy loop, scoped_refptr<Protobuf::IdList> photo_ids,
                      GetPhotosCallback* callback);
  void AsyncGetPhotoThumbnails(ReplyProxy loop, scoped_refptr<Protobuf::IdList> photo_ids,
                               ImageDataCallback* callback);
  void AsyncGetPhotoDisplay(ReplyProxy loop, UniqueID photo_id, bool display_only,
                            ImageDataCallback* callback);
  void AsyncGetPhotoOriginal(ReplyProxy loop, UniqueID photo_id, ImageDataCallback* callback);
  void AsyncGetNotExistPhotosSharePath(ReplyProxy loop, scoped_refptr<Protobuf::IdList> photo_ids,
                                       SharePathGroupCallback* callback);
  void AsyncAppendPhoto(ReplyProxy loop, UniqueID collection_id, UniqueID photo_id,
                        scoped_refptr<Protobuf::Photo> photo, FilePath local_file,
                        WriteQueuedCallback* callback);
  void AsyncUpdatePhoto(ReplyProxy loop, scoped_refptr<Protobuf::Photo> photo,
                        WriteQueuedCallback* callback);
  void AsyncSetPhotoThumbnail(ReplyProxy loop, UniqueID photo_id,
                              scoped_refptr<base::RefCountedString> data);
  void AsyncSetPhotoDisplay(ReplyProxy loop, UniqueID photo_id, scoped_refptr<base::RefCountedString> data);
  void AsyncSetPhotoOriginal(ReplyProxy loop, UniqueID photo_id, scoped_refptr<base::RefCountedString> data);
  void AsyncSetPhotoUploaded(ReplyProxy loop, UniqueID photo_id, int64 time);
  void AsyncDeleteUploadPhoto(ReplyProxy loop, UniqueID photo_id);

  // Steps 5 and 6 of the display and original reads: the local original
  // file named by the photo's row, else null bytes and the share path.
  void ReadLocalOriginal(const UniqueID& photo_id, scoped_refptr<base::RefCountedString>* bytes,
                         std::string* share_path);
  // Run on the caller's loop; they run the callback and leave its deletion
  // to the last task that holds it. Static: the manager may be gone by then.
  static void RunThumbnailCallback(const UniqueID& photo_id,
                                   const scoped_refptr<base::RefCountedString>& data,
                                   const std::string& share_path, ImageDataCallback* callback);
  static void RunSharePathCallback(const scoped_refptr<Protobuf::IdList>& photo_ids,
                                   const std::string& share_path, SharePathGroupCallback* callback);
  // END bodies: collections, photos and image data

  void OnFinal();
  void ScheduleRun(int64 delay_ms);
  void OnScheduledRun();
  // Forgets the pending values of a write that committed or was dropped
  // (unless a later write replaced them), then deletes it.
  void RetireTask(DBTask* task);

  std::unique_ptr<PhotoDB> m_db;
  bool m_dbInitialized;
  sql::MetaTable* m_metaTable;
  FilePath m_userFolder;
  std::unique_ptr<FileRepository> m_repository;
  std::deque<DBTask*> m_tasks;
  PendingCollectionMap m_pendingCollections;
  PendingPhotoMap m_pendingPhotos;
  PendingThumbnailMap m_pendingThumbnails;
  PendingSharedListMap m_pendingSharedLists;
  std::vector<scoped_refptr<Protobuf::Contact> > m_newContacts;
  bool m_closed;
  // A delayed batch run is posted and has not run yet.
  bool m_runScheduled;
  // An immediate run (queue past 1000) is posted and has not run yet.
  bool m_immediateRunPosted;
  // Lets tasks posted to the DB thread know whether the manager still exists.
  std::shared_ptr<CacheManager*> m_alive;

  DISALLOW_COPY_AND_ASSIGN(CacheManager);
};

}  // namespace cache

#endif  // CORE_CACHEMANAGER_H_
