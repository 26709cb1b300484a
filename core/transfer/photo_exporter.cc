/*
 * Keeps a queue of export jobs and works through it one job at a time on the Exporter thread.
 * Requests come in on other threads and are posted there as Async steps. Until that thread has
 * ended, only it touches the queue, the failed tasks, m_running and m_jobStarted, so these need no
 * lock; m_thread has m_threadLock. The front job is the working one: when it ends it calls
 * OnExportJobFinished, which removes it, keeps its failed tasks and starts the next. Pause stops
 * the jobs but leaves them queued, and Continue starts the front one again and requeues the failed
 * tasks.
 */
#include "core/transfer/photo_exporter.h"

#include <memory>
#include <utility>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/instance_slot.h"

namespace Brindle {

namespace {

tracked_objects::Location Here(const char* function) {
  return tracked_objects::Location(function, "PhotoExporter", 0);
}

// Signals an event when destroyed: a waiter is woken whether the step ran
// or was dropped unrun.
class SignalOnDestroy {
 public:
  explicit SignalOnDestroy(base::WaitableEvent* event) : m_event(event) {}
  ~SignalOnDestroy() { m_event->Signal(); }

 private:
  // Not owned: the event must outlive the last holder of this object.
  base::WaitableEvent* m_event;
  DISALLOW_COPY_AND_ASSIGN(SignalOnDestroy);
};

// Whether an answer can go back: it needs the callback and the loop that
// asked. A callback that cannot be answered goes unrun.
bool CanAnswer(bool ownerThread, bool callback) {
  CHECK(callback);
  CHECK(ownerThread);
  return callback && ownerThread;
}

}  // namespace

PhotoExporter::PhotoExporter(const TransferParts& parts)
    : m_parts(parts), m_thread(nullptr), m_running(true), m_jobStarted(false) {}

PhotoExporter::~PhotoExporter() {
  // Posted steps hold a bare |this|, so the thread must end before any member goes away.
  ShutdownThread();
  // The thread has ended: nothing else touches the queue now.
  m_exportJobs.clear();
  m_failedTasks.clear();
}

// --- Public operations -------------------------------------------------------

void PhotoExporter::ExportAlbum(const UniqueID& album_id, const FilePath& folder) {
  EnsureThread();
  scoped_refptr<PhotoExportJob> job(new PhotoExportJob(this, m_parts, album_id, folder));
  // The album is asked for on the Exporter thread because the cache answers on the loop that
  // asked. The job usually joins the queue in the second step before its photos are known.
  BrindleThread::PostTask(BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::ExportAlbum"),
                          [job] { job->LoadAlbum(); });
  BrindleThread::PostTask(BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::ExportAlbum"),
                          [this, job] { AsyncAddJob(job); });
}

void PhotoExporter::ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photo_ids,
                                         const FilePath& folder) {
  EnsureThread();
  // SetPhotos runs on the requesting thread, so the download tasks are made and announced before
  // this method returns, even when the queue is paused.
  scoped_refptr<PhotoExportJob> job(new PhotoExportJob(this, m_parts, folder, false));
  // No other thread sees the job before it is posted.
  job->SetPhotos(photo_ids);
  BrindleThread::PostTask(BrindleThread::EXPORTER,
                          Here("Brindle::PhotoExporter::ExportPhotosToFolder"),
                          [this, job] { AsyncAddJob(job); });
}

void PhotoExporter::ExportPhotoToFile(const UniqueID& photo_id, const FilePath& file) {
  EnsureThread();
  scoped_refptr<PhotoExportJob> job(new PhotoExportJob(this, m_parts, file, true));
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(photo_id.ToBytes());
  job->SetPhotos(ids);
  BrindleThread::PostTask(BrindleThread::EXPORTER,
                          Here("Brindle::PhotoExporter::ExportPhotoToFile"),
                          [this, job] { AsyncAddJob(job); });
}

void PhotoExporter::CancelExportPhoto(const UniqueID& task_id) {
  EnsureThread();
  BrindleThread::PostTask(BrindleThread::EXPORTER,
                          Here("Brindle::PhotoExporter::CancelExportPhoto"),
                          [this, task_id] { AsyncCancelExportPhoto(task_id); });
}

void PhotoExporter::Pause() {
  EnsureThread();
  BrindleThread::PostTask(BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::Pause"),
                          [this] { AsyncPause(); });
}

