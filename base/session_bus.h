#ifndef BASE_SESSION_BUS_H_
#define BASE_SESSION_BUS_H_

namespace base {

// What the bus library does here when the process first asks for the
// user's session bus.
enum class SessionBusReach {
  // Its address is in the environment (DBUS_SESSION_BUS_ADDRESS), or the
  // user's runtime folder holds its socket ($XDG_RUNTIME_DIR/bus): it
  // connects.
  kConnects,
  // Neither, on an X display: it falls back to launching a bus of its own.
  // It forks the process to run a launcher (dbus-launch) and waits for the
  // launcher's answer, the address of a bus it found or started.
  kForks,
  // Neither, and it fails at once: no X display, or the address says the
  // bus is disabled (LeaveOutFutileBusLaunch()).
  kFails,
};
SessionBusReach ReachSessionBus();

// Whether the session bus can be reached without starting one.
bool HasSessionBus();

// Where the bus library would fork only to find no launcher to run (none is
// installed), tells it the bus is disabled, so that it fails at once
// instead: the fork of a process that has loaded its libraries costs the
// asking thread many milliseconds, and every page written after it a copy.
// Where a launcher is installed, it is left to find the desktop's bus.
// Sets the environment: to be called before any thread is started.
void LeaveOutFutileBusLaunch();

// Whether a child forked while other threads allocate may allocate until it
// runs its program. glibc's allocator takes part in fork (its locks are
// taken around it and made free in the child); the address sanitizer's
// allocator of this toolchain does not, so in such a build the child can
// wait forever on a lock another thread held at the fork, and so does the
// thread waiting for the child's answer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kForkBesideBusyThreadsIsSafe = false;
#else
inline constexpr bool kForkBesideBusyThreadsIsSafe = true;
#endif

}  // namespace base

#endif  // BASE_SESSION_BUS_H_
