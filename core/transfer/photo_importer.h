#ifndef CORE_TRANSFER_PHOTO_IMPORTER_H_
#define CORE_TRANSFER_PHOTO_IMPORTER_H_

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/file_path.h"
#include "base/lock.h"
#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/net/network_retry.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/collection_importer.h"
#include "core/transfer/photo_import_job.h"
#include "core/transfer/transfer_parts.h"

class BrindleThread;

namespace Brindle {
class ImportPool;
}

namespace base {
class WaitableEvent;
}

namespace Brindle {

// What the imports since the import list was last empty did; handed to the
// GUI through the event hub.
class ImportReport : public base::RefCountedThreadSafe<ImportReport> {
 public:
  ImportReport() : m_requestCount(0), m_importedCount(0), m_failedCount(0) {}

  void AddError(const FilePath& path, int32 code) {
    m_failures.push_back(std::make_pair(path.ToWStringHack(), code));
    ++m_failedCount;
  }

  int32 m_requestCount;
  int32 m_importedCount;
  int32 m_failedCount;
  std::vector<std::pair<std::wstring, int32> > m_failures;

 private:
  friend class base::RefCountedThreadSafe<ImportReport>;
  ~ImportReport() {}
};

struct UploadJobInformation {
  UniqueID collectionID;
  int32 total;
  int32 remaining;
  base::Time startTime;
};

// One entry per queued job, then one per failed job.
class UploadInformation : public base::RefCountedThreadSafe<UploadInformation> {
 public:
  UploadInformation() {}
  std::vector<UploadJobInformation> m_jobs;

