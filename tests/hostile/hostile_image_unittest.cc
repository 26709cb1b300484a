// Crafted files against the image pipeline: each must cost time and memory
// in proportion to its bytes, fail when its data cannot be what its header
// says, and never hand out a copy that is not a sane picture.

#include <math.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "core/image/exif_parser.h"
#include "core/image/exif_reader.h"
#include "core/image/exif_text.h"
#include "core/image/image_codec.h"
#include "core/image/image_copies.h"
#include "core/image/photo_file_info.h"
#include "core/image/raw_decode.h"
#include "core/transfer/photo_import_job.h"
#include "core/transfer/upload_data.h"
#include "tests/hostile/hostile_images.h"
#include "tests/hostile/image_steps.h"
#include "tests/hostile/limited_child.h"
#include "tests/image/test_images.h"

namespace {

using hostile_test::Bytes;
using hostile_test::DngLayout;
using hostile_test::ImportCopies;
using hostile_test::JpegSize;
using hostile_test::MakeLayoutDng;
using hostile_test::MakeStripDng;
using hostile_test::RunLimited;
using hostile_test::ScopedDecodeLimits;
using image_test::TiffBuilder;

const int64_t kMiB = 1024 * 1024;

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

// Decodes row by row at the whole size or the smallest scale, keeping the
// decoded size only.
class SizeRecorder : public image_codec::JpegRowConsumer {
 public:
  explicit SizeRecorder(bool whole_size) : whole_size_(whole_size) {}
  void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) override {
    *need_width = whole_size_ ? width : 1;
    *need_height = whole_size_ ? height : 1;
  }
  bool Begin(int32 width, int32) override {
    decoded_width_ = width;
    return true;
  }
  bool Row(const uint32*) override { return true; }
  int32 decoded_width() const { return decoded_width_; }

