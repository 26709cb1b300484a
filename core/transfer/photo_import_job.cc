#include "core/transfer/photo_import_job.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "base/file_util.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "core/image/image_codec.h"
#include "core/image/image_copies.h"
#include "core/image/image_type.h"
#include "core/image/photo_file_info.h"
#include "core/image/raw_decode.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/guid.h"
#include "core/transfer/collection_importer.h"
#include "core/transfer/import_cache.h"

namespace Brindle {

namespace {

// The file's creation (birth) time, when the file system keeps one.
bool GetFileCreationTime(const FilePath& path, time_t* seconds) {
#ifdef STATX_BTIME
  struct statx info;
  if (statx(AT_FDCWD, path.value().c_str(), 0, STATX_BTIME, &info) != 0) return false;
  if (!(info.stx_mask & STATX_BTIME)) return false;
  *seconds = static_cast<time_t>(info.stx_btime.tv_sec);
  return true;
#else
  (void)path;
  (void)seconds;
  return false;
#endif
}

scoped_refptr<base::RefCountedString> Bytes(std::string* contents) {
  return scoped_refptr<base::RefCountedString>(base::RefCountedString::TakeString(contents));
}

bool HasBytes(const scoped_refptr<base::RefCountedString>& bytes) {
  return bytes.get() && bytes->size() > 0;
}

}  // namespace

bool ReadWholeFile(const FilePath& path, std::string* contents) {
  // Regular files only: a FIFO or a device named like a photo must not block
  // the import.
  return file_util::ReadRegularFileToString(path, contents);
}

// PhotoImportJob: import -------------------------------------------------

PhotoImportJob::PhotoImportJob(Host* host)
    : m_host(host),
      m_importState(ImportState::kWaiting),
      m_importCode(0),
      m_importAbort(false),
      m_queueStarted(false),
      m_upload(this, host) {}

PhotoImportJob::~PhotoImportJob() {}

void PhotoImportJob::SetSourceFile(const FilePath& path,
                                   const scoped_refptr<Protobuf::Photo>& photo,
                                   const scoped_refptr<base::RefCountedString>& thumbnail,
                                   const scoped_refptr<base::RefCountedString>& display) {
  m_upload.set_data(new UploadData(photo, thumbnail, display, path));
}

void PhotoImportJob::SetUploadPhotoId(const UniqueID& photo_id) {
  CHECK(!upload_data());
  // Restored from the cache after a log-in: nothing to import.
  m_importState = ImportState::kCommitted;
  m_upload.set_data(new UploadData(photo_id));
}

void PhotoImportJob::SetCollectionImporter(CollectionImporter* importer) {
  m_collectionImporter = importer;
}

UniqueID PhotoImportJob::CollectionID() const {
  return m_collectionImporter.get() ? m_collectionImporter->CollectionID() : UniqueID::Unset();
}

UniqueID PhotoImportJob::photo_id() const {
  return upload_data() ? upload_data()->m_photoID : UniqueID::Unset();
}

FilePath PhotoImportJob::file_path() const {
  return upload_data() ? upload_data()->m_filePath : FilePath();
}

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
  delete g_import_work_hook;
  g_import_work_hook = hook ? new std::function<void(const FilePath&)>(std::move(hook)) : nullptr;
}

// static
void PhotoImportJob::SetUploadRequestHookForTesting(std::function<void(const UniqueID&)> hook) {
  PhotoUploadJob::SetUploadRequestHook(std::move(hook));
}

// static
void PhotoImportJob::SetLoadWorkHookForTesting(std::function<void(const FilePath&)> hook) {
  PhotoUploadJob::SetLoadWorkHook(std::move(hook));
}

// static
void PhotoImportJob::SetLoadRefusedHookForTesting(std::function<bool(const FilePath&)> hook) {
  PhotoUploadJob::SetLoadRefusedHook(std::move(hook));
}

