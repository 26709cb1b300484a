// Orientation names and rotation, image kinds, date texts, GUIDs and the
// drag-and-drop payload.

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/logging.h"
#include "core/image/date_string.h"
#include "core/image/image_type.h"
#include "core/image/photo_orientation_convert.h"
#include "core/library/protobuf_clipboard_format.h"
#include "core/runtime/guid.h"
#include "gtest/gtest.h"
#include "tests/wire/wire_test_util.h"

namespace {

// Values outside 1..8 have no name and come back as their decimal text, so -3 gives "-3".
TEST(OrientationTest, Names) {
  struct Case {
    int orientation;
    const wchar_t* name;
  };
  const Case kCases[] = {
      {1, L"正常"},
      {2, L"左右翻转"},
      {3, L"旋转180度"},
      {4, L"上下翻转"},
      {5, L"旋转270并且上下翻转"},
      {6, L"旋转90度"},
      {7, L"旋转90度并且上下翻转"},
      {8, L"旋转270度"},
      {0, L"0"},
      {9, L"9"},
      {-3, L"-3"},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(GetOrientationName(c.orientation), c.name) << c.orientation;
}

// Mirrored quarter turns (5 and 7) are expressed as a rotation plus the horizontal flip; 4 is the
// only row that uses the vertical one. Values outside 1..8, here 0 and 42, must give the identity
// transform.
TEST(OrientationTest, TransformTable) {
  struct Case {
    int orientation;
    int rotation;
    bool h;
    bool v;
  };
  const Case kCases[] = {{1, 0, false, false}, {2, 0, true, false},    {3, 180, false, false},
                         {4, 0, false, true},  {5, 270, true, false},  {6, 90, false, false},
                         {7, 90, true, false}, {8, 270, false, false}, {0, 0, false, false},
                         {42, 0, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.orientation);
    // No row expects -1, nor both flips at once, so an output that OrientationToTransform leaves
    // unwritten fails the comparison.
    int rotation = -1;
    bool h = true, v = true;
    OrientationToTransform(c.orientation, &rotation, &h, &v);
    EXPECT_EQ(rotation, c.rotation);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(v, c.v);
  }
}

// The table holds two closed cycles of clockwise quarter turns, 1-6-3-8 for the plain orientations
// and 2-7-4-5 for the mirrored ones, and a rotation never crosses from one to the other. For
// example, orientation 6 turned by 90 is row 6, column 1, which is 3.
TEST(OrientationTest, RotationOverAllOrientationsAndQuarterTurns) {
  // Rows: orientation 1..8; columns: +0, +90, +180, +270 degrees.
  const int kExpected[8][4] = {
      {1, 6, 3, 8}, {2, 7, 4, 5}, {3, 8, 1, 6}, {4, 5, 2, 7},
      {5, 2, 7, 4}, {6, 3, 8, 1}, {7, 4, 5, 2}, {8, 1, 6, 3},
  };
  // Taken before the loop because the counter is shared by the whole process; comparing against it
  // afterwards shows that no multiple of 90, negative or above 360, trips a check.
  int checks = logging::GetCheckFailureCount();
  for (int o = 1; o <= 8; ++o) {
    for (int q = 0; q < 4; ++q) {
      SCOPED_TRACE(testing::Message() << "orientation " << o << " quarter turns " << q);
      EXPECT_EQ(RotateOrientation(o, 90 * q), kExpected[o - 1][q]);
      // Negative turns and whole extra revolutions land on the same result.
      EXPECT_EQ(RotateOrientation(o, 90 * q - 360), kExpected[o - 1][q]);
      EXPECT_EQ(RotateOrientation(o, 90 * q + 720), kExpected[o - 1][q]);
      // Turning back undoes the turn.
      EXPECT_EQ(RotateOrientation(RotateOrientation(o, 90 * q), -90 * q), o);
    }
  }
  EXPECT_EQ(logging::GetCheckFailureCount(), checks);
  // Outside 1..8 counts as the normal orientation.
  EXPECT_EQ(RotateOrientation(0, 90), 6);
  // 9 is treated as 1, and -90 equals +270, which leads from 1 to 8.
  EXPECT_EQ(RotateOrientation(9, -90), 8);
}

// A degree that is not a multiple of 90 leaves the orientation as it was and logs a check failure.
// The counter is read anew for each degree, so each call must add exactly one.
TEST(OrientationTest, DegreesThatAreNoQuarterTurnAreReported) {
  const int kDegrees[] = {1, 45, -30, 100};
  for (int degree : kDegrees) {
    int checks = logging::GetCheckFailureCount();
    EXPECT_EQ(RotateOrientation(6, degree), 6) << degree;
    EXPECT_EQ(logging::GetCheckFailureCount(), checks + 1) << degree;
  }
}

// The length is judged first: under 20 bytes the answer is unknown even with a JPEG start. From 20
// bytes on, data that matches neither JPEG nor PNG counts as raw, even when it is all zeros.
TEST(ImageTypeTest, RecognisesByFirstBytes) {
  static const char kPngHead[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10";
  // The head contains NUL bytes, so the length must come from the array; building from the bare
  // pointer would stop after the 8 signature bytes. The -1 drops the literal's terminator and
  // leaves 24 bytes.
  const std::string kPng(kPngHead, sizeof(kPngHead) - 1);
  std::string jpeg20(20, '\0');
  jpeg20[0] = '\xFF';
  jpeg20[1] = '\xD8';
  std::string png_other_chunk = kPng;
  // Bytes 8 to 11 are the big-endian length of the first chunk, so this turns 13 into 0x0001000D,
  // or 65549. The signature alone is therefore not enough to be taken as PNG.
  png_other_chunk[9] = '\x01';  // PNG signature but a huge first chunk
  struct Case {
    const char* what;
    std::string bytes;
    ImageType type;
  };
  const Case kCases[] = {
      {"19-byte JPEG", jpeg20.substr(0, 19), IMAGE_TYPE_UNKNOWN},
      {"20-byte JPEG", jpeg20, IMAGE_TYPE_JPEG},
      {"PNG", kPng, IMAGE_TYPE_PNG},
      {"PNG head with other chunk length", png_other_chunk, IMAGE_TYPE_RAW},
      {"20 zero bytes", std::string(20, '\0'), IMAGE_TYPE_RAW},
      {"empty", std::string(), IMAGE_TYPE_UNKNOWN},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GetImageType(c.bytes.data(), static_cast<int32>(c.bytes.size())), c.type) << c.what;
  }
  // A null pointer with a positive length and a negative length with real data must both be turned
  // away before any byte is read.
  EXPECT_EQ(GetImageType(nullptr, 100), IMAGE_TYPE_UNKNOWN);
  EXPECT_EQ(GetImageType(jpeg20.data(), -1), IMAGE_TYPE_UNKNOWN);
}

// Raw images have a MIME type but no extension, as one kind covers many file suffixes. Numbers
// outside the known kinds give empty strings for both.
TEST(ImageTypeTest, MimeTypesAndExtensions) {
  struct Case {
    int type;
    const char* mime;
    const char* extension;
  };
  const Case kCases[] = {{0, "", ""},
                         {1, "image/jpeg", ".jpg"},
                         {2, "image/png", ".png"},
                         {3, "image/x-raw", ""},
                         {4, "", ""},
                         {-1, "", ""}};
  for (const Case& c : kCases) {
    EXPECT_EQ(GetImageMimeType(c.type), c.mime) << c.type;
    EXPECT_EQ(GetImageExtension(c.type), c.extension) << c.type;
  }
}

// Date texts are read and written in local time, so the fixture pins the process to a fixed UTC+8
// zone and puts the old setting back afterwards. Without it the expected values would depend on
// the machine.
class DateStringTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TZ");
    // Keeps an unset TZ apart from one set to an empty string, so TearDown knows whether to
    // restore or to unset it.
    had_tz_ = old != nullptr;
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    if (old) old_tz_ = old;
    // POSIX counts offsets westward, so -8 means eight hours east of UTC.
    setenv("TZ", "CST-8", 1);  // UTC+8 without daylight saving
    tzset();
  }
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library caches the zone, so it must be told to read TZ again after the change.
    tzset();
  }
  // Seconds since 1970 of a UTC+8 wall-clock time.
  static time_t Local(int y, int mo, int d, int h, int mi, int s) {
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so January 2012 is stored as 112 and 0.
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // timegm reads the fields as UTC whatever TZ says, which keeps the expected value independent
    // of the zone code under test. Taking off 28800 seconds then makes 10:20:30 local into
    // 02:20:30 UTC.
    return timegm(&t) - 8 * 3600;
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

// A missing time means midnight and missing seconds mean 0; outer spaces are skipped. Two-digit
// years get a century: 99 becomes 1999 and 05 becomes 2005.
TEST_F(DateStringTest, ReadsDatesAsLocalTime) {
  struct Case {
    const wchar_t* text;
    time_t expected;
  };
  const Case kCases[] = {
      {L"2012-01-31 10:20:30", Local(2012, 1, 31, 10, 20, 30)},
      {L"2012/1/31 10:20:30", Local(2012, 1, 31, 10, 20, 30)},
      {L"2012.01.31", Local(2012, 1, 31, 0, 0, 0)},
      {L"  2012-01-31T10:20  ", Local(2012, 1, 31, 10, 20, 0)},
      {L"2000-02-29 23:59:59", Local(2000, 2, 29, 23, 59, 59)},
      {L"99-12-31", Local(1999, 12, 31, 0, 0, 0)},
      {L"05-06-07", Local(2005, 6, 7, 0, 0, 0)},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DateStringToTime(c.text).ToTimeT(), c.expected) << c.text;
  }
  // The text has 19 characters, so the explicit length of 21 keeps two trailing NULs in the
  // string; the reader must ignore them.
  EXPECT_EQ(DateStringToTime(std::wstring(L"2012-01-31 10:20:30\0\0", 21)).ToTimeT(),
            Local(2012, 1, 31, 10, 20, 30));
}