 private:
  const bool whole_size_;
  int32 decoded_width_ = 0;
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
    EXPECT_LT(outcome.peak_growth, hostile_test::PeakAllowance(32 * kMiB)) << outcome.Describe();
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

// The photo FillPhotoFromExif makes of a block holding IFD0 with an Exif
// and a GPS IFD, whose entries |add| puts in.
scoped_refptr<Protobuf::Photo> PhotoFromEntries(
    const std::function<void(TiffBuilder*, int ifd0, int exif, int gps)>& add) {
  TiffBuilder t(false);
  const int ifd0 = t.AddIfd();
  const int exif = t.AddIfd();
  const int gps = t.AddIfd();
  t.AddSubIfd(ifd0, Exif::EXIF_TAG_EXIF_IFD, exif);
  t.AddSubIfd(ifd0, Exif::EXIF_TAG_GPS_IFD, gps);
  add(&t, ifd0, exif, gps);
  const std::string tiff = t.Build();
  Exif::ExifParser parser(tiff.size(), Bytes(tiff));
  PhotoFileInfo info;
  info.photo = new Protobuf::Photo;
  if (parser.Parse()) FillPhotoFromExif(&info, parser.entries());
  return info.photo;
}

// Values no camera can have taken are not kept: the panel would show them,
// and the service would be sent them.
TEST(HostileExifTest, ValuesOutOfTheirRangesAreNotKept) {
  using Photo = Protobuf::Photo;
  using Value = std::optional<double>;
  using Add = std::function<void(TiffBuilder*, int, int, int)>;
  auto latitude = [](const Photo& p) { return p.has_latitude() ? Value(p.latitude()) : Value(); };
  auto longitude = [](const Photo& p) {
    return p.has_longitude() ? Value(p.longitude()) : Value();
  };
  auto fnumber = [](const Photo& p) { return p.has_fnumber() ? Value(p.fnumber()) : Value(); };
  auto focal = [](const Photo& p) {
    return p.has_focallength() ? Value(p.focallength()) : Value();
  };
  auto focal35 = [](const Photo& p) {
    return p.has_focallengthin35mmfilm() ? Value(p.focallengthin35mmfilm()) : Value();
  };
  auto exposure = [](const Photo& p) {
    return p.has_exposuretime()
               ? Value(double(p.exposuretime().num()) / double(p.exposuretime().denum()))
               : Value();
  };
  auto bias = [](const Photo& p) {
    return p.has_exposurebiasvalue()
               ? Value(double(p.exposurebiasvalue().num()) / double(p.exposurebiasvalue().denum()))
               : Value();
  };
  auto iso = [](const Photo& p) {
    return p.has_isospeedratings() ? Value(p.isospeedratings()) : Value();
  };
  auto flash = [](const Photo& p) { return p.has_flash() ? Value(p.flash()) : Value(); };
  auto metering = [](const Photo& p) {
    return p.has_meteringmode() ? Value(p.meteringmode()) : Value();
  };
  auto balance = [](const Photo& p) {
    return p.has_whitebalance() ? Value(p.whitebalance()) : Value();
  };
  auto program = [](const Photo& p) {
    return p.has_exposureprogram() ? Value(p.exposureprogram()) : Value();
  };
  auto position = [](uint16_t ref_tag, const char* ref, uint16_t tag,
                     std::vector<std::pair<uint32_t, uint32_t>> value) -> Add {
    return [=](TiffBuilder* t, int, int, int gps) {
      t->AddAscii(gps, ref_tag, std::string(ref, strlen(ref) + 1));
      t->AddRationals(gps, tag, value);
    };
  };
  auto rational = [](uint16_t tag, uint32_t num, uint32_t den, uint16_t type = 5) -> Add {
    return [=](TiffBuilder* t, int, int exif, int) {
      t->AddRationals(exif, tag, {{num, den}}, type);
    };
  };
  auto shorts = [](uint16_t tag, uint16_t value) -> Add {
    return [=](TiffBuilder* t, int, int exif, int) { t->AddShorts(exif, tag, {value}); };
  };
  const uint32_t kMax = 0xFFFFFFFFu;
  const uint32_t kMinusOne = static_cast<uint32_t>(-1);
  const uint16_t kLat = Exif::EXIF_TAG_GPS_LATITUDE;
  const uint16_t kLatRef = Exif::EXIF_TAG_GPS_LATITUDE_REF;
  const uint16_t kLon = Exif::EXIF_TAG_GPS_LONGITUDE;
  const uint16_t kLonRef = Exif::EXIF_TAG_GPS_LONGITUDE_REF;
  struct Case {
    const char* name;
    Add add;
    std::function<Value(const Photo&)> field;
    Value expected;  // none: not kept
  } cases[] = {
      {"latitude of 4.4 billion degrees", position(kLatRef, "N", kLat, {{kMax, 1}}), latitude, {}},
      {"latitude past the pole", position(kLatRef, "N", kLat, {{90, 1}, {30, 1}}), latitude, {}},
      {"latitude at the pole", position(kLatRef, "S", kLat, {{90, 1}}), latitude, -90.0},
      {"latitude referred to 'X'", position(kLatRef, "X", kLat, {{40, 1}}), latitude, {}},
      {"latitude referred to 'n'", position(kLatRef, "n", kLat, {{40, 1}}), latitude, {}},
      {"latitude referred to 'E'", position(kLatRef, "E", kLat, {{40, 1}}), latitude, {}},
      {"latitude north", position(kLatRef, "N", kLat, {{40, 1}, {30, 1}}), latitude, 40.5},
      {"longitude past 180",
       position(kLonRef, "E", kLon, {{180, 1}, {0, 1}, {1, 1}}),
       longitude,
       {}},
      {"longitude of 4.4 billion", position(kLonRef, "W", kLon, {{kMax, 1}}), longitude, {}},
      {"longitude referred to 'Q'", position(kLonRef, "Q", kLon, {{116, 1}}), longitude, {}},
      {"longitude referred to 'N'", position(kLonRef, "N", kLon, {{116, 1}}), longitude, {}},
      {"longitude west", position(kLonRef, "W", kLon, {{116, 1}, {15, 1}}), longitude, -116.25},
      {"f-number of 2^32", rational(Exif::EXIF_TAG_FNUMBER, kMax, 1), fnumber, {}},
      {"f-number 0", rational(Exif::EXIF_TAG_FNUMBER, 0, 10), fnumber, {}},
      {"f-number 1.4", rational(Exif::EXIF_TAG_FNUMBER, 14, 10), fnumber, double(1.4f)},
      {"focal length of 2^32 mm", rational(Exif::EXIF_TAG_FOCAL_LENGTH, kMax, 1), focal, {}},
      {"focal length 0", rational(Exif::EXIF_TAG_FOCAL_LENGTH, 0, 1), focal, {}},
      {"focal length 600 mm", rational(Exif::EXIF_TAG_FOCAL_LENGTH, 600, 1), focal, 600.0},
      {"35 mm focal length of 65535", shorts(Exif::EXIF_TAG_FOCAL_LENGTH_35MM, 65535), focal35, {}},
      {"35 mm focal length unknown (0)", shorts(Exif::EXIF_TAG_FOCAL_LENGTH_35MM, 0), focal35, 0.0},
      {"exposure of 1/0 s", rational(Exif::EXIF_TAG_EXPOSURE_TIME, 1, 0), exposure, {}},
      {"exposure of 0 s", rational(Exif::EXIF_TAG_EXPOSURE_TIME, 0, 1), exposure, {}},
      {"exposure of 136 years", rational(Exif::EXIF_TAG_EXPOSURE_TIME, kMax, 1), exposure, {}},
      {"exposure of 1/8000 s", rational(Exif::EXIF_TAG_EXPOSURE_TIME, 1, 8000), exposure,
       1.0 / 8000},
      {"bias over 0", rational(Exif::EXIF_TAG_EXPOSURE_BIAS, 1, 0, 10), bias, {}},
      {"bias of 2^31 EV",
       rational(Exif::EXIF_TAG_EXPOSURE_BIAS, 0x80000000u, kMinusOne, 10),
       bias,
       {}},
      {"bias of -2/3 EV", rational(Exif::EXIF_TAG_EXPOSURE_BIAS, static_cast<uint32_t>(-2), 3, 10),
       bias, -2.0 / 3},
      {"ISO 0", shorts(Exif::EXIF_TAG_ISO_SPEED, 0), iso, {}},
      {"ISO 100", shorts(Exif::EXIF_TAG_ISO_SPEED, 100), iso, 100.0},
      {"flash 0xFFFF", shorts(Exif::EXIF_TAG_FLASH, 0xFFFF), flash, {}},
      {"flash fired, red-eye", shorts(Exif::EXIF_TAG_FLASH, 0x41), flash, 65.0},
      {"metering mode 7", shorts(Exif::EXIF_TAG_METERING_MODE, 7), metering, {}},
      {"metering mode 'other'", shorts(Exif::EXIF_TAG_METERING_MODE, 255), metering, 255.0},
      {"white balance 2", shorts(Exif::EXIF_TAG_WHITE_BALANCE, 2), balance, {}},
      {"white balance manual", shorts(Exif::EXIF_TAG_WHITE_BALANCE, 1), balance, 1.0},
      {"exposure program 9", shorts(Exif::EXIF_TAG_EXPOSURE_PROGRAM, 9), program, {}},
      {"exposure program landscape", shorts(Exif::EXIF_TAG_EXPOSURE_PROGRAM, 8), program, 8.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value value = c.field(*PhotoFromEntries(c.add));
    ASSERT_EQ(c.expected.has_value(), value.has_value());
    if (value) {
      EXPECT_DOUBLE_EQ(*c.expected, *value);
    }
  }
}

// A camera's make and model are kept as text that shows as it reads: no
// terminal escapes, no right-to-left override turning "gnp.exe" around, no
// text hidden after a zero byte, no bytes that are no UTF-8, no 65,000
// bytes, and no zero byte: the value's terminator is not kept.
TEST(HostileExifTest, CameraStringsAreKeptCleaned) {
  const std::string z("\0", 1);
  struct Case {
    const char* name;
    std::string value;                // the ASCII entry's bytes
    std::optional<std::string> kept;  // none: not kept
  } cases[] = {
      {"a camera's make", "Canon" + z, "Canon"},
      {"without a terminator", "Leica", "Leica"},
      {"65,000 bytes", std::string(65000, 'A') + z, std::string(kMaxExifTextBytes, 'A')},
      {"cut at a character's end", std::string(kMaxExifTextBytes - 1, 'A') + "\xE5\x8D\x8E" + z,
       std::string(kMaxExifTextBytes - 1, 'A')},
      {"terminal escapes", "Canon\x1b[2J\x1b]0;owned\x07 EOS" + z, "Canon[2J]0;owned EOS"},
      {"a right-to-left override", "Nikon \xE2\x80\xAEgnp.exe" + z, "Nikon gnp.exe"},
      {"isolates and marks", "\xE2\x81\xA6Sony\xE2\x81\xA9\xE2\x80\x8F" + z, "Sony"},
      {"text after a zero byte", "Sony" + z + "\x1b[31mhidden" + z, "Sony"},
      {"bytes that are no UTF-8", "Pen\xFF\xC0\xAFtax\xE5\x8D" + z,
       "Pen\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDtax\xEF\xBF\xBD"},
      {"an encoded surrogate", "A\xED\xA0\x80" + z, "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"C1 controls",
       "Fuji\xC2\x85\xC2\x9B"
       "film" +
           z,
       "Fujifilm"},
      {"tabs and line breaks", "Line\nbreak\ttab\r" + z, "Line break tab "},
      {"Chinese", "\xE5\x8D\x8E\xE4\xB8\xBA" + z, "\xE5\x8D\x8E\xE4\xB8\xBA"},
      {"nothing but controls", "\x1b\x07\x7f" + z, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scoped_refptr<Protobuf::Photo> photo =
        PhotoFromEntries([&](TiffBuilder* t, int ifd0, int, int) {
          t->AddAscii(ifd0, Exif::EXIF_TAG_MAKE, c.value);
          t->AddAscii(ifd0, Exif::EXIF_TAG_MODEL, c.value);
        });
    ASSERT_EQ(c.kept.has_value(), photo->has_make());
    ASSERT_EQ(c.kept.has_value(), photo->has_model());
    if (c.kept) {
      EXPECT_EQ(*c.kept, photo->make());
      EXPECT_EQ(*c.kept, photo->model());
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

// An embedded thumbnail serves as the thumbnail only at a thumbnail's size;
// a photo-sized one, whatever its bytes, is ignored and the copies come
// from the photo.
TEST(HostileExifTest, OnlyAThumbnailSizedEmbeddedThumbnailServes) {
  auto with_thumbnail = [](const std::string& thumbnail) {
    TiffBuilder t(true);
    int ifd0 = t.AddIfd();
    int ifd1 = t.AddIfd();
    t.AddShorts(ifd0, Exif::EXIF_TAG_ORIENTATION, {1});
    t.SetNext(ifd0, ifd1);
    t.AddBlobOffset(ifd1, Exif::EXIF_TAG_THUMBNAIL_OFFSET, t.AddBlob(thumbnail));
    t.AddLongs(ifd1, Exif::EXIF_TAG_THUMBNAIL_LENGTH, {static_cast<uint32_t>(thumbnail.size())});
    return image_test::InsertApp1(image_test::MakeJpeg(1000, 750),
                                  image_test::ExifPayload(t.Build()));
  };
  const std::string camera = image_test::MakeJpeg(160, 120);
  const std::string photo_sized = image_test::MakeJpeg(1000, 750, 40);
  struct Case {
    const char* name;
    std::string thumbnail;
    bool served;
  } cases[] = {
      {"a camera's 160 x 120", camera, true},
      {"photo-sized", photo_sized, false},
      {"photo-sized, padded to 60 KB",
       hostile_test::PadWithComments(photo_sized, 60000 - photo_sized.size()), false},
      {"200 x 200", image_test::MakeJpeg(200, 200), true},
      {"201 x 120", image_test::MakeJpeg(201, 120), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.thumbnail.size(), 61440u);
    scoped_refptr<UploadData> data;
    ASSERT_EQ(0, ImportCopies(with_thumbnail(c.thumbnail), &data));
    EXPECT_EQ(c.served, data->m_thumbnail->data() == c.thumbnail);
    if (!c.served) {
      EXPECT_EQ(std::make_pair(200, 130), JpegSize(data->m_thumbnail));
    }
  }
}

// An APP1 segment too short for an EXIF block is simply not one: no check
// fires, and the JPEG reads as any other.
TEST(HostileExifTest, ShortExifSegmentsAreNotExif) {
  const std::string jpeg = image_test::MakeJpeg(64, 48);
  for (size_t size = 0; size <= 20; ++size) {
    SCOPED_TRACE(size);
    std::string payload =
        std::string("Exif\0\0MM\0*\0\0\0\x08", 14).substr(0, std::min<size_t>(size, 14));
    payload.resize(size, '\0');
    const int checks = logging::GetCheckFailureCount();
    EXPECT_EQ(size > Exif::EXIF_PREFIX_SIZE + 8,
              Exif::IsExifSegment(Bytes(payload), payload.size()));
    const std::string with_segment = image_test::InsertApp1(jpeg, payload);
    Exif::JpegExif reader;
    EXPECT_TRUE(reader.Read(Bytes(with_segment), with_segment.size(), false));
    EXPECT_EQ(64, reader.width());
    EXPECT_EQ(checks, logging::GetCheckFailureCount());
  }
}

// --- PNG ----------------------------------------------------------------------

// Complete streams pass, interlaced ones of every awkward size too.
TEST(HostilePngTest, CompleteStreamsPassTheCheck) {
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {17, 9}, {2, 64}, {640, 3}};
  for (bool interlaced : {false, true}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << size.first << "x" << size.second << " " << interlaced);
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

// The deflate stream is complete, the rows are not: libpng only warns. The
// chunks are whole, so the reader of the file's information passes it (it
// inflates nothing); the one decoding finds the rows missing, and the import
// says the file is damaged.
TEST(HostilePngTest, ImageDataShortOfItsRowsFailsBeforeTheBitmap) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    const std::string png = hostile_test::MakeZeroPng(8000, 8000, 16, interlaced);
    EXPECT_TRUE(image_codec::CheckPngComplete(Bytes(png), png.size(), nullptr, nullptr));
    EXPECT_EQ(error_code::FILE_DAMAGED, ImportCopies(png));
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          QImage bitmap;
          return image_codec::DecodePng(Bytes(png), png.size(), &bitmap) ? 1 : 0;
        },
        20);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code);
    // The bitmap would take 244 MiB; the interlaced gathering's rows come to
    // about 16 MiB, the allocator's own keeping a little more from run to run.
    EXPECT_LT(outcome.peak_growth, hostile_test::PeakAllowance(32 * kMiB)) << outcome.Describe();
  }
}

// Decompression bombs of a few KB: over the pixel limit they are refused
// from the header; within it
// their rows stream through the copies, so that memory stays at a few rows
// whatever the picture's size (a bitmap of the picture would take hundreds
// of MB). An interlaced picture is gathered at the size the copies need.
TEST(HostilePngTest, BombsAreRefusedOrStreamedInBoundedMemory) {
  struct Case {
    const char* name;
    int width, height, bit_depth;
    bool interlaced;
    int expected;  // the import's answer
    int64_t peak;  // bytes
    bool rgba = false;
  } cases[] = {
      {"23170 x 23170, 1 bit", 23170, 23170, 1, false, error_code::FILE_TOO_LARGE, 16 * kMiB},
      {"1000000 x 536, 1 bit", 1000000, 536, 1, false, error_code::FILE_TOO_LARGE, 16 * kMiB},
      {"131 x 400000, 1 bit", 131, 400000, 1, false, 0, 32 * kMiB},
      {"400000 x 131, 1 bit", 400000, 131, 1, false, 0, 32 * kMiB},
      {"8192 x 8192, 8 bits", 8192, 8192, 8, false, 0, 32 * kMiB},
      {"interlaced 23170 x 2000, 1 bit", 23170, 2000, 1, true, 0, 16 * kMiB},
      {"interlaced 4000 x 3000, 1 bit", 4000, 3000, 1, true, 0, 80 * kMiB},
      {"RGBA 5100 x 5100", 5100, 5100, 8, false, 0, 32 * kMiB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png =
        hostile_test::MakeZeroPng(c.width, c.height, c.height, c.interlaced, c.bit_depth, c.rgba);
    ASSERT_LT(png.size(), 1000000u);
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          scoped_refptr<UploadData> data;
          const int code = ImportCopies(png, &data);
          if (code != c.expected) return 1;
          if (code) return data->m_thumbnail || data->m_display ? 2 : 0;
          // A box of the thumbnail's size, a display copy within 1366.
          const std::pair<int, int> thumbnail = JpegSize(data->m_thumbnail);
          const std::pair<int, int> display = JpegSize(data->m_display);
          if (std::max(thumbnail.first, thumbnail.second) != 200) return 3;
          if (std::max(display.first, display.second) != 1366) return 4;
          return 0;
        },
        120);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
    EXPECT_LT(outcome.peak_growth, hostile_test::PeakAllowance(c.peak)) << outcome.Describe();
  }
}

