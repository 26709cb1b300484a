#ifndef CORE_TRANSFER_JOB_STATES_H_
#define CORE_TRANSFER_JOB_STATES_H_

// Where the import and the upload of one photo stand, and the one table of
// the moves between the states of each. The import job (core/transfer/photo_import_job.h)
// and the upload job (core/transfer/photo_upload_job.h) change their state only through
// NextImportState and NextUploadState; the import queue reads the states to
// know which files await their commit, which photos hold a loading slot,
// which may be sent and which wait.
//
// The import: waiting --start--> importing --work done--> imported --commit-->
// committed. A cancel marks any of them cancelled; the work on its way still
// ends (its slot is given back) but nothing is committed.
//
// The upload:
//   queued --load--> loading --loaded--> loaded --send metadata--> sending
//   metadata --send parts--> sending parts --send final--> sending final
//   --succeed--> done
//
// Any sending state --retry later--> waiting for retry --recovered--> the
// sending state it left. Any state but done and cancelled --fail--> failed
// --requeue--> queued. A stop (a pause) takes a loading back to queued and
// a sending or waiting job back to loaded (its bytes stay). Set aside (its
// album waits for the service) takes anything not yet done or failed back to
// queued, its bytes gone. Cancel ends everything but a cancelled job.

namespace Brindle {

enum class ImportState {
  // Waits for a slot of the import pool.
  kWaiting,
  // Its file is read, its EXIF taken and its copies made on the pool.
  kImporting,
  // The work ended (well or not); waits for its commit, in the order the
  // files were given.
  kImported,
  // Committed: the photo is in the cache and the upload queue (or its
  // failure was told).
  kCommitted,
  // Cancelled; work still on its way ends unseen.
  kCancelled,
};

enum class ImportEvent {
  kStart,     // the work is handed to the pool (or refused by it)
  kWorkDone,  // the work's result is back on the Worker
  kCommit,    // the photo is committed
  kCancel,    // the file leaves the queue
};

// The state |event| takes an import in |state| to; false (and |*next|
// untouched) when the event has no place there.
bool NextImportState(ImportState state, ImportEvent event, ImportState* next);

enum class UploadState {
  // Waits its turn; nothing of it is loaded.
  kQueued,
  // Its record, copies and file are being loaded (and enciphered ahead).
  kLoading,
  // Loaded: waits to be sent (or for its album to be settled).
  kLoaded,
  // The first metadata request runs.
  kSendingMetadata,
  // The thumbnail, the display copy and the parts of the original go.
  kSendingParts,
  // The final metadata request runs.
  kSendingFinal,
  // Requests that failed for a passing reason wait for their next try; left
  // at the first request that goes through.
  kWaitingForRetry,
  // The service holds the photo.
  kDone,
  // Ended with an error code; waits for a retry by hand.
  kFailed,
  // Left the queue (cancelled, or the queue was shut down).
  kCancelled,
};

enum class UploadEvent {
  kLoad,          // the loading starts (again)
  kLoadEnded,     // the loading ended with the photo's bytes
  kLoadFailed,    // the loading ended with an error (file, record or album gone)
  kStop,          // a pause: requests stop, a loading's result is dropped
  kSendMetadata,  // the first metadata request starts
  kSendParts,     // the service's state arrived: the data requests start
  kSendFinal,     // every data request went through: the final metadata starts
  kRetryLater,    // a request failed for a passing reason and waits
  kRecovered,     // a request went through and no try waits any more
  kSucceed,       // the service holds the whole photo
  kFail,          // the upload ended with an error code
  kRequeue,       // a failed upload is queued again by hand
  kSetAside,      // its album waits for the service: it waits its turn again
  kCancel,        // the photo leaves the queue
};

// The state |event| takes an upload in |state| to. |phase| is the sending
// state the upload was in when it began waiting for a retry (read only for
// kRecovered). False, and |*next| untouched, when the event has no place in
// |state|: a stale completion, a second cancel. The caller then does nothing.
bool NextUploadState(UploadState state, UploadEvent event, UploadState phase, UploadState* next);

// Whether |state| is one of the three sending states.
bool IsSendingState(UploadState state);

// For logs and tests: "queued", "loading", ...
const char* ImportStateName(ImportState state);
const char* UploadStateName(UploadState state);
const char* UploadEventName(UploadEvent event);

}  // namespace Brindle

#endif  // CORE_TRANSFER_JOB_STATES_H_
