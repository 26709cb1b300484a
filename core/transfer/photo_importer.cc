#include "core/transfer/photo_importer.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/image/image_copies.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/instance_slot.h"
#include "core/transfer/collection_importer.h"
#include "core/transfer/import_cache.h"
#include "core/transfer/import_pool.h"
#include "core/transfer/photo_import_job.h"

namespace Brindle {

namespace {

std::atomic<int64> g_restart_delay_ms{-1};
std::atomic<int> g_import_threads{0};
// The load-ahead rule's slots and bytes set by a test (0: the rule's own).
std::atomic<int32> g_loading_slots{0};
std::atomic<int64> g_bytes_ahead{0};
std::atomic<int32> g_active_jobs{0};

int64 RestartDelayMs() {
  int64 delay = g_restart_delay_ms.load();
  return delay >= 0 ? delay : PhotoImporter::kRestartDelayMs;
}

// Whether the asking thread is one of the numbered threads, which alone get
// answers; false (a check failure) when it is none of them.
bool AskedOnNumberedThread() {
  BrindleThread::ID thread;
  if (!BrindleThread::GetCurrentThreadIdentifier(&thread)) {
    CHECK(false);
    return false;
  }
  return true;
}

}  // namespace

// static
void PhotoImporter::SetRestartDelayForTesting(int64 delay_ms) {
  g_restart_delay_ms.store(delay_ms);
}

// static
void PhotoImporter::SetImportThreadsForTesting(int threads) { g_import_threads.store(threads); }

// static
void PhotoImporter::SetLoadAheadForTesting(int32 loading, int64 bytes) {
  g_loading_slots.store(loading > 0 ? loading : 0);
  g_bytes_ahead.store(bytes > 0 ? bytes : 0);
}

// static
void PhotoImporter::SetActiveJobsForTesting(int32 count) {
  g_active_jobs.store(count > 0 ? count : 0);
}

void PhotoImporter::StopImportPoolForTesting() {
  ImportPool* pool;
  {
    base::AutoLock lock(m_threadLock);
    pool = m_pool.get();
  }
  // Not under the lock: work still running may ask for the pool.
  if (pool) pool->Stop();
}

PhotoImporter::PhotoImporter(const TransferParts& parts)
    : m_parts(parts),
      m_thread(nullptr),
      m_poolSize(0),
      m_running(true),
      m_started(false),
      m_importWork(0),
      m_waitingJob(nullptr) {}

PhotoImporter::~PhotoImporter() { ShutdownThread(); }

// Public operations -------------------------------------------------------

void PhotoImporter::AppendPhoto(
    const UniqueID& collection,
    const scoped_refptr<base::RefCountedData<std::vector<FilePath> > >& files) {
  EnsureThread();
  std::vector<FilePath> list;
  if (files.get()) list = files->data;
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [this, collection, list]() { AsynAppendPhoto(collection, list); });
}

void PhotoImporter::GetAllUploadTasks(TaskListCallback callback) {
  EnsureThread();
  if (!AskedOnNumberedThread()) return;
  BrindleThread::PostTask(
      BrindleThread::WORKER, FROM_HERE,
      [this, caller = CallerLoop::Current(), callback = std::move(callback)]() mutable {
        AsynGetAllUploadTasks(caller, std::move(callback));
      });
}

void PhotoImporter::GetUploadInformation(UploadInformationCallback callback) {
  EnsureThread();
  if (!AskedOnNumberedThread()) return;
  BrindleThread::PostTask(
      BrindleThread::WORKER, FROM_HERE,
      [this, caller = CallerLoop::Current(), callback = std::move(callback)]() mutable {
        AsynGetUploadInformation(caller, std::move(callback));
      });
}

bool PhotoImporter::GetHasImportPhotos() {
  EnsureThread();
  BrindleThread::ID current;
  if (BrindleThread::GetCurrentThreadIdentifier(&current) && current == BrindleThread::WORKER) {
    // Asked on the Worker itself: waiting for it would never end.
    return !m_importJobs.empty() || !m_uploadJobs.empty();
  }
  base::WaitableEvent event(true, false);
  bool result = false;
  if (BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [this, &event, &result]() {
        AsynGetHasImportPhotos(&event, &result);
      })) {
    event.Wait();
  }
  return result;
}

void PhotoImporter::CancelImportCollection(const UniqueID& collection) {
  // The set of ids not uploaded is the Worker's, like the queue.
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [this, collection]() {
    m_notUploadedIds.erase(collection);
    AsynCancelImportCollection(collection);
  });
}

void PhotoImporter::CancelPhoto(const UniqueID& collection, const UniqueID& photo) {
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [this, collection, photo]() { AsynCancelPhoto(collection, photo); });
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [this, photo]() { RemoveNotUploadedId(photo); });
}

void PhotoImporter::RetryUploadPhoto(const UniqueID& collection, const UniqueID& photo) {
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [this, collection, photo]() { AsynRetryUploadPhoto(collection, photo); });
}

void PhotoImporter::Pause() {
  EnsureThread();
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [this]() { AsynPause(); });
}