void PhotoExporter::Continue() {
  EnsureThread();
  BrindleThread::PostTask(BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::Continue"),
                          [this] { AsyncContinue(); });
}

// Without a thread the callback runs before this method returns; otherwise the answer comes later,
// on the caller's loop.
void PhotoExporter::GetExportInformation(ExportInformationCallback callback) {
  if (!CHECKED(callback)) return;
  if (!HasThread()) {
    // Nothing was ever queued: answer here rather than make a thread for it.
    std::move(callback).Run(scoped_refptr<ExportInformation>(new ExportInformation));
    return;
  }
  // CallerLoop::Current() is evaluated here, while the closure is being made, and so names the
  // asking thread; inside the step it would name the Exporter thread.
  BrindleThread::PostTask(
      BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::GetExportInformation"),
      [this, caller = CallerLoop::Current(), callback = std::move(callback)]() mutable {
        AsyncGetExportInformation(caller, std::move(callback));
      });
}

void PhotoExporter::GetAllExportTasks(ExportTasksCallback callback) {
  EnsureThread();
  BrindleThread::PostTask(
      BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::GetAllExportTasks"),
      [this, caller = CallerLoop::Current(), callback = std::move(callback)]() mutable {
        AsyncGetAllExportTasks(caller, std::move(callback));
      });
}

bool PhotoExporter::GetHasExportPhotos() {
  EnsureThread();
  BrindleThread::ID current;
  if (BrindleThread::GetCurrentThreadIdentifier(&current) && current == BrindleThread::EXPORTER)
    return !m_exportJobs.empty();  // Waiting for ourselves would never end.
  base::WaitableEvent event(true, false);
  bool result = false;
  {
    // The closure shares |signal|, and the local reference ends with this block. The closure's
    // copy is then the last one, so the event is signalled once the step has run or been dropped.
    // Were the local still alive during Wait, the event would not be signalled. |result| may be
    // captured by reference because this frame waits that long.
    auto signal = std::make_shared<SignalOnDestroy>(&event);
    BrindleThread::PostTask(BrindleThread::EXPORTER,
                            Here("Brindle::PhotoExporter::GetHasExportPhotos"),
                            [this, signal, &result] { AsyncGetHasExportPhotos(nullptr, &result); });
  }
  event.Wait();
  return result;
}

void PhotoExporter::OnGetDownloadList(scoped_refptr<Protobuf::TaskList> tasks) {
  if (!tasks || tasks->tasks_size() == 0) return;
  EnsureThread();
  BrindleThread::PostTask(BrindleThread::EXPORTER,
                          Here("Brindle::PhotoExporter::OnGetDownloadList"),
                          [this, tasks] { AsyncLoadDownloadList(tasks); });
}

void PhotoExporter::Final() {
  if (!HasThread()) return;
  BrindleThread::PostTask(BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::Final"),
                          [this] { AsyncFinal(); });
}

void PhotoExporter::ShutdownThread() {
  // The pointer is taken out under the lock, but the thread is deleted outside it: a step still
  // running there may need m_threadLock, and both sides would then wait for each other. A second
  // call finds null and deletes nothing.
  BrindleThread* thread;
  {
    base::AutoLock lock(m_threadLock);
    thread = m_thread;
    m_thread = nullptr;
  }
  delete thread;  // Runs what is posted, then ends the thread.
}

bool PhotoExporter::HasThread() {
  base::AutoLock lock(m_threadLock);
  return m_thread != nullptr;
}

void PhotoExporter::StartLoadedJobsForTesting() {
  BrindleThread::PostTask(BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::StartLoadedJobs"),
                          [this] { AsyncStartLoadedJobs(); });
}

// The lock covers both the check and the creation, so two threads asking at once do not make two
// Exporter threads. After ShutdownThread the next request makes a new one.
void PhotoExporter::EnsureThread() {
  base::AutoLock lock(m_threadLock);
  if (m_thread) return;
  BrindleThread* thread = new BrindleThread(BrindleThread::EXPORTER);
  if (!thread->Start()) LOG(ERROR) << "The Exporter thread could not be started";
  m_thread = thread;
}

// --- Exporter thread -----------------------------------------------------------

