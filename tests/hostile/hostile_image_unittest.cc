// Crafted files against the image pipeline: each must cost time and memory
// in proportion to its bytes, fail when its data cannot be what its header
// says, and never hand out a copy that is not a sane picture.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "base/file_util.h"
#include "core/ExifParser.h"
#include "core/ExifReader.h"
#include "core/ImageCodec.h"
#include "core/ImageCopies.h"
#include "core/PhotoFileInfo.h"
#include "core/PhotoImportJob.h"
#include "core/UploadData.h"
#include "tests/hostile/hostile_images.h"
#include "tests/hostile/limited_child.h"
#include "tests/image/test_images.h"

namespace {

using hostile_test::RunLimited;
using image_test::TiffBuilder;

const int64_t kMiB = 1024 * 1024;

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Decodes |jpeg| row by row, keeping nothing; true when every row came.
class CountingConsumer : public image_codec::JpegRowConsumer {
 public:
  void NeedSize(int32, int32, int32* need_width, int32* need_height) override {
    *need_width = 1;
    *need_height = 1;
  }
  bool Begin(int32, int32) override { return true; }
  bool Row(const uint32*) override { return true; }
};

bool DecodesWhole(const std::string& jpeg) {
  CountingConsumer consumer;
  return image_codec::DecodeJpegRows(Bytes(jpeg), jpeg.size(), &consumer);
}

// --- EXIF -------------------------------------------------------------------

TEST(HostileExifTest, FanOutBlockCostsLinearTimeAndMemory) {
  // 15 KB and the largest block an APP1 segment holds. Following every
  // offset and copying every value would take gigabytes.
  for (size_t size : {size_t(15000), size_t(65000)}) {
    SCOPED_TRACE(size);
    const std::string tiff = hostile_test::ExifFanOutBlock(size);
    const std::string jpeg =
        image_test::InsertApp1(image_test::MakeJpeg(64, 48), image_test::ExifPayload(tiff));
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          Exif::ExifParser parser(tiff.size(), Bytes(tiff));
          if (!parser.Parse()) return 1;
          PhotoFileInfo info;
          if (!ReadPhotoFileInfo(Bytes(jpeg), jpeg.size(), &info)) return 2;
          return info.width == 64 ? 0 : 3;
        },
        20);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_LT(outcome.peak_growth, 32 * kMiB) << outcome.Describe();
  }
}

TEST(HostileExifTest, ParserKeepsToItsCaps) {
  const std::string tiff = hostile_test::ExifFanOutBlock(65000);
  Exif::ExifParser parser(tiff.size(), Bytes(tiff));
  ASSERT_TRUE(parser.Parse());
  int ifds = 0;
  size_t entries = 0;
  size_t value_bytes = 0;
  std::vector<const Exif::ExifIfd*> pending = {parser.entries()};
  while (!pending.empty()) {
    const Exif::ExifIfd* ifd = pending.back();
    pending.pop_back();
    for (; ifd; ifd = ifd->next) {
      ++ifds;
      entries += ifd->entries.size();
      for (const Exif::ExifEntry* e : ifd->entries) {
        value_bytes += e->data.size();
        for (const Exif::ExifIfd* sub : e->ifds) {
          EXPECT_TRUE(sub);  // only IFDs that were read are listed
          pending.push_back(sub);
        }
      }
    }
  }
  EXPECT_LE(ifds, Exif::ExifParser::kMaxIfds);
  EXPECT_LE(entries, static_cast<size_t>(Exif::ExifParser::kMaxEntries));
  EXPECT_LE(value_bytes, tiff.size());
}

