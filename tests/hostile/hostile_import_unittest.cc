// Files a user may pick that are no photos of the kind they claim: the
// import ends at once with a clear error, or succeeds with both copies made
// from the photo itself.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/image/image_codec.h"
#include "core/transfer/photo_import_job.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using image_test::TiffBuilder;

const UniqueID kAlbum(2001, 77);

// The size of JPEG |bytes|, or (-1, -1).
std::pair<int, int> JpegSize(const std::string& bytes) {
  QImage image;
  int32 width = -1;
  int32 height = -1;
  if (!image_codec::DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               image_codec::DecodeSizeHint(), &image, &width, &height)) {
    return {-1, -1};
  }
  return {width, height};
}

class HostileImportTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "旅行", false, UniqueID(5, 5));
  }

  void WaitForEvents(Heard::Kind kind, int count) {
    RunUntil([this, kind, count]() { return recorder_.Count(kind) >= count; });
  }
};

// The thumbnail tags point at bytes that are no picture: small ones used to
// become the thumbnail (and no display copy was made), large ones made no
// copies at all; either way the import reported success.
TEST_F(HostileImportTest, EmbeddedThumbnailThatIsNoPictureGivesWayToThePhoto) {
  const size_t garbage_sizes[] = {2000, 62000};
  std::vector<FilePath> files;
  for (size_t size : garbage_sizes) {
    TiffBuilder t(false);
    int ifd0 = t.AddIfd();
    int ifd1 = t.AddIfd();
    t.SetNext(ifd0, ifd1);
    t.AddShorts(ifd0, 274, {1});
    t.AddBlobOffset(ifd1, 513, t.AddBlob(std::string(size, 'g')));
    t.AddLongs(ifd1, 514, {static_cast<uint32_t>(size)});
    const std::string jpeg =
        image_test::InsertApp1(image_test::MakeJpeg(800, 600), image_test::ExifPayload(t.Build()));
    files.push_back(WriteFile("garbage" + std::to_string(size) + ".jpg", jpeg));
  }
  importer()->Pause();
  Append(kAlbum, files);
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  EXPECT_EQ(0, recorder_.Count(Heard::IMPORT_ERROR));
  ASSERT_EQ(2, recorder_.Count(Heard::PHOTO_IMPORTED));
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(garbage_sizes[i]);
    EXPECT_EQ(std::make_pair(200, 130), JpegSize(cache_.Thumbnail(ImportedId(i))));
    EXPECT_EQ(std::make_pair(800, 600), JpegSize(cache_.Display(ImportedId(i))));
  }
}

// A FIFO named like a photo used to block the import for ever in open().
TEST_F(HostileImportTest, FifoNamedLikeAPhotoFailsAtOnce) {
  const FilePath fifo = files_dir_.Append("x.jpg");
  ASSERT_EQ(0, mkfifo(fifo.value().c_str(), 0600));
  // Should a reader wait on the FIFO all the same, this lets it go at the end.
  struct Release {
    ~Release() {
      int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
    std::string path;
  } release{fifo.value()};
  const FilePath good = WriteFile("good.jpg", image_test::MakeJpeg(320, 240));
  importer()->Pause();
  Append(kAlbum, {fifo, good});
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  std::vector<Heard> errors = recorder_.Of(Heard::IMPORT_ERROR);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(fifo, errors[0].file);
  EXPECT_EQ(error_code::NOT_REGULAR_FILE, errors[0].value);
  EXPECT_EQ(1, recorder_.Count(Heard::PHOTO_IMPORTED));
}

}  // namespace
}  // namespace upload_test
