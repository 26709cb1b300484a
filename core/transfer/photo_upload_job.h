#ifndef CORE_TRANSFER_PHOTO_UPLOAD_JOB_H_
#define CORE_TRANSFER_PHOTO_UPLOAD_JOB_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/image/import_file_size.h"
#include "core/net/network_retry.h"
#include "core/net/reply_collector.h"
#include "core/net/transfer_encryptor.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/job_states.h"
#include "core/transfer/part_upload_status.h"
#include "core/transfer/transfer_parts.h"
#include "core/transfer/upload_data.h"

struct ImageCopySizes;

namespace Brindle {

class CollectionImporter;
class UploadRequest;

// The upload state of one photo, as the GUI hears it.
enum PhotoStatus {
  UPLOAD_DONE = 0,
  UPLOADING = 1,
  UPLOAD_ERROR = 2,
  UPLOAD_CANCELLED = 3,
  // The service refuses to make the photo's album for now: the photo stays
  // queued and goes once the album exists.
  UPLOAD_ALBUM_REFUSED = 4,
  // The photo waits its turn again (after UPLOAD_ALBUM_REFUSED).
  UPLOAD_QUEUED = 5,
};

// The part size used when the service gives none (1000 or less).
inline constexpr int32 kDefaultPartSize = 524288;
// Requests of one job running at a time.
inline constexpr size_t kMaxRunningRequests = 3;
// Rounds of retries in a row of one job whose data requests (thumbnail,
// display copy, parts) the service refuses (an answer that says the request
// itself is wrong, a 4xx or a code of refusal): each round after a growing
// pause on the retry clock, and a success starts the count again. A refused
// message (the first and the final one) and a refusal in the service's own
// words that is final (no free space, the album gone) end the upload at
// once. Failures that pass (the network, the service's errors) use no
// round: they are waited out however long they last.
inline constexpr int32 kMaxRetries = 10;
// Bytes of a reply body that are kept.
inline constexpr size_t kMaxReplyBody = 65536;

enum UploadRequestKind {
  UPLOAD_FIRST_METADATA = 0,
  UPLOAD_THUMBNAIL = 1,
  UPLOAD_DISPLAY = 2,
  UPLOAD_ORIGINAL_PART = 3,
  UPLOAD_FINAL_METADATA = 4,
};

// The error code (error_code::..., 0 for none) of a finished upload request:
// 500 with the body "126" is no free space, with "127" the album is gone,
// otherwise a server error; a transfer that broke off is a network error;
// anything but a clean 200 is a server error.
int32 UploadResultCode(const ReplyCollector& reply);

// The upload half of a photo's import job: the loading of the photo's record,
// copies and file for its upload, then the requests that send it (metadata,
// thumbnail, display copy, the parts of the original, the final metadata),
// resumed from what the service holds. Its state is an UploadState, changed
// only through the one table of job_states.h. Worker thread, but for the
// file work of the loading (an idle import-pool thread, else the Importer).
//
// The job is told what it needs: its data and collection by the import job
// that owns it, the queue to report to by its constructor. It knows nothing
// of its owner: every notice names the upload job itself. Every task and
// request of the job keeps it alive.
class PhotoUploadJob : public base::RefCountedThreadSafe<PhotoUploadJob>,
                       private ReplyCollector::Owner {
 public:
  // What the queue hears of an upload (Worker thread unless said otherwise).
  class Host {
   public:
    // The job's data is loaded (or could not be) for its upload.
    virtual void OnUploadJobInitDone(PhotoUploadJob* upload) = 0;
    // The loading of a job that was stopped (not cancelled) on its way
    // ended: its result was dropped and the job loads again when it starts.
    virtual void OnUploadJobInitDropped(PhotoUploadJob* upload) {}
    // The job's upload is over, sent or failed.
    virtual void OnUploadJobFinished(PhotoUploadJob* upload) = 0;
    virtual void OnPhotoUploading(const UniqueID& photo) = 0;
    virtual void OnPhotoUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) = 0;
    virtual void OnPhotoUploadError(const UniqueID& photo, const FilePath& path, int32 code) = 0;
    virtual void OnUploadPhoto(const UniqueID& collection, const UniqueID& photo) = 0;
    // The job waits to send requests again that failed for a passing reason
    // (the network, a busy service), or no longer does (a request went
    // through, or the job ended or stopped).
    virtual void OnUploadWaiting(PhotoUploadJob* upload, bool waiting) {}
    // Any thread: runs |work|, a job's loading's file work (read, digest
    // and encipher in one pass), at once on an idle thread other than the
    // caller's; false (|work| destroyed unrun) when no such thread is free.
    virtual bool PostLoadWork(base::OnceClosure work) { return false; }
    virtual void RemoveNotUploadedId(const UniqueID& id) = 0;

   protected:
    virtual ~Host() {}
  };

