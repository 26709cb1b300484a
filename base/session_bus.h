#ifndef BASE_SESSION_BUS_H_
#define BASE_SESSION_BUS_H_

namespace base {

// Whether the user's session bus can be reached without starting one: its
// address is in the environment (DBUS_SESSION_BUS_ADDRESS), or the user's
// runtime folder holds its socket ($XDG_RUNTIME_DIR/bus).
//
// Where neither is, the bus library falls back to launching a bus of its
// own: it forks the process and runs a launcher found on the PATH, then
// waits for the launcher's answer. The program never asks for that. A fork
// of a process whose other threads are busy is only safe for what runs in
// the child when every lock it takes was free at the fork, which a
// sanitizer's allocator does not promise: the child can wait forever, and
// so does the thread waiting for its answer.
bool HasSessionBus();

}  // namespace base

#endif  // BASE_SESSION_BUS_H_
