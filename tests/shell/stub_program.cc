// Stands in for a program another program starts (the crash reporter, the
// update installer). Writes its arguments and the descriptors it has open
// beyond the standard three to $STUB_RECORD, or else to "<argv[0]>.record"
// (one per line: "arg:<text>", "fd:<n>"), then does what $STUB_ACTION, or
// else the file "<argv[0]>.action", says: "exit:<n>" (default 0) or "kill"
// (dies by SIGKILL).

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* record_env = getenv("STUB_RECORD");
  std::string record_path =
      record_env && *record_env ? record_env : std::string(argv[0]) + ".record";
  const char* record = record_path.c_str();
  {
    // The descriptors are listed before the record file is opened.
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
      int own = dirfd(dir);
      while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        int fd = std::atoi(name.c_str());
        if (fd > 2 && fd != own) fds += "fd:" + name + "\n";
      }
      closedir(dir);
    }
    std::string temp = std::string(record) + ".tmp";
    {
      std::ofstream out(temp);
      for (int i = 0; i < argc; ++i) out << "arg:" << argv[i] << "\n";
      out << fds;
    }
    // Appears whole, so a waiting test never reads half of it.
    std::rename(temp.c_str(), record);
  }
  const char* action = getenv("STUB_ACTION");
  std::string what;
  if (action) {
    what = action;
  } else {
    std::ifstream file(std::string(argv[0]) + ".action");
    std::getline(file, what);
  }
  if (what == "kill") raise(SIGKILL);
  if (what.rfind("exit:", 0) == 0) return std::atoi(what.c_str() + 5);
  return 0;
}