int32 MakeImportCopies(UploadData* data, PhotoFileInfo* info, const ImageCopySizes& sizes) {
  if (!data || !HasBytes(data->m_original) || !info) return error_code::UNSUPPORTED_TYPE;
  const unsigned char* bytes = data->m_original->front();
  const size_t length = data->m_original->size();
  if (!ReadPhotoFileInfo(bytes, length, info) || !info->photo.get()) {
    // A JPEG or PNG whose header reads is damaged further on, and so is a
    // RAW file whose header names data the file does not hold.
    if (length <= static_cast<size_t>(INT_MAX) &&
        GetImageType(bytes, static_cast<int32>(length)) == IMAGE_TYPE_RAW &&
        RawHeaderFailsOnData(bytes, static_cast<int>(length))) {
      return error_code::FILE_DAMAGED;
    }
    const image_codec::DecodeFailure failure = image_codec::CheckImageHeader(bytes, length);
    return ImportErrorOf(failure == image_codec::DecodeFailure::kNone
                             ? image_codec::DecodeFailure::kDamaged
                             : failure);
  }
  // A picture of more pixels than any camera makes is refused before it is
  // decoded.
  if (static_cast<int64>(info->width) * info->height > image_codec::GetDecodeLimits().max_pixels ||
      image_codec::OverPixelLimit(bytes, length)) {
    LOG(WARNING) << "A picture of " << info->width << "x" << info->height
                 << " is refused: too many pixels.";
    return error_code::FILE_TOO_LARGE;
  }

  // An embedded thumbnail serves as it is only when it is a sane picture no
  // larger than a thumbnail. A larger one is ignored, except a RAW file's
  // preview (the camera's own rendering), from which the copies are made.
  int32 thumb_width = 0;
  int32 thumb_height = 0;
  if (!info->thumbnail.empty() &&
      IsUsableEmbeddedThumbnail(info->thumbnail, info->width, info->height, &thumb_width,
                                &thumb_height)) {
    const bool fits = FitsThumbnailSize(thumb_width, thumb_height, sizes);
    if (fits || info->type == IMAGE_TYPE_RAW) {
      std::string thumbnail = info->thumbnail;
      data->m_thumbnail = Bytes(&thumbnail);
      if (!fits || data->m_thumbnail->size() > kMaxEmbeddedThumbnailBytes) {
        CreateThumbnailAndDisplay(data, true, sizes);
      }
    } else {
      LOG(WARNING) << "The embedded thumbnail of " << thumb_width << "x" << thumb_height
                   << " is larger than a thumbnail; the copies come from the photo.";
    }
  }
  image_codec::DecodeFailure failure = image_codec::DecodeFailure::kUnsupported;
  if (!HasBytes(data->m_thumbnail) || !HasBytes(data->m_display)) {
    // What is missing comes from the photo; a thumbnail already made stays.
    scoped_refptr<base::RefCountedString> thumbnail = data->m_thumbnail;
    CreateThumbnailAndDisplay(data, false, sizes, &failure);
    if (HasBytes(thumbnail) && HasBytes(data->m_display)) data->m_thumbnail = thumbnail;
  }
  // An import never succeeds without both copies; a picture that did not
  // decode is refused for what stopped it.
  if (!HasBytes(data->m_thumbnail) || !HasBytes(data->m_display)) {
    // A RAW picture whose decode would take more memory than a decode may.
    if (info->type == IMAGE_TYPE_RAW && length <= static_cast<size_t>(INT_MAX) &&
        RawDecodeTooLarge(bytes, static_cast<int>(length))) {
      return error_code::FILE_TOO_LARGE;
    }
    return ImportErrorOf(failure);
  }
  return error_code::NO_ERROR_CODE;
}

base::OnceClosure PhotoImportJob::StartImport(const ImageCopySizes& sizes) {
  GoImport(ImportEvent::kStart);
  scoped_refptr<PhotoImportJob> self(this);
  scoped_refptr<UploadData> copy = upload_data() ? upload_data()->Copy() : nullptr;
  return base::OnceClosure([self, copy, sizes]() { self->RunImport(copy, sizes); });
}

