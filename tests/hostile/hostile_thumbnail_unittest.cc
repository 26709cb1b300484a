// The thumbnail workers' decoding against crafted pictures: the same decode
// limits as the import, in a child process whose memory is measured.

#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "brindle/data/thumb_decode.h"
#include "core/ImageCodec.h"
#include "tests/hostile/hostile_images.h"
#include "tests/hostile/limited_child.h"
#include "tests/image/test_images.h"

namespace {

const int64_t kMiB = 1024 * 1024;

TEST(HostileThumbnailTest, CraftedPicturesKeepToTheDecodeLimits) {
  const int64_t max_bitmap = image_codec::GetDecodeLimits().max_bitmap_pixels;
  struct Case {
    const char* name;
    std::string bytes;
    bool decodes;
    int64_t peak;
  } cases[] = {
      {"PNG bomb over the pixel limit", hostile_test::MakeZeroPng(23170, 23170, 23170, false, 1),
       false, 16 * kMiB},
      {"PNG strip of 131 x 400000", hostile_test::MakeZeroPng(131, 400000, 400000, false, 1), true,
       48 * kMiB},
      {"JPEG header alone claiming 8000 x 8000",
       hostile_test::WithoutScanData(
           hostile_test::WithFrameSize(image_test::MakeGrayJpeg(16, 16, false, true), 8000, 8000),
           true),
       false, 16 * kMiB},
      {"hollow DNG", image_test::MakeDng(40, 40, 0, std::string(), 6000, 4000), false, 16 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const scoped_refptr<base::RefCountedString> bytes = new base::RefCountedString(c.bytes);
    hostile_test::ChildOutcome outcome = hostile_test::RunLimited(
        [&] {
          // A grid thumbnail, and an album cover that keeps the whole image.
          for (bool keep_image : {false, true}) {
            DecodedThumbnail decoded = DecodeThumbnail(bytes, 1, keep_image);
            if (decoded.thumbnail.isNull() == c.decodes) return 1;
            if (int64_t(decoded.image.width()) * decoded.image.height() > max_bitmap) return 2;
          }
          return DecodeImageData(bytes).isNull() == c.decodes ? 3 : 0;
        },
        120);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
    EXPECT_LT(outcome.peak_growth, c.peak) << outcome.Describe();
  }
}

}  // namespace
