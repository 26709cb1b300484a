#ifndef CORE_PHOTOIMPORTJOB_H_
#define CORE_PHOTOIMPORTJOB_H_

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/Net/ws_client.h"
#include "core/PartUploadStatus.h"
#include "core/ReplyCollector.h"
#include "core/TransferEncryptor.h"
#include "core/UploadData.h"
#include "core/network_retry.h"
#include "core/proto/message_ref.h"
#include "core/unique_id.h"

struct ImageCopySizes;
struct PhotoFileInfo;

namespace Brindle {

class CollectionImporter;
class PhotoImportJob;

// The largest file an import or an upload reads (50 MiB).
inline constexpr int64 kMaxImportFileSize = 52428800;
// The part size used when the service gives none (1000 or less).
inline constexpr int32 kDefaultPartSize = 524288;
// Requests of one job running at a time.
inline constexpr size_t kMaxRunningRequests = 3;
// Rounds of retries in a row of one job (requests that failed for a passing
// reason are sent again after a growing pause, 1 s doubling to 60 s: ten
// rounds span about five minutes).
inline constexpr int32 kMaxRetries = 10;
// An embedded thumbnail larger than this is a preview: the copies are made
// from it instead of taking it as it is.
inline constexpr size_t kMaxEmbeddedThumbnailBytes = 61440;
// Bytes of a reply body that are kept.
inline constexpr size_t kMaxReplyBody = 65536;

// Reads the whole of a regular file; true only when every byte of it was
// read. Anything else (a FIFO, a device) fails at once.
bool ReadWholeFile(const FilePath& path, std::string* contents);

// Why the file at |path| cannot be imported before a byte of it is read:
// FILE_NOT_FOUND, NOT_REGULAR_FILE, CANNOT_OPEN_FILE (it cannot be looked
// at), FILE_TOO_LARGE or FILE_EMPTY; 0 when it is to be read.
int32 ImportFileProblem(const FilePath& path);

// The image steps of an import of |data| (its m_original read): the file
// information into |info|, a picture of too many pixels refused before it is
// decoded, then the copies: the embedded thumbnail where it may serve, the
// rest made from the photo. Answers 0 when both the thumbnail and the
// display copy exist, else the import error: FILE_TOO_LARGE (too many
// pixels), FILE_DAMAGED (a JPEG or PNG cut off or broken) or
// UNSUPPORTED_TYPE.
int32 MakeImportCopies(UploadData* data, PhotoFileInfo* info, const ImageCopySizes& sizes);

enum UploadRequestKind {
  UPLOAD_FIRST_METADATA = 0,
  UPLOAD_THUMBNAIL = 1,
  UPLOAD_DISPLAY = 2,
  UPLOAD_ORIGINAL_PART = 3,
  UPLOAD_FINAL_METADATA = 4,
};

class UploadRequest;

// The error code (error_code::..., 0 for none) of a finished upload request:
// 500 with the body "126" is no free space, with "127" the album is gone,
// otherwise a server error; a transfer that broke off is a network error;
// anything but a clean 200 is a server error.
int32 UploadResultCode(const ReplyCollector& reply);

// One local file on its way into the photo cache and up to the service.
// Bookkeeping on the Worker thread; the import's file reading and decoding
// on the import pool, re-reads for the upload on an idle pool thread or else
// the Importer thread.
class PhotoImportJob : public base::RefCountedThreadSafe<PhotoImportJob>,
                       private ReplyCollector::Owner {
 public:
  // The import queue, as a job tells it what happened. Worker thread unless
  // said otherwise.
  class Host {
   public:
    // A photo was imported into |collection| (its commit, in the order the
    // files were given).
    virtual void OnImportPhoto(const UniqueID& collection,
                               const scoped_refptr<Protobuf::Photo>& photo) = 0;
    virtual void OnPhotoImportError(const FilePath& path, int32 code) = 0;
    // The job's import work ended (or gave up when cancelled); the job
    // waits for CommitImport.
    virtual void OnImportCompleted(PhotoImportJob* job) = 0;
    // The job's data is loaded (or could not be) for its upload.
    virtual void OnUploadJobInitDone(PhotoImportJob* job) = 0;
    // The loading of a job that was stopped (not cancelled) on its way
    // ended: its result was dropped and the job loads again when it starts.
    virtual void OnUploadJobInitDropped(PhotoImportJob* job) {}
    // The job's upload is over, sent or failed.
    virtual void OnUploadJobFinished(PhotoImportJob* job) = 0;
    virtual void OnPhotoUploading(const UniqueID& photo) = 0;
    virtual void OnPhotoUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) = 0;
    virtual void OnPhotoUploadError(const UniqueID& photo, const FilePath& path, int32 code) = 0;
    virtual void OnUploadPhoto(const UniqueID& collection, const UniqueID& photo) = 0;
    // The job waits to send requests again that failed for a passing reason
    // (the network, a busy service), or no longer does (a request went
    // through, or the job ended or stopped).
    virtual void OnUploadWaiting(PhotoImportJob* job, bool waiting) {}
    // Any thread: runs |work|, a long step of a job's loading (its file
    // work, or the digest beside it), at once on an idle thread other than
    // the caller's; false (|work| destroyed unrun) when no such thread is
    // free.
    virtual bool PostLoadWork(base::OnceClosure work) { return false; }
    // A photo that exists only locally until it is uploaded, and its end.
    virtual void AddNotUploadedId(const UniqueID& id) = 0;
    virtual void RemoveNotUploadedId(const UniqueID& id) = 0;

   protected:
    virtual ~Host() {}
  };