// The rows cover missing parts, fields out of range, mixed or wrong separators, trailing
// characters and wrong digit counts. An hour needs its minutes: "10" alone fails although "10:20"
// is read. 2011 is no leap year, so February 29 is refused there.
TEST_F(DateStringTest, TextThatIsNoDateGivesTheNullTime) {
  const wchar_t* kTexts[] = {
      L"",
      L"   ",
      L"no date",
      L"2012",
      L"2012-01",
      L"2012-13-01",
      L"2012-00-10",
      L"2011-02-29",
      L"2012-04-31",
      L"0000-00-00 00:00:00",
      L"2012:01:31 10:20:30",
      L"2012-01/31",
      L"2012-01-31 24:00:00",
      L"2012-01-31 10:60",
      L"2012-01-31 10:20:61",
      L"2012-01-31 10",
      L"2012-01-31 10:20:30x",
      L"2012-01-31x",
      L"12345-01-01",
      L"2012-001-01",
      L"0050-01-01",
  };
  for (const wchar_t* text : kTexts) EXPECT_TRUE(DateStringToTime(text).is_null()) << text;
}

// Month, day and hour are written without padding, minutes and seconds with two digits, so seven
// seconds past midnight reads 0:00:07.
TEST_F(DateStringTest, WritesLocalDateTexts) {
  EXPECT_EQ(TimeToDateString(base::Time::FromTimeT(Local(2012, 1, 31, 10, 20, 30))),
            L"2012/1/31 10:20:30");
  EXPECT_EQ(TimeToDateString(base::Time::FromTimeT(Local(1999, 12, 5, 0, 0, 7))),
            L"1999/12/5 0:00:07");
  // Round trip through the reader.
  base::Time t = DateStringToTime(L"2021/10/3 8:05:09");
  // The text comes back unchanged only because it is already in the writer's form; the reader
  // accepts other separators and padding, which the writer does not keep.
  EXPECT_EQ(TimeToDateString(t), L"2021/10/3 8:05:09");
  // Years a date cannot show.
  EXPECT_EQ(TimeToDateString(base::Time::FromTimeT(Local(10000, 1, 1, 0, 0, 0))),
            L"Invalid DateTime");
  EXPECT_EQ(TimeToDateString(base::Time::FromTimeT(Local(99, 12, 31, 0, 0, 0))),
            L"Invalid DateTime");
  // The two ends of the 64-bit internal range must also end in the fixed text.
  EXPECT_EQ(TimeToDateString(base::Time::FromInternalValue(INT64_MAX)), L"Invalid DateTime");
  EXPECT_EQ(TimeToDateString(base::Time::FromInternalValue(INT64_MIN)), L"Invalid DateTime");
}

