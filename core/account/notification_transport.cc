// The web-service transport of the push-message and daily-update managers.

#include <memory>
#include <utility>

#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/retry_backoff.h"
#include "core/account/push_message_manager.h"
#include "core/net/data_request.h"
#include "core/net/ws_wrapper.h"

namespace {

// Hands the answer of one poll to the manager together with the chain the
// poll belongs to. Kept alive by the request's two callbacks.
class PushPollReply : public base::RefCountedThreadSafe<PushPollReply> {
 public:
  PushPollReply(PushMessageManager* manager, int32 chain) : m_manager(manager), m_chain(chain) {}

  void OnSuccess(void* context, scoped_refptr<base::RefCountedString> body) {
    m_manager->NotifyGetPushMessages(m_chain, body);
  }
  void OnError(void* context, int32 code) { m_manager->NotifyGetPushMessagesFailed(m_chain, code); }

 private:
  friend class base::RefCountedThreadSafe<PushPollReply>;
  ~PushPollReply() {}

  PushMessageManager* m_manager;
  int32 m_chain;
};

class ServiceNotificationTransport : public NotificationTransport {
 public:
  explicit ServiceNotificationTransport(WSWrapper* service) : m_service(service) {}

  void SendPushPoll(PushMessageManager* manager, int32 chain) override {
    scoped_refptr<PushPollReply> reply(new PushPollReply(manager, chain));
    scoped_refptr<Brindle::DataRequest> request(new Brindle::DataRequest(m_service->GetUserRss()));
    request->SetCallback([reply](void* context, scoped_refptr<base::RefCountedString> body) {
      reply->OnSuccess(context, body);
    });
    request->SetErrorCallback(
        [reply](void* context, int32 code) { reply->OnError(context, code); });
    request->set_decrypt_reply(false);  // the poll's reply is plain text
    request->Start();
  }

  void SendDailyUpdates(DailyUpdateManager* manager, int32 count, int64 start_time,
                        int64 end_time) override {
    scoped_refptr<Brindle::DataRequest> request(
        new Brindle::DataRequest(m_service->GetHomeLog(count, start_time, end_time)));
    // The manager lives for the whole process.
    request->SetCallback([manager](void* context, scoped_refptr<base::RefCountedString> body) {
      manager->OnGetDailyUpdates(context, body);
    });
    request->Start();
  }

  void PostTask(const tracked_objects::Location& from_here, base::OnceClosure task,
                int64 delay_ms) override {
    MessageLoop* loop = MessageLoop::current();
    if (!loop) return;
    // A pause goes through the retry clock, like every other wait to try
    // again; the next poll after a list goes at once.
    if (delay_ms > 0)
      base::RetryClock::PostAfter(from_here, std::move(task), delay_ms);
    else
      loop->PostTask(from_here, std::move(task));
  }

 private:
  WSWrapper* const m_service;
};

}  // namespace

std::unique_ptr<NotificationTransport> MakeServiceNotificationTransport(WSWrapper* service) {
  return std::make_unique<ServiceNotificationTransport>(service);
}
