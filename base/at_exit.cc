/*
 * Keeps cleanup tasks on a stack inside each manager, and links managers through next_manager_
 * from a global head. Constructing one makes it the head, which the static calls work on;
 * destroying it drains its tasks, then restores the former head.
 */
#include "base/at_exit.h"

#include <atomic>

#include "base/logging.h"

namespace base {

namespace {
std::atomic<AtExitManager*> g_top_manager{nullptr};
}

AtExitManager::AtExitManager() : next_manager_(g_top_manager.load()) { g_top_manager = this; }

AtExitManager::~AtExitManager() {
  CHECK(g_top_manager == this) << "at-exit managers destroyed out of order";
  // Drains the current head, so it must run before the head changes.
  ProcessCallbacksNow();
  g_top_manager = next_manager_;
}

// static
bool AtExitManager::RegisterCallback(AtExitCallbackType func, void* param) {
  return RegisterTask([func, param] { func(param); });
}

// static
bool AtExitManager::RegisterTask(std::function<void()> task) {
  AtExitManager* manager = g_top_manager;
  if (!manager) return false;
  std::lock_guard<std::mutex> lock(manager->lock_);
  manager->stack_.push_back(std::move(task));
  return true;
}

// static
void AtExitManager::ProcessCallbacksNow() {
  AtExitManager* manager = g_top_manager;
  if (!manager) return;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(manager->lock_);
      if (manager->stack_.empty()) break;
      task = std::move(manager->stack_.back());
      manager->stack_.pop_back();
    }
    // Runs unlocked, so a task may register more tasks; the loop runs those next.
    task();
  }
}

// static
bool AtExitManager::Exists() { return g_top_manager != nullptr; }

}  // namespace base
