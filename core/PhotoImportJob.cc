#include "core/PhotoImportJob.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <openssl/evp.h>

#include "base/base64.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/utf_string_conversions.h"
#include "base/waitable_event.h"
#include "core/CollectionImporter.h"
#include "core/EventNotification.h"
#include "core/ImageCodec.h"
#include "core/ImageCopies.h"
#include "core/ImportCache.h"
#include "core/PhotoFileInfo.h"
#include "core/PhotoImporter.h"
#include "core/RawDecode.h"
#include "core/WSWrapper.h"
#include "core/brindle_thread.h"
#include "core/guid.h"
#include "core/image_type.h"

namespace Brindle {

namespace {

std::string MD5Digest(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr)) {
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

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

// A body that is the decimal number |number| and nothing else.
bool BodyIsNumber(const std::string& body, int number) {
  if (body.empty() || body.size() > 9) return false;
  int value = 0;
  for (char c : body) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value == number;
}

scoped_refptr<base::RefCountedString> Bytes(std::string* contents) {
  return scoped_refptr<base::RefCountedString>(base::RefCountedString::TakeString(contents));
}

bool HasBytes(const scoped_refptr<base::RefCountedString>& bytes) {
  return bytes.get() && bytes->size() > 0;
}

// Enciphers (or deciphers) the thumbnail, display copy and original of
// |data| under |key|, each into a buffer of its own (the old ones may be
// shared, with the cache for one). All or nothing: false, and |data|
// unchanged, when one of them could not be.
bool CryptUploadBytes(const TransferEncryptor& key, bool encipher, UploadData* data) {
  scoped_refptr<base::RefCountedString>* fields[] = {&data->m_thumbnail, &data->m_display,
                                                     &data->m_original};
  std::string out[3];
  for (int i = 0; i < 3; ++i) {
    if (!fields[i]->get()) continue;
    const std::string& in = (*fields[i])->data();
    if (!(encipher ? key.Encrypt(in, &out[i]) : key.Decrypt(in, &out[i]))) return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (fields[i]->get()) *fields[i] = Bytes(&out[i]);
  }
  return true;
}

// The MD5 digest of |bytes|, taken through |host| on a thread beside this
// one while |beside| runs here; taken here when no such thread is free.
std::string DigestBeside(PhotoImportJob::Host* host,
                         const scoped_refptr<base::RefCountedString>& bytes,
                         const std::function<void()>& beside) {
  struct Result : public base::RefCountedThreadSafe<Result> {
    base::WaitableEvent done{true, false};
    std::string digest;
    bool taken = false;
  };
  // Wakes the waiter when the work goes, run or dropped unrun.
  struct Signal {
    scoped_refptr<Result> result;
    ~Signal() { result->done.Signal(); }
  };
  scoped_refptr<Result> result(new Result);
  auto signal = std::make_unique<Signal>();
  signal->result = result;
  host->PostLoadWork([bytes, signal = std::move(signal)]() {
    signal->result->digest = MD5Digest(bytes->data());
    signal->result->taken = true;
  });
  beside();
  result->done.Wait();
  return result->taken ? result->digest : MD5Digest(bytes->data());
}

}  // namespace

bool ReadWholeFile(const FilePath& path, std::string* contents) {
  // Regular files only: a FIFO or a device named like a photo must not block
  // the import.
  return file_util::ReadRegularFileToString(path, contents);
}

// One upload request of a job: its reply, what it sends and how far the
// sending has come.
class UploadRequest : public ReplyCollector {
 public:
  UploadRequest(ReplyCollector::Owner* job, int32 kind, int32 part_index)
      : ReplyCollector(job, kind), part_index(part_index) {}

  const int32 part_index;
  // Bytes of this request sent so far.
  uint64 position = 0;