void PhotoImporter::Continue() {
  EnsureThread();
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [this]() { AsynContinue(); });
}

void PhotoImporter::LoadUploadList() {
  ImportCache* cache = m_parts.cache;
  if (!cache) return;
  ReadUploadCollections();
  cache->GetUploadList([this](const scoped_refptr<Protobuf::TaskList>& tasks, bool ok) {
    OnGetUploadList(tasks, ok);
  });
}

void PhotoImporter::ReadUploadCollections() {
  ImportCache* cache = m_parts.cache;
  if (!cache) return;
  cache->GetUploadCollectionList([this](const scoped_refptr<Protobuf::IdList>& ids) {
    if (!ids.get()) return;
    for (int i = 0; i < ids->id_size(); ++i)
      m_notUploadedIds.insert(UniqueID::FromBytes(ids->id(i)));
  });
}

void PhotoImporter::AddRestoredUploads(const std::vector<UniqueID>& photos) {
  if (photos.empty()) return;
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [this, photos]() { AsynAddRestoredUploads(photos); });
}

void PhotoImporter::Final() {
  {
    base::AutoLock lock(m_threadLock);
    if (!m_thread) return;
  }
  base::WaitableEvent event(true, false);
  if (BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                              [this, &event]() { AsynFinal(&event); }))
    event.Wait();
}

void PhotoImporter::ShutdownThread() {
  BrindleThread* thread;
  std::unique_ptr<ImportPool> pool;
  {
    base::AutoLock lock(m_threadLock);
    thread = m_thread;
    m_thread = nullptr;
    pool = std::move(m_pool);
  }
  // Work still waiting is dropped; work running ends (its result reaches
  // the Worker, which commits nothing after the final step).
  pool.reset();
  delete thread;
}

bool PhotoImporter::IsNotUploaded(const UniqueID& id) const {
  return m_notUploadedIds.find(id) != m_notUploadedIds.end();
}

// Worker-thread halves --------------------------------------------------------

void PhotoImporter::EnsureThread() {
  base::AutoLock lock(m_threadLock);
  if (m_thread) return;
  BrindleThread* thread = new BrindleThread(BrindleThread::IMPORTER);
  if (!thread->Start()) {
    LOG(ERROR) << "Brindle::PhotoImporter: the Importer thread cannot start";
  }
  m_thread = thread;
}

void PhotoImporter::EnsureImportReport() {
  if (!m_importReport.get()) m_importReport = new ImportReport;
}

void PhotoImporter::AsynAppendPhoto(const UniqueID& collection,
                                    const std::vector<FilePath>& files) {
  EnsureImportReport();
  scoped_refptr<CollectionImporter> importer(
      new CollectionImporter(this, m_parts, collection, std::wstring(), true, false));
  for (size_t i = 0; i < files.size(); ++i) {
    scoped_refptr<PhotoImportJob> job(new PhotoImportJob(this, this, m_parts));
    job->SetCollectionImporter(importer.get());
    job->SetSourceFile(files[i], nullptr, nullptr, nullptr);
    m_importJobs.push_back(job);
  }
  m_importReport->m_requestCount += 1;
  StartNextImport();
}

int32 PhotoImporter::ImportLimit() {
  int32 pool;
  {
    base::AutoLock lock(m_threadLock);
    // Made at the first import, while the Importer thread runs (not after
    // the shut-down stopped both).
    if (!m_pool && m_thread) {
      const int threads = g_import_threads.load();
      m_poolSize = std::max(std::min(threads, ImportPool::kMaxThreads), ImportPool::DefaultSize());
      m_pool.reset(new ImportPool(m_poolSize));
      if (!m_pool->Start()) LOG(ERROR) << "Brindle::PhotoImporter: the import pool cannot start";
    }
    pool = m_pool ? m_poolSize : 0;
  }
  const int limit = g_import_threads.load();
  return limit > 0 ? std::min<int32>(limit, pool) : pool;
}

bool PhotoImporter::PostImportWork(base::OnceClosure work) {
  base::AutoLock lock(m_threadLock);
  return m_pool && m_pool->Post(std::move(work));
}

bool PhotoImporter::PostLoadWork(base::OnceClosure work) {
  ImportLimit();  // the pool is made where there is none yet
  base::AutoLock lock(m_threadLock);
  return m_pool && m_pool->PostIfIdle(std::move(work));
}

