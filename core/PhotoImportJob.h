#ifndef CORE_PHOTOIMPORTJOB_H_
#define CORE_PHOTOIMPORTJOB_H_

#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/Net/ws_client.h"
#include "core/PartUploadStatus.h"
#include "core/TransferEncryptor.h"
#include "core/UploadData.h"
#include "core/proto/message_ref.h"
#include "core/unique_id.h"

namespace Brindle {

class CollectionImporter;
class PhotoImportJob;

// The largest file an import or an upload reads (50 MiB).
inline constexpr int64 kMaxImportFileSize = 52428800;
// The part size used when the service gives none (1000 or less).
inline constexpr int32 kDefaultPartSize = 524288;
// Requests of one job running at a time.
inline constexpr size_t kMaxRunningRequests = 3;
// Network retries in a row of one job.
inline constexpr int32 kMaxRetries = 10;
// An embedded thumbnail larger than this is a preview: the copies are made
// from it instead of taking it as it is.
inline constexpr size_t kMaxEmbeddedThumbnailBytes = 61440;
// Bytes of a reply body that are kept.
inline constexpr size_t kMaxReplyBody = 65536;

// Reads the whole of a regular file; true only when every byte of it was
// read. Anything else (a FIFO, a device) fails at once.
bool ReadWholeFile(const FilePath& path, std::string* contents);

enum UploadRequestKind {
  UPLOAD_FIRST_METADATA = 0,
  UPLOAD_THUMBNAIL = 1,
  UPLOAD_DISPLAY = 2,
  UPLOAD_ORIGINAL_PART = 3,
  UPLOAD_FINAL_METADATA = 4,
};

// The reply consumer of one upload request (one per request and retry).
class UploadDelegate final : public Transfer::WSResponseDelegate,
                       public base::RefCountedThreadSafe<UploadDelegate> {
 public:
  UploadDelegate(PhotoImportJob* job, int32 kind, int32 part_index);

  void SetClient(Transfer::WSClient* client) { m_client = client; }
  Transfer::WSClient* client() const { return m_client.get(); }
  // Detaches from the client and cancels its request: nothing more arrives.
  void CancelRequest();

  // Transfer::WSResponseDelegate
  void OnUploadProgress(uint64 position, uint64 size) override;
  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override;
  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override;
  void OnReceivedSertor(const std::string& name, const std::string& content_type,
                        int32 length) override;
  void OnRawdataCompleted(std::string name) override {}
  void OnReceivedData(const char* data, int32 length) override;
  void OnReceivedWrongData() override;
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override;
  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override;

  scoped_refptr<PhotoImportJob> m_job;
  scoped_refptr<Transfer::WSClient> m_client;
  uint64 m_position;
  int32 m_statusCode;
  int32 m_kind;
  int32 m_partIndex;
  std::string m_body;
  bool m_wrongData;

 private:
  friend class base::RefCountedThreadSafe<UploadDelegate>;
  ~UploadDelegate();

  DISALLOW_COPY_AND_ASSIGN(UploadDelegate);
};

// One local file on its way into the photo cache and up to the service.
// Bookkeeping on the Worker thread; file reading and decoding on the
// Importer thread.
class PhotoImportJob : public base::RefCountedThreadSafe<PhotoImportJob> {
 public:
  PhotoImportJob();

  // --- Import and data loading ---
  void SetSourceFile(const FilePath& path, const scoped_refptr<Protobuf::Photo>& photo,
                     const scoped_refptr<base::RefCountedString>& thumbnail,
                     const scoped_refptr<base::RefCountedString>& display);
  void SetUploadPhotoId(const UniqueID& photo_id);
  void SetCollectionImporter(CollectionImporter* importer);
  void StartImport();
  void Import(scoped_refptr<UploadData> data);
  bool ImportPhoto(UploadData* data);
  void OnImportCompleted(scoped_refptr<UploadData> data);
  void StartInitData();
  void QueryPhotoData();
  void OnGetPhotos(const scoped_refptr<Protobuf::PhotoList>& photos);
  void OnGetThumbnail(const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& bytes);
  void OnGetDisplay(const UniqueID& photo_id, const scoped_refptr<base::RefCountedString>& bytes);
  void OnQueryPhotoData();
  void LoadFileForInitData(scoped_refptr<UploadData> data);
  void OnLoadFileForInitData(scoped_refptr<UploadData> data);
  void NotifyInitDone();
  void AppendTask(Protobuf::TaskList* list) const;
  UniqueID CollectionID() const;

