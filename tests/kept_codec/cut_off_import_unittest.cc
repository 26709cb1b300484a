// Photos cut off (a copy interrupted, a card pulled out) imported, and a
// photo cut off on disk between its import and its upload: the import says
// the file is damaged, the upload's re-read ends, and neither takes the
// program down.

#include <string>
#include <vector>

#include "core/transfer/photo_import_job.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

const UniqueID kAlbum(4001, 77);

std::string Photo(const std::string& kind, int width, int height) {
  if (kind == "png") return image_test::MakePng(width, height);
  return image_test::MakePhotoJpeg(
      {.width = width, .height = height, .progressive = kind == "progressive"});
}

class CutOffImportTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "旅行", false, UniqueID(5, 5));
  }
};

TEST_F(CutOffImportTest, CutOffPhotosAreRefusedAsDamaged) {
  struct Entry {
    FilePath path;
    int32 reason;  // 0: imported
  };
  std::vector<Entry> entries;
  const std::pair<int, int> sizes[] = {{640, 480}, {1366, 1024}, {2400, 1600}};
  for (const std::string kind : {"jpg", "progressive", "png"}) {
    for (const auto& size : sizes) {
      const std::string whole = Photo(kind, size.first, size.second);
      const std::string name = kind + std::to_string(size.first);
      const std::string extension = kind == "png" ? ".png" : ".jpg";
      entries.push_back({WriteFile(name + "-half" + extension, whole.substr(0, whole.size() / 2)),
                         error_code::FILE_DAMAGED});
      entries.push_back({WriteFile(name + extension, whole), 0});
    }
  }
  std::vector<FilePath> files;
  for (const Entry& e : entries) files.push_back(e.path);
  importer()->Pause();
  Append(kAlbum, files);
  RunUntil([this]() { return recorder_.Count(Heard::IMPORT_COMPLETED) >= 1; });

  std::vector<Heard> errors = recorder_.Of(Heard::IMPORT_ERROR);
  size_t next = 0;
  for (const Entry& e : entries) {
    if (!e.reason) continue;
    SCOPED_TRACE(e.path.value());
    ASSERT_LT(next, errors.size());
    EXPECT_EQ(e.path, errors[next].file);
    EXPECT_EQ(e.reason, errors[next].value);
    ++next;
  }
  EXPECT_EQ(next, errors.size());
  EXPECT_EQ(static_cast<int>(entries.size() - next), recorder_.Count(Heard::PHOTO_IMPORTED));
}

// The file is cut off after its import: the loading for the upload reads
// it again, finds it changed and imports it anew, which fails half-way:
// the upload fails as the import of the file would, and the record stays
// the imported photo's.
TEST_F(CutOffImportTest, PhotoCutOffBeforeItsUploadIsReadAgainCleanly) {
  for (const std::string kind : {"png", "jpg"}) {
    SCOPED_TRACE(kind);
    const std::string whole = Photo(kind, 2400, 1600);
    const FilePath file = WriteFile("changed-" + kind, whole);
    const UniqueID photo = ImportPaused(kAlbum, file);
    Protobuf::Photo before;
    ASSERT_TRUE(cache_.HasPhoto(photo, &before));
    WriteFile("changed-" + kind, whole.substr(0, whole.size() / 2));
    const size_t errors = recorder_.Of(Heard::UPLOAD_ERROR).size();
    importer()->Continue();
    RunUntil([this, errors]() { return recorder_.Of(Heard::UPLOAD_ERROR).size() > errors; });
    EXPECT_EQ(photo, recorder_.Of(Heard::UPLOAD_ERROR).back().photo);
    EXPECT_EQ(error_code::FILE_DAMAGED, recorder_.Of(Heard::UPLOAD_ERROR).back().value);
    Protobuf::Photo after;
    ASSERT_TRUE(cache_.HasPhoto(photo, &after));
    EXPECT_EQ(before.md5(), after.md5());
  }
}

}  // namespace
}  // namespace upload_test