 private:
  ~UploadRequest() override {}
};

int32 UploadResultCode(const ReplyCollector& reply) {
  if (reply.status_code() == 500) {
    if (BodyIsNumber(reply.body(), 126)) return error_code::NO_FREE_SPACE;
    if (BodyIsNumber(reply.body(), 127)) return error_code::ALBUM_GONE;
    return error_code::SERVER_ERROR;
  }
  if (!reply.request_status().is_success()) return error_code::NETWORK_ERROR;
  if (reply.succeeded()) return 0;
  return error_code::SERVER_ERROR;
}

// PhotoImportJob: import -------------------------------------------------

PhotoImportJob::PhotoImportJob(Host* host)
    : m_host(host),
      m_sentBytes(0),
      m_retryCount(0),
      m_waitingForRetry(false),
      m_queueStarted(false),
      m_cancelled(false),
      m_stopped(false),
      m_initStarted(false),
      m_didThumbnailFinish(false),
      m_didDisplayFinish(false),
      m_didOriginalFinish(false),
      m_importStarted(false),
      m_importReady(false),
      m_importCode(0),
      m_importAbort(false),
      m_pendingQueries(0) {}

PhotoImportJob::~PhotoImportJob() {
  for (size_t i = 0; i < m_uploading.size(); ++i) m_uploading[i]->Detach();
}

void PhotoImportJob::SetSourceFile(const FilePath& path,
                                   const scoped_refptr<Protobuf::Photo>& photo,
                                   const scoped_refptr<base::RefCountedString>& thumbnail,
                                   const scoped_refptr<base::RefCountedString>& display) {
  m_uploadData = new UploadData(photo, thumbnail, display, path);
}

void PhotoImportJob::SetUploadPhotoId(const UniqueID& photo_id) {
  CHECK(!m_uploadData.get());
  m_uploadData = new UploadData(photo_id);
}

void PhotoImportJob::SetCollectionImporter(CollectionImporter* importer) {
  m_collectionImporter = importer;
}

UniqueID PhotoImportJob::CollectionID() const {
  return m_collectionImporter.get() ? m_collectionImporter->CollectionID() : UniqueID::Unset();
}

UniqueID PhotoImportJob::photo_id() const {
  return m_uploadData.get() ? m_uploadData->m_photoID : UniqueID::Unset();
}

FilePath PhotoImportJob::file_path() const {
  return m_uploadData.get() ? m_uploadData->m_filePath : FilePath();
}

namespace {

// Set only while no import runs: read on the pool threads without a lock.
std::function<void(const FilePath&)>* g_import_work_hook = nullptr;
// Set only while no upload runs: read on the Worker without a lock.
std::function<void(const UniqueID&)>* g_upload_request_hook = nullptr;
// Set only while no upload runs: read on the loading threads without a lock.
std::function<void(const FilePath&)>* g_load_work_hook = nullptr;
// Set only while no upload runs: read on the Worker without a lock.
std::function<bool(const FilePath&)>* g_load_refused_hook = nullptr;

}  // namespace

// static
void PhotoImportJob::SetImportWorkHookForTesting(std::function<void(const FilePath&)> hook) {
  delete g_import_work_hook;
  g_import_work_hook = hook ? new std::function<void(const FilePath&)>(std::move(hook)) : nullptr;
}

// static
void PhotoImportJob::SetUploadRequestHookForTesting(std::function<void(const UniqueID&)> hook) {
  delete g_upload_request_hook;
  g_upload_request_hook =
      hook ? new std::function<void(const UniqueID&)>(std::move(hook)) : nullptr;
}

// static
void PhotoImportJob::SetLoadWorkHookForTesting(std::function<void(const FilePath&)> hook) {
  delete g_load_work_hook;
  g_load_work_hook = hook ? new std::function<void(const FilePath&)>(std::move(hook)) : nullptr;
}

// static
void PhotoImportJob::SetLoadRefusedHookForTesting(std::function<bool(const FilePath&)> hook) {
  delete g_load_refused_hook;
  g_load_refused_hook = hook ? new std::function<bool(const FilePath&)>(std::move(hook)) : nullptr;
}

int32 MakeImportCopies(UploadData* data, PhotoFileInfo* info, const ImageCopySizes& sizes) {
  if (!data || !HasBytes(data->m_original) || !info) return error_code::UNSUPPORTED_TYPE;
  const unsigned char* bytes = data->m_original->front();
  const size_t length = data->m_original->size();
  if (!ReadPhotoFileInfo(bytes, length, info) || !info->photo.get()) {
    // A JPEG or PNG whose header reads is damaged further on.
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
  m_importStarted = true;
  scoped_refptr<PhotoImportJob> self(this);
  scoped_refptr<UploadData> copy = m_uploadData.get() ? m_uploadData->Copy() : nullptr;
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

int32 PhotoImportJob::PrepareImport(UploadData* data, const ImageCopySizes& sizes) {
  const FilePath path = data->m_filePath;
  if (int32 problem = ImportFileProblem(path)) return problem;
  std::string contents;
  if (!ReadWholeFile(path, &contents)) {
    // Changed since it was looked at (gone, replaced, grown), or unreadable.
    const int32 problem = ImportFileProblem(path);
    return problem ? problem : error_code::CANNOT_OPEN_FILE;
  }
  if (static_cast<int64>(contents.size()) > kMaxImportFileSize) return error_code::FILE_TOO_LARGE;
  if (contents.empty()) return error_code::FILE_EMPTY;
  if (m_importAbort.load()) return error_code::CANNOT_OPEN_FILE;
  data->m_original = Bytes(&contents);

  PhotoFileInfo info;
  const int32 code = MakeImportCopies(data, &info, sizes);
  if (code) return code;
  scoped_refptr<Protobuf::Photo> photo = info.photo;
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
  if (m_importAbort.load()) return error_code::CANNOT_OPEN_FILE;

  photo->set_md5(MD5Digest(data->m_original->data()));
  // The original is read again for the upload: a file waiting for its
  // commit holds its copies only.
  data->m_original = nullptr;
  photo->set_name(path.BaseName().value());
  photo->SetExtension(Protobuf::PhotoExtend::src_file, path.value());
  photo->SetExtension(Protobuf::PhotoExtend::original_file, path.value());
  photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
  data->m_photo = photo;
  return 0;
}

void PhotoImportJob::OnImportWorkDone(scoped_refptr<UploadData> data, int32 code) {
  if (data.get()) m_uploadData = data;
  m_importCode = code;
  m_importReady = true;
  m_host->OnImportCompleted(this);
}

void PhotoImportJob::CommitImport() {
  m_importReady = false;
  UploadData* data = m_uploadData.get();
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

// PhotoImportJob: loading for the upload ----------------------------------

void PhotoImportJob::StartInitData() {
  m_cancelled = false;
  m_stopped = false;
  // A loading on its way (also one a pause stopped) ends in its own notice.
  if (m_initStarted) return;
  m_initStarted = true;
  if (m_collectionImporter.get() && m_collectionImporter->gone()) {
    // Nothing to load: the job is loading until its notice runs, so that a
    // cancel, a pause or a log-out before it is seen by the queue.
    if (m_uploadData.get()) m_uploadData->m_errorCode = error_code::ALBUM_GONE;
    scoped_refptr<PhotoImportJob> self(this);
    MessageLoop::current()->PostTask(FROM_HERE, [self]() { self->NotifyInitDone(); });
    return;
  }
  if (m_uploadData.get() && (m_uploadData->m_loaded || m_uploadData->m_errorCode)) {
    // Loaded before (ahead, or for a start a pause stopped): until this
    // loading ends nothing of the photo may go, not even when its album
    // is settled meanwhile. An earlier loading's error goes too: this one
    // finds the file as it is now.
    scoped_refptr<UploadData> reloading = m_uploadData->Copy();
    reloading->m_loaded = false;
    reloading->m_errorCode = 0;
    m_uploadData = reloading;
  }
  QueryPhotoData();
}

void PhotoImportJob::QueryPhotoData() {
  ImportCache* cache = ImportCache::Get();
  const UniqueID id = photo_id();
  if (!id.IsValid() || !cache) {
    // An import that failed left no record to send: answered like a cache
    // that found nothing, on a later turn of the loop.
    scoped_refptr<PhotoImportJob> self(this);
    MessageLoop::current()->PostTask(FROM_HERE, [self]() { self->OnQueryPhotoData(); });
    return;
  }
  CHECK(m_uploadData->m_photoID.high);
  if (m_uploadData->m_encrypt || !m_uploadData->m_aheadKey.empty()) {
    // Bytes enciphered for an earlier try are never taken for plain ones:
    // the loading takes the copies from the cache (or makes them) and reads
    // the file afresh.
    scoped_refptr<UploadData> plain = m_uploadData->Copy();
    plain->m_thumbnail = nullptr;
    plain->m_display = nullptr;
    plain->m_original = nullptr;
    plain->m_encrypt = false;
    plain->m_aheadKey.clear();
    m_uploadData = plain;
  }
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(id.ToBytes());
  scoped_refptr<PhotoImportJob> self(this);
  m_pendingQueries = 3;
  cache->GetPhotos(ids,
                   [self](const scoped_refptr<Protobuf::PhotoList>& photos,
                          const scoped_refptr<Protobuf::IdList>&) { self->OnGetPhotos(photos); });
  cache->GetPhotoThumbnails(
      ids, [self](const UniqueID& photo, const scoped_refptr<base::RefCountedString>& bytes,
                  const std::string&) { self->OnGetThumbnail(photo, bytes); });
  cache->GetPhotoDisplayOnly(
      id, [self](const UniqueID& photo, const scoped_refptr<base::RefCountedString>& bytes,
                 const std::string&) { self->OnGetDisplay(photo, bytes); });
}

void PhotoImportJob::OnGetPhotos(const scoped_refptr<Protobuf::PhotoList>& photos) {
  if (!photos.get() || photos->photos_size() == 0) return;
  CHECK(UniqueID::FromBytes(photos->photos(0).id()) == m_uploadData->m_photoID);
  scoped_refptr<UploadData> copy = m_uploadData->Copy();
  copy->m_photo = new Protobuf::Photo(photos->photos(0));
  const std::string& original = copy->m_photo->GetExtension(Protobuf::PhotoExtend::original_file);
  if (!original.empty()) copy->m_filePath = FilePath(original);
  m_uploadData = copy;
}

void PhotoImportJob::OnGetThumbnail(const UniqueID& photo_id,
                                    const scoped_refptr<base::RefCountedString>& bytes) {
  CHECK(photo_id == m_uploadData->m_photoID);
  if (HasBytes(bytes)) m_uploadData->m_thumbnail = bytes;
}

void PhotoImportJob::OnGetDisplay(const UniqueID& photo_id,
                                  const scoped_refptr<base::RefCountedString>& bytes) {
  CHECK(photo_id == m_uploadData->m_photoID);
  if (HasBytes(bytes)) m_uploadData->m_display = bytes;
  OnQueryPhotoData();
}

void PhotoImportJob::OnQueryPhotoData() {
  if (m_cancelled) {
    DropLoading();
    return;
  }
  if (!m_uploadData.get()) {
    m_initStarted = false;
    m_host->OnUploadJobInitDone(this);
    return;
  }
  m_uploadData->m_encrypt = false;
  if (m_uploadData->m_photo.get()) {
    EnsureEncryptor();
    scoped_refptr<PhotoImportJob> self(this);
    scoped_refptr<UploadData> data = m_uploadData;
    scoped_refptr<TransferEncryptor> key = m_encryptor;
    auto load = [self, data, key]() { self->LoadFileForInitData(data, key); };
    // On an idle import-pool thread when there is one, so that the next
    // photo loads beside this one; else on the Importer thread, after the
    // loads before it.
    const bool refused = g_load_refused_hook && (*g_load_refused_hook)(m_uploadData->m_filePath);
    if (!refused && m_host->PostLoadWork(load)) return;
    if (refused || !BrindleThread::PostTask(BrindleThread::IMPORTER, FROM_HERE, load)) {
      // Not read: the photo fails like a file that could not be read, is
      // told, and waits for a retry; the queue goes on.
      LOG(ERROR) << "no thread takes the loading of " << m_uploadData->m_filePath.value();
      scoped_refptr<UploadData> failed = m_uploadData->Copy();
      failed->ClearContent();
      failed->m_errorCode = error_code::CANNOT_OPEN_FILE;
      OnLoadFileForInitData(failed);
    }
    return;
  }
  ImportCache* cache = ImportCache::Get();
  if (cache && m_uploadData->m_photoID.IsValid()) cache->DeleteUploadPhoto(m_uploadData->m_photoID);
  m_uploadData->m_errorCode = error_code::PHOTO_GONE;
  m_initStarted = false;
  m_host->OnUploadJobInitDone(this);
}

void PhotoImportJob::LoadFileForInitData(scoped_refptr<UploadData> data,
                                         scoped_refptr<TransferEncryptor> encryptor) {
  if (g_load_work_hook) (*g_load_work_hook)(data->m_filePath);
  scoped_refptr<UploadData> copy = data->Copy();
  std::string contents;
  int64 size = 0;
  bool too_large = file_util::GetFileSize(copy->m_filePath, &size) && size > kMaxImportFileSize;
  bool read = !too_large && ReadWholeFile(copy->m_filePath, &contents) &&
              static_cast<int64>(contents.size()) <= kMaxImportFileSize;
  if (too_large) {
    // The file was swapped for one larger than any import may be.
    copy->m_errorCode = error_code::FILE_TOO_LARGE;
    copy->ClearContent();
  } else if (!read) {
    copy->m_errorCode = error_code::FILE_GONE;
    copy->ClearContent();
    LOG(ERROR) << "要上传的文件已经不存在了 file name" << copy->m_filePath.value();
  } else {
    copy->m_original = Bytes(&contents);
    scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo(*copy->m_photo));
    photo->set_collectionid(CollectionID().ToBytes());
    photo->set_photo_size(static_cast<int64>(copy->m_original->size()));
    // The loading's two long steps at once: the digest beside, the
    // original enciphered ahead here (from the plain bytes the copies may
    // still be made from below).
    std::string original_cipher;
    const scoped_refptr<base::RefCountedString> enciphered = copy->m_original;
    const std::string digest = DigestBeside(m_host, copy->m_original, [&]() {
      if (encryptor.get() && !encryptor->GetRawKey().empty())
        encryptor->Encrypt(copy->m_original->data(), &original_cipher);
    });
    ImportCache* cache = ImportCache::Get();
    if (digest != photo->md5()) {
      photo->set_md5(digest);
      // The cache keeps its own record: this one changes below.
      if (cache) cache->UpdatePhoto(scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(*photo)));
      copy->m_display = nullptr;
    }
    const std::string key = encryptor.get() ? encryptor->GetRawKey() : std::string();
    photo->set_encryptkey(base::Base64Encode(key));
    copy->m_photo = photo;
    if (!HasBytes(copy->m_display) || !HasBytes(copy->m_thumbnail)) {
      CreateThumbnailAndDisplay(copy.get(), false);
      if (cache && HasBytes(copy->m_thumbnail)) {
        cache->SetPhotoThumbnail(copy->m_photoID, copy->m_thumbnail);
      }
      if (cache && HasBytes(copy->m_display)) {
        cache->SetPhotoDisplay(copy->m_photoID, copy->m_display);
      }
    }
    if (copy->m_imageType == IMAGE_TYPE_UNKNOWN) {
      // A restored job whose copies were cached: tell the type by the bytes.
      copy->m_imageType =
          GetImageType(copy->m_original->front(), static_cast<int32>(copy->m_original->size()));
    }
    copy->m_loaded = true;
    photo->set_photo_type(GetImageMimeType(copy->m_imageType));
    if (copy->m_original.get() != enciphered.get()) original_cipher.clear();
    EncipherAhead(encryptor.get(), copy.get(), &original_cipher);
  }
  scoped_refptr<PhotoImportJob> self(this);
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [self, copy]() { self->OnLoadFileForInitData(copy); });
}

void PhotoImportJob::OnLoadFileForInitData(scoped_refptr<UploadData> data) {
  if (m_cancelled) {
    DropLoading();
    return;
  }
  m_uploadData = data;
  if (data->m_errorCode) {
    m_host->OnPhotoUploadError(data->m_photoID, data->m_filePath, data->m_errorCode);
  }
  m_initStarted = false;
  m_host->OnUploadJobInitDone(this);
}

void PhotoImportJob::NotifyInitDone() {
  // Stopped or cancelled meanwhile: the queue no longer waits for this job.
  if (m_cancelled) {
    DropLoading();
    return;
  }
  m_initStarted = false;
  // Told when the notice runs, also when a retry came meanwhile.
  if (m_uploadData.get()) m_uploadData->m_errorCode = error_code::ALBUM_GONE;
  m_host->OnPhotoUploadError(photo_id(), file_path(), error_code::ALBUM_GONE);
  m_host->OnUploadJobInitDone(this);
}

void PhotoImportJob::DropLoading() {
  m_initStarted = false;
  // A cancelled job left the queue, which counted its loading out then.
  if (m_stopped) m_host->OnUploadJobInitDropped(this);
}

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

// PhotoImportJob: upload ---------------------------------------------------

void PhotoImportJob::StartUpload() {
  CHECK(m_uploading.size() == 0);
  m_cancelled = false;
  m_stopped = false;
  if (!CHECKED(m_collectionImporter)) {
    m_host->OnUploadJobFinished(this);
    return;
  }
  if (error_code() == error_code::PHOTO_GONE) {
    // Nothing is left to send: the collection need not be asked for.
    m_host->OnUploadJobFinished(this);
    return;
  }
  if (!ready_to_send()) {
    // Still loading: the importer starts the job again when that ends.
    return;
  }
  if (m_collectionImporter->needs_check()) {
    m_collectionImporter->EnsureCollection();
    return;
  }
  OnCollectionReady();
}

void PhotoImportJob::OnCollectionReady() {
  if (m_cancelled) return;
  if (m_collectionImporter.get() && m_collectionImporter->gone()) {
    // The loading may have found the album gone already and said so.
    if (error_code() != error_code::ALBUM_GONE) {
      if (m_uploadData.get()) m_uploadData->m_errorCode = error_code::ALBUM_GONE;
      m_host->OnPhotoUploadError(photo_id(), file_path(), error_code::ALBUM_GONE);
    }
    m_host->OnUploadJobFinished(this);
    return;
  }
  // Loading again (its file may have changed): the data is not whole yet;
  // the end of the loading starts the job.
  if (m_initStarted) return;
  StartRequests();
}

void PhotoImportJob::StartRequests() {
  m_startTime = base::Time::Now();
  if (m_cancelled) return;
  // A start (also after a pause or a retry by hand) has every round again.
  m_retryCount = 0;
  m_retry.Reset();
  if (!m_uploadData.get() || m_uploadData->m_errorCode) {
    m_host->OnUploadJobFinished(this);
    return;
  }
  if (m_uploadData->m_loaded) SendMetadata();
}

void PhotoImportJob::SendMetadata() {
  m_host->OnPhotoUploading(photo_id());
  m_didThumbnailFinish = m_didDisplayFinish = m_didOriginalFinish = false;
  m_partStatus.Init(kDefaultPartSize, m_uploadData->m_original.get());
  StartRequest(UPLOAD_FIRST_METADATA, -1);
}

void PhotoImportJob::StartRequest(int32 kind, int32 part_index) {
  UploadData* data = m_uploadData.get();
  WSWrapper* factory = WSWrapper::GetInstance();
  WSWrapper::ClientRef client;
  const UniqueID id = data->m_photoID;
  switch (kind) {
    case UPLOAD_FIRST_METADATA:
    case UPLOAD_FINAL_METADATA: {
      // The request serialises its own record on the network thread.
      scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo(*data->m_photo));
      client = factory->UploadPhotoMetadata(photo.get());
      break;
    }
    case UPLOAD_THUMBNAIL:
      client = factory->UploadPhotoThumbnail(&data->m_thumbnail->data(), id);
      break;
    case UPLOAD_DISPLAY: client = factory->UploadPhotoDisplay(&data->m_display->data(), id); break;
    case UPLOAD_ORIGINAL_PART: {
      std::string part;
      m_partStatus.GetPartData(part_index, &part);
      // The factory writes "index|count|size|total" from (index, size, count, total).
      client = factory->UploadPhotoOriginalPart(GetImageMimeType(data->m_imageType), id, part_index,
                                                m_partStatus.part_size(), m_partStatus.part_count(),
                                                static_cast<int32>(m_partStatus.data()->size()),
                                                std::move(part));
      break;
    }
    default: CHECK(false); return;
  }
  scoped_refptr<UploadRequest> request(new UploadRequest(this, kind, part_index));
  request->HoldOwner(this);
  request->ExpectMessage("Protobuf.UploadStatus");
  request->KeepBody(kMaxReplyBody);
  m_uploading.push_back(request);
  if (g_upload_request_hook) (*g_upload_request_hook)(id);
  // The network thread could not be had: the request failed at the network
  // level, and its completion says so.
  request->StartOrFail(client, -1);
}