TEST(GuidTest, FreshRandomNeverSpecial) {
  unsigned char previous[16] = {};
  for (int i = 0; i < 200; ++i) {
    unsigned char guid[16];
    // The array is uninitialised until the call fills it, so a failure has to end the test before
    // the bytes are read.
    ASSERT_TRUE(CreateGuid(guid));
    bool all_zero = true, all_ff = true;
    for (unsigned char b : guid) {
      all_zero = all_zero && b == 0;
      all_ff = all_ff && b == 0xFF;
    }
    EXPECT_FALSE(all_zero);
    EXPECT_FALSE(all_ff);
    // In the Windows GUID layout the third group is little-endian, which puts the version in the
    // high half of byte 7, not byte 6. The value 4 marks a random GUID.
    EXPECT_EQ(guid[7] & 0xF0, 0x40);
    // The top two bits of byte 8 must be 10, the standard variant, so the byte lies in 0x80..0xBF.
    EXPECT_EQ(guid[8] & 0xC0, 0x80);
    EXPECT_NE(std::string(reinterpret_cast<char*>(guid), 16),
              std::string(reinterpret_cast<char*>(previous), 16));
    std::copy(guid, guid + 16, previous);
  }
  EXPECT_FALSE(CreateGuid(nullptr));
}

// Drag data as the photo list writes it: pickle of the serialised list.
std::string Pickle(const std::string& message, int pad = -1) {
  std::string out;
  // A negative pad rounds the message up to a multiple of 4, so 5 bytes take 8; otherwise exactly
  // pad bytes are added, which lets tests build unaligned data.
  size_t padded = pad < 0 ? (message.size() + 3) / 4 * 4 : message.size() + pad;
  // Writes the value low byte first by shifting, so the result does not depend on the host's byte
  // order.
  auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // The payload size counts the 4-byte length field and the padding, while the second number is
  // the true message length, by which a reader tells padding from data. A 36-byte message gives
  // 40, then 36, and 44 bytes in total.
  put32(static_cast<uint32_t>(4 + padded));
  put32(static_cast<uint32_t>(message.size()));
  out += message;
  out.append(padded - message.size(), '\0');
  return out;
}

