/*
 * Checks what the logging macros write, either through a handler that keeps the newest message in
 * a global or through a log file read back from disk. The tests that look at a message install the
 * handler, run the line under test, and uninstall it before comparing. The name table calls the
 * parser directly and needs neither.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/logging.h"
#include "gtest/gtest.h"

namespace {

// Overwritten by each message and not cleared between tests, so a test has to log something before
// it looks here.
std::string g_last_message;
void CaptureMessage(int, const std::string& message) { g_last_message = message; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace Brindle {
struct AccountManager {
  static void Login(int code) { LOG(INFO) << "code " << code; }
};
}  // namespace Brindle

TEST(LoggingTest, FailedCheckIsReportedAndExecutionContinues) {
  logging::SetLogMessageHandler(&CaptureMessage);
  int before = logging::GetCheckFailureCount();
  int reached = 0;
  int identifier = 12;
  // 12 passes the first half and fails the second, so the check fails and control still reaches
  // the next line.
  CHECK(identifier >= 0 && identifier < 9) << "extra";
  ++reached;
  logging::SetLogMessageHandler(nullptr);
  EXPECT_EQ(1, reached);
  EXPECT_EQ(before + 1, logging::GetCheckFailureCount());
  EXPECT_NE(std::string::npos,
            g_last_message.find("Check failed: identifier >= 0 && identifier < 9. extra"));
  EXPECT_NE(std::string::npos, g_last_message.find("logging_unittest.cc("));
}

TEST(LoggingTest, PassingCheckDoesNotEvaluateTheStream) {
  int evaluated = 0;
  // Counts its own calls: 0 afterwards means the streamed operand was skipped, not merely dropped.
  auto side = [&] { return ++evaluated; };
  CHECK(true) << side();
  EXPECT_EQ(0, evaluated);
}

TEST(LoggingTest, MessagesCarryTheQualifiedFunctionName) {
  logging::SetLogMessageHandler(&CaptureMessage);
  Brindle::AccountManager::Login(3);
  logging::SetLogMessageHandler(nullptr);
  EXPECT_NE(std::string::npos, g_last_message.find("Brindle::AccountManager::Login: code 3"))
      << g_last_message;
}

TEST(LoggingTest, QualifiedFunctionNameTable) {
  // The rows include names that a cut at the last space or first parenthesis would spoil: the
  // space inside B<C, D> and the parentheses belonging to operator().
  struct Case {
    const char* pretty;
    const char* expected;
  } cases[] = {
      {"void Brindle::AccountManager::Login(const std::string&)", "Brindle::AccountManager::Login"},
      {"static bool BrindleThread::PostTask(ID, const Location&, Task*)",
       "BrindleThread::PostTask"},
      {"int main()", "main"},
      {"virtual Foo::~Foo()", "Foo::~Foo"},
      {"std::map<int, int> A::B<C, D>::Get(int) const", "A::B<C, D>::Get"},
      {"const char* ns::Name()", "ns::Name"},
      {"bool Cmp::operator()(int) const", "Cmp::operator()"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, logging::QualifiedFunctionName(c.pretty)) << c.pretty;
}

TEST(LoggingTest, InitLoggingRecreatesTheFile) {
  std::string path = (std::filesystem::temp_directory_path() / "brindle_log_test.txt").string();
  {
    // The inner scope closes this stream, so the old text is on disk before InitLogging opens the
    // path.
    std::ofstream old(path);
    old << "old contents\n";
  }
  ASSERT_TRUE(logging::InitLogging(path));
  LOG(WARNING) << "fresh line";
  // Closed before reading, so buffered text cannot be missed.
  logging::CloseLogFile();
  std::string text = ReadAll(path);
  EXPECT_EQ(std::string::npos, text.find("old contents"));
  EXPECT_NE(std::string::npos, text.find("fresh line"));
  EXPECT_NE(std::string::npos, text.find("WARNING"));
  std::remove(path.c_str());
}

}  // namespace
