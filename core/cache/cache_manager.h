#ifndef CORE_CACHE_CACHE_MANAGER_H_
#define CORE_CACHE_CACHE_MANAGER_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/file_path.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "base/repeating_callback.h"
#include "base/retry_backoff.h"
#include "base/weak_ptr.h"
#include "core/cache/cache_notice.h"
#include "core/cache/cached_copies.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/unique_id.h"
#include "core/sql/connection.h"
#include "core/sql/recycled_blocks.h"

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
}  // namespace sql
class PhotoDB;
namespace Brindle {
class EventNotification;
}  // namespace Brindle

namespace cache {

enum class SetAsideStep;

enum class CacheTable : uint8;
class DBTask;
class FileRepository;
class HeldRows;

// The local photo store of the signed-in user: the one way to read and write
// "photo.db" and the file repository. Public operations may be called on any
// thread that runs a message loop; they post their body to the DB thread and
// return at once. Queries answer on the caller's loop; writes are queued and
// committed in batches (5 s after the first queued write, or at once past
// 1000), and until then the values written are visible to queries through
// the pending maps.
//
// What the user did is not lost to the storage:
// - A damaged database, or one whose tables are another program's, is set
//   aside beside (kept for a bug report) and a new one is made at once; the
//   queued uploads, their albums and the exports that can be read from the
//   old one are carried over, and the user is told once (a CacheNotice).
//   A mark beside the file set aside outlives a kill at any step and a
//   disk with no room for the new database: the next opening (that run's
//   or the next start's) carries the work over then, and until it can, the
//   user is told at each start what waits.
// - A storage that cannot be written at all, and an import it cannot take,
//   are told at once (once), not first at the exit.
// - A database held by another process, or one that cannot be opened for
//   now, is waited for: the operations wait, in order, and run once it can
//   be used (tried again after a growing pause, base::RetryClock); a read
//   that fails for that reason runs again instead of answering "none".
// - A write that cannot be stored for now (full disk, read-only file) waits
//   alone, with the later writes that touch its rows; the others are stored.
//   At most kMaxHeldTasks writes of kMaxHeldBytes are held; beyond that a
//   write is refused and counted as not kept. What is still unstored at
//   Final is kept in a file ("photo.db-unsaved" beside the database, else
//   in the spare folder) and stored at the next start; what cannot be kept
//   even so is told at exit (TakeNotKeptAtExit) and at the next start. A
//   photo or album the service took meanwhile is not among what is told:
//   the next synchronisation brings it.
// - Final ends within one wait for the file, whatever holds it: the
//   statements after the first wait share it, and what they could not
//   store goes to the file of kept writes.
class CacheManager {
 public:
  using DownloadListCallback = base::OnceCallback<void(scoped_refptr<Protobuf::TaskList>)>;

  static const int64 kBatchDelayMs = 5000;
  static const size_t kMaxQueuedTasks = 1000;
  // The most writes held in memory while they cannot be stored, and the
  // most bytes they may hold. Past either bound a write first has the
  // queue stored, so the count is also the most writes one body may queue
  // before they are stored in its midst: ten thousand photos' rows go in
  // one batch. Besides its values a write takes under 1 KB (its objects
  // and pending record): at most some 20 MB more.
  static constexpr size_t kMaxHeldTasks = 20000;
  static constexpr size_t kMaxHeldBytes = 32 * 1024 * 1024;
  // The most operations held while the database cannot be opened (each
  // holds what it was called with, of no bound in bytes).
  static constexpr size_t kMaxHeldBodies = 5000;
  // The name of the file that keeps unstored writes over an exit.
  static const char kKeptWritesName[];

  // The user id of a cache made for nobody in particular (tools, tests of
  // the storage alone).
  static const int64 kNoUser = -1;

  // Opens the cache of the user |user_id| in the user folder |user_folder|
  // with its files in |cache_folder|. Writes that cannot be kept beside the
  // database go to |spare_folder| (none: empty).
  CacheManager(const FilePath& user_folder, const FilePath& cache_folder,
               const FilePath& spare_folder = FilePath(), int64 user_id = kNoUser);
  ~CacheManager();

  // The user the cache was made for: the owner of its contacts.
  int64 user_id() const { return m_userId; }

  static CacheManager* GetInstance();

  // Any thread: commits what is queued and closes the cache for good.
  void Final();
  // Any thread but DB: stores every write queued so far now and waits until
  // that is done. True when all of them are stored; false when some of them
  // wait (the storage fails), the cache is closed or its thread is gone.
  bool Flush();

  // What the cache last closed in this process could not keep of the
  // user's work (to be told at exit); empty afterwards. Any thread, once
  // the DB thread has stopped.
  static NotKept TakeNotKeptAtExit();