  // |host| and the |parts| outlive the job.
  PhotoUploadJob(Host* host, const TransferParts& parts);

  UploadState state() const { return m_state; }

  // --- The data ---
  UploadData* data() const { return m_uploadData.get(); }
  void set_data(UploadData* data) { m_uploadData = data; }
  // The album or event the photo goes to (shared by the jobs of one
  // import); null until the import job hands it over.
  void set_collection_importer(CollectionImporter* importer);
  CollectionImporter* collection_importer() const { return m_collectionImporter.get(); }
  // Its collection's id; unset without a collection importer.
  UniqueID CollectionID() const;
  UniqueID photo_id() const;
  FilePath file_path() const;
  // The data's error code (0: none, or no data).
  int32 error_code() const { return m_uploadData.get() ? m_uploadData->m_errorCode : 0; }
  // Drops the loaded bytes (a copy keeps the ids, path and error).
  void ReleaseLoadedBytes();
  // The size of the photo's file when it was imported (0: not known, as
  // for an upload restored from the cache).
  int64 imported_file_bytes() const { return m_importedFileBytes; }
  void set_imported_file_bytes(int64 bytes) { m_importedFileBytes = bytes; }

  // --- The queue's calls ---
  // Loads the job's data for its upload; ends in OnUploadJobInitDone (or,
  // when stopped meanwhile, OnUploadJobInitDropped). A loading on its way
  // (also one a stop dropped) is taken again rather than started twice.
  void StartInitData();
  // Sends the loaded photo (after the collection is settled); ends in
  // OnUploadJobFinished.
  void StartUpload();
  // The collection is settled on the service.
  void OnCollectionReady();
  // A pause: requests stop; a loading's result is dropped. The job may
  // start again.
  void Stop();
  // The upload ends with |code| without a request (no free space for the
  // queue): stopped, its bytes released, failed. Nothing is told.
  void FailWith(int32 code);
  // A failed job is queued again: its next loading finds the file as it is.
  void Requeue();
  // Its album waits for the service: requests stop, the loaded bytes go and
  // a loading's result is dropped; it loads again when its turn comes.
  void SetAside();
  // The photo leaves the queue; with |remove_photo| it leaves its
  // collection too.
  void Cancel(bool remove_photo);
  void CancelPhoto(const UniqueID& photo_id);

  // --- Read access ---
  bool cancelled() const { return m_state == UploadState::kCancelled; }
  // A loading is on its way (from StartInitData until it ends), also one a
  // stop dropped.
  bool init_started() const { return m_loadPending; }
  // Whether a start may send (or report) at once.
  bool ready_to_send() const {
    return !m_uploadData.get() || m_state == UploadState::kLoaded ||
           m_state == UploadState::kFailed;
  }
  size_t running_requests() const { return m_uploading.size(); }
  const base::Time& start_time() const { return m_startTime; }
  TransferEncryptor* encryptor() const { return m_encryptor.get(); }
  const PartUploadStatus& part_status() const { return m_partStatus; }
  bool did_thumbnail_finish() const { return m_didThumbnailFinish; }
  bool did_display_finish() const { return m_didDisplayFinish; }
  bool did_original_finish() const { return m_didOriginalFinish; }
  uint64 sent_bytes() const { return m_sentBytes; }
  // Rounds of retries used in a row on refusals.
  int32 retry_count() const { return m_retryCount; }
  bool waiting_for_retry() const { return m_state == UploadState::kWaitingForRetry; }
  // What a job waiting for a retry waits for (kNone when it does not wait).
  WaitReason wait_reason() const {
    return waiting_for_retry() ? m_retry.reason() : WaitReason::kNone;
  }