  // |host| outlives the job.
  explicit PhotoImportJob(Host* host);

  // --- Set-up ---
  void SetSourceFile(const FilePath& path, const scoped_refptr<Protobuf::Photo>& photo,
                     const scoped_refptr<base::RefCountedString>& thumbnail,
                     const scoped_refptr<base::RefCountedString>& display);
  void SetUploadPhotoId(const UniqueID& photo_id);
  void SetCollectionImporter(CollectionImporter* importer);

  // --- The queue's calls ---
  // Worker: the import work of the file, for the import pool: the part
  // that needs no order (read with the size cap, EXIF, copies, digest). Its
  // result comes back on the Worker and ends in the host's
  // OnImportCompleted.
  base::OnceClosure StartImport(const ImageCopySizes& sizes);
  bool import_started() const { return m_importStarted; }
  // Worker: the work StartImport gave was refused and destroyed unrun. The
  // import ends, on a later turn, as a file that could not be opened.
  void ImportRefused();
  // Worker: the import work ended and the job waits for its commit.
  bool import_ready() const { return m_importReady; }
  // Worker, in the order the files were given: puts the imported photo in
  // the cache and tells the GUI, or reports why the file was not imported.
  void CommitImport();
  // Tests: runs at the start of every file's import work, on the pool
  // thread (null: nothing). Set only while no import runs.
  static void SetImportWorkHookForTesting(std::function<void(const FilePath&)> hook);
  // Tests: runs on the Worker whenever a job starts one of its upload
  // requests, with the photo's id (null: nothing). Set only while no upload
  // runs.
  static void SetUploadRequestHookForTesting(std::function<void(const UniqueID&)> hook);
  // Tests: runs at the start of the file work of every loading for the
  // upload, on the thread that does it, with the file (null: nothing). Set
  // only while no upload runs.
  static void SetLoadWorkHookForTesting(std::function<void(const FilePath&)> hook);
  // Tests: for a file it answers true for, no thread takes the loading, as
  // when no pool thread is idle and the Importer thread is gone (null:
  // every loading is taken). Asked on the Worker; set only while no upload
  // runs.
  static void SetLoadRefusedHookForTesting(std::function<bool(const FilePath&)> hook);
  // Loads the job's data for its upload; ends in OnUploadJobInitDone.
  void StartInitData();
  // Sends the loaded photo (after the collection is settled); ends in
  // OnUploadJobFinished.
  void StartUpload();
  // The collection is settled on the service.
  void OnCollectionReady();
  // Stops the requests; the job may start again. A loading on its way ends
  // in OnUploadJobInitDropped (unless the job starts again before that).
  void Stop();
  // A job that failed waits for a retry with its photo's ids, path and
  // error only: the bytes loaded for it go (a retry loads them again).
  void ReleaseLoadedBytes();
  // The job goes; with |remove_photo| the photo leaves its collection.
  void Cancel(bool remove_photo);
  void CancelPhoto(const UniqueID& photo_id);
  // Adds the job's upload row to |list|.
  void AppendTask(Protobuf::TaskList* list) const;
  UniqueID CollectionID() const;

