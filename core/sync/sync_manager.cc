#include "core/sync/sync_manager.h"

#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/instance_slot.h"
#include "core/sync/sync_albums.h"
#include "core/sync/sync_events.h"

namespace Brindle {

// 1 s doubling to 30 minutes, spread by up to 20 %.
const base::BackoffPolicy SyncManager::kServiceFailurePolicy = {1000, 2.0, 30 * 60 * 1000, 0.2};

SyncManager::SyncManager(const SyncParts& parts)
    : m_parts(parts),
      m_albumsRunDone(false),
      m_running(false),
      m_serviceRetry(kServiceFailurePolicy),
      m_serviceFailureTold(false),
      m_stopped(false) {
  // What a wait through trouble waits for is told again whenever it is
  // judged anew (the probe's verdict, an answer), not only at the failure.
  m_retry.set_reason_told([this](WaitReason reason) {
    PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyWaitReason, WaitingWork::kSync,
              reason);
  });
}

SyncManager::~SyncManager() {}

void SyncManager::Start() {
  bool expected = false;
  if (!m_running.compare_exchange_strong(expected, true)) return;
  if (!BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [this] { AsynStart(); })) {
    // Nothing will run: a later Start may try again.
    m_running = false;
  }
}

void SyncManager::AsynStart() {
  // Asked for anew: a failure of this run is told again.
  m_serviceFailureTold = false;
  StartRun();
}

void SyncManager::StartRun() {
  if (m_stopped) {
    m_running = false;
    return;
  }
  // A run starting now takes the place of a retry still waiting.
  m_retry.Cancel();
  m_serviceRetry.Cancel();
  StartAlbumsRun();
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifySyncStarted);
}

void SyncManager::StartAlbumsRun() {
  if (m_albumsRun && !m_albumsRunDone) m_replacedRuns.push_back(std::move(m_albumsRun));
  m_albumsRun.reset(new SyncAlbums(this, m_parts));
  m_albumsRunDone = false;
  m_albumsRun->Start();
}

void SyncManager::OnSyncRunCompleted(SyncRun* run) {
  if (run->kind() == SyncRun::EVENTS)
    OnSyncEventsCompleted();
  else
    OnSyncCompleted();
}

void SyncManager::OnSyncRunFailed(SyncRun* run) { OnSyncError(run->failure_kind()); }

void SyncManager::OnSyncCompleted() {
  m_retry.Reset();
  m_retry.Cancel();
  m_serviceRetry.Reset();
  m_serviceRetry.Cancel();
  m_serviceFailureTold = false;
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifySyncCompleted);
  if (m_albumsRun && !m_albumsRunDone) {
    m_albumsRunDone = true;
    // The run is still on the stack: it goes once it has returned.
    std::shared_ptr<SyncAlbums> finished(m_albumsRun.release());
    MessageLoop::current()->PostTask(FROM_HERE, [finished]() {});
  }
  m_running = false;
}

void SyncManager::OnSyncError(FailureKind kind) {
  const bool at_network = kind == FailureKind::kNetwork;
  // A failure the service answered is told once: trying again and again
  // does not tell it again.
  if (at_network || !m_serviceFailureTold)
    PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifySyncError);
  if (!at_network) m_serviceFailureTold = true;
  // A run that meets a failure ends with it (reported once, its requests
  // cancelled): it goes once it has returned, and a later Start may begin a
  // new one instead of waiting for the next log-in.
  if (m_albumsRun && !m_albumsRunDone) {
    m_albumsRunDone = true;
    std::shared_ptr<SyncAlbums> failed(m_albumsRun.release());
    MessageLoop::current()->PostTask(FROM_HERE, [failed]() {});
  }
  m_running = false;
  if (m_stopped) return;
  // Tried again after a growing pause, or as soon as the service answers
  // well again when the network or the service's errors broke it off; a
  // refusal waits longer each time. One retry waits at a time.
  const bool passes = FailurePasses(kind);
  NetworkRetry& retry = passes ? m_retry : m_serviceRetry;
  (passes ? m_serviceRetry : m_retry).Cancel();
  const int64 delay_ms = retry.ScheduleThroughTrouble(
      FROM_HERE, [this]() { Retry(); }, passes ? kind : FailureKind::kRefused);
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifyWaitReason, WaitingWork::kSync,
            retry.reason());
  PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifySyncWaiting, delay_ms);
}

void SyncManager::RunWaiting() {
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [this] { RunWaitingOnWorker(); });
}

void SyncManager::RunWaitingOnWorker() {
  if (m_stopped || !retry_waiting()) return;
  bool expected = false;
  if (!m_running.compare_exchange_strong(expected, true)) return;
  // Asked for by the user: a failure of this run is told again.
  m_serviceFailureTold = false;
  StartRun();
}

void SyncManager::Retry() {
  bool expected = false;
  // A run started meanwhile (a push message, a log-in) is as good.
  if (m_stopped || !m_running.compare_exchange_strong(expected, true)) return;
  StartRun();
}

void SyncManager::OnSyncEventsCompleted() {
  StartAlbumsRun();
  if (m_eventsRun) {
    std::shared_ptr<SyncEvents> finished(m_eventsRun.release());
    MessageLoop::current()->PostTask(FROM_HERE, [finished]() {});
  }
}

void SyncManager::Final() {
  base::WaitableEvent event(true, false);
  if (!BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                               [this, &event] { StopOnWorker(&event); }))
    return;
  event.Wait();
}

void SyncManager::StopOnWorker(base::WaitableEvent* event) {
  m_stopped = true;
  m_retry.Cancel();
  m_serviceRetry.Cancel();
  if (m_eventsRun) {
    m_eventsRun->Stop();
    m_eventsRun.reset();
  }
  event->Signal();
}

// static
SyncManager* SyncManager::GetInstance() { return InstanceSlot<SyncManager>::Get(); }

}  // namespace Brindle