void PhotoImporter::StartNextImport() {
  // Files finish in any order; they are committed in the order given.
  while (!m_importJobs.empty() && m_importJobs.front()->import_ready()) {
    scoped_refptr<PhotoImportJob> job = m_importJobs.front();
    job->CommitImport();
    OnHeadImported(job.get());
  }
  // A few files at a time, none far behind the head: a slow file holds
  // back at most a window of finished ones (their copies, not the files).
  const int32 limit = ImportLimit();
  const size_t window = 2 * static_cast<size_t>(limit);
  size_t position = 0;
  std::unique_ptr<ImageCopySizes> sizes;
  for (JobList::iterator it = m_importJobs.begin();
       it != m_importJobs.end() && position < window && m_importWork < limit; ++it, ++position) {
    if ((*it)->import_started()) continue;
    if (!sizes) sizes.reset(new ImageCopySizes(m_parts.CopySizes()));
    const bool taken = PostImportWork((*it)->StartImport(*sizes));
    // Counted either way: a refused file's result comes back too.
    ++m_importWork;
    if (!taken) {
      // The pool has stopped (a shut-down): the file, marked started, is
      // read by nobody; it ends as one that could not be opened and is
      // committed in its place, holding back no file behind it.
      LOG(ERROR) << "Brindle::PhotoImporter: the import pool has stopped";
      (*it)->ImportRefused();
      return;
    }
  }
}

void PhotoImporter::OnImportCompleted(PhotoImportJob* job) {
  scoped_refptr<PhotoImportJob> keep(job);
  if (m_importWork > 0) --m_importWork;
  // A cancelled job left the list with its cancel: only the slot it held
  // is given on.
  StartNextImport();
  if (m_importJobs.empty() && m_importReport.get()) {
    PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyImportCompleted, m_importReport);
    m_importReport = nullptr;
  }
}

void PhotoImporter::OnHeadImported(PhotoImportJob* job) {
  scoped_refptr<PhotoImportJob> keep(job);
  m_importJobs.pop_front();
  m_uploadJobs.push_back(keep);
  auto wait = m_albumWaits.find(job->CollectionID());
  if (wait != m_albumWaits.end() && wait->second.refused_told) {
    // Its album is refused for now: it says so like the album's others.
    PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadStatus,
              job->upload()->photo_id(), static_cast<int32>(UPLOAD_ALBUM_REFUSED));
  }
  if (m_running && Head() == job) StartQueue();
  LoadNextAhead();
}

void PhotoImporter::StartQueue() {
  if (!m_running || m_started) return;
  RecountFromHead();
  if (m_uploadJobs.empty()) EndAlbumWaits();
  // Only photos whose album waits: the album's settling starts the queue.
  if (!Head()) return;
  scoped_refptr<PhotoImportJob> head = Head();
  m_started = true;
  if (!head->queue_started()) {
    // Nothing started: no loading either (counted again above).
    StartJobLoad(head.get());
  } else if (!head->upload()->init_started()) {
    // The head was loaded ahead: load it again (the file may have changed
    // meanwhile) and send when that is done; with every loading slot taken
    // it goes as it was loaded. A head whose loading a pause dropped has
    // nothing to go with: it loads again whatever the slots, or nothing
    // would ever start it; nor has one whose loading failed, which would
    // fail again for a cause that may be gone.
    if (loading_count() < LoadingSlots() || !head->upload()->ready_to_send() ||
        head->upload()->error_code()) {
      head->set_queue_started(false);
      StartJobLoad(head.get());
    } else {
      head->StartUpload();
    }
  } else {
    // A head still loading is sent when its loading ends, also when a
    // pause stopped it meanwhile.
    head->StartInitData();
  }
  LoadNextAhead();
}

void PhotoImporter::StartJobLoad(PhotoImportJob* job) {
  job->set_queue_started(true);
  job->StartInitData();
}

void PhotoImporter::LoadNextAhead() {
  // Loads start in queue order: the next one is the first job past the
  // started front of the list (a photo queued again for a retry may sit
  // there, before files imported since). Loading a later job first would
  // leave that one unstarted at the head with every slot taken. The list
  // is looked at afresh for each: a load that ends at once changes it.
  while (loading_count() < LoadingSlots()) {
    JobList::iterator it = FirstUnstarted();
    if (it == m_uploadJobs.end() || !MayStart(it->get())) return;
    scoped_refptr<PhotoImportJob> next = *it;
    StartJobLoad(next.get());
  }
}

int32 PhotoImporter::LoadingSlots() {
  const int32 set = g_loading_slots.load();
  if (set > 0) return set;
  ImportLimit();  // the pool is made where there is none yet
  base::AutoLock lock(m_threadLock);
  return std::max<int32>(2, m_pool ? m_poolSize : 0);
}

// static
int64 PhotoImporter::BytesHeld(const PhotoImportJob* job) {
  const UploadData* data = job->upload()->data();
  if (!data) return 0;
  if (job->queue_started() && !job->upload()->init_started()) {
    // Loaded (or failed, or its loading dropped): what it holds now.
    int64 bytes = 0;
    for (const auto* held : {&data->m_original, &data->m_thumbnail, &data->m_display}) {
      if (held->get()) bytes += static_cast<int64>((*held)->size());
    }
    return bytes;
  }
  // Read, or to be read: its file, plain and enciphered at once.
  int64 file = kAssumedFileBytes;
  if (job->upload()->imported_file_bytes() > 0) {
    file = job->upload()->imported_file_bytes();
  } else if (data->m_photo.get() && data->m_photo->HasExtension(Protobuf::PhotoExtend::file_size)) {
    file = std::max<int64>(0, data->m_photo->GetExtension(Protobuf::PhotoExtend::file_size));
  } else if (data->m_photo.get() && data->m_photo->photo_size() > 0) {
    file = data->m_photo->photo_size();
  }
  return 2 * file;
}