  // --- Read access for the importer and tests ---
  UploadData* upload_data() const { return m_uploadData.get(); }
  UniqueID photo_id() const;
  FilePath file_path() const;
  int32 error_code() const { return m_uploadData.get() ? m_uploadData->m_errorCode : 0; }
  bool cancelled() const { return m_cancelled; }
  bool init_started() const { return m_initStarted; }
  // Whether a start may send (or report) at once: the loading ended with
  // the photo's bytes or an error, or there is no data to load.
  bool ready_to_send() const {
    return !m_uploadData.get() || m_uploadData->m_errorCode || m_uploadData->m_loaded;
  }
  size_t running_requests() const { return m_uploading.size(); }
  const base::Time& start_time() const { return m_startTime; }
  CollectionImporter* collection_importer() const { return m_collectionImporter.get(); }
  TransferEncryptor* encryptor() const { return m_encryptor.get(); }
  const PartUploadStatus& part_status() const { return m_partStatus; }
  bool did_thumbnail_finish() const { return m_didThumbnailFinish; }
  bool did_display_finish() const { return m_didDisplayFinish; }
  bool did_original_finish() const { return m_didOriginalFinish; }
  uint64 sent_bytes() const { return m_sentBytes; }
  int32 retry_count() const { return m_retryCount; }
  // Requests wait for their next try.
  bool waiting_for_retry() const { return m_retry.waiting(); }
  // Whether the job holds a place among the started jobs of the upload
  // queue (kept by the importer).
  bool queue_started() const { return m_queueStarted; }
  void set_queue_started(bool started) { m_queueStarted = started; }

  // --- Tests ---
  // Replaces the job's data.
  void SetUploadDataForTesting(UploadData* data) { m_uploadData = data; }
  // The steps a reply drives, without the network.
  void EnsureEncryptorForTesting() { EnsureEncryptor(); }
  void EncryptUploadDataForTesting(UploadData* data) { EncryptUploadData(data); }
  void EncipherAheadForTesting(UploadData* data) { EncipherAhead(m_encryptor.get(), data); }
  void OnUploadStatusForTesting(const Protobuf::UploadStatus& status) { OnUploadStatus(status); }

 private:
  friend class base::RefCountedThreadSafe<PhotoImportJob>;
  ~PhotoImportJob() override;

