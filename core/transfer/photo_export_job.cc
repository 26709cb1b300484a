#include "core/transfer/photo_export_job.h"

#include <errno.h>
#include <sys/stat.h>

#include "base/file_util.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "core/cache/cached_copies.h"
#include "core/image/jpeg_orientation.h"
#include "core/net/network_retry.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/export_file_names.h"
#include "core/transfer/photo_exporter.h"

namespace Brindle {

namespace {

tracked_objects::Location Here(const char* function) {
  return tracked_objects::Location(function, "PhotoExportJob", 0);
}

// The original with the EXIF orientation |orientation| into |turned|;
// false when it is to be written as it is (not a JPEG, already so, or an
// orientation that cannot be written into it).
bool TurnOriginal(const base::RefCountedString& original, int32 orientation, std::string* turned) {
  const jpeg_orientation::Result result =
      jpeg_orientation::SetOrientation(original.data(), orientation, turned);
  switch (result) {
    case jpeg_orientation::kMalformed:
    case jpeg_orientation::kNoRoom:
      LOG(WARNING) << "The orientation " << orientation
                   << " could not be written into an exported JPEG (" << result
                   << "); it is exported as it is";
      break;
    default: break;
  }
  return jpeg_orientation::Changed(result);
}

bool IsExportable(const Protobuf::Task& task) {
  return task.status() == Protobuf::Task::ST_Wait || task.status() == Protobuf::Task::ST_Runing;
}

// A task that goes into an album's own folder (named by the program inside
// the chosen one).
bool HasAlbumFolder(const Protobuf::Task& task) {
  if (task.type() != Protobuf::TASK_DOWNLOAD || task.collection_id().size() != 16) return false;
  const UniqueID album = UniqueID::FromBytes(task.collection_id());
  return !album.IsUnset() && (album.low || album.high);
}

}  // namespace

ExportErrorCode ExportErrorForWrite(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return EXPORT_ERROR_DISK_FULL;
    case EROFS:
    case EACCES:
    case EPERM: return EXPORT_ERROR_READ_ONLY;
    case ENOENT: return EXPORT_ERROR_FOLDER_GONE;
    default: return EXPORT_ERROR_SAVE;
  }
}

// --- Fetch replies ---------------------------------------------------------

PhotoExportSource::PhotoCallback PhotoExportJob::PhotoReply(int64 serial) {
  return [job = scoped_refptr<PhotoExportJob>(this),
          serial](scoped_refptr<Protobuf::PhotoList> photos) {
    if (job->m_fetchSerial == serial) job->OnPhoto(std::move(photos));
  };
}

PhotoExportSource::OriginalCallback PhotoExportJob::OriginalReply(int64 serial) {
  return [job = scoped_refptr<PhotoExportJob>(this), serial](
             UniqueID photo_id, scoped_refptr<base::RefCountedString> original,
             PhotoExportSource::FetchEnd end) {
    if (job->m_fetchSerial == serial) job->OnPhotoOriginal(photo_id, std::move(original), end);
  };
}

// --- Construction ----------------------------------------------------------

PhotoExportJob::PhotoExportJob(PhotoExporter* exporter, const TransferParts& parts,
                               const UniqueID& collection_id, const FilePath& folder)
    : m_exporter(exporter),
      m_source(parts.export_source),
      m_hub(parts.hub),
      m_path(folder),
      m_collectionID(collection_id) {
  CHECK(m_collectionID.low || m_collectionID.high);
}

PhotoExportJob::PhotoExportJob(PhotoExporter* exporter, const TransferParts& parts,
                               const FilePath& path, bool to_file)
    : m_exporter(exporter),
      m_source(parts.export_source),
      m_hub(parts.hub),
      m_path(path),
      m_toFile(to_file) {}

PhotoExportJob::PhotoExportJob(PhotoExporter* exporter, const TransferParts& parts)
    : m_exporter(exporter), m_source(parts.export_source), m_hub(parts.hub) {}

PhotoExportJob::~PhotoExportJob() {}

// --- Filling ---------------------------------------------------------------

void PhotoExportJob::LoadAlbum() {
  // Both answers come back on this thread in this order, so the folder name
  // is known when the tasks are made.
  // Each answer holds the job until it has run or gone.
  m_source->GetCollection(m_collectionID, [job = scoped_refptr<PhotoExportJob>(this)](
                                              const scoped_refptr<Protobuf::Collection>& album) {
    job->OnAlbum(album);
  });
  m_source->GetCollectionPhotoList(
      m_collectionID, [job = scoped_refptr<PhotoExportJob>(this)](
                          const UniqueID& album_id, const scoped_refptr<Protobuf::IdList>& ids) {
        job->OnAlbumPhotoList(album_id, ids);
      });
}

