// What the libFuzzer targets share: logging kept quiet (once per process)
// and a check that stops the run where it fails.

#ifndef TESTS_COMMON_FUZZ_SUPPORT_H_
#define TESTS_COMMON_FUZZ_SUPPORT_H_

#include "base/logging.h"

namespace fuzz {

// Silences logging; cheap to call on every input.
inline void QuietLogging() {
  static const bool quiet = [] {
    logging::SetLogToStderr(false);
    logging::SetMinLogLevel(logging::LOG_FATAL);
    return true;
  }();
  (void)quiet;
}

// Stops the run at a broken expectation, so the fuzzer keeps the input.
inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace fuzz

#endif  // TESTS_COMMON_FUZZ_SUPPORT_H_
