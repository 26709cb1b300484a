// An import of a folder holding every odd kind of file: each file that is
// not imported is in the report with its own reason, in order, and none is
// left out.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/transfer/photo_import_job.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

const UniqueID kAlbum(3001, 77);

class ImportReportTest : public UploadTest {
 protected:
  // The base fixture is set up first because the cache filled here belongs to it.
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "旅行", false, UniqueID(5, 5));
  }
  // symlink does not look at its target, so this makes links to nothing and links in a loop as
  // readily as good ones. A link that cannot be made fails the test, but the path is still
  // returned.
  FilePath Link(const std::string& name, const FilePath& target) {
    const FilePath path = files_dir_.Append(name);
    EXPECT_EQ(0, symlink(target.value().c_str(), path.value().c_str()));
    return path;
  }
};

TEST_F(ImportReportTest, EveryRefusedFileIsReportedWithItsReason) {
  struct Entry {
    FilePath path;
    int32 reason;  // 0: imported
  };
  std::vector<Entry> entries;
  entries.push_back({WriteFile("good.jpg", image_test::MakeJpeg(320, 240)), 0});
  entries.push_back({files_dir_.Append("vanished.jpg"), error_code::FILE_NOT_FOUND});
  entries.push_back(
      {Link("dangling.jpg", files_dir_.Append("nowhere.jpg")), error_code::FILE_NOT_FOUND});
  entries.push_back({files_dir_.Append("no folder").Append("x.jpg"), error_code::FILE_NOT_FOUND});
  // A plain file stands where a folder is needed, so the lookup fails with ENOTDIR rather than
  // ENOENT; the report gives both as not found.
  entries.push_back({WriteFile("a file", "x").Append("x.jpg"), error_code::FILE_NOT_FOUND});
  entries.push_back({WriteFile("empty.jpg", std::string()), error_code::FILE_EMPTY});
  const FilePath fifo = files_dir_.Append("fifo.jpg");
  // Opening a FIFO to read normally blocks until a writer comes, and none does here, so an import
  // that simply opened it would never complete.
  ASSERT_EQ(0, mkfifo(fifo.value().c_str(), 0600));
  entries.push_back({fifo, error_code::NOT_REGULAR_FILE});
  // Each link names the other, so resolving either gives ELOOP. Only loop-a.jpg is imported;
  // loop-b.jpg just closes the loop.
  Link("loop-b.jpg", files_dir_.Append("loop-a.jpg"));
  entries.push_back(
      {Link("loop-a.jpg", files_dir_.Append("loop-b.jpg")), error_code::NOT_REGULAR_FILE});
  const FilePath folder = files_dir_.Append("folder.jpg");
  ASSERT_TRUE(file_util::CreateDirectory(folder));
  entries.push_back({folder, error_code::NOT_REGULAR_FILE});
  // A device holds no bytes either, yet the reason expected is its kind, not FILE_EMPTY.
  entries.push_back({FilePath("/dev/null"), error_code::NOT_REGULAR_FILE});
  // Past the size cap without writing 50 MiB: a sparse file.
  const FilePath huge = WriteFile("huge.jpg", "x");
  // One byte past the cap is the smallest size over it. An "x" followed by zeros is no picture, so
  // the reason expected also shows that size is judged before type.
  ASSERT_EQ(0, truncate(huge.value().c_str(), Brindle::kMaxImportFileSize + 1));
  entries.push_back({huge, error_code::FILE_TOO_LARGE});
  entries.push_back({WriteFile("text.jpg", std::string(500, 't')), error_code::UNSUPPORTED_TYPE});
  // The first 40 bytes still begin as a JPEG does, which makes this a damaged picture and not an
  // unsupported type like text.jpg.
  entries.push_back({WriteFile("damaged.jpg", image_test::MakeJpeg(320, 240).substr(0, 40)),
                     error_code::FILE_DAMAGED});
  entries.push_back({WriteFile("cut.png", image_test::MakePng(320, 240).substr(0, 400)),
                     error_code::FILE_DAMAGED});
  entries.push_back({WriteFile("cut.jpg", image_test::MakeJpeg(2000, 1500).substr(0, 9000)),
                     error_code::FILE_DAMAGED});
  if (geteuid() != 0) {
    // Unreadable (root reads everything, so only without root).
    const FilePath locked = WriteFile("locked.jpg", image_test::MakeJpeg(32, 24));
    ASSERT_EQ(0, chmod(locked.value().c_str(), 0));
    entries.push_back({locked, error_code::CANNOT_OPEN_FILE});
  }
  // A good file after all the refused ones shows that a refusal does not end the import.
  entries.push_back({WriteFile("good2.jpg", image_test::MakeJpeg(64, 48)), 0});

  std::vector<FilePath> files;
  std::vector<Entry> refused;
  for (const Entry& e : entries) {
    files.push_back(e.path);
    if (e.reason) refused.push_back(e);
  }
  importer()->Pause();
  Append(kAlbum, files);
  RunUntil([this]() { return recorder_.Count(Heard::IMPORT_COMPLETED) >= 1; });

  scoped_refptr<Brindle::ImportReport> report = recorder_.Of(Heard::IMPORT_COMPLETED)[0].report;
  ASSERT_TRUE(report);
  // One Append is one request, however many files it brings.
  EXPECT_EQ(1, report->m_requestCount);
  EXPECT_EQ(2, report->m_importedCount);
  EXPECT_EQ(static_cast<int32>(refused.size()), report->m_failedCount);
  // The loop below indexes the failures and the notices by the position in refused, so both sizes
  // must match before it starts.
  ASSERT_EQ(refused.size(), report->m_failures.size());
  const std::vector<Heard> notices = recorder_.Of(Heard::IMPORT_ERROR);
  ASSERT_EQ(refused.size(), notices.size());
  for (size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(refused[i].path.value());
    EXPECT_EQ(refused[i].path.ToWStringHack(), report->m_failures[i].first);
    EXPECT_EQ(refused[i].reason, report->m_failures[i].second);
    EXPECT_EQ(refused[i].path, notices[i].file);
    EXPECT_EQ(refused[i].reason, notices[i].value);
  }
  EXPECT_EQ(2, recorder_.Count(Heard::PHOTO_IMPORTED));
}

}  // namespace
}  // namespace upload_test
