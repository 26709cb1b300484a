/*
 * Exercises file_util on the real file system, inside a temporary directory that a fixture makes
 * before each test and deletes afterwards. Tests build paths below that directory, write files
 * through the fixture's helper, call the function under test and read the outcome back. Most
 * checks therefore also rely on WriteFile and ReadFileToString, which the first test covers. A
 * derived fixture adds a fixed tree of files for the enumerator. Links, permissions and timestamps
 * are set or read with direct POSIX calls, so that file_util is not checked against itself there.
 */
#include "base/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time.h"

namespace {

// GoogleTest builds a new fixture object for each test, so temp_dir_ is not shared and tests
// cannot see each other's files. A failed ASSERT in SetUp keeps the test body from running without
// a directory.
class FileUtilTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(file_util::CreateNewTempDirectory("file_util_test_", &temp_dir_));
    ASSERT_TRUE(file_util::DirectoryExists(temp_dir_));
  }
  // Recursive, because the tests leave their files and folders behind for this call to remove.
  void TearDown() override { EXPECT_TRUE(file_util::Delete(temp_dir_, true)); }

  // Writes |text| to |path|, failing the test when that does not work.
  void Write(const FilePath& path, const std::string& text) {
    // ASSERT_EQ returns from this helper alone: the calling test is marked as failed but carries
    // on with its next line.
    ASSERT_EQ(static_cast<int>(text.size()),
              file_util::WriteFile(path, text.data(), static_cast<int>(text.size())));
  }

  // Uses EXPECT because the ASSERT macros need a function that returns void. After a failed read
  // the caller still gets whatever the string holds.
  std::string Read(const FilePath& path) {
    std::string contents;
    EXPECT_TRUE(file_util::ReadFileToString(path, &contents)) << path;
    return contents;
  }

  FilePath temp_dir_;
};

TEST_F(FileUtilTest, WriteReadAppendWithChineseNames) {
  const FilePath file = temp_dir_.Append("照片 说明.txt");
  EXPECT_FALSE(file_util::PathExists(file));

  // The NUL is added as a one-character string because it would end a literal early. Together with
  // the byte 0xff, which is not valid UTF-8, it shows that contents are handled as raw bytes with
  // an explicit length.
  const std::string text = std::string("第一行\n") + std::string(1, '\0') + "binary\xff";
  Write(file, text);
  EXPECT_TRUE(file_util::PathExists(file));
  EXPECT_FALSE(file_util::DirectoryExists(file));
  EXPECT_EQ(text, Read(file));

  // Writing again truncates.
  Write(file, "short");
  EXPECT_EQ("short", Read(file));

  EXPECT_TRUE(file_util::AppendToFile(file, "+more", 5));
  EXPECT_EQ("short+more", Read(file));

  // Appending creates a missing file.
  const FilePath appended = temp_dir_.Append("new.log");
  EXPECT_TRUE(file_util::AppendToFile(appended, "x", 1));
  EXPECT_EQ("x", Read(appended));

  // An empty write gives an empty file.
  Write(file, "");
  EXPECT_EQ("", Read(file));

  // Starts at a value no file can have, so a call that returns true without setting it is noticed.
  int64 size = -1;
  Write(file, std::string(70000, 'a'));  // larger than one read buffer
  EXPECT_TRUE(file_util::GetFileSize(file, &size));
  EXPECT_EQ(70000, size);
  EXPECT_EQ(std::string(70000, 'a'), Read(file));
}