void PhotoImportJob::OnUploadStatus(const Protobuf::UploadStatus& status) {
  CHECK(m_collectionImporter);
  UploadData* data = m_uploadData.get();
  if (!data || !data->m_loaded) return;
  m_didThumbnailFinish = status.thumbnailstauts();
  m_didDisplayFinish = status.displaystatus();
  m_sentBytes = 0;
  if (m_didThumbnailFinish && data->m_thumbnail.get()) m_sentBytes += data->m_thumbnail->size();
  if (m_didDisplayFinish && data->m_display.get()) m_sentBytes += data->m_display->size();

  std::string key;
  if (base::Base64Decode(status.encryptkey(), &key) && key.size() == kTransferKeySize) {
    SetEncryptKey(key);
  }
  EncryptUploadData(data);

  if (status.has_originalcomplected() && status.originalcomplected()) {
    m_partStatus.Clear();
    m_didOriginalFinish = true;
    return;
  }
  if (status.partsize() <= 1000) {
    m_partStatus.Init(kDefaultPartSize, data->m_original.get());
    m_didOriginalFinish = m_partStatus.IsComplete();
    return;
  }
  m_partStatus.Init(status.partsize(), data->m_original.get());
  const int32 count = m_partStatus.part_count();
  const int ranges = status.originalstatus_size();
  if (ranges % 2 == 0) {
    // Pairs of inclusive ranges of missing parts: every part outside them
    // is held by the service. Ranges are clamped to the parts there are.
    int32 cursor = 0;
    auto mark_done_until = [this, count, &cursor](int64 end) {  // exclusive
      int64 limit = std::min<int64>(end, count);
      for (; cursor < limit; ++cursor) {
        m_partStatus.SetPartStatus(cursor, PartUploadStatus::DONE);
        m_sentBytes += static_cast<uint64>(m_partStatus.GetPartSize(cursor));
      }
    };
    for (int i = 0; i < ranges && cursor < count; i += 2) {
      int64 first = status.originalstatus(i);
      int64 last = status.originalstatus(i + 1);
      if (first < cursor) first = cursor;  // out of order or negative: nothing done before
      mark_done_until(first);
      int64 next = std::max<int64>(last + 1, cursor);
      cursor = static_cast<int32>(std::min<int64>(next, count));
    }
    mark_done_until(count);
  }
  m_didOriginalFinish = m_partStatus.IsComplete();
}