// Values whose arithmetic has no answer leave their fields unset.
TEST(HostileExifTest, ZeroDenominatorsAndOrientationsOutOfRange) {
  struct Case {
    const char* name;
    uint32_t denominator;
    uint16_t orientation;
    bool values;        // f-number, focal length and position are set
    uint32_t expected;  // orientation kept
  } cases[] = {
      {"sound", 10, 6, true, 6},
      {"zero denominators", 0, 8, false, 8},
      {"orientation 0", 10, 0, true, 1},
      {"orientation 9", 10, 9, true, 1},
      {"orientation 65535", 10, 65535, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffBuilder t(false);
    int ifd0 = t.AddIfd();
    int exif = t.AddIfd();
    int gps = t.AddIfd();
    t.AddShorts(ifd0, Exif::EXIF_TAG_ORIENTATION, {c.orientation});
    t.AddSubIfd(ifd0, Exif::EXIF_TAG_EXIF_IFD, exif);
    t.AddSubIfd(ifd0, Exif::EXIF_TAG_GPS_IFD, gps);
    t.AddRationals(exif, Exif::EXIF_TAG_FNUMBER, {{28, c.denominator}});
    t.AddRationals(exif, Exif::EXIF_TAG_FOCAL_LENGTH, {{500, c.denominator}});
    t.AddAscii(gps, Exif::EXIF_TAG_GPS_LATITUDE_REF, std::string("N\0", 2));
    t.AddRationals(gps, Exif::EXIF_TAG_GPS_LATITUDE, {{40, 1}, {30, c.denominator}, {0, 1}});
    t.AddAscii(gps, Exif::EXIF_TAG_GPS_LONGITUDE_REF, std::string("E\0", 2));
    t.AddRationals(gps, Exif::EXIF_TAG_GPS_LONGITUDE, {{116, c.denominator}});
    const std::string tiff = t.Build();
    Exif::ExifParser parser(tiff.size(), Bytes(tiff));
    ASSERT_TRUE(parser.Parse());
    PhotoFileInfo info;
    info.photo = new Protobuf::Photo;
    FillPhotoFromExif(&info, parser.entries());
    EXPECT_EQ(c.expected, info.photo->orientation());
    EXPECT_EQ(c.values, info.photo->has_fnumber());
    EXPECT_EQ(c.values, info.photo->has_focallength());
    EXPECT_EQ(c.values, info.photo->has_latitude());
    EXPECT_EQ(c.values, info.photo->has_longitude());
    if (c.values) {
      EXPECT_FLOAT_EQ(2.8f, info.photo->fnumber());
      EXPECT_NEAR(40.05, info.photo->latitude(), 1e-9);  // 40 + (30/10)/60
    }
  }
}

// With two EXIF segments the values and the thumbnail come from one.
TEST(HostileExifTest, TwoExifSegmentsGiveValuesAndThumbnailOfTheFirst) {
  const std::string thumbnail = image_test::MakeJpeg(160, 120);
  auto block = [&](uint16_t orientation, bool with_thumbnail) {
    TiffBuilder t(true);
    int ifd0 = t.AddIfd();
    t.AddShorts(ifd0, Exif::EXIF_TAG_ORIENTATION, {orientation});
    if (with_thumbnail) {
      int ifd1 = t.AddIfd();
      t.SetNext(ifd0, ifd1);
      t.AddBlobOffset(ifd1, Exif::EXIF_TAG_THUMBNAIL_OFFSET, t.AddBlob(thumbnail));
      t.AddLongs(ifd1, Exif::EXIF_TAG_THUMBNAIL_LENGTH, {static_cast<uint32_t>(thumbnail.size())});
    }
    return image_test::ExifPayload(t.Build());
  };
  struct Case {
    bool first_thumbnail, second_thumbnail;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_thumbnail << c.second_thumbnail);
    // InsertApp1 puts its segment first: the second one goes in first.
    std::string jpeg = image_test::MakeJpeg(640, 480);
    jpeg = image_test::InsertApp1(jpeg, block(3, c.second_thumbnail));
    jpeg = image_test::InsertApp1(jpeg, block(6, c.first_thumbnail));
    PhotoFileInfo info;
    ASSERT_TRUE(ReadPhotoFileInfo(Bytes(jpeg), jpeg.size(), &info));
    EXPECT_EQ(6u, info.photo->orientation());
    EXPECT_EQ(c.first_thumbnail ? thumbnail : std::string(), info.thumbnail);
  }
}

// --- PNG ----------------------------------------------------------------------

