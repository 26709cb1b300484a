#ifndef BASE_AT_EXIT_H_
#define BASE_AT_EXIT_H_

#include <functional>
#include <mutex>
#include <vector>

#include "base/basictypes.h"

namespace base {

// Runs registered callbacks, last registered first, when it is destroyed
// (at the end of main) or on ProcessCallbacksNow. Lazy singletons register
// their deletion here. Managers may nest (tests): the innermost one receives
// the registrations.
class AtExitManager {
 public:
  typedef void (*AtExitCallbackType)(void*);

  AtExitManager();
  ~AtExitManager();

  // Returns false (and does nothing) when no manager exists.
  static bool RegisterCallback(AtExitCallbackType func, void* param);
  static bool RegisterTask(std::function<void()> task);
  static void ProcessCallbacksNow();
  static bool Exists();

 private:
  std::mutex lock_;
  std::vector<std::function<void()> > stack_;
  AtExitManager* next_manager_;
  DISALLOW_COPY_AND_ASSIGN(AtExitManager);
};

}  // namespace base

#endif  // BASE_AT_EXIT_H_
