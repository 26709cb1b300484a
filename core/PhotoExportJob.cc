#include "core/PhotoExportJob.h"

#include "base/file_util.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "core/EventNotification.h"
#include "core/PhotoExporter.h"
#include "core/export_file_names.h"
#include "core/jpeg_orientation.h"
#include "core/proto/Protobuf.pb.h"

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

}  // namespace

// --- Fetch replies ---------------------------------------------------------

PhotoExportSource::PhotoCallback PhotoExportJob::PhotoReply(int64 serial) {
  return [job = scoped_refptr<PhotoExportJob>(this),
          serial](scoped_refptr<Protobuf::PhotoList> photos) {
    if (job->m_fetchSerial == serial) job->OnPhoto(std::move(photos));
  };
}

PhotoExportSource::OriginalCallback PhotoExportJob::OriginalReply(int64 serial) {
  return [job = scoped_refptr<PhotoExportJob>(this), serial](
             UniqueID photo_id, scoped_refptr<base::RefCountedString> original) {
    if (job->m_fetchSerial == serial) job->OnPhotoOriginal(photo_id, std::move(original));
  };
}

// --- Construction ----------------------------------------------------------

PhotoExportJob::PhotoExportJob(PhotoExporter* exporter, PhotoExportSource* source,
                               const UniqueID& collection_id, const FilePath& folder)
    : m_exporter(exporter), m_source(source), m_path(folder), m_collectionID(collection_id) {
  CHECK(m_collectionID.low || m_collectionID.high);
}

PhotoExportJob::PhotoExportJob(PhotoExporter* exporter, PhotoExportSource* source,
                               const FilePath& path, bool to_file)
    : m_exporter(exporter), m_source(source), m_path(path), m_toFile(to_file) {}

PhotoExportJob::PhotoExportJob(PhotoExporter* exporter, PhotoExportSource* source)
    : m_exporter(exporter), m_source(source) {}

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

void PhotoExportJob::SetTasks(const scoped_refptr<Protobuf::TaskList>& tasks) {
  m_loaded = true;
  if (!tasks) return;
  for (const Protobuf::Task& task : tasks->tasks())
    m_tasks.push_back(scoped_refptr<Protobuf::Task>(new Protobuf::Task(task)));
}

// --- Running ---------------------------------------------------------------

void PhotoExportJob::Start() {
  m_started = true;
  m_stopped = false;
  m_current = 0;
  while (m_current < m_tasks.size() && m_tasks[m_current]->status() == Protobuf::Task::ST_Done)
    ++m_current;
  if (m_current < m_tasks.size())
    ExportCurrentPhoto();
  else if (m_loaded)
    FinishJob();
}

void PhotoExportJob::Stop() {
  m_stopped = true;
  m_retry.Cancel();
  SetWaitingForRetry(false);
  if (m_originalFetch) {
    m_originalFetch->Cancel();
    m_originalFetch.reset();
  }
}