TEST_F(FileUtilTest, FailuresAreReported) {
  const FilePath missing = temp_dir_.Append("missing").Append("file.txt");
  // Filled beforehand to show that a failed read clears the string instead of leaving old contents
  // that could pass for the file's.
  std::string contents = "stale";
  EXPECT_FALSE(file_util::ReadFileToString(missing, &contents));
  EXPECT_TRUE(contents.empty());
  EXPECT_FALSE(file_util::ReadFileToString(temp_dir_, &contents));  // a directory
  EXPECT_EQ(-1, file_util::WriteFile(missing, "x", 1));             // no parent folder
  EXPECT_EQ(-1, file_util::WriteFile(temp_dir_, "x", 1));           // a directory
  // A null buffer with a nonzero length is reported as an error; the folder exists here, so the
  // path is not the cause.
  EXPECT_EQ(-1, file_util::WriteFile(temp_dir_.Append("f"), nullptr, 3));
  EXPECT_FALSE(file_util::AppendToFile(missing, "x", 1));
  int64 size = 0;
  EXPECT_FALSE(file_util::GetFileSize(missing, &size));
  file_util::FileInfo info;
  EXPECT_FALSE(file_util::GetFileInfo(missing, &info));
  EXPECT_FALSE(file_util::PathExists(FilePath()));
  EXPECT_FALSE(file_util::CopyFile(missing, temp_dir_.Append("copy")));
  EXPECT_FALSE(file_util::Move(missing, temp_dir_.Append("moved")));
  // A false result does not prove that a directory has entries, since a missing path gives it as
  // well.
  EXPECT_FALSE(file_util::IsDirectoryEmpty(missing));
}

TEST_F(FileUtilTest, CreateDirectoryIsRecursive) {
  // None of the three levels exists yet, so a single call has to create each parent before its
  // child.
  const FilePath deep = temp_dir_.Append("用户").Append("123").Append("data");
  EXPECT_TRUE(file_util::CreateDirectory(deep));
  EXPECT_TRUE(file_util::DirectoryExists(deep));
  EXPECT_TRUE(file_util::PathIsWritable(deep));
  // Already there: still fine.
  EXPECT_TRUE(file_util::CreateDirectory(deep));

  // A file in the way.
  const FilePath file = temp_dir_.Append("file");
  Write(file, "x");
  EXPECT_FALSE(file_util::CreateDirectory(file));
  // Here the obstacle is a parent: a regular file cannot hold a subdirectory.
  EXPECT_FALSE(file_util::CreateDirectory(file.Append("sub")));
}

TEST_F(FileUtilTest, Delete) {
  // Nothing there: success.
  EXPECT_TRUE(file_util::Delete(temp_dir_.Append("nothing"), false));
  EXPECT_TRUE(file_util::Delete(temp_dir_.Append("nothing"), true));

  const FilePath file = temp_dir_.Append("f.txt");
  Write(file, "x");
  EXPECT_TRUE(file_util::Delete(file, false));
  EXPECT_FALSE(file_util::PathExists(file));

  const FilePath dir = temp_dir_.Append("dir");
  ASSERT_TRUE(file_util::CreateDirectory(dir.Append("sub")));
  // Placed two levels down, so the recursive delete has to empty sub before it can remove dir.
  Write(dir.Append("sub").Append("a"), "a");
  // Not empty and not recursive: refused, nothing lost.
  EXPECT_FALSE(file_util::Delete(dir, false));
  EXPECT_TRUE(file_util::PathExists(dir.Append("sub").Append("a")));
  EXPECT_TRUE(file_util::Delete(dir, true));
  EXPECT_FALSE(file_util::PathExists(dir));

  // An empty directory goes without |recursive|.
  ASSERT_TRUE(file_util::CreateDirectory(dir));
  EXPECT_TRUE(file_util::Delete(dir, false));
  EXPECT_FALSE(file_util::PathExists(dir));

  // A symbolic link is removed, not what it points to.
  const FilePath target = temp_dir_.Append("target");
  ASSERT_TRUE(file_util::CreateDirectory(target));
  Write(target.Append("keep"), "keep");
  const FilePath link = temp_dir_.Append("link");
  ASSERT_EQ(0, symlink(target.value().c_str(), link.value().c_str()));
  // The recursive flag makes this the risky case: following the link would delete the contents of
  // target.
  EXPECT_TRUE(file_util::Delete(link, true));
  // The target still exists, so a false answer means that the link itself is gone, not that it
  // dangles.
  EXPECT_FALSE(file_util::PathExists(link));
  EXPECT_EQ("keep", Read(target.Append("keep")));
}

