#ifndef BASE_SESSION_BUS_H_
#define BASE_SESSION_BUS_H_

namespace base {

// Whether the user's session bus can be reached without starting one: its
// address is in the environment (DBUS_SESSION_BUS_ADDRESS), or the user's
// runtime folder holds its socket ($XDG_RUNTIME_DIR/bus).
//
// Where neither is, the bus library falls back to launching a bus of its
// own: it forks the process and runs a launcher, then waits for the
// launcher's answer.
bool HasSessionBus();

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