 private:
  friend class base::RefCountedThreadSafe<UploadInformation>;
  ~UploadInformation() {}
};

// The import and upload queue. Queue state lives on the Worker thread; the
// per-file import work runs on a small pool, a few files at a time, and is
// committed (cache rows, notices) on the Worker in the order the files were
// given; file re-reads for the upload run on idle pool threads or else the
// Importer thread, several photos at a time within the load-ahead rule
// below, while the head is sent; the GUI
// hears of every step through the event hub on the UI thread.
class PhotoImporter : public PhotoImportJob::Host,
                      public PhotoUploadJob::Host,
                      public CollectionImporter::Host {
 public:
  using TaskListCallback = base::OnceCallback<void(const scoped_refptr<Protobuf::TaskList>&, bool)>;
  using UploadInformationCallback =
      base::OnceCallback<void(const scoped_refptr<UploadInformation>&)>;

  // The load-ahead rule. Jobs are started (loaded, then sent) in queue
  // order, the head first, while all three bounds hold:
  //  - at most kMaxActiveJobs started (loading, loaded or sending);
  //  - at most LoadingSlots() of them loading at a time, each on a thread
  //    of its own (an idle pool thread, else the Importer);
  //  - at most kMaxBytesAhead held by the started jobs: a loaded job its
  //    enciphered bytes, a loading one twice its file (the plain bytes and
  //    their cipher), its file's size as imported or, where that is not
  //    known (an upload restored from the cache) until its record is read,
  //    kAssumedFileBytes.
  // The head always starts, whatever it holds: the upload's photos hold at
  // most kMaxBytesAhead, or one photo's bytes when that alone is more.
  // For a camera's photos (a few MB each) the bytes bound the photos ahead,
  // not the count: a loading takes several times as long as the sending of
  // a photo, and its time varies with the machine's load, so the photos
  // loaded ahead must cover many sends, or the head waits for its loading
  // between photos.
  static const int32 kMaxActiveJobs = 12;
  static constexpr int64 kMaxBytesAhead = 64 * 1024 * 1024;
  static constexpr int64 kAssumedFileBytes = 8 * 1024 * 1024;
  // Jobs loading at a time: as many as the import pool has threads, and at
  // least 2.
  int32 LoadingSlots();
  // Tests: the |loading| slots (0 or less: the rule above) and the bytes
  // ahead (0 or less: kMaxBytesAhead) used from now on.
  static void SetLoadAheadForTesting(int32 loading, int64 bytes);
  // Tests: the jobs started at most (0 or less: kMaxActiveJobs) from now on.
  static void SetActiveJobsForTesting(int32 count);
  // Delay of the queue's start after a restore. A failed collection
  // creation waits the growing pauses of its NetworkRetry instead.
  static const int64 kRestartDelayMs = 10000;
  // Tests: the delay used instead of kRestartDelayMs (negative: the default).
  static void SetRestartDelayForTesting(int64 delay_ms);
  // Tests and benchmarks: the files whose import work runs at a time (1: one
  // after the other; 0 or less: as many as the pool has threads). A pool
  // made while it is set has at least that many threads.
  static void SetImportThreadsForTesting(int threads);
  // Tests: the import pool stops but stays, as when a shut-down stops it
  // while the queue still hands it files: it refuses all work from now on.
  // Any thread but a pool thread.
  void StopImportPoolForTesting();

  // The |parts| outlive the importer; its jobs and collection importers
  // get them too.
  explicit PhotoImporter(const TransferParts& parts);
  ~PhotoImporter() override;

  static PhotoImporter* GetInstance();

  // --- Public operations (any thread; the work runs on the Worker) ---
  void AppendPhoto(const UniqueID& collection,
                   const scoped_refptr<base::RefCountedData<std::vector<FilePath> > >& files);
  void GetAllUploadTasks(TaskListCallback callback);
  void GetUploadInformation(UploadInformationCallback callback);
  bool GetHasImportPhotos();
  void CancelImportCollection(const UniqueID& collection);
  void CancelPhoto(const UniqueID& collection, const UniqueID& photo);
  void RetryUploadPhoto(const UniqueID& collection, const UniqueID& photo);
  void Pause();
  void Continue();
  // Worker thread, at log-in: rebuilds the queue from the cache.
  void LoadUploadList();
  // Any thread: the cache stored uploads kept from the last run after the
  // queue was rebuilt (|photos|, their ids): the upload list is read again
  // and those the queue does not hold yet go at once.
  void AddRestoredUploads(const std::vector<UniqueID>& photos);
  // At shut-down or log-out, before the Worker thread stops.
  void Final();
  // At shut-down after Final: stops and deletes the Importer thread.
  void ShutdownThread();
  // Worker thread.
  bool IsNotUploaded(const UniqueID& id) const;

  // --- Worker-thread halves and internals ---
  void EnsureThread();
  void EnsureImportReport();
  void AsynAppendPhoto(const UniqueID& collection, const std::vector<FilePath>& files);
  void AsynGetAllUploadTasks(const CallerLoop& caller, TaskListCallback callback);
  void AsynGetUploadInformation(const CallerLoop& caller, UploadInformationCallback callback);
  void AsynGetHasImportPhotos(base::WaitableEvent* event, bool* result);
  void AsynCancelImportCollection(const UniqueID& collection);
  void AsynCancelPhoto(const UniqueID& collection, const UniqueID& photo);
  void AsynRetryUploadPhoto(const UniqueID& collection, const UniqueID& photo);
  void AsynPause();
  void AsynContinue();
  void AsynFinal(base::WaitableEvent* event);
  void OnGetUploadList(const scoped_refptr<Protobuf::TaskList>& tasks, bool ok);
  void LoadUploadStatus(const scoped_refptr<Protobuf::TaskList>& tasks);
  void AsynAddRestoredUploads(const std::vector<UniqueID>& photos);
  void OnRestoredUploadList(const scoped_refptr<Protobuf::TaskList>& tasks,
                            const std::set<UniqueID>& restored);
  void StartQueue();
  void StartJobLoad(PhotoImportJob* job);
  // Starts loading the first jobs after the started ones, in queue order,
  // while a loading slot and a place among the started are free.
  void LoadNextAhead();

  // --- PhotoImportJob::Host, PhotoUploadJob::Host and CollectionImporter::Host ---
  void AddNotUploadedId(const UniqueID& id) override;
  void RemoveNotUploadedId(const UniqueID& id) override;
  UniqueID GetFaceCandidate(const UniqueID& collection) override;
  void OnImportPhoto(const UniqueID& collection,
                     const scoped_refptr<Protobuf::Photo>& photo) override;
  void OnPhotoImportError(const FilePath& path, int32 code) override;
  void OnImportAlbum(const scoped_refptr<Protobuf::Collection>& collection) override;
  void OnImportEvent(const scoped_refptr<Protobuf::Collection>& collection) override;
  void OnPhotoUploading(const UniqueID& photo) override;
  void OnPhotoUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) override;
  void OnPhotoUploadError(const UniqueID& photo, const FilePath& path, int32 code) override;
  void OnUploadPhoto(const UniqueID& collection, const UniqueID& photo) override;
  void OnUploadWaiting(PhotoUploadJob* upload, bool waiting) override;
  bool PostLoadWork(base::OnceClosure work) override;
  void OnImportCompleted(PhotoImportJob* job) override;
  void OnUploadJobInitDone(PhotoUploadJob* upload) override;
  void OnUploadJobInitDropped(PhotoUploadJob* upload) override;
  void OnUploadJobFinished(PhotoUploadJob* upload) override;
  void OnCollectionComplected(const UniqueID& collection,
                              const scoped_refptr<Protobuf::Collection>& message,
                              bool created) override;
  void OnUploadError(bool refused) override;
  void OnCollectionNotSettled(const UniqueID& collection, bool refused) override;