TEST_F(FileUtilTest, MoveAndCopy) {
  const FilePath a = temp_dir_.Append("a.txt");
  const FilePath b = temp_dir_.Append("b.txt");
  Write(a, "alpha");
  Write(b, "beta");

  // The two files start with different contents, so reading "alpha" from b proves that the old
  // text was replaced.
  EXPECT_TRUE(file_util::CopyFile(a, b));  // replaces
  EXPECT_EQ("alpha", Read(b));
  EXPECT_TRUE(file_util::ContentsEqual(a, b));
  // CopyFile handles single files; a directory as the source is refused.
  EXPECT_FALSE(file_util::CopyFile(temp_dir_, temp_dir_.Append("dircopy")));

  const FilePath moved = temp_dir_.Append("移动.txt");
  EXPECT_TRUE(file_util::Move(a, moved));
  EXPECT_FALSE(file_util::PathExists(a));
  EXPECT_EQ("alpha", Read(moved));

  const FilePath dir = temp_dir_.Append("dir");
  ASSERT_TRUE(file_util::CreateDirectory(dir));
  Write(dir.Append("inner"), "inner");
  // Does not exist before the move, so dir itself takes this name and its contents come along with
  // it.
  const FilePath dir2 = temp_dir_.Append("dir2");
  EXPECT_TRUE(file_util::Move(dir, dir2));
  EXPECT_FALSE(file_util::PathExists(dir));
  EXPECT_EQ("inner", Read(dir2.Append("inner")));
}

TEST_F(FileUtilTest, ContentsEqual) {
  const FilePath a = temp_dir_.Append("a");
  const FilePath b = temp_dir_.Append("b");
  const FilePath big_a = temp_dir_.Append("big_a");
  const FilePath big_b = temp_dir_.Append("big_b");
  Write(a, "same");
  Write(b, "same");
  EXPECT_TRUE(file_util::ContentsEqual(a, b));
  // Same length, differing in the last letter, so comparing sizes would not be enough to tell them
  // apart.
  Write(b, "samE");
  EXPECT_FALSE(file_util::ContentsEqual(a, b));
  Write(b, "same+");  // a prefix is not equal
  EXPECT_FALSE(file_util::ContentsEqual(a, b));
  EXPECT_FALSE(file_util::ContentsEqual(a, temp_dir_.Append("missing")));

  // Both files have 100000 bytes and differ at index 99999, the very last one, so a comparison
  // that stops early or skips a partial final block would call them equal.
  std::string big(100000, 'x');
  Write(big_a, big);
  big[99999] = 'y';  // differs in the last block only
  Write(big_b, big);
  EXPECT_FALSE(file_util::ContentsEqual(big_a, big_b));

  // Two empty files are equal, even though there is no byte to compare.
  Write(a, "");
  Write(b, "");
  EXPECT_TRUE(file_util::ContentsEqual(a, b));
}

TEST_F(FileUtilTest, GetFileInfo) {
  const FilePath file = temp_dir_.Append("info");
  Write(file, "12345");
  // Taken after the write, so it is moved back five seconds; otherwise a file written just before
  // would already count as older, and the check below would fail.
  const base::Time before = base::Time::Now() - base::TimeDelta::FromSeconds(5);

  file_util::FileInfo info;
  ASSERT_TRUE(file_util::GetFileInfo(file, &info));
  EXPECT_EQ(5, info.size);
  EXPECT_FALSE(info.is_directory);
  EXPECT_FALSE(info.is_symbolic_link);
  EXPECT_GE(info.last_modified, before);

  // The modification time is read to the second (and below).
  struct timespec times[2] = {{1300000000, 0}, {1300000000, 500000000}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, file.value().c_str(), times, 0));
  ASSERT_TRUE(file_util::GetFileInfo(file, &info));
  EXPECT_EQ(1300000000, info.last_modified.ToTimeT());
  EXPECT_EQ(base::Time::FromTimeT(1300000000) + base::TimeDelta::FromMilliseconds(500),
            info.last_modified);

  ASSERT_TRUE(file_util::GetFileInfo(temp_dir_, &info));
  EXPECT_TRUE(info.is_directory);
}