// Complete streams pass, interlaced ones of every awkward size too.
TEST(HostilePngTest, CompleteStreamsPassTheCheck) {
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {17, 9}, {2, 64}, {640, 3}};
  for (bool interlaced : {false, true}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << size.first << "x" << size.second << " "
                                      << interlaced);
      const std::string png =
          hostile_test::MakeZeroPng(size.first, size.second, size.second, interlaced);
      int32 width = 0;
      int32 height = 0;
      EXPECT_TRUE(image_codec::CheckPngComplete(Bytes(png), png.size(), &width, &height));
      EXPECT_EQ(size.first, width);
      EXPECT_EQ(size.second, height);
      QImage bitmap;
      EXPECT_TRUE(image_codec::DecodePng(Bytes(png), png.size(), &bitmap));
    }
  }
}

// The deflate stream is complete, the rows are not: libpng only warns.
TEST(HostilePngTest, ImageDataShortOfItsRowsFailsBeforeTheBitmap) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    const std::string png = hostile_test::MakeZeroPng(8000, 8000, 16, interlaced);
    EXPECT_FALSE(image_codec::CheckPngComplete(Bytes(png), png.size(), nullptr, nullptr));
    Exif::PngExif reader;
    EXPECT_FALSE(reader.Read(Bytes(png), png.size(), false));
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          QImage bitmap;
          return image_codec::DecodePng(Bytes(png), png.size(), &bitmap) ? 1 : 0;
        },
        20);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_LT(outcome.peak_growth, 16 * kMiB) << outcome.Describe();
  }
}

// A few KB inside the pixel limit: decoding and both copies hold one bitmap.
TEST(HostilePngTest, BombPeaksAtOneBitmap) {
  const int side = 8192;
  const int64_t bitmap = int64_t(side) * side * 4;
  const std::string png = hostile_test::MakeZeroPng(side, side, side);
  ASSERT_LT(png.size(), 100000u);
  hostile_test::ChildOutcome outcome = RunLimited(
      [&] {
        scoped_refptr<UploadData> data = new UploadData;
        data->m_original = new base::RefCountedString(png);
        CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
        return data->m_thumbnail && data->m_display ? 0 : 1;
      },
      60);
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(0, outcome.exit_code);
#if !defined(BRINDLE_SANITIZER_BUILD)
  // A sanitizer's allocator multiplies the peak: the figure means something
  // only without one.
  EXPECT_LT(outcome.peak_growth, bitmap * 3 / 2) << outcome.Describe();
#else
  (void)bitmap;
#endif
}

// --- JPEG -----------------------------------------------------------------------

TEST(HostileJpegTest, ProgressiveFileWithThousandsOfScansIsRefused) {
  const std::string jpeg = image_test::MakeGrayJpeg(256, 256, true);
  ASSERT_TRUE(DecodesWhole(jpeg));
  const std::string scans = hostile_test::RepeatLastScan(jpeg, 1000);
  hostile_test::ChildOutcome outcome =
      RunLimited([&] { return DecodesWhole(scans) ? 1 : 0; }, 30);
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(0, outcome.exit_code) << "decoded in full";
}

// A header that claims far more pixels than its data can hold fails before
// the bitmap or the coefficient buffers are allocated.
TEST(HostileJpegTest, DataTooShortForItsSizeFailsBeforeAllocation) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive);
    const std::string jpeg =
        hostile_test::WithFrameSize(image_test::MakeGrayJpeg(64, 64, progressive), 8000, 8000);
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          QImage bitmap;
          int32 width = 0;
          int32 height = 0;
          return image_codec::DecodeJpeg(Bytes(jpeg), jpeg.size(), image_codec::DecodeSizeHint(),
                                         &bitmap, &width, &height)
                     ? 1
                     : 0;
        },
        20);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_LT(outcome.peak_growth, 16 * kMiB) << outcome.Describe();
  }
}

