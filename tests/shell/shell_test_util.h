// What the shell tests share: temporary folders, files, the stub program's
// record and waiting for a condition with a generous limit.

#ifndef TESTS_SHELL_SHELL_TEST_UTIL_H_
#define TESTS_SHELL_SHELL_TEST_UTIL_H_

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "base/file_util.h"

namespace shell_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

inline bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Polls |done| until it holds or a generous limit passes (a broken test
// fails instead of hanging; nothing depends on the machine's speed).
inline bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 120000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// What the stub program wrote: its arguments and the extra descriptors.
struct StubRecord {
  std::vector<std::string> args;
  std::vector<std::string> fds;
};

inline StubRecord ReadStubRecord(const std::string& path) {
  StubRecord record;
  std::istringstream lines(ReadFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("arg:", 0) == 0) record.args.push_back(line.substr(4));
    if (line.rfind("fd:", 0) == 0) record.fds.push_back(line.substr(3));
  }
  return record;
}

// A temporary folder removed with the fixture.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath dir;
    ASSERT_TRUE(file_util::CreateNewTempDirectory("shell_test", &dir));
    temp_ = dir.value();
  }
  void TearDown() override { file_util::Delete(FilePath(temp_), true); }

  std::string temp_;
};

}  // namespace shell_test

#endif  // TESTS_SHELL_SHELL_TEST_UTIL_H_
