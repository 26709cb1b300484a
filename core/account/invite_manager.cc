/*
 * Takes an invitation from the UI thread to Worker and brings the answer back to the UI thread,
 * where one observer is told. The InviteID is the only link between request and asker, so an
 * observer removed meanwhile is simply not found. The observer list has no lock and relies on
 * staying on the UI thread.
 */
#include "core/account/invite_manager.h"

#include <algorithm>

#include "base/once_closure.h"
#include "core/account/invite_operation.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/instance_slot.h"

namespace Brindle {

InviteManager::InviteManager(WSWrapper* transport) : m_transport(transport) {}

InviteManager::~InviteManager() {}

bool InviteManager::AddObserver(InviteObserver* observer) {
  if (!observer) return false;
  m_observers.push_back(observer);
  return true;
}

bool InviteManager::RemoveObserver(InviteObserver* observer) {
  if (!observer) return false;
  auto found = std::find(m_observers.begin(), m_observers.end(), observer);
  if (found != m_observers.end()) m_observers.erase(found);
  return true;
}

void InviteManager::InviteFriendUI(InviteID id) {
  // The closure's reference keeps the operation alive until Worker has run Start().
  scoped_refptr<InviteOperation> operation(new InviteOperation(id, this, m_transport));
  BrindleThread::PostTask(
      BrindleThread::WORKER,
      tracked_objects::Location("Brindle::InviteManager::InviteFriendUI", __FILE__, __LINE__),
      [operation] { operation->Start(); });
}

void InviteManager::InviteFriendWork(bool success, int code, const std::string& text, InviteID id) {
  // The text is captured by value because the caller's string may be gone when the task runs.
  BrindleThread::PostTask(
      BrindleThread::UI,
      tracked_objects::Location("Brindle::InviteManager::InviteFriendWork", __FILE__, __LINE__),
      [this, success, code, text, id] { NotifyInviteResult(success, code, text, id); });
}

void InviteManager::NotifyInviteResult(bool success, int code, const std::string& text,
                                       InviteID id) {
  for (InviteObserver* observer : m_observers) {
    if (!observer) continue;
    if (observer->GetInviteID() == id) {
      observer->OnInviteFriend(success, code, text);
      // Leaving here also keeps the loop off iterators that the callback may have invalidated by
      // adding or removing observers.
      return;
    }
  }
}

// static
int InviteManager::CodeOfReply(const std::string& body) {
  // The whole body must match, case included: "ERROR 5" gives 0.
  if (body == "ERROR") return kCodeError;
  if (body == "NOT_LOGIN") return kCodeNotLogin;
  return 0;
}

// static
InviteManager* InviteManager::GetInstance() { return InstanceSlot<InviteManager>::Get(); }

}  // namespace Brindle
