#include "core/transfer/photo_upload_job.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <openssl/evp.h>

#include "base/base64.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "core/image/image_copies.h"
#include "core/image/image_type.h"
#include "core/image/photo_file_info.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/collection_importer.h"
#include "core/transfer/import_cache.h"
#include "core/transfer/import_file.h"

namespace Brindle {

namespace {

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
    if (fields[i]->get()) *fields[i] = BytesOf(&out[i]);
  }
  return true;
}

// Set only while no upload runs: read on the Worker without a lock.
std::function<void(const UniqueID&)>* g_upload_request_hook = nullptr;
// Set only while no upload runs: read on the loading threads without a lock.
std::function<void(const FilePath&)>* g_load_work_hook = nullptr;
// Set only while no upload runs: read on the Worker without a lock.
std::function<bool(const FilePath&)>* g_load_refused_hook = nullptr;

template <class Hook>
void SetHook(Hook** slot, Hook hook) {
  delete *slot;
  *slot = hook ? new Hook(std::move(hook)) : nullptr;
}

}  // namespace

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

// static
void PhotoUploadJob::SetUploadRequestHookForTesting(std::function<void(const UniqueID&)> hook) {
  SetHook(&g_upload_request_hook, std::move(hook));
}

// static
void PhotoUploadJob::SetLoadWorkHookForTesting(std::function<void(const FilePath&)> hook) {
  SetHook(&g_load_work_hook, std::move(hook));
}

// static
void PhotoUploadJob::SetLoadRefusedHookForTesting(std::function<bool(const FilePath&)> hook) {
  SetHook(&g_load_refused_hook, std::move(hook));
}

PhotoUploadJob::PhotoUploadJob(Host* host, const TransferParts& parts)
    : m_host(host),
      m_parts(parts),
      m_state(UploadState::kQueued),
      m_phase(UploadState::kSendingMetadata),
      m_loadPending(false),
      m_sentBytes(0),
      m_retryCount(0),
      m_didThumbnailFinish(false),
      m_didDisplayFinish(false),
      m_didOriginalFinish(false) {
  // The queue hears again what the round waits for whenever that is judged
  // anew (the probe's verdict, an answer).
  m_retry.set_reason_told([this](WaitReason) {
    if (waiting_for_retry()) m_host->OnUploadWaiting(this, true);
  });
}

PhotoUploadJob::~PhotoUploadJob() {
  for (size_t i = 0; i < m_uploading.size(); ++i) m_uploading[i]->Detach();
}

bool PhotoUploadJob::Go(UploadEvent event) {
  UploadState next;
  if (!NextUploadState(m_state, event, m_phase, &next)) {
    VLOG(1) << "upload of photo " << photo_id() << ": \"" << UploadEventName(event)
            << "\" has no place in \"" << UploadStateName(m_state) << "\"";
    return false;
  }
  const UploadState before = m_state;
  if (next == UploadState::kWaitingForRetry && IsSendingState(before)) m_phase = before;
  m_state = next;
  const bool waited = before == UploadState::kWaitingForRetry;
  const bool waits = next == UploadState::kWaitingForRetry;
  if (waited != waits) m_host->OnUploadWaiting(this, waits);
  return true;
}

scoped_refptr<PhotoUploadJob> PhotoUploadJob::Keep() const {
  return scoped_refptr<PhotoUploadJob>(const_cast<PhotoUploadJob*>(this));
}

UniqueID PhotoUploadJob::photo_id() const {
  return m_uploadData.get() ? m_uploadData->m_photoID : UniqueID::Unset();
}

FilePath PhotoUploadJob::file_path() const {
  return m_uploadData.get() ? m_uploadData->m_filePath : FilePath();
}

void PhotoUploadJob::set_collection_importer(CollectionImporter* importer) {
  m_collectionImporter = importer;
}