  // Set before the first operation:
  // - how a statement waits while another process holds the database
  //   (the default waits a few seconds, sleeping);
  typedef sql::Connection::BusyHandler BusyHandler;
  void SetBusyHandler(BusyHandler handler);
  // - who hears what the user is told (nobody by default; the program
  //   hands the notices to its event hub, NoticesTo);
  typedef std::function<void(const scoped_refptr<CacheNotice>&)> NoticeSink;
  void SetNoticeSink(NoticeSink sink);
  // A sink that posts each notice to |hub| on the UI thread
  // (EventNotification::NotifyCacheNotice); with no hub nobody hears.
  static NoticeSink NoticesTo(Brindle::EventNotification* hub);
  // - who hears of queued uploads kept from the last run (the file of kept
  //   writes) that were stored only after the upload list had been read
  //   (the database was full or busy at the start): their photo ids, on the
  //   DB thread, so that they go in this run (none by default);
  typedef std::function<void(const std::vector<UniqueID>&)> RestoredUploadsSink;
  void SetRestoredUploadsSink(RestoredUploadsSink sink);
  // - how the file of kept writes is written (whole or not at all; the
  //   default is ReplaceKeptFile).
  typedef std::function<bool(const FilePath&, const std::string&)> FileWriter;
  void SetFileWriter(FileWriter writer);
  // - who hears each step of setting a damaged database aside (tests that
  //   stop the process at a step; none by default).
  typedef std::function<void(SetAsideStep)> SetAsideObserver;
  void SetSetAsideObserver(SetAsideObserver observer);

  // Where unstored writes are kept over an exit: beside the database, and
  // in the spare folder (empty without one).
  FilePath KeptWritesPath() const;
  FilePath SpareKeptWritesPath() const;
  // The most bytes a file of kept writes is read of: more than the writes
  // held in memory could ever make (kMaxHeldBytes with their rows and
  // names). A larger file is set aside unread.
  static constexpr int64 kMaxKeptFileBytes = 96 * 1024 * 1024;
  // Writes |bytes| whole over |path| (flushed, then renamed over it); the
  // part written under ".part" beside it is removed on failure, and at the
  // next start when a kill came first.
  static bool ReplaceKeptFile(const FilePath& path, const std::string& bytes);
  // Answers the unfinished downloads on the caller's loop.
  void GetDownloadList(DownloadListCallback callback);

  // The place that holds the photo database's meta table (null while the
  // database is not open). Read on the DB thread only.
  sql::MetaTable** meta_table_place() { return &m_metaTable; }

  // --- Operations (any thread; bodies run on the DB thread) -------------
  // Queries answer once on the caller's loop (CallerLoop); when that loop
  // has ended, or the manager is gone before the body runs, the callback is
  // destroyed unrun.

  // Synchronisation, contacts, download tasks, upload lists.
  using TimestampCallback = base::OnceCallback<void(int64)>;
  typedef base::RefCountedData<std::vector<UniqueID> > UniqueIDList;
  using UniqueIDListCallback = base::OnceCallback<void(const scoped_refptr<UniqueIDList>&)>;
  using ContactListCallback = base::OnceCallback<void(const scoped_refptr<Protobuf::ContactList>&)>;
  using TaskListCallback = base::OnceCallback<void(const scoped_refptr<Protobuf::TaskList>&, bool)>;
  using IdListCallback = base::OnceCallback<void(const scoped_refptr<Protobuf::IdList>&)>;

  // Meta keys of the two synchronisation timestamps.
  static const char kPhotoTimestampKey[];
  static const char kSharedPhotoTimestampKey[];

  // The time of the last synchronisation of the user's own / of shared
  // photos (0 when none was stored). A new value is queued with the writes
  // ahead of it and reaches the file only together with them.
  void GetPhotoTimestamp(TimestampCallback callback);
  void GetSharedPhotoTimestamp(TimestampCallback callback);
  void SetPhotoTimestamp(int64 time);
  void SetSharedPhotoTimestamp(int64 time);
  // Answers the ids of |list| the cache holds no photo for, in their order.
  void GetNotExistPhotos(const scoped_refptr<UniqueIDList>& list, UniqueIDListCallback callback);
  // Removes the uploaded photos no collection holds, with their thumbnails.
  void DeleteAllNotrefPhotos();
  // Lowers the stored size of a collection by |amount|.
  void DeductingCollectionSize(const UniqueID& collection, const int64& amount);

  // Contacts: kept in memory (in the order added) and in the Contacts table.
  void AddNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void ChangeNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void RemoveNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void RemoveAllNewContacts();
  void GetAllNewContacts(ContactListCallback callback);
  // Stores a user just added as a contact of the signed-in user.
  void SetContact(const scoped_refptr<Protobuf::User>& user);

  // Download (export) tasks: stored with an export job, removed one by one,
  // read back after log-in by GetDownloadList.
  void AppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks);
  void DeleteDownloadPhoto(const UniqueID& task_id);

