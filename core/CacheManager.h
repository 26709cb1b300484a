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
  // END operations: synchronisation, contacts, download tasks, upload lists

  // BEGIN operations: collections, photos and image data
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
  // END bodies: synchronisation, contacts, download tasks, upload lists

  // BEGIN bodies: collections, photos and image data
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
