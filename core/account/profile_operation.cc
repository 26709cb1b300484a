#include "core/account/profile_operation.h"

#include "base/logging.h"
#include "core/net/net_errors.h"
#include "core/net/ws_wrapper.h"

ProfileOperation::ProfileOperation(Kind kind, const Protobuf::User& user,
                                   const Brindle::ProfileOperationParts& parts)
    : m_kind(kind), m_user(user), m_parts(parts) {}

ProfileOperation::~ProfileOperation() {}

void ProfileOperation::DownloadProfile(const std::wstring& login_name,
                                       const std::wstring& account_type) {
  StartRequest(m_parts.transport->GetUserInfo(login_name, account_type));
}

void ProfileOperation::UploadProfile() {
  scoped_refptr<Protobuf::User> body(new Protobuf::User(m_user));
  StartRequest(m_parts.transport->UpdateUserProfile(body.get()));
}

scoped_refptr<Brindle::ReplyCollector> ProfileOperation::NewRequest() {
  m_request = new Brindle::ReplyCollector(this, m_kind);
  m_request->HoldOwner(this);
  m_request->ExpectMessage("Protobuf.User");
  return m_request;
}

void ProfileOperation::StartRequest(const scoped_refptr<Transfer::WSClient>& client) {
  // A request that cannot start (no client, no network thread) is answered
  // as failed, on a later turn of this loop.
  NewRequest()->StartOrFail(client, net::ERR_FAILED);
}

void ProfileOperation::OnReplyCompleted(Brindle::ReplyCollector* reply) {
  Brindle::ProfileHandBacks* manager = m_parts.manager;
  scoped_refptr<Protobuf::User> user = reply->Message<Protobuf::User>();
  // Both answer with the profile: a 200 without it (a page some proxy put
  // in the service's place, a message of another type) is a failure.
  const bool success = reply->succeeded() && user.get() != nullptr;
  if (reply->succeeded() && !user.get()) LOG(WARNING) << "A profile reply without the profile";
  if (m_kind == DOWNLOAD_PROFILE)
    manager->OnDownloadProfileWork(success, user);
  else
    manager->OnUploadProfileWork(success, user);
  m_request = nullptr;
}