int64 PhotoImporter::BytesStarted() const {
  int64 bytes = 0;
  for (const scoped_refptr<PhotoImportJob>& job : m_uploadJobs) {
    if (SetAside(job.get())) continue;
    if (!job->queue_started()) break;
    bytes += BytesHeld(job.get());
  }
  return bytes;
}

bool PhotoImporter::MayStart(const PhotoImportJob* next) {
  const int32 started = active_count();
  if (started == 0) return true;  // the head, whatever it holds
  const int32 most = g_active_jobs.load() > 0 ? g_active_jobs.load() : kMaxActiveJobs;
  if (started >= most) return false;
  const int64 limit = g_bytes_ahead.load() > 0 ? g_bytes_ahead.load() : kMaxBytesAhead;
  return BytesStarted() + BytesHeld(next) <= limit;
}

PhotoImporter::JobList::iterator PhotoImporter::FirstUnstarted() {
  JobList::iterator it = m_uploadJobs.begin();
  while (it != m_uploadJobs.end() && ((*it)->queue_started() || SetAside(it->get()))) ++it;
  return it;
}

PhotoImportJob* PhotoImporter::Head() const {
  for (const scoped_refptr<PhotoImportJob>& job : m_uploadJobs) {
    if (!SetAside(job.get())) return job.get();
  }
  return nullptr;
}

int32 PhotoImporter::CountStarted(bool loading_only) const {
  // The started jobs are the front of the list, the jobs set aside left
  // out. A job that left the queue holds no slot, whatever its loading
  // does; a stopped one holds its slot until its loading ends.
  int32 count = 0;
  for (const scoped_refptr<PhotoImportJob>& job : m_uploadJobs) {
    if (SetAside(job.get())) continue;
    if (!job->queue_started()) break;
    if (!loading_only || job->upload()->init_started()) ++count;
  }
  return count;
}

void PhotoImporter::RecountFromHead() {
  // The started jobs are the front of the list (those set aside left out,
  // never started): one out of turn is started no more.
  bool prefix = true;
  for (JobList::iterator it = m_uploadJobs.begin(); it != m_uploadJobs.end(); ++it) {
    PhotoImportJob* job = it->get();
    if (prefix && job->queue_started() && !SetAside(job)) continue;
    if (prefix && SetAside(job)) continue;
    prefix = false;
    job->set_queue_started(false);
    if (job->upload()->init_started()) {
      // Loading out of turn: let it end quietly; it loads again in turn.
      job->Stop();
    }
  }
}

PhotoImporter::JobList::iterator PhotoImporter::FindUpload(const PhotoUploadJob* upload) {
  return std::find_if(
      m_uploadJobs.begin(), m_uploadJobs.end(),
      [upload](const scoped_refptr<PhotoImportJob>& job) { return job->upload() == upload; });
}

void PhotoImporter::OnUploadJobInitDone(PhotoUploadJob* upload) {
  if (!CHECKED(upload)) return;
  JobList::iterator it = FindUpload(upload);
  if (it == m_uploadJobs.end()) {
    // The job left the queue while its notice was on its way (it ended
    // meanwhile): it holds no place, and its loading slot is free.
    LoadNextAhead();
    return;
  }
  scoped_refptr<PhotoImportJob> job = *it;
  // Loads end in any order; only the head is sent, so a photo loaded
  // before the one ahead of it waits for its turn.
  if (Head() == job.get() && m_running && m_started) job->StartUpload();
  // A head that ended at once left the list on the way: the next loads are
  // found afresh.
  LoadNextAhead();
}

void PhotoImporter::OnUploadJobInitDropped(PhotoUploadJob* upload) {
  if (!CHECKED(upload)) return;
  // Only a started job of the queue holds a loading slot (the head a pause
  // stopped): one stopped out of turn, or failed with the rest, was counted
  // out when it was stopped.
  JobList::iterator it = FindUpload(upload);
  if (it == m_uploadJobs.end() || !(*it)->queue_started()) return;
  // Paused too, the next photos load ahead in the slot.
  LoadNextAhead();
}

void PhotoImporter::OnUploadJobFinished(PhotoUploadJob* upload) {
  CHECK(upload);
  PhotoImportJob* job = Head();
  const bool is_head = upload && job && job->upload() == upload;
  CHECK(is_head);
  if (!is_head) return;
  scoped_refptr<PhotoImportJob> keep(job);
  const int32 code = upload->error_code();
  if (code != 0 && code != error_code::PHOTO_GONE) {
    upload->ReleaseLoadedBytes();
    m_failedJobs.push_back(keep);
  }
  m_uploadJobs.erase(std::find(m_uploadJobs.begin(), m_uploadJobs.end(), keep));
  job->set_queue_started(false);

  if (code == error_code::NO_FREE_SPACE) {
    m_started = false;
    // Nothing goes up any more: no album is asked for either.
    const bool before = waiting_for_retry();
    m_albumWaits.clear();
    TellWaiting(before);
    JobList remaining;
    remaining.swap(m_uploadJobs);
    for (JobList::iterator it = remaining.begin(); it != remaining.end(); ++it) {
      PhotoImportJob* other = it->get();
      other->set_queue_started(false);
      other->upload()->FailWith(error_code::NO_FREE_SPACE);
      OnPhotoUploadError(other->upload()->photo_id(), other->upload()->file_path(),
                         error_code::NO_FREE_SPACE);
      m_failedJobs.push_back(*it);
    }
    return;
  }

  GoOn();
}

