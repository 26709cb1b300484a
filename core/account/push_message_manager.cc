#include "core/account/push_message_manager.h"

#include "core/runtime/instance_slot.h"

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"

PushMessageManager::PushMessageManager(WSWrapper* service)
    : m_ownTransport(MakeServiceNotificationTransport(service)),
      m_transport(m_ownTransport.get()),
      m_stopped(false),
      m_chain(0),
      m_requestInFlight(false) {}

PushMessageManager::PushMessageManager(NotificationTransport* transport)
    : m_transport(transport), m_stopped(false), m_chain(0), m_requestInFlight(false) {}

PushMessageManager::~PushMessageManager() {}

void PushMessageManager::Stop() { m_stopped.store(true); }

bool PushMessageManager::IsStopped() const { return m_stopped.load(); }

void PushMessageManager::Start(MessageCallback message_callback, FailureCallback failure_callback) {
  m_messageCallback = std::move(message_callback);
  if (failure_callback) m_failureCallback = std::move(failure_callback);
  bool was_stopped = m_stopped.exchange(false);
  // The running chain goes on by itself once its poll is answered.
  if (!was_stopped && m_requestInFlight) return;
  // A new chain: whatever the earlier one still has outstanding is dropped.
  ++m_chain;
  m_requestInFlight = false;
  GetPushMessages(m_chain);
}

void PushMessageManager::GetPushMessages(int32 chain) {
  if (IsStopped()) return;
  if (chain != m_chain || m_requestInFlight) return;
  m_requestInFlight = true;
  m_transport->SendPushPoll(this, chain);
}

void PushMessageManager::NotifyGetPushMessages(int32 chain,
                                               scoped_refptr<base::RefCountedString> body) {
  if (chain != m_chain) return;  // from a chain that was given up
  m_requestInFlight = false;
  const std::string text = body ? body->data() : std::string();
  // Only a list says the service held the poll for news; anything else may
  // come back at once, every time, and is waited out like a failure.
  std::optional<nlohmann::json> root = base::JSONReader::Read(text);
  const bool is_list = root && root->is_array();
  if (!is_list) LOG(WARNING) << "A push-message reply is no list; the next poll waits";
  if (m_messageCallback && is_list) {
    scoped_refptr<PushNotificationList> list = ParsePushNotifications(text);
    // A copy runs: the callback may replace the stored one.
    MessageCallback callback = m_messageCallback;
    if (!list->empty()) callback.Run(list);
  }
  if (!IsStopped()) {
    m_transport->PostTask(
        tracked_objects::Location("PushMessageManager::NotifyGetPushMessages", __FILE__, __LINE__),
        [this, chain] { GetPushMessages(chain); }, is_list ? 0 : kRetryDelayMs);
  }
}

void PushMessageManager::NotifyGetPushMessagesFailed(int32 chain, int32 code) {
  if (chain != m_chain) return;
  m_requestInFlight = false;
  if (m_failureCallback) {
    FailureCallback callback = m_failureCallback;
    callback.Run(code);
  }
  if (!IsStopped()) {
    m_transport->PostTask(
        tracked_objects::Location("PushMessageManager::NotifyGetPushMessagesFailed", __FILE__,
                                  __LINE__),
        [this, chain] { GetPushMessages(chain); }, kRetryDelayMs);
  }
}

DailyUpdateManager::DailyUpdateManager(WSWrapper* service)
    : m_ownTransport(MakeServiceNotificationTransport(service)),
      m_transport(m_ownTransport.get()) {}

DailyUpdateManager::DailyUpdateManager(NotificationTransport* transport) : m_transport(transport) {}

DailyUpdateManager::~DailyUpdateManager() {}

void DailyUpdateManager::GetDailyUpdates(int32 count, int64 start_time, int64 end_time,
                                         UpdatesCallback callback) {
  m_callback = std::move(callback);
  m_transport->SendDailyUpdates(this, count, start_time, end_time);
}

void DailyUpdateManager::OnGetDailyUpdates(void* context,
                                           scoped_refptr<base::RefCountedString> body) {
  if (!m_callback) return;
  // A copy runs: the callback may replace the stored one.
  UpdatesCallback callback = m_callback;
  callback.Run(ParsePushNotifications(body ? body->data() : std::string()));
}

// static
PushMessageManager* PushMessageManager::GetInstance() {
  return InstanceSlot<PushMessageManager>::Get();
}

// static
DailyUpdateManager* DailyUpdateManager::GetInstance() {
  return InstanceSlot<DailyUpdateManager>::Get();
}