void PhotoExporter::AsyncAddJob(scoped_refptr<PhotoExportJob> job) {
  // Whether it starts now or waits its turn, the request is on the disk
  // from here on.
  job->StoreRows();
  // The job must be in the queue before Start, since OnExportJobFinished expects it at the front.
  // Behind another job it only waits: with one read-back job still in its start delay the size
  // becomes 2, and nothing starts here.
  m_exportJobs.push_back(job);
  if (m_running && m_exportJobs.size() == 1) {
    // Set first: a job with nothing to do finishes inside Start.
    m_jobStarted = true;
    job->Start();
  }
}

void PhotoExporter::AsyncCancelExportPhoto(UniqueID task_id) {
  // A copy: a job that ends while cancelling leaves the queue.
  std::vector<scoped_refptr<PhotoExportJob> > jobs(m_exportJobs.begin(), m_exportJobs.end());
  for (const scoped_refptr<PhotoExportJob>& job : jobs) {
    if (job->CancelTask(task_id)) return;
  }
  const std::string id_bytes = task_id.ToBytes();
  for (auto it = m_failedTasks.begin(); it != m_failedTasks.end(); ++it) {
    if ((*it)->id() != id_bytes) continue;
    // The erase invalidates |it|, so the loop is left at once. The row is deleted too, or the
    // photo would be read back after the next log-in.
    m_failedTasks.erase(it);
    m_parts.export_source->DeleteDownloadPhoto(task_id);
    return;
  }
}

// Walks the queue itself, not a copy, so Stop must not make a job leave the queue.
void PhotoExporter::StopAllJobs() {
  for (const scoped_refptr<PhotoExportJob>& job : m_exportJobs) job->Stop();
}

void PhotoExporter::AsyncPause() {
  StopAllJobs();
  m_running = false;
  m_jobStarted = false;
}

void PhotoExporter::AsyncContinue() {
  // Running also with nothing queued: the task page shows the queue running
  // after "全部开始", so the next export must start at once, not wait for
  // another Continue.
  const bool was_running = m_running;
  m_running = true;
  if (!m_exportJobs.empty()) {
    // The reference keeps the job alive if it finishes inside Start and leaves the queue. When the
    // queue is running but m_jobStarted is false, read-back jobs are still in their delay, and
    // AsyncStartLoadedJobs is left to start them.
    scoped_refptr<PhotoExportJob> head = m_exportJobs.front();
    if (!was_running) {
      // Starting again tries again what the head could not export.
      m_jobStarted = true;
      head->Start();
    } else if (m_jobStarted) {
      // "全部开始" while running: what failed is tried again as well.
      head->RetryFailed();
    }
  }
  // Comes last: m_running must be set for AsyncAddJob to start the new job, and photos that failed
  // in a head that finished just now are included.
  RequeueFailedTasks();
}

void PhotoExporter::RequeueFailedTasks() {
  if (m_failedTasks.empty()) return;
  // The photos finished jobs could not export go back into the queue as a
  // job of their own, each row waiting again.
  scoped_refptr<Protobuf::TaskList> tasks(new Protobuf::TaskList);
  // Copies the tasks, so the list can be cleared before the new job is filled. Two failures of one
  // job and one of another become a single job of three tasks.
  for (const scoped_refptr<Protobuf::Task>& task : m_failedTasks) *tasks->add_tasks() = *task;
  m_failedTasks.clear();
  scoped_refptr<PhotoExportJob> job(new PhotoExportJob(this, m_parts));
  job->SetTasks(tasks, false);
  // Sent before AsyncAddJob, which may start the job at once, so that the waiting status goes out
  // ahead of those the start brings.
  for (const scoped_refptr<Protobuf::Task>& task : job->tasks()) {
    PostToHub(m_parts.hub, Here("Brindle::PhotoExporter::Continue"),
              &EventNotification::NotifyExportStatus, UniqueID::FromBytes(task->id()),
              UniqueID::FromBytes(task->photo()), static_cast<int32>(EXPORT_WAITING));
  }
  AsyncAddJob(job);
}

void PhotoExporter::AsyncGetExportInformation(const CallerLoop& caller,
                                              ExportInformationCallback callback) {
  if (!CanAnswer(caller.valid(), static_cast<bool>(callback))) return;
  scoped_refptr<ExportInformation> information(new ExportInformation);
  for (const scoped_refptr<PhotoExportJob>& job : m_exportJobs) {
    ExportJobInformation entry;
    entry.collectionID = job->collection_id();
    entry.total = job->task_count();
    // A task count of 10 with 3 saved gives 7 remaining. Failed tasks of jobs that have left the
    // queue are not counted here, though AsyncGetAllExportTasks lists them.
    entry.remaining = job->task_count() - job->saved_count();
    information->jobs.push_back(entry);
  }
  caller.Answer(Here("Brindle::PhotoExporter::AsyncGetExportInformation"), std::move(callback),
                information);
}