void PhotoImportJob::ImportRefused() {
  scoped_refptr<PhotoImportJob> self(this);
  MessageLoop::current()->PostTask(
      FROM_HERE, [self]() { self->OnImportWorkDone(nullptr, error_code::CANNOT_OPEN_FILE); });
}

void PhotoImportJob::RunImport(scoped_refptr<UploadData> copy, const ImageCopySizes& sizes) {
  int32 code = error_code::CANNOT_OPEN_FILE;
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

int32 ImportFileProblem(const FilePath& path) {
  struct stat named;
  if (path.empty() || ::stat(path.value().c_str(), &named) != 0) {
    switch (path.empty() ? ENOENT : errno) {
      case ENOENT:
      case ENOTDIR: return error_code::FILE_NOT_FOUND;
      case ELOOP: return error_code::NOT_REGULAR_FILE;
      default: return error_code::CANNOT_OPEN_FILE;
    }
  }
  if (!S_ISREG(named.st_mode)) return error_code::NOT_REGULAR_FILE;
  if (named.st_size > kMaxImportFileSize) return error_code::FILE_TOO_LARGE;
  if (named.st_size == 0) return error_code::FILE_EMPTY;
  return 0;
}

bool ImportFileStamp(const FilePath& path, int64* size, int64* time_ns) {
  struct stat info;
  if (path.empty() || ::stat(path.value().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  *size = static_cast<int64>(info.st_size);
  *time_ns = static_cast<int64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

int32 ReadImportFile(const FilePath& path, std::string* contents, int64* size, int64* time_ns) {
  // A file written while it is read may give bytes of neither version.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (int32 problem = ImportFileProblem(path)) return problem;
    int64 size_before = 0, time_before = 0;
    if (!ImportFileStamp(path, &size_before, &time_before)) continue;
    contents->clear();
    if (!ReadWholeFile(path, contents)) {
      // Changed since it was looked at (gone, replaced, grown), or unreadable.
      if (int32 problem = ImportFileProblem(path)) return problem;
      continue;
    }
    if (static_cast<int64>(contents->size()) > kMaxImportFileSize)
      return error_code::FILE_TOO_LARGE;
    if (contents->empty()) return error_code::FILE_EMPTY;
    if (ImportFileStamp(path, size, time_ns) && *size == size_before && *time_ns == time_before &&
        *size == static_cast<int64>(contents->size())) {
      return 0;
    }
  }
  contents->clear();
  LOG(WARNING) << "The file " << path.value() << " changed whenever it was read";
  return error_code::CANNOT_OPEN_FILE;
}

void FillImportedRecord(const FilePath& path, const PhotoFileInfo& info, const std::string& md5,
                        int64 size, int64 time_ns, Protobuf::Photo* photo) {
  photo->set_width(info.width);
  photo->set_height(info.height);
  if (!photo->has_originaldatatime()) {
    time_t created = 0;
    if (GetFileCreationTime(path, &created)) {
      base::Time::Exploded local;
      base::Time::FromTimeT(created).LocalExplode(&local);
      photo->set_originaldatatime(
          static_cast<int64>(base::Time::FromLocalExploded(local).ToTimeT()));
    }
  }
  photo->set_md5(md5);
  photo->set_name(path.BaseName().value());
  photo->SetExtension(Protobuf::PhotoExtend::src_file, path.value());
  photo->SetExtension(Protobuf::PhotoExtend::original_file, path.value());
  photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
  photo->SetExtension(Protobuf::PhotoExtend::file_size, size);
  photo->SetExtension(Protobuf::PhotoExtend::file_time, time_ns);
  photo->SetExtension(Protobuf::PhotoExtend::file_md5, md5);
}

bool IsImportedFile(const Protobuf::Photo& photo, const std::string& bytes_md5, int64 size) {
  const bool noted = photo.HasExtension(Protobuf::PhotoExtend::file_md5);
  const std::string& md5 =
      noted ? photo.GetExtension(Protobuf::PhotoExtend::file_md5) : photo.md5();
  if (md5.empty() || md5 != bytes_md5) return false;
  return !photo.HasExtension(Protobuf::PhotoExtend::file_size) ||
         photo.GetExtension(Protobuf::PhotoExtend::file_size) == size;
}

int32 PhotoImportJob::PrepareImport(UploadData* data, const ImageCopySizes& sizes) {
  const FilePath path = data->m_filePath;
  std::string contents;
  int64 size = 0, time_ns = 0;
  if (int32 problem = ReadImportFile(path, &contents, &size, &time_ns)) return problem;
  if (m_importAbort.load()) return error_code::CANNOT_OPEN_FILE;
  data->m_original = Bytes(&contents);

  PhotoFileInfo info;
  const int32 code = MakeImportCopies(data, &info, sizes);
  if (code) return code;
  if (m_importAbort.load()) return error_code::CANNOT_OPEN_FILE;

  scoped_refptr<Protobuf::Photo> photo = info.photo;
  FillImportedRecord(path, info, Md5Digest(data->m_original->data()), size, time_ns, photo.get());
  // The original is read again for the upload: a file waiting for its
  // commit holds its copies only.
  data->m_original = nullptr;
  data->m_photo = photo;
  return 0;
}

void PhotoImportJob::OnImportWorkDone(scoped_refptr<UploadData> data, int32 code) {
  if (data.get()) m_upload.set_data(data.get());
  m_importCode = code;
  // A cancelled import stays cancelled: its slot is given back, nothing
  // is committed.
  GoImport(ImportEvent::kWorkDone);
  m_host->OnImportCompleted(this);
}

void PhotoImportJob::CommitImport() {
  if (!GoImport(ImportEvent::kCommit)) return;
  UploadData* data = upload_data();
  if (!CHECKED(data)) return;
  const FilePath path = data->m_filePath;
  unsigned char guid[16];
  if (!m_importCode && !CreateGuid(guid)) m_importCode = error_code::CANNOT_OPEN_FILE;
  if (m_importCode || !data->m_photo.get()) {
    data->ClearContent();
    m_host->OnPhotoImportError(path, m_importCode ? m_importCode : error_code::CANNOT_OPEN_FILE);
    return;
  }
  scoped_refptr<Protobuf::Photo> photo = data->m_photo;
  data->m_photoID = UniqueID::FromGuidBytes(guid);
  photo->set_id(data->m_photoID.ToBytes());
  photo->SetExtension(Protobuf::PhotoExtend::id2, data->m_photoID.high);

  const UniqueID collection = CollectionID();
  if (m_collectionImporter.get() && !m_collectionImporter->created_in_cache()) {
    m_collectionImporter->CreateCollectionInCache(data->m_photoID);
  }
  ImportCache* cache = ImportCache::Get();
  if (cache) {
    // The cache gets a record of its own: ours is released below.
    scoped_refptr<Protobuf::Photo> cached(new Protobuf::Photo(*photo));
    cache->AppendPhoto(collection, data->m_photoID, cached, path);
    if (HasBytes(data->m_thumbnail)) cache->SetPhotoThumbnail(data->m_photoID, data->m_thumbnail);
    if (HasBytes(data->m_display)) cache->SetPhotoDisplay(data->m_photoID, data->m_display);
  }
  m_host->OnImportPhoto(collection, photo);
  data->ClearContent();
  m_host->AddNotUploadedId(data->m_photoID);
}

void PhotoImportJob::Cancel(bool remove_photo) {
  GoImport(ImportEvent::kCancel);
  m_importAbort.store(true);
  m_upload.Cancel(remove_photo);
}

void PhotoImportJob::CancelPhoto(const UniqueID& photo) { m_upload.CancelPhoto(photo); }

void PhotoImportJob::AppendTask(Protobuf::TaskList* list) const {
  Protobuf::Task* task = list->add_tasks();
  const std::string id = photo_id().ToBytes();
  task->set_id(id);
  task->set_photo(id);
  task->set_collection_id(CollectionID().ToBytes());
  task->set_type(Protobuf::TASK_UPLOAD);
  if (error_code()) {
    task->set_status(Protobuf::Task::ST_Error);
    task->set_error_code(error_code());
  }
}

}  // namespace Brindle
