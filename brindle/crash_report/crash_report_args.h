// What the crash reporter is started with, and the record it shows.

#ifndef BRINDLE_CRASH_REPORT_CRASH_REPORT_ARGS_H_
#define BRINDLE_CRASH_REPORT_CRASH_REPORT_ARGS_H_

#include <string>
#include <vector>

namespace crash_report {

struct ReportArgs {
  std::string version;      // --ver=
  std::string user;         // --user=
  std::string record_path;  // the last plain argument; empty without one
};

// Reads "--ver=V", "--user=U" and the record path from |args| (without the
// program name). Unknown switches are ignored.
ReportArgs ParseReportArgs(const std::vector<std::string>& args);

// The largest record shown.
constexpr size_t kMaxRecordSize = 4 * 1024 * 1024;

// Reads the record: an absolute path of a regular file (links are not
// followed) of at most kMaxRecordSize bytes. False with |text| empty
// otherwise.
bool LoadRecord(const std::string& path, std::string* text);

}  // namespace crash_report

#endif  // BRINDLE_CRASH_REPORT_CRASH_REPORT_ARGS_H_
