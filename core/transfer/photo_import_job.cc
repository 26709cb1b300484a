/*
 * Takes one photo from a local file to a cached, identified record, then leaves the rest to the
 * upload job it owns. StartImport, on the Worker, wraps a copy of the job's data in a closure;
 * RunImport works on that copy on a pool thread and posts it back. OnImportWorkDone puts the copy
 * in place and tells the host, which calls CommitImport when the file's turn comes. The state
 * changes on the Worker, while the pool learns of a cancel through the atomic abort flag. A photo
 * restored by id skips all this and starts out committed.
 */
#include "core/transfer/photo_import_job.h"

#include <functional>
#include <utility>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "core/image/image_copies.h"
#include "core/image/photo_file_info.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/guid.h"
#include "core/transfer/collection_importer.h"
#include "core/transfer/import_cache.h"

namespace Brindle {

// PhotoImportJob: import -------------------------------------------------

PhotoImportJob::PhotoImportJob(Host* host, PhotoUploadJob::Host* upload_host,
                               const TransferParts& parts)
    : m_host(host),
      m_cache(parts.cache),
      m_importState(ImportState::kWaiting),
      m_importCode(0),
      m_importAbort(false),
      m_queueStarted(false),
      m_upload(new PhotoUploadJob(upload_host, parts)) {}

PhotoImportJob::~PhotoImportJob() {}

void PhotoImportJob::SetSourceFile(const FilePath& path,
                                   const scoped_refptr<Protobuf::Photo>& photo,
                                   const scoped_refptr<base::RefCountedString>& thumbnail,
                                   const scoped_refptr<base::RefCountedString>& display) {
  m_upload->set_data(new UploadData(photo, thumbnail, display, path));
}

void PhotoImportJob::SetUploadPhotoId(const UniqueID& photo_id) {
  CHECK(!m_upload->data());
  // Restored from the cache after a log-in: nothing to import.
  m_importState = ImportState::kCommitted;
  m_upload->set_data(new UploadData(photo_id));
}

void PhotoImportJob::SetCollectionImporter(CollectionImporter* importer) {
  m_collectionImporter = importer;
  m_upload->set_collection_importer(importer);
}

UniqueID PhotoImportJob::CollectionID() const {
  return m_collectionImporter.get() ? m_collectionImporter->CollectionID() : UniqueID::Unset();
}

// Asks the transition table for the next state. An event with no place in the current state
// returns false and changes nothing, which is how late or repeated calls are ignored.
bool PhotoImportJob::GoImport(ImportEvent event) {
  ImportState next;
  if (!NextImportState(m_importState, event, &next)) return false;
  m_importState = next;
  return true;
}

namespace {

// Set only while no import runs: read on the pool threads without a lock.
std::function<void(const FilePath&)>* g_import_work_hook = nullptr;

}  // namespace

// static
void PhotoImportJob::SetImportWorkHookForTesting(std::function<void(const FilePath&)> hook) {
  // The hook is owned here. An empty function is stored as null, so the pointer test in RunImport
  // is enough to skip it.
  delete g_import_work_hook;
  g_import_work_hook = hook ? new std::function<void(const FilePath&)>(std::move(hook)) : nullptr;
}

base::OnceClosure PhotoImportJob::StartImport(const ImageCopySizes& sizes) {
  GoImport(ImportEvent::kStart);
  scoped_refptr<PhotoImportJob> self(this);
  // The pool thread fills this copy while the Worker may still read the job's own data. With no
  // data the copy is null, and RunImport ends with CANNOT_OPEN_FILE.
  scoped_refptr<UploadData> copy = m_upload->data() ? m_upload->data()->Copy() : nullptr;
  return base::OnceClosure([self, copy, sizes]() { self->RunImport(copy, sizes); });
}

void PhotoImportJob::ImportRefused() {
  // Posted rather than called, because the host reacts by walking its job list, and
  // StartNextImport is still inside that list when it calls here. The null data leaves the job's
  // own in place, so the commit can still report the path.
  scoped_refptr<PhotoImportJob> self(this);
  MessageLoop::current()->PostTask(
      FROM_HERE, [self]() { self->OnImportWorkDone(nullptr, error_code::CANNOT_OPEN_FILE); });
}

void PhotoImportJob::RunImport(scoped_refptr<UploadData> copy, const ImageCopySizes& sizes) {
  int32 code = error_code::CANNOT_OPEN_FILE;
  // A job cancelled before its turn on the pool reads nothing, but its result is still posted so
  // that the host gets its import slot back.
  if (copy.get() && !m_importAbort.load()) {
    if (g_import_work_hook) (*g_import_work_hook)(copy->m_filePath);
    code = PrepareImport(copy.get(), sizes);
    // A failed file keeps nothing but its path until the commit.
    if (code) copy->ClearContent();
  }
  scoped_refptr<PhotoImportJob> self(this);
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [self, copy, code]() { self->OnImportWorkDone(copy, code); });
}

