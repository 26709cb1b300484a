/*
 * Carries termination signals from the handler to Qt's event loop through a pipe. The handler
 * finds the write end in a global, so the pipe and its notifier are set up before the handlers go
 * in, and the destructor takes the handlers out first.
 */
#include "brindle/shell/shell_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "base/logging.h"

namespace {

// The pipe's write end, read by the handler.
volatile sig_atomic_t g_write_fd = -1;

void OnTerminationSignal(int) {
  const int saved_errno = errno;
  const int fd = g_write_fd;
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already holds enough wake-ups.
    ssize_t ignored = write(fd, &byte, 1);
    (void)ignored;
  }
  // write may change errno, which the interrupted code could be about to read.
  errno = saved_errno;
}

void SetHandler(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void()> on_signal)
    : on_signal_(std::move(on_signal)) {
  if (!CHECKED(g_write_fd < 0)) return;
  int fds[2];
  // Non-blocking, so that the handler cannot stall on a full pipe and OnReadable's loop ends once
  // the pipe is empty.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    LOG(ERROR) << "No pipe for the termination signals";
    return;
  }
  read_fd_ = fds[0];
  g_write_fd = fds[1];
  notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
  SetHandler(&OnTerminationSignal);
  installed_ = true;
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
  if (!installed_) return;
  SetHandler(SIG_DFL);
  notifier_.reset();
  const int write_fd = g_write_fd;
  g_write_fd = -1;
  close(write_fd);
  close(read_fd_);
}

void TerminationSignalWatcher::OnReadable() {
  char bytes[16];
  ssize_t count;
  while ((count = read(read_fd_, bytes, sizeof(bytes))) > 0) {
    // Three waiting bytes make three calls.
    for (ssize_t i = 0; i < count; ++i) {
      if (on_signal_) on_signal_();
    }
  }
}
