/*
 * Checks how path keys are resolved: from the running program, from environment variables, and
 * from overrides that take precedence over both. Overrides are shared by the whole process, so the
 * fixture gives each test a temporary folder of its own and clears the overrides afterwards.
 * Environment changes are made through a scoped object that puts the old value back, so each case
 * has to resolve its path while that object is alive. The last test has threads replace and read
 * one override at the same time.
 */
#include "base/path_service.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_util.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied before setenv, which may invalidate
  // the pointer from getenv, and had_old_ keeps a variable that was empty apart from one that was
  // not set.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_old_ = old != nullptr;
    if (old) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_old_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_old_ = false;
};

class PathServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(file_util::CreateNewTempDirectory("path_service_test_", &temp_dir_));
  }
  void TearDown() override {
    // The bounds themselves are not keys, so the loop runs strictly between them. RemoveOverride()
    // just returns false for a key without an override. Overrides go before the folder, so none is
    // left pointing at a deleted path.
    for (int key = base::PATH_START + 1; key < base::PATH_END; ++key)
      PathService::RemoveOverride(key);
    PathService::RemoveOverride(kCustomKey);
    file_util::Delete(temp_dir_, true);
  }

  static constexpr int kCustomKey = 1000;
  FilePath temp_dir_;
};

TEST_F(PathServiceTest, ExecutableFolderAndFile) {
  FilePath exe, exe_dir, module_dir;
  ASSERT_TRUE(PathService::Get(base::FILE_EXE, &exe));
  ASSERT_TRUE(PathService::Get(base::DIR_EXE, &exe_dir));
  ASSERT_TRUE(PathService::Get(base::DIR_MODULE, &module_dir));
  EXPECT_TRUE(exe.IsAbsolute());
  // The folder key is the parent of the file key, and the module folder is the same one.
  EXPECT_EQ(exe.DirName(), exe_dir);
  EXPECT_EQ(exe_dir, module_dir);
  EXPECT_TRUE(file_util::PathExists(exe));
  EXPECT_TRUE(file_util::DirectoryExists(exe_dir));
}

TEST_F(PathServiceTest, CommonFolders) {
  FilePath current, temp, home;
  ASSERT_TRUE(PathService::Get(base::DIR_CURRENT, &current));
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
  EXPECT_EQ(cwd, current.value());

  {
    ScopedEnv tmpdir("TMPDIR", temp_dir_.value().c_str());
    ASSERT_TRUE(PathService::Get(base::DIR_TEMP, &temp));
    EXPECT_EQ(temp_dir_, temp);
  }
  // One value for each reason to fall back to /tmp: a missing folder, a relative path, an empty
  // string.
  for (const char* unusable : {"/nonexistent/folder", "relative", ""}) {
    ScopedEnv tmpdir("TMPDIR", unusable);
    ASSERT_TRUE(PathService::Get(base::DIR_TEMP, &temp));
    EXPECT_EQ("/tmp", temp.value()) << "TMPDIR=" << unusable;
  }
  {
    // Non-ASCII bytes must come through unchanged.
    ScopedEnv home_env("HOME", "/home/测试");
    ASSERT_TRUE(PathService::Get(base::DIR_HOME, &home));
    EXPECT_EQ("/home/测试", home.value());
  }

  FilePath unknown;
  // PATH_END is only a bound, 12345 has no provider or override, and a null result pointer gives
  // false rather than a write.
  EXPECT_FALSE(PathService::Get(base::PATH_END, &unknown));
  EXPECT_FALSE(PathService::Get(12345, &unknown));
  EXPECT_FALSE(PathService::Get(base::DIR_EXE, nullptr));
}