void PhotoExportJob::OnAlbum(const scoped_refptr<Protobuf::Collection>& album) {
  if (!CHECKED(album)) return;
  std::string folder = export_names::CleanAlbumFolderName(album->name());
  // A name that names nothing ("", "." or "..") still gets a folder of its
  // own: the photos never go loose into the chosen folder.
  if (folder.empty()) folder = export_names::IdFileName(m_collectionID);
  m_albumFolderName = UTF8ToWide(folder);
}

void PhotoExportJob::OnAlbumPhotoList(const UniqueID& album_id,
                                      const scoped_refptr<Protobuf::IdList>& photo_ids) {
  // A list arriving while the queue is paused is still taken, so that
  // Continue exports it; the job just does not start working on it now.
  m_savedCount = 0;
  SetPhotos(photo_ids);
  StoreRows();
  m_current = 0;
  if (m_stopped || !m_started) return;
  if (m_current < m_tasks.size())
    ExportCurrentPhoto();
  else
    FinishJob();
}

void PhotoExportJob::SetPhotos(const scoped_refptr<Protobuf::IdList>& photo_ids) {
  m_loaded = true;
  const std::string album_bytes = m_collectionID.ToBytes();
  const Protobuf::TaskType type =
      m_toFile ? Protobuf::TASK_DOWNLOADTOFILE : Protobuf::TASK_DOWNLOAD;
  FilePath target = m_path;
  if (!m_toFile && !m_albumFolderName.empty())
    target = m_path.Append(WideToUTF8(m_albumFolderName));
  const std::string param = target.AsUTF8Unsafe();

  scoped_refptr<Protobuf::TaskList> list(new Protobuf::TaskList);
  const int count = photo_ids ? photo_ids->id_size() : 0;
  for (int i = 0; i < count; ++i) {
    UniqueID task_id = UniqueID::Generate();
    if (task_id.IsUnset()) LOG(ERROR) << "No GUID could be made for an export task";
    Protobuf::Task* task = list->add_tasks();
    task->set_id(task_id.ToBytes());
    task->set_collection_id(album_bytes);
    task->set_photo(photo_ids->id(i));
    task->set_type(type);
    task->set_param(param);
    task->set_status(Protobuf::Task::ST_Wait);
    m_tasks.push_back(scoped_refptr<Protobuf::Task>(new Protobuf::Task(*task)));
  }
  // The rows are queued before anyone hears of the tasks: whoever reads
  // the cache on a notice finds them.
  m_source->AppendDownload(list);
  for (const Protobuf::Task& task : list->tasks())
    NotifyStatus("Brindle::PhotoExportJob::SetPhotos", task, EXPORT_QUEUED);
}

void PhotoExportJob::SetTasks(const scoped_refptr<Protobuf::TaskList>& tasks, bool read_back) {
  m_loaded = true;
  m_rebuilt = read_back;
  // Read back from the cache, or kept there when they failed.
  m_rowsStored = true;
  if (!tasks) return;
  for (const Protobuf::Task& task : tasks->tasks()) {
    scoped_refptr<Protobuf::Task> copy(new Protobuf::Task(task));
    copy->set_status(Protobuf::Task::ST_Wait);
    copy->clear_error_code();
    m_tasks.push_back(copy);
  }
}

// --- Running ---------------------------------------------------------------

void PhotoExportJob::StoreRows() {
  // An album job's rows are made when its photo list comes.
  if (m_rowsStored || !m_loaded) return;
  m_rowsStored = m_source->StoreDownloads();
  // Rows that cannot be stored now (the profile's disk is full) do not hold
  // up the export, whose target may well be another disk; they are tried
  // again before the next photo is written.
  if (!m_rowsStored) LOG(WARNING) << "The rows of an export could not be stored now";
}

void PhotoExportJob::Start() {
  m_started = true;
  m_stopped = false;
  // A stop and start tries again what could not be exported.
  ResetFailedTasks();
  m_current = 0;
  ExportCurrentPhoto();
  if (m_loaded && !HasTaskLeft()) FinishJob();
}

void PhotoExportJob::Stop() {
  m_stopped = true;
  CancelRefetch();
  SetWaitingForRetry(false);
  if (m_originalFetch) {
    m_originalFetch->Cancel();
    m_originalFetch.reset();
  }
}