// Fills |data| step by step and returns 0 or the first error code. The abort flag is looked at
// after the read and again after the copies, the slow steps, so a cancel takes effect between them
// and not within one.
int32 PhotoImportJob::PrepareImport(UploadData* data, const ImageCopySizes& sizes) {
  const FilePath path = data->m_filePath;
  std::string contents;
  int64 size = 0, time_ns = 0;
  if (int32 problem = ReadImportFile(path, &contents, &size, &time_ns)) return problem;
  if (m_importAbort.load()) return error_code::CANNOT_OPEN_FILE;
  data->m_original = BytesOf(&contents);

  PhotoFileInfo info;
  const int32 code = MakeImportCopies(data, &info, sizes);
  if (code) return code;
  if (m_importAbort.load()) return error_code::CANNOT_OPEN_FILE;

  scoped_refptr<Protobuf::Photo> photo = info.photo;
  // The digest is taken over the whole original, so this has to come before the bytes are
  // released.
  FillImportedRecord(path, info, Md5Digest(data->m_original->data()), size, time_ns, photo.get());
  // The original is read again for the upload: a file waiting for its
  // commit holds its copies only.
  data->m_original = nullptr;
  data->m_photo = photo;
  return 0;
}

void PhotoImportJob::OnImportWorkDone(scoped_refptr<UploadData> data, int32 code) {
  if (data.get()) m_upload->set_data(data.get());
  m_importCode = code;
  // A cancelled import stays cancelled: its slot is given back, nothing
  // is committed.
  GoImport(ImportEvent::kWorkDone);
  // Comes last: the host may commit this very job inside the call, and the commit needs the data
  // and code set above.
  m_host->OnImportCompleted(this);
}

void PhotoImportJob::CommitImport() {
  // Lets a job through once: the state has moved on before any work is done, and a cancelled
  // import stops here.
  if (!GoImport(ImportEvent::kCommit)) return;
  UploadData* data = m_upload->data();
  if (!CHECKED(data)) return;
  const FilePath path = data->m_filePath;
  unsigned char guid[16];
  // An id is made only for a file that imported well; failing to make one turns the import into an
  // error.
  if (!m_importCode && !CreateGuid(guid)) m_importCode = error_code::CANNOT_OPEN_FILE;
  if (m_importCode || !data->m_photo.get()) {
    data->ClearContent();
    // A code of 0 with no photo record is reported as CANNOT_OPEN_FILE, so the GUI never gets an
    // error numbered 0.
    m_host->OnPhotoImportError(path, m_importCode ? m_importCode : error_code::CANNOT_OPEN_FILE);
    return;
  }
  scoped_refptr<Protobuf::Photo> photo = data->m_photo;
  data->m_photoID = UniqueID::FromGuidBytes(guid);
  photo->set_id(data->m_photoID.ToBytes());
  photo->SetExtension(Protobuf::PhotoExtend::id2, data->m_photoID.high);

  const UniqueID collection = CollectionID();
  // Jobs added together share one importer, so the first photo committed creates the album in the
  // cache and the later ones find it there.
  if (m_collectionImporter.get() && !m_collectionImporter->created_in_cache()) {
    m_collectionImporter->CreateCollectionInCache(data->m_photoID);
  }
  if (ImportCache* cache = m_cache) {
    // The cache gets a record of its own: ours is released below.
    scoped_refptr<Protobuf::Photo> cached(new Protobuf::Photo(*photo));
    cache->AppendPhoto(collection, data->m_photoID, cached, path);
    if (HasBytes(data->m_thumbnail)) cache->SetPhotoThumbnail(data->m_photoID, data->m_thumbnail);
    if (HasBytes(data->m_display)) cache->SetPhotoDisplay(data->m_photoID, data->m_display);
  }
  m_host->OnImportPhoto(collection, photo);
  // Kept before the record is released: the importer's load-ahead limit counts twice this size for
  // a photo not yet loaded, so 3,000,000 bytes count as 6,000,000.
  if (photo->HasExtension(Protobuf::PhotoExtend::file_size)) {
    m_upload->set_imported_file_bytes(photo->GetExtension(Protobuf::PhotoExtend::file_size));
  }
  data->ClearContent();
  m_host->AddNotUploadedId(data->m_photoID);
}

void PhotoImportJob::Cancel(bool remove_photo) {
  // The flag reaches work already on the pool; the state keeps its late result from being
  // committed.
  GoImport(ImportEvent::kCancel);
  m_importAbort.store(true);
  m_upload->Cancel(remove_photo);
}

void PhotoImportJob::AppendTask(Protobuf::TaskList* list) const {
  Protobuf::Task* task = list->add_tasks();
  // Task and photo share one id. The status is set only on an error, so a row without one is still
  // waiting or on its way.
  const std::string id = m_upload->photo_id().ToBytes();
  task->set_id(id);
  task->set_photo(id);
  task->set_collection_id(CollectionID().ToBytes());
  task->set_type(Protobuf::TASK_UPLOAD);
  if (const int32 code = m_upload->error_code()) {
    task->set_status(Protobuf::Task::ST_Error);
    task->set_error_code(code);
  }
}

}  // namespace Brindle
