#ifndef CORE_TRANSFER_PHOTO_EXPORT_JOB_H_
#define CORE_TRANSFER_PHOTO_EXPORT_JOB_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "base/retry_backoff.h"
#include "core/cache/cache_manager.h"
#include "core/net/network_retry.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/transfer_parts.h"

namespace Brindle {

class PhotoExporter;

// The state of one photo's export, as the task list hears it through
// EventNotification::NotifyExportStatus.
enum PhotoExportStatus {
  EXPORT_QUEUED = 0,       // a download task was made (the task list adds a row)
  EXPORT_WAITING = 1,      // the row goes back to its waiting look
  EXPORT_DOWNLOADING = 2,  // the photo's original is being fetched
  EXPORT_SAVED = 3,        // the photo is written (the row is removed)
  // The photo could not be exported; EventNotification::NotifyExportError
  // follows with the reason. Its row stays, so it is tried again after the
  // next log-in.
  EXPORT_FAILED = 4,
};

// Why a photo could not be exported: the error_code of its failed download
// task and of NotifyExportError.
enum ExportErrorCode {
  EXPORT_ERROR_NONE = 0,
  EXPORT_ERROR_DOWNLOAD = 1,     // its original could not be fetched
  EXPORT_ERROR_SAVE = 2,         // its file could not be written
  EXPORT_ERROR_DISK_FULL = 3,    // ... for the disk is full
  EXPORT_ERROR_READ_ONLY = 4,    // ... for the folder may not be written
  EXPORT_ERROR_FOLDER_GONE = 5,  // ... for the folder is no longer there
};

// Why a file could not be written, from the errno of what failed.
ExportErrorCode ExportErrorForWrite(int error);

// What an export job needs from the photo library: photo records and
// originals (the photo provider) and the album and download rows (the photo
// cache). Calls are made on the Exporter thread (and, for the download rows
// of a photo or file job, on the thread that asks for the export); answers
// must come back on the loop of the thread that asked. Each callback runs at
// most once; one never run is destroyed unrun.
class PhotoExportSource {
 public:
  // How a fetch of an original that brought no bytes ended.
  enum class FetchEnd {
    kAnswered,     // the service answered without them (or there are bytes)
    kNetworkDown,  // the transfer broke off or never started: no answer
    kServiceBusy,  // the service answered that it cannot now (busy)
  };

  using PhotoCallback = base::OnceCallback<void(scoped_refptr<Protobuf::PhotoList>)>;
  using OriginalCallback =
      base::OnceCallback<void(UniqueID, scoped_refptr<base::RefCountedString>, FetchEnd)>;

  // A pending fetch of an original. Destroying it does not cancel the fetch.
  class Fetch {
   public:
    virtual ~Fetch() {}
    // The original is not delivered after this.
    virtual void Cancel() = 0;
  };

  // The network priority of the export's fetches: the idle priority.
  static const int kExportPriority = 4;

  virtual ~PhotoExportSource() {}

  virtual void GetPhoto(const UniqueID& photo_id, PhotoCallback callback, int priority) = 0;
  virtual std::unique_ptr<Fetch> GetPhotoOriginal(const UniqueID& photo_id,
                                                  OriginalCallback callback, int priority) = 0;
  virtual void GetCollection(const UniqueID& collection_id,
                             cache::CacheManager::CollectionCallback callback) = 0;
  virtual void GetCollectionPhotoList(
      const UniqueID& collection_id, cache::CacheManager::CollectionPhotoListCallback callback) = 0;
  virtual void AppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks) = 0;
  virtual void DeleteDownloadPhoto(const UniqueID& task_id) = 0;
  // Blocking: stores the download rows appended so far now (the photo
  // cache's write queue holds them for a while), so that an export killed
  // from here on is found again at the next start. False when they could
  // not be stored now.
  virtual bool StoreDownloads() = 0;
};

// One export request: an album into a folder, photos into a folder, one
// photo into a file, or the download tasks read back from the cache after a
// log-in. Its photos become download tasks (rows in the photo cache); while
// it is the queue's working job it fetches them one by one, writes them and
// removes their rows. Everything runs on the Exporter thread, except the
// filling of a photo or file job, which happens on the requesting thread
// before the job is handed to the queue.
class PhotoExportJob : public base::RefCountedThreadSafe<PhotoExportJob> {
 public:
  typedef std::vector<scoped_refptr<Protobuf::Task> > TaskVector;