void PhotoImportJob::EnsureEncryptor() {
  if (m_encryptor.get()) return;
  m_encryptor = new TransferEncryptor;
  m_encryptor->InitWithRandomKey();
}

void PhotoImportJob::SetEncryptKey(const std::string& raw_key) {
  scoped_refptr<TransferEncryptor> encryptor(new TransferEncryptor);
  if (encryptor->InitWithRawKey(raw_key)) m_encryptor = encryptor;
}

// static
void PhotoImportJob::EncipherAhead(const TransferEncryptor* encryptor, UploadData* data,
                                   std::string* original_cipher) {
  const std::string key = encryptor ? encryptor->GetRawKey() : std::string();
  if (key.empty()) return;
  // An original enciphered already is left out of the step below.
  scoped_refptr<base::RefCountedString> plain_original;
  if (original_cipher && !original_cipher->empty()) plain_original.swap(data->m_original);
  if (!CryptUploadBytes(*encryptor, true, data)) {
    if (plain_original.get()) data->m_original = plain_original;
    return;
  }
  if (plain_original.get()) data->m_original = Bytes(original_cipher);
  data->m_aheadKey = key;
}

void PhotoImportJob::EncryptUploadData(UploadData* data) {
  if (!CHECKED(data) || !CHECKED(m_encryptor) || data->m_encrypt) return;
  if (!data->m_aheadKey.empty()) {
    std::string ahead_key;
    ahead_key.swap(data->m_aheadKey);
    if (ahead_key == m_encryptor->GetRawKey()) {
      data->m_encrypt = true;
      return;
    }
    // The service holds the photo under another key (an upload begun
    // earlier): back to the plain bytes, then enciphered under its key.
    scoped_refptr<TransferEncryptor> ahead(new TransferEncryptor(m_encryptor->iv()));
    if (!ahead->InitWithRawKey(ahead_key) || !CryptUploadBytes(*ahead, false, data)) {
      // Nothing that could be sent: the metadata's completion fails the job.
      LOG(ERROR) << "The bytes enciphered ahead of photo " << data->m_photoID
                 << " cannot be deciphered.";
      return;
    }
  }
  // Without a key nothing is enciphered, and the metadata's completion
  // fails the job rather than send plain bytes.
  if (CryptUploadBytes(*m_encryptor, true, data)) data->m_encrypt = true;
}