void PhotoExportJob::ExportCurrentPhoto() {
  if (m_stopped) return;
  if (m_current >= m_tasks.size()) {
    m_currentPhotoID = UniqueID::Null();
    return;
  }
  Protobuf::Task* task = m_tasks[m_current].get();
  m_currentPhotoID = UniqueID::FromBytes(task->photo());
  // A new photo has every try again; one still waiting belonged to another.
  m_retry.Cancel();
  m_retry.Reset();
  m_fetchRetries = 0;
  m_photo = nullptr;
  m_photoOriginal = nullptr;
  task->set_status(Protobuf::Task::ST_Runing);
  NotifyStatus("Brindle::PhotoExportJob::ExportCurrentPhoto", *task, EXPORT_DOWNLOADING);

  const int64 serial = ++m_fetchSerial;
  const UniqueID photo_id = m_currentPhotoID;
  m_source->GetPhoto(photo_id, PhotoReply(serial), PhotoExportSource::kExportPriority);
  // The previous handle is let go without cancelling its fetch.
  m_originalFetch = m_source->GetPhotoOriginal(photo_id, OriginalReply(serial),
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
                                     scoped_refptr<base::RefCountedString> original) {
  if (m_stopped || photo_id != m_currentPhotoID) return;
  const bool fetched = original && original->size() > 0;
  if (!fetched && RetryFetchLater()) return;
  SetWaitingForRetry(false);
  m_photoOriginal =
      original ? original : scoped_refptr<base::RefCountedString>(new base::RefCountedString);
  SaveWhenComplete();
}

bool PhotoExportJob::RetryFetchLater() {
  // An answer of the service (a photo it does not have) is not asked again;
  // a fetch the network broke off is.
  if (!ServiceAnswers::NetworkDown() || m_fetchRetries >= kMaxFetchRetries) return false;
  ++m_fetchRetries;
  const UniqueID photo_id = m_currentPhotoID;
  m_originalFetch.reset();
  const int64 delay_ms = m_retry.Schedule(
      FROM_HERE, [this, photo_id]() { RefetchOriginal(photo_id); }, true);
  LOG(INFO) << "The original of photo " << photo_id << " is asked again in " << delay_ms << " ms ("
            << m_fetchRetries << " of " << kMaxFetchRetries << ")";
  SetWaitingForRetry(true);
  return true;
}

void PhotoExportJob::RefetchOriginal(const UniqueID& photo_id) {
  if (m_stopped || photo_id != m_currentPhotoID) return;
  // Same serial: the record fetched for this photo stays good.
  m_originalFetch = m_source->GetPhotoOriginal(photo_id, OriginalReply(m_fetchSerial),
                                               PhotoExportSource::kExportPriority);
}

void PhotoExportJob::SetWaitingForRetry(bool waiting) {
  if (m_waitingForRetry == waiting) return;
  m_waitingForRetry = waiting;
  EventNotification::PostNotify(Here("Brindle::PhotoExportJob::SetWaitingForRetry"),
                                &EventNotification::NotifyExportsWaiting, waiting);
}

void PhotoExportJob::SaveWhenComplete() {
  if (m_photo && m_photoOriginal) SavePhoto(m_currentPhotoID);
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

  ExportErrorCode error = EXPORT_ERROR_NONE;
  if (!original || original->size() == 0) {
    LOG(ERROR) << "The original of photo " << photo_id
               << " could not be fetched; it is not exported";
    error = EXPORT_ERROR_DOWNLOAD;
  } else if (!WritePhoto(*task, photo, original)) {
    error = EXPORT_ERROR_SAVE;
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

  if (m_current >= m_tasks.size()) FinishJob();
}

bool PhotoExportJob::WritePhoto(const Protobuf::Task& task,
                                const scoped_refptr<Protobuf::Photo>& photo,
                                const scoped_refptr<base::RefCountedString>& original) {
  const FilePath target = FilePath::FromUTF8Unsafe(task.param());
  if (target.empty()) {
    LOG(ERROR) << "Export task " << UniqueID::FromBytes(task.id()) << " has no target";
    return false;
  }
  // A photo the user turned is written with its turn as the EXIF
  // orientation; everything else is as the service holds it.
  std::string turned;
  const std::string& bytes =
      photo && photo->has_orientation() && TurnOriginal(*original, photo->orientation(), &turned)
          ? turned
          : original->data();
  if (task.type() == Protobuf::TASK_DOWNLOADTOFILE)
    return export_names::WriteChosenFile(target, bytes);

  if (!file_util::PathExists(target) && !file_util::CreateDirectory(target)) {
    LOG(ERROR) << "Cannot create the export folder " << target;
    return false;
  }
  if (!file_util::DirectoryExists(target)) {
    LOG(ERROR) << "The export target " << target << " is not a folder";
    return false;
  }
  std::string name = photo ? export_names::PhotoFileName(photo->name()) : std::string();
  if (name.empty()) {
    name = export_names::IdFileName(UniqueID::FromBytes(task.photo())) +
           export_names::ExtensionForContent(original->data());
  }
  FilePath written;
  return export_names::WriteNewFileInFolder(target, name, bytes, &written);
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
    ExportCurrentPhoto();
    if (m_current >= m_tasks.size()) FinishJob();
  }
  m_source->DeleteDownloadPhoto(task_id);
  return true;
}

// --- Helpers ---------------------------------------------------------------

void PhotoExportJob::NotifyStatus(const char* function, const Protobuf::Task& task,
                                  PhotoExportStatus status) {
  EventNotification::PostNotify(Here(function), &EventNotification::NotifyExportStatus,
                                UniqueID::FromBytes(task.id()), UniqueID::FromBytes(task.photo()),
                                static_cast<int32>(status));
}

void PhotoExportJob::FailTask(Protobuf::Task* task, ExportErrorCode code) {
  task->set_status(Protobuf::Task::ST_Error);
  task->set_error_code(code);
  NotifyStatus("Brindle::PhotoExportJob::SavePhoto", *task, EXPORT_FAILED);
  EventNotification::PostNotify(Here("Brindle::PhotoExportJob::SavePhoto"),
                                &EventNotification::NotifyExportError,
                                UniqueID::FromBytes(task->id()), UniqueID::FromBytes(task->photo()),
                                static_cast<int32>(code));
}

void PhotoExportJob::FinishJob() {
  m_retry.Cancel();
  SetWaitingForRetry(false);
  if (m_exporter) m_exporter->OnExportJobFinished(this);
}

}  // namespace Brindle