void PhotoExportJob::RetryFailed() {
  if (m_stopped || !m_started) return;
  ResetFailedTasks();
  if (m_retryWait) {
    // Asked by the user: the photo waiting for its next try is asked now,
    // with every try again.
    CancelRefetch();
    m_backoff.Reset();
    m_troubleRetry.Reset();
    m_fetchRetries = 0;
    RefetchOriginal();
  }
}

void PhotoExportJob::ResetFailedTasks() {
  for (const scoped_refptr<Protobuf::Task>& task : m_tasks) {
    if (task->status() != Protobuf::Task::ST_Error) continue;
    task->set_status(Protobuf::Task::ST_Wait);
    task->clear_error_code();
    NotifyStatus("Brindle::PhotoExportJob::Start", *task, EXPORT_WAITING);
  }
}

bool PhotoExportJob::FindNextTask(size_t from) {
  for (size_t i = from; i < m_tasks.size(); ++i) {
    if (!IsExportable(*m_tasks[i])) continue;
    m_current = i;
    return true;
  }
  for (size_t i = 0; i < from && i < m_tasks.size(); ++i) {
    if (!IsExportable(*m_tasks[i])) continue;
    m_current = i;
    return true;
  }
  return false;
}

bool PhotoExportJob::HasTaskLeft() const {
  for (const scoped_refptr<Protobuf::Task>& task : m_tasks) {
    if (IsExportable(*task)) return true;
  }
  return false;
}

void PhotoExportJob::ExportCurrentPhoto() {
  if (m_stopped) return;
  // Saved photos are never fetched again, nor those that failed this round.
  if (!FindNextTask(m_current)) {
    m_current = m_tasks.size();
    m_currentPhotoID = UniqueID::Null();
    return;
  }
  Protobuf::Task* task = m_tasks[m_current].get();
  m_currentPhotoID = UniqueID::FromBytes(task->photo());
  // A new photo has every try again; one still waiting belonged to another.
  CancelRefetch();
  m_backoff.Reset();
  m_troubleRetry.Reset();
  m_fetchRetries = 0;
  m_photo = nullptr;
  m_photoOriginal = nullptr;
  task->set_status(Protobuf::Task::ST_Runing);
  NotifyStatus("Brindle::PhotoExportJob::ExportCurrentPhoto", *task, EXPORT_DOWNLOADING);

  ++m_fetchSerial;
  m_source->GetPhoto(m_currentPhotoID, PhotoReply(m_fetchSerial),
                     PhotoExportSource::kExportPriority);
  m_answersAtTry = ServiceAnswers::AnswerCount();
  m_answersAtTryBefore = m_answersAtTry;
  FetchOriginal();
}

void PhotoExportJob::FetchOriginal() {
  // The previous handle is let go without cancelling its fetch. Same serial
  // on a refetch: the record fetched for this photo stays good.
  m_originalFetch = m_source->GetPhotoOriginal(m_currentPhotoID, OriginalReply(m_fetchSerial),
                                               PhotoExportSource::kExportPriority);
}

void PhotoExportJob::OnPhoto(scoped_refptr<Protobuf::PhotoList> photos) {
  if (m_stopped) return;
  if (photos && photos->photos_size() == 1)
    m_photo = new Protobuf::Photo(photos->photos(0));
  else
    m_photo = new Protobuf::Photo;  // Not found: saved under a name made of its id.
  SaveWhenComplete();
}

void PhotoExportJob::OnPhotoOriginal(UniqueID photo_id,
                                     scoped_refptr<base::RefCountedString> original,
                                     PhotoExportSource::FetchEnd end) {
  if (m_stopped || photo_id != m_currentPhotoID) return;
  const bool fetched = original && original->size() > 0;
  if (!fetched && RetryFetchLater(end)) return;
  SetWaitingForRetry(false);
  m_photoOriginal =
      original ? original : scoped_refptr<base::RefCountedString>(new base::RefCountedString);
  SaveWhenComplete();
}

