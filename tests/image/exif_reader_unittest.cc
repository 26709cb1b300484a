/*
 * Checks the readers that pull size, EXIF entries, RAW info and embedded thumbnail out of JPEG,
 * PNG and RAW data, and ReadPhotoFileInfo, which turns such data into a PhotoFileInfo. Nearly
 * every input is built in memory, then read whole, cut short or altered; TempDir supplies real
 * files where a path is needed. ExifBlock and kThumb are the shared fixture: the orientation 8,
 * ISO 800 and thumbnail bytes stored there are what the JPEG tests expect back, so change both
 * sides together.
 */
#include "core/image/exif_reader.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/file_path.h"
#include "base/file_util.h"
#include "core/image/photo_file_info.h"
#include "core/image/raw_decode.h"
#include "gtest/gtest.h"
#include "tests/image/test_images.h"

using image_test::TiffBuilder;

namespace {

// Borrows the string's buffer: the pointer is good only while the string lives unchanged. A
// temporary argument lasts to the end of the full expression, which is enough for a direct Read
// call.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The space after \xD8 ends the hex escape; without it the following "a" would be read as another
// hex digit.
const std::string kThumb = "\xFF\xD8 a small embedded thumbnail \xFF\xD9";

// An EXIF block with orientation, make, ISO and a thumbnail in IFD1.
std::string ExifBlock(bool big_endian) {
  TiffBuilder t(big_endian);
  int ifd0 = t.AddIfd();
  int exif = t.AddIfd();
  int ifd1 = t.AddIfd();
  // The explicit length 6 keeps the terminating NUL in the value; the reader is expected to return
  // the name without it.
  t.AddAscii(ifd0, 271, std::string("Nikon\0", 6));
  t.AddShorts(ifd0, 274, {8});
  t.AddSubIfd(ifd0, 34665, exif);
  t.AddShorts(exif, 34855, {800});
  // The directory with the thumbnail is reached through the next link of ifd0, while the exif
  // directory hangs below an entry of ifd0.
  t.SetNext(ifd0, ifd1);
  int blob = t.AddBlob(kThumb);
  // Entry 513 gets the place of the blob and entry 514 its length; a reader needs both to cut the
  // thumbnail out.
  t.AddBlobOffset(ifd1, 513, blob);
  t.AddLongs(ifd1, 514, {static_cast<uint32_t>(kThumb.size())});
  return t.Build();
}

// Directory for one test, removed with its contents when the object leaves scope, so paths
// returned by Write must not be used after that.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name over the six X's, so this must be a writable array, not a
    // pointer to a literal.
    char name[] = "/tmp/image_test_XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~TempDir() {
    // An empty path means mkdtemp failed; the recursive delete must not run on it.
    if (!path_.empty()) file_util::Delete(FilePath(path_), true);
  }
  FilePath Write(const std::string& name, const std::string& contents) const {
    FilePath path = FilePath(path_).Append(name);
    file_util::WriteFile(path, contents.data(), static_cast<int>(contents.size()));
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(JpegExifTest, ReadsSizeEntriesAndThumbnail) {
  // Both byte orders must give identical results.
  for (bool big_endian : {false, true}) {
    std::string jpeg = image_test::InsertApp1(image_test::MakeJpeg(320, 240),
                                              image_test::ExifPayload(ExifBlock(big_endian)));
    Exif::JpegExif reader;
    ASSERT_TRUE(reader.Read(Bytes(jpeg), jpeg.size(), true));
    EXPECT_EQ(320, reader.width());
    EXPECT_EQ(240, reader.height());
    ASSERT_TRUE(reader.entries());
    EXPECT_EQ(8, Exif::FindExifEntry(reader.entries(), 274)->GetShort(0));
    EXPECT_EQ(kThumb, reader.thumbnail());

    // Without the wish for a thumbnail none is copied.
    ASSERT_TRUE(reader.Read(Bytes(jpeg), jpeg.size(), false));
    // The reader is reused, so this also shows that the thumbnail of the previous Read does not
    // linger.
    EXPECT_TRUE(reader.thumbnail().empty());
    EXPECT_TRUE(reader.entries());
  }
}

TEST(JpegExifTest, SkipsXmpAndShortApp1Segments) {
  std::string jpeg = image_test::MakeJpeg(64, 48);
  // Inserted last = first in the file: XMP, a segment of length 4, then EXIF.
  jpeg = image_test::InsertApp1(jpeg, image_test::ExifPayload(ExifBlock(false)));
  // Two data bytes plus the two bytes of the length field make the segment length 4, too short for
  // an EXIF identifier.
  jpeg = image_test::InsertApp1(jpeg, "ab");
  // The explicit 55 carries the text past its embedded NUL: 28 identifier characters, the NUL and
  // 26 characters of packet.
  jpeg = image_test::InsertApp1(
      jpeg, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta>...</x:xmpmeta>", 55));
  Exif::JpegExif reader;
  ASSERT_TRUE(reader.Read(Bytes(jpeg), jpeg.size(), true));
  ASSERT_TRUE(reader.entries());
  EXPECT_EQ(8, Exif::FindExifEntry(reader.entries(), 274)->GetShort(0));
  EXPECT_EQ(kThumb, reader.thumbnail());
}

TEST(JpegExifTest, BrokenData) {
  const std::string plain = image_test::MakeJpeg(64, 48);
  const std::string with_exif =
      image_test::InsertApp1(plain, image_test::ExifPayload(ExifBlock(true)));
  // |ok| is the expected result of Read. A JPEG segment length counts its own two bytes, so 1 and
  // 0 are impossible values. Damage after the header, or in the optional EXIF block alone, must
  // not fail the read.
  struct Case {
    const char* name;
    std::string data;
    bool ok;
  } cases[] = {
      {"cut inside the EXIF segment", with_exif.substr(0, 40), false},
      {"cut inside the frame header", plain.substr(0, 160), false},
      {"cut after the header", plain.substr(0, plain.size() - 40), true},
      {"APP1 length 1", image_test::InsertApp1(plain, "", 1), false},
      {"APP1 length 0", image_test::InsertApp1(plain, "", 0), false},
      {"APP1 longer than the data", image_test::InsertApp1(plain.substr(0, 2), "Exif", 6000),
       false},
      {"EXIF block with a broken TIFF header",
       image_test::InsertApp1(plain, image_test::ExifPayload("XX\0\x2a\0\0\0\x08 padding")), true},
      {"only SOI", plain.substr(0, 2), false},
      {"not a JPEG", "hello world, this is text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exif::JpegExif reader;
    EXPECT_EQ(c.ok, reader.Read(Bytes(c.data), c.data.size(), true));
  }
}

TEST(JpegExifTest, ReadFile) {
  TempDir dir;
  std::string jpeg = image_test::InsertApp1(image_test::MakeJpeg(100, 50),
                                            image_test::ExifPayload(ExifBlock(false)));
  Exif::JpegExif reader;
  ASSERT_TRUE(reader.ReadFile(dir.Write("a.jpg", jpeg), true));
  EXPECT_EQ(100, reader.width());
  EXPECT_EQ(50, reader.height());
  EXPECT_EQ(kThumb, reader.thumbnail());
  // The first 30 bytes end before the frame header, so no size can be found.
  EXPECT_FALSE(reader.ReadFile(dir.Write("b.jpg", jpeg.substr(0, 30)), true));
  EXPECT_FALSE(reader.ReadFile(FilePath(dir.path()).Append("missing.jpg"), true));
}

// A PNG whose IHDR claims |width| x |height| (CRC fixed up).
std::string PngWithSize(std::string png, uint32_t width, uint32_t height);

// The size is read once the image data begins: whether its rows are all
// there is told by decoding them, whatever follows them.
TEST(PngExifTest, ReadsSizeOnceTheImageDataBegins) {
  const std::string png = image_test::MakePng(150, 100);
  // The 12 bytes cut before IEND are that chunk's length, type and CRC, as it has no data.
  // Stepping 4 back from "IDAT" also drops its length field. The oversized cases change just the
  // claimed size: 32768 x 16384 is 2^15 x 2^14 = 2^29.
  struct Case {
    const char* name;
    std::string data;
    bool ok;
  } cases[] = {
      {"whole", png, true},
      {"cut before IEND", png.substr(0, png.size() - 12), true},
      {"cut inside IDAT", png.substr(0, png.size() / 2), true},
      {"cut before IDAT", png.substr(0, png.find("IDAT") - 4), false},
      {"signature only", png.substr(0, 8), false},
      {"seven bytes", png.substr(0, 7), false},
      {"bad signature", "\x89PNX\r\n\x1a\n" + png.substr(8), false},
      {"2^29 pixels", PngWithSize(png, 32768, 16384), false},
      {"2^29 - 1 pixels claimed, data short", PngWithSize(png, 536870911, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exif::PngExif reader;
    EXPECT_EQ(c.ok, reader.Read(Bytes(c.data), c.data.size(), true));
    if (c.ok) {
      EXPECT_EQ(150, reader.width());
      EXPECT_EQ(100, reader.height());
      EXPECT_FALSE(reader.entries());
      EXPECT_TRUE(reader.thumbnail().empty());
    }
  }
  TempDir dir;
  Exif::PngExif reader;
  // ReadFile is expected to refuse even a whole PNG, although Read accepts the same bytes.
  EXPECT_FALSE(reader.ReadFile(dir.Write("a.png", png), true));
}

// Bitwise CRC-32 as PNG chunks use it: the register starts as all ones and is inverted at the end.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  // Through a signed char, bytes from 0x80 up would be sign-extended and disturb the upper 24
  // bits.
  for (unsigned char ch : data) {
    crc ^= ch;
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Works on its own copy, which must begin with the signature and a complete IHDR chunk, 33 bytes
// in total.
std::string PngWithSize(std::string png, uint32_t width, uint32_t height) {
  // IHDR data starts at 16; its CRC covers "IHDR" and the 13 data bytes.
  for (int i = 0; i < 4; ++i) {
    // Big-endian, highest byte first: 32768 becomes 00 00 80 00.
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  // Must follow the size change. 4 type bytes and 13 data bytes from offset 12 make 17, so the
  // stored CRC starts at 29.
  uint32_t crc = Crc32(png.substr(12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

TEST(RawExifTest, ReadsSizeInfoAndPreview) {
  const std::string preview = image_test::MakeJpeg(40, 30);
  const std::string dng = image_test::MakeDng(64, 48, 6, preview);
  Exif::RawExif reader;
  ASSERT_TRUE(reader.Read(Bytes(dng), dng.size(), true));
  EXPECT_EQ(64, reader.width());
  EXPECT_EQ(48, reader.height());
  ASSERT_TRUE(reader.raw_info());
  // The low three bits hold the decoder's orientation code. For EXIF orientation 6 the code is 6
  // as well; other values can differ, see RawOrientationTable.
  EXPECT_EQ(6, reader.raw_info()[0] & 7);
  // Comparing inside EXPECT_TRUE keeps the binary data out of a failure message.
  EXPECT_TRUE(preview == reader.thumbnail());
  EXPECT_FALSE(reader.entries());

  ASSERT_TRUE(reader.Read(Bytes(dng), dng.size(), false));
  EXPECT_TRUE(reader.thumbnail().empty());

  const std::string bare = image_test::MakeDng(64, 48, 0, std::string());
  ASSERT_TRUE(reader.Read(Bytes(bare), bare.size(), true));
  EXPECT_TRUE(reader.thumbnail().empty());

  EXPECT_FALSE(reader.Read(Bytes(std::string(4000, 'x')), 4000, true));
  // A failed Read must also drop the info left by the successful one before it.
  EXPECT_FALSE(reader.raw_info());

  TempDir dir;
  ASSERT_TRUE(reader.ReadFile(dir.Write("a.dng", dng), true));
  EXPECT_TRUE(preview == reader.thumbnail());
  EXPECT_FALSE(reader.ReadFile(dir.Write("empty.dng", ""), true));
  EXPECT_FALSE(reader.ReadFile(FilePath(dir.path()).Append("missing.dng"), true));
}

TEST(ExifReaderTest, CreateExifReaderByType) {
  std::unique_ptr<Exif::ExifReader> jpeg(Exif::CreateExifReader(IMAGE_TYPE_JPEG));
  std::unique_ptr<Exif::ExifReader> png(Exif::CreateExifReader(IMAGE_TYPE_PNG));
  std::unique_ptr<Exif::ExifReader> raw(Exif::CreateExifReader(IMAGE_TYPE_RAW));
  // The casts check the concrete class behind the base pointer.
  EXPECT_TRUE(dynamic_cast<Exif::JpegExif*>(jpeg.get()));
  EXPECT_TRUE(dynamic_cast<Exif::PngExif*>(png.get()));
  EXPECT_TRUE(dynamic_cast<Exif::RawExif*>(raw.get()));
  EXPECT_FALSE(Exif::CreateExifReader(IMAGE_TYPE_UNKNOWN));
  EXPECT_FALSE(Exif::CreateExifReader(static_cast<ImageType>(7)));
}

TEST(ReadPhotoFileInfoTest, ByImageType) {
  const std::string jpeg = image_test::InsertApp1(image_test::MakeJpeg(320, 240),
                                                  image_test::ExifPayload(ExifBlock(true)));
  PhotoFileInfo info;
  ASSERT_TRUE(ReadPhotoFileInfo(Bytes(jpeg), jpeg.size(), &info));
  EXPECT_EQ(IMAGE_TYPE_JPEG, info.type);
  EXPECT_EQ(320, info.width);
  EXPECT_EQ(240, info.height);
  EXPECT_EQ(kThumb, info.thumbnail);
  ASSERT_TRUE(info.photo);
  EXPECT_EQ(8, info.photo->orientation());
  EXPECT_EQ(800, info.photo->isospeedratings());
  EXPECT_EQ("Nikon", info.photo->make());

  // An existing photo is filled, not replaced.
  PhotoFileInfo png_info;
  png_info.photo = new Protobuf::Photo;
  png_info.photo->set_name("kept");
  // Kept to compare identity: the same object must still be there after the read.
  Protobuf::Photo* before = png_info.photo.get();
  const std::string png = image_test::MakePng(150, 100);
  ASSERT_TRUE(ReadPhotoFileInfo(Bytes(png), png.size(), &png_info));
  EXPECT_EQ(before, png_info.photo.get());
  EXPECT_EQ("kept", png_info.photo->name());
  EXPECT_EQ(IMAGE_TYPE_PNG, png_info.type);
  EXPECT_EQ(150, png_info.width);
  // The PNG brings no EXIF, so the field must stay unset rather than get a default.
  EXPECT_FALSE(png_info.photo->has_orientation());

  const std::string preview = image_test::MakeJpeg(40, 30);
  const std::string dng = image_test::MakeDng(64, 48, 8, preview);
  PhotoFileInfo raw_info;
  ASSERT_TRUE(ReadPhotoFileInfo(Bytes(dng), dng.size(), &raw_info));
  EXPECT_EQ(IMAGE_TYPE_RAW, raw_info.type);
  // Here the code and the EXIF value differ: orientation 8 arrives as code 5, which the table
  // turns back into 8.
  EXPECT_EQ(8, raw_info.photo->orientation());
  EXPECT_TRUE(preview == raw_info.thumbnail);
  EXPECT_EQ(64, raw_info.width);

  PhotoFileInfo bad;
  EXPECT_FALSE(ReadPhotoFileInfo(Bytes(jpeg), 10, &bad));   // too short to sniff
  EXPECT_FALSE(ReadPhotoFileInfo(Bytes(jpeg), 200, &bad));  // cut JPEG header
  EXPECT_FALSE(bad.photo);
}

TEST(ReadPhotoFileInfoTest, RawOrientationTable) {
  const int expected[8] = {1, 2, 3, 4, 5, 8, 6, 7};
  // Running to 15 shows that only the low three bits count: 13 & 7 is 5, giving 8 just as code 5
  // does.
  for (uint32_t code = 0; code < 16; ++code) {
    EXPECT_EQ(expected[code & 7], RawOrientationToExif(code)) << code;
  }
}

// The decoder's codes, read through the table, give back the file's own
// EXIF orientation for every value.
TEST(ReadPhotoFileInfoTest, RawOrientationRoundTrip) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string dng = image_test::MakeDng(64, 48, orientation, std::string());
    PhotoFileInfo info;
    ASSERT_TRUE(ReadPhotoFileInfo(Bytes(dng), dng.size(), &info));
    EXPECT_EQ(orientation, info.photo->orientation());
    EXPECT_EQ(64, info.width);  // never rotated
    EXPECT_EQ(48, info.height);
  }
}

// A real-world EXIF layout written by exiftool, where it is installed.
TEST(ReadPhotoFileInfoTest, ExiftoolWrittenJpeg) {
  if (system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool missing";
  TempDir dir;
  // Must be on disk before the command runs, since exiftool loads the thumbnail from this path.
  FilePath thumb = dir.Write("thumb.jpg", image_test::MakeJpeg(160, 120));
  FilePath path = dir.Write("photo.jpg", image_test::MakeJpeg(640, 480));
  // The -n option makes exiftool take values as plain numbers, such as 3 for the orientation. The
  // single quotes keep the shell from treating "<" as a redirection.
  std::string command =
      "exiftool -q -overwrite_original -n -Make=Pentax -Model=K-1 "
      "-Orientation=3 -ISO=1600 -FNumber=5.6 -ExposureTime=0.004 "
      "-DateTimeOriginal='2015:06:07 08:09:10' -GPSLatitude=40.5 "
      "-GPSLatitudeRef=S -GPSLongitude=116.25 -GPSLongitudeRef=E "
      "'-ThumbnailImage<=" +
      thumb.value() + "' '" + path.value() + "'";
  ASSERT_EQ(0, system(command.c_str()));
  std::string bytes;
  // Read only after the command, which rewrites photo.jpg in place.
  ASSERT_TRUE(file_util::ReadFileToString(path, &bytes));
  PhotoFileInfo info;
  ASSERT_TRUE(ReadPhotoFileInfo(Bytes(bytes), bytes.size(), &info));
  EXPECT_EQ(640, info.width);
  EXPECT_EQ(3, info.photo->orientation());
  EXPECT_EQ("Pentax", info.photo->make());
  EXPECT_EQ(1600, info.photo->isospeedratings());
  EXPECT_FLOAT_EQ(5.6f, info.photo->fnumber());
  // 0.004 s is expected as the fraction 1/250.
  EXPECT_EQ(1u, info.photo->exposuretime().num());
  EXPECT_EQ(250u, info.photo->exposuretime().denum());
  // The southern reference makes the latitude negative; the eastern one leaves the longitude
  // positive.
  EXPECT_DOUBLE_EQ(-40.5, info.photo->latitude());
  EXPECT_DOUBLE_EQ(116.25, info.photo->longitude());
  EXPECT_GT(info.photo->originaldatatime(), 0);
  std::string expected_thumb;
  ASSERT_TRUE(file_util::ReadFileToString(thumb, &expected_thumb));
  EXPECT_TRUE(expected_thumb == info.thumbnail);
}

}  // namespace
