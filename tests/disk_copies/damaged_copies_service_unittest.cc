// Copies damaged on disk since an earlier run, through the signed-in data
// layer and the loopback fake service: the photo view's display copy and
// an export's original are fetched again from the service and come whole,
// and an export never writes bytes that are not the photo.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cache/file_repository.h"
#include "core/transfer/photo_exporter.h"
#include "tests/export/export_world_test.h"

namespace library_test {
namespace {

class DamagedCopiesServiceTest : public ExportWorldTest {
 protected:
  // A copy an earlier run left in the file repository.
  void LeaveCopy(char kind, int64 n, const std::string& bytes) {
    const FilePath path =
        DataManagerContext::GetCacheFolder().Append(cache::FileRepository::GetFileId(Id(n), kind));
    std::ofstream out(path.value(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
};

// The photo view asks for a display copy cut short on disk: it is fetched
// again and comes whole, instead of "照片加载失败" for good.
TEST_F(DamagedCopiesServiceTest, ADamagedDisplayCopyIsFetchedAgain) {
  const fake::FakePhoto photo = AddPhoto(11, image_test::MakeJpeg(640, 480), true);
  LeaveCopy('D', 11, photo.display.substr(0, photo.display.size() / 2));

  DataRecorder::Log log;
  provider()->GetPhotoDisplay(Id(11), RecordInto(&log), 0);
  RunUntil([&] { return !log.runs.empty(); });
  ASSERT_TRUE(std::get<1>(log.runs[0]));
  EXPECT_TRUE(std::get<1>(log.runs[0])->data() == photo.display);
  EXPECT_EQ(1u, Requests("photo/dispay/", 11));
}

// Exports of photos whose cached original is damaged (cut short, filled
// with garbage, with or without a digest in the record) write the
// service's original, byte for byte, once.
TEST_F(DamagedCopiesServiceTest, AnExportOfADamagedCachedOriginalWritesThePhoto) {
  struct Case {
    const char* what;
    bool digest;
    bool cut;  // else garbage (only a digest tells garbage from a RAW file)
  } cases[] = {
      {"cut short, digest", true, true},
      {"garbage, digest", true, false},
      {"cut short, no digest", false, true},
  };
  std::vector<fake::FakePhoto> photos;
  std::vector<int64> ids;
  int64 n = 20;
  for (const Case& c : cases) {
    ++n;
    photos.push_back(AddPhoto(n, image_test::MakeJpeg(400 + static_cast<int>(n), 300), c.digest));
    const std::string& original = photos.back().original;
    LeaveCopy(
        'O', n,
        c.cut ? original.substr(0, original.size() / 3) : std::string(original.size(), '\x5a'));
    ids.push_back(n);
  }
  Brindle::PhotoExporter::GetInstance()->ExportPhotosToFolder(IdList(ids), out_);
  RunUntil([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED) == 3; });
  for (size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(Exported(photos[i]));
    EXPECT_EQ(1u, Requests("photo/oringal/", ids[i]));
  }
}

// The service's bytes are not the photo its record describes: they are
// asked for again after the pauses, and in the end the photo fails as not
// fetched; nothing is written.
TEST_F(DamagedCopiesServiceTest, AnExportNeverWritesBytesThatAreNotThePhoto) {
  fake::FakePhoto photo = AddPhoto(31, image_test::MakeJpeg(320, 240), false);
  scoped_refptr<Protobuf::Photo> record(new Protobuf::Photo);
  record->set_id(photo.id);
  record->set_md5(Md5Of("another photo"));
  cache()->UpdatePhoto(record);
  Settle();

  Brindle::PhotoExporter::GetInstance()->ExportPhotosToFolder(IdList({31}), out_);
  RunUntilWithRetries([&] { return hub_.ExportCount(Brindle::EXPORT_FAILED) == 1; });
  EXPECT_EQ(static_cast<size_t>(Brindle::PhotoExportJob::kMaxFetchRetries + 1),
            Requests("photo/oringal/", 31));
  std::vector<int64> pauses = retry_clock_->requested_delays();
  ASSERT_EQ(static_cast<size_t>(Brindle::PhotoExportJob::kMaxFetchRetries), pauses.size());
  EXPECT_TRUE(file_util::IsDirectoryEmpty(out_));
}

}  // namespace
}  // namespace library_test
