#ifndef CORE_PROFILEOPERATION_H_
#define CORE_PROFILEOPERATION_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/Net/ws_client.h"
#include "core/proto/message_ref.h"

class ProfileOperationDelegate;

// Downloads ("userinfo") or uploads ("updateUserProfile") the signed-in
// user's profile: one request on the Worker thread, handed back to the
// profile manager.
class ProfileOperation : public base::RefCountedThreadSafe<ProfileOperation> {
 public:
  enum Kind { UPLOAD_PROFILE, DOWNLOAD_PROFILE };

  // For an upload, |user| is the profile to store (copied).
  ProfileOperation(Kind kind, const Protobuf::User& user);

  // Worker-thread start methods.
  void DownloadProfile(const std::wstring& login_name, const std::wstring& account_type);
  void UploadProfile();
  // Starts |client| with a new delegate (the start methods end here).
  void StartRequest(const scoped_refptr<Transfer::WSClient>& client);

  // Called by the delegate (Worker thread).
  void SetReply(const scoped_refptr<google::protobuf::Message>& reply) { m_reply = reply; }
  void OnDownloadCompleted(bool success);
  void OnUploadCompleted(bool success);
  void ReleaseDelegate() { m_delegate = nullptr; }

  Kind kind() const { return m_kind; }
  const Protobuf::User& user() const { return m_user; }

 private:
  friend class base::RefCountedThreadSafe<ProfileOperation>;
  ~ProfileOperation();

  scoped_refptr<Protobuf::User> ReplyUser() const;

  Kind m_kind;
  Protobuf::User m_user;
  scoped_refptr<ProfileOperationDelegate> m_delegate;
  scoped_refptr<google::protobuf::Message> m_reply;

  DISALLOW_COPY_AND_ASSIGN(ProfileOperation);
};

class ProfileOperationDelegate : public Transfer::WSResponseDelegate,
                                 public base::RefCountedThreadSafe<ProfileOperationDelegate> {
 public:
  ProfileOperationDelegate(ProfileOperation* operation, ProfileOperation::Kind kind,
                           Transfer::WSClient* client);

  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override;
  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override;
  void OnReceivedWrongData() override;
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override;
  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override;

 private:
  friend class base::RefCountedThreadSafe<ProfileOperationDelegate>;
  virtual ~ProfileOperationDelegate();

  scoped_refptr<ProfileOperation> m_operation;
  ProfileOperation::Kind m_kind;
  scoped_refptr<Transfer::WSClient> m_client;
  int m_statusCode;
  bool m_dataValid;

  DISALLOW_COPY_AND_ASSIGN(ProfileOperationDelegate);
};

#endif  // CORE_PROFILEOPERATION_H_