TEST(HostileJpegTest, DataEndingInsideTheImageFails) {
  const std::string baseline = image_test::MakeJpeg(1024, 768);
  const std::string progressive = image_test::MakeGrayJpeg(1024, 768, true);
  struct Case {
    const char* name;
    std::string jpeg;
    bool decodes;
  } cases[] = {
      {"whole", baseline, true},
      {"no end marker", baseline.substr(0, baseline.size() - 2), true},
      {"progressive without end marker", progressive.substr(0, progressive.size() - 2), true},
      {"cut in half", baseline.substr(0, baseline.size() / 2), false},
      {"progressive cut inside its first scan", progressive.substr(0, 2000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.decodes, DecodesWhole(c.jpeg));
  }
}

// --- Copies -----------------------------------------------------------------------

TEST(HostileCopiesTest, SmallImageKeepsItsOwnBytesOnlyWhenTheyAreFew) {
  const std::string plain = image_test::MakeJpeg(160, 120);
  const std::string padded = hostile_test::PadWithComments(plain, 4 * kMiB);
  for (const std::string* source : {&plain, &padded}) {
    const bool own = source == &plain;
    SCOPED_TRACE(own ? "plain" : "padded");
    scoped_refptr<UploadData> data = new UploadData;
    data->m_original = new base::RefCountedString(*source);
    CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
    ASSERT_TRUE(data->m_thumbnail);
    ASSERT_TRUE(data->m_display);
    EXPECT_EQ(own, data->m_thumbnail.get() == data->m_original.get());
    EXPECT_EQ(own, data->m_display.get() == data->m_original.get());
    for (const auto& copy : {data->m_thumbnail, data->m_display}) {
      EXPECT_LT(copy->size(), 64u * 1024);
      QImage bitmap;
      int32 width = 0;
      int32 height = 0;
      ASSERT_TRUE(image_codec::DecodeJpeg(copy->front(), copy->size(),
                                          image_codec::DecodeSizeHint(), &bitmap, &width, &height));
      EXPECT_EQ(160, width);
      EXPECT_EQ(120, height);
    }
  }
}

TEST(HostileCopiesTest, EmbeddedThumbnailMustBeASanePicture) {
  const std::string jpeg_160 = image_test::MakeJpeg(160, 120);
  struct Case {
    const char* name;
    std::string bytes;
    int photo_width, photo_height;
    bool usable;
  } cases[] = {
      {"camera thumbnail", jpeg_160, 4000, 3000, true},
      {"portrait photo", jpeg_160, 3000, 4000, true},
      {"garbage", std::string(4000, 'g'), 4000, 3000, false},
      {"cut JPEG", jpeg_160.substr(0, jpeg_160.size() / 2), 4000, 3000, false},
      {"larger than the photo", image_test::MakeJpeg(640, 480), 320, 240, false},
      {"a sliver", image_test::MakeJpeg(160, 4), 4000, 3000, false},
      {"a tiny photo's own size", image_test::MakeJpeg(8, 8), 8, 8, true},
      {"no photo size", jpeg_160, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.usable, IsUsableEmbeddedThumbnail(c.bytes, c.photo_width, c.photo_height));
  }
}

// --- Files ------------------------------------------------------------------------

TEST(HostileFileTest, OnlyRegularFilesAreRead) {
  char dir_name[] = "/tmp/hostile_files_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir_name));
  const FilePath dir(dir_name);
  const std::string jpeg = image_test::MakeJpeg(32, 32);
  const FilePath regular = dir.Append("photo.jpg");
  ASSERT_EQ(static_cast<int>(jpeg.size()),
            file_util::WriteFile(regular, jpeg.data(), static_cast<int>(jpeg.size())));
  const FilePath fifo = dir.Append("x.jpg");
  ASSERT_EQ(0, mkfifo(fifo.value().c_str(), 0600));
  const FilePath to_fifo = dir.Append("link-to-fifo.jpg");
  ASSERT_EQ(0, symlink(fifo.value().c_str(), to_fifo.value().c_str()));
  const FilePath to_regular = dir.Append("link.jpg");
  ASSERT_EQ(0, symlink(regular.value().c_str(), to_regular.value().c_str()));
  struct Case {
    FilePath path;
    bool read;
  } cases[] = {
      {regular, true}, {to_regular, true}, {fifo, false},
      {to_fifo, false}, {dir, false},      {FilePath("/dev/zero"), false},
  };
  // In a child: a read that waits (a FIFO without a writer) would never
  // end; the alarm only turns such a hang into a failure.
  hostile_test::ChildOutcome outcome = RunLimited(
      [&] {
        alarm(120);
        int wrong = 0;
        for (const Case& c : cases) {
          std::string contents;
          const bool read = Brindle::ReadWholeFile(c.path, &contents);
          if (read != c.read || (read && contents != jpeg)) ++wrong;
        }
        return wrong;
      },
      20);
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(0, outcome.exit_code) << "cases read wrongly";
  file_util::Delete(dir, true);
}

}  // namespace