TEST(PhotoDragDataTest, FormatName) {
  EXPECT_STREQ(GetProtobufClipboardFormat(), "application/vnd.google.protobuf");
  // Both sides are char pointers, so this compares addresses: repeated calls must return the same
  // string object.
  EXPECT_EQ(GetProtobufClipboardFormat(), GetProtobufClipboardFormat());
}

TEST(PhotoDragDataTest, WriteThenRead) {
  Protobuf::CollectionPhotoList list;
  list.set_collection_id(UniqueID(1, 2).ToBytes());
  list.add_photo_ids(UniqueID(3, 4).ToBytes());
  list.add_photo_ids(UniqueID(5, 6).ToBytes());
  std::string data = WritePhotoDragData(list);
  EXPECT_EQ(data.size() % 4, 0u);
  // The test's own Pickle builds the expected bytes, so a mistake made alike in the writer and the
  // reader still shows up.
  EXPECT_EQ(data, Pickle(Protobuf::SerializeMessageAsString(list)));

  Protobuf::CollectionPhotoList read;
  ASSERT_TRUE(ReadPhotoDragData(data, &read));
  EXPECT_EQ(read.SerializePartialAsString(), list.SerializePartialAsString());

  UniqueID source;
  Protobuf::IdList photos;
  // The target album (9, 9) differs from the source (1, 2), so the drop counts as a move and
  // yields the source and the photo ids in their original order.
  ASSERT_TRUE(GetPhotoDropMove(data, UniqueID(9, 9), &source, &photos));
  EXPECT_EQ(source, UniqueID(1, 2));
  ASSERT_EQ(photos.id_size(), 2);
  EXPECT_EQ(UniqueID::FromBytes(photos.id(0)), UniqueID(3, 4));
  EXPECT_EQ(UniqueID::FromBytes(photos.id(1)), UniqueID(5, 6));

  // A drop onto the album the photos came from changes nothing.
  EXPECT_FALSE(GetPhotoDropMove(data, UniqueID(1, 2), &source, &photos));
  // Nothing to move.
  Protobuf::CollectionPhotoList empty;
  // The album id is valid here, so the missing photo ids alone must make the drop fail.
  empty.set_collection_id(UniqueID(1, 2).ToBytes());
  EXPECT_FALSE(GetPhotoDropMove(WritePhotoDragData(empty), UniqueID(9, 9), &source, &photos));
}