void PhotoImporter::GoOn() {
  PhotoImportJob* head = Head();
  if (!head) {
    m_started = false;
    return;
  }
  if (head->queue_started() && m_running) head->StartUpload();
  LoadNextAhead();
}

void PhotoImporter::OnUploadError(bool refused) {
  // The album asked for is the head's.
  if (PhotoImportJob* head = Head()) OnCollectionNotSettled(head->CollectionID(), refused);
}

void PhotoImporter::OnCollectionNotSettled(const UniqueID& collection, bool refused) {
  LOG(ERROR) << "OnUploadError" << (refused ? " (refused)" : " (no answer)");
  // An answer that came after its album's jobs were cancelled: nothing
  // waits for that album.
  PhotoImportJob* asking = nullptr;
  for (const scoped_refptr<PhotoImportJob>& job : m_uploadJobs) {
    if (job->CollectionID() == collection) {
      asking = job.get();
      break;
    }
  }
  if (!asking) return;
  const bool before = waiting_for_retry();
  PhotoImportJob* head_before = Head();
  AlbumWait& wait = m_albumWaits[collection];
  if (!wait.retry) {
    wait.retry = std::make_unique<NetworkRetry>();
    // Told again whenever what it waits for is judged anew.
    wait.retry->set_reason_told([this](WaitReason) { TellWaiting(waiting_for_retry()); });
    wait.importer = asking->collection_importer();
  }
  TellWaiting(before);
  // A refusal shows on the album's photos; a cut shows as the wait alone.
  if (refused != wait.refused_told) TellAlbumRefused(collection, refused);
  // Its photos step aside, unloaded (nothing of them is read again while
  // the album waits), and the queue goes on with the other albums' photos.
  for (const scoped_refptr<PhotoImportJob>& job : m_uploadJobs) {
    if (!(job->CollectionID() == collection)) continue;
    job->upload()->SetAside();
    job->set_queue_started(false);
  }
  if (Head() != head_before) GoOn();
  // A refusal waits its growing pauses; a cut network or the service's
  // errors are waited out, and the album is asked again at their end.
  const FailureKind kind = refused ? FailureKind::kRefused
                                   : (ServiceAnswers::Trouble() == WaitReason::kServiceErrors
                                          ? FailureKind::kServiceErrors
                                          : FailureKind::kNetwork);
  const int64 delay_ms = wait.retry->ScheduleThroughTrouble(
      FROM_HERE, [this, collection]() { AskForAlbumAgain(collection); }, kind);
  TellWaiting(waiting_for_retry());
  LOG(INFO) << "the album is asked for again in " << delay_ms << " ms";
}

void PhotoImporter::AskForAlbumAgain(const UniqueID& collection) {
  auto wait = m_albumWaits.find(collection);
  if (wait == m_albumWaits.end()) return;
  // Only the album is asked for: its photos load when it is settled.
  scoped_refptr<CollectionImporter> importer = wait->second.importer;
  if (importer) importer->EnsureCollection();
}

void PhotoImporter::EndAlbumWait(const UniqueID& collection) {
  auto wait = m_albumWaits.find(collection);
  if (wait == m_albumWaits.end()) return;
  const bool before = waiting_for_retry();
  const bool told = wait->second.refused_told;
  // Its retry goes with it.
  m_albumWaits.erase(wait);
  if (told) TellAlbumRefused(collection, false);
  // Its photos wait their turn again right behind the photos on their way,
  // in their order, so that the started jobs stay the front of the list.
  JobList back;
  for (JobList::iterator it = m_uploadJobs.begin(); it != m_uploadJobs.end();) {
    JobList::iterator next = std::next(it);
    if ((*it)->CollectionID() == collection) back.splice(back.end(), m_uploadJobs, it);
    it = next;
  }
  m_uploadJobs.splice(FirstUnstarted(), back);
  TellWaiting(before);
}

void PhotoImporter::EndAlbumWaits() {
  while (!m_albumWaits.empty()) {
    const UniqueID collection = m_albumWaits.begin()->first;
    EndAlbumWait(collection);
  }
}

