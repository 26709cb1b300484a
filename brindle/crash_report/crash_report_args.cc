/*
 * Turns the command line into a ReportArgs and reads the record it names. Parsing accepts any
 * path; LoadRecord does the checking, so a missing argument arrives there as an empty path and is
 * refused.
 */
#include "brindle/crash_report/crash_report_args.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crash_report {

ReportArgs ParseReportArgs(const std::vector<std::string>& args) {
  ReportArgs parsed;
  for (const std::string& arg : args) {
    if (arg.rfind("--ver=", 0) == 0) {
      parsed.version = arg.substr(6);
    } else if (arg.rfind("--user=", 0) == 0) {
      parsed.user = arg.substr(7);
    } else if (arg.rfind("--", 0) != 0) {
      parsed.record_path = arg;
    }
  }
  return parsed;
}

bool LoadRecord(const std::string& path, std::string* text) {
  text->clear();
  if (path.empty() || path[0] != '/') return false;
  // O_NONBLOCK keeps open() from waiting on a FIFO without a writer, before fstat can turn it
  // away.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<size_t>(info.st_size) <= kMaxRecordSize;
  if (ok) {
    char buffer[16384];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) {
      text->append(buffer, static_cast<size_t>(n));
      // Counted again because the file may grow after fstat.
      if (text->size() > kMaxRecordSize) {
        ok = false;
        break;
      }
    }
    if (n < 0) ok = false;
  }
  close(fd);
  if (!ok) text->clear();
  return ok;
}

}  // namespace crash_report