  // Tries of one photo's original whose bytes were not the photo: the
  // first and this many more, after pauses growing from 1 s to 60 s (about
  // five minutes in all). A fetch that failed for a passing reason (the
  // network, the service's errors) uses none: it is asked again at the
  // service's first good answer, or after the pause, for as long as that
  // lasts.
  static const int32 kMaxFetchRetries = 10;

  // An album exported into |folder| (a sub-folder named after the album).
  PhotoExportJob(PhotoExporter* exporter, const TransferParts& parts, const UniqueID& collection_id,
                 const FilePath& folder);
  // Photos exported into the folder |path|, or one photo into the file |path|.
  PhotoExportJob(PhotoExporter* exporter, const TransferParts& parts, const FilePath& path,
                 bool to_file);
  // The job of the tasks read back after a log-in; every task carries its
  // own target.
  PhotoExportJob(PhotoExporter* exporter, const TransferParts& parts);

  // Album jobs: asks the cache for the album and its photo list.
  void LoadAlbum();
  void OnAlbum(const scoped_refptr<Protobuf::Collection>& album);
  void OnAlbumPhotoList(const UniqueID& album_id, const scoped_refptr<Protobuf::IdList>& photo_ids);

  // Makes one download task per photo id, announces each (EXPORT_QUEUED) and
  // records them all in the cache.
  void SetPhotos(const scoped_refptr<Protobuf::IdList>& photo_ids);
  // Takes copies of the tasks, each waiting: |read_back| from the cache
  // after a log-in (see rebuilt()), or failed ones of this run tried again.
  void SetTasks(const scoped_refptr<Protobuf::TaskList>& tasks, bool read_back = true);

  // Stores the job's download rows now, unless they are stored already
  // (blocking: see PhotoExportSource::StoreDownloads). Done when the job
  // joins the queue, when its album's photos are known and, while that
  // failed, before each photo is written: the export is on the disk
  // before the first of its photos is.
  void StoreRows();
  bool rows_stored() const { return m_rowsStored; }

  // Starts (or resumes) with the first task not yet saved; the photos that
  // could not be exported are tried again.
  void Start();
  // Stops; a pending original is not delivered, nothing more is written.
  void Stop();
  // While it works: the photos that could not be exported are tried again
  // after the ones waiting, and a photo waiting for its next try is asked
  // for now.
  void RetryFailed();

  void ExportCurrentPhoto();
  void OnPhoto(scoped_refptr<Protobuf::PhotoList> photos);
  void OnPhotoOriginal(UniqueID photo_id, scoped_refptr<base::RefCountedString> original,
                       PhotoExportSource::FetchEnd end);
  void SavePhoto(UniqueID photo_id);  // by value: the current id moves on while it runs

  // Drops the task |task_id|; true when this job held it.
  bool CancelTask(const UniqueID& task_id);

  const UniqueID& collection_id() const { return m_collectionID; }
  int32 task_count() const { return static_cast<int32>(m_tasks.size()); }
  int32 saved_count() const { return m_savedCount; }
  const TaskVector& tasks() const { return m_tasks; }
  const FilePath& path() const { return m_path; }
  const std::wstring& album_folder_name() const { return m_albumFolderName; }
  bool to_file() const { return m_toFile; }
  bool started() const { return m_started; }
  bool stopped() const { return m_stopped; }
  bool loaded() const { return m_loaded; }
  // Made of task rows read back after a log-in: a photo may have been
  // written already, and a chosen folder that is gone is not made again.
  bool rebuilt() const { return m_rebuilt; }
  size_t current_index() const { return m_current; }
  const UniqueID& current_photo_id() const { return m_currentPhotoID; }
  // The current photo's original waits for its next try.
  bool waiting_for_retry() const { return m_retryWait != nullptr; }
  int32 fetch_retries() const { return m_fetchRetries; }

 private:
  friend class base::RefCountedThreadSafe<PhotoExportJob>;
  // The callbacks of one fetch; they hold the job and answer only while
  // their fetch is the current one.
  PhotoExportSource::PhotoCallback PhotoReply(int64 serial);
  PhotoExportSource::OriginalCallback OriginalReply(int64 serial);