  // --- Tests ---
  // Runs on the Worker whenever a job starts one of its upload requests,
  // with the photo's id (null: nothing). Set only while no upload runs.
  static void SetUploadRequestHookForTesting(std::function<void(const UniqueID&)> hook);
  // Runs at the start of the file work of every loading for the upload, on
  // the thread that does it, with the file (null: nothing). Set only while
  // no upload runs.
  static void SetLoadWorkHookForTesting(std::function<void(const FilePath&)> hook);
  // For a file it answers true for, no thread takes the loading, as when no
  // pool thread is idle and the Importer thread is gone (null: every
  // loading is taken). Asked on the Worker; set only while no upload runs.
  static void SetLoadRefusedHookForTesting(std::function<bool(const FilePath&)> hook);
  void EnsureEncryptorForTesting() { EnsureEncryptor(); }
  void EncryptUploadDataForTesting(UploadData* data) { EncryptUploadData(data); }
  void EncipherAheadForTesting(UploadData* data) { EncipherAhead(m_encryptor.get(), data); }
  void OnUploadStatusForTesting(const Protobuf::UploadStatus& status) { OnUploadStatus(status); }

 private:
  friend class base::RefCountedThreadSafe<PhotoUploadJob>;
  ~PhotoUploadJob() override;

  // Moves the state by |event| through the table; false when the event has
  // no place in the state (nothing changes then). Tells the host when the
  // job begins or stops waiting for a retry.
  bool Go(UploadEvent event);
  // This job, kept alive by the task it goes with.
  scoped_refptr<PhotoUploadJob> Keep() const;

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
                           scoped_refptr<TransferEncryptor> encryptor, const ImageCopySizes& sizes);
  // The loading found the file changed since its import (|digest|, |size|
  // and |time_ns| what it holds now): |copy| is imported again from its
  // bytes, copies, record and what identifies the file, and the cache
  // takes them. 0, or the import's error for what the file now is.
  int32 ImportChangedFile(UploadData* copy, const std::string& digest, int64 size, int64 time_ns,
                          const ImageCopySizes& sizes);
  // The loading's last steps on the imported bytes of |copy|: the record
  // as it is sent, missing copies made, all enciphered ahead under
  // |encryptor| (|original_cipher|, when not empty, the original already
  // enciphered from |enciphered|).
  void LoadedForUpload(UploadData* copy, const TransferEncryptor* encryptor,
                       std::string* original_cipher, const base::RefCountedString* enciphered,
                       const ImageCopySizes& sizes);
  void OnLoadFileForInitData(scoped_refptr<UploadData> data);
  // The loading of a job whose album is gone ends, with that error, unless
  // the job was stopped or cancelled meanwhile.
  void NotifyInitDone();
  // The loading ended: its result |data| is taken (null: the job's own data
  // as it is), and the host hears of it; or, when the job was stopped or
  // cancelled on its way, the result is dropped.
  void EndLoading(scoped_refptr<UploadData> data, bool loaded);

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
  // A request that failed for a passing reason, or was refused with rounds
  // left, waits for the next round of retries (one is scheduled when none
  // waits); false when it is not tried again.
  bool RetryLater(UploadRequest* request);
  // The same for a request that failed as |kind| says.
  bool RetryLater(UploadRequest* request, FailureKind kind);
  // The round is due: the requests that waited are sent again.
  void SendParked();
  // A request went through: the rounds start again.
  void OnRequestSucceeded();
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
  const TransferParts m_parts;
  scoped_refptr<CollectionImporter> m_collectionImporter;
  UploadState m_state;
  // The sending state a wait for a retry returns to.
  UploadState m_phase;
  // A loading is on its way (its result has not come back).
  bool m_loadPending;
  std::vector<scoped_refptr<UploadRequest> > m_uploading;
  scoped_refptr<UploadData> m_uploadData;
  scoped_refptr<TransferEncryptor> m_encryptor;
  PartUploadStatus m_partStatus;
  base::Time m_startTime;
  uint64 m_sentBytes;
  int32 m_retryCount;
  // The next round of retries, and the requests (kind, part index) it sends.
  NetworkRetry m_retry;
  std::vector<std::pair<int32, int32> > m_parked;
  bool m_didThumbnailFinish;
  bool m_didDisplayFinish;
  bool m_didOriginalFinish;
  // The three cache answers of the data loading still expected.
  int m_pendingQueries;
  int64 m_importedFileBytes = 0;

  DISALLOW_COPY_AND_ASSIGN(PhotoUploadJob);
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_PHOTO_UPLOAD_JOB_H_