void PhotoImportJob::SendData() {
  UploadData* data = m_uploadData.get();
  CHECK(data->m_encrypt);
  m_retryCount = 0;
  if (!m_didThumbnailFinish) {
    if (HasBytes(data->m_thumbnail)) {
      StartRequest(UPLOAD_THUMBNAIL, -1);
    } else {
      m_didThumbnailFinish = true;  // nothing to send
    }
  }
  if (!m_didDisplayFinish) {
    if (HasBytes(data->m_display)) {
      StartRequest(UPLOAD_DISPLAY, -1);
    } else {
      m_didDisplayFinish = true;
    }
  }
  if (!SendParts() && m_partStatus.IsComplete()) {
    m_didOriginalFinish = true;
    if (m_didThumbnailFinish && m_didDisplayFinish && m_uploading.empty()) {
      Finish(m_uploadData.get());
    }
  }
}

bool PhotoImportJob::SendParts() {
  if (m_uploading.size() >= kMaxRunningRequests) return false;
  bool started = false;
  for (int32 i = 0; i < m_partStatus.part_count(); ++i) {
    if (m_partStatus.GetPartStatus(i) != PartUploadStatus::WAITING) continue;
    m_partStatus.SetPartStatus(i, PartUploadStatus::SENDING);
    StartRequest(UPLOAD_ORIGINAL_PART, i);
    started = true;
    if (m_uploading.size() >= kMaxRunningRequests) break;
  }
  return started;
}

