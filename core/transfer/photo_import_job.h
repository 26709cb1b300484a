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
#include "core/transfer/import_file.h"
#include "core/transfer/job_states.h"
#include "core/transfer/photo_upload_job.h"
#include "core/transfer/transfer_parts.h"
#include "core/transfer/upload_data.h"

struct ImageCopySizes;

namespace Brindle {

class CollectionImporter;

// One local file on its way into the photo cache and up to the service.
//
// The job is two halves, each with a state of its own (job_states.h): the
// import of the file into the cache (an ImportState, here: read with the
// size cap, EXIF, copies and digest on the import pool, committed on the
// Worker in the order the files were given) and its upload (an
// UploadState, in the PhotoUploadJob it owns: the loading of the photo for
// its upload, then its requests). The import job hands its upload what it
// needs (the file's record, the collection); the upload reports to the
// queue on its own. Callers read the upload's state and data from
// upload(); the queue's calls below start, stop and end both halves.
// Bookkeeping on the Worker thread.
class PhotoImportJob : public base::RefCountedThreadSafe<PhotoImportJob> {
 public:
  // The import queue, as a job tells it how its import went. Worker thread.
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
    // A photo that exists only locally until it is uploaded.
    virtual void AddNotUploadedId(const UniqueID& id) = 0;

   protected:
    virtual ~Host() {}
  };

  // |host|, |upload_host| (what the upload reports to) and the |parts|
  // outlive the job.
  PhotoImportJob(Host* host, PhotoUploadJob::Host* upload_host, const TransferParts& parts);

  // --- Set-up ---
  void SetSourceFile(const FilePath& path, const scoped_refptr<Protobuf::Photo>& photo,
                     const scoped_refptr<base::RefCountedString>& thumbnail,
                     const scoped_refptr<base::RefCountedString>& display);
  void SetUploadPhotoId(const UniqueID& photo_id);
  // The collection the photo goes to; its upload is told too.
  void SetCollectionImporter(CollectionImporter* importer);
  CollectionImporter* collection_importer() const { return m_collectionImporter.get(); }
  UniqueID CollectionID() const;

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

  // --- The upload ---
  PhotoUploadJob* upload() const { return m_upload.get(); }
  // The queue's calls, given to the upload: loads the job's data for its
  // upload (ends in OnUploadJobInitDone); sends the loaded photo after the
  // collection is settled (ends in OnUploadJobFinished); the collection is
  // settled on the service; stops the requests (the job may start again).
  void StartInitData() { m_upload->StartInitData(); }
  void StartUpload() { m_upload->StartUpload(); }
  void OnCollectionReady() { m_upload->OnCollectionReady(); }
  void Stop() { m_upload->Stop(); }
  // The job goes, its import given up; with |remove_photo| the photo leaves
  // its collection.
  void Cancel(bool remove_photo);
  void CancelPhoto(const UniqueID& photo_id) { m_upload->CancelPhoto(photo_id); }
  // Adds the job's upload row to |list|.
  void AppendTask(Protobuf::TaskList* list) const;

  // Whether the job holds a place among the started jobs of the upload
  // queue (kept by the importer).
  bool queue_started() const { return m_queueStarted; }
  void set_queue_started(bool started) { m_queueStarted = started; }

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
  // Where the commit puts the imported photo.
  ImportCache* const m_cache;
  scoped_refptr<CollectionImporter> m_collectionImporter;
  ImportState m_importState;
  // The import's error code, kept until the commit.
  int32 m_importCode;
  // Set by a cancel: import work not yet done gives up (read on the pool).
  std::atomic<bool> m_importAbort;
  bool m_queueStarted;
  // The upload half; it holds the job's data (UploadData).
  const scoped_refptr<PhotoUploadJob> m_upload;

  DISALLOW_COPY_AND_ASSIGN(PhotoImportJob);
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_PHOTO_IMPORT_JOB_H_