TEST_F(FileUtilTest, TemporaryDirectoriesAndFiles) {
  FilePath tmp;
  ASSERT_TRUE(file_util::GetTempDir(&tmp));
  EXPECT_TRUE(file_util::DirectoryExists(tmp));

  FilePath first, second;
  ASSERT_TRUE(file_util::CreateTemporaryDirInDir(temp_dir_, "导入_", &first));
  // The same prefix in the same folder again: each call must add something of its own to the name.
  ASSERT_TRUE(file_util::CreateTemporaryDirInDir(temp_dir_, "导入_", &second));
  EXPECT_NE(first, second);
  EXPECT_EQ(temp_dir_, first.DirName());
  // Position 0 means that the name begins with the prefix.
  EXPECT_EQ(0u, first.BaseName().value().find("导入_"));
  EXPECT_TRUE(file_util::IsDirectoryEmpty(first));
  struct stat st;
  ASSERT_EQ(0, stat(first.value().c_str(), &st));
  // Full access for the owner and none for group or others. The mask keeps the nine permission
  // bits and drops the file type that st_mode also carries.
  EXPECT_EQ(0700u, st.st_mode & 0777);

  // A prefix must not lead out of the folder.
  FilePath escaped;
  EXPECT_FALSE(file_util::CreateTemporaryDirInDir(temp_dir_, "../x", &escaped));
  EXPECT_FALSE(file_util::CreateTemporaryDirInDir(temp_dir_.Append("missing"), "p", &escaped));

  FilePath temp_file;
  ASSERT_TRUE(file_util::CreateTemporaryFileInDir(first, &temp_file));
  EXPECT_EQ(first, temp_file.DirName());
  EXPECT_TRUE(file_util::PathExists(temp_file));
  // The same directory was empty a few lines above; the temporary file is now its one entry.
  EXPECT_FALSE(file_util::IsDirectoryEmpty(first));
  EXPECT_FALSE(file_util::IsDirectoryEmpty(temp_file));  // not a directory
}

// Extends the base fixture with a small tree that covers nesting, an empty folder, mixed letter
// case, a non-ASCII name and a link to a directory. The inherited TearDown removes it all.
class FileEnumeratorTest : public FileUtilTest {
 protected:
  void SetUp() override {
    // Has to run first, since it creates temp_dir_, on which the paths below are built.
    FileUtilTest::SetUp();
    // temp/
    //   a.jpg  b.txt  sub/  sub/c.jpg  sub/deeper/  sub/deeper/d.JPG  empty/  照片.jpg
    //   link -> sub (not descended into)
    ASSERT_TRUE(file_util::CreateDirectory(temp_dir_.Append("sub").Append("deeper")));
    ASSERT_TRUE(file_util::CreateDirectory(temp_dir_.Append("empty")));
    Write(temp_dir_.Append("a.jpg"), "a");
    Write(temp_dir_.Append("b.txt"), "bb");
    Write(temp_dir_.Append("照片.jpg"), "photo");
    Write(temp_dir_.Append("sub").Append("c.jpg"), "c");
    Write(temp_dir_.Append("sub").Append("deeper").Append("d.JPG"), "d");
    // Points at a directory inside the same tree, so an enumerator that followed it would list the
    // contents of sub twice, the second time under link/.
    ASSERT_EQ(0, symlink(temp_dir_.Append("sub").value().c_str(),
                         temp_dir_.Append("link").value().c_str()));
  }