void PhotoImportJob::SendFinalMetadata() {
  m_didThumbnailFinish = m_didDisplayFinish = m_didOriginalFinish = false;
  m_partStatus.Init(kDefaultPartSize, m_uploadData->m_original.get());
  StartRequest(UPLOAD_FINAL_METADATA, -1);
}

void PhotoImportJob::OnReplyUploadProgress(ReplyCollector* reply, uint64 position, uint64 size) {
  static_cast<UploadRequest*>(reply)->position = position;
  NotifyProgress();
}

void PhotoImportJob::OnReplyMessage(ReplyCollector* reply,
                                    const scoped_refptr<google::protobuf::Message>& message) {
  OnUploadStatus(static_cast<const Protobuf::UploadStatus&>(*message));
}

void PhotoImportJob::OnReplyCompleted(ReplyCollector* reply) {
  if (m_cancelled) return;
  scoped_refptr<PhotoImportJob> keep(this);
  UploadRequest* request = static_cast<UploadRequest*>(reply);
  switch (reply->kind()) {
    case UPLOAD_FIRST_METADATA: OnMetadataCompleted(request); break;
    case UPLOAD_THUMBNAIL:
    case UPLOAD_DISPLAY:
    case UPLOAD_ORIGINAL_PART: OnDataCompleted(request); break;
    case UPLOAD_FINAL_METADATA: OnFinalMetadataCompleted(request); break;
  }
}