  // Worker-thread state, for tests.
  size_t import_job_count() const { return m_importJobs.size(); }
  // Import work handed to the pool whose result is not back yet.
  int32 import_work_count() const { return m_importWork; }
  size_t upload_job_count() const { return m_uploadJobs.size(); }
  size_t failed_job_count() const { return m_failedJobs.size(); }
  // The jobs started (loading, loaded or sending): the front of the list.
  int32 active_count() const { return CountStarted(false); }
  bool loading() const { return loading_count() > 0; }
  // Started jobs whose loading has not ended yet: at most LoadingSlots(),
  // but for a head that has to load again while every slot is taken.
  int32 loading_count() const { return CountStarted(true); }
  bool running() const { return m_running; }
  bool started() const { return m_started; }
  // The job sending waits to try its requests again, or the queue waits to
  // ask for an album again.
  bool waiting_for_retry() const { return m_waitingJob != nullptr || !m_albumWaits.empty(); }
  // Whether the photos of |collection| are set aside while the service is
  // asked again for their album.
  bool album_waits(const UniqueID& collection) const { return m_albumWaits.count(collection) > 0; }
  // The job that sends next: the first one whose album does not wait.
  PhotoImportJob* Head() const;
  const std::list<scoped_refptr<PhotoImportJob> >& upload_jobs() const { return m_uploadJobs; }
  const std::list<scoped_refptr<PhotoImportJob> >& failed_jobs() const { return m_failedJobs; }
  const std::set<UniqueID>& not_uploaded_ids() const { return m_notUploadedIds; }

 private:
  typedef std::list<scoped_refptr<PhotoImportJob> > JobList;

  // Reads the ids of the albums that exist only here into the ids not
  // uploaded.
  void ReadUploadCollections();
  // Queues an upload job for each of |tasks|, in order.
  void AppendUploadJobs(const Protobuf::TaskList& tasks);
  // Whether a job of the queue (importing, queued or failed) is |photo|'s.
  bool HoldsJobOf(const UniqueID& photo) const;

