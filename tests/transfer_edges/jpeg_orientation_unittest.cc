// The EXIF orientation written into a JPEG without decoding it: the tag
// replaced, added to an IFD0 without it, or a whole EXIF segment inserted;
// anything that cannot be followed is left as it is. Read back with the
// program's own EXIF reader and, where it is installed, with exiftool.

#include "core/image/jpeg_orientation.h"

#include <stdio.h>
#include <stdlib.h>

#include <QImage>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "core/image/image_codec.h"
#include "core/image/photo_file_info.h"
#include "gtest/gtest.h"
#include "tests/image/test_images.h"

namespace {

using image_test::TiffBuilder;
using namespace jpeg_orientation;

const int kWidth = 40;
const int kHeight = 30;

// A helper that returns a value cannot use ASSERT, so a failed read is noted as a failure and
// whatever info holds by then is returned.
PhotoFileInfo Info(const std::string& bytes) {
  PhotoFileInfo info;
  EXPECT_TRUE(
      ReadPhotoFileInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &info));
  return info;
}

// A picture without the tag counts as upright, 1, so files that never had one can be compared with
// the orientation asked for. -1 means the reader gave no photo record at all, and it matches no
// valid orientation.
int32 OrientationOf(const std::string& bytes) {
  PhotoFileInfo info = Info(bytes);
  if (!info.photo) return -1;
  return info.photo->has_orientation() ? info.photo->orientation() : 1;
}

// Whether the whole picture still decodes at its size.
bool Decodes(const std::string& bytes) {
  QImage image;
  int32 width = 0, height = 0;
  return image_codec::DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 image_codec::DecodeSizeHint(), &image, &width, &height) &&
         width == kWidth && height == kHeight && !image.isNull();
}

std::string WithExif(const TiffBuilder& tiff) {
  return image_test::InsertApp1(image_test::MakeJpeg(kWidth, kHeight),
                                image_test::ExifPayload(tiff.Build()));
}

// IFD0 with Make and Model and an EXIF sub-IFD holding the date, IFD1 with
// a thumbnail; the orientation tag only when |orientation| is not 0.
std::string CameraJpeg(bool big_endian, int orientation, const std::string& thumbnail) {
  TiffBuilder t(big_endian);
  const int ifd0 = t.AddIfd();
  const int exif = t.AddIfd();
  const int ifd1 = t.AddIfd();
  // The thumbnail is reached only through this link from IFD0 to IFD1. If the link were lost when
  // IFD0 is written again, the thumbnail comparison in the first test would fail.
  t.SetNext(ifd0, ifd1);
  // The length counts the closing NUL that EXIF text carries: five letters and the NUL make 6.
  // Without an explicit length std::string would stop before it. The model (7 + 1) and the date
  // (19 + 1) are built the same way.
  t.AddAscii(ifd0, 271, std::string("Maker", 6));
  t.AddAscii(ifd0, 272, std::string("Model 7", 8));
  if (orientation) t.AddShorts(ifd0, 274, {static_cast<uint16_t>(orientation)});
  t.AddSubIfd(ifd0, 34665, exif);
  t.AddAscii(exif, 36867, std::string("2013:07:01 10:20:30", 20));
  // TIFF offsets count from the start of the block, so the thumbnail is found again only if its
  // bytes stay where they are or this offset is corrected with them.
  t.AddBlobOffset(ifd1, 513, t.AddBlob(thumbnail));
  t.AddLongs(ifd1, 514, {static_cast<uint32_t>(thumbnail.size())});
  return WithExif(t);
}