bool PhotoExportJob::RetryFetchLater(PhotoExportSource::FetchEnd end) {
  // An answer of the service (a photo it does not have) is not asked again.
  if (end == PhotoExportSource::FetchEnd::kAnswered) return false;
  // A cut network or the service's errors are waited out: no try is used
  // however long they last, nothing is asked while the service is found
  // unreachable, and the photo is asked again at its first good answer.
  m_originalFetch.reset();
  m_retryWait = std::make_shared<int>(0);
  const std::weak_ptr<int> wait = m_retryWait;
  const FailureKind kind = end == PhotoExportSource::FetchEnd::kNetworkDown
                               ? FailureKind::kNetwork
                               : FailureKind::kServiceErrors;
  // The retry runs on this thread and never after the job (its owner) is
  // gone; so does the telling of what it waits for, again whenever that is
  // judged anew (the probe's verdict, an answer).
  m_troubleRetry.set_reason_told([this](WaitReason) { SetWaitingForRetry(m_waitingForRetry); });
  const int64 delay_ms = m_troubleRetry.ScheduleThroughTrouble(
      FROM_HERE,
      [this, wait] {
        if (!wait.expired()) OnRefetchDue(wait);
      },
      kind);
  // Nothing answered since the try before this one began: the next answer
  // of any request, wherever it comes from, says the service is there
  // again (a second later: two tries are at least the first pause apart).
  // While others are answered, only the pause brings the next try.
  if (ServiceAnswers::AnswerCount() == m_answersAtTryBefore) {
    const int64 gap_ms = m_backoff.policy().initial_delay_ms;
    ServiceAnswers::WaitForAnswer(FROM_HERE, [this, wait, gap_ms] {
      if (wait.expired()) return;
      base::RetryClock::PostAfter(
          FROM_HERE,
          [this, wait] {
            if (!wait.expired()) OnRefetchDue(wait);
          },
          gap_ms);
    });
  }
  LOG(INFO) << "The original of photo " << m_currentPhotoID << " is asked again in " << delay_ms
            << " ms, or when the service answers again ("
            << (kind == FailureKind::kNetwork ? "no answer" : "the service's error") << ")";
  SetWaitingForRetry(true);
  return true;
}

bool PhotoExportJob::RetryMismatchLater() {
  if (m_fetchRetries >= kMaxFetchRetries) return false;
  ++m_fetchRetries;
  m_originalFetch.reset();
  const int64 delay_ms = m_backoff.NextDelayMs();
  WaitToRefetch(delay_ms, false);
  LOG(INFO) << "The original of photo " << m_currentPhotoID << " is asked again in " << delay_ms
            << " ms (" << m_fetchRetries << " of " << kMaxFetchRetries << " tries used)";
  SetWaitingForRetry(true);
  return true;
}

void PhotoExportJob::WaitToRefetch(int64 delay_ms, bool wake_on_answer) {
  m_retryWait = std::make_shared<int>(0);
  const std::weak_ptr<int> wait = m_retryWait;
  // The closures use the job by plain pointer: they run on this thread, and
  // only while the wait they carry is the job's own (it goes with the job).
  auto due = [this, wait] {
    if (!wait.expired()) OnRefetchDue(wait);
  };
  base::RetryClock::PostAfter(FROM_HERE, due, delay_ms);
  if (!wake_on_answer) return;
  // Never at once: two tries are at least the first pause apart.
  const int64 gap_ms = m_backoff.policy().initial_delay_ms;
  ServiceAnswers::WaitForAnswer(FROM_HERE, [wait, due, gap_ms] {
    if (!wait.expired()) base::RetryClock::PostAfter(FROM_HERE, due, gap_ms);
  });
}

void PhotoExportJob::OnRefetchDue(const std::weak_ptr<int>& wait) {
  if (wait.lock() != m_retryWait) return;  // dropped, or replaced by a later wait
  m_retryWait.reset();
  // Whichever way came first: the other waits no more.
  m_troubleRetry.Cancel();
  RefetchOriginal();
}

void PhotoExportJob::CancelRefetch() {
  m_retryWait.reset();
  m_troubleRetry.Cancel();
}

void PhotoExportJob::RefetchOriginal() {
  if (m_stopped || m_currentPhotoID.IsNull()) return;
  m_answersAtTryBefore = m_answersAtTry;
  m_answersAtTry = ServiceAnswers::AnswerCount();
  FetchOriginal();
}

void PhotoExportJob::SetWaitingForRetry(bool waiting) {
  // A wait for the photo's bytes unlike its record is the service's too.
  const WaitReason reason = !waiting                   ? WaitReason::kNone
                            : m_troubleRetry.waiting() ? m_troubleRetry.reason()
                                                       : WaitReason::kServiceErrors;
  if (reason != m_toldReason) {
    m_toldReason = reason;
    PostToHub(m_hub, Here("Brindle::PhotoExportJob::SetWaitingForRetry"),
              &EventNotification::NotifyWaitReason, WaitingWork::kExports, reason);
  }
  if (m_waitingForRetry == waiting) return;
  m_waitingForRetry = waiting;
  PostToHub(m_hub, Here("Brindle::PhotoExportJob::SetWaitingForRetry"),
            &EventNotification::NotifyExportsWaiting, waiting);
}