TEST(PhotoDragDataTest, MalformedPayloadsAreRejected) {
  using wire_test::Bytes16;
  using wire_test::BytesField;
  // Each field is a tag byte, a length byte and 16 bytes of content, so the message has 36 bytes
  // and its pickle 44. The variants below each damage the header of such a pickle: bytes 0 to 3
  // hold the payload size, bytes 4 to 7 the message length.
  const std::string good = BytesField(1, Bytes16(1)) + BytesField(2, Bytes16(2));
  std::string huge_length = Pickle(good);
  // Together these four bytes read 0x7FFFFFFF, the largest signed 32-bit value, where adding a
  // header size in 32 bits would overflow.
  huge_length[4] = '\xFF';
  huge_length[5] = '\xFF';
  huge_length[6] = '\xFF';
  huge_length[7] = '\x7F';
  std::string negative_length = Pickle(good);
  // Sets the sign bit: 36 becomes 0x80000024, which is negative when read as a signed 32-bit
  // number.
  negative_length[7] = '\x80';
  std::string huge_payload = Pickle(good);
  // Raises the payload size from 40 to 0x10000028, far past the 44 bytes present.
  huge_payload[3] = '\x10';
  std::string tiny_payload = Pickle(good);
  // A payload of 3 cannot even hold the 4-byte length field; subtracting 4 from it unsigned would
  // wrap around.
  tiny_payload[0] = 3;
  tiny_payload[1] = tiny_payload[2] = tiny_payload[3] = 0;
  struct Case {
    const char* what;
    std::string data;
  };
  const Case kCases[] = {
      {"empty", ""},
      {"shorter than the header", std::string("\x04\0\0", 3)},
      {"header only, no message", std::string("\x04\0\0\0\0\0\0\0", 8)},
      {"cut short", Pickle(good).substr(0, 20)},
      {"length beyond the data", huge_length},
      {"negative length", negative_length},
      {"payload size beyond the data", huge_payload},
      {"payload size below the length field", tiny_payload},
      {"not a message", Pickle("\xff\xff\xff")},
      {"no album id", Pickle(BytesField(2, Bytes16(2)))},
      {"album id of 15 bytes",
       Pickle(BytesField(1, std::string(15, 'a')) + BytesField(2, Bytes16(2)))},
      {"album id of 17 bytes",
       Pickle(BytesField(1, std::string(17, 'a')) + BytesField(2, Bytes16(2)))},
      {"photo id of 15 bytes", Pickle(BytesField(1, Bytes16(1)) + BytesField(2, Bytes16(2)) +
                                      BytesField(2, std::string(15, 'b')))},
      {"empty photo id", Pickle(BytesField(1, Bytes16(1)) + BytesField(2, ""))},
      {"sub-field length past the message", Pickle(BytesField(1, Bytes16(1)).substr(0, 10))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Protobuf::CollectionPhotoList list;
    // Filled in advance so that the checks below prove a failed read clears the caller's list and
    // leaves no old or half-parsed content.
    list.set_collection_id("stale");
    EXPECT_FALSE(ReadPhotoDragData(c.data, &list));
    EXPECT_FALSE(list.has_collection_id());
    EXPECT_EQ(list.photo_ids_size(), 0);
    UniqueID source;
    Protobuf::IdList photos;
    EXPECT_FALSE(GetPhotoDropMove(c.data, UniqueID(9, 9), &source, &photos));
    EXPECT_TRUE(source.IsUnset());
    EXPECT_EQ(photos.id_size(), 0);
  }
  // The reader must stop at the declared data: a copy of exact size on the heap
  // lets AddressSanitizer catch any read past it.
  for (const Case& c : kCases) {
    char* exact = new char[c.data.size() + 1];
    std::copy(c.data.begin(), c.data.end(), exact);
    Protobuf::CollectionPhotoList list;
    EXPECT_FALSE(ReadPhotoDragData(exact, c.data.size(), &list)) << c.what;
    delete[] exact;
  }
  Protobuf::CollectionPhotoList list;
  // Null input with a nonzero size and a null output list must both fail without being
  // dereferenced.
  EXPECT_FALSE(ReadPhotoDragData(nullptr, 16, &list));
  EXPECT_FALSE(ReadPhotoDragData(good, nullptr));
}

TEST(PhotoDragDataTest, UnpaddedAndOverPaddedPicklesAreRead) {
  using wire_test::Bytes16;
  using wire_test::BytesField;
  // The last two bytes encode field 3 as the varint 1 and bring the message to 38 bytes, which is
  // no multiple of 4.
  const std::string good = BytesField(1, Bytes16(1)) + BytesField(2, Bytes16(2)) + "\x18\x01";
  ASSERT_NE(good.size() % 4, 0u);
  // The payload sizes become 42 and 49, neither aligned, so the reader has to rely on the stored
  // message length and not demand the writer's padding.
  const int kPads[] = {0, 7};
  for (int pad : kPads) {
    Protobuf::CollectionPhotoList list;
    EXPECT_TRUE(ReadPhotoDragData(Pickle(good, pad), &list)) << pad;
    EXPECT_EQ(list.photo_ids_size(), 1);
  }
}

}  // namespace
