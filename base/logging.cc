/*
 * Builds each log line in a LogMessage and sends it out when that object is destroyed. The
 * constructor writes the prefix, the caller streams its text, and the destructor writes to the
 * file and stderr under one mutex, then calls the handler. The minimum level is only stored here;
 * the LOG macro compares against it before a message is built. Failed checks are counted and take
 * the same path whatever the level.
 */
#include "base/logging.h"

#include <unistd.h>

#include <sys/time.h>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "base/location.h"

namespace logging {

namespace {

// Never deleted, so messages logged while static objects are being destroyed still find a live
// mutex.
std::mutex& LogMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

FILE* g_log_file = nullptr;
std::atomic<int> g_min_level{LOG_INFO};
std::atomic<bool> g_to_stderr{true};
std::atomic<LogMessageHandler> g_handler{nullptr};
std::atomic<int> g_check_failures{0};

const char* SeverityName(int severity) {
  switch (severity) {
    case LOG_VERBOSE: return "VERBOSE";
    case LOG_INFO: return "INFO";
    case LOG_WARNING: return "WARNING";
    case LOG_ERROR: return "ERROR";
    case LOG_FATAL: return "FATAL";
  }
  return "UNKNOWN";
}

std::string DefaultLogPath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable link the file goes to the current working directory.
  if (ec) return "log.txt";
  return (exe.parent_path() / "log.txt").string();
}

}  // namespace

bool InitLogging(const std::string& log_file_path) {
  std::string path = log_file_path.empty() ? DefaultLogPath() : log_file_path;
  std::lock_guard<std::mutex> lock(LogMutex());
  if (g_log_file) {
    fclose(g_log_file);
    g_log_file = nullptr;
  }
  ::unlink(path.c_str());
  // With the old name unlinked, this creates a new file instead of truncating one that another
  // process may still have open. If it fails, g_log_file stays null and the destructor skips the
  // file write.
  g_log_file = fopen(path.c_str(), "w");
  return g_log_file != nullptr;
}

void CloseLogFile() {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (g_log_file) {
    fclose(g_log_file);
    g_log_file = nullptr;
  }
}

void SetMinLogLevel(int level) { g_min_level = level; }
int GetMinLogLevel() { return g_min_level; }
void SetLogToStderr(bool on) { g_to_stderr = on; }
void SetLogMessageHandler(LogMessageHandler handler) { g_handler = handler; }
int GetCheckFailureCount() { return g_check_failures; }

// The inner block destroys the message, and so writes the line, before false is returned.
bool ReportCheckFailure(const char* file, int line, const char* function, const char* condition) {
  { LogMessage message(file, line, function, condition); }
  return false;
}

// "static void ns::Foo<int>::Bar(int)" loses its parameters at the '(' and then everything up to
// the last space, leaving "ns::Foo<int>::Bar". Spaces and parentheses inside template arguments
// are ignored through the depth count. Null gives an empty string.
std::string QualifiedFunctionName(const char* pretty_function) {
  if (!pretty_function) return std::string();
  std::string s(pretty_function);
  // Cut the parameter list: the first '(' at template depth 0 that is not
  // part of "operator()".
  int depth = 0;
  size_t paren = std::string::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '<')
      ++depth;
    else if (c == '>' && depth > 0)
      --depth;
    else if (c == '(' && depth == 0) {
      // In "operator()(int)" the first '(' belongs to the name; the second has other text before
      // it and is the cut.
      if (i >= 8 && s.compare(i - 8, 8, "operator") == 0) continue;
      paren = i;
      break;
    }
  }
  if (paren != std::string::npos) s.resize(paren);
  // Cut the return type: the last space at template depth 0.
  depth = 0;
  size_t space = std::string::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '<')
      ++depth;
    else if (c == '>' && depth > 0)
      --depth;
    else if (c == ' ' && depth == 0)
      space = i;
  }
  // A return type written as "char *Foo::Bar" leaves the '*' stuck to the name, so leading '*' and
  // '&' are removed afterwards.
  if (space != std::string::npos) s = s.substr(space + 1);
  while (!s.empty() && (s[0] == '*' || s[0] == '&')) s.erase(0, 1);
  return s;
}

LogMessage::LogMessage(const char* file, int line, const char* function, int severity)
    : severity_(severity) {
  Init(file, line, function);
}

LogMessage::LogMessage(const char* file, int line, const char* function,
                       const char* check_condition)
    : severity_(LOG_ERROR) {
  ++g_check_failures;
  Init(file, line, function);
  stream_ << "Check failed: " << check_condition << ". ";
}

void LogMessage::Init(const char* file, int line, const char* function) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  localtime_r(&tv.tv_sec, &local);
  char stamp[64];
  snprintf(stamp, sizeof(stamp), "%02d%02d/%02d%02d%02d.%03d", local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  // Keeps what follows the last slash of either kind, so "base/logging.cc" is logged as
  // "logging.cc".
  const char* base_name = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') base_name = p + 1;
  }
  stream_ << '[' << getpid() << ':' << gettid() << ':' << stamp << ':' << SeverityName(severity_)
          << ':' << base_name << '(' << line << ")] " << QualifiedFunctionName(function) << ": ";
}

LogMessage::~LogMessage() {
  stream_ << '\n';
  std::string text = stream_.str();
  {
    std::lock_guard<std::mutex> lock(LogMutex());
    if (g_log_file) {
      fwrite(text.data(), 1, text.size(), g_log_file);
      // Flushed line by line, so a later crash does not lose what was logged before it.
      fflush(g_log_file);
    }
    if (g_to_stderr) {
      fwrite(text.data(), 1, text.size(), stderr);
    }
  }
  // Runs after the mutex is released, so a handler may call functions that take it, such as
  // CloseLogFile. The pointer is loaded once, so clearing it from another thread cannot make it
  // null between test and call.
  if (LogMessageHandler handler = g_handler.load()) handler(severity_, text);
}

}  // namespace logging

namespace tracked_objects {

std::string Location::ToString() const {
  return logging::QualifiedFunctionName(function_name_) + "@" + file_name_ + ":" +
         std::to_string(line_number_);
}

}  // namespace tracked_objects
