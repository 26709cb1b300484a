#ifndef CORE_TRANSFER_PHOTO_EXPORTER_H_
#define CORE_TRANSFER_PHOTO_EXPORTER_H_

#include <list>
#include <memory>
#include <vector>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/file_path.h"
#include "base/lock.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/photo_export_job.h"

class BrindleThread;
namespace base {
class WaitableEvent;
}

namespace Brindle {

// One job of the export queue as the GUI sees it.
struct ExportJobInformation {
  // The album of an album export; unset for photo exports and for the job
  // rebuilt after log-in.
  UniqueID collectionID;
  // Download tasks the job holds.
  int32 total = 0;
  // |total| minus the photos the job has saved so far.
  int32 remaining = 0;
};

// A snapshot of the export queue, one entry per job in queue order.
class ExportInformation : public base::RefCountedThreadSafe<ExportInformation> {
 public:
  ExportInformation() {}
  std::vector<ExportJobInformation> jobs;

 private:
  friend class base::RefCountedThreadSafe<ExportInformation>;
  ~ExportInformation() {}
  DISALLOW_COPY_AND_ASSIGN(ExportInformation);
};

// The export (download) queue. Requests become export jobs that wait in one
// queue; only the head works, and when it ends the next one starts. All
// queue work runs on the Exporter thread, made the first time it is needed.
// The queue can be paused and continued and single photos cancelled;
// unfinished exports are read back from the photo cache after a log-in.
//
// Public operations are called on the UI thread unless noted; the answers
// of the queries come back on the caller's loop.
class PhotoExporter {
 public:
  using ExportInformationCallback = base::OnceCallback<void(scoped_refptr<ExportInformation>)>;
  using ExportTasksCallback = base::OnceCallback<void(scoped_refptr<Protobuf::TaskList>, bool)>;

  // How long restored exports wait after log-in before they start.
  static const int64 kRestoreStartDelayMs = 10000;

  // An exporter whose jobs fetch and record through the parts' export
  // source and tell the parts' hub (the parts outlive the exporter).
  explicit PhotoExporter(const TransferParts& parts);
  ~PhotoExporter();

  static PhotoExporter* GetInstance();

  void ExportAlbum(const UniqueID& album_id, const FilePath& folder);
  void ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photo_ids,
                            const FilePath& folder);
  void ExportPhotoToFile(const UniqueID& photo_id, const FilePath& file);
  // |task_id| is the id of a download task (Protobuf::Task id).
  void CancelExportPhoto(const UniqueID& task_id);
  void Pause();
  // Runs the queue; what could not be exported is tried again, also when
  // it runs already.
  void Continue();

  // Per-job counts. Answered at once with an empty snapshot while there is
  // no Exporter thread (and none is made for it).
  void GetExportInformation(ExportInformationCallback callback);
  // Every unfinished download task of every job, then those that failed
  // in finished jobs, and whether the queue is running.
  void GetAllExportTasks(ExportTasksCallback callback);
  // Blocking (any thread): whether any export job is queued.
  bool GetHasExportPhotos();

  // The cached download tasks after log-in (on the thread that asked).
  void OnGetDownloadList(scoped_refptr<Protobuf::TaskList> tasks);

  // UI thread, at shut-down or log-out: stops and drops every job (their
  // cached rows stay).
  void Final();
  // UI thread, at shut-down: stops (running what is queued) and deletes the
  // Exporter thread when there is one.
  void ShutdownThread();

  // Exporter thread: the head job has no more photos.
  void OnExportJobFinished(PhotoExportJob* job);

  // Whether the Exporter thread exists.
  bool HasThread();
  // Starts restored jobs now instead of after kRestoreStartDelayMs.
  void StartLoadedJobsForTesting();

 private:
  void EnsureThread();

  // Exporter thread.
  void AsyncAddJob(scoped_refptr<PhotoExportJob> job);
  void AsyncCancelExportPhoto(UniqueID task_id);
  void AsyncPause();
  void AsyncContinue();
  void AsyncGetExportInformation(const CallerLoop& caller, ExportInformationCallback callback);
  void AsyncGetAllExportTasks(const CallerLoop& caller, ExportTasksCallback callback);
  void AsyncGetHasExportPhotos(base::WaitableEvent* event, bool* result);
  void AsyncLoadDownloadList(scoped_refptr<Protobuf::TaskList> tasks);
  void AsyncStartLoadedJobs();
  void AsyncFinal();
  void StopAllJobs();
  // The tasks finished jobs could not export, queued again as one job.
  void RequeueFailedTasks();

  const TransferParts m_parts;

  // Guards m_thread: the thread may be made from the UI and Worker threads.
  base::Lock m_threadLock;
  BrindleThread* m_thread;

  // Exporter thread only.
  std::list<scoped_refptr<PhotoExportJob> > m_exportJobs;
  // Tasks of finished jobs that could not be exported, so the task list
  // keeps showing them until they are cancelled (their rows stay in the
  // cache and are tried again after the next log-in).
  std::vector<scoped_refptr<Protobuf::Task> > m_failedTasks;
  bool m_running;
  bool m_jobStarted;

  DISALLOW_COPY_AND_ASSIGN(PhotoExporter);
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_PHOTO_EXPORTER_H_