// The thumbnail workers decode through DecodeImage: the same pixel limit,
// the size hint honoured by every type, and no bitmap above the bitmap
// limit, with the picture's own size reported all the same.
TEST(HostileDecodeTest, BitmapsKeepToTheLimitsOnEveryType) {
  image_codec::DecodeLimits limits;
  limits.max_pixels = 4000000;
  limits.max_bitmap_pixels = 250000;
  ScopedDecodeLimits scoped(limits);
  const image_codec::DecodeSizeHint thumbnail_hint = [](int32 w, int32 h, int32* nw, int32* nh) {
    *nw = std::min(w, 130);
    *nh = std::min(h, 130);
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool hinted;
    bool decodes;
    int own_width, own_height;
  } cases[] = {
      {"PNG over the pixel limit", hostile_test::MakeZeroPng(2001, 2000, 2000), false, false, 0, 0},
      {"JPEG over the pixel limit", image_test::MakeGrayJpeg(2001, 2000, false), false, false, 0,
       0},
      {"PNG over the bitmap limit", hostile_test::MakeZeroPng(1600, 1200, 1200), false, true, 1600,
       1200},
      {"JPEG over the bitmap limit", image_test::MakeGrayJpeg(1600, 1200, false), false, true, 1600,
       1200},
      {"progressive JPEG over the bitmap limit", image_test::MakeGrayJpeg(1600, 1200, true), false,
       true, 1600, 1200},
      {"RAW over the bitmap limit", image_test::MakeDng(800, 600, 0, std::string()), false, true,
       800, 600},
      {"PNG for a thumbnail", hostile_test::MakeZeroPng(1600, 1200, 1200), true, true, 1600, 1200},
      {"JPEG for a thumbnail", image_test::MakeGrayJpeg(1600, 1200, false), true, true, 1600, 1200},
      {"RAW for a thumbnail", image_test::MakeDng(800, 600, 0, std::string()), true, true, 800,
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    ASSERT_EQ(c.decodes, DecodeImage(Bytes(c.bytes), c.bytes.size(), &image,
                                     c.hinted ? thumbnail_hint : image_codec::DecodeSizeHint()));
    if (!c.decodes) continue;
    EXPECT_EQ(c.own_width, image.width);
    EXPECT_EQ(c.own_height, image.height);
    const int64_t pixels = int64_t(image.bitmap.width()) * image.bitmap.height();
    EXPECT_LE(pixels, limits.max_bitmap_pixels);
    EXPECT_GE(std::min(image.bitmap.width(), image.bitmap.height()), 130);
    if (c.hinted) {
      EXPECT_LT(image.bitmap.width(), c.own_width / 2 + 1);
    }
  }
}

// --- JPEG -----------------------------------------------------------------------

TEST(HostileJpegTest, ProgressiveFileWithThousandsOfScansIsRefused) {
  const std::string jpeg = image_test::MakeGrayJpeg(256, 256, true);
  ASSERT_TRUE(DecodesWhole(jpeg));
  const std::string scans = hostile_test::RepeatLastScan(jpeg, 1000);
  hostile_test::ChildOutcome outcome = RunLimited([&] { return DecodesWhole(scans) ? 1 : 0; }, 30);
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
    EXPECT_LT(outcome.peak_growth, hostile_test::PeakAllowance(16 * kMiB)) << outcome.Describe();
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

// Scans are counted by the pixels they pass over (a progressive scan of DC
// coefficients alone a quarter of them): a file whose scans together pass
// over more pixels than the limit is refused once it gets there, whatever
// the number of scans. At 1/8 only a progressive file's DC scans are read.
// Coefficients are held at the scale decoded, which goes down until they
// fit the memory limit; a file they fit at no scale is refused.
TEST(HostileJpegTest, ScanWorkAndCoefficientMemoryAreBudgeted) {
  // Six scans: DC, 1-5, 6-63, a refinement of 1-63, of DC, of 1-63 again;
  // 4.5 passes over the picture. The scan of 6-63 repeated (a first pass:
  // each repeat decodes whole, as it did the first time) makes 46 scans and
  // 44.5 passes.
  const std::string progressive = image_test::MakeGrayJpeg(1024, 1024, true);
  const std::string rescanned = hostile_test::RepeatScan(progressive, 2, 40);
  const std::string baseline = image_test::MakeGrayJpeg(1024, 1024, false);
  const int64_t pixels = 1024 * 1024;
  struct Case {
    const char* name;
    const std::string* jpeg;
    bool whole_size;      // else the smallest scale will do
    int64_t scan_pixels;  // the budget
    int64_t memory;
    int decoded_width;  // 0: refused
  } cases[] = {
      {"progressive within the budget", &progressive, true, pixels * 9 / 2, 64 * kMiB, 1024},
      {"one scan over the budget", &progressive, true, pixels * 4, 64 * kMiB, 0},
      {"46 scans, the budget of 20", &rescanned, true, pixels * 20, 64 * kMiB, 0},
      {"46 scans, the budget of 45", &rescanned, true, pixels * 45, 64 * kMiB, 1024},
      {"46 scans at 1/8: the DC scans alone", &rescanned, false, pixels, 64 * kMiB, 128},
      {"coefficients over the memory limit at full size", &progressive, true, pixels * 6, kMiB,
       640},
      {"coefficients over the memory limit even at 1/8", &progressive, true, pixels * 6, 16 * 1024,
       0},
      {"baseline needs no coefficient buffer", &baseline, true, pixels, 16 * 1024, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_codec::DecodeLimits limits;
    limits.max_jpeg_scan_pixels = c.scan_pixels;
    limits.max_jpeg_memory = c.memory;
    ScopedDecodeLimits scoped(limits);
    SizeRecorder recorder(c.whole_size);
    EXPECT_EQ(c.decoded_width != 0,
              image_codec::DecodeJpegRows(Bytes(*c.jpeg), c.jpeg->size(), &recorder));
    if (c.decoded_width) {
      EXPECT_EQ(c.decoded_width, recorder.decoded_width());
    }
  }
}

// An arithmetic coder's encoder drops trailing zero bytes and its decoder
// feeds zeros past the data, so that a flat end legitimately reaches the
// end marker before the last row: only data that runs out, no end marker
// reached, before the last row of blocks tells a file cut off, or a scan
// without any data (a header alone that claims a large picture would
// otherwise decode as the noise of zeros). What a file whose data stops
// early decodes to is bounded.
TEST(HostileJpegTest, ArithmeticDataEndingEarlyFails) {
  const std::string sequential = image_test::MakeGrayJpeg(512, 384, false, true);
  const std::string progressive = image_test::MakeGrayJpeg(512, 384, true, true);
  const std::string claimed = hostile_test::WithFrameSize(sequential, 8000, 8000);
  image_test::PhotoJpegSpec flat_spec;
  flat_spec.width = 512;
  flat_spec.height = 384;
  flat_spec.arithmetic = true;
  flat_spec.flat_from = 128;
  const std::string flat_end = image_test::MakePhotoJpeg(flat_spec);
  flat_spec.progressive = true;
  const std::string progressive_flat_end = image_test::MakePhotoJpeg(flat_spec);
  struct Case {
    const char* name;
    std::string jpeg;
    bool decodes;
  } cases[] = {
      {"whole", sequential, true},
      {"progressive", progressive, true},
      {"flat from a third down", flat_end, true},
      {"progressive, flat from a third down", progressive_flat_end, true},
      {"no end marker", sequential.substr(0, sequential.size() - 2), true},
      {"header alone with an end marker", hostile_test::WithoutScanData(claimed, true), false},
      {"header alone", hostile_test::WithoutScanData(claimed, false), false},
      {"cut in half, end marker added", sequential.substr(0, sequential.size() / 2) + "\xFF\xD9",
       true},
      {"cut in half", sequential.substr(0, sequential.size() / 2), false},
      {"flat from a third down, cut in half", flat_end.substr(0, flat_end.size() / 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          SizeRecorder whole_size(true);
          if (DecodesWhole(c.jpeg) != c.decodes) return 1;
          return image_codec::DecodeJpegRows(Bytes(c.jpeg), c.jpeg.size(), &whole_size) == c.decodes
                     ? 0
                     : 2;
        },
        20);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_LT(outcome.peak_growth, hostile_test::PeakAllowance(16 * kMiB)) << outcome.Describe();
  }
}

// --- Damage after the picture data ------------------------------------------------

// |png| cut |keep| of the way into the data of its (one) IDAT chunk.
std::string CutInImageData(const std::string& png, double keep) {
  const size_t type = png.find("IDAT");
  const size_t length = (static_cast<unsigned char>(png[type - 4]) << 24) |
                        (static_cast<unsigned char>(png[type - 3]) << 16) |
                        (static_cast<unsigned char>(png[type - 2]) << 8) |
                        static_cast<unsigned char>(png[type - 1]);
  return png.substr(0, type + 4 + static_cast<size_t>(length * keep));
}

const std::string kIend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
const std::string kEoi("\xFF\xD9", 2);

// What the import and the photo view's decode make of |bytes|: 0 (taken)
// or the import's error; both must say the same.
void ExpectVerdict(const std::string& bytes, int expected) {
  scoped_refptr<UploadData> data;
  EXPECT_EQ(expected, ImportCopies(bytes, &data));
  if (expected == 0) {
    EXPECT_NE(std::make_pair(0, 0), JpegSize(data->m_display));
  }
  DecodedImage image;
  EXPECT_EQ(expected == 0, DecodeImage(Bytes(bytes), bytes.size(), &image));
}

// A PNG whose picture data is whole is imported whatever is missing or
// added after it: its end chunk, the end of its zlib stream (the check, or
// the last block), with or without an end chunk after; one whose data is
// cut (a row short, cut inside the stream) is refused as damaged, whether
// the file ends there or an end chunk follows. Damage to a chunk after the
// data is judged as libpng judges it: a critical chunk (the end chunk, an
// image data chunk holding only the stream's check) damaged is refused, an
// ancillary one is skipped. A non-interlaced picture's data is read by our
// own inflater, an interlaced one's by libpng: both give every verdict.
TEST(HostileLateDamageTest, WholePngImageDataDecidesWhateverComesAfter) {
  using hostile_test::PngChunk;
  using hostile_test::RecompressedPng;
  using hostile_test::ZlibEnd;
  const std::string text = PngChunk("tEXt", std::string("Comment\0late", 12));
  const std::string iend_damaged = PngChunk("IEND", "", true);
  struct Case {
    const char* name;
    std::function<std::string(const std::string& png, size_t row)> make;
    int expected;
  } cases[] = {
      {"whole", [](const std::string& png, size_t) { return png; }, 0},
      {"without its end chunk",
       [](const std::string& png, size_t) { return png.substr(0, png.size() - 12); }, 0},
      {"cut inside its end chunk",
       [](const std::string& png, size_t) { return png.substr(0, png.size() - 5); }, 0},
      {"a text chunk after the image data cut off",
       [](const std::string& png, size_t) {
         return png.substr(0, png.size() - 12) + std::string("\0\0\x03\xE8tEXt", 8) +
                "Comment\0cut";
       },
       0},
      {"stream without its check, end chunk after",
       [](const std::string& png, size_t) {
         return RecompressedPng(png, 0, ZlibEnd::kNoCheck, kIend);
       },
       0},
      {"stream without its check, nothing after",
       [](const std::string& png, size_t) {
         return RecompressedPng(png, 0, ZlibEnd::kNoCheck, "");
       },
       0},
      {"stream without its check, a text chunk and the end chunk after",
       [&](const std::string& png, size_t) {
         return RecompressedPng(png, 0, ZlibEnd::kNoCheck, text + kIend);
       },
       0},
      {"stream without its last block, end chunk after",
       [](const std::string& png, size_t) {
         return RecompressedPng(png, 0, ZlibEnd::kNoLastBlock, kIend);
       },
       0},
      {"stream without its last block, nothing after",
       [](const std::string& png, size_t) {
         return RecompressedPng(png, 0, ZlibEnd::kNoLastBlock, "");
       },
       0},
      {"a row short, end chunk after",
       [](const std::string& png, size_t row) {
         return RecompressedPng(png, row, ZlibEnd::kWhole, kIend);
       },
       error_code::FILE_DAMAGED},
      {"a row short, nothing after",
       [](const std::string& png, size_t row) {
         return RecompressedPng(png, row, ZlibEnd::kWhole, "");
       },
       error_code::FILE_DAMAGED},
      {"a row short without its last block, end chunk after",
       [](const std::string& png, size_t row) {
         return RecompressedPng(png, row, ZlibEnd::kNoLastBlock, kIend);
       },
       error_code::FILE_DAMAGED},
      {"a byte short, end chunk after",
       [](const std::string& png, size_t) {
         return RecompressedPng(png, 1, ZlibEnd::kWhole, kIend);
       },
       error_code::FILE_DAMAGED},
      {"cut 1 % before its image data ends",
       [](const std::string& png, size_t) { return CutInImageData(png, 0.99); },
       error_code::FILE_DAMAGED},
      {"an end chunk 1 % before its image data ends",
       [](const std::string& png, size_t) { return CutInImageData(png, 0.99) + kIend; },
       error_code::FILE_DAMAGED},
      {"its end chunk's CRC wrong",
       [&](const std::string& png, size_t) {
         return png.substr(0, png.size() - 12) + iend_damaged;
       },
       error_code::FILE_DAMAGED},
      {"stream without its check, the end chunk's CRC wrong",
       [&](const std::string& png, size_t) {
         return RecompressedPng(png, 0, ZlibEnd::kNoCheck, iend_damaged);
       },
       error_code::FILE_DAMAGED},
      {"a text chunk's CRC wrong after the image data",
       [](const std::string& png, size_t) {
         return png.substr(0, png.size() - 12) +
                PngChunk("tEXt", std::string("Comment\0late", 12), true) + kIend;
       },
       0},
      {"the check alone in a last image data chunk, its CRC wrong",
       [](const std::string& png, size_t) {
         const std::string whole = RecompressedPng(png, 0, ZlibEnd::kWhole, "");
         const std::string check = whole.substr(whole.size() - 8, 4);
         return RecompressedPng(png, 0, ZlibEnd::kNoCheck, PngChunk("IDAT", check, true) + kIend);
       },
       error_code::FILE_DAMAGED},
      {"the check alone in a last image data chunk",
       [](const std::string& png, size_t) {
         const std::string whole = RecompressedPng(png, 0, ZlibEnd::kWhole, "");
         const std::string check = whole.substr(whole.size() - 8, 4);
         return RecompressedPng(png, 0, ZlibEnd::kNoCheck, PngChunk("IDAT", check) + kIend);
       },
       0},
  };
  const int width = 640;
  const size_t row = width * 3 + 1;  // a stored row of 8-bit RGB (the last pass's too)
  for (bool interlaced : {false, true}) {
    const std::string png = hostile_test::NoisePng(width, 480, interlaced, interlaced ? 32 : 31);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (interlaced ? "interlaced PNG, " : "PNG, ") << c.name);
      ExpectVerdict(c.make(png, row), c.expected);
    }
  }
}

// A JPEG whose entropy-coded data is whole is imported whatever is missing
// or added after it; one whose data is cut is refused as damaged, whether
// the file ends there or an end marker follows at once.
TEST(HostileLateDamageTest, WholeJpegDataDecidesWhateverComesAfter) {
  const std::string baseline = image_test::MakePhotoJpeg({.width = 1600, .height = 1200});
  const std::string progressive =
      image_test::MakePhotoJpeg({.width = 1600, .height = 1200, .progressive = true});
  // Decoded at 1/8 for its copies: its AC scans are left out unread.
  const std::string wide =
      image_test::MakePhotoJpeg({.width = 12000, .height = 1200, .progressive = true});
  auto cut = [](const std::string& bytes, double keep) {
    return bytes.substr(0, static_cast<size_t>(bytes.size() * keep));
  };
  auto before_last_scan = [](const std::string& jpeg) {
    return jpeg.substr(0, jpeg.rfind("\xFF\xDA"));
  };
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  } cases[] = {
      {"JPEG", baseline, 0},
      {"JPEG without its end marker", baseline.substr(0, baseline.size() - 2), 0},
      {"JPEG, bytes after its end marker", baseline + hostile_test::Noise(4096, 33), 0},
      {"JPEG cut 1 % early", cut(baseline, 0.99), error_code::FILE_DAMAGED},
      {"JPEG, its end marker 1 % early", cut(baseline, 0.99) + kEoi, error_code::FILE_DAMAGED},
      {"progressive JPEG without its end marker", progressive.substr(0, progressive.size() - 2), 0},
      {"progressive JPEG cut 1 % early", cut(progressive, 0.99), error_code::FILE_DAMAGED},
      {"progressive JPEG, its end marker 1 % early", cut(progressive, 0.99) + kEoi,
       error_code::FILE_DAMAGED},
      {"progressive JPEG cut before its last scan", before_last_scan(progressive),
       error_code::FILE_DAMAGED},
      {"progressive JPEG, its end marker before its last scan",
       before_last_scan(progressive) + kEoi, error_code::FILE_DAMAGED},
      {"progressive JPEG at 1/8, its end marker before its last scan",
       before_last_scan(wide) + kEoi, error_code::FILE_DAMAGED},
      {"progressive JPEG at 1/8 without its end marker", wide.substr(0, wide.size() - 2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVerdict(c.bytes, c.expected);
  }
}

// --- RAW ------------------------------------------------------------------------

// A header that claims a sensor's worth of pixels over a few KB is refused
// as damaged before LibRaw unpacks anything.
TEST(HostileRawTest, DataThatCannotBeInTheFileIsRefusedUnread) {
  const std::string flat = image_test::MakeDng(40, 40, 0, std::string(), 6000, 4000);
  for (uint16_t compression : {1, 7}) {  // stored flat, lossless JPEG
    SCOPED_TRACE(compression);
    const std::string hollow = hostile_test::WithDngCompression(flat, compression);
    ASSERT_LT(hollow.size(), 5000u);
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          PhotoFileInfo info;
          if (ReadPhotoFileInfo(Bytes(hollow), hollow.size(), &info)) return 1;
          if (!DecodeRawImage(Bytes(hollow), hollow.size()).isNull()) return 2;
          scoped_refptr<UploadData> data;
          if (ImportCopies(hollow, &data) != error_code::FILE_DAMAGED) return 3;
          return data->m_thumbnail || data->m_display ? 4 : 0;
        },
        20);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
    EXPECT_LT(outcome.peak_growth, hostile_test::PeakAllowance(16 * kMiB)) << outcome.Describe();
  }
}

