#ifndef CORE_PHOTOSOPERATION_H_
#define CORE_PHOTOSOPERATION_H_

#include <list>
#include <map>
#include <set>
#include <string>

#include "base/basictypes.h"
#include "base/callback.h"
#include "base/caller_loop.h"
#include "base/ref_counted.h"
#include "core/Net/ws_client.h"
#include "core/object_storage.h"
#include "core/proto/message_ref.h"
#include "core/unique_id.h"

namespace Brindle {

class PhotosOperationDelegate;

// One photo request of the photo provider, carried out on the Worker thread:
// photo records, thumbnails, display copies and originals come from the
// cache, else from the service (deciphered with the photo's own key and
// written to the cache); a changed record goes to the cache and the service.
// Results reach the caller's loop.
class PhotosOperation : public base::RefCountedThreadSafe<PhotosOperation> {
 public:
  enum PhotosRequestKind { Thumbnails = 0, Display, Original, Metadata, ChangeMetadata };

  // The caller's callbacks.
  typedef Callback1<scoped_refptr<Protobuf::PhotoList> >::Type PhotosCallback;
  typedef Callback2<UniqueID, scoped_refptr<base::RefCountedString> >::Type PhotoDataCallback;

  static const int kDefaultPriority = 3;

  PhotosOperation();

  // Caller's thread, before the entry method is posted.
  void SetCallback(const scoped_refptr<ObjectStorage>& callback, const CallerLoop& loop);
  void SetLoop(const CallerLoop& loop) { m_loop = loop; }
  // Lets go of the caller's callback holder on the caller's loop.
  void ReleaseCallback();
  void set_priority(int priority) { m_priority = priority; }
  int priority() const { return m_priority; }

  // Entry methods (Worker thread).
  void GetPhotos(const scoped_refptr<Protobuf::IdList>& ids);
  void GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& ids);
  void GetPhotoDisplay(const UniqueID& id);
  void GetPhotoOriginal(const UniqueID& id);
  void ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo);
  // Posts no result from now on, cancels the requests in flight and lets
  // go of the callback.
  void Cancel();

  // Answers of the cache (Worker thread).
  void GetPhotosCallback(const scoped_refptr<Protobuf::PhotoList>& found,
                         const scoped_refptr<Protobuf::IdList>& missing);
  void GetNotExistPhotosSharePathCallback(const scoped_refptr<Protobuf::IdList>& ids,
                                          const std::string& share_path);
  void GetPhotoThumbnailsCallback(const UniqueID& id,
                                  const scoped_refptr<base::RefCountedString>& data,
                                  const std::string& share_path);
  void GetPhotoDisplayCallback(const UniqueID& id,
                               const scoped_refptr<base::RefCountedString>& data,
                               const std::string& share_path);
  void GetPhotoOriginalCallback(const UniqueID& id,
                                const scoped_refptr<base::RefCountedString>& data,
                                const std::string& share_path);

  // From the delegates (Worker thread).
  void OnReplyMessage(PhotosOperationDelegate* delegate,
                      const scoped_refptr<google::protobuf::Message>& message);
  void OnReplyData(PhotosOperationDelegate* delegate,
                   const scoped_refptr<base::RefCountedString>& data);
  void OnRequestCompleted(PhotosOperationDelegate* delegate, const net::URLRequestStatus& status);
  void OnDelegateDone(PhotosOperationDelegate* delegate);
  void NotifyDownloadProgress(const UniqueID& id, uint64 received, uint64 expected);
  void NotifyGetPhotoOriginalError(const UniqueID& id, int32 code);

  // Caller's loop: runs the thumbnail callback kept in |holder| (it stays
  // there for the next thumbnail).
  static void RunThumbnailCallback(const UniqueID& id,
                                   const scoped_refptr<base::RefCountedString>& data,
                                   const scoped_refptr<ObjectStorage>& holder);

  size_t delegate_count() const { return m_delegates.size(); }

 private:
  friend class base::RefCountedThreadSafe<PhotosOperation>;
  ~PhotosOperation();

  void RequestPhotoMetadata(const scoped_refptr<Protobuf::IdList>& ids,
                            const std::string& share_path);
  void RequestThumbnails(const scoped_refptr<Protobuf::IdList>& ids, const std::string& share_path);
  void StartRequest(const scoped_refptr<Transfer::WSClient>& client, PhotosRequestKind kind,
                    const UniqueID& photo_id, const scoped_refptr<Protobuf::IdList>& ids);
  void OnGetThumbnail(const UniqueID& id, const scoped_refptr<base::RefCountedString>& data);
  void OnGetPhotoDisplay(const UniqueID& id, const scoped_refptr<base::RefCountedString>& data);
  void OnGetPhotoOriginal(const UniqueID& id, const scoped_refptr<base::RefCountedString>& data);
  // Answers (id, data) once on the caller's loop and lets go of the callback.
  void AnswerPhotoDataOnce(const UniqueID& id, const scoped_refptr<base::RefCountedString>& data);
  // Deciphers |data| in place with the photo's key. False when a key came
  // for the photo but the bytes can't be read with it.
  bool DecryptPhotoData(const UniqueID& id, scoped_refptr<base::RefCountedString>* data);

  scoped_refptr<ObjectStorage> m_callback;
  std::list<scoped_refptr<PhotosOperationDelegate> > m_delegates;
  CallerLoop m_loop;
  int m_priority;
  std::map<UniqueID, scoped_refptr<Protobuf::PhotoEncryptKey> > m_keys;
  int32 m_expected;
  int32 m_answered;
  scoped_refptr<Protobuf::IdList> m_pendingIds;
  std::string m_sharePath;
  bool m_gotReply;

  DISALLOW_COPY_AND_ASSIGN(PhotosOperation);
};

