#ifndef CORE_ACCOUNT_PUSH_MESSAGE_MANAGER_H_
#define CORE_ACCOUNT_PUSH_MESSAGE_MANAGER_H_

#include <atomic>
#include <memory>

#include "base/basictypes.h"
#include "base/location.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/repeating_callback.h"
#include "core/account/notification.h"

class PushMessageManager;
class DailyUpdateManager;
class WSWrapper;

// How the two notification managers reach the service and schedule the next
// poll. The program uses the web service through Brindle::DataRequest and
// the calling thread's loop; tests put a transport of their own in its place.
class NotificationTransport {
 public:
  virtual ~NotificationTransport() {}

  // Sends one GET "userrss/test" (plain-text reply). The answer must come
  // back, on the calling loop, through exactly one of
  // PushMessageManager::NotifyGetPushMessages or
  // PushMessageManager::NotifyGetPushMessagesFailed, passing |chain| on.
  virtual void SendPushPoll(PushMessageManager* manager, int32 chain) = 0;
  // Sends one GET "homelog/getByTime" (enciphered reply); a success comes
  // back through DailyUpdateManager::OnGetDailyUpdates, a failure not at all.
  virtual void SendDailyUpdates(DailyUpdateManager* manager, int32 count, int64 start_time,
                                int64 end_time) = 0;
  // Posts |task| to the calling thread's loop after |delay_ms| (destroyed
  // unrun when there is none); the program's transport waits a pause on
  // base::RetryClock.
  virtual void PostTask(const tracked_objects::Location& from_here, base::OnceClosure task,
                        int64 delay_ms) = 0;
};

// The service transport of the program: its requests are built with
// |service|, which outlives it.
std::unique_ptr<NotificationTransport> MakeServiceNotificationTransport(WSWrapper* service);

// Polls the service for push messages without pause: the next request goes
// out as soon as a reply (a list) has been handled, and 5000 ms after a
// failed one or a reply that is no list, until stopped. Lives for the whole
// process (also across log-outs); runs on the thread that called Start.
//
// There is at most one polling chain. A Start while a poll of the running
// chain is out keeps that chain; a Start after Stop (a log-out) begins a new
// chain, and what is still outstanding from the earlier one (a reply, a
// retry timer) is dropped.
//
// Built over the service's request factory (the program's) or over a
// transport of the caller's.
class PushMessageManager {
 public:
  using MessageCallback = base::RepeatingCallback<void(scoped_refptr<PushNotificationList>)>;
  using FailureCallback = base::RepeatingCallback<void(int32)>;

  static constexpr int64 kRetryDelayMs = 5000;

  // Polls the service through a transport of its own whose requests are
  // built with |service| (which outlives the manager).
  explicit PushMessageManager(WSWrapper* service);
  // Polls through |transport| (not owned; outlives the manager).
  explicit PushMessageManager(NotificationTransport* transport);
  ~PushMessageManager();

  static PushMessageManager* GetInstance();

  // UI thread. |message_callback| replaces the stored one (an empty one is
  // stored as given); |failure_callback| replaces the stored one only when
  // not empty. Clears the stop flag and polls.
  void Start(MessageCallback message_callback, FailureCallback failure_callback);

  // Any thread: no further poll of this manager is started. The reply of a
  // poll that is out is still delivered.
  void Stop();
  bool IsStopped() const;

  // Answers of the transport for the poll of |chain|.
  void NotifyGetPushMessages(int32 chain, scoped_refptr<base::RefCountedString> body);
  void NotifyGetPushMessagesFailed(int32 chain, int32 code);

 private:
  void GetPushMessages(int32 chain);

  const std::unique_ptr<NotificationTransport> m_ownTransport;
  NotificationTransport* const m_transport;
  // Set by Stop (any thread) and by the data-layer shut-down, cleared by
  // Start.
  std::atomic<bool> m_stopped;
  MessageCallback m_messageCallback;
  FailureCallback m_failureCallback;
  // The running chain, and whether its poll is out.
  int32 m_chain;
  bool m_requestInFlight;

  DISALLOW_COPY_AND_ASSIGN(PushMessageManager);
};

// Fetches the home page's activity log, one request per call. Lives for the
// whole process; answers on the thread that asked. Built like the push
// message manager.
class DailyUpdateManager {
 public:
  using UpdatesCallback = base::RepeatingCallback<void(scoped_refptr<PushNotificationList>)>;

  explicit DailyUpdateManager(WSWrapper* service);
  // Asks through |transport| (not owned; outlives the manager).
  explicit DailyUpdateManager(NotificationTransport* transport);
  ~DailyUpdateManager();

  static DailyUpdateManager* GetInstance();

  // UI thread. |callback| replaces the stored one; every reply, also of an
  // earlier request, goes to the callback stored last. A failed request is
  // not reported.
  void GetDailyUpdates(int32 count, int64 start_time, int64 end_time, UpdatesCallback callback);

  // The transport's answer: parsed and handed to the stored callback, also
  // when empty; the callback stays stored.
  void OnGetDailyUpdates(void* context, scoped_refptr<base::RefCountedString> body);

 private:
  const std::unique_ptr<NotificationTransport> m_ownTransport;
  NotificationTransport* const m_transport;
  UpdatesCallback m_callback;

  DISALLOW_COPY_AND_ASSIGN(DailyUpdateManager);
};

#endif  // CORE_ACCOUNT_PUSH_MESSAGE_MANAGER_H_