UniqueID PhotoUploadJob::CollectionID() const {
  return m_collectionImporter.get() ? m_collectionImporter->CollectionID() : UniqueID::Unset();
}

// Loading for the upload -----------------------------------------------------

void PhotoUploadJob::StartInitData() {
  if (m_state == UploadState::kCancelled) return;
  if (m_loadPending) {
    // A loading on its way (also one a stop dropped) ends in its own
    // notice: it is wanted again.
    if (m_state != UploadState::kLoading) Go(UploadEvent::kLoad);
    return;
  }
  if (!Go(UploadEvent::kLoad)) {
    LOG(WARNING) << "upload of photo " << photo_id() << " cannot load while "
                 << UploadStateName(m_state);
    return;
  }
  m_loadPending = true;
  CollectionImporter* importer = collection_importer();
  if (importer && importer->gone()) {
    // Nothing to load: the job is loading until its notice runs, so that a
    // cancel, a pause or a log-out before it is seen by the queue. The
    // notice tells the album gone, unless the album's answer told it first.
    scoped_refptr<PhotoUploadJob> keep = Keep();
    MessageLoop::current()->PostTask(FROM_HERE, [keep]() { keep->NotifyInitDone(); });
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

void PhotoUploadJob::QueryPhotoData() {
  ImportCache* cache = m_parts.cache;
  const UniqueID id = photo_id();
  if (!id.IsValid() || !cache) {
    // An import that failed left no record to send: answered like a cache
    // that found nothing, on a later turn of the loop.
    scoped_refptr<PhotoUploadJob> keep = Keep();
    MessageLoop::current()->PostTask(FROM_HERE, [keep]() { keep->OnQueryPhotoData(); });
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
  scoped_refptr<PhotoUploadJob> keep = Keep();
  cache->GetPhotos(ids,
                   [keep](const scoped_refptr<Protobuf::PhotoList>& photos,
                          const scoped_refptr<Protobuf::IdList>&) { keep->OnGetPhotos(photos); });
  cache->GetPhotoThumbnails(
      ids, [keep](const UniqueID& photo, const scoped_refptr<base::RefCountedString>& bytes,
                  const std::string&) { keep->OnGetThumbnail(photo, bytes); });
  cache->GetPhotoDisplayOnly(
      id, [keep](const UniqueID& photo, const scoped_refptr<base::RefCountedString>& bytes,
                 const std::string&) { keep->OnGetDisplay(photo, bytes); });
}

void PhotoUploadJob::OnGetPhotos(const scoped_refptr<Protobuf::PhotoList>& photos) {
  if (!photos.get() || photos->photos_size() == 0) return;
  CHECK(UniqueID::FromBytes(photos->photos(0).id()) == m_uploadData->m_photoID);
  scoped_refptr<UploadData> copy = m_uploadData->Copy();
  copy->m_photo = new Protobuf::Photo(photos->photos(0));
  const std::string& original = copy->m_photo->GetExtension(Protobuf::PhotoExtend::original_file);
  if (!original.empty()) copy->m_filePath = FilePath(original);
  m_uploadData = copy;
}

void PhotoUploadJob::OnGetThumbnail(const UniqueID& photo_id,
                                    const scoped_refptr<base::RefCountedString>& bytes) {
  CHECK(photo_id == m_uploadData->m_photoID);
  if (HasBytes(bytes)) m_uploadData->m_thumbnail = bytes;
}

void PhotoUploadJob::OnGetDisplay(const UniqueID& photo_id,
                                  const scoped_refptr<base::RefCountedString>& bytes) {
  CHECK(photo_id == m_uploadData->m_photoID);
  if (HasBytes(bytes)) m_uploadData->m_display = bytes;
  OnQueryPhotoData();
}

void PhotoUploadJob::OnQueryPhotoData() {
  if (m_state != UploadState::kLoading || !m_uploadData.get()) {
    EndLoading(nullptr, false);
    return;
  }
  m_uploadData->m_encrypt = false;
  if (m_uploadData->m_photo.get()) {
    EnsureEncryptor();
    scoped_refptr<PhotoUploadJob> keep = Keep();
    scoped_refptr<UploadData> data = m_uploadData;
    scoped_refptr<TransferEncryptor> key = m_encryptor;
    const ImageCopySizes sizes = m_parts.CopySizes();
    auto load = [keep, data, key, sizes]() { keep->LoadFileForInitData(data, key, sizes); };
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
  // The photo's record is gone from the cache: nothing to send, and no
  // notice (the queue drops the job).
  ImportCache* cache = m_parts.cache;
  if (cache && m_uploadData->m_photoID.IsValid()) cache->DeleteUploadPhoto(m_uploadData->m_photoID);
  m_uploadData->m_errorCode = error_code::PHOTO_GONE;
  EndLoading(nullptr, false);
}

void PhotoUploadJob::LoadFileForInitData(scoped_refptr<UploadData> data,
                                         scoped_refptr<TransferEncryptor> encryptor,
                                         const ImageCopySizes& sizes) {
  if (g_load_work_hook) (*g_load_work_hook)(data->m_filePath);
  scoped_refptr<UploadData> copy = data->Copy();
  // One pass over the file's bytes: read, digested and enciphered ahead
  // piece by piece (the plain bytes kept too: the copies may still be made
  // from them below).
  UploadRead read;
  int32 problem = ReadImportFileForUpload(copy->m_filePath, encryptor.get(), &read);
  // A file gone since its import keeps the upload's own reason.
  if (problem == error_code::FILE_NOT_FOUND) problem = error_code::FILE_GONE;
  if (!problem) {
    copy->m_original = BytesOf(&read.contents);
    std::string original_cipher;
    original_cipher.swap(read.cipher);
    const scoped_refptr<base::RefCountedString> enciphered = copy->m_original;
    // What goes up is the photo that was imported: a file changed since is
    // imported again from what it holds now, or fails for what it is.
    if (!IsImportedFile(*copy->m_photo, read.md5, read.size)) {
      problem = ImportChangedFile(copy.get(), read.md5, read.size, read.time_ns, sizes);
    }
    if (!problem) {
      LoadedForUpload(copy.get(), encryptor.get(), &original_cipher, enciphered.get(), sizes);
    }
  }
  if (problem) {
    copy->m_errorCode = problem;
    copy->ClearContent();
    if (problem == error_code::FILE_GONE) {
      LOG(ERROR) << "要上传的文件已经不存在了 file name" << copy->m_filePath.value();
    } else {
      LOG(ERROR) << "The file of photo " << copy->m_photoID << " cannot be uploaded (" << problem
                 << "): " << copy->m_filePath.value();
    }
  }
  scoped_refptr<PhotoUploadJob> keep = Keep();
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                          [keep, copy]() { keep->OnLoadFileForInitData(copy); });
}

int32 PhotoUploadJob::ImportChangedFile(UploadData* copy, const std::string& digest, int64 size,
                                        int64 time_ns, const ImageCopySizes& sizes) {
  LOG(WARNING) << "The file of photo " << copy->m_photoID << " changed since its import ("
               << copy->m_filePath.value() << "); it is imported again";
  const scoped_refptr<Protobuf::Photo> before = copy->m_photo;
  // From scratch: nothing of the copies and record of the earlier picture
  // stays.
  copy->m_thumbnail = nullptr;
  copy->m_display = nullptr;
  copy->m_imageType = IMAGE_TYPE_UNKNOWN;
  PhotoFileInfo info;
  if (int32 code = MakeImportCopies(copy, &info, sizes)) return code;
  scoped_refptr<Protobuf::Photo> photo = info.photo;
  FillImportedRecord(copy->m_filePath, info, digest, size, time_ns, photo.get());
  photo->set_id(before->id());
  photo->SetExtension(Protobuf::PhotoExtend::id2, before->GetExtension(Protobuf::PhotoExtend::id2));
  if (before->has_lastmodify()) photo->set_lastmodify(before->lastmodify());
  copy->m_photo = photo;
  if (ImportCache* cache = m_parts.cache) {
    // The cache keeps its own record: this one changes before it is sent.
    cache->ReplaceUploadPhoto(scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(*photo)));
    cache->SetPhotoThumbnail(copy->m_photoID, copy->m_thumbnail);
    cache->SetPhotoDisplay(copy->m_photoID, copy->m_display);
  }
  return 0;
}

void PhotoUploadJob::LoadedForUpload(UploadData* copy, const TransferEncryptor* encryptor,
                                     std::string* original_cipher,
                                     const base::RefCountedString* enciphered,
                                     const ImageCopySizes& sizes) {
  scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo(*copy->m_photo));
  photo->set_collectionid(CollectionID().ToBytes());
  photo->set_photo_size(static_cast<int64>(copy->m_original->size()));
  // What identified the local file stays on this computer.
  photo->ClearExtension(Protobuf::PhotoExtend::file_size);
  photo->ClearExtension(Protobuf::PhotoExtend::file_time);
  photo->ClearExtension(Protobuf::PhotoExtend::file_md5);
  const std::string key = encryptor ? encryptor->GetRawKey() : std::string();
  photo->set_encryptkey(base::Base64Encode(key));
  copy->m_photo = photo;
  ImportCache* cache = m_parts.cache;
  if (!HasBytes(copy->m_display) || !HasBytes(copy->m_thumbnail)) {
    CreateThumbnailAndDisplay(copy, false, sizes);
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
  if (copy->m_original.get() != enciphered) original_cipher->clear();
  EncipherAhead(encryptor, copy, original_cipher);
}

void PhotoUploadJob::OnLoadFileForInitData(scoped_refptr<UploadData> data) {
  if (m_state == UploadState::kLoading && data->m_errorCode) {
    m_host->OnPhotoUploadError(data->m_photoID, data->m_filePath, data->m_errorCode);
  }
  EndLoading(data, !data->m_errorCode);
}

void PhotoUploadJob::NotifyInitDone() {
  // Told when the notice runs, also when a retry came meanwhile.
  if (m_state == UploadState::kLoading) {
    if (m_uploadData.get()) m_uploadData->m_errorCode = error_code::ALBUM_GONE;
    m_host->OnPhotoUploadError(photo_id(), file_path(), error_code::ALBUM_GONE);
  }
  EndLoading(nullptr, false);
}

void PhotoUploadJob::EndLoading(scoped_refptr<UploadData> data, bool loaded) {
  m_loadPending = false;
  if (m_state != UploadState::kLoading) {
    // Stopped or cancelled on its way: the queue no longer waits for this
    // loading. A cancelled job left the queue, which counted its loading
    // out then; a stopped one frees its slot now.
    if (m_state != UploadState::kCancelled) m_host->OnUploadJobInitDropped(this);
    return;
  }
  if (data.get()) m_uploadData = data;
  Go(loaded ? UploadEvent::kLoadEnded : UploadEvent::kLoadFailed);
  m_host->OnUploadJobInitDone(this);
}

void PhotoUploadJob::ReleaseLoadedBytes() {
  if (!m_uploadData.get()) return;
  scoped_refptr<UploadData> copy = m_uploadData->Copy();
  copy->ClearContent();
  m_uploadData = copy;
  m_partStatus.Clear();
}

// Upload ------------------------------------------------------------------------

void PhotoUploadJob::StartUpload() {
  CHECK(m_uploading.size() == 0);
  if (m_state == UploadState::kCancelled) return;
  // A loading a stop dropped is wanted again: its end starts the job.
  if (m_loadPending && m_state == UploadState::kQueued) Go(UploadEvent::kLoad);
  if (!CHECKED(collection_importer())) {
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
  if (collection_importer()->needs_check()) {
    collection_importer()->EnsureCollection();
    return;
  }
  OnCollectionReady();
}

void PhotoUploadJob::OnCollectionReady() {
  if (m_state == UploadState::kCancelled) return;
  CollectionImporter* importer = collection_importer();
  if (importer && importer->gone()) {
    // The loading may have found the album gone already and said so.
    if (error_code() != error_code::ALBUM_GONE) {
      if (m_uploadData.get()) m_uploadData->m_errorCode = error_code::ALBUM_GONE;
      m_host->OnPhotoUploadError(photo_id(), file_path(), error_code::ALBUM_GONE);
    }
    Go(UploadEvent::kFail);
    m_host->OnUploadJobFinished(this);
    return;
  }
  // Loading again (its file may have changed): the data is not whole yet;
  // the end of the loading starts the job.
  if (m_loadPending) return;
  StartRequests();
}

void PhotoUploadJob::StartRequests() {
  m_startTime = base::Time::Now();
  if (m_state == UploadState::kCancelled) return;
  // A start (also after a pause or a retry by hand) has every round again.
  m_retryCount = 0;
  m_retry.Reset();
  if (!m_uploadData.get() || m_uploadData->m_errorCode) {
    Go(UploadEvent::kFail);
    m_host->OnUploadJobFinished(this);
    return;
  }
  if (m_state == UploadState::kLoaded) SendMetadata();
}

void PhotoUploadJob::SendMetadata() {
  m_host->OnPhotoUploading(photo_id());
  m_didThumbnailFinish = m_didDisplayFinish = m_didOriginalFinish = false;
  m_partStatus.Init(kDefaultPartSize, m_uploadData->m_original.get());
  Go(UploadEvent::kSendMetadata);
  StartRequest(UPLOAD_FIRST_METADATA, -1);
}

void PhotoUploadJob::StartRequest(int32 kind, int32 part_index) {
  UploadData* data = m_uploadData.get();
  WSWrapper* factory = m_parts.transport;
  WSWrapper::ClientRef client;
  const UniqueID id = data->m_photoID;
  // Without a transport no client is made: the request fails at the network
  // level below, as when the network thread is gone.
  switch (factory ? kind : -1) {
    case -1: break;
    case UPLOAD_FIRST_METADATA:
    case UPLOAD_FINAL_METADATA: {
      // The request serialises its own record on the network thread.
      scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo(*data->m_photo));
      client = factory->UploadPhotoMetadata(photo.get());
      break;
    }
    // The bodies go from the blocks the job holds (never changed in place:
    // enciphering makes new ones), not from copies.
    case UPLOAD_THUMBNAIL: client = factory->UploadPhotoThumbnail(data->m_thumbnail, id); break;
    case UPLOAD_DISPLAY: client = factory->UploadPhotoDisplay(data->m_display, id); break;
    case UPLOAD_ORIGINAL_PART: {
      const uint64 offset =
          static_cast<uint64>(part_index) * static_cast<uint64>(m_partStatus.part_size());
      // The factory writes "index|count|size|total" from (index, size, count, total).
      client = factory->UploadPhotoOriginalPart(
          GetImageMimeType(data->m_imageType), id, part_index, m_partStatus.part_size(),
          m_partStatus.part_count(), static_cast<int32>(m_partStatus.data()->size()),
          m_partStatus.data(), offset, static_cast<uint64>(m_partStatus.GetPartSize(part_index)));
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

void PhotoUploadJob::OnUploadStatus(const Protobuf::UploadStatus& status) {
  CHECK(collection_importer());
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

void PhotoUploadJob::EnsureEncryptor() {
  if (m_encryptor.get()) return;
  m_encryptor = new TransferEncryptor;
  m_encryptor->InitWithRandomKey();
}

void PhotoUploadJob::SetEncryptKey(const std::string& raw_key) {
  scoped_refptr<TransferEncryptor> encryptor(new TransferEncryptor);
  if (encryptor->InitWithRawKey(raw_key)) m_encryptor = encryptor;
}

// static
void PhotoUploadJob::EncipherAhead(const TransferEncryptor* encryptor, UploadData* data,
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
  if (plain_original.get()) data->m_original = BytesOf(original_cipher);
  data->m_aheadKey = key;
}

void PhotoUploadJob::EncryptUploadData(UploadData* data) {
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

void PhotoUploadJob::SendData() {
  UploadData* data = m_uploadData.get();
  CHECK(data->m_encrypt);
  m_retryCount = 0;
  Go(UploadEvent::kSendParts);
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

bool PhotoUploadJob::SendParts() {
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

void PhotoUploadJob::SendFinalMetadata() {
  m_didThumbnailFinish = m_didDisplayFinish = m_didOriginalFinish = false;
  m_partStatus.Init(kDefaultPartSize, m_uploadData->m_original.get());
  Go(UploadEvent::kSendFinal);
  StartRequest(UPLOAD_FINAL_METADATA, -1);
}

void PhotoUploadJob::OnReplyUploadProgress(ReplyCollector* reply, uint64 position, uint64 size) {
  static_cast<UploadRequest*>(reply)->position = position;
  NotifyProgress();
}

void PhotoUploadJob::OnReplyMessage(ReplyCollector* reply,
                                    const scoped_refptr<google::protobuf::Message>& message) {
  OnUploadStatus(static_cast<const Protobuf::UploadStatus&>(*message));
}

void PhotoUploadJob::OnReplyCompleted(ReplyCollector* reply) {
  // Only a job on its way hears its requests (a stop detaches them).
  if (!IsSendingState(m_state) && m_state != UploadState::kWaitingForRetry) return;
  scoped_refptr<PhotoUploadJob> keep = Keep();
  UploadRequest* request = static_cast<UploadRequest*>(reply);
  switch (reply->kind()) {
    case UPLOAD_FIRST_METADATA: OnMetadataCompleted(request); break;
    case UPLOAD_THUMBNAIL:
    case UPLOAD_DISPLAY:
    case UPLOAD_ORIGINAL_PART: OnDataCompleted(request); break;
    case UPLOAD_FINAL_METADATA: OnFinalMetadataCompleted(request); break;
  }
}

int32 PhotoUploadJob::GetResultCode(const ReplyCollector& reply) {
  const int32 code = UploadResultCode(reply);
  if (code == error_code::ALBUM_GONE && collection_importer()) collection_importer()->MarkGone();
  return code;
}

void PhotoUploadJob::RemoveRequest(UploadRequest* request) {
  for (auto it = m_uploading.begin(); it != m_uploading.end(); ++it) {
    if (it->get() == request) {
      m_uploading.erase(it);
      return;
    }
  }
}

void PhotoUploadJob::OnMetadataCompleted(UploadRequest* request) {
  RemoveRequest(request);
  // Without the metadata nothing else can go: a network outage would fail
  // every queued photo within seconds. It waits like the data requests.
  if (RetryLater(request)) return;
  int32 code = GetResultCode(*request);
  // A metadata answer without the service's upload state leaves the data
  // unenciphered: nothing may be sent then. A reply that makes no sense is
  // the service's error, waited out as the others.
  if (code == 0 && !m_uploadData->m_encrypt) {
    ServiceAnswers::NoteOddReply();
    if (RetryLater(request, FailureKind::kServiceErrors)) return;
    code = error_code::SERVER_ERROR;
  }
  if (code) {
    LOG(ERROR) << "upload photo error photoID.high=" << photo_id().high
               << " photoID.low=" << photo_id().low << " file name=" << file_path().value();
    ErrorPath(code);
    return;
  }
  OnRequestSucceeded();
  SendData();
}

void PhotoUploadJob::OnDataCompleted(UploadRequest* request) {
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
      break;
  }
  // The slot this request held goes to the next part at once, whatever
  // the request was: a part never waits for the others in flight to end.
  if (SendParts() || !m_partStatus.IsComplete()) return;
  m_didOriginalFinish = true;
  OnAllDataSent();
}

void PhotoUploadJob::OnAllDataSent() {
  if (m_didThumbnailFinish && m_didDisplayFinish && m_didOriginalFinish && m_uploading.empty()) {
    SendFinalMetadata();
  }
}

void PhotoUploadJob::OnFinalMetadataCompleted(UploadRequest* request) {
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

namespace {

// The first and the final message of an upload, as against its data.
bool IsMessageRequest(int32 kind) {
  return kind == UPLOAD_FIRST_METADATA || kind == UPLOAD_FINAL_METADATA;
}

}  // namespace

bool PhotoUploadJob::RetryLater(UploadRequest* request) {
  const int32 code = UploadResultCode(*request);
  // The service's own word on the request (no room left, the album gone) is
  // final.
  if (code == error_code::NO_FREE_SPACE || code == error_code::ALBUM_GONE) return false;
  return RetryLater(request, KindOfFailure(*request));
}

bool PhotoUploadJob::RetryLater(UploadRequest* request, FailureKind failure) {
  if (failure == FailureKind::kNone) return false;
  const int32 kind = request->kind();
  const int32 index = request->part_index;
  // A part whose bytes cannot be cut again is not sent again.
  if (kind == UPLOAD_ORIGINAL_PART && m_partStatus.GetPartSize(index) <= 0) return false;
  bool scheduled = false;
  if (!m_retry.waiting()) {
    // One round per pause, however many requests failed together. A cut
    // network or a service that answers errors is waited out and uses no
    // try: nothing is tried while the service is found unreachable, and the
    // round comes at its first good answer. Only refusals count, over time,
    // not per request.
    if (failure == FailureKind::kRefused &&
        (IsMessageRequest(kind) || m_retry.tries() >= kMaxRetries))
      return false;
    const int64 delay_ms = m_retry.ScheduleThroughTrouble(
        FROM_HERE, [this]() { SendParked(); }, failure);
    m_retryCount = m_retry.tries();
    LOG(INFO) << "upload of photo " << photo_id() << " tries again in " << delay_ms << " ms ("
              << (FailurePasses(failure) ? "waits out the trouble" : "refused") << ", "
              << m_retryCount << " of " << kMaxRetries << " tries used)";
    scheduled = true;
  }
  Go(UploadEvent::kRetryLater);
  // The queue hears again what this round waits for.
  if (scheduled && waiting_for_retry()) m_host->OnUploadWaiting(this, true);
  m_parked.push_back(std::make_pair(kind, index));
  return true;
}

void PhotoUploadJob::SendParked() {
  // A round the network's return brought counts no try.
  m_retryCount = m_retry.tries();
  std::vector<std::pair<int32, int32> > parked;
  parked.swap(m_parked);
  if (m_state != UploadState::kWaitingForRetry || !m_uploadData.get() || !m_uploadData->m_loaded)
    return;
  scoped_refptr<PhotoUploadJob> keep = Keep();
  for (const std::pair<int32, int32>& request : parked) StartRequest(request.first, request.second);
}

void PhotoUploadJob::OnRequestSucceeded() {
  m_retryCount = 0;
  m_retry.Reset();
  // Requests still waiting for their round keep waiting (the round comes
  // soon); the service answers again.
  if (!m_retry.waiting()) Go(UploadEvent::kRecovered);
}

void PhotoUploadJob::ErrorPath(int32 code) {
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

void PhotoUploadJob::NotifyProgress() {
  UploadData* data = m_uploadData.get();
  if (!data) return;
  uint64 total = 0;
  if (data->m_thumbnail.get()) total += data->m_thumbnail->size();
  if (data->m_display.get()) total += data->m_display->size();
  if (data->m_original.get()) total += data->m_original->size();
  m_host->OnPhotoUploadProgress(photo_id(), GetSentBytes(), total);
}

uint64 PhotoUploadJob::GetSentBytes() const {
  uint64 sent = m_sentBytes;
  for (size_t i = 0; i < m_uploading.size(); ++i) sent += m_uploading[i]->position;
  return sent;
}

void PhotoUploadJob::Finish(UploadData* data) {
  scoped_refptr<PhotoUploadJob> keep = Keep();
  CollectionImporter* importer = collection_importer();
  CHECK(importer);
  const bool succeeded = !data || !data->m_errorCode;
  if (succeeded && importer) {
    const UniqueID collection = CollectionID();
    const UniqueID photo = photo_id();
    int64 last_modify = data && data->m_photo.get() ? data->m_photo->lastmodify() : 0;
    ImportCache* cache = m_parts.cache;
    if (cache) {
      cache->SetPhotoUploaded(photo, last_modify);
      cache->AppendPhotoToCollection(collection, photo);
      if (photo == importer->face_candidate() && !importer->is_event()) {
        cache->ChangeAlbumFaceID(collection, photo);
      }
    }
    m_host->OnUploadPhoto(collection, photo);
  }
  m_uploading.clear();
  m_retry.Cancel();
  m_parked.clear();
  Go(succeeded ? UploadEvent::kSucceed : UploadEvent::kFail);
  m_host->OnUploadJobFinished(this);
}

void PhotoUploadJob::CancelRequests() {
  std::vector<scoped_refptr<UploadRequest> > running;
  running.swap(m_uploading);
  for (size_t i = 0; i < running.size(); ++i) running[i]->Detach();
  m_retry.Cancel();
  m_parked.clear();
}

void PhotoUploadJob::Stop() {
  CancelRequests();
  Go(UploadEvent::kStop);
}

void PhotoUploadJob::FailWith(int32 code) {
  Stop();
  // The bytes go first: a loading still running reads the data it was
  // given, so the error is written on the job's own copy.
  ReleaseLoadedBytes();
  if (m_uploadData.get()) m_uploadData->m_errorCode = code;
  Go(UploadEvent::kFail);
}

void PhotoUploadJob::Requeue() {
  if (m_uploadData.get()) {
    m_uploadData->m_errorCode = 0;
    m_uploadData->m_loaded = false;
  }
  Go(UploadEvent::kRequeue);
}

void PhotoUploadJob::SetAside() {
  CancelRequests();
  if (Go(UploadEvent::kSetAside)) ReleaseLoadedBytes();
}

void PhotoUploadJob::DeletePhotoFromCollection(const UniqueID& photo_id) {
  ImportCache* cache = m_parts.cache;
  if (!cache) return;
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(photo_id.ToBytes());
  cache->DeletePhotoFromCollection(CollectionID(), ids, false);
}

void PhotoUploadJob::Cancel(bool remove_photo) {
  CancelRequests();
  Go(UploadEvent::kCancel);
  if (remove_photo && m_uploadData.get()) {
    const UniqueID photo = photo_id();
    Host* host = m_host;
    BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                            [host, photo]() { host->RemoveNotUploadedId(photo); });
    PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadStatus, photo,
              static_cast<int32>(UPLOAD_CANCELLED));
    if (photo.IsValid()) DeletePhotoFromCollection(photo);
  }
}

void PhotoUploadJob::CancelPhoto(const UniqueID& photo) {
  Go(UploadEvent::kCancel);
  if (!m_uploadData.get() || !(m_uploadData->m_photoID == photo)) return;
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyUploadStatus, photo,
            static_cast<int32>(UPLOAD_CANCELLED));
  CancelRequests();
  DeletePhotoFromCollection(photo);
}

}  // namespace Brindle