void PhotoImporter::TellAlbumRefused(UniqueID collection, bool refused) {
  auto wait = m_albumWaits.find(collection);
  if (wait != m_albumWaits.end()) wait->second.refused_told = refused;
  const int32 status = refused ? UPLOAD_ALBUM_REFUSED : UPLOAD_QUEUED;
  for (JobList::iterator it = m_uploadJobs.begin(); it != m_uploadJobs.end(); ++it) {
    if (!((*it)->CollectionID() == collection)) continue;
    PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadStatus,
              (*it)->upload()->photo_id(), status);
  }
}

void PhotoImporter::OnCollectionComplected(const UniqueID& collection,
                                           const scoped_refptr<Protobuf::Collection>& message,
                                           bool created) {
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [this, collection]() { RemoveNotUploadedId(collection); });
  const bool waited = album_waits(collection);
  EndAlbumWait(collection);
  PhotoImportJob* head = Head();
  // A paused queue sends nothing: the head goes when the queue goes on (an
  // unloaded one loads first).
  if (m_running && m_started && head && head->CollectionID() == collection &&
      head->queue_started()) {
    head->OnCollectionReady();
  } else if (waited && m_running && !m_started) {
    // Only the album's photos were left: the queue starts with them.
    StartQueue();
  } else if (waited && m_running) {
    // Its photos take the loading slots that are free.
    LoadNextAhead();
  }
}

UniqueID PhotoImporter::GetFaceCandidate(const UniqueID& collection) {
  // The album's first photo in the queue (its head, while it is settled).
  for (const scoped_refptr<PhotoImportJob>& job : m_uploadJobs) {
    if (job->CollectionID() == collection) return job->upload()->photo_id();
  }
  return UniqueID::Unset();
}

void PhotoImporter::AsynPause() {
  if (!m_running) return;
  m_running = false;
  // Paused, the queue waits for nobody.
  EndAlbumWaits();
  if (PhotoImportJob* head = Head()) {
    head->Stop();
    m_started = false;
  }
}

void PhotoImporter::AsynContinue() {
  if (m_running) return;
  // Also with nothing to send: the next imported file starts the queue.
  m_running = true;
  if (!m_uploadJobs.empty()) StartQueue();
}

void PhotoImporter::AsynCancelImportCollection(const UniqueID& collection) {
  const PhotoImportJob* head = Head();
  bool head_removed = false;
  for (JobList::iterator it = m_importJobs.begin(); it != m_importJobs.end();) {
    if ((*it)->CollectionID() == collection) {
      (*it)->Cancel(true);
      it = m_importJobs.erase(it);
    } else {
      ++it;
    }
  }
  for (JobList::iterator it = m_uploadJobs.begin(); it != m_uploadJobs.end();) {
    if ((*it)->CollectionID() == collection) {
      if (it->get() == head) head_removed = true;
      (*it)->Cancel(true);
      (*it)->set_queue_started(false);
      it = m_uploadJobs.erase(it);
    } else {
      ++it;
    }
  }
  for (JobList::iterator it = m_failedJobs.begin(); it != m_failedJobs.end();) {
    if ((*it)->CollectionID() == collection) {
      (*it)->Cancel(true);
      it = m_failedJobs.erase(it);
    } else {
      ++it;
    }
  }
  // Nothing is asked for the album any more: its photos are gone.
  EndAlbumWait(collection);
  if (m_uploadJobs.empty()) EndAlbumWaits();
  // Count the started jobs again: removed ones no longer hold a place.
  RecountFromHead();
  if (head_removed) {
    // The photos behind start now.
    m_started = false;
    StartQueue();
  }
  // Slots the cancelled photos held go to the next ones, also while an
  // album waits to be asked for again.
  if (m_started || !m_running || !m_albumWaits.empty()) LoadNextAhead();
}

void PhotoImporter::AsynCancelPhoto(const UniqueID& collection, const UniqueID& photo) {
  for (JobList::iterator it = m_failedJobs.begin(); it != m_failedJobs.end(); ++it) {
    if ((*it)->upload()->photo_id() == photo) {
      (*it)->CancelPhoto(photo);
      m_failedJobs.erase(it);
      return;
    }
  }
  JobList::iterator it = m_uploadJobs.begin();
  for (; it != m_uploadJobs.end(); ++it) {
    if ((*it)->upload()->photo_id() == photo) break;
  }
  if (it == m_uploadJobs.end()) return;
  scoped_refptr<PhotoImportJob> job = *it;
  const bool was_head = job.get() == Head();
  job->CancelPhoto(photo);
  const bool was_started = job->queue_started();
  job->set_queue_started(false);
  m_uploadJobs.erase(it);
  const UniqueID album = job->CollectionID();
  if (album_waits(album) && std::none_of(m_uploadJobs.begin(), m_uploadJobs.end(),
                                         [&album](const scoped_refptr<PhotoImportJob>& other) {
                                           return other->CollectionID() == album;
                                         })) {
    // The album's last queued photo went: nobody waits for it.
    EndAlbumWait(album);
  }
  if (m_uploadJobs.empty()) {
    // Nothing is left to send: nobody waits for an album either.
    m_started = false;
    EndAlbumWaits();
  }
  if (!was_started) return;  // a waiting job holds no place among the started
  PhotoImportJob* head = Head();
  if (was_head && head && m_running && m_started && head->queue_started()) head->StartUpload();
  LoadNextAhead();
}