  // --- Upload ---
  void StartUpload();
  void OnCollectionReady();
  void StartRequests();
  void SendMetadata();
  void SendData();
  bool SendParts();
  void SendFinalMetadata();
  void OnUploadStatus(const Protobuf::UploadStatus& status);
  void OnRequestCompleted(int32 status_code, const net::URLRequestStatus& status,
                          UploadDelegate* delegate);
  int32 GetResultCode(int32 status_code, const net::URLRequestStatus& status,
                      UploadDelegate* delegate);
  void RemoveRequest(UploadDelegate* delegate);
  void NotifyProgress();
  uint64 GetSentBytes() const;
  void Finish(UploadData* data);
  void EnsureEncryptor();
  void SetEncryptKey(const std::string& raw_key);
  void EncryptUploadData(UploadData* data);
  void Stop();
  void Cancel(bool remove_photo);
  void CancelPhoto(const UniqueID& photo_id);

  // Read access for the importer and tests.
  UploadData* upload_data() const { return m_uploadData.get(); }
  UniqueID photo_id() const;
  FilePath file_path() const;
  int32 error_code() const { return m_uploadData.get() ? m_uploadData->m_errorCode : 0; }
  bool cancelled() const { return m_cancelled; }
  bool init_started() const { return m_initStarted; }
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
  // Tests: replaces the job's data.
  void SetUploadDataForTesting(UploadData* data) { m_uploadData = data; }

  // Set by the importer while the job holds a place among the started jobs
  // of the upload queue.
  bool m_queueStarted;

 private:
  friend class base::RefCountedThreadSafe<PhotoImportJob>;
  ~PhotoImportJob();

  void StartRequest(int32 kind, int32 part_index);
  void StartMetadataRequest(int32 kind);
  void OnMetadataCompleted(int32 status_code, const net::URLRequestStatus& status,
                           UploadDelegate* delegate);
  void OnThumbnailCompleted(int32 status_code, const net::URLRequestStatus& status,
                            UploadDelegate* delegate);
  void OnDisplayCompleted(int32 status_code, const net::URLRequestStatus& status,
                          UploadDelegate* delegate);
  void OnPartCompleted(int32 status_code, const net::URLRequestStatus& status,
                       UploadDelegate* delegate);
  void OnFinalMetadataCompleted(int32 status_code, const net::URLRequestStatus& status,
                                UploadDelegate* delegate);
  void OnAllDataSent();
  void ErrorPath(int32 code);
  // Detaches and cancels every running request and empties the list.
  void CancelRequests();
  void DeletePhotoFromCollection(const UniqueID& photo_id);

  std::vector<scoped_refptr<UploadDelegate> > m_uploading;
  scoped_refptr<UploadData> m_uploadData;
  scoped_refptr<TransferEncryptor> m_encryptor;
  scoped_refptr<CollectionImporter> m_collectionImporter;
  PartUploadStatus m_partStatus;
  base::Time m_startTime;
  uint64 m_sentBytes;
  int32 m_retryCount;
  bool m_cancelled;
  bool m_initStarted;
  bool m_didThumbnailFinish;
  bool m_didDisplayFinish;
  bool m_didOriginalFinish;
  // The three cache answers of the data loading still expected.
  int m_pendingQueries;

  DISALLOW_COPY_AND_ASSIGN(PhotoImportJob);
};

}  // namespace Brindle

#endif  // CORE_PHOTOIMPORTJOB_H_