  // Commits the files at the head whose import work is done, in the order
  // they were given, then hands more files to the pool.
  void StartNextImport();
  // The job of the upload queue whose upload is |upload|; the end when it
  // left the queue.
  JobList::iterator FindUpload(const PhotoUploadJob* upload);
  // The head's import was committed: it joins the upload queue.
  void OnHeadImported(PhotoImportJob* job);
  // Files whose import work may run at a time.
  int32 ImportLimit();
  // Hands |work| to the pool; false once the pool has stopped.
  bool PostImportWork(base::OnceClosure work);
  // Keeps the started jobs the front of the list (the jobs whose album
  // waits left out) after jobs left it: one started out of turn is started
  // no more.
  void RecountFromHead();
  // The first job not started whose album does not wait, or the end.
  JobList::iterator FirstUnstarted();
  // The started jobs, or those of them still loading.
  int32 CountStarted(bool loading_only) const;
  // The bytes |job| holds, or will hold once it loads, by the load-ahead
  // rule.
  static int64 BytesHeld(const PhotoImportJob* job);
  // What the started jobs hold by that rule.
  int64 BytesStarted() const;
  // Whether the load-ahead rule lets |next| start now.
  bool MayStart(const PhotoImportJob* next);
  // Whether |job|'s album waits: the job is set aside.
  bool SetAside(const PhotoImportJob* job) const { return album_waits(job->CollectionID()); }
  // The head changed (it went, or stepped aside): the next one goes, and the
  // next ones load.
  void GoOn();
  // Tells the GUI when waiting_for_retry() changed from |before|, and what
  // the queue waits for when that changed.
  void TellWaiting(bool before);
  // What the queue waits for: the waiting job's trouble, else an album's.
  WaitReason QueueWaitReason() const;
  // The service is asked again for the album of a wait.
  void AskForAlbumAgain(const UniqueID& collection);
  // Nothing waits for |collection| any more: its photos wait their turn
  // again, right behind the photos on their way.
  void EndAlbumWait(const UniqueID& collection);
  // No album waits any more (a pause, nothing queued).
  void EndAlbumWaits();
  // Tells the GUI that the photos queued for |collection| wait for the
  // service to make it (|refused|), or wait their turn again.
  void TellAlbumRefused(UniqueID collection, bool refused);

  const TransferParts m_parts;
  JobList m_importJobs;
  JobList m_uploadJobs;
  JobList m_failedJobs;
  scoped_refptr<ImportReport> m_importReport;
  // Worker thread only, like the job lists.
  std::set<UniqueID> m_notUploadedIds;
  // Created on first use from the UI or the Worker thread: guarded.
  base::Lock m_threadLock;
  BrindleThread* m_thread;
  // The threads of the per-file import work; made at the first import.
  std::unique_ptr<ImportPool> m_pool;  // Guarded by m_threadLock.
  int32 m_poolSize;                    // Guarded by m_threadLock.
  bool m_running;
  bool m_started;
  // Final ran: nothing is queued any more.
  bool m_final = false;
  // Import work on the pool (also of a job cancelled meanwhile), until its
  // result arrives.
  int32 m_importWork;
  // The upload that waits to try its requests again (asked what it waits
  // for while it waits).
  PhotoUploadJob* m_waitingJob;
  // What the GUI was last told the queue waits for.
  WaitReason m_toldReason = WaitReason::kNone;
  // An album the service did not settle (it refused, or the request was cut
  // off). Its photos are set aside, unloaded, and the queue goes on with the
  // others; the service is asked again after growing pauses (at once when
  // the network comes back after a cut), by the importer that asked first.
  struct AlbumWait {
    scoped_refptr<CollectionImporter> importer;
    std::unique_ptr<NetworkRetry> retry;
    // Its photos were told that the service refuses the album.
    bool refused_told = false;
  };
  std::map<UniqueID, AlbumWait> m_albumWaits;

  DISALLOW_COPY_AND_ASSIGN(PhotoImporter);
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_PHOTO_IMPORTER_H_