void PhotoImporter::AsynRetryUploadPhoto(const UniqueID& collection, const UniqueID& photo) {
  for (JobList::iterator it = m_failedJobs.begin(); it != m_failedJobs.end(); ++it) {
    if ((*it)->upload()->photo_id() != photo) continue;
    scoped_refptr<PhotoImportJob> job = *it;
    job->upload()->Requeue();
    job->set_queue_started(false);
    m_uploadJobs.push_back(job);
    m_failedJobs.erase(it);
    auto wait = m_albumWaits.find(job->CollectionID());
    if (wait != m_albumWaits.end() && wait->second.refused_told) {
      PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadStatus,
                job->upload()->photo_id(), static_cast<int32>(UPLOAD_ALBUM_REFUSED));
    }
    if (m_running && Head() == job.get()) StartQueue();
    // Behind others, it takes a free loading slot now, as an imported file
    // would.
    LoadNextAhead();
    return;
  }
}

void PhotoImporter::AsynGetAllUploadTasks(const CallerLoop& caller, TaskListCallback callback) {
  scoped_refptr<Protobuf::TaskList> list(new Protobuf::TaskList);
  for (JobList::iterator it = m_failedJobs.begin(); it != m_failedJobs.end(); ++it) {
    (*it)->AppendTask(list.get());
  }
  for (JobList::iterator it = m_uploadJobs.begin(); it != m_uploadJobs.end(); ++it) {
    (*it)->AppendTask(list.get());
  }
  caller.Answer(FROM_HERE, std::move(callback), list, m_running);
}

void PhotoImporter::AsynGetUploadInformation(const CallerLoop& caller,
                                             UploadInformationCallback callback) {
  scoped_refptr<UploadInformation> info(new UploadInformation);
  auto add = [&info](const JobList& jobs) {
    for (JobList::const_iterator it = jobs.begin(); it != jobs.end(); ++it) {
      UploadJobInformation entry;
      entry.collectionID = (*it)->CollectionID();
      entry.total = 1;
      entry.remaining = 1;
      entry.startTime = (*it)->upload()->start_time();
      info->m_jobs.push_back(entry);
    }
  };
  add(m_uploadJobs);
  add(m_failedJobs);
  caller.Answer(FROM_HERE, std::move(callback), info);
}

void PhotoImporter::AsynGetHasImportPhotos(base::WaitableEvent* event, bool* result) {
  *result = !m_importJobs.empty() || !m_uploadJobs.empty();
  event->Signal();
}

void PhotoImporter::AsynFinal(base::WaitableEvent* event) {
  m_final = true;
  // Nothing is asked for any more; nothing is told either.
  m_albumWaits.clear();
  for (JobList::iterator it = m_uploadJobs.begin(); it != m_uploadJobs.end(); ++it) {
    (*it)->Cancel(false);
  }
  // Import work still on the pool gives up, and nothing more is committed:
  // the cache and the GUI go down after this.
  for (JobList::iterator it = m_importJobs.begin(); it != m_importJobs.end(); ++it) {
    (*it)->Cancel(false);
  }
  m_importJobs.clear();
  m_importReport = nullptr;
  // The set belongs to this thread: emptied here, not by the caller.
  m_notUploadedIds.clear();
  event->Signal();
}

void PhotoImporter::OnGetUploadList(const scoped_refptr<Protobuf::TaskList>& tasks, bool ok) {
  EnsureThread();
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [this, tasks]() { LoadUploadStatus(tasks); });
  if (!tasks.get()) return;
  for (int i = 0; i < tasks->tasks_size(); ++i) {
    m_notUploadedIds.insert(UniqueID::FromBytes(tasks->tasks(i).photo()));
  }
}

void PhotoImporter::LoadUploadStatus(const scoped_refptr<Protobuf::TaskList>& tasks) {
  if (!tasks.get() || tasks->tasks_size() == 0) return;
  AppendUploadJobs(*tasks);
  PhotoImporter* self = this;
  BrindleThread::PostDelayedTask(
      BrindleThread::WORKER, FROM_HERE, [self]() { self->StartQueue(); }, RestartDelayMs());
}

void PhotoImporter::AppendUploadJobs(const Protobuf::TaskList& tasks) {
  scoped_refptr<CollectionImporter> importer;
  for (int i = 0; i < tasks.tasks_size(); ++i) {
    const Protobuf::Task& task = tasks.tasks(i);
    UniqueID collection = UniqueID::FromBytes(task.collection_id());
    if (!importer.get() || importer->CollectionID() != collection) {
      importer = new CollectionImporter(this, m_parts, collection, std::wstring(), true, false);
    }
    scoped_refptr<PhotoImportJob> job(new PhotoImportJob(this, this, m_parts));
    job->SetUploadPhotoId(UniqueID::FromBytes(task.photo()));
    job->SetCollectionImporter(importer.get());
    m_uploadJobs.push_back(job);
  }
}