TEST_F(PathServiceTest, LocalAppDataFollowsXdg) {
  struct Case {
    const char* xdg_data_home;  // null: unset
    const char* home;
    const char* expected;
  };
  // A trailing slash is dropped and an empty value counts as unset. In the last row the slash
  // after HOME must not be doubled when .local/share is added.
  const Case cases[] = {
      {"/data/xdg", "/home/u", "/data/xdg"},
      {"/data/xdg/", "/home/u", "/data/xdg"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      // A relative value is ignored, as the XDG rules say.
      {"relative/dir", "/home/u", "/home/u/.local/share"},
      {nullptr, "/home/用户/", "/home/用户/.local/share"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    ScopedEnv home("HOME", c.home);
    FilePath path;
    ASSERT_TRUE(PathService::Get(base::DIR_LOCAL_APP_DATA, &path));
    EXPECT_EQ(c.expected, path.value())
        << "XDG_DATA_HOME=" << (c.xdg_data_home ? c.xdg_data_home : "(unset)");
  }
}

TEST_F(PathServiceTest, OverrideAndRemove) {
  FilePath real_exe_dir;
  // Remembered so that the answer after removal can be compared with the one before the override.
  ASSERT_TRUE(PathService::Get(base::DIR_EXE, &real_exe_dir));

  // A missing folder is created; the override wins until removed.
  const FilePath fake_exe_dir = temp_dir_.Append("程序").Append("bin");
  ASSERT_TRUE(PathService::Override(base::DIR_EXE, fake_exe_dir));
  EXPECT_TRUE(file_util::DirectoryExists(fake_exe_dir));
  FilePath got;
  ASSERT_TRUE(PathService::Get(base::DIR_EXE, &got));
  EXPECT_EQ(fake_exe_dir, got);

  // The trailing slash is stripped before the path is stored.
  const FilePath app_data = temp_dir_.Append("appdata/");
  ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data));
  ASSERT_TRUE(PathService::Get(base::DIR_LOCAL_APP_DATA, &got));
  EXPECT_EQ(temp_dir_.Append("appdata"), got);

  EXPECT_TRUE(PathService::RemoveOverride(base::DIR_EXE));
  // Nothing is left to remove, so the second call says false.
  EXPECT_FALSE(PathService::RemoveOverride(base::DIR_EXE));
  ASSERT_TRUE(PathService::Get(base::DIR_EXE, &got));
  EXPECT_EQ(real_exe_dir, got);

  // A file key is stored as given, without making a folder.
  const FilePath fake_exe = temp_dir_.Append("brindle");
  ASSERT_TRUE(PathService::Override(base::FILE_EXE, fake_exe));
  EXPECT_FALSE(file_util::PathExists(fake_exe));
  ASSERT_TRUE(PathService::Get(base::FILE_EXE, &got));
  EXPECT_EQ(fake_exe, got);

  // Keys of the caller's own.
  EXPECT_FALSE(PathService::Get(kCustomKey, &got));
  ASSERT_TRUE(PathService::Override(kCustomKey, temp_dir_.Append("custom.json")));
  ASSERT_TRUE(PathService::Get(kCustomKey, &got));
  EXPECT_EQ(temp_dir_.Append("custom.json"), got);
}

TEST_F(PathServiceTest, OverrideRefusals) {
  // A relative path becomes absolute.
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
  // "rel" is created below the temporary folder, so TearDown deletes it. The path is made absolute
  // when the override is set: after the return to the old folder, Get still gives the one that was
  // made.
  ASSERT_EQ(0, chdir(temp_dir_.value().c_str()));
  EXPECT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, FilePath("rel")));
  ASSERT_EQ(0, chdir(cwd));
  FilePath got;
  ASSERT_TRUE(PathService::Get(base::DIR_LOCAL_APP_DATA, &got));
  EXPECT_TRUE(got.IsAbsolute());
  EXPECT_EQ("rel", got.BaseName().value());
  EXPECT_TRUE(file_util::DirectoryExists(got));

  // A folder that cannot be made is refused and the old answer stays.
  const FilePath file = temp_dir_.Append("file");
  ASSERT_EQ(1, file_util::WriteFile(file, "x", 1));
  EXPECT_FALSE(PathService::Override(base::DIR_LOCAL_APP_DATA, file.Append("sub")));
  FilePath again;
  ASSERT_TRUE(PathService::Get(base::DIR_LOCAL_APP_DATA, &again));
  EXPECT_EQ(got, again);

  // An empty path and a bound used as a key are both refused.
  EXPECT_FALSE(PathService::Override(base::DIR_EXE, FilePath()));
  EXPECT_FALSE(PathService::Override(base::PATH_START, temp_dir_));
}

TEST_F(PathServiceTest, ConcurrentGetAndOverride) {
  const FilePath a = temp_dir_.Append("a");
  const FilePath b = temp_dir_.Append("b");
  ASSERT_TRUE(file_util::CreateDirectory(a));
  ASSERT_TRUE(file_util::CreateDirectory(b));

  // Set before the threads start, so a reader cannot meet the default path and may accept only a
  // or b.
  ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, a));
  std::vector<std::thread> threads;
  // One slot for each thread, so the counts need no lock; they are read after the joins.
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // Threads 0 and 2 switch the override between the two folders while 1 and 3 read it. A
        // result that is neither folder would be a torn or missing value.
        if (t % 2 == 0) {
          if (!PathService::Override(base::DIR_LOCAL_APP_DATA, (i % 2) ? a : b)) ++bad[t];
        } else {
          FilePath got;
          if (!PathService::Get(base::DIR_LOCAL_APP_DATA, &got) || (got != a && got != b)) ++bad[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : bad) EXPECT_EQ(0, count);
}

}  // namespace
