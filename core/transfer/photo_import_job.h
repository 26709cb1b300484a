#ifndef CORE_TRANSFER_PHOTO_IMPORT_JOB_H_
#define CORE_TRANSFER_PHOTO_IMPORT_JOB_H_

#include <atomic>
#include <functional>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/job_states.h"
#include "core/transfer/photo_upload_job.h"
#include "core/transfer/upload_data.h"

struct ImageCopySizes;
struct PhotoFileInfo;

namespace Brindle {

class CollectionImporter;

// An embedded thumbnail larger than this is a preview: the copies are made
// from it instead of taking it as it is.
inline constexpr size_t kMaxEmbeddedThumbnailBytes = 61440;

// Reads the whole of a regular file; true only when every byte of it was
// read. Anything else (a FIFO, a device) fails at once.
bool ReadWholeFile(const FilePath& path, std::string* contents);

// Why the file at |path| cannot be imported before a byte of it is read:
// FILE_NOT_FOUND, NOT_REGULAR_FILE, CANNOT_OPEN_FILE (it cannot be looked
// at), FILE_TOO_LARGE or FILE_EMPTY; 0 when it is to be read.
int32 ImportFileProblem(const FilePath& path);

// The size and modification time (nanoseconds since 1970) of the regular
// file at |path|; false when it cannot be looked at or is no regular file.
bool ImportFileStamp(const FilePath& path, int64* size, int64* time_ns);

// Reads the whole of the file at |path| for an import or an upload, the
// same on the disk before and after the read (a file written meanwhile is
// read again, a few times at most). Answers 0 with its bytes, size and
// modification time, else why it could not be had: FILE_NOT_FOUND,
// NOT_REGULAR_FILE, CANNOT_OPEN_FILE (also when it kept changing),
// FILE_TOO_LARGE or FILE_EMPTY.
int32 ReadImportFile(const FilePath& path, std::string* contents, int64* size, int64* time_ns);

// Fills the record |photo| that the copies of |info| came with as an
// import of the file |path| does: width and height, the file's creation
// time when it has no date of its own, the digest |md5| of its bytes, its
// name and file, and what identifies the file (size, time, digest) for its
// upload.
void FillImportedRecord(const FilePath& path, const PhotoFileInfo& info, const std::string& md5,
                        int64 size, int64 time_ns, Protobuf::Photo* photo);

// Whether |bytes_md5| and |size| (of a file read for its upload) are the
// file the photo |photo| was imported from, by what its import noted. A
// record that noted no digest cannot tell: false.
bool IsImportedFile(const Protobuf::Photo& photo, const std::string& bytes_md5, int64 size);

// The image steps of an import of |data| (its m_original read): the file
// information into |info|, a picture of too many pixels refused before it is
// decoded, then the copies: the embedded thumbnail where it may serve, the
// rest made from the photo. Answers 0 when both the thumbnail and the
// display copy exist, else the import error: FILE_TOO_LARGE (too many
// pixels), FILE_DAMAGED (a JPEG or PNG cut off or broken) or
// UNSUPPORTED_TYPE.
int32 MakeImportCopies(UploadData* data, PhotoFileInfo* info, const ImageCopySizes& sizes);

// One local file on its way into the photo cache and up to the service.
//
// The job is two halves, each with a state of its own (job_states.h): the
// import of the file into the cache (an ImportState, here: read with the
// size cap, EXIF, copies and digest on the import pool, committed on the
// Worker in the order the files were given) and its upload (an
// UploadState, in the PhotoUploadJob it owns: the loading of the photo for
// its upload, then its requests). The queue holds the job; the upload
// operations below forward to the upload half. Bookkeeping on the Worker
// thread.
class PhotoImportJob : public base::RefCountedThreadSafe<PhotoImportJob> {
 public:
  // The import queue, as a job tells it what happened. Worker thread unless
  // said otherwise; the upload's notices are PhotoUploadJob::Host's.
  class Host : public PhotoUploadJob::Host {
   public:
    // A photo was imported into |collection| (its commit, in the order the
    // files were given).
    virtual void OnImportPhoto(const UniqueID& collection,
                               const scoped_refptr<Protobuf::Photo>& photo) = 0;
    virtual void OnPhotoImportError(const FilePath& path, int32 code) = 0;
    // The job's import work ended (or gave up when cancelled); the job
    // waits for CommitImport.
    virtual void OnImportCompleted(PhotoImportJob* job) = 0;
    // A photo that exists only locally until it is uploaded.
    virtual void AddNotUploadedId(const UniqueID& id) = 0;

   protected:
    ~Host() override {}
  };

  // |host| outlives the job.
  explicit PhotoImportJob(Host* host);

  // --- Set-up ---
  void SetSourceFile(const FilePath& path, const scoped_refptr<Protobuf::Photo>& photo,
                     const scoped_refptr<base::RefCountedString>& thumbnail,
                     const scoped_refptr<base::RefCountedString>& display);
  void SetUploadPhotoId(const UniqueID& photo_id);
  void SetCollectionImporter(CollectionImporter* importer);

