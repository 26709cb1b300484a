/*
 * Sends one invitation request and hands its outcome to InviteManager. Start obtains a client,
 * StartClient pairs it with a delegate that gathers the status code and body, and completion runs
 * from OnCompletedRequest to OnRequestCompleted. Until then the operation and its delegate hold
 * references to each other, which keeps both alive without an outside owner; completion drops both
 * references.
 */
#include "core/InviteOperation.h"

#include "base/logging.h"
#include "core/WSWrapper.h"

namespace Brindle {

InviteOperation::InviteOperation(InviteID id) : m_id(id) {}

InviteOperation::~InviteOperation() {}

void InviteOperation::Start() {
  scoped_refptr<Transfer::WSClient> client =
      WSWrapper::GetInstance()->GetTgsToken();
  StartClient(client);
}

void InviteOperation::StartClient(const scoped_refptr<Transfer::WSClient>& client) {
  scoped_refptr<InviteOperationDelegate> delegate(new InviteOperationDelegate(this, client.get()));
  m_delegate = delegate;
  // A null client takes the same path as a refused start.
  if (client && client->Start(delegate.get())) return;
  // Not started (no network thread): nothing will ever answer, so answer
  // now as a failed request without a reply.
  delegate->OnCompletedRequest(net::URLRequestStatus(net::URLRequestStatus::FAILED, 0),
                               std::string(), base::Time());
}

void InviteOperation::OnRequestCompleted(InviteOperationDelegate* delegate,
                                         const net::URLRequestStatus& status) {
  // All three must hold: a 404 whose transfer ended well is a failure, yet its text is still
  // passed on.
  bool success = delegate->data_good() && delegate->status_code() == 200 && status.is_success();
  const std::string& text = delegate->body();
  InviteManager::GetInstance()->InviteFriendWork(success, InviteManager::CodeOfReply(text), text,
                                                 m_id);
  m_delegate = nullptr;
}

InviteOperationDelegate::InviteOperationDelegate(InviteOperation* operation,
                                                 Transfer::WSClient* client)
    : m_operation(operation), m_client(client), m_statusCode(0), m_dataGood(true) {}

InviteOperationDelegate::~InviteOperationDelegate() {
  if (m_client) {
    // The request never completed: make sure it cannot call back.
    m_client->Cancel();
    m_client->DetachDelegate();
  }
}

void InviteOperationDelegate::OnReceivedResponse(const Transfer::ResourceResponseInfo& info) {
  LOG(INFO) << "InviteOperationDelegate::OnReceivedResponse";
  m_statusCode = info.response_code();
}

void InviteOperationDelegate::OnReceivedData(const char* data, int32 length) {
  if (data && length > 0) m_body.append(data, length);
}

void InviteOperationDelegate::OnReceivedWrongData() { m_dataGood = false; }

void InviteOperationDelegate::OnCompletedRequest(const net::URLRequestStatus& status,
                                                 const std::string& security_info,
                                                 const base::Time& completion_time) {
  // OnRequestCompleted clears the operation's reference to this object, which may be the last one.
  scoped_refptr<InviteOperationDelegate> self(this);
  // Cleared so that the destructor does not cancel a request that has already ended.
  m_client = nullptr;
  scoped_refptr<InviteOperation> operation;
  // The swap empties m_operation, so a second completion would report nothing, while the local
  // reference keeps the operation alive through the call.
  operation.swap(m_operation);
  if (operation) operation->OnRequestCompleted(this, status);
}

void InviteOperationDelegate::OnSSLCertificateError(Transfer::SSLErrorHandler* handler) {
  LOG(INFO) << "InviteOperationDelegate::OnSSLCertificateError";
  CHECK(false);
}

}  // namespace Brindle