int32 PhotoImportJob::GetResultCode(const ReplyCollector& reply) {
  const int32 code = UploadResultCode(reply);
  if (code == error_code::ALBUM_GONE && m_collectionImporter.get())
    m_collectionImporter->MarkGone();
  return code;
}

void PhotoImportJob::RemoveRequest(UploadRequest* request) {
  for (auto it = m_uploading.begin(); it != m_uploading.end(); ++it) {
    if (it->get() == request) {
      m_uploading.erase(it);
      return;
    }
  }
}

void PhotoImportJob::OnMetadataCompleted(UploadRequest* request) {
  RemoveRequest(request);
  // Without the metadata nothing else can go: a network outage would fail
  // every queued photo within seconds. It waits like the data requests.
  if (RetryLater(request)) return;
  int32 code = GetResultCode(*request);
  // A metadata answer without the service's upload state leaves the data
  // unenciphered: nothing may be sent then.
  if (code == 0 && !m_uploadData->m_encrypt) code = error_code::SERVER_ERROR;
  if (code) {
    LOG(ERROR) << "upload photo error photoID.high=" << photo_id().high
               << " photoID.low=" << photo_id().low << " file name=" << file_path().value();
    ErrorPath(code);
    return;
  }
  OnRequestSucceeded();
  SendData();
}

void PhotoImportJob::OnDataCompleted(UploadRequest* request) {
  RemoveRequest(request);
  const int32 kind = request->kind();
  const int32 index = request->part_index;
  if (RetryLater(request)) return;
  if (int32 code = GetResultCode(*request)) {
    ErrorPath(code);
    return;
  }
  OnRequestSucceeded();
  switch (kind) {
    case UPLOAD_THUMBNAIL:
      m_didThumbnailFinish = true;
      m_sentBytes += m_uploadData->m_thumbnail.get() ? m_uploadData->m_thumbnail->size() : 0;
      break;
    case UPLOAD_DISPLAY:
      m_didDisplayFinish = true;
      m_sentBytes += m_uploadData->m_display.get() ? m_uploadData->m_display->size() : 0;
      break;
    case UPLOAD_ORIGINAL_PART:
      m_sentBytes += static_cast<uint64>(m_partStatus.GetPartSize(index));
      m_partStatus.SetPartStatus(index, PartUploadStatus::DONE);
      if (SendParts() || !m_partStatus.IsComplete()) return;
      m_didOriginalFinish = true;
      break;
  }
  OnAllDataSent();
}

void PhotoImportJob::OnAllDataSent() {
  if (m_didThumbnailFinish && m_didDisplayFinish && m_didOriginalFinish && m_uploading.empty()) {
    SendFinalMetadata();
  }
}

void PhotoImportJob::OnFinalMetadataCompleted(UploadRequest* request) {
  RemoveRequest(request);
  if (RetryLater(request)) return;
  if (int32 code = GetResultCode(*request)) {
    ErrorPath(code);
    return;
  }
  OnRequestSucceeded();
  CHECK(m_didDisplayFinish && m_didThumbnailFinish && m_didOriginalFinish);
  Finish(m_uploadData.get());
}

bool PhotoImportJob::RetryLater(UploadRequest* request) {
  if (!FailedForAPassingReason(*request)) return false;
  const int32 kind = request->kind();
  const int32 index = request->part_index;
  // A part whose bytes cannot be cut again is not sent again.
  if (kind == UPLOAD_ORIGINAL_PART && m_partStatus.GetPartSize(index) <= 0) return false;
  if (!m_retry.waiting()) {
    // One round per pause, however many requests failed together: the tries
    // are counted over time, not per request.
    if (m_retryCount >= kMaxRetries) return false;
    ++m_retryCount;
    const int64 delay_ms = m_retry.Schedule(
        FROM_HERE, [this]() { SendParked(); }, FailedAtNetworkLevel(*request));
    LOG(INFO) << "upload of photo " << photo_id() << " tries again in " << delay_ms << " ms ("
              << m_retryCount << " of " << kMaxRetries << ")";
    SetWaitingForRetry(true);
  }
  m_parked.push_back(std::make_pair(kind, index));
  return true;
}