// A RAW file's copies are JPEGs, however small the picture and whatever
// preview it carries.
TEST(HostileRawTest, CopiesAreAlwaysJpegs) {
  struct Case {
    const char* name;
    int width, height;
    std::string preview;
    std::pair<int, int> thumbnail;
  } cases[] = {
      {"tiny, no preview", 64, 48, std::string(), {64, 48}},
      {"tiny, a sliver of a preview", 200, 150, image_test::MakeJpeg(16, 12), {200, 150}},
      {"tiny, a preview of its size", 64, 48, image_test::MakeJpeg(64, 48), {64, 48}},
      {"over the box, no preview", 400, 300, std::string(), {200, 130}},
      {"over the box, a large preview", 400, 300, image_test::MakeJpeg(400, 300), {200, 130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dng = image_test::MakeDng(c.width, c.height, 0, c.preview);
    scoped_refptr<UploadData> data;
    ASSERT_EQ(0, ImportCopies(dng, &data));
    EXPECT_EQ(IMAGE_TYPE_JPEG, GetImageType(data->m_thumbnail->front(),
                                            static_cast<int32>(data->m_thumbnail->size())));
    EXPECT_EQ(c.thumbnail, JpegSize(data->m_thumbnail));
    EXPECT_NE(std::make_pair(0, 0), JpegSize(data->m_display));
  }
}

// A lossless-JPEG DNG in four tiles of (width / 2) x (height / 2), each
// tile's data made by |tile(index, sound tile)|.
std::string TiledDng(int width, int height,
                     const std::function<std::string(int, const std::string&)>& tile) {
  hostile_test::DngData dng;
  dng.width = width;
  dng.height = height;
  dng.bits = 12;
  dng.compression = 7;
  dng.tile_width = width / 2;
  dng.tile_length = height / 2;
  for (int i = 0; i < 4; ++i) {
    const std::string sound = hostile_test::LosslessJpeg(
        dng.tile_width, dng.tile_length, 12,
        [i](int x, int y) { return static_cast<uint16_t>(1000 + 300 * i + x / 2 + y / 3); });
    dng.tiles.push_back(tile(i, sound));
  }
  return hostile_test::MakeDngOver(dng);
}

uint16_t Ramp(int x, int y) { return static_cast<uint16_t>(1000 + x / 2 + y / 3); }

// The bytes of a DNG whose file is exactly |file_size| bytes: a strip of
// noise under a header of |width| x |height|.
std::string NoiseDngOfSize(int width, int height, uint16_t compression, size_t file_size) {
  const size_t header = MakeStripDng(width, height, 12, compression, std::string()).size();
  return MakeStripDng(width, height, 12, compression, hostile_test::Noise(file_size - header, 17));
}

// Data the decoder cannot read whole: noise where a lossless JPEG belongs
// (LibRaw gives up at once and, unchecked, the picture is whatever memory
// it was given), the headers of a lossless JPEG over noise (it meets a
// marker and makes the rest up), tiles past the first sound ones that are
// noise or cut short. Each is refused as damaged before its picture is
// processed, with no copies, in about the time its bytes take to read.
TEST(HostileRawTest, DataTheDecoderCannotReadWholeIsRefused) {
  const int kWidth = 3000;
  const int kHeight = 2000;
  const std::string sound = hostile_test::LosslessJpeg(kWidth, kHeight, 12, Ramp);
  struct Case {
    const char* name;
    std::string dng;
  } cases[] = {
      {"noise where a lossless JPEG belongs",
       MakeStripDng(kWidth, kHeight, 12, 7, hostile_test::Noise(2 * kMiB, 1))},
      {"the headers of a lossless JPEG, then noise",
       MakeStripDng(kWidth, kHeight, 12, 7,
                    hostile_test::LosslessJpegOverNoise(kWidth, kHeight, 12, 2 * kMiB, 2))},
      {"a lossless JPEG cut after half its data",
       MakeStripDng(kWidth, kHeight, 12, 7, sound.substr(0, sound.size() / 2))},
      {"tiles: two sound, two noise",
       TiledDng(kWidth, kHeight,
                [](int i, const std::string& tile) {
                  return i < 2 ? tile : hostile_test::Noise(tile.size(), 3 + i);
                })},
      {"tiles: the last cut after half its data",
       TiledDng(kWidth, kHeight,
                [](int i, const std::string& tile) {
                  return i < 3 ? tile : tile.substr(0, tile.size() / 2);
                })},
      {"lossy tiles of noise",
       MakeStripDng(kWidth, kHeight, 12, 34892, hostile_test::Noise(kMiB, 7))},
      {"noise at the size cap, a lossless JPEG of 8000 x 6000 claimed",
       NoiseDngOfSize(8000, 6000, 7, Brindle::kMaxImportFileSize)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.dng.size(), static_cast<size_t>(Brindle::kMaxImportFileSize));
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          PhotoFileInfo info;
          if (!ReadPhotoFileInfo(Bytes(c.dng), c.dng.size(), &info)) return 1;  // a sound header
          if (!DecodeRawImage(Bytes(c.dng), c.dng.size()).isNull()) return 2;
          scoped_refptr<UploadData> data;
          if (ImportCopies(c.dng, &data) != error_code::FILE_DAMAGED) return 3;
          return data->m_thumbnail || data->m_display ? 4 : 0;
        },
        30);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
    // The import's own copy of the file, and the raw data's first rows.
    EXPECT_LT(outcome.peak_growth,
              hostile_test::PeakAllowance(static_cast<int64_t>(c.dng.size()) + 48 * kMiB))
        << outcome.Describe();
  }
}