void PhotoExportJob::SaveWhenComplete() {
  if (!m_photo || !m_photoOriginal) return;
  if (m_photoOriginal->size() > 0 && !cache::MatchesRecord(*m_photo, m_photoOriginal->data())) {
    // Bytes that are not the photo its record describes are never written.
    LOG(WARNING) << "The original of photo " << m_currentPhotoID << " does not match its record";
    m_photoOriginal = nullptr;
    if (RetryMismatchLater()) return;
    m_photoOriginal = new base::RefCountedString;  // Failed: not written.
  }
  SetWaitingForRetry(false);
  SavePhoto(m_currentPhotoID);
}

void PhotoExportJob::SavePhoto(UniqueID photo_id) {
  if (m_stopped || photo_id != m_currentPhotoID || m_current >= m_tasks.size()) return;

  // Moving on releases the current record and bytes (and the next fetch may
  // start at once), so this photo's task, record and bytes are held here.
  scoped_refptr<Protobuf::Task> task = m_tasks[m_current];
  scoped_refptr<Protobuf::Photo> photo = m_photo;
  scoped_refptr<base::RefCountedString> original = m_photoOriginal;
  m_photo = nullptr;
  m_photoOriginal = nullptr;

  // Marked done before moving on, so that nothing restarts it meanwhile.
  task->set_status(Protobuf::Task::ST_Done);
  ++m_current;
  ExportCurrentPhoto();

  // Killed from the first write on, the export is found again at the next
  // start and goes on where it stopped.
  StoreRows();

  ExportErrorCode error = EXPORT_ERROR_NONE;
  if (!original || original->size() == 0) {
    LOG(ERROR) << "The original of photo " << photo_id
               << " could not be fetched; it is not exported";
    error = EXPORT_ERROR_DOWNLOAD;
  } else {
    error = WritePhoto(*task, photo, original);
  }

  if (error == EXPORT_ERROR_NONE) {
    ++m_savedCount;
    // The row goes before the photo is reported saved, so that a saved
    // photo's row is never read back after the notice.
    m_source->DeleteDownloadPhoto(UniqueID::FromBytes(task->id()));
    NotifyStatus("Brindle::PhotoExportJob::SavePhoto", *task, EXPORT_SAVED);
  } else {
    // Not exported: the row stays in the cache, so the photo is tried again
    // after the next log-in; the task list shows why it failed.
    FailTask(task.get(), error);
  }

  if (!HasTaskLeft()) FinishJob();
}