  ~PhotoExportJob();

  // Positions m_current at the next task to export, from |from| on, then
  // from the first (a photo tried again lies behind); false when none is
  // left.
  bool FindNextTask(size_t from);
  // Whether a task still waits to be exported (or is being exported).
  bool HasTaskLeft() const;
  // Sets the failed tasks waiting again, told as such.
  void ResetFailedTasks();
  // Saves the current photo once its record and original are both here.
  void SaveWhenComplete();
  // The current original did not come for a passing reason (the network,
  // the service's errors): it is asked again after the pause, or at the
  // service's first good answer after it was found unreachable, however
  // long that takes, using no try. False for an answer without it.
  bool RetryFetchLater(PhotoExportSource::FetchEnd end);
  // The current original came unlike its record: it is asked again after
  // the pause while tries are left (see kMaxFetchRetries). False when it is
  // not.
  bool RetryMismatchLater();
  // Asks again for the current original after |delay_ms|, or, with
  // |wake_on_answer|, a little after the service's next answer if that comes
  // first.
  void WaitToRefetch(int64 delay_ms, bool wake_on_answer);
  // The wait |wait| has ended: the original is asked again unless the wait
  // was dropped meanwhile.
  void OnRefetchDue(const std::weak_ptr<int>& wait);
  void CancelRefetch();
  void RefetchOriginal();
  // Starts the fetch of the current original (the record stays).
  void FetchOriginal();
  // Tells the GUI whether the export waits for the network or the service,
  // and which.
  void SetWaitingForRetry(bool waiting);

  // Where the photo of |task| goes, and writes it there. EXPORT_ERROR_NONE
  // when it is there (also when it was there already).
  ExportErrorCode WritePhoto(const Protobuf::Task& task,
                             const scoped_refptr<Protobuf::Photo>& photo,
                             const scoped_refptr<base::RefCountedString>& original);
  // Makes sure the folder |folder| of |task| is there, making the album's
  // own folder (or, for a request of this run, the chosen folder) when its
  // parent is; never a missing parent: a drive not mounted leaves its mount
  // point, which is not written into.
  ExportErrorCode EnsureFolder(const Protobuf::Task& task, const FilePath& folder);
  void NotifyStatus(const char* function, const Protobuf::Task& task, PhotoExportStatus status);
  // Marks |task| failed with |code| and tells the GUI.
  void FailTask(Protobuf::Task* task, ExportErrorCode code);
  void FinishJob();

  PhotoExporter* m_exporter;
  PhotoExportSource* m_source;
  // Where the GUI hears of the job's photos.
  EventNotification* m_hub;

  FilePath m_path;
  std::wstring m_albumFolderName;
  UniqueID m_collectionID;
  TaskVector m_tasks;
  size_t m_current = 0;
  int32 m_savedCount = 0;
  UniqueID m_currentPhotoID = UniqueID::Null();
  // Counts the fetches started; a reply of an older fetch is dropped.
  int64 m_fetchSerial = 0;
  scoped_refptr<Protobuf::Photo> m_photo;
  scoped_refptr<base::RefCountedString> m_photoOriginal;
  std::unique_ptr<PhotoExportSource::Fetch> m_originalFetch;
  // The current photo's pauses between tries, its waiting try (dropped
  // with it), the tries it used, and the service's answers counted when
  // its last two tries began.
  base::RetryBackoff m_backoff;
  std::shared_ptr<int> m_retryWait;
  int32 m_fetchRetries = 0;
  uint64 m_answersAtTry = 0;
  uint64 m_answersAtTryBefore = 0;
  bool m_waitingForRetry = false;
  // The waits through a cut network or the service's errors (they use no
  // try), and what the GUI was last told the export waits for.
  NetworkRetry m_troubleRetry;
  WaitReason m_toldReason = WaitReason::kNone;
  bool m_toFile = false;
  bool m_stopped = false;
  bool m_started = false;
  bool m_loaded = false;
  bool m_rebuilt = false;
  // The job's download rows are on the disk (see StoreRows).
  bool m_rowsStored = false;
  // Rebuilt jobs: the folders whose left-over half-written files are gone.
  std::set<std::string> m_cleanedFolders;

  DISALLOW_COPY_AND_ASSIGN(PhotoExportJob);
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_PHOTO_EXPORT_JOB_H_
