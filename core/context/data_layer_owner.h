#ifndef CORE_CONTEXT_DATA_LAYER_OWNER_H_
#define CORE_CONTEXT_DATA_LAYER_OWNER_H_

// The one owner of the data layer's parts. Each part is a member, made by the
// owner's constructor in the order declared below and ended in the reverse
// order; the owner fills each part's slot (core/runtime/instance_slot.h) once
// all are made and empties them before any goes, so X::GetInstance() answers
// what this owner holds and null without one. One owner at a time.
//
// What lives as long as the owner (the process, in the program: the program
// root holds it):
//
//   keyring    the remembered passwords: the desktop keyring (Secret
//              Service), or the one the owner is built with (tests)
//   context    DataManagerContext: the Worker and DB threads (started and
//              stopped by Initialize and Shutdown), the data and user
//              folders, the provider settings
//   transport  WSWrapper, the request builders of the service
//   hub        EventNotification, the event hub the GUI hears through
//   push       PushMessageManager, the push messages
//   daily      DailyUpdateManager, the news
//   invite     InviteManager, the invitations
//   registry   ManagerRegistry, answering each getter from this owner
//   places     what the account manager asks of its data layer
//
// What lives for one user: the UserSession (core/context/user_session.h),
// begun as the data layer starts (DataManagerContext::Initialize) and ended
// as it stops (DataManagerContext::Shutdown, through DestroyManagers), each
// time anew. Nothing is made on a getter's call.
//
// Made and ended on the UI thread; the session begins and ends there too.

#include <atomic>
#include <memory>

#include "base/basictypes.h"
#include "core/account/account_places.h"
#include "core/account/invite_manager.h"
#include "core/account/password_keyring.h"
#include "core/account/push_message_manager.h"
#include "core/context/data_layer_parts.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/context/user_session.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/event_notification.h"

namespace Brindle {

class DataLayerOwner : public DataLayerParts {
 public:
  // |keyring|: the remembered passwords (not owned; outlives the owner);
  // null: the desktop keyring.
  explicit DataLayerOwner(PasswordKeyring* keyring = nullptr);
  // The data layer should have stopped (DataManagerContext::Shutdown); a
  // session still open then is left to the process's end, as its managers
  // may expect running threads.
  ~DataLayerOwner() override;

  PasswordKeyring* keyring() { return keyring_; }
  DataManagerContext* context() { return &context_; }
  WSWrapper* transport() { return &transport_; }
  EventNotification* hub() override { return &hub_; }
  PushMessageManager* push() override { return &push_; }
  DailyUpdateManager* daily() override { return &daily_; }
  InviteManager* invite() override { return &invite_; }
  ManagerRegistry* registry() override { return &registry_; }

  // The signed-in user's session; null between a stop and the next start.
  // Any thread.
  UserSession* session() const override { return session_.load(std::memory_order_acquire); }

  // UI thread. Begins a session (the data layer's start); one kept by
  // EndSession(true) gets what it is missing instead.
  void BeginSession() override;
  // UI thread, every other data-layer thread stopped. Ends the session;
  // |keep|: only its queues, sync and cache, the rest stays.
  void EndSession(bool keep) override;

 private:
  // What the account manager asks of the data layer it runs in.
  class Places : public AccountPlaces {
   public:
    explicit Places(DataManagerContext* context) : context_(context) {}
    FilePath AccountDataFolder() override;
    void OpenSignedInUser(const std::wstring& user_id) override;

   private:
    DataManagerContext* const context_;
  };

  UserSession::Parts SessionParts();

  SecretServiceKeyring secret_service_;
  PasswordKeyring* const keyring_;
  DataManagerContext context_;
  WSWrapper transport_;
  EventNotification hub_;
  PushMessageManager push_;
  DailyUpdateManager daily_;
  InviteManager invite_;
  ManagerRegistry registry_;
  Places places_;
  std::atomic<UserSession*> session_{nullptr};

  DISALLOW_COPY_AND_ASSIGN(DataLayerOwner);
};

}  // namespace Brindle

#endif  // CORE_CONTEXT_DATA_LAYER_OWNER_H_