  // Changes the user made that the service has not taken yet (of photo
  // records, albums, contacts), kept so that the next start of this user
  // sends them: |id| names the change, |kind| says whose it is, |change| is
  // its bytes. Kept and forgotten at once (not in the next batch); read
  // back in the order kept.
  struct KeptChange {
    UniqueID id;
    int32 kind = 0;
    std::string change;
  };
  typedef base::RefCountedData<std::vector<KeptChange> > KeptChangeList;
  using KeptChangesCallback = base::OnceCallback<void(const scoped_refptr<KeptChangeList>&)>;
  // |kept| (optional) answers on the caller's loop once the change is
  // stored (true), or as soon as it is known that it is not stored now
  // (false: a full disk, a database that waits to be opened, a closed
  // cache), so that the change goes to the service only after its row is
  // on the disk, and is never held back by the disk.
  using ChangeKeptCallback = base::OnceCallback<void(bool)>;
  void KeepChange(const UniqueID& id, int32 kind, const std::string& change,
                  ChangeKeptCallback kept = ChangeKeptCallback());
  // The change was answered (or has nothing left to change). Once the
  // cache is closed, nothing is forgotten: the change is sent again.
  void ForgetChange(const UniqueID& id);
  void GetKeptChanges(KeptChangesCallback callback);

  // The upload rows, grouped by collection, and true.
  void GetUploadList(TaskListCallback callback);
  // The ids of the collections that exist only locally.
  void GetUploadCollectionList(IdListCallback callback);

  // Collections, photos and image data.
  // Answers. Messages and bytes arrive as references; "not stored" is a null
  // message, an empty list or null bytes, never an error.
  using CollectionListCallback =
      base::OnceCallback<void(const scoped_refptr<Protobuf::CollectionList>&)>;
  using CollectionCallback = base::OnceCallback<void(const scoped_refptr<Protobuf::Collection>&)>;
  using CollectionPhotoListCallback =
      base::OnceCallback<void(const UniqueID&, const scoped_refptr<Protobuf::IdList>&)>;
  using CollectionSharedListCallback =
      base::OnceCallback<void(const UniqueID&, const scoped_refptr<Protobuf::ShareToList>&)>;
  // A write's answer: true only says that the write is queued.
  using WriteQueuedCallback = base::OnceCallback<void(bool)>;
  // Photos found (request order) and the ids not found.
  using GetPhotosCallback = base::OnceCallback<void(const scoped_refptr<Protobuf::PhotoList>&,
                                                    const scoped_refptr<Protobuf::IdList>&)>;
  // Photo id, image bytes or null, and (for null bytes) the photo's share
  // path. Repeating: a thumbnail read answers once per photo; the display
  // and original reads run it once.
  using ImageDataCallback = base::RepeatingCallback<void(
      const UniqueID&, const scoped_refptr<base::RefCountedString>&, const std::string&)>;
  // One group of photos of one collection and that collection's share path;
  // runs once per group.
  using SharePathGroupCallback =
      base::RepeatingCallback<void(const scoped_refptr<Protobuf::IdList>&, const std::string&)>;

  // Collections (albums and events).
  void GetAllCollection(CollectionListCallback callback);
  void GetCollection(const UniqueID& collection_id, CollectionCallback callback);
  void GetCollectionPhotoList(const UniqueID& collection_id, CollectionPhotoListCallback callback);
  void AppendCollection(const scoped_refptr<Protobuf::Collection>& collection,
                        WriteQueuedCallback callback);
  void UpdateCollection(const scoped_refptr<Protobuf::Collection>& collection);
  void ChangeCollectionFaceID(const UniqueID& collection_id, const UniqueID& face_photo_id,
                              CollectionCallback callback);
  // Undoes a change of a collection that the service refused: each field
  // |change| set that the cached collection still holds with the change's
  // value gets |previous|'s value back (Protobuf::RevertChangedFields).
  // Answers the collection as it then stands, or null when nothing was put
  // back (an unknown collection, or fields changed again since).
  void RevertCollectionChange(const scoped_refptr<Protobuf::Collection>& change,
                              const scoped_refptr<Protobuf::Collection>& previous,
                              CollectionCallback callback);
  void SetCollectionUploaded(const UniqueID& collection_id, bool uploaded, int64 time);
  void DeleteCollection(const UniqueID& collection_id, bool keep_photos);
  void SetCollectionSharedList(const UniqueID& collection_id,
                               const scoped_refptr<Protobuf::ShareToList>& shared_list);
  void GetCollectionSharedList(const UniqueID& collection_id,
                               CollectionSharedListCallback callback);
  void AppendPhotoToCollection(const UniqueID& collection_id, const UniqueID& photo_id,
                               WriteQueuedCallback callback);
  void DeletePhotoFromCollection(const UniqueID& collection_id,
                                 const scoped_refptr<Protobuf::IdList>& photo_ids,
                                 bool keep_photos);
  void MovePhotos(const UniqueID& source_collection_id, const UniqueID& target_collection_id,
                  const scoped_refptr<Protobuf::IdList>& photo_ids);