// The reply consumer of one request of a photos operation.
class PhotosOperationDelegate : public Transfer::WSResponseDelegate,
                                public base::RefCountedThreadSafe<PhotosOperationDelegate> {
 public:
  PhotosOperationDelegate(PhotosOperation* operation, Transfer::WSClient* client,
                          PhotosOperation::PhotosRequestKind kind, const UniqueID& photo_id,
                          const scoped_refptr<Protobuf::IdList>& ids);

  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override;
  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override;
  void OnReceivedSertor(const std::string& name, const std::string& content_type,
                        int32 length) override;
  void OnRawdataCompleted(std::string name) override;
  void OnReceivedData(const char* data, int32 length) override;
  void OnReceivedWrongData() override;
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override;
  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override;

  PhotosOperation::PhotosRequestKind kind() const { return m_kind; }
  int status() const { return m_status; }
  const std::string& sector_name() const { return m_sectorName; }
  const UniqueID& photo_id() const { return m_photoId; }
  // Thumbnails: the ids asked for, and whether one was answered already.
  const scoped_refptr<Protobuf::IdList>& ids() const { return m_ids; }
  bool MarkAnswered(const UniqueID& id) { return m_answeredIds.insert(id).second; }

  // Lets the request go (cancelled when still running).
  void Detach();

 private:
  friend class base::RefCountedThreadSafe<PhotosOperationDelegate>;
  virtual ~PhotosOperationDelegate();

  scoped_refptr<PhotosOperation> m_operation;
  scoped_refptr<Transfer::WSClient> m_client;
  PhotosOperation::PhotosRequestKind m_kind;
  int m_status;
  std::string m_sectorName;
  std::string m_contentType;
  scoped_refptr<base::RefCountedString> m_data;
  // Widened to 64 bits: originals may pass 2 GiB.
  int64 m_expectedLength;
  UniqueID m_photoId;
  scoped_refptr<Protobuf::IdList> m_ids;
  std::set<UniqueID> m_answeredIds;

  DISALLOW_COPY_AND_ASSIGN(PhotosOperationDelegate);
};

}  // namespace Brindle

#endif  // CORE_PHOTOSOPERATION_H_
