/*
 * Runs one download or upload of a user profile and hands the outcome to the profile manager. An
 * entry method obtains a client, StartRequest ties it to a delegate, and the delegate gathers the
 * status code, the reply message and any sign of wrong data. On completion the delegate turns
 * these into one success flag and gives up its reference to the operation, which reports by kind.
 */
#include "core/ProfileOperation.h"

#include "base/logging.h"
#include "core/ProfileManager.h"
#include "core/WSWrapper.h"

ProfileOperation::ProfileOperation(Kind kind, const Protobuf::User& user)
    : m_kind(kind), m_user(user) {}

ProfileOperation::~ProfileOperation() {}

void ProfileOperation::DownloadProfile(const std::wstring& login_name,
                                       const std::wstring& account_type) {
  scoped_refptr<Transfer::WSClient> client =
      WSWrapper::GetInstance()->GetUserInfo(login_name, account_type);
  StartRequest(client);
}

void ProfileOperation::UploadProfile() {
  scoped_refptr<Protobuf::User> body(new Protobuf::User(m_user));
  scoped_refptr<Transfer::WSClient> client =
      WSWrapper::GetInstance()->UpdateUserProfile(body.get());
  StartRequest(client);
}

void ProfileOperation::StartRequest(const scoped_refptr<Transfer::WSClient>& client) {
  if (!client) return;
  // If Start returns false, only this local reference goes; when it was the last, the delegate's
  // destructor cancels and detaches the client.
  scoped_refptr<ProfileOperationDelegate> delegate(
      new ProfileOperationDelegate(this, m_kind, client.get()));
  // A request that cannot start is never answered (the profile manager's
  // callback waits for the next call of its kind).
  if (client->Start(delegate.get())) m_delegate = delegate;
}

// Null when no reply was stored or it is not a User, so the manager's handlers can get a null
// user.
scoped_refptr<Protobuf::User> ProfileOperation::ReplyUser() const {
  return scoped_refptr<Protobuf::User>(dynamic_cast<Protobuf::User*>(m_reply.get()));
}

void ProfileOperation::OnDownloadCompleted(bool success) {
  Brindle::ProfileManager::GetInstance()->OnDownloadProfileWork(success, ReplyUser());
}

void ProfileOperation::OnUploadCompleted(bool success) {
  Brindle::ProfileManager::GetInstance()->OnUploadProfileWork(success, ReplyUser());
}

ProfileOperationDelegate::ProfileOperationDelegate(ProfileOperation* operation,
                                                   ProfileOperation::Kind kind,
                                                   Transfer::WSClient* client)
    : m_operation(operation), m_kind(kind), m_client(client), m_statusCode(0),
      m_dataValid(true) {}

// m_client is still set only if the request never completed.
ProfileOperationDelegate::~ProfileOperationDelegate() {
  if (m_client) {
    m_client->Cancel();
    m_client->DetachDelegate();
  }
}

void ProfileOperationDelegate::OnReceivedResponse(const Transfer::ResourceResponseInfo& info) {
  LOG(INFO) << "ProfileOperationDelegate::OnReceivedResponse";
  m_statusCode = info.response_code();
}

void ProfileOperationDelegate::OnReceivedMessage(
    const std::string& name, const scoped_refptr<google::protobuf::Message>& message) {
  if (m_operation && dynamic_cast<Protobuf::User*>(message.get())) m_operation->SetReply(message);
}

void ProfileOperationDelegate::OnReceivedWrongData() { m_dataValid = false; }

void ProfileOperationDelegate::OnCompletedRequest(const net::URLRequestStatus& status,
                                                  const std::string& security_info,
                                                  const base::Time& completion_time) {
  // Dropping the client or the operation's delegate reference below could release the last hold on
  // this object.
  scoped_refptr<ProfileOperationDelegate> self(this);
  m_client = nullptr;
  // All three must hold: a 404 whose transfer succeeded fails, and so does a 200 with wrong data.
  // With no response the code stays 0, also a failure.
  bool success =
      m_dataValid && m_statusCode == 200 && status.status() == net::URLRequestStatus::SUCCESS;
  scoped_refptr<ProfileOperation> operation;
  // Emptying m_operation makes a repeated completion return below without a second report.
  operation.swap(m_operation);
  if (!operation) return;
  if (m_kind == ProfileOperation::DOWNLOAD_PROFILE) operation->OnDownloadCompleted(success);
  else operation->OnUploadCompleted(success);
  operation->ReleaseDelegate();
}

void ProfileOperationDelegate::OnSSLCertificateError(Transfer::SSLErrorHandler* handler) {
  LOG(INFO) << "ProfileOperationDelegate::OnSSLCertificateError";
}