// A DNG whose raw data's last byte is missing is refused as damaged from
// its header, whatever its layout, its depth and its size: nothing of it is
// unpacked. Whole, each is imported.
TEST(HostileRawTest, DataCutByOneByteIsRefusedFromTheHeader) {
  struct Case {
    const char* name;
    DngLayout layout;
    int bits;
    double megapixels;
    bool level;  // one level all over (else a ramp, imported whole here)
  } cases[] = {
      {"flat, 8 bits, 2 MP", DngLayout::kFlat, 8, 2, false},
      {"flat, 12 bits, 2 MP", DngLayout::kFlat, 12, 2, false},
      {"flat, 16 bits, 2 MP", DngLayout::kFlat, 16, 2, false},
      {"lossless JPEG strip, 12 bits, 2 MP", DngLayout::kLosslessStrip, 12, 2, false},
      {"lossless JPEG strip, 16 bits, 2 MP", DngLayout::kLosslessStrip, 16, 2, false},
      {"lossless JPEG tiles, 12 bits, 2 MP", DngLayout::kLosslessTiles, 12, 2, false},
      {"lossless JPEG tiles, 14 bits, 2 MP", DngLayout::kLosslessTiles, 14, 2, false},
      {"flat, 8 bits, 48 MP", DngLayout::kFlat, 8, 48, true},
      {"flat, 16 bits, 24 MP", DngLayout::kFlat, 16, 24, true},
      {"lossless JPEG strip, 12 bits, 48 MP", DngLayout::kLosslessStrip, 12, 48, true},
      {"lossless JPEG tiles, 14 bits, 45 MP", DngLayout::kLosslessTiles, 14, 45, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t data_end = 0;
    const std::string whole = MakeLayoutDng(c.layout, c.bits, c.megapixels, c.level, &data_end);
    ASSERT_LE(whole.size(), static_cast<size_t>(Brindle::kMaxImportFileSize));
    const std::string cut = whole.substr(0, data_end - 1);
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          PhotoFileInfo info;
          if (ReadPhotoFileInfo(Bytes(cut), cut.size(), &info)) return 1;
          if (!DecodeRawImage(Bytes(cut), cut.size()).isNull()) return 2;
          scoped_refptr<UploadData> data;
          if (ImportCopies(cut, &data) != error_code::FILE_DAMAGED) return 3;
          return data->m_thumbnail || data->m_display ? 4 : 0;
        },
        30);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
    // The import's own copy of the file and little more: no raw data.
    EXPECT_LT(outcome.peak_growth,
              hostile_test::PeakAllowance(static_cast<int64_t>(cut.size()) + 16 * kMiB))
        << outcome.Describe();
    if (!c.level) {
      EXPECT_EQ(0, ImportCopies(whole));
    }
  }
}