  // Photos and their image data.
  void GetPhotos(const scoped_refptr<Protobuf::IdList>& photo_ids, GetPhotosCallback callback);
  // Answers once per id, in request order, all in one task on the caller's
  // loop (the ids' bytes are read together).
  void GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& photo_ids,
                          ImageDataCallback callback);
  void GetPhotoDisplay(const UniqueID& photo_id, ImageDataCallback callback);
  void GetPhotoDisplayOnly(const UniqueID& photo_id, ImageDataCallback callback);
  void GetPhotoOriginal(const UniqueID& photo_id, ImageDataCallback callback);
  // Answers once per group of adjacent requested photos of one collection.
  void GetNotExistPhotosSharePath(const scoped_refptr<Protobuf::IdList>& photo_ids,
                                  SharePathGroupCallback callback);
  void AppendPhoto(const UniqueID& collection_id, const UniqueID& photo_id,
                   const scoped_refptr<Protobuf::Photo>& photo, const FilePath& local_file,
                   WriteQueuedCallback callback);
  void UpdatePhoto(const scoped_refptr<Protobuf::Photo>& photo);
  // The same for a photo the cache still holds; nothing when it holds none
  // (deleted meanwhile): an answer that comes late makes no record again.
  void UpdateHeldPhoto(const scoped_refptr<Protobuf::Photo>& photo);
  // The record of a photo waiting for its upload whose file was imported
  // again (it changed since its import): the row is written whole, so that
  // nothing of the earlier picture stays, together with what identifies
  // the file now (PhotoExtend::file_size, file_time, file_md5).
  void ReplaceUploadPhoto(const scoped_refptr<Protobuf::Photo>& photo);
  // The same undoing for a photo record: answers the record as it then
  // stands, or null when nothing was put back.
  using PhotoCallback = base::OnceCallback<void(const scoped_refptr<Protobuf::Photo>&)>;
  void RevertPhotoChange(const scoped_refptr<Protobuf::Photo>& change,
                         const scoped_refptr<Protobuf::Photo>& previous, PhotoCallback callback);
  void SetPhotoThumbnail(const UniqueID& photo_id,
                         const scoped_refptr<base::RefCountedString>& data);
  void SetPhotoDisplay(const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& data);
  void SetPhotoOriginal(const UniqueID& photo_id,
                        const scoped_refptr<base::RefCountedString>& data);
  void SetPhotoUploaded(const UniqueID& photo_id, int64 time);
  void DeleteUploadPhoto(const UniqueID& photo_id);

  // --- DB thread only --------------------------------------------------

  // Whether the database can be used now; opens it on first use, sets a
  // damaged one aside and makes a new one, and tries again one that could
  // not be opened for a passing reason.
  bool EnsureDB();
  // Queues a write (ownership passes) and schedules a batch run. False when
  // it is refused (the held writes are at their bound, or the cache is
  // closed): it is deleted and counted as not kept.
  bool PushTask(DBTask* task);
  // Runs the queued writes: those that fit are stored, in batches; one that
  // fails in a batch is isolated; one that cannot be stored for now waits,
  // with the later writes that touch its rows.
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
  // Writes that could not be stored for the storage and wait.
  size_t waiting_task_count() const;
  bool run_scheduled() const { return m_runScheduled; }
  // Operations that wait for the database to open.
  size_t held_body_count() const { return m_held.size(); }
  // What could not be kept so far (refused or dropped writes).
  const NotKept& not_kept() const { return m_notKept; }

  typedef std::map<UniqueID, scoped_refptr<Protobuf::Collection> > PendingCollectionMap;
  // Photos are queued by the thousand (a synchronisation's pages, an
  // import): found by a hash of their id, not by a search of a tree.
  struct PhotoIdHash {
    size_t operator()(const UniqueID& id) const {
      return static_cast<size_t>((static_cast<uint64>(id.low) * 0x9E3779B97F4A7C15ull) ^
                                 static_cast<uint64>(id.high));
    }
  };
  // Its nodes come and go with the writes: they live in recycled blocks.
  typedef std::unordered_map<
      UniqueID, scoped_refptr<Protobuf::Photo>, PhotoIdHash, std::equal_to<UniqueID>,
      sql::RecycledAllocator<std::pair<const UniqueID, scoped_refptr<Protobuf::Photo> > > >
      PendingPhotoMap;
  typedef std::map<UniqueID, scoped_refptr<base::RefCountedString> > PendingThumbnailMap;
  typedef std::map<UniqueID, scoped_refptr<Protobuf::ShareToList> > PendingSharedListMap;
  const PendingCollectionMap& pending_collections() const { return m_pendingCollections; }
  const PendingPhotoMap& pending_photos() const { return m_pendingPhotos; }
  const PendingThumbnailMap& pending_thumbnails() const { return m_pendingThumbnails; }
  const PendingSharedListMap& pending_shared_lists() const { return m_pendingSharedLists; }
  // An empty share list written for an album: the album has no pending list.
  void ErasePendingSharedList(const UniqueID& id) { m_pendingSharedLists.erase(id); }
  // A new copy of the latest value of a collection / a photo: the queued
  // one, else the stored row; null when it is neither queued nor stored.
  // Writes that change one start from it, so that they never undo a queued
  // change.
  scoped_refptr<Protobuf::Collection> LatestCollection(const UniqueID& id);
  scoped_refptr<Protobuf::Photo> LatestPhoto(const UniqueID& id);

 private:
  // |body| bound to |args|, to run on the DB thread (it calls this
  // manager's method; run only through RunBody or the held bodies).
  template <class... Params, class... Args>
  base::OnceClosure MakeBody(void (CacheManager::*body)(Params...), Args&&... args) {
    return [this, body,
            stored = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...)]() mutable {
      std::apply([this, body](auto&... xs) { (this->*body)(std::move(xs)...); }, stored);
    };
  }
  // Every public operation ends here: |body| runs with |args| on the DB
  // thread while the manager lives (else it and its arguments, a callback
  // among them, are destroyed unrun). |meaning| names a write of the
  // user's work, should it have to be dropped unrun.
  template <class... Params, class... Args>
  void PostBody(void (CacheManager::*body)(Params...), Args&&... args) {
    PostMeaningfulBody(WriteMeaning(), body, std::forward<Args>(args)...);
  }
  template <class... Params, class... Args>
  void PostMeaningfulBody(const WriteMeaning& meaning, void (CacheManager::*body)(Params...),
                          Args&&... args) {
    BrindleThread::PostTask(BrindleThread::DB, FROM_HERE,
                            base::BindWeak(m_weakFactory.GetWeakPtr(), &CacheManager::RunBody,
                                           MakeBody(body, std::forward<Args>(args)...), meaning));
  }
  // An operation that answers: |body| gets the caller's loop first and
  // |callback| last.
  template <class Callback, class... Params, class... Args>
  void PostQuery(void (CacheManager::*body)(const CallerLoop&, Params...), Callback callback,
                 Args&&... args) {
    PostBody(body, CallerLoop::Current(), std::forward<Args>(args)..., std::move(callback));
  }

  // Runs |body| now, or holds it (in order, behind those held already)
  // while the database waits to be opened again.
  void RunBody(base::OnceClosure body, const WriteMeaning& meaning);
  // A mark of the storage failures seen so far, and, in a query body,
  // whether one came since |mark|: the body is then held to run again once
  // the database can be read (ahead of the bodies held after it), rather
  // than answer what it could not read. True when held.
  uint64 ReadMark() const;
  template <class... Params, class... Args>
  bool HoldIfReadFailed(uint64 mark, void (CacheManager::*body)(Params...), Args&&... args) {
    if (ReadMark() == mark) return false;
    HoldToRunAgain(body, std::forward<Args>(args)...);
    return true;
  }
  template <class... Params, class... Args>
  void HoldToRunAgain(void (CacheManager::*body)(Params...), Args&&... args) {
    m_held.emplace_front(MakeBody(body, std::forward<Args>(args)...), WriteMeaning());
    ArmReopen();
  }
  void ArmReopen();
  void OnReopen();
  // One try at opening the database (see EnsureDB).
  bool OpenDatabase();
  // Sets the damaged database aside, makes a new one with the queued work
  // that can be read from the old one, and tells the user.
  bool RebuildDamaged(const std::string& why);
  // The steps after the rename (also those a kill or a full disk stopped in
  // an earlier try): reads the queued work of |aside|, makes the new
  // database, stores the work, tells the user and removes the mark. False
  // while no new database can be made or hold the work: the user is told
  // once what waits, and the next opening tries again.
  bool CarryOver(const FilePath& aside);
  void Reached(SetAsideStep step);
  // The user is told (once) that the cache cannot be written.
  void TellCannotStore();
  // The database is open: writes kept from an earlier run are stored.
  bool OnOpened();
  void Tell(const scoped_refptr<CacheNotice>& notice);

  // The write queue's runs.
  void CommitBatch(std::vector<DBTask*>* batch, HeldRows* held);
  void RunEachAlone(const std::vector<DBTask*>& tasks, HeldRows* held);
  // True when |task| was stored or dropped as a bad write; false when it
  // waits (the storage failed).
  bool RunAlone(DBTask* task);
  bool RunInTransaction(const std::vector<DBTask*>& tasks);
  void DropRetired();
  void Refuse(DBTask* task);
  // The service holds the photo or album |id| now (or its upload was given
  // up): the queued writes of |kind| that touch its row in |table| no longer
  // name work of the user's that would be lost with them. Should they not
  // be kept, the next synchronisation brings what they held.
  void SettleMeaning(WriteMeaning::Kind kind, CacheTable table, const UniqueID& id);

  // The file of kept writes (CacheManager_kept.cc).
  void LoadKeptWrites();
  void SaveKeptWrites();

  // Bodies of the operations (DB thread). Queries answer through |caller|;
  // a body that cannot answer lets its callback go unrun.

  // Synchronisation, contacts, download tasks, upload lists.
  class TimestampWrite;

  // The value a query of a timestamp key sees now: the queued value first,
  // then the meta table; 0 when neither holds one.
  int64 ReadTimestamp(const char* key);
  void AsyncGetTimestamp(const CallerLoop& caller, const char* key, TimestampCallback callback);
  void AsyncSetTimestamp(const char* key, int64 time);
  void AsyncGetNotExistPhotos(const CallerLoop& caller, const scoped_refptr<UniqueIDList>& list,
                              UniqueIDListCallback callback);
  void AsyncDeleteAllNotrefPhotos();
  void AsyncDeductingCollectionSize(const UniqueID& collection, int64 amount);
  void AsyncSetNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void AsyncRemoveNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void AsyncRemoveAllNewContacts();
  void AsyncGetAllNewContacts(const CallerLoop& caller, ContactListCallback callback);
  void AsyncSetContact(const scoped_refptr<Protobuf::User>& user);
  // Queues a write of the Contacts table.
  void PushContactWrite(DBTask* task);
  void AsyncAppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks);
  void AsyncDeleteDownloadPhoto(const UniqueID& task_id);
  void AsyncGetDownloadList(const CallerLoop& caller, DownloadListCallback callback);
  // The answer of a kept change, taken by whoever answers first.
  typedef std::shared_ptr<ChangeKeptCallback> KeptAnswer;
  void OnKeepChange(base::OnceClosure body, const CallerLoop& caller, const KeptAnswer& kept);
  void AsyncKeepChange(const UniqueID& id, int32 kind, const std::string& change,
                       const CallerLoop& caller, const KeptAnswer& kept);
  void AsyncForgetChange(const UniqueID& id);
  void AsyncGetKeptChanges(const CallerLoop& caller, KeptChangesCallback callback);
  void AsyncGetUploadList(const CallerLoop& caller, TaskListCallback callback);
  void AsyncGetUploadCollectionList(const CallerLoop& caller, IdListCallback callback);

  // Collections.
  void AsyncGetAllCollection(const CallerLoop& caller, int type, CollectionListCallback callback);
  void AsyncGetCollection(const CallerLoop& caller, const UniqueID& collection_id,
                          CollectionCallback callback);
  void AsyncGetCollectionPhotoList(const CallerLoop& caller, const UniqueID& collection_id,
                                   CollectionPhotoListCallback callback);
  void AsyncAppendCollection(const CallerLoop& caller,
                             const scoped_refptr<Protobuf::Collection>& collection,
                             WriteQueuedCallback callback);
  void AsyncUpdateCollection(const scoped_refptr<Protobuf::Collection>& collection);
  void AsyncChangeCollectionFaceID(const CallerLoop& caller, const UniqueID& collection_id,
                                   const UniqueID& face_photo_id, CollectionCallback callback);
  void AsyncRevertCollectionChange(const CallerLoop& caller,
                                   const scoped_refptr<Protobuf::Collection>& change,
                                   const scoped_refptr<Protobuf::Collection>& previous,
                                   CollectionCallback callback);
  void AsyncSetCollectionUploaded(const UniqueID& collection_id, bool uploaded, int64 time);
  void AsyncDeleteCollection(const UniqueID& collection_id, bool keep_photos);
  void AsyncSetCollectionSharedList(const UniqueID& collection_id,
                                    const scoped_refptr<Protobuf::ShareToList>& shared_list);
  void AsyncGetCollectionSharedList(const CallerLoop& caller, const UniqueID& collection_id,
                                    CollectionSharedListCallback callback);
  void AsyncAppendPhotoToCollection(const CallerLoop& caller, const UniqueID& collection_id,
                                    const UniqueID& photo_id, WriteQueuedCallback callback);
  void AsyncDeletePhotoFromCollection(const UniqueID& collection_id,
                                      const scoped_refptr<Protobuf::IdList>& photo_ids,
                                      bool keep_photos);
  void AsyncMovePhotos(const UniqueID& source_collection_id, const UniqueID& target_collection_id,
                       const scoped_refptr<Protobuf::IdList>& photo_ids);

  // Flushes the queue, then reads the ids of the photos a collection holds.
  // |unreadable| (optional) tells whether the read failed for the storage.
  bool ReadCollectionPhotoIds(const UniqueID& collection_id, std::vector<UniqueID>* photo_ids,
                              bool* unreadable = nullptr);
  void GetCollectionPhotoIdList(const UniqueID& collection_id, Protobuf::IdList* id_list,
                                bool* unreadable = nullptr);
  // Inside the caller's transaction: removes the rows of the photos no
  // collection holds any more. Their ids go to |removed| so that the caller
  // deletes their files once the transaction has committed.
  bool DeleteUnreferencedPhotos(const std::vector<UniqueID>& photo_ids,
                                std::vector<UniqueID>* removed);
  void DeleteRepositoryFiles(const std::vector<UniqueID>& photo_ids);
  // Adds the pair's statement to |task|, or runs it at once without one.
  bool AddCollectionPhotoPair(const UniqueID& collection_id, const UniqueID& photo_id,
                              DBTask* task);
  // Queues the update of a stored or pending collection with the fields set
  // in |collection|.
  // Queues the update of a stored collection: |collection|'s fields merged
  // onto the latest value, or, with |replace|, |collection| as it is.
  void QueueCollectionUpdate(const scoped_refptr<Protobuf::Collection>& collection,
                             bool replace = false);
  // Queues |photo| as the whole row of its photo.
  void QueuePhotoWrite(const scoped_refptr<Protobuf::Photo>& photo);
  // The write of |photo| as the whole row of its photo, not yet queued.
  DBTask* NewPhotoWrite(const scoped_refptr<Protobuf::Photo>& photo);

  // Photos and their image data.
  void AsyncGetPhotos(const CallerLoop& caller, const scoped_refptr<Protobuf::IdList>& photo_ids,
                      GetPhotosCallback callback);
  // The stored thumbnails of |photo_ids| (ids without one are left out),
  // read with a statement per kThumbnailReadGroup ids.
  static constexpr size_t kThumbnailReadGroup = 50;
  void ReadThumbnailRows(const std::vector<UniqueID>& photo_ids,
                         std::map<UniqueID, scoped_refptr<base::RefCountedString> >* rows);
  void AsyncGetPhotoThumbnails(const CallerLoop& caller,
                               const scoped_refptr<Protobuf::IdList>& photo_ids,
                               ImageDataCallback callback);
  void AsyncGetPhotoDisplay(const CallerLoop& caller, const UniqueID& photo_id, bool display_only,
                            ImageDataCallback callback);
  void AsyncGetPhotoOriginal(const CallerLoop& caller, const UniqueID& photo_id,
                             ImageDataCallback callback);
  void AsyncGetNotExistPhotosSharePath(const CallerLoop& caller,
                                       const scoped_refptr<Protobuf::IdList>& photo_ids,
                                       SharePathGroupCallback callback);
  void AsyncAppendPhoto(const CallerLoop& caller, const UniqueID& collection_id,
                        const UniqueID& photo_id, const scoped_refptr<Protobuf::Photo>& photo,
                        const FilePath& local_file, WriteQueuedCallback callback);
  void AsyncUpdatePhoto(const scoped_refptr<Protobuf::Photo>& photo);
  void AsyncUpdateHeldPhoto(const scoped_refptr<Protobuf::Photo>& photo);
  void AsyncReplaceUploadPhoto(const scoped_refptr<Protobuf::Photo>& photo);
  // The write of what identified the file of |photo| (a photo waiting for
  // its upload) at its import; null when the record carries none.
  sql::Statement* NewUploadFileWrite(const UniqueID& photo_id, const Protobuf::Photo& photo);
  // Fills in what identified the file of |photo| from its stored row.
  void ReadUploadFile(const UniqueID& photo_id, Protobuf::Photo* photo);
  void AsyncRevertPhotoChange(const CallerLoop& caller,
                              const scoped_refptr<Protobuf::Photo>& change,
                              const scoped_refptr<Protobuf::Photo>& previous,
                              PhotoCallback callback);
  void AsyncSetPhotoThumbnail(const UniqueID& photo_id,
                              const scoped_refptr<base::RefCountedString>& data);
  void AsyncSetPhotoDisplay(const UniqueID& photo_id,
                            const scoped_refptr<base::RefCountedString>& data);
  void AsyncSetPhotoOriginal(const UniqueID& photo_id,
                             const scoped_refptr<base::RefCountedString>& data);
  void AsyncSetPhotoUploaded(const UniqueID& photo_id, int64 time);
  void AsyncDeleteUploadPhoto(const UniqueID& photo_id);

  // The last resort of the display and original reads: the local original
  // file named by the photo's row when it is still the photo, else null
  // bytes and the share path.
  void ReadLocalOriginal(const UniqueID& photo_id, scoped_refptr<base::RefCountedString>* bytes,
                         std::string* share_path);
  // The display copy ('D') or original ('O') the file repository holds for
  // the photo, once found sound (see core/cache/cached_copies.h); a copy that is
  // not is deleted, to be fetched again. Null when there is none.
  scoped_refptr<base::RefCountedString> ReadStoredCopy(char kind, const UniqueID& photo_id);
  // The photo's record to check its original by; null without one (or
  // without the database).
  scoped_refptr<Protobuf::Photo> RecordToCheck(const UniqueID& photo_id);
  // Whether a stored thumbnail is sound; one that is not has its row
  // deleted, to be fetched again.
  bool CheckStoredThumbnail(const UniqueID& photo_id, const base::RefCountedString& data);

  // The pending map that holds values of the type of |value|.
  PendingCollectionMap& PendingMapOf(const scoped_refptr<Protobuf::Collection>&) {
    return m_pendingCollections;
  }
  PendingPhotoMap& PendingMapOf(const scoped_refptr<Protobuf::Photo>&) { return m_pendingPhotos; }
  PendingThumbnailMap& PendingMapOf(const scoped_refptr<base::RefCountedString>&) {
    return m_pendingThumbnails;
  }
  PendingSharedListMap& PendingMapOf(const scoped_refptr<Protobuf::ShareToList>&) {
    return m_pendingSharedLists;
  }

  void OnFinal();
  struct FlushSignal;
  void FlushOnDB(std::unique_ptr<FlushSignal> signal);
  void ScheduleRun(int64 delay_ms);
  void OnScheduledRun();
  void OnImmediateRun();
  // Forgets the pending values of a write that committed or was dropped
  // (unless a later write replaced them), then deletes it.
  void RetireTask(DBTask* task);
  // The restored uploads |photo_ids| were stored: told once the upload list
  // has been read (before that, the list holds them).
  void TellRestoredUploads(const std::vector<UniqueID>& photo_ids);

  std::unique_ptr<PhotoDB> m_db;
  bool m_dbInitialized;
  // Written by a newer program: never used.
  bool m_dbUnusable = false;
  // The damage failures of the connection when it was opened.
  uint64 m_damageMark = 0;
  sql::MetaTable* m_metaTable;
  const int64 m_userId;
  FilePath m_userFolder;
  FilePath m_spareFolder;
  std::unique_ptr<FileRepository> m_repository;
  // The copies found sound since the cache was opened.
  CheckedCopies m_checkedCopies;
  std::deque<DBTask*> m_tasks;
  size_t m_queuedBytes = 0;
  // Operations that wait for the database, in order, with what they mean.
  std::deque<std::pair<base::OnceClosure, WriteMeaning> > m_held;
  base::RetryBackoff m_reopenBackoff;
  bool m_reopenArmed = false;
  // A write was refused: no timestamp is stored for the rest of this
  // manager's life (it could cover rows that were not).
  bool m_refusedWrites = false;
  NotKept m_notKept;
  // Files of kept writes read at the opening; removed once stored.
  std::vector<FilePath> m_keptFilesLoaded;
  // The newest save of kept writes read or written.
  uint64 m_keptGeneration = 0;
  // Queued uploads read from the file of kept writes and not stored yet,
  // by their write, with their photo ids.
  std::map<const DBTask*, UniqueID> m_restoredUploads;
  // An upload list was read from the database.
  bool m_uploadListRead = false;
  BusyHandler m_busyHandler;
  NoticeSink m_noticeSink;
  RestoredUploadsSink m_restoredUploadsSink;
  FileWriter m_fileWriter;
  SetAsideObserver m_setAsideObserver;
  // The user was told that the work of a file set aside waits for room.
  bool m_carryOverWaitTold = false;
  // The user was told that the cache cannot be written / that imports wait.
  bool m_cannotStoreTold = false;
  bool m_importsWaitTold = false;
  PendingCollectionMap m_pendingCollections;
  PendingPhotoMap m_pendingPhotos;
  PendingThumbnailMap m_pendingThumbnails;
  PendingSharedListMap m_pendingSharedLists;
  std::vector<scoped_refptr<Protobuf::Contact> > m_newContacts;
  // Timestamps queued and not yet committed: meta key -> (value, serial of
  // the write that carries it). A write forgets its entry when it commits
  // or is dropped, unless a later write replaced it.
  std::map<std::string, std::pair<int64, int64> > m_pendingTimestamps;
  int64 m_timestampSerial = 0;
  bool m_closed;
  // A delayed batch run is posted and has not run yet.
  bool m_runScheduled;
  // An immediate run (queue past 1000) is posted and has not run yet.
  bool m_immediateRunPosted;
  // Bodies posted to the DB thread run only while the manager exists; its
  // pointers are looked at on the DB thread only.
  base::WeakPtrFactory<CacheManager> m_weakFactory;

  DISALLOW_COPY_AND_ASSIGN(CacheManager);
};

}  // namespace cache

#endif  // CORE_CACHE_CACHE_MANAGER_H_
