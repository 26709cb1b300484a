/*
 * Decides which event may move an import or an upload from one state to another, and gives states
 * and events their names. The functions keep nothing between calls: the caller passes the current
 * state and stores the result itself. A true return means the event was allowed, not that the
 * state changed, as some events leave it where it was.
 */
#include "core/transfer/job_states.h"

namespace Brindle {

bool NextImportState(ImportState state, ImportEvent event, ImportState* next) {
  using S = ImportState;
  ImportState to = state;
  switch (event) {
    case ImportEvent::kStart:
      if (state != S::kWaiting) return false;
      to = S::kImporting;
      break;
    case ImportEvent::kWorkDone:
      // A cancelled import's work still comes back: it stays cancelled.
      if (state != S::kImporting && state != S::kCancelled) return false;
      if (state == S::kImporting) to = S::kImported;
      break;
    case ImportEvent::kCommit:
      // A cancelled import is refused here even after its work came back, so it cannot become
      // committed.
      if (state != S::kImported) return false;
      to = S::kCommitted;
      break;
    case ImportEvent::kCancel:
      // Every other state can be cancelled, a committed one too.
      if (state == S::kCancelled) return false;
      to = S::kCancelled;
      break;
  }
  *next = to;
  return true;
}

bool IsSendingState(UploadState state) {
  return state == UploadState::kSendingMetadata || state == UploadState::kSendingParts ||
         state == UploadState::kSendingFinal;
}

bool NextUploadState(UploadState state, UploadEvent event, UploadState phase, UploadState* next) {
  using S = UploadState;
  using E = UploadEvent;
  // Cancelled is final: tested before the switch, it refuses every event, so a late answer cannot
  // bring the upload back.
  if (state == S::kCancelled) return false;
  S to = state;
  switch (event) {
    case E::kCancel: to = S::kCancelled; break;
    case E::kLoad:
      // A failed upload may load directly, without kRequeue, and a loaded one may load again.
      // While a loading runs, a second is refused.
      if (state != S::kQueued && state != S::kLoaded && state != S::kFailed) return false;
      to = S::kLoading;
      break;
    case E::kLoadEnded:
      if (state != S::kLoading) return false;
      to = S::kLoaded;
      break;
    case E::kLoadFailed:
      // A failure that finds the upload back in kQueued after a stop is refused, so it does not
      // mark the paused upload failed.
      if (state != S::kLoading) return false;
      to = S::kFailed;
      break;
    case E::kStop:
      if (state == S::kLoading) {
        to = S::kQueued;
      } else if (IsSendingState(state) || state == S::kWaitingForRetry) {
        // The phase reached is given up: from kLoaded only kSendMetadata leads on to sending, so
        // the requests begin again at the metadata.
        to = S::kLoaded;
      }
      // Queued, loaded, done and failed stay as they are.
      break;
    case E::kSendMetadata:
      if (state != S::kLoaded) return false;
      to = S::kSendingMetadata;
      break;
    case E::kSendParts:
      if (state != S::kSendingMetadata) return false;
      to = S::kSendingParts;
      break;
    case E::kSendFinal:
      if (state != S::kSendingParts) return false;
      to = S::kSendingFinal;
      break;
    case E::kRetryLater:
      // A further request may fail while the upload already waits; it then stays waiting. The
      // caller must record the phase only when leaving a sending state, as kRecovered refuses
      // kWaitingForRetry as a phase.
      if (!IsSendingState(state) && state != S::kWaitingForRetry) return false;
      to = S::kWaitingForRetry;
      break;
    case E::kRecovered:
      // With phase kSendingParts the upload goes back to kSendingParts; with kLoaded as phase the
      // event is refused.
      if (state != S::kWaitingForRetry || !IsSendingState(phase)) return false;
      to = phase;
      break;
    case E::kSucceed:
      // Straight from the metadata's answer when the service held it all,
      // or after the parts when no final metadata is needed.
      if (!IsSendingState(state)) return false;
      to = S::kDone;
      break;
    case E::kFail:
      if (state == S::kDone) return false;
      to = S::kFailed;
      break;
    case E::kRequeue:
      if (state != S::kFailed) return false;
      to = S::kQueued;
      break;
    case E::kSetAside:
      // A failed upload stays failed here; only kRequeue, kLoad or kCancel take it out of that
      // state.
      if (state == S::kDone || state == S::kFailed) return false;
      to = S::kQueued;
      break;
  }
  *next = to;
  return true;
}

const char* ImportStateName(ImportState state) {
  switch (state) {
    case ImportState::kWaiting: return "waiting";
    case ImportState::kImporting: return "importing";
    case ImportState::kImported: return "imported";
    case ImportState::kCommitted: return "committed";
    case ImportState::kCancelled: return "cancelled";
  }
  // Reached only with a value outside the enum, as each enumerator returns above.
  return "?";
}

const char* UploadStateName(UploadState state) {
  switch (state) {
    case UploadState::kQueued: return "queued";
    case UploadState::kLoading: return "loading";
    case UploadState::kLoaded: return "loaded";
    case UploadState::kSendingMetadata: return "sending metadata";
    case UploadState::kSendingParts: return "sending parts";
    case UploadState::kSendingFinal: return "sending final";
    case UploadState::kWaitingForRetry: return "waiting for retry";
    case UploadState::kDone: return "done";
    case UploadState::kFailed: return "failed";
    case UploadState::kCancelled: return "cancelled";
  }
  return "?";
}

const char* UploadEventName(UploadEvent event) {
  switch (event) {
    case UploadEvent::kLoad: return "load";
    case UploadEvent::kLoadEnded: return "load ended";
    case UploadEvent::kLoadFailed: return "load failed";
    case UploadEvent::kStop: return "stop";
    case UploadEvent::kSendMetadata: return "send metadata";
    case UploadEvent::kSendParts: return "send parts";
    case UploadEvent::kSendFinal: return "send final";
    case UploadEvent::kRetryLater: return "retry later";
    case UploadEvent::kRecovered: return "recovered";
    case UploadEvent::kSucceed: return "succeed";
    case UploadEvent::kFail: return "fail";
    case UploadEvent::kRequeue: return "requeue";
    case UploadEvent::kSetAside: return "set aside";
    case UploadEvent::kCancel: return "cancel";
  }
  return "?";
}

}  // namespace Brindle