void PhotoExporter::AsyncGetAllExportTasks(const CallerLoop& caller, ExportTasksCallback callback) {
  if (!CanAnswer(caller.valid(), static_cast<bool>(callback))) return;
  // The list holds copies, because the jobs go on changing their own tasks while the caller reads
  // the answer on its thread.
  scoped_refptr<Protobuf::TaskList> list(new Protobuf::TaskList);
  for (const scoped_refptr<PhotoExportJob>& job : m_exportJobs) {
    for (const scoped_refptr<Protobuf::Task>& task : job->tasks()) {
      if (task->status() == Protobuf::Task::ST_Done) continue;
      *list->add_tasks() = *task;
    }
  }
  for (const scoped_refptr<Protobuf::Task>& task : m_failedTasks) *list->add_tasks() = *task;
  caller.Answer(Here("Brindle::PhotoExporter::AsyncGetAllExportTasks"), std::move(callback), list,
                m_running);
}

void PhotoExporter::AsyncGetHasExportPhotos(base::WaitableEvent* event, bool* result) {
  *result = !m_exportJobs.empty();
  // Signalled after the result is written, since the waiter may read it, and leave the frame that
  // holds it, right away. GetHasExportPhotos passes null and relies on SignalOnDestroy.
  if (event) event->Signal();
}

void PhotoExporter::AsyncLoadDownloadList(scoped_refptr<Protobuf::TaskList> tasks) {
  scoped_refptr<PhotoExportJob> job(new PhotoExportJob(this, m_parts));
  job->SetTasks(tasks);
  // Queued without StoreRows, as the rows came from the cache, and without a start, even if it is
  // alone in the queue.
  m_exportJobs.push_back(job);
  BrindleThread::PostDelayedTask(
      BrindleThread::EXPORTER, Here("Brindle::PhotoExporter::AsyncLoadDownloadList"),
      [this] { AsyncStartLoadedJobs(); }, kRestoreStartDelayMs);
}

void PhotoExporter::AsyncStartLoadedJobs() {
  // Does nothing if a job is already working, for instance after a second list posted its own
  // start. A queue paused during the delay is left for Continue to start.
  if (m_jobStarted || !m_running) return;
  if (m_exportJobs.empty()) return;
  // Set before Start: a job finishing inside it resets the flag through OnExportJobFinished. Set
  // afterwards, it would stay true over an empty queue and hold back read-back jobs loaded later.
  m_jobStarted = true;
  scoped_refptr<PhotoExportJob> head = m_exportJobs.front();
  head->Start();
}

void PhotoExporter::OnExportJobFinished(PhotoExportJob* job) {
  if (m_exportJobs.empty()) return;
  CHECK(job == *m_exportJobs.begin());
  // Only the working head may leave: removing another job would lose it.
  if (job != *m_exportJobs.begin()) return;
  // Keeps the job alive after pop_front, as its tasks are still read below.
  scoped_refptr<PhotoExportJob> finished = m_exportJobs.front();
  m_exportJobs.pop_front();
  for (const scoped_refptr<Protobuf::Task>& task : finished->tasks()) {
    // Kept until Continue requeues them, a cancel removes them or Final clears them.
    if (task->status() == Protobuf::Task::ST_Error) m_failedTasks.push_back(task);
  }
  // A job that ends while the queue is paused, perhaps by a cancel, starts no successor. If the
  // next job finishes inside Start, this method is entered again, so the queue must be consistent
  // before that call.
  if (m_running && !m_exportJobs.empty()) {
    m_jobStarted = true;
    scoped_refptr<PhotoExportJob> next = m_exportJobs.front();
    next->Start();
  } else {
    m_jobStarted = false;
  }
}

void PhotoExporter::AsyncFinal() {
  // Stopped before the queue is cleared, because the callbacks of a pending fetch hold their job
  // and would keep it working. m_running stays as it was, so a paused queue is still paused for
  // later requests.
  StopAllJobs();
  m_exportJobs.clear();
  m_failedTasks.clear();
  m_jobStarted = false;
}

// static
PhotoExporter* PhotoExporter::GetInstance() { return InstanceSlot<PhotoExporter>::Get(); }

}  // namespace Brindle
