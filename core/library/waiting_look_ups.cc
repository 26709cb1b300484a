/*
 * Keeps one NetworkRetry per key, made at the first failure and erased when AskAgain gives up or
 * Answered is called. Later failures of the key reuse it, so its count of tries carries over.
 */
#include "core/library/waiting_look_ups.h"

#include <utility>

#include "base/logging.h"

namespace Brindle {

WaitingLookUps::WaitingLookUps() {}

WaitingLookUps::~WaitingLookUps() {}

bool WaitingLookUps::AskAgain(const tracked_objects::Location& from_here, const void* key,
                              FailureKind kind, base::OnceClosure again) {
  auto it = m_retries.find(key);
  const bool refused_too_often = kind == FailureKind::kRefused && it != m_retries.end() &&
                                 it->second->tries() >= kRefusedTries;
  // With kRefusedTries at 3, a refusal that finds tries() at 3 ends the look-up; other failures
  // are not limited by the count.
  if (kind == FailureKind::kNone || refused_too_often) {
    if (it != m_retries.end()) m_retries.erase(it);
    return false;
  }
  if (it == m_retries.end()) it = m_retries.emplace(key, std::make_unique<NetworkRetry>()).first;
  const int64 pause = it->second->ScheduleThroughTrouble(from_here, std::move(again), kind);
  if (!it->second->waiting()) {
    // The thread is stopping: nothing will run it.
    m_retries.erase(it);
    return false;
  }
  LOG(INFO) << "A look-up of a lost reply waits (pause " << pause << " ms"
            << (FailurePasses(kind) ? ", or the service's return)" : ")");
  return true;
}

void WaitingLookUps::Answered(const void* key) { m_retries.erase(key); }

size_t WaitingLookUps::waiting() const {
  size_t count = 0;
  // A look-up whose retry has run but is still unanswered counts in size() and adds 0 here.
  for (const auto& entry : m_retries) count += entry.second->waiting();
  return count;
}

}  // namespace Brindle
