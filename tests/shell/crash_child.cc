// A program that installs the crash hook and then crashes as its first
// argument says: segv, abort, terminate, pure-virtual. The second argument
// is the reporter to start. The record folder comes from $XDG_STATE_HOME.
// Prints the record path it was given at install on stdout first.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "brindle/shell/crash_handler.h"

namespace {

__attribute__((noinline, no_sanitize("undefined", "address"))) void FaultOnAddress() {
  volatile int* bad = reinterpret_cast<volatile int*>(static_cast<uintptr_t>(16));
  *bad = 1;
}

struct Base;
void CallWork(Base* base);

struct Base {
  Base() { CallWork(this); }
  virtual ~Base() = default;
  virtual void Work() = 0;
};

__attribute__((noinline)) void CallWork(Base* base) { base->Work(); }

struct Derived : Base {
  void Work() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  crash::CrashHandlerSettings settings;
  settings.version = "0.7.9.0";
  settings.reporter_path = argv[2];
  settings.record_folder = crash::DefaultRecordFolder();
  if (!crash::InstallCrashHandlerWith(settings)) return 65;
  std::printf("%s\n", crash::CrashRecordPath().c_str());
  std::fflush(stdout);
  // A descriptor the reporter must not inherit.
  if (dup(STDERR_FILENO) < 0) return 66;

  std::string mode = argv[1];
  if (mode == "segv") FaultOnAddress();
  if (mode == "abort") abort();
  if (mode == "terminate") std::terminate();
  if (mode == "pure-virtual") {
    Derived derived;
  }
  return 0;
}
