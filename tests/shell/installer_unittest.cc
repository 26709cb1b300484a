/*
 * Runs the update installer on a real folder layout built in a temporary directory. The fixture
 * makes the running version's folder, its settings and the "current" link, and signs packages with
 * a key whose public half lies in those settings. Tests write a package to one archive path,
 * install it by a direct call or by starting the real program, and then look at the exit code, at
 * where "current" points and at which folders exist.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "base/file_util.h"
#include "brindle/installer/installer.h"
#include "tests/shell/shell_test_util.h"
#include "tests/shell/update_test_util.h"

namespace {

using shell_test::Exists;
using shell_test::ReadFile;
using shell_test::TarEntry;
using shell_test::WriteFile;

std::string LinkTarget(const std::string& path) {
  char target[4096];
  // readlink does not end its result with a zero byte, so the string is built from the returned
  // length. A missing path or a plain folder gives an empty string, which matches no version name.
  ssize_t n = readlink(path.c_str(), target, sizeof(target));
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// Runs |program| with the installer's arguments; its exit code, or -1.
int RunSetup(const std::string& program, const std::string& archive) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string archive_switch = "--install-archive=" + archive;
    execl(program.c_str(), program.c_str(), "--quiet", archive_switch.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and the buffered output copied
    // from the test process, and 127 then shows up as the program's exit code.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An updatable layout: <root>/0.7.9.0 with its settings, "current" linked to
// it, and the real installer copied into its Installer folder.
class InstallerTest : public shell_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The keys must exist before ProviderConfig.json is written, because the public one goes into
    // it.
    keys_ = shell_test::NewKeyPair();
    root_ = temp_ + "/root";
    program_ = root_ + "/0.7.9.0";
    // Nothing has made the root yet, so this one call has to create the root, the version folder
    // and Installer.
    ASSERT_TRUE(file_util::CreateDirectory(FilePath(program_ + "/Installer")));
    ASSERT_TRUE(file_util::CreateDirectory(FilePath(program_ + "/data")));
    WriteFile(program_ + "/data/ProviderConfig.json",
              "{\"update_public_key\": \"" + keys_.public_base64() + "\"}");
    // The payload's own config.json says "package" here, so a test can tell which of the two
    // survived.
    WriteFile(program_ + "/data/config.json", "{\"from\": \"user\"}");
    // The target is relative, so it resolves beside the link and LinkTarget returns the bare
    // version name.
    ASSERT_EQ(0, symlink("0.7.9.0", (root_ + "/current").c_str()));
    archive_ = temp_ + "/diff.7z";
  }

  void WritePackage(const std::vector<TarEntry>& entries, const std::string& version = "0.7.10.0") {
    WriteFile(archive_, shell_test::MakePackage(keys_, version, shell_test::Tar(entries)));
  }

  installer::ExitCode Install() {
    std::string error;
    return installer::InstallUpdate(program_, archive_, &error);
  }

  // Nothing changed: "current" as before, no new or half-made folder.
  void ExpectUntouched() {
    EXPECT_EQ("0.7.9.0", LinkTarget(root_ + "/current"));
    EXPECT_FALSE(Exists(root_ + "/0.7.10.0"));
    EXPECT_FALSE(Exists(root_ + "/0.7.10.0.partial"));
  }

  shell_test::KeyPair keys_;
  std::string root_;
  std::string program_;
  std::string archive_;
};

TEST_F(InstallerTest, InstallsBesideTheRunningFolderAndSwapsCurrent) {
  std::string setup = program_ + "/Installer/setup";
  // The installer is told only the archive's path, so it has to stand inside the layout to find
  // the folder it should update.
  ASSERT_TRUE(file_util::CopyFile(FilePath(SETUP_PATH), FilePath(setup)));
  ASSERT_EQ(0, chmod(setup.c_str(), 0755));
  WritePackage(shell_test::ProgramFolderEntries());

  ASSERT_EQ(0, RunSetup(root_ + "/current/Installer/setup", archive_));

  EXPECT_EQ("0.7.10.0", LinkTarget(root_ + "/current"));
  std::string installed = root_ + "/current";
  EXPECT_EQ("new program", ReadFile(installed + "/brindle"));
  // The payload has no entry for "lib" itself, so the installer must create a missing parent
  // folder.
  EXPECT_EQ("nested without its folder", ReadFile(installed + "/lib/readme.txt"));
  struct stat info;
  ASSERT_EQ(0, stat((installed + "/brindle").c_str(), &info));
  EXPECT_EQ(0755u, info.st_mode & 0777);
  // The settings of the running folder are carried over and win.
  EXPECT_EQ("{\"from\": \"user\"}", ReadFile(installed + "/data/config.json"));
  // The payload carries no ProviderConfig.json, so finding the key here proves the file came from
  // the old folder. Without it the next update would have no key to check against.
  EXPECT_NE(std::string::npos,
            ReadFile(installed + "/data/ProviderConfig.json").find(keys_.public_base64()));
  // The old folder stays; nothing half-made is left.
  EXPECT_TRUE(Exists(program_ + "/Installer/setup"));
  EXPECT_FALSE(Exists(root_ + "/0.7.10.0.partial"));
  EXPECT_FALSE(Exists(root_ + "/current.new"));
}

TEST_F(InstallerTest, ExitsThreeOutsideAnUpdatableLayout) {
  WritePackage(shell_test::ProgramFolderEntries());
  // The build tree: no "current" beside the installer's program folder.
  EXPECT_EQ(installer::kNotUpdatable, RunSetup(SETUP_PATH, archive_));

  // "current" naming another folder, or not a link at all.
  ASSERT_EQ(0, unlink((root_ + "/current").c_str()));
  ASSERT_EQ(0, symlink("0.7.8.0", (root_ + "/current").c_str()));
  EXPECT_EQ(installer::kNotUpdatable, Install());
  // unlink removes the link and not its target, which frees the name for a real folder.
  ASSERT_EQ(0, unlink((root_ + "/current").c_str()));
  ASSERT_TRUE(file_util::CreateDirectory(FilePath(root_ + "/current")));
  EXPECT_EQ(installer::kNotUpdatable, Install());
  EXPECT_FALSE(Exists(root_ + "/0.7.10.0"));
}

TEST_F(InstallerTest, RefusesHostileMembersAndLeavesNothingBehind) {
  struct HostileCase {
    const char* name;
    TarEntry entry;
  };
  auto entry = [](const char* name, TarEntry::Type type, const char* target = "") {
    TarEntry member;
    member.name = name;
    member.type = type;
    member.content = "x";
    member.target = target;
    return member;
  };
  // Both parent cases aim at the same place. From <root>/0.7.10.0.partial, "../escaped" is
  // <root>/escaped, and "data/../../escaped" enters data, leaves it and goes one level up to
  // <root>/escaped again.
  const HostileCase kCases[] = {
      {"parent", entry("../escaped", TarEntry::kFile)},
      {"inner parent", entry("data/../../escaped", TarEntry::kFile)},
      {"absolute", entry("/tmp/escaped-brindle-test", TarEntry::kFile)},
      {"symlink", entry("link", TarEntry::kSymlink, "/etc/passwd")},
      {"hard link", entry("hard", TarEntry::kHardlink, "brindle")},
      {"character device", entry("null", TarEntry::kCharDevice)},
      {"fifo", entry("pipe", TarEntry::kFifo)},
  };
  for (const HostileCase& test : kCases) {
    SCOPED_TRACE(test.name);
    std::vector<TarEntry> entries = shell_test::ProgramFolderEntries();
    // The bad member comes after the good ones, so entries that are fine by themselves precede it
    // and must not remain either.
    entries.push_back(test.entry);
    WritePackage(entries);
    EXPECT_EQ(installer::kBadPackage, Install());
    ExpectUntouched();
    EXPECT_FALSE(Exists(root_ + "/escaped"));
    // The absolute name points outside the temporary folder, so ExpectUntouched would not notice
    // it.
    EXPECT_FALSE(Exists("/tmp/escaped-brindle-test"));
  }
}

TEST_F(InstallerTest, ChecksThePackageAgain) {
  struct BadCase {
    const char* name;
    std::string bytes;
  };
  std::string payload = shell_test::Tar(shell_test::ProgramFolderEntries());
  const BadCase kCases[] = {
      {"flipped byte",
       shell_test::MakePackage(keys_, "0.7.10.0", payload, shell_test::Spoil::kFlippedPayloadByte)},
      {"other key",
       shell_test::MakePackage(keys_, "0.7.10.0", payload, shell_test::Spoil::kOtherKey)},
      {"older", shell_test::MakePackage(keys_, "0.7.8.0", payload)},
  };
  for (const BadCase& test : kCases) {
    SCOPED_TRACE(test.name);
    WriteFile(archive_, test.bytes);
    EXPECT_EQ(installer::kBadPackage, Install());
    ExpectUntouched();
  }
  // A planted link instead of the package is not followed.
  WritePackage(shell_test::ProgramFolderEntries());
  // The package behind the link is valid, so the link alone can be the reason for the refusal.
  std::string link = temp_ + "/link.7z";
  ASSERT_EQ(0, symlink(archive_.c_str(), link.c_str()));
  std::string error;
  // Called directly because Install() passes archive_, not the link.
  EXPECT_EQ(installer::kBadPackage, installer::InstallUpdate(program_, link, &error));
  ExpectUntouched();
}

}  // namespace
