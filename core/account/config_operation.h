#ifndef CORE_ACCOUNT_CONFIG_OPERATION_H_
#define CORE_ACCOUNT_CONFIG_OPERATION_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/account/profile_hand_backs.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_client.h"
#include "core/proto/message_ref.h"

// The service's short text replies ("0", "12", ...) read as a code: leading
// white space skipped, one optional sign, then the decimal digits up to the
// first other character. No digits (also an empty body) gives 0; a value
// beyond the int range is clamped to the int limits.
int ParseReplyCode(const std::string& body);

// One account-setting request on the Worker thread: storage space,
// password change, e-mail code and verification, avatar upload and
// download, built with the parts it uses (the hand-backs it answers and the
// request factory). The result goes to the manager's hand-back.
class ConfigOperation : public base::RefCountedThreadSafe<ConfigOperation>,
                        public Brindle::ReplyCollector::Owner {
 public:
  enum Kind {
    SPACE_INFO,
    UPDATE_PASSWORD,
    VERIFY_CODE_FOR_EMAIL,
    VERIFY_EMAIL,
    UPLOAD_PHOTO,
    DOWNLOAD_PHOTO,
  };

  // Avatar replies shorter than this are a code, longer ones the image.
  static constexpr size_t kMinImageSize = 10;

  ConfigOperation(Kind kind, const Brindle::ProfileOperationParts& parts);

  // Worker-thread start methods, one per kind.
  void GetSpaceInfo(int64 owner_id);
  void UpdatePassword(const std::wstring& account_type, const std::wstring& login_id,
                      const std::wstring& old_password, const std::wstring& new_password);
  void RequestVerifyCodeForEmail(const std::wstring& email);
  void VerifyEmail(const std::wstring& account_type, const std::wstring& login_id,
                   const std::wstring& email, const std::wstring& code);
  void UploadPhoto(const std::wstring& account_type, const std::wstring& login_id,
                   const std::string& image);
  void DownloadPhoto(const std::wstring& account_type, const std::wstring& login_id);
  // Starts |client| (the start methods end here).
  void StartRequest(const scoped_refptr<Transfer::WSClient>& client);
  // The collector of the operation's request, made ready (StartRequest
  // starts it).
  scoped_refptr<Brindle::ReplyCollector> NewRequest();

  // ReplyCollector::Owner (Worker thread): the result goes to the manager's
  // hand-back.
  void OnReplyCompleted(Brindle::ReplyCollector* reply) override;

  Kind kind() const { return m_kind; }

 private:
  friend class base::RefCountedThreadSafe<ConfigOperation>;
  ~ConfigOperation();

  Kind m_kind;
  const Brindle::ProfileOperationParts m_parts;
  scoped_refptr<Brindle::ReplyCollector> m_request;
  // An avatar upload: the bytes sent, handed back with the result.
  std::string m_image;

  DISALLOW_COPY_AND_ASSIGN(ConfigOperation);
};

// Receives contacts' face photos. One object may serve many requests; each
// request holds its own reference.
class FacePhotoCallback : public base::RefCountedThreadSafe<FacePhotoCallback> {
 public:
  virtual ~FacePhotoCallback() {}
  // UI thread. |image| is valid during the call only; on failure it holds
  // whatever arrived and is not a picture.
  virtual void OnFacePhotoDownloaded(int64 user_id, bool success, const std::string& image) = 0;
};

// Downloads contacts' face photos ("getHeadPortrait?userId="), one download
// per user id at a time: requests for a user whose download is running wait
// for it and receive its result, in request order. Nothing is cached.
class ContactOperation : public base::RefCountedThreadSafe<ContactOperation>,
                         public Brindle::ReplyCollector::Owner {
 public:
  // A body of this size or less is not a picture.
  static constexpr size_t kMinFacePhotoSize = 20;

  // UI thread. Null callbacks and user id 0 are ignored. |callback| is
  // called exactly once for this request, on the UI thread: when the
  // download for |user_id| completes, fails, cannot start, or the data layer
  // shuts down first. The download's request is built with |transport|,
  // which outlives it.
  static void S_DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback, WSWrapper* transport);

  // UI thread, at data-layer shut-down once the Worker thread and the
  // network have stopped: every request still waiting is answered as
  // failed.
  static void FailPendingDownloads();

  // The number of requests waiting (UI thread; for tests).
  static size_t PendingCountForTesting();

  // Worker thread: starts the download.
  void DownloadFacePhoto(int64 user_id);
  // Starts |client|.
  void StartRequest(const scoped_refptr<Transfer::WSClient>& client);

  // ReplyCollector::Owner (Worker thread).
  void OnReplyCompleted(Brindle::ReplyCollector* reply) override;

  // UI thread: delivers this completed download to every request waiting
  // for its user id.
  void RunFacePhotoCallbacks(bool success);

  int64 user_id() const { return m_userId; }

 private:
  friend class base::RefCountedThreadSafe<ContactOperation>;
  ContactOperation(int64 user_id, FacePhotoCallback* callback, WSWrapper* transport);
  virtual ~ContactOperation();

  void ReleaseRequest();

  WSWrapper* const m_transport;
  scoped_refptr<Brindle::ReplyCollector> m_request;
  scoped_refptr<FacePhotoCallback> m_callback;
  int64 m_userId;
  std::string m_data;

  DISALLOW_COPY_AND_ASSIGN(ContactOperation);
};

#endif  // CORE_ACCOUNT_CONFIG_OPERATION_H_
