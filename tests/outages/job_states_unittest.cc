// The moves between the states of an import and of an upload, as one table
// each: every move that has a place, and every other event refused.

#include "core/transfer/job_states.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace outage_test {
namespace {

using Brindle::ImportEvent;
using Brindle::ImportState;
using Brindle::UploadEvent;
using Brindle::UploadState;

// The upload test pairs each state here with each event in the next array, 10 by 14, so 140 pairs.
// The list is kept by hand: a state added to the enum but not here is never tried as a starting
// point, and a table row that starts from it is never looked up.
const UploadState kUploadStates[] = {
    UploadState::kQueued,          UploadState::kLoading,      UploadState::kLoaded,
    UploadState::kSendingMetadata, UploadState::kSendingParts, UploadState::kSendingFinal,
    UploadState::kWaitingForRetry, UploadState::kDone,         UploadState::kFailed,
    UploadState::kCancelled,
};

// An event missing here goes untested in the same way, both where a move is expected and where a
// refusal is.
const UploadEvent kUploadEvents[] = {
    UploadEvent::kLoad,      UploadEvent::kLoadEnded,    UploadEvent::kLoadFailed,
    UploadEvent::kStop,      UploadEvent::kSendMetadata, UploadEvent::kSendParts,
    UploadEvent::kSendFinal, UploadEvent::kRetryLater,   UploadEvent::kRecovered,
    UploadEvent::kSucceed,   UploadEvent::kFail,         UploadEvent::kRequeue,
    UploadEvent::kSetAside,  UploadEvent::kCancel,
};

// One accepted move. The rows fill the fields by position, and from and to share a type, so
// swapping them still compiles and turns the move around.
struct UploadMove {
  UploadState from;
  UploadEvent event;
  // May equal from: a stop on a queued job is accepted and leaves it queued, which differs from a
  // refusal, where no move is reported at all.
  UploadState to;
};

// Every move an upload may make; any pair of state and event not listed is
// refused. (A wait for a retry goes back to the sending state it left: the
// table below is read with that state as the phase.)
const UploadMove kUploadMoves[] = {
    // Loading.
    {UploadState::kQueued, UploadEvent::kLoad, UploadState::kLoading},
    {UploadState::kLoaded, UploadEvent::kLoad, UploadState::kLoading},
    {UploadState::kFailed, UploadEvent::kLoad, UploadState::kLoading},
    {UploadState::kLoading, UploadEvent::kLoadEnded, UploadState::kLoaded},
    {UploadState::kLoading, UploadEvent::kLoadFailed, UploadState::kFailed},
    // Sending, in order.
    {UploadState::kLoaded, UploadEvent::kSendMetadata, UploadState::kSendingMetadata},
    {UploadState::kSendingMetadata, UploadEvent::kSendParts, UploadState::kSendingParts},
    {UploadState::kSendingParts, UploadEvent::kSendFinal, UploadState::kSendingFinal},
    {UploadState::kSendingMetadata, UploadEvent::kSucceed, UploadState::kDone},
    {UploadState::kSendingParts, UploadEvent::kSucceed, UploadState::kDone},
    {UploadState::kSendingFinal, UploadEvent::kSucceed, UploadState::kDone},
    // Waiting for a retry, from any sending state, and back.
    {UploadState::kSendingMetadata, UploadEvent::kRetryLater, UploadState::kWaitingForRetry},
    {UploadState::kSendingParts, UploadEvent::kRetryLater, UploadState::kWaitingForRetry},
    {UploadState::kSendingFinal, UploadEvent::kRetryLater, UploadState::kWaitingForRetry},
    {UploadState::kWaitingForRetry, UploadEvent::kRetryLater, UploadState::kWaitingForRetry},
    {UploadState::kWaitingForRetry, UploadEvent::kRecovered, UploadState::kSendingParts},
    // A stop: a loading is dropped; a sending job keeps its bytes.
    {UploadState::kQueued, UploadEvent::kStop, UploadState::kQueued},
    {UploadState::kLoading, UploadEvent::kStop, UploadState::kQueued},
    {UploadState::kLoaded, UploadEvent::kStop, UploadState::kLoaded},
    {UploadState::kSendingMetadata, UploadEvent::kStop, UploadState::kLoaded},
    {UploadState::kSendingParts, UploadEvent::kStop, UploadState::kLoaded},
    {UploadState::kSendingFinal, UploadEvent::kStop, UploadState::kLoaded},
    {UploadState::kWaitingForRetry, UploadEvent::kStop, UploadState::kLoaded},
    {UploadState::kDone, UploadEvent::kStop, UploadState::kDone},
    {UploadState::kFailed, UploadEvent::kStop, UploadState::kFailed},
    // Failing, from anything but done; queued again by hand.
    {UploadState::kQueued, UploadEvent::kFail, UploadState::kFailed},
    {UploadState::kLoading, UploadEvent::kFail, UploadState::kFailed},
    {UploadState::kLoaded, UploadEvent::kFail, UploadState::kFailed},
    {UploadState::kSendingMetadata, UploadEvent::kFail, UploadState::kFailed},
    {UploadState::kSendingParts, UploadEvent::kFail, UploadState::kFailed},
    {UploadState::kSendingFinal, UploadEvent::kFail, UploadState::kFailed},
    {UploadState::kWaitingForRetry, UploadEvent::kFail, UploadState::kFailed},
    {UploadState::kFailed, UploadEvent::kFail, UploadState::kFailed},
    {UploadState::kFailed, UploadEvent::kRequeue, UploadState::kQueued},
    // Set aside while its album waits: back to queued, whatever it was doing.
    {UploadState::kQueued, UploadEvent::kSetAside, UploadState::kQueued},
    {UploadState::kLoading, UploadEvent::kSetAside, UploadState::kQueued},
    {UploadState::kLoaded, UploadEvent::kSetAside, UploadState::kQueued},
    {UploadState::kSendingMetadata, UploadEvent::kSetAside, UploadState::kQueued},
    {UploadState::kSendingParts, UploadEvent::kSetAside, UploadState::kQueued},
    {UploadState::kSendingFinal, UploadEvent::kSetAside, UploadState::kQueued},
    {UploadState::kWaitingForRetry, UploadEvent::kSetAside, UploadState::kQueued},
    // A cancel ends everything but a cancelled job.
    {UploadState::kQueued, UploadEvent::kCancel, UploadState::kCancelled},
    {UploadState::kLoading, UploadEvent::kCancel, UploadState::kCancelled},
    {UploadState::kLoaded, UploadEvent::kCancel, UploadState::kCancelled},
    {UploadState::kSendingMetadata, UploadEvent::kCancel, UploadState::kCancelled},
    {UploadState::kSendingParts, UploadEvent::kCancel, UploadState::kCancelled},
    {UploadState::kSendingFinal, UploadEvent::kCancel, UploadState::kCancelled},
    {UploadState::kWaitingForRetry, UploadEvent::kCancel, UploadState::kCancelled},
    {UploadState::kDone, UploadEvent::kCancel, UploadState::kCancelled},
    {UploadState::kFailed, UploadEvent::kCancel, UploadState::kCancelled},
};

// Checks the full product of states and events, so a move the code accepts beyond the table fails
// just as a missing one does. The table's 50 rows leave 90 pairs to be refused, among them every
// event on a cancelled job, which starts no row.
TEST(JobStatesTest, AnUploadMovesOnlyAsItsTableSays) {
  // Keyed by state and event together, as the pair decides the target. Should two rows share a
  // key, the later one would silently win, so a pair must be listed once.
  std::map<std::pair<UploadState, UploadEvent>, UploadState> allowed;
  for (const UploadMove& move : kUploadMoves) allowed[{move.from, move.event}] = move.to;
  for (UploadState from : kUploadStates) {
    for (UploadEvent event : kUploadEvents) {
      SCOPED_TRACE(std::string(Brindle::UploadStateName(from)) + " + " +
                   Brindle::UploadEventName(event));
      // Read below only after an accepted move; for a refused pair this test looks at the return
      // value alone.
      UploadState to = UploadState::kQueued;
      // The phase stays kSendingParts for every pair, which is why the table's kRecovered row ends
      // in that state. The other rows must hold whatever the phase: kSendingMetadata with
      // kRetryLater still gives kWaitingForRetry.
      const bool moved = Brindle::NextUploadState(from, event, UploadState::kSendingParts, &to);
      auto expected = allowed.find({from, event});
      // Has to stop the test on a mismatch: if a move were accepted with no row for it, expected
      // would be the end iterator, and the lookup below would dereference it.
      ASSERT_EQ(expected != allowed.end(), moved);
      if (moved) {
        // For kLoading with kStop, the row gives kQueued, so both names must be that state's.
        // Comparing names makes a failure readable.
        EXPECT_EQ(Brindle::UploadStateName(expected->second), Brindle::UploadStateName(to));
      }
    }
  }
}

// A wait for a retry goes back to the sending state it left, whichever it
// was; a phase that is no sending state takes it nowhere.
TEST(JobStatesTest, AWaitForARetryGoesBackToItsSendingState) {
  // The phase handed in with the event, and whether the wait may end in it. No case uses kQueued,
  // which leaves that value free to mark an untouched result.
  const struct {
    UploadState phase;
    bool moves;
  } cases[] = {
      {UploadState::kSendingMetadata, true}, {UploadState::kSendingParts, true},
      {UploadState::kSendingFinal, true},    {UploadState::kLoaded, false},
      {UploadState::kDone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Brindle::UploadStateName(c.phase));
    UploadState to = UploadState::kQueued;
    // State and event are the same in every case, so the phase alone decides the outcome.
    EXPECT_EQ(c.moves, Brindle::NextUploadState(UploadState::kWaitingForRetry,
                                                UploadEvent::kRecovered, c.phase, &to));
    // With kSendingFinal the call returns true and the result is kSendingFinal; with kLoaded it
    // returns false and the result keeps its initial kQueued. A refusal must therefore leave the
    // output unwritten.
    EXPECT_EQ(c.moves ? c.phase : UploadState::kQueued, to);
  }
}

// Tries 5 states with 4 events, 20 pairs, of which the 8 rows are accepted and 12 refused. A
// second cancel is among the refused, while a committed import can still be cancelled.
TEST(JobStatesTest, AnImportMovesOnlyAsItsTableSays) {
  const ImportState states[] = {ImportState::kWaiting, ImportState::kImporting,
                                ImportState::kImported, ImportState::kCommitted,
                                ImportState::kCancelled};
  const ImportEvent events[] = {ImportEvent::kStart, ImportEvent::kWorkDone, ImportEvent::kCommit,
                                ImportEvent::kCancel};
  const struct {
    ImportState from;
    ImportEvent event;
    ImportState to;
  } moves[] = {
      {ImportState::kWaiting, ImportEvent::kStart, ImportState::kImporting},
      {ImportState::kImporting, ImportEvent::kWorkDone, ImportState::kImported},
      {ImportState::kImported, ImportEvent::kCommit, ImportState::kCommitted},
      // A cancelled import's work still comes back, and changes nothing.
      {ImportState::kCancelled, ImportEvent::kWorkDone, ImportState::kCancelled},
      {ImportState::kWaiting, ImportEvent::kCancel, ImportState::kCancelled},
      {ImportState::kImporting, ImportEvent::kCancel, ImportState::kCancelled},
      {ImportState::kImported, ImportEvent::kCancel, ImportState::kCancelled},
      {ImportState::kCommitted, ImportEvent::kCancel, ImportState::kCancelled},
  };
  for (ImportState from : states) {
    for (ImportEvent event : events) {
      // The event is shown as its number, to be read against the enum's declaration.
      SCOPED_TRACE(std::string(Brindle::ImportStateName(from)) + " + " +
                   std::to_string(static_cast<int>(event)));
      // No row leads to kWaiting, so an accepted move that failed to write its target would show
      // up as a mismatch.
      ImportState to = ImportState::kWaiting;
      const bool moved = Brindle::NextImportState(from, event, &to);
      // Gives a pointer to the first matching row, or the array's end when the pair has none.
      const auto* expected = std::find_if(std::begin(moves), std::end(moves), [&](const auto& m) {
        return m.from == from && m.event == event;
      });
      // Guards the dereference below, as in the upload test.
      ASSERT_EQ(expected != std::end(moves), moved);
      if (moved) {
        EXPECT_EQ(Brindle::ImportStateName(expected->to), Brindle::ImportStateName(to));
      }
    }
  }
}

}  // namespace
}  // namespace outage_test
