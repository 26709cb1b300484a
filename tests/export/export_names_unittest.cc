// Names of exported files and how they are written.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "core/transfer/export_file_names.h"
#include "gtest/gtest.h"

namespace {

using namespace export_names;

TEST(ExportNamesTest, AlbumNamesBecomeOneFolderName) {
  struct Case {
    std::string name;
    std::string folder;
  } cases[] = {
      {"a/b:c!", "a_b_c_"},
      {"!\"*/:<>?\\|", "__________"},
      {"旅行 2013", "旅行 2013"},
      {"  spaces kept  ", "  spaces kept  "},
      {"a.b", "a.b"},
      {"", ""},
      {".", ""},
      {"..", ""},
      // A leading '.' would hide the folder.
      {"...", "_.."},
      {"../x", "_._x"},
      {".trip", "_trip"},
      {".a.b", "_a.b"},
      {"/", "_"},
      {std::string("a\0b", 3), "a_b"},
      {"tab\there\nnew\rline\x1b[31m\x7f", "tab_here_new_line_[31m_"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.folder, CleanAlbumFolderName(c.name)) << c.folder;
}

// Every name from the service becomes one safe entry name: what cannot
// stand in it is replaced (never cut away with what stands before it).
TEST(ExportNamesTest, PhotoNamesBecomeOneSafeName) {
  struct Case {
    std::string name;
    std::string file;
  } cases[] = {
      {"IMG_0001.JPG", "IMG_0001.JPG"},
      {"照片 1.jpg", "照片 1.jpg"},
      {"sub/dir/z.jpg", "sub_dir_z.jpg"},
      {"../../evil.jpg", "_._.._evil.jpg"},
      // A leading '.' would hide the file.
      {".hidden.jpg", "_hidden.jpg"},
      {".jpg", "_jpg"},
      {"...jpg", "_..jpg"},
      {"/etc/passwd", "_etc_passwd"},
      {"C:\\Users\\x\\y.jpg", "C:_Users_x_y.jpg"},
      {"a\\..", "a_.."},
      {"..", ""},
      {".", ""},
      {"", ""},
      {"dir/", "dir_"},
      {std::string("a\0/../b.jpg", 11), "a__.._b.jpg"},
      {"x:y:z.jpg", "x:y:z.jpg"},
      // Control characters: C0, DEL and C1 (U+0085, U+009B).
      {"line\nfeed\r.jpg", "line_feed_.jpg"},
      {"\t\x1b\x07\x7f.jpg", "____.jpg"},
      {"c1\xC2\x85\xC2\x9B.jpg", "c1__.jpg"},
      // Bytes that are no UTF-8 character: one '_' each.
      {"bad\xFF\xC3.jpg", "bad__.jpg"},
      {"over\xC0\xAF.jpg", "over__.jpg"},
      {"sur\xED\xA0\x80.jpg", "sur___.jpg"},
      {"ok\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7.jpg", "ok\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.file, PhotoFileName(c.name)) << c.name;
}

// Names past 255 bytes are shortened at a character boundary, keeping the
// extension; the numbered names of a clash fit too.
TEST(ExportNamesTest, LongNamesAreShortenedKeepingTheirExtension) {
  const std::string ascii = std::string(300, 'a') + ".jpg";
  EXPECT_EQ(std::string(251, 'a') + ".jpg", PhotoFileName(ascii));
  // 3-byte characters: the cut never splits one.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "照";
  const std::string fitted = PhotoFileName(wide + ".JPEG");
  EXPECT_EQ(83u * 3 + 5, fitted.size());
  EXPECT_EQ(".JPEG", fitted.substr(fitted.size() - 5));
  EXPECT_EQ(0u, (fitted.size() - 5) % 3);
  // An "extension" too long to be one is cut like the rest.
  const std::string odd = "x." + std::string(400, 'e');
  EXPECT_EQ(255u, PhotoFileName(odd).size());
  EXPECT_EQ("x.eee", PhotoFileName(odd).substr(0, 5));
  // Exactly 255 bytes stays as it is.
  const std::string exact = std::string(251, 'b') + ".png";
  EXPECT_EQ(exact, PhotoFileName(exact));
  // Numbered names shorten their stem, not the number or the extension.
  const std::string numbered = NumberedName(PhotoFileName(ascii), 12);
  EXPECT_EQ(255u, numbered.size());
  EXPECT_EQ("(12).jpg", numbered.substr(numbered.size() - 8));
  const std::string numbered_wide = NumberedName(fitted, 999);
  EXPECT_LE(numbered_wide.size(), 255u);
  EXPECT_EQ("(999).JPEG", numbered_wide.substr(numbered_wide.size() - 10));
  EXPECT_EQ(0u, (numbered_wide.size() - 10) % 3);
  // A smaller limit (a file system that takes less) is kept too.
  EXPECT_EQ(std::string(139, 'a') + ".jpg", SafeEntryName(ascii, 143));
}

TEST(ExportNamesTest, IdNamesAndContentExtensions) {
  EXPECT_EQ("123456", IdFileName(UniqueID(123456, 0)));
  EXPECT_EQ("18446744073709551615", IdFileName(UniqueID(-1, 0)));
  // Memory order: the low half from its least significant byte, then the high half.
  EXPECT_EQ(
      "0807060504030201"
      "100F0E0D0C0B0A09",
      IdFileName(UniqueID(0x0102030405060708LL, 0x090A0B0C0D0E0F10LL)));

  const std::string jpeg = std::string("\xFF\xD8", 2) + std::string(18, 'x');
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0", 10) + std::string(10, 'x');
  EXPECT_EQ(".jpg", ExtensionForContent(jpeg));
  EXPECT_EQ(".png", ExtensionForContent(png));
  EXPECT_EQ("", ExtensionForContent(jpeg.substr(0, 19)));    // too short to tell
  EXPECT_EQ("", ExtensionForContent(std::string(40, 'r')));  // RAW or unknown
}

TEST(ExportNamesTest, NumberedNamesGoBeforeTheLastExtension) {
  EXPECT_EQ("IMG_0001(1).JPG", NumberedName("IMG_0001.JPG", 1));
  EXPECT_EQ("photo(2)", NumberedName("photo", 2));
  EXPECT_EQ("a.tar(999).gz", NumberedName("a.tar.gz", 999));
  EXPECT_EQ("(1).hidden", NumberedName(".hidden", 1));
}

// Runs |body| while this process's files may grow to 10 bytes only, a
// write past that failing (as on a full disk) rather than killing it. False
// when the limit cannot be set.
bool WithFilesCutAt10Bytes(const std::function<void()>& body) {
  struct rlimit saved;
  if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
  void (*saved_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 10;
  const bool limited_ok = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  if (limited_ok) body();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, saved_handler);
  return limited_ok;
}

class ExportFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(file_util::CreateNewTempDirectory("export_files", &dir_)); }
  void TearDown() override { file_util::Delete(dir_, true); }

  void Put(const FilePath& path, const std::string& contents) {
    ASSERT_EQ(static_cast<int>(contents.size()),
              file_util::WriteFile(path, contents.data(), static_cast<int>(contents.size())));
  }
  std::string Get(const FilePath& path) {
    std::string contents;
    EXPECT_TRUE(file_util::ReadFileToString(path, &contents)) << path;
    return contents;
  }

  FilePath dir_;
};

TEST_F(ExportFileTest, ClashesAreNumberedAndNothingIsOverwritten) {
  Put(dir_.Append("a.jpg"), "old");
  FilePath written;
  ASSERT_TRUE(WriteNewFileInFolder(dir_, "a.jpg", "first", &written));
  EXPECT_EQ(dir_.Append("a(1).jpg"), written);
  ASSERT_TRUE(WriteNewFileInFolder(dir_, "a.jpg", "second", &written));
  EXPECT_EQ(dir_.Append("a(2).jpg"), written);
  EXPECT_EQ("old", Get(dir_.Append("a.jpg")));
  EXPECT_EQ("first", Get(dir_.Append("a(1).jpg")));
  EXPECT_EQ("second", Get(dir_.Append("a(2).jpg")));

  // A folder of the name counts as taken too.
  ASSERT_TRUE(file_util::CreateDirectory(dir_.Append("photo")));
  ASSERT_TRUE(WriteNewFileInFolder(dir_, "photo", "p", &written));
  EXPECT_EQ(dir_.Append("photo(1)"), written);
  // An empty file is written too.
  ASSERT_TRUE(WriteNewFileInFolder(dir_, "empty", "", &written));
  EXPECT_EQ("", Get(written));
}

TEST_F(ExportFileTest, LinksInTheFolderAreNeverFollowed) {
  FilePath outside = dir_.Append("outside");
  ASSERT_TRUE(file_util::CreateDirectory(outside));
  FilePath folder = dir_.Append("folder");
  ASSERT_TRUE(file_util::CreateDirectory(folder));
  Put(outside.Append("victim"), "keep me");
  ASSERT_EQ(0, ::symlink(outside.Append("victim").value().c_str(),
                         folder.Append("a.jpg").value().c_str()));
  ASSERT_EQ(0, ::symlink(outside.Append("missing").value().c_str(),
                         folder.Append("b.jpg").value().c_str()));

  FilePath written;
  ASSERT_TRUE(WriteNewFileInFolder(folder, "a.jpg", "new", &written));
  EXPECT_EQ(folder.Append("a(1).jpg"), written);
  ASSERT_TRUE(WriteNewFileInFolder(folder, "b.jpg", "new", &written));
  EXPECT_EQ(folder.Append("b(1).jpg"), written);
  EXPECT_EQ("keep me", Get(outside.Append("victim")));
  EXPECT_FALSE(file_util::PathExists(outside.Append("missing")));
}

TEST_F(ExportFileTest, LongNamesAreWrittenShortened) {
  const std::string name = std::string(300, 'n') + ".jpg";
  FilePath written;
  ASSERT_TRUE(WriteNewFileInFolder(dir_, name, "first", &written));
  EXPECT_EQ(dir_.Append(std::string(251, 'n') + ".jpg"), written);
  ASSERT_TRUE(WriteNewFileInFolder(dir_, name, "second", &written));
  EXPECT_EQ(dir_.Append(std::string(248, 'n') + "(1).jpg"), written);
  EXPECT_EQ("second", Get(written));
}

TEST_F(ExportFileTest, NamesThatAreNotOneComponentAreRefused) {
  FilePath written;
  for (const std::string& name :
       {std::string(""), std::string("."), std::string(".."), std::string("../x"),
        std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(WriteNewFileInFolder(dir_, name, "x", &written)) << name;
  }
  EXPECT_TRUE(file_util::IsDirectoryEmpty(dir_));
}

TEST_F(ExportFileTest, AllNumberedNamesTakenFails) {
  Put(dir_.Append("x.jpg"), "0");
  for (int i = 1; i <= kMaxClashNumber; ++i) Put(dir_.Append(NumberedName("x.jpg", i)), "0");
  FilePath written;
  EXPECT_FALSE(WriteNewFileInFolder(dir_, "x.jpg", "new", &written));
  EXPECT_EQ("0", Get(dir_.Append("x(999).jpg")));
}

TEST_F(ExportFileTest, WriteFailuresLeaveNoPartialFile) {
  FilePath written;
  EXPECT_FALSE(WriteNewFileInFolder(dir_.Append("no such folder"), "a.jpg", "x", &written));
  EXPECT_FALSE(WriteChosenFile(dir_.Append("no such folder").Append("a.jpg"), "x"));

  // A write cut short (here by a file size limit): the partial file is
  // removed, in a folder export and in a one-file export.
  const std::string big(100, 'b');
  bool folder_ok = true;
  bool file_ok = true;
  ASSERT_TRUE(WithFilesCutAt10Bytes([&] {
    folder_ok = WriteNewFileInFolder(dir_, "big.jpg", big, &written);
    file_ok = WriteChosenFile(dir_.Append("chosen.jpg"), big);
  }));
  EXPECT_FALSE(folder_ok);
  EXPECT_FALSE(file_ok);
  EXPECT_TRUE(file_util::IsDirectoryEmpty(dir_));
}

// Runs |write| in a child process whose files may grow to 10 bytes only,
// with the signal for a larger file at its default: the child dies in the
// middle of its write, as a program killed there would. Answers the
// child's wait status.
int WaitStatusOfWriterKilledMidFile(const std::function<void()>& write) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    struct rlimit limited;
    ::getrlimit(RLIMIT_FSIZE, &limited);
    limited.rlim_cur = 10;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    write();
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

TEST_F(ExportFileTest, AFullDiskKeepsTheFileTheChosenOneWouldReplace) {
  FilePath file = dir_.Append("chosen.jpg");
  Put(file, "the photo there before");
  bool ok = true;
  ASSERT_TRUE(WithFilesCutAt10Bytes([&] { ok = WriteChosenFile(file, std::string(100, 'b')); }));
  EXPECT_FALSE(ok);
  EXPECT_EQ("the photo there before", Get(file));
  file_util::FileEnumerator entries(
      dir_, false, file_util::FileEnumerator::FILES | file_util::FileEnumerator::DIRECTORIES);
  EXPECT_EQ(file, entries.Next());
  EXPECT_EQ(FilePath(), entries.Next());
}

TEST_F(ExportFileTest, AWriterKilledMidFileLeavesNoPartUnderTheFinalName) {
  const std::string big(100, 'b');
  // Into a folder: the name is not taken by a part.
  int status =
      WaitStatusOfWriterKilledMidFile([&] { WriteNewFileInFolder(dir_, "a.jpg", big, nullptr); });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
  EXPECT_FALSE(file_util::PathExists(dir_.Append("a.jpg")));
  FilePath written;
  ASSERT_TRUE(WriteNewFileInFolder(dir_, "a.jpg", "whole", &written));
  EXPECT_EQ(dir_.Append("a.jpg"), written);

  // Over a chosen file: what it held stays until the new bytes are whole.
  FilePath chosen = dir_.Append("chosen.jpg");
  Put(chosen, "the photo there before");
  status = WaitStatusOfWriterKilledMidFile([&] { WriteChosenFile(chosen, big); });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
  EXPECT_EQ("the photo there before", Get(chosen));
}

TEST_F(ExportFileTest, TheChosenFileIsCreatedOrEmptied) {
  FilePath file = dir_.Append("chosen.jpg");
  ASSERT_TRUE(WriteChosenFile(file, "short"));
  EXPECT_EQ("short", Get(file));
  Put(file, std::string(1000, 'L'));
  ASSERT_TRUE(WriteChosenFile(file, "tiny"));
  EXPECT_EQ("tiny", Get(file));
}

}  // namespace
