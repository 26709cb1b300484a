#ifndef BRINDLE_SHELL_SHELL_SIGNALS_H_
#define BRINDLE_SHELL_SHELL_SIGNALS_H_

#include <functional>
#include <memory>

#include "base/basictypes.h"

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a call on the UI thread: the handler only
// writes a byte to a pipe (async-signal-safe); Qt's dispatching reads it and
// runs |on_signal| once per signal, also in nested loops. One at a time; the
// handlers go back to the default when it is destroyed. A signal that came
// before the watcher's thread dispatches is kept in the pipe.
class TerminationSignalWatcher {
 public:
  explicit TerminationSignalWatcher(std::function<void()> on_signal);
  ~TerminationSignalWatcher();

  // Whether the handlers are in place.
  bool installed() const { return installed_; }

 private:
  void OnReadable();

  std::function<void()> on_signal_;
  int read_fd_ = -1;
  bool installed_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;

  DISALLOW_COPY_AND_ASSIGN(TerminationSignalWatcher);
};

#endif  // BRINDLE_SHELL_SHELL_SIGNALS_H_