// The orientation exiftool reads, or -1 without exiftool (or an answer).
int ExiftoolOrientation(const std::string& bytes, const FilePath& dir) {
  if (system("command -v exiftool >/dev/null 2>&1") != 0) return -1;
  const FilePath file = dir.Append("probe.jpg");
  if (file_util::WriteFile(file, bytes.data(), static_cast<int>(bytes.size())) !=
      static_cast<int>(bytes.size())) {
    return -1;
  }
  // With -n the value is printed as a number and with -s3 without its tag name, so atoi can take
  // the line as it is.
  const std::string command = "exiftool -n -s3 -Orientation '" + file.value() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[64] = {0};
  const bool read = fgets(line, sizeof(line), pipe) != nullptr;
  pclose(pipe);
  // No output gives 0, not -1. The caller skips negative answers but compares 0, so a tag that
  // exiftool cannot find fails the test instead of passing unseen.
  return read ? atoi(line) : 0;
}

TEST(JpegOrientationTest, TheTagIsSetWhereverTheFileKeepsIt) {
  FilePath dir;
  ASSERT_TRUE(file_util::CreateNewTempDirectory("jpeg_orientation", &dir));
  const std::string thumbnail = image_test::MakeJpeg(16, 12);
  // The same tag stored as a LONG, where EXIF asks for a SHORT.
  TiffBuilder long_tag(false);
  long_tag.AddLongs(long_tag.AddIfd(), 274, {1});
  TiffBuilder le_tag(false);
  le_tag.AddShorts(le_tag.AddIfd(), 274, {1});
  TiffBuilder two_values(true);
  // Two SHORTs take 4 bytes, just what an IFD entry can hold in itself, so this entry too can be
  // rewritten without moving anything.
  two_values.AddShorts(two_values.AddIfd(), 274, {3, 3});

  struct Case {
    const char* what;
    std::string jpeg;
    int32 orientation;
    Result result;
  } cases[] = {
      {"no EXIF: a segment is inserted", image_test::MakeJpeg(kWidth, kHeight), 6, kInserted},
      {"no EXIF, upright: nothing to say", image_test::MakeJpeg(kWidth, kHeight), 1, kUnchanged},
      {"tag, little-endian", WithExif(le_tag), 8, kReplaced},
      {"tag of the wrong type", WithExif(long_tag), 5, kReplaced},
      {"tag with two values", WithExif(two_values), 2, kReplaced},
      {"tag already so", CameraJpeg(true, 6, thumbnail), 6, kUnchanged},
      {"camera file, tag replaced", CameraJpeg(true, 1, thumbnail), 3, kReplaced},
      {"camera file without the tag, big-endian", CameraJpeg(true, 0, thumbnail), 3, kAdded},
      {"camera file without the tag, little-endian", CameraJpeg(false, 0, thumbnail), 7, kAdded},
      {"camera file without the tag, upright", CameraJpeg(false, 0, thumbnail), 1, kUnchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A marker value: when the result says nothing changed, the output must not have been written
    // to, not even with a copy of the input.
    std::string out = "untouched";
    ASSERT_EQ(c.result, SetOrientation(c.jpeg, c.orientation, &out));
    if (!Changed(c.result)) {
      EXPECT_EQ("untouched", out);
      // Unchanged is right only if the input already reads as the orientation asked for, by its
      // tag or by having none.
      EXPECT_EQ(c.orientation, OrientationOf(c.jpeg));
      continue;
    }
    EXPECT_EQ(c.orientation, OrientationOf(out));
    EXPECT_TRUE(Decodes(out));
    const int exiftool = ExiftoolOrientation(out, dir);
    if (exiftool >= 0) {
      EXPECT_EQ(c.orientation, exiftool);
    }
    // A tag that exists is overwritten in its own 12-byte entry, so the file keeps its length even
    // where the type or the count was wrong.
    if (c.result == kReplaced) {
      EXPECT_EQ(c.jpeg.size(), out.size());
    }
    if (c.result == kInserted) {
      // After the JFIF segment, which stays first.
      ASSERT_EQ(c.jpeg.size() + 36, out.size());
      // SOI (2 bytes) and the JFIF segment (18) make the first 20. The new segment takes 36:
      // marker 2, length 2, EXIF header 6, TIFF header 8, entry count 2, one entry 12 and the
      // next-IFD offset 4. The old bytes therefore go on at 20 + 36 = 56.
      EXPECT_EQ(c.jpeg.substr(0, 20), out.substr(0, 20));
      EXPECT_EQ(std::string("\xFF\xE1", 2), out.substr(20, 2));
      EXPECT_EQ(c.jpeg.substr(20), out.substr(56));
    }
    // The cases are picked by the word in their description, so a new case built with CameraJpeg
    // needs "camera" in its text to get these checks.
    if (std::string(c.what).find("camera") != std::string::npos) {
      // Everything else the file said is still there.
      PhotoFileInfo before = Info(c.jpeg);
      PhotoFileInfo after = Info(out);
      ASSERT_TRUE(before.photo && after.photo);
      EXPECT_EQ(before.photo->make(), after.photo->make());
      EXPECT_EQ(before.photo->model(), after.photo->model());
      EXPECT_EQ(before.photo->originaldatatime(), after.photo->originaldatatime());
      EXPECT_TRUE(after.photo->has_originaldatatime());
      EXPECT_EQ(thumbnail, after.thumbnail);
    }
  }
  file_util::Delete(dir, true);
}

TEST(JpegOrientationTest, WhatCannotBeFollowedIsLeftAsItIs) {
  const std::string jpeg = image_test::MakeJpeg(kWidth, kHeight);
  // The length is handed on to InsertApp1 and is -1 unless a case gives its own, as the one that
  // claims 60000 bytes in a far smaller file does.
  auto exif = [&](const std::string& tiff, int length = -1) {
    return image_test::InsertApp1(jpeg, image_test::ExifPayload(tiff), length);
  };
  // IFD0 with 200 entries in a block of a few bytes.
  std::string short_ifd = std::string("MM\0\x2A\0\0\0\x08", 8) + std::string("\x00\xC8", 2);
  // A block near the segment's limit without the tag: no room for IFD0
  // written again.
  TiffBuilder big(true);
  const int big_ifd = big.AddIfd();
  // A segment's length is at most 65535, counting its own 2 bytes and the 6 of the EXIF header,
  // which leaves 65527 for the TIFF block. This block needs at least 8 + 2 + 12 + 4 + 65480 =
  // 65506, so 21 bytes are free, while an IFD0 with a second entry takes 2 + 24 + 4 = 30.
  big.AddBytes(big_ifd, 700, 7, std::string(65480, 'x'));
  struct Case {
    const char* what;
    std::string bytes;
    int32 orientation;
    Result result;
  } cases[] = {
      {"PNG", image_test::MakePng(8, 8), 6, kNotJpeg},
      {"RAW", image_test::MakeDng(8, 8, 1, std::string()), 6, kNotJpeg},
      {"empty", std::string(), 6, kNotJpeg},
      {"just SOI", std::string("\xFF\xD8", 2), 6, kNotJpeg},
      {"IFD0 outside the block", exif(std::string("MM\0\x2A\0\0\x10\0", 8)), 6, kMalformed},
      {"IFD0 entries past the block", exif(short_ifd), 6, kMalformed},
      {"no TIFF header", exif("not a tiff header"), 6, kMalformed},
      {"segment longer than the file", exif(short_ifd, 60000), 6, kMalformed},
      {"cut inside the segments", jpeg.substr(0, 12), 6, kMalformed},
      {"no room", exif(big.Build()), 6, kNoRoom},
      {"orientation 0", jpeg, 0, kBadOrientation},
      {"orientation 9", jpeg, 9, kBadOrientation},
  };
  // Bytes that do not start as a JPEG, or end right after SOI, are kNotJpeg; once a segment has
  // begun, a break in it is kMalformed. The cut at 12 falls inside the JFIF segment, which ends at
  // 20. Valid orientations run from 1 to 8, so 0 and 9 are the nearest values outside.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = "untouched";
    EXPECT_EQ(c.result, SetOrientation(c.bytes, c.orientation, &out));
    // Every refusal leaves the output string alone, so a caller can tell from the result whether
    // there is anything to use.
    EXPECT_EQ("untouched", out);
  }
}

}  // namespace