  // Import: the work on the pool; 0 or the error code of the file.
  void RunImport(scoped_refptr<UploadData> copy, const ImageCopySizes& sizes);
  int32 PrepareImport(UploadData* data, const ImageCopySizes& sizes);
  void OnImportWorkDone(scoped_refptr<UploadData> data, int32 code);
  // Loading for the upload.
  void QueryPhotoData();
  void OnGetPhotos(const scoped_refptr<Protobuf::PhotoList>& photos);
  void OnGetThumbnail(const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& bytes);
  void OnGetDisplay(const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& bytes);
  void OnQueryPhotoData();
  // An idle import-pool thread, else the Importer thread: reads the file,
  // makes missing copies and enciphers copies and original under
  // |encryptor| (the job's key when it started).
  void LoadFileForInitData(scoped_refptr<UploadData> data,
                           scoped_refptr<TransferEncryptor> encryptor);
  void OnLoadFileForInitData(scoped_refptr<UploadData> data);
  // The loading of a job whose album is gone ends, with that error, unless
  // the job was stopped or cancelled meanwhile.
  void NotifyInitDone();
  // A loading ends unseen: the job was stopped or cancelled on its way. A
  // stopped job tells the host its loading slot is free.
  void DropLoading();
  // Upload.
  void StartRequests();
  void SendMetadata();
  void SendData();
  bool SendParts();
  void SendFinalMetadata();
  void StartRequest(int32 kind, int32 part_index);
  void OnUploadStatus(const Protobuf::UploadStatus& status);
  // The error code of a finished request; marks the collection gone when
  // the service says so.
  int32 GetResultCode(const ReplyCollector& reply);
  void RemoveRequest(UploadRequest* request);
  void OnMetadataCompleted(UploadRequest* request);
  // A thumbnail, display copy or part of the original was sent (or not).
  void OnDataCompleted(UploadRequest* request);
  void OnFinalMetadataCompleted(UploadRequest* request);
  void OnAllDataSent();
  // A request that failed for a passing reason waits for the next round of
  // retries (one is scheduled when none waits and rounds are left); false
  // when it is not tried again.
  bool RetryLater(UploadRequest* request);
  // The round is due: the requests that waited are sent again.
  void SendParked();
  // A request went through: the rounds start again.
  void OnRequestSucceeded();
  void SetWaitingForRetry(bool waiting);
  void ErrorPath(int32 code);
  void NotifyProgress();
  uint64 GetSentBytes() const;
  void Finish(UploadData* data);
  void EnsureEncryptor();
  void SetEncryptKey(const std::string& raw_key);
  // The loading's step (Importer thread): copies and original enciphered
  // under |encryptor|, ahead of the service's answer to the metadata and off
  // the Worker, which meanwhile sends the photos before this one.
  // |original_cipher|, when given and not empty, is the original already
  // enciphered under |encryptor|.
  static void EncipherAhead(const TransferEncryptor* encryptor, UploadData* data,
                            std::string* original_cipher = nullptr);
  // On the service's answer: copies and original enciphered under the key
  // it holds; what the loading enciphered ahead under that key is taken as
  // it is, under another key it is deciphered and enciphered again.
  void EncryptUploadData(UploadData* data);
  // Detaches and cancels every running request and empties the list; drops
  // the requests waiting for a retry.
  void CancelRequests();
  void DeletePhotoFromCollection(const UniqueID& photo_id);

  // ReplyCollector::Owner: the replies of the upload requests.
  void OnReplyUploadProgress(ReplyCollector* reply, uint64 position, uint64 size) override;
  void OnReplyMessage(ReplyCollector* reply,
                      const scoped_refptr<google::protobuf::Message>& message) override;
  void OnReplyCompleted(ReplyCollector* reply) override;

  Host* const m_host;
  std::vector<scoped_refptr<UploadRequest> > m_uploading;
  scoped_refptr<UploadData> m_uploadData;
  scoped_refptr<TransferEncryptor> m_encryptor;
  scoped_refptr<CollectionImporter> m_collectionImporter;
  PartUploadStatus m_partStatus;
  base::Time m_startTime;
  uint64 m_sentBytes;
  int32 m_retryCount;
  // The next round of retries, and the requests (kind, part index) it sends.
  NetworkRetry m_retry;
  std::vector<std::pair<int32, int32> > m_parked;
  // The host was told that the job waits for a retry.
  bool m_waitingForRetry;
  bool m_queueStarted;
  bool m_cancelled;
  // The job was stopped, not cancelled: it stays in the queue, whose count
  // of loadings hears when a loading it dropped ends.
  bool m_stopped;
  bool m_initStarted;
  bool m_didThumbnailFinish;
  bool m_didDisplayFinish;
  bool m_didOriginalFinish;
  bool m_importStarted;
  bool m_importReady;
  // The import's error code, kept until the commit.
  int32 m_importCode;
  // Set by a cancel: import work not yet done gives up (read on the pool).
  std::atomic<bool> m_importAbort;
  // The three cache answers of the data loading still expected.
  int m_pendingQueries;

  DISALLOW_COPY_AND_ASSIGN(PhotoImportJob);
};

}  // namespace Brindle

#endif  // CORE_PHOTOIMPORTJOB_H_
