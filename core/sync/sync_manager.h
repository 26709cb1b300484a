#ifndef CORE_SYNC_SYNC_MANAGER_H_
#define CORE_SYNC_SYNC_MANAGER_H_

#include <atomic>
#include <memory>
#include <vector>

#include "base/basictypes.h"
#include "core/net/network_retry.h"
#include "core/sync/sync_parts.h"
#include "core/sync/sync_run.h"

namespace base {
class WaitableEvent;
}

namespace Brindle {

class SyncAlbums;
class SyncEvents;

// Starts the synchronisation of the photo cache with the service, one album
// run at a time on the Worker thread, and tells the GUI when it starts, fails
// and ends. The registry holds the one instance and makes it with its parts
// (SyncParts), which each run it makes is handed in turn.
//
// A run that fails is started again by itself after a pause that grows with
// each failure in a row, until one completes. A cut network or a service
// that answers errors (5xx, a reset, a reply that makes no sense) is waited
// out: nothing is tried while the service is found unreachable, the run
// starts again at the service's first good answer, and while the service
// answers others the pauses grow only to NetworkRetry::kTroubleMaxPauseMs.
// A refusal of the request itself waits 1 s doubling to 30 minutes. A
// failure the service answered is told to the GUI once, not at every try.
// The GUI hears of the wait (sync waiting, with the pause, and what it waits
// for). A Start (a log-in) or a RunWaiting (a user's action that needs fresh
// data) while a retry waits starts a run at once, and its failure is told
// again; shut-down drops the waiting retry.
class SyncManager : public SyncRun::Host {
 public:
  explicit SyncManager(const SyncParts& parts);
  ~SyncManager() override;

  static SyncManager* GetInstance();

  // Any thread: starts a run unless one is marked running.
  void Start();
  // Worker: makes and starts the run, then raises the sync-started notice.
  void AsynStart();
  // Any thread: a run that waits for its retry starts now (a user's action
  // needs fresh data); nothing when none waits or one runs.
  void RunWaiting();

  // The pauses after refusals of the service (not the network, not its
  // errors).
  static const base::BackoffPolicy kServiceFailurePolicy;

  // SyncRun::Host (Worker). An album run's end, or the failure that ended a
  // run (reported once), clears the running mark; an event run's end starts
  // an album run and deletes the event run.
  void OnSyncRunCompleted(SyncRun* run) override;
  void OnSyncRunFailed(SyncRun* run) override;

  // UI thread, at data-layer shut-down: stops an event run and returns once
  // the Worker thread has run every task posted before; at once without a
  // Worker thread.
  void Final();

  // The parts the manager was made with, which its runs are handed.
  const SyncParts& parts() const { return m_parts; }
  bool running() const { return m_running.load(); }
  // Worker: a failed run waits to be started again.
  bool retry_waiting() const { return m_retry.waiting() || m_serviceRetry.waiting(); }

 private:
  // Worker: makes and starts a new album run.
  void StartAlbumsRun();
  void OnSyncCompleted();
  // The run failed as |kind| says.
  void OnSyncError(FailureKind kind);
  // Worker: the waiting retry, if any, runs now.
  void RunWaitingOnWorker();
  // Worker: the waiting retry's turn.
  void Retry();
  // Worker: a run starts in place of any waiting retry.
  void StartRun();
  void OnSyncEventsCompleted();
  void StopOnWorker(base::WaitableEvent* event);

  const SyncParts m_parts;
  std::unique_ptr<SyncEvents> m_eventsRun;
  std::unique_ptr<SyncAlbums> m_albumsRun;
  // Runs replaced before they reported their end; they may still be
  // finishing and live as long as the manager.
  std::vector<std::unique_ptr<SyncAlbums> > m_replacedRuns;
  // Whether the current album run has reported its end.
  bool m_albumsRunDone;
  std::atomic<bool> m_running;
  // Worker: the next start after a run the network or the service's errors
  // broke off, and after one the service refused (a longer cap).
  NetworkRetry m_retry;
  NetworkRetry m_serviceRetry;
  // Worker: the GUI was told of a failure the service answered; it is not
  // told again until a run completes or is started anew.
  bool m_serviceFailureTold;
  // Worker: set by the stop at shut-down; nothing starts afterwards.
  bool m_stopped;

  DISALLOW_COPY_AND_ASSIGN(SyncManager);
};

}  // namespace Brindle

#endif  // CORE_SYNC_SYNC_MANAGER_H_
