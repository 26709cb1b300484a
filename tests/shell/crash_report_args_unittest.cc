/*
 * Checks how the crash reporter's arguments are split into version, user and record path, and
 * which paths LoadRecord agrees to read, using real files in the fixture's temporary folder.
 */
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "brindle/crash_report/crash_report_args.h"
#include "tests/shell/shell_test_util.h"

namespace {

using crash_report::LoadRecord;
using crash_report::ParseReportArgs;

TEST(CrashReportArgsTest, TakesTheSwitchesAndTheRecordPath) {
  crash_report::ReportArgs args =
      ParseReportArgs({"--ver=0.7.9.0", "--user=_unknown", "/state/crash-1.txt"});
  EXPECT_EQ("0.7.9.0", args.version);
  EXPECT_EQ("_unknown", args.user);
  EXPECT_EQ("/state/crash-1.txt", args.record_path);
  EXPECT_EQ("", ParseReportArgs({"--ver=0.7.9.0", "--user=_unknown"}).record_path);
}

class CrashRecordLoadTest : public shell_test::TempDirTest {};

TEST_F(CrashRecordLoadTest, ReadsOnlyARegularFileOfBoundedSize) {
  std::string record = temp_ + "/crash.txt";
  shell_test::WriteFile(record, "Brindle crash record\n");
  std::string link = temp_ + "/link.txt";
  ASSERT_EQ(0, symlink(record.c_str(), link.c_str()));
  std::string large = temp_ + "/large.txt";
  shell_test::WriteFile(large, std::string(crash_report::kMaxRecordSize + 1, 'x'));

  std::string text;
  EXPECT_TRUE(LoadRecord(record, &text));
  EXPECT_EQ("Brindle crash record\n", text);
  // Each path fails for its own reason: empty, relative, a symlink to a readable record, one byte
  // over the limit, a folder, and missing.
  const std::string kRefused[] = {"", "crash.txt", link, large, temp_, temp_ + "/missing"};
  for (const std::string& path : kRefused) {
    EXPECT_FALSE(LoadRecord(path, &text)) << path;
    // The text still holds the first record when the loop starts, so this shows that a refusal
    // clears it.
    EXPECT_EQ("", text);
  }
}

}  // namespace