ExportErrorCode PhotoExportJob::EnsureFolder(const Protobuf::Task& task, const FilePath& folder) {
  struct stat info;
  if (::stat(folder.value().c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EXPORT_ERROR_NONE;
    LOG(ERROR) << "The export target " << folder << " is not a folder";
    return EXPORT_ERROR_SAVE;
  }
  const int unreachable = errno;
  if (unreachable != ENOENT) {
    LOG(ERROR) << "The export folder " << folder << " cannot be reached (errno " << unreachable
               << ")";
    return ExportErrorForWrite(unreachable);
  }
  // The chosen folder of a request read back from the cache was there when
  // it was chosen: gone now, it is not made again (nor where it lay).
  const bool may_make = HasAlbumFolder(task) || !m_rebuilt;
  if (!may_make || !file_util::DirectoryExists(folder.DirName())) {
    LOG(ERROR) << "The export folder " << folder << " is gone";
    return EXPORT_ERROR_FOLDER_GONE;
  }
  if (::mkdir(folder.value().c_str(), 0777) != 0 && errno != EEXIST) {
    const int refused = errno;
    LOG(ERROR) << "Cannot create the export folder " << folder << " (errno " << refused << ")";
    return ExportErrorForWrite(refused);
  }
  return file_util::DirectoryExists(folder) ? EXPORT_ERROR_NONE : EXPORT_ERROR_SAVE;
}

ExportErrorCode PhotoExportJob::WritePhoto(const Protobuf::Task& task,
                                           const scoped_refptr<Protobuf::Photo>& photo,
                                           const scoped_refptr<base::RefCountedString>& original) {
  const FilePath target = FilePath::FromUTF8Unsafe(task.param());
  if (target.empty()) {
    LOG(ERROR) << "Export task " << UniqueID::FromBytes(task.id()) << " has no target";
    return EXPORT_ERROR_SAVE;
  }
  // A photo the user turned is written with its turn as the EXIF
  // orientation; everything else is as the service holds it.
  std::string turned;
  const std::string& bytes =
      photo && photo->has_orientation() && TurnOriginal(*original, photo->orientation(), &turned)
          ? turned
          : original->data();
  int error = 0;
  if (m_rebuilt) {
    // Killed while it wrote, the run before left a hidden half-written file.
    const FilePath folder =
        task.type() == Protobuf::TASK_DOWNLOADTOFILE ? target.DirName() : target;
    if (m_cleanedFolders.insert(folder.value()).second)
      export_names::RemoveLeftoverPartFiles(folder);
  }
  if (task.type() == Protobuf::TASK_DOWNLOADTOFILE) {
    // Written before a restart: it is not written again.
    if (m_rebuilt && export_names::FileHolds(target, bytes)) return EXPORT_ERROR_NONE;
    if (!export_names::WriteChosenFile(target, bytes, &error)) return ExportErrorForWrite(error);
    return EXPORT_ERROR_NONE;
  }

  const ExportErrorCode folder = EnsureFolder(task, target);
  if (folder != EXPORT_ERROR_NONE) return folder;
  std::string name = photo ? export_names::PhotoFileName(photo->name()) : std::string();
  if (name.empty()) {
    name = export_names::IdFileName(UniqueID::FromBytes(task.photo())) +
           export_names::ExtensionForContent(original->data());
  }
  FilePath written;
  // A photo written before the program was stopped, its row left behind,
  // is there already: it is not written a second time as "name(1)".
  if (m_rebuilt && export_names::FindSameFile(target, name, bytes, &written)) {
    LOG(INFO) << "Photo " << UniqueID::FromBytes(task.photo()) << " is already exported as "
              << written;
    return EXPORT_ERROR_NONE;
  }
  if (!export_names::WriteNewFileInFolder(target, name, bytes, &written, &error))
    return ExportErrorForWrite(error);
  return EXPORT_ERROR_NONE;
}

bool PhotoExportJob::CancelTask(const UniqueID& task_id) {
  const std::string id_bytes = task_id.ToBytes();
  size_t index = 0;
  while (index < m_tasks.size() && m_tasks[index]->id() != id_bytes) ++index;
  if (index == m_tasks.size()) return false;

  // A saved task leaves both counts, so the remaining count stays.
  if (m_tasks[index]->status() == Protobuf::Task::ST_Done && m_savedCount > 0) --m_savedCount;
  const bool was_current = m_started && index == m_current;
  m_tasks.erase(m_tasks.begin() + index);
  if (index < m_current) --m_current;

  if (was_current) {
    // m_current now names the next task; a reply still on its way for the
    // cancelled one is dropped.
    ++m_fetchSerial;
    CancelRefetch();
    SetWaitingForRetry(false);
    ExportCurrentPhoto();
    if (!HasTaskLeft()) FinishJob();
  }
  m_source->DeleteDownloadPhoto(task_id);
  return true;
}

// --- Helpers ---------------------------------------------------------------

void PhotoExportJob::NotifyStatus(const char* function, const Protobuf::Task& task,
                                  PhotoExportStatus status) {
  PostToHub(m_hub, Here(function), &EventNotification::NotifyExportStatus,
            UniqueID::FromBytes(task.id()), UniqueID::FromBytes(task.photo()),
            static_cast<int32>(status));
}

void PhotoExportJob::FailTask(Protobuf::Task* task, ExportErrorCode code) {
  task->set_status(Protobuf::Task::ST_Error);
  task->set_error_code(code);
  NotifyStatus("Brindle::PhotoExportJob::SavePhoto", *task, EXPORT_FAILED);
  PostToHub(m_hub, Here("Brindle::PhotoExportJob::SavePhoto"),
            &EventNotification::NotifyExportError, UniqueID::FromBytes(task->id()),
            UniqueID::FromBytes(task->photo()), static_cast<int32>(code));
}

void PhotoExportJob::FinishJob() {
  CancelRefetch();
  SetWaitingForRetry(false);
  if (m_exporter) m_exporter->OnExportJobFinished(this);
}

}  // namespace Brindle
