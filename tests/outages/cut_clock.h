// The retry clock of the screens' tests through a cut of the network: time
// moves from pause to pause until something is asked again.
//
//   CutClock clock_;                                  // installs itself
//   const int64 took = clock_.UntilAsked([&] { return Asks(); },
//                                        [this] { RunPending(); });

#ifndef TESTS_OUTAGES_CUT_CLOCK_H_
#define TESTS_OUTAGES_CUT_CLOCK_H_

#include <functional>

#include "base/basictypes.h"
#include "base/retry_backoff.h"

namespace outage_test {

inline constexpr int64 kHourMs = 3600 * 1000;

class CutClock : public base::ManualRetryClock {
 public:
  // Moves time to each next pause's end in turn, running what came due with
  // |run|, until |asked| answers more than it did before; answers the time
  // that took, or -1 when nothing more was asked within |limit_ms|.
  int64 UntilAsked(const std::function<int()>& asked, const std::function<void()>& run,
                   int64 limit_ms = kHourMs) {
    const int before = asked();
    const int64 start = now_ms();
    while (asked() == before) {
      if (pending() == 0 || now_ms() - start > limit_ms) return -1;
      AdvanceToNext();
      run();
    }
    return now_ms() - start;
  }
};

}  // namespace outage_test

#endif  // TESTS_OUTAGES_CUT_CLOCK_H_
