#include "core/account/invite_operation.h"

#include "base/logging.h"
#include "core/net/ws_wrapper.h"

namespace Brindle {

InviteOperation::InviteOperation(InviteID id, InviteManager* manager, WSWrapper* transport)
    : m_id(id), m_manager(manager), m_transport(transport) {}

InviteOperation::~InviteOperation() {}

void InviteOperation::Start() { StartClient(m_transport->GetTgsToken()); }

scoped_refptr<ReplyCollector> InviteOperation::NewRequest() {
  m_request = new ReplyCollector(this);
  m_request->HoldOwner(this);
  m_request->KeepBody();
  return m_request;
}

void InviteOperation::StartClient(const scoped_refptr<Transfer::WSClient>& client) {
  // Not started (no network thread): nothing will ever answer, so it is
  // answered as a failed request without a reply.
  NewRequest()->StartOrFail(client, 0);
}

void InviteOperation::OnReplyCompleted(ReplyCollector* reply) {
  const std::string& text = reply->body();
  m_manager->InviteFriendWork(reply->succeeded(), InviteManager::CodeOfReply(text), text, m_id);
  m_request = nullptr;
}

}  // namespace Brindle