// Data stored flat whose strip holds all but its last bytes, its byte count
// agreeing: every row of samples starts on a byte, so a row of an odd
// number of 12-bit samples takes half a byte more than its samples. It is
// refused as damaged from the header; whole, it decodes.
TEST(HostileRawTest, FlatDataShortOfItsLastRowIsRefusedFromTheHeader) {
  struct Case {
    int bits;
    int width;
    int height;
  } cases[] = {{8, 95, 67}, {12, 97, 64}, {12, 61, 47}, {16, 61, 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << " x " << c.height);
    const size_t bytes = static_cast<size_t>((c.width * c.bits + 7) / 8) * c.height;
    const std::string whole =
        MakeStripDng(c.width, c.height, c.bits, 1, hostile_test::Noise(bytes, 31));
    // Two bytes short: the byte that pads the file to an even size still
    // leaves one missing.
    const std::string shorter =
        MakeStripDng(c.width, c.height, c.bits, 1, hostile_test::Noise(bytes - 2, 31));
    EXPECT_FALSE(RawHeaderFailsOnData(Bytes(whole), static_cast<int>(whole.size())));
    EXPECT_FALSE(DecodeRawImage(Bytes(whole), whole.size()).isNull());
    EXPECT_TRUE(RawHeaderFailsOnData(Bytes(shorter), static_cast<int>(shorter.size())));
    EXPECT_TRUE(DecodeRawImage(Bytes(shorter), shorter.size()).isNull());
  }
}