  // Relative paths of everything the enumerator yields, in order.
  std::vector<std::string> List(bool recursive, int type, const std::string& pattern = "") {
    file_util::FileEnumerator e(temp_dir_, recursive, type, pattern);
    std::vector<std::string> out;
    // An empty path marks the end of the listing, which is why no entry may come back as one.
    for (FilePath p = e.Next(); !p.empty(); p = e.Next()) {
      // The temporary directory has a different name on each run, so its part is cut off before
      // entries are compared with fixed strings.
      FilePath relative;
      EXPECT_TRUE(temp_dir_.AppendRelativePath(p, &relative)) << p;
      out.push_back(relative.value());
    }
    // Exhausted stays exhausted.
    EXPECT_TRUE(e.Next().empty());
    return out;
  }
};

TEST_F(FileEnumeratorTest, Listings) {
  using FE = file_util::FileEnumerator;
  struct Case {
    bool recursive;
    int type;
    const char* pattern;
    std::vector<std::string> expected;
  };
  // Names within a folder are sorted by their bytes, which puts the Chinese name after "sub". A
  // folder's own entries come before those of its subfolders. The pattern filters what is
  // returned, not where the search goes: "*.jpg" does not match "sub" yet finds sub/c.jpg. It is
  // case-sensitive, so d.JPG needs the bracket form. The link is reported as a directory but not
  // entered.
  const Case cases[] = {
      {false, FE::FILES, "", {"a.jpg", "b.txt", "照片.jpg"}},
      {false, FE::DIRECTORIES, "", {"empty", "link", "sub"}},
      {false,
       FE::FILES | FE::DIRECTORIES,
       "",
       {"a.jpg", "b.txt", "empty", "link", "sub", "照片.jpg"}},
      {true, FE::FILES, "", {"a.jpg", "b.txt", "照片.jpg", "sub/c.jpg", "sub/deeper/d.JPG"}},
      {true, FE::DIRECTORIES, "", {"empty", "link", "sub", "sub/deeper"}},
      {true, FE::FILES, "*.jpg", {"a.jpg", "照片.jpg", "sub/c.jpg"}},
      {true, FE::FILES, "*.[jJ][pP][gG]", {"a.jpg", "照片.jpg", "sub/c.jpg", "sub/deeper/d.JPG"}},
      {true, FE::DIRECTORIES, "d*", {"sub/deeper"}},
      {false, FE::FILES, "?.txt", {"b.txt"}},
      {false, FE::FILES, "none*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, List(c.recursive, c.type, c.pattern))
        << "recursive " << c.recursive << " type " << c.type << " pattern " << c.pattern;
  }
}

TEST_F(FileEnumeratorTest, FindInfoAndMissingRoot) {
  // A pattern without wildcards matches just that name, so the first call to Next must yield this
  // file.
  file_util::FileEnumerator e(temp_dir_, false, file_util::FileEnumerator::FILES, "b.txt");
  FilePath p = e.Next();
  ASSERT_EQ(temp_dir_.Append("b.txt"), p);
  file_util::FileEnumerator::FindInfo info;
  // Describes the entry that Next returned last, so it is called after Next. The size of 2 comes
  // from the text "bb" written in SetUp.
  e.GetFindInfo(&info);
  EXPECT_EQ(p, info.path);
  EXPECT_EQ(2, info.size);
  EXPECT_FALSE(info.is_directory);
  EXPECT_FALSE(info.last_modified.is_null());

  file_util::FileEnumerator missing(temp_dir_.Append("missing"), true,
                                    file_util::FileEnumerator::FILES);
  // A missing root ends the listing at once, just as a folder without matches does; Next does not
  // tell the two apart.
  EXPECT_TRUE(missing.Next().empty());
}

}  // namespace
