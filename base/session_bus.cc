#include "base/session_bus.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace base {

bool HasSessionBus() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  const std::string bus = std::string(runtime) + "/bus";
  return access(bus.c_str(), F_OK) == 0;
}

}  // namespace base