  // --- The import ---
  ImportState import_state() const { return m_importState; }
  // Worker: the import work of the file, for the import pool: the part
  // that needs no order (read with the size cap, EXIF, copies, digest). Its
  // result comes back on the Worker and ends in the host's
  // OnImportCompleted.
  base::OnceClosure StartImport(const ImageCopySizes& sizes);
  bool import_started() const { return m_importState != ImportState::kWaiting; }
  // Worker: the work StartImport gave was refused and destroyed unrun. The
  // import ends, on a later turn, as a file that could not be opened.
  void ImportRefused();
  // Worker: the import work ended and the job waits for its commit.
  bool import_ready() const { return m_importState == ImportState::kImported; }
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

  // --- The upload (forwarded to its PhotoUploadJob) ---
  PhotoUploadJob* upload() { return &m_upload; }
  const PhotoUploadJob* upload() const { return &m_upload; }
  UploadState upload_state() const { return m_upload.state(); }
  // Loads the job's data for its upload; ends in OnUploadJobInitDone.
  void StartInitData() { m_upload.StartInitData(); }
  // Sends the loaded photo (after the collection is settled); ends in
  // OnUploadJobFinished.
  void StartUpload() { m_upload.StartUpload(); }
  // The collection is settled on the service.
  void OnCollectionReady() { m_upload.OnCollectionReady(); }
  // Stops the requests; the job may start again. A loading on its way ends
  // in OnUploadJobInitDropped (unless the job starts again before that).
  void Stop() { m_upload.Stop(); }
  // A job that failed waits for a retry with its photo's ids, path and
  // error only: the bytes loaded for it go (a retry loads them again).
  void ReleaseLoadedBytes() { m_upload.ReleaseLoadedBytes(); }
  // The upload ends with |code| without a request; nothing is told.
  void FailWith(int32 code) { m_upload.FailWith(code); }
  // A failed job is queued again.
  void Requeue() { m_upload.Requeue(); }
  // Its album waits for the service: it waits its turn again, unloaded.
  void SetAside() { m_upload.SetAside(); }
  // The job goes; with |remove_photo| the photo leaves its collection.
  void Cancel(bool remove_photo);
  void CancelPhoto(const UniqueID& photo_id);
  // Adds the job's upload row to |list|.
  void AppendTask(Protobuf::TaskList* list) const;
  UniqueID CollectionID() const;

  // --- Read access for the importer and tests ---
  UploadData* upload_data() const { return m_upload.data(); }
  UniqueID photo_id() const;
  FilePath file_path() const;
  int32 error_code() const { return upload_data() ? upload_data()->m_errorCode : 0; }
  // The job left the queue (cancelled, or the queue was shut down).
  bool cancelled() const { return m_upload.cancelled(); }
  bool init_started() const { return m_upload.init_started(); }
  // Whether a start may send (or report) at once: the loading ended with
  // the photo's bytes or an error, or there is no data to load.
  bool ready_to_send() const { return m_upload.ready_to_send(); }
  size_t running_requests() const { return m_upload.running_requests(); }
  const base::Time& start_time() const { return m_upload.start_time(); }
  CollectionImporter* collection_importer() const { return m_collectionImporter.get(); }
  TransferEncryptor* encryptor() const { return m_upload.encryptor(); }
  const PartUploadStatus& part_status() const { return m_upload.part_status(); }
  bool did_thumbnail_finish() const { return m_upload.did_thumbnail_finish(); }
  bool did_display_finish() const { return m_upload.did_display_finish(); }
  bool did_original_finish() const { return m_upload.did_original_finish(); }
  uint64 sent_bytes() const { return m_upload.sent_bytes(); }
  int32 retry_count() const { return m_upload.retry_count(); }
  // Requests wait for their next try.
  bool waiting_for_retry() const { return m_upload.waiting_for_retry(); }
  // Whether the job holds a place among the started jobs of the upload
  // queue (kept by the importer).
  bool queue_started() const { return m_queueStarted; }
  void set_queue_started(bool started) { m_queueStarted = started; }

  // --- Tests ---
  // Replaces the job's data.
  void SetUploadDataForTesting(UploadData* data) { m_upload.set_data(data); }
  // The steps a reply drives, without the network.
  void EnsureEncryptorForTesting() { m_upload.EnsureEncryptorForTesting(); }
  void EncryptUploadDataForTesting(UploadData* data) { m_upload.EncryptUploadDataForTesting(data); }
  void EncipherAheadForTesting(UploadData* data) { m_upload.EncipherAheadForTesting(data); }
  void OnUploadStatusForTesting(const Protobuf::UploadStatus& status) {
    m_upload.OnUploadStatusForTesting(status);
  }

 private:
  friend class base::RefCountedThreadSafe<PhotoImportJob>;
  ~PhotoImportJob();

  // Moves the import state by |event|; false when it has no place there.
  bool GoImport(ImportEvent event);
  // Import: the work on the pool; 0 or the error code of the file.
  void RunImport(scoped_refptr<UploadData> copy, const ImageCopySizes& sizes);
  int32 PrepareImport(UploadData* data, const ImageCopySizes& sizes);
  void OnImportWorkDone(scoped_refptr<UploadData> data, int32 code);

  Host* const m_host;
  scoped_refptr<CollectionImporter> m_collectionImporter;
  ImportState m_importState;
  // The import's error code, kept until the commit.
  int32 m_importCode;
  // Set by a cancel: import work not yet done gives up (read on the pool).
  std::atomic<bool> m_importAbort;
  bool m_queueStarted;
  PhotoUploadJob m_upload;

  DISALLOW_COPY_AND_ASSIGN(PhotoImportJob);
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_PHOTO_IMPORT_JOB_H_
