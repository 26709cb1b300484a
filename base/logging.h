#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

// Logging to "log.txt" beside the executable (recreated at start) and to stderr.
//
//   LOG(INFO) << "text";       levels: VERBOSE, INFO, WARNING, ERROR, FATAL
//   CHECK(cond) << "detail";   logs "Check failed: cond. detail" with file and line
//                              and carries on: outside data reaches some checks.
//   DCHECK(cond)               the same in every build.
//   NOTREACHED()               logs "Check failed: false. "
//   if (!CHECKED(cond)) return;  the same report as CHECK, and the value of
//                              cond, so the caller can step around the fault.
//
// Which to use: CHECK for a state the code can carry on from; CHECKED where
// carrying on past a false condition would fault (a null pointer, an index
// out of range): report it, then leave. Outside input (files, service
// replies) is not a check at all: validate it and log what was wrong with
// LOG(WARNING). Never type "Check failed" into a LOG line by hand: where the
// condition's text is not the expression at hand (a helper that checks on
// its caller's behalf, a query through an out-parameter), report it through
// ReportCheckFailure, which counts and formats it like CHECK.
//
// Every line carries the qualified name of the function it comes from
// ("Brindle::AccountManager::Login").

#include <sstream>
#include <string>

namespace logging {

enum LogSeverity { LOG_VERBOSE = -1, LOG_INFO = 0, LOG_WARNING = 1, LOG_ERROR = 2, LOG_FATAL = 3 };

// Opens the log file (deleting an old one). An empty path means "log.txt"
// beside the executable. Safe to call again: later calls reopen the file.
bool InitLogging(const std::string& log_file_path = std::string());
// Closes the log file; messages still go to stderr.
void CloseLogFile();
// Messages below this level are dropped (default LOG_INFO).
void SetMinLogLevel(int level);
int GetMinLogLevel();
// Also write to stderr (default on).
void SetLogToStderr(bool on);

// Test hook: receives every formatted message (after the file write). Null clears it.
typedef void (*LogMessageHandler)(int severity, const std::string& message);
void SetLogMessageHandler(LogMessageHandler handler);

// Number of "Check failed" reports since start; tests use it to assert on checks.
int GetCheckFailureCount();

// Reports a failed check like CHECK does; returns false (for CHECKED).
bool ReportCheckFailure(const char* file, int line, const char* function, const char* condition);

// Turns __PRETTY_FUNCTION__ into a qualified name without return type and parameters.
std::string QualifiedFunctionName(const char* pretty_function);

class LogMessage {
 public:
  LogMessage(const char* file, int line, const char* function, int severity);
  // A failed check: the stream starts with "Check failed: <condition>. ".
  LogMessage(const char* file, int line, const char* function, const char* check_condition);
  ~LogMessage();
  std::ostream& stream() { return stream_; }

 private:
  void Init(const char* file, int line, const char* function);
  int severity_;
  std::ostringstream stream_;
};

// Makes "cond ? (void)0 : voidify & stream" type-check.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

}  // namespace logging

#define BRINDLE_LOG_STREAM(sev) \
  ::logging::LogMessage(__FILE__, __LINE__, __PRETTY_FUNCTION__, ::logging::LOG_##sev).stream()

#define LOG(severity)                                         \
  !(::logging::LOG_##severity >= ::logging::GetMinLogLevel()) \
      ? (void)0                                               \
      : ::logging::LogMessageVoidify() & BRINDLE_LOG_STREAM(severity)
#define LOG_IF(severity, condition) \
  !(condition) ? (void)0 : ::logging::LogMessageVoidify() & BRINDLE_LOG_STREAM(severity)
#define VLOG(level) LOG(VERBOSE)
#define DLOG(severity) LOG(severity)
#define PLOG(severity) LOG(severity)

#define CHECK(condition)                 \
  (condition)                            \
      ? (void)0                          \
      : ::logging::LogMessageVoidify() & \
            ::logging::LogMessage(__FILE__, __LINE__, __PRETTY_FUNCTION__, #condition).stream()
#define CHECKED(condition)         \
  (static_cast<bool>(condition) || \
   ::logging::ReportCheckFailure(__FILE__, __LINE__, __PRETTY_FUNCTION__, #condition))
#define DCHECK(condition) CHECK(condition)
#define NOTREACHED() CHECK(false)
#define NOTIMPLEMENTED() LOG(ERROR) << "Not implemented reached in " << __PRETTY_FUNCTION__

#define CHECK_EQ(a, b) CHECK((a) == (b))
#define CHECK_NE(a, b) CHECK((a) != (b))
#define CHECK_LT(a, b) CHECK((a) < (b))
#define CHECK_LE(a, b) CHECK((a) <= (b))
#define CHECK_GT(a, b) CHECK((a) > (b))
#define CHECK_GE(a, b) CHECK((a) >= (b))
#define DCHECK_EQ(a, b) CHECK_EQ(a, b)
#define DCHECK_NE(a, b) CHECK_NE(a, b)
#define DCHECK_LT(a, b) CHECK_LT(a, b)
#define DCHECK_LE(a, b) CHECK_LE(a, b)
#define DCHECK_GT(a, b) CHECK_GT(a, b)
#define DCHECK_GE(a, b) CHECK_GE(a, b)

#endif  // BASE_LOGGING_H_