// Garbage of 6 to 26 MB under a DNG header that claims a picture too large
// to decode, or above the pixel limit: it cannot be that picture, and is
// refused as damaged, never as too large, without a decode.
TEST(HostileRawTest, GarbageIsRefusedAsDamagedNeverAsTooLarge) {
  struct Case {
    const char* name;
    std::string dng;
  } cases[] = {
      {"noise where a lossless JPEG of 8400 x 6400 belongs",
       MakeStripDng(8400, 6400, 12, 7, hostile_test::Noise(8 * kMiB, 11))},
      {"the headers of a lossless JPEG of 8400 x 6400, then noise",
       MakeStripDng(8400, 6400, 12, 7,
                    hostile_test::LosslessJpegOverNoise(8400, 6400, 12, 8 * kMiB, 12))},
      {"12 MB of noise claiming 20000 x 12000",
       MakeStripDng(20000, 12000, 12, 7, hostile_test::Noise(12 * kMiB, 13))},
      {"the headers of a lossless JPEG of 20000 x 10200, then noise",
       MakeStripDng(20000, 10200, 12, 7,
                    hostile_test::LosslessJpegOverNoise(20000, 10200, 12, 26 * kMiB, 14))},
      {"tiles of noise claiming 8400 x 6400",
       [] {
         hostile_test::DngData dng;
         dng.width = 8400;
         dng.height = 6400;
         dng.bits = 12;
         dng.compression = 7;
         dng.tile_width = 4200;
         dng.tile_length = 3200;
         for (int i = 0; i < 4; ++i) dng.tiles.push_back(hostile_test::Noise(2 * kMiB, 20 + i));
         return hostile_test::MakeDngOver(dng);
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostile_test::ChildOutcome outcome = RunLimited(
        [&] {
          if (RawDecodeTooLarge(Bytes(c.dng), static_cast<int>(c.dng.size()))) return 1;
          if (!DecodeRawImage(Bytes(c.dng), c.dng.size()).isNull()) return 2;
          scoped_refptr<UploadData> data;
          if (ImportCopies(c.dng, &data) != error_code::FILE_DAMAGED) return 3;
          return data->m_thumbnail || data->m_display ? 4 : 0;
        },
        30);
    ASSERT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
    EXPECT_LT(outcome.peak_growth,
              hostile_test::PeakAllowance(static_cast<int64_t>(c.dng.size()) + 16 * kMiB))
        << outcome.Describe();
  }
}

// The same checks refuse no picture the decoder read whole, at the edges
// of what they count: a lossless JPEG of one level (a bit a pixel, the
// least the check allows), tiles, and data stored flat.
TEST(HostileRawTest, SoundDataOfEveryLayoutIsImported) {
  const int kWidth = 1600;
  const int kHeight = 1200;
  struct Case {
    const char* name;
    std::string dng;
    bool flat;  // one level all over
  } cases[] = {
      {"lossless JPEG",
       MakeStripDng(kWidth, kHeight, 12, 7, hostile_test::LosslessJpeg(kWidth, kHeight, 12, Ramp)),
       false},
      {"lossless JPEG of one level",
       MakeStripDng(kWidth, kHeight, 12, 7,
                    hostile_test::LosslessJpeg(kWidth, kHeight, 12, [](int, int) { return 2000; })),
       true},
      {"lossless JPEG tiles",
       TiledDng(kWidth, kHeight, [](int, const std::string& tile) { return tile; }), false},
      {"16 bits stored flat", image_test::MakeDng(kWidth, kHeight, 0, std::string()), false},
      {"8 bits of noise stored flat",
       MakeStripDng(kWidth, kHeight, 8, 1, hostile_test::Noise(kWidth * kHeight, 9)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage whole = DecodeRawImage(Bytes(c.dng), c.dng.size());
    ASSERT_EQ(QSize(kWidth, kHeight), whole.size());
    bool varies = false;
    for (int y = 0; y < whole.height() && !varies; y += 97) {
      for (int x = 0; x < whole.width() && !varies; x += 89)
        varies = whole.pixel(x, y) != whole.pixel(0, 0);
    }
    EXPECT_NE(c.flat, varies);
    scoped_refptr<UploadData> data;
    ASSERT_EQ(0, ImportCopies(c.dng, &data));
    EXPECT_EQ(std::make_pair(200, 130), JpegSize(data->m_thumbnail));
    EXPECT_EQ(std::make_pair(1366, 1024), JpegSize(data->m_display));
  }
}

// A sound file at the size cap: the whole picture comes at half size (at
// full size its working image alone would take 200 MB), and the import
// keeps within 300 MB with the file's bytes held.
TEST(HostileRawTest, FileAtTheSizeCapDecodesWithinItsMemory) {
  const int kSide = 5100;  // 16 bits stored flat: 52 MB
  const std::string dng =
      MakeStripDng(kSide, kSide, 16, 1, hostile_test::Noise(2 * kSide * kSide, 5));
  ASSERT_LE(dng.size(), static_cast<size_t>(Brindle::kMaxImportFileSize));
  hostile_test::ChildOutcome outcome = RunLimited(
      [&] {
        const QImage whole = DecodeRawImage(Bytes(dng), dng.size());
        if (whole.size() != QSize(kSide / 2, kSide / 2)) return 1;
        return ImportCopies(dng) == 0 ? 0 : 2;
      },
      120);
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
#if !defined(BRINDLE_SANITIZER_BUILD)
  EXPECT_LT(outcome.peak_growth, 280 * kMiB) << outcome.Describe();
#endif
}

// A picture whose decode would take more memory than a decode may, even at
// half size, is refused as too large before anything is unpacked; its
// camera's preview still serves for the copies.
TEST(HostileRawTest, PictureTooLargeToDecodeIsRefusedUnread) {
  const int kWidth = 8400;
  const int kHeight = 6400;
  const std::string level =
      hostile_test::LosslessJpeg(kWidth, kHeight, 12, [](int, int) { return 2000; });
  const std::string bare = MakeStripDng(kWidth, kHeight, 12, 7, level);
  const std::string with_preview =
      MakeStripDng(kWidth, kHeight, 12, 7, level, image_test::MakeJpeg(1680, 1280));
  EXPECT_TRUE(RawDecodeTooLarge(Bytes(bare), static_cast<int>(bare.size())));
  hostile_test::ChildOutcome outcome = RunLimited(
      [&] {
        PhotoFileInfo info;
        if (!ReadPhotoFileInfo(Bytes(bare), bare.size(), &info) || info.width != kWidth) return 1;
        if (!DecodeRawImage(Bytes(bare), bare.size()).isNull()) return 2;
        if (ImportCopies(bare) != error_code::FILE_TOO_LARGE) return 3;
        scoped_refptr<UploadData> data;
        if (ImportCopies(with_preview, &data) != 0) return 4;
        return JpegSize(data->m_display) == std::make_pair(1366, 1040) ? 0 : 5;
      },
      30);
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(0, outcome.exit_code) << outcome.Describe();
  EXPECT_LT(outcome.peak_growth,
            hostile_test::PeakAllowance(static_cast<int64_t>(with_preview.size()) + 48 * kMiB))
      << outcome.Describe();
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
      {regular, true},  {to_regular, true}, {fifo, false},
      {to_fifo, false}, {dir, false},       {FilePath("/dev/zero"), false},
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