void PhotoImporter::AsynAddRestoredUploads(const std::vector<UniqueID>& photos) {
  ImportCache* cache = m_parts.cache;
  if (!cache || m_final) return;
  // Their albums may exist only here, like the photos.
  ReadUploadCollections();
  std::set<UniqueID> restored(photos.begin(), photos.end());
  cache->GetUploadList([this, restored](const scoped_refptr<Protobuf::TaskList>& tasks, bool) {
    OnRestoredUploadList(tasks, restored);
  });
}

void PhotoImporter::OnRestoredUploadList(const scoped_refptr<Protobuf::TaskList>& tasks,
                                         const std::set<UniqueID>& restored) {
  if (!tasks.get() || m_final) return;
  // Only the restored ones, each once: a photo the queue knows (or sent
  // meanwhile) is not queued again.
  Protobuf::TaskList added;
  for (int i = 0; i < tasks->tasks_size(); ++i) {
    const UniqueID photo = UniqueID::FromBytes(tasks->tasks(i).photo());
    if (!restored.count(photo) || IsNotUploaded(photo) || HoldsJobOf(photo)) continue;
    *added.add_tasks() = tasks->tasks(i);
    m_notUploadedIds.insert(photo);
  }
  if (added.tasks_size() == 0) return;
  LOG(INFO) << added.tasks_size() << " uploads kept from the last run join the queue";
  AppendUploadJobs(added);
  if (!m_running) return;
  if (m_started)
    LoadNextAhead();
  else
    StartQueue();
}

bool PhotoImporter::HoldsJobOf(const UniqueID& photo) const {
  for (const JobList* jobs : {&m_importJobs, &m_uploadJobs, &m_failedJobs}) {
    for (const scoped_refptr<PhotoImportJob>& job : *jobs) {
      if (job->upload()->photo_id() == photo) return true;
    }
  }
  return false;
}

void PhotoImporter::AddNotUploadedId(const UniqueID& id) { m_notUploadedIds.insert(id); }

void PhotoImporter::RemoveNotUploadedId(const UniqueID& id) { m_notUploadedIds.erase(id); }

// Notices to the GUI ------------------------------------------------------------

void PhotoImporter::OnImportPhoto(const UniqueID& collection,
                                  const scoped_refptr<Protobuf::Photo>& photo) {
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyPhotoImported, collection, photo);
  if (m_importReport.get()) m_importReport->m_importedCount += 1;
}

void PhotoImporter::OnPhotoImportError(const FilePath& path, int32 code) {
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyPhotoImportError, path, code);
  CHECK(m_importReport.get());
  if (m_importReport.get()) m_importReport->AddError(path, code);
}

void PhotoImporter::OnImportAlbum(const scoped_refptr<Protobuf::Collection>& collection) {
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumImported, collection);
}

void PhotoImporter::OnImportEvent(const scoped_refptr<Protobuf::Collection>& collection) {}

void PhotoImporter::OnPhotoUploading(const UniqueID& photo) {
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadStatus, photo,
            static_cast<int32>(UPLOADING));
}

void PhotoImporter::OnPhotoUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) {
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadProgress, photo, sent, total);
}

void PhotoImporter::OnPhotoUploadError(const UniqueID& photo, const FilePath& path, int32 code) {
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadStatus, photo,
            static_cast<int32>(UPLOAD_ERROR));
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyPhotoUploadError, photo, path, code);
}

void PhotoImporter::OnUploadWaiting(PhotoUploadJob* upload, bool waiting) {
  const bool before = waiting_for_retry();
  if (waiting)
    m_waitingJob = upload;
  else if (m_waitingJob == upload)
    m_waitingJob = nullptr;
  TellWaiting(before);
}

void PhotoImporter::TellWaiting(bool before) {
  const bool now = waiting_for_retry();
  const WaitReason reason = QueueWaitReason();
  if (reason != m_toldReason && (now || reason == WaitReason::kNone)) {
    m_toldReason = reason;
    PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyWaitReason, WaitingWork::kUploads,
              reason);
  }
  if (now == before) return;
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadsWaiting, now);
}

WaitReason PhotoImporter::QueueWaitReason() const {
  if (m_waitingJob) {
    const WaitReason reason = m_waitingJob->wait_reason();
    if (reason != WaitReason::kNone) return reason;
  }
  for (const auto& wait : m_albumWaits) {
    const WaitReason reason = wait.second.retry ? wait.second.retry->reason() : WaitReason::kNone;
    if (reason != WaitReason::kNone) return reason;
  }
  return WaitReason::kNone;
}

void PhotoImporter::OnUploadPhoto(const UniqueID& collection, const UniqueID& photo) {
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyAlbumPhotosAdded, collection, photo);
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadStatus, photo,
            static_cast<int32>(UPLOAD_DONE));
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [this, photo]() { RemoveNotUploadedId(photo); });
}

// static
PhotoImporter* PhotoImporter::GetInstance() { return InstanceSlot<PhotoImporter>::Get(); }

}  // namespace Brindle