void PhotoImportJob::SendParked() {
  std::vector<std::pair<int32, int32> > parked;
  parked.swap(m_parked);
  if (m_cancelled || !m_uploadData.get() || !m_uploadData->m_loaded) return;
  scoped_refptr<PhotoImportJob> keep(this);
  for (const std::pair<int32, int32>& request : parked) StartRequest(request.first, request.second);
}

void PhotoImportJob::OnRequestSucceeded() {
  m_retryCount = 0;
  m_retry.Reset();
  // Requests still waiting for their round keep waiting (the round comes
  // soon); the service answers again.
  if (!m_retry.waiting()) SetWaitingForRetry(false);
}

void PhotoImportJob::SetWaitingForRetry(bool waiting) {
  if (m_waitingForRetry == waiting) return;
  m_waitingForRetry = waiting;
  m_host->OnUploadWaiting(this, waiting);
}

void PhotoImportJob::ErrorPath(int32 code) {
  // The job is over: its other requests must not report anything later.
  CancelRequests();
  scoped_refptr<UploadData> copy = m_uploadData->Copy();
  copy->ClearContent();
  copy->m_errorCode = code;
  m_uploadData = copy;
  m_partStatus.Clear();
  m_host->OnPhotoUploadError(copy->m_photoID, copy->m_filePath, code);
  Finish(copy.get());
}

void PhotoImportJob::NotifyProgress() {
  UploadData* data = m_uploadData.get();
  if (!data) return;
  uint64 total = 0;
  if (data->m_thumbnail.get()) total += data->m_thumbnail->size();
  if (data->m_display.get()) total += data->m_display->size();
  if (data->m_original.get()) total += data->m_original->size();
  m_host->OnPhotoUploadProgress(photo_id(), GetSentBytes(), total);
}

uint64 PhotoImportJob::GetSentBytes() const {
  uint64 sent = m_sentBytes;
  for (size_t i = 0; i < m_uploading.size(); ++i) sent += m_uploading[i]->position;
  return sent;
}

void PhotoImportJob::Finish(UploadData* data) {
  scoped_refptr<PhotoImportJob> keep(this);
  CHECK(m_collectionImporter);
  if ((!data || !data->m_errorCode) && m_collectionImporter.get()) {
    const UniqueID collection = CollectionID();
    const UniqueID photo = photo_id();
    int64 last_modify = data && data->m_photo.get() ? data->m_photo->lastmodify() : 0;
    ImportCache* cache = ImportCache::Get();
    if (cache) {
      cache->SetPhotoUploaded(photo, last_modify);
      cache->AppendPhotoToCollection(collection, photo);
      if (photo == m_collectionImporter->face_candidate() && !m_collectionImporter->is_event()) {
        cache->ChangeAlbumFaceID(collection, photo);
      }
    }
    m_host->OnUploadPhoto(collection, photo);
  }
  m_uploading.clear();
  m_retry.Cancel();
  m_parked.clear();
  SetWaitingForRetry(false);
  m_host->OnUploadJobFinished(this);
}

void PhotoImportJob::CancelRequests() {
  std::vector<scoped_refptr<UploadRequest> > running;
  running.swap(m_uploading);
  for (size_t i = 0; i < running.size(); ++i) running[i]->Detach();
  m_retry.Cancel();
  m_parked.clear();
  SetWaitingForRetry(false);
}

void PhotoImportJob::Stop() {
  m_cancelled = true;
  m_stopped = true;
  CancelRequests();
}

void PhotoImportJob::ReleaseLoadedBytes() {
  if (!m_uploadData.get()) return;
  scoped_refptr<UploadData> copy = m_uploadData->Copy();
  copy->ClearContent();
  m_uploadData = copy;
  m_partStatus.Clear();
}

void PhotoImportJob::DeletePhotoFromCollection(const UniqueID& photo_id) {
  ImportCache* cache = ImportCache::Get();
  if (!cache) return;
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(photo_id.ToBytes());
  cache->DeletePhotoFromCollection(CollectionID(), ids, false);
}

void PhotoImportJob::Cancel(bool remove_photo) {
  m_cancelled = true;
  m_stopped = false;
  m_importAbort.store(true);
  CancelRequests();
  if (remove_photo && m_uploadData.get()) {
    const UniqueID photo = photo_id();
    Host* host = m_host;
    BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                            [host, photo]() { host->RemoveNotUploadedId(photo); });
    EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyUploadStatus, photo,
                                  static_cast<int32>(UPLOAD_CANCELLED));
    if (photo.IsValid()) DeletePhotoFromCollection(photo);
  }
}

void PhotoImportJob::CancelPhoto(const UniqueID& photo) {
  m_cancelled = true;
  m_stopped = false;
  if (!m_uploadData.get() || !(m_uploadData->m_photoID == photo)) return;
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyUploadStatus, photo,
                                static_cast<int32>(UPLOAD_CANCELLED));
  CancelRequests();
  DeletePhotoFromCollection(photo);
}

}  // namespace Brindle
