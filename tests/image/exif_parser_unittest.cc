/*
 * Checks the EXIF parser and the code that turns its entries into a photo record, on TIFF blocks
 * put together in memory. Most tests describe directories to a TiffBuilder, parse the built bytes
 * through Parsed, and then look at the entries or at the record PhotoFrom fills. Some blocks are
 * written out by hand, for headers and directories that are broken on purpose. Well-formed blocks
 * must give exact values, and malformed ones must lose only the parts that do not fit.
 */
#include "core/image/exif_parser.h"

#include <math.h>

#include <memory>
#include <string>

#include "base/logging.h"
#include "core/image/exif_reader.h"
#include "core/image/photo_file_info.h"
#include "gtest/gtest.h"
#include "tests/image/test_images.h"

using image_test::TiffBuilder;

namespace {

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Parses |tiff| and hands the chain over.
struct Parsed {
  // The parser gets a pointer into |bytes|, so |bytes| has to be declared before |parser|: members
  // are initialised in the order of their declaration, whatever the order written here.
  explicit Parsed(const std::string& tiff) : bytes(tiff), parser(bytes.size(), Bytes(bytes)) {
    ok = parser.Parse();
  }
  const Exif::ExifIfd* ifd0() const { return parser.entries(); }
  std::string bytes;
  Exif::ExifParser parser;
  bool ok = false;
};

// Ends only at a null |next|, so a parser that kept a loop in the chain would hang the test here.
int ChainLength(const Exif::ExifIfd* ifd) {
  int n = 0;
  for (; ifd; ifd = ifd->next) ++n;
  return n;
}

// A block with one value of every kind the photo record takes.
std::string FullExif(bool big_endian, uint16_t magic = 42) {
  TiffBuilder t(big_endian, magic);
  int ifd0 = t.AddIfd();
  int exif = t.AddIfd();
  int gps = t.AddIfd();
  // The length is passed so that the terminating NUL becomes part of the value; a string made from
  // the bare literal would stop before it.
  t.AddAscii(ifd0, 271, std::string("Canon\0", 6));
  t.AddAscii(ifd0, 272, std::string("EOS 5D Mark IV\0", 15));
  t.AddShorts(ifd0, 274, {6});
  t.AddSubIfd(ifd0, 34665, exif);
  t.AddSubIfd(ifd0, 34853, gps);
  t.AddRationals(exif, 33434, {{1, 250}});
  t.AddRationals(exif, 33437, {{28, 10}});
  t.AddShorts(exif, 34850, {2});
  t.AddShorts(exif, 34855, {400});
  t.AddAscii(exif, 36867, std::string("2012:01:31 10:20:30\0", 20));
  // Type 10 is SRATIONAL. The builder takes unsigned numbers, so -2 goes in as 0xFFFFFFFE and has
  // to come back signed.
  t.AddRationals(exif, 37380, {{static_cast<uint32_t>(-2), 3}}, 10);
  t.AddShorts(exif, 37383, {5});
  t.AddShorts(exif, 37385, {16});
  t.AddRationals(exif, 37386, {{50, 1}});
  t.AddShorts(exif, 41987, {1});
  t.AddShorts(exif, 41989, {80});
  t.AddAscii(gps, 1, std::string("S\0", 2));
  t.AddRationals(gps, 2, {{40, 1}, {30, 1}, {0, 1}});
  t.AddAscii(gps, 3, std::string("W\0", 2));
  t.AddRationals(gps, 4, {{116, 1}, {15, 1}, {36, 1}});
  return t.Build();
}

// Parse's result is not checked: a block without IFD0 passes a null chain on. The record is used
// after |parsed| and its bytes are gone, so its values must not point into them.
scoped_refptr<Protobuf::Photo> PhotoFrom(const std::string& tiff) {
  Parsed parsed(tiff);
  PhotoFileInfo info;
  info.photo = new Protobuf::Photo;
  FillPhotoFromExif(&info, parsed.ifd0());
  return info.photo;
}

// Comparing the serialised records covers every field at once. The two fixed values after it are
// needed because two records left equally empty would compare equal too.
TEST(ExifParserTest, BigAndLittleEndianGiveTheSameValues) {
  for (uint16_t magic : {42, 20306}) {
    SCOPED_TRACE(magic);
    scoped_refptr<Protobuf::Photo> le = PhotoFrom(FullExif(false, magic));
    scoped_refptr<Protobuf::Photo> be = PhotoFrom(FullExif(true, magic));
    EXPECT_EQ(le->SerializePartialAsString(), be->SerializePartialAsString());
    EXPECT_EQ(6, be->orientation());
    EXPECT_EQ(400, be->isospeedratings());
  }
}

TEST(ExifParserTest, MapsEveryTagOfTheTable) {
  scoped_refptr<Protobuf::Photo> photo = PhotoFrom(FullExif(false));
  EXPECT_EQ(6, photo->orientation());
  EXPECT_EQ("Canon", photo->make());  // no terminator
  EXPECT_EQ("EOS 5D Mark IV", photo->model());
  EXPECT_EQ(2, photo->exposureprogram());
  EXPECT_EQ(1u, photo->exposuretime().num());
  EXPECT_EQ(250u, photo->exposuretime().denum());
  EXPECT_FLOAT_EQ(50.0f, photo->focallength());
  EXPECT_FLOAT_EQ(80.0f, photo->focallengthin35mmfilm());
  EXPECT_FLOAT_EQ(2.8f, photo->fnumber());
  EXPECT_EQ(400, photo->isospeedratings());
  EXPECT_EQ(-2, photo->exposurebiasvalue().num());
  EXPECT_EQ(3, photo->exposurebiasvalue().denum());
  EXPECT_EQ(16, photo->flash());
  EXPECT_EQ(5, photo->meteringmode());
  EXPECT_EQ(1, photo->whitebalance());
  // 40 degrees and 30 minutes are 40.5, negative because the reference is S. The longitude is 116
  // + 0.25 + 0.01 = 116.26, negative for W.
  EXPECT_DOUBLE_EQ(-40.5, photo->latitude());
  EXPECT_DOUBLE_EQ(-(116 + 15 / 60.0 + 36 / 3600.0), photo->longitude());
  // Local time, as the date parser reads it.
  struct tm local = {};
  // tm counts years from 1900 and months from 0, so 112 and 0 mean January 2012. With tm_isdst at
  // -1, mktime finds out itself whether summer time applies.
  local.tm_year = 112;
  local.tm_mon = 0;
  local.tm_mday = 31;
  local.tm_hour = 10;
  local.tm_min = 20;
  local.tm_sec = 30;
  local.tm_isdst = -1;
  EXPECT_EQ(static_cast<int64>(mktime(&local)), photo->originaldatatime());
}

// Each entry has a known tag but breaks one condition, such as its type, its count or a missing
// partner. The field must then stay unset, not hold a default. The date differs: its type is
// right, so the field is set, with 0 for text that cannot be read.
TEST(ExifParserTest, WrongTypesAndEmptyValuesLeaveFieldsUnset) {
  TiffBuilder t(false);
  int ifd0 = t.AddIfd();
  int exif = t.AddIfd();
  int gps = t.AddIfd();
  t.AddLongs(ifd0, 274, {6});         // LONG, not SHORT
  t.AddBytes(ifd0, 271, 7, "Canon");  // UNDEFINED, not ASCII
  t.AddRawEntry(ifd0, 272, 2, 0, 0);  // ASCII of count 0
  t.AddSubIfd(ifd0, 34665, exif);
  t.AddSubIfd(ifd0, 34853, gps);
  t.AddShorts(exif, 33437, {28});         // SHORT, not RATIONAL
  t.AddRawEntry(exif, 34855, 3, 0, 0);    // SHORT of count 0
  t.AddRationals(exif, 37380, {{1, 3}});  // RATIONAL, not SRATIONAL
  t.AddAscii(exif, 36867, std::string("not a date\0", 11));
  t.AddRawEntry(gps, 1, 2, 0, 0);  // reference of count 0
  t.AddRationals(gps, 2, {{40, 1}});
  t.AddRationals(gps, 4, {{116, 1}});  // no longitude reference
  scoped_refptr<Protobuf::Photo> photo = PhotoFrom(t.Build());
  EXPECT_FALSE(photo->has_orientation());
  EXPECT_FALSE(photo->has_make());
  EXPECT_FALSE(photo->has_model());
  EXPECT_FALSE(photo->has_fnumber());
  EXPECT_FALSE(photo->has_isospeedratings());
  EXPECT_FALSE(photo->has_exposurebiasvalue());
  EXPECT_EQ(0, photo->originaldatatime());  // present, but rejected by the parser
  EXPECT_TRUE(photo->has_originaldatatime());
  EXPECT_FALSE(photo->has_latitude());
  EXPECT_FALSE(photo->has_longitude());
}

TEST(ExifParserTest, NoEntriesChangeNothing) {
  PhotoFileInfo info;
  info.photo = new Protobuf::Photo;
  FillPhotoFromExif(&info, nullptr);
  // A size of 0 shows that no field was set, not even to its default value.
  EXPECT_EQ(0u, info.photo->ByteSizeLong());
}

TEST(ExifParserTest, GpsToDegreesUsesUpToThreeRationals) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> values;
    double expected;
  } cases[] = {
      {{{40, 1}}, 40.0},
      {{{40, 1}, {30, 1}}, 40.5},
      {{{40, 1}, {30, 1}, {36, 1}}, 40.51},
      {{{4050, 100}, {0, 1}, {0, 1}}, 40.5},
      {{{40, 1}, {30, 1}, {0, 1}, {59, 1}}, 40.5},  // a fourth value is ignored
  };
  for (const Case& c : cases) {
    TiffBuilder t(true);
    int ifd = t.AddIfd();
    t.AddRationals(ifd, 2, c.values);
    Parsed parsed(t.Build());
    double degrees = -1;
    ASSERT_TRUE(GpsToDegrees(Exif::FindExifEntry(parsed.ifd0(), 2), &degrees));
    // The tolerance is far below what a fourth value could add: 59 divided by 60 three times is
    // about 0.00027.
    EXPECT_NEAR(c.expected, degrees, 1e-12);
  }
  // A zero denominator in any rational used gives no value (never inf or NaN).
  const std::vector<std::pair<uint32_t, uint32_t>> zero_cases[] = {
      {{1, 0}}, {{0, 0}}, {{40, 1}, {30, 0}}, {{40, 1}, {30, 1}, {36, 0}}};
  for (const auto& values : zero_cases) {
    TiffBuilder t(false);
    int ifd = t.AddIfd();
    t.AddRationals(ifd, 2, values);
    Parsed parsed(t.Build());
    double degrees = -1;
    EXPECT_FALSE(GpsToDegrees(Exif::FindExifEntry(parsed.ifd0(), 2), &degrees));
    // The output must keep its old value on failure, which the -1 set beforehand makes visible.
    EXPECT_EQ(-1, degrees);
  }
}

// Only the colons of the date become dashes, those of the time stay. One colon alone is changed as
// well. A NUL ends the search, so the colons behind it stay, yet the text keeps its full length
// with the NUL in it.
TEST(ExifParserTest, FormatExifDateChangesTheFirstTwoColons) {
  struct Case {
    std::string value;
    std::wstring expected;
  } cases[] = {
      {std::string("2012:01:31 10:20:30\0", 20), std::wstring(L"2012-01-31 10:20:30\0", 20)},
      {"2012:01", L"2012-01"},
      {std::string("2012\0:01:31", 11), std::wstring(L"2012\0:01:31", 11)},
      {"", L""},
  };
  for (const Case& c : cases) {
    TiffBuilder t(false);
    int ifd = t.AddIfd();
    t.AddAscii(ifd, 36867, c.value);
    Parsed parsed(t.Build());
    const Exif::ExifEntry* entry = Exif::FindExifEntry(parsed.ifd0(), 36867);
    ASSERT_TRUE(entry);
    EXPECT_EQ(c.expected, FormatExifDate(entry));
  }
}

// Here Parse itself fails. Where the header is sound but IFD0 cannot be read, it succeeds with an
// empty chain, as MalformedBlocksAreCutOff shows.
TEST(ExifParserTest, RejectsHeadersThatAreNoTiff) {
  const std::string cases[] = {
      std::string("MM\0\x2b\0\0\0\x08", 8),  // magic 43
      std::string("XX\0\x2a\0\0\0\x08", 8),  // byte order
      std::string("MM\0\x2a\0\0", 6),        // cut inside the header
      std::string("II", 2),
  };
  for (const std::string& c : cases) {
    Parsed parsed(c);
    EXPECT_FALSE(parsed.ok);
    EXPECT_FALSE(parsed.ifd0());
  }
}

TEST(ExifParserTest, ReadsTheChainAndSubIfds) {
  TiffBuilder t(true);
  int ifd0 = t.AddIfd();
  int ifd1 = t.AddIfd();
  int sub = t.AddIfd();
  t.AddShorts(ifd0, 274, {3});
  t.AddSubIfd(ifd0, 34665, sub);
  t.AddShorts(sub, 34855, {100});
  t.SetNext(ifd0, ifd1);
  t.AddShorts(ifd1, 259, {6});
  Parsed parsed(t.Build());
  ASSERT_TRUE(parsed.ok);
  // IFD0 and IFD1 make two; the sub-IFD hangs from an entry and does not count as part of the
  // chain.
  EXPECT_EQ(2, ChainLength(parsed.ifd0()));
  const Exif::ExifEntry* list = Exif::FindExifEntry(parsed.ifd0(), 34665);
  ASSERT_TRUE(list);
  // The entry was written as an offset; the parser gives it a type of its own and puts the parsed
  // directories in |ifds|.
  EXPECT_EQ(Exif::EXIF_TYPE_IFD_LIST, list->type);
  ASSERT_EQ(1u, list->ifds.size());
  ASSERT_TRUE(list->ifds[0]);
  EXPECT_EQ(100, Exif::FindExifEntry(list->ifds[0], 34855)->GetShort(0));
}

// Broken blocks: the parser answers, leaves out what does not fit and never
// reads outside the data (ASan watches the last point).
TEST(ExifParserTest, MalformedBlocksAreCutOff) {
  struct Case {
    const char* name;
    std::string tiff;
    // True in all the cases below: a sound header is enough for Parse to succeed, however broken
    // the directories are.
    bool ok;
    int chain;         // IFDs in the chain
    int ifd0_entries;  // entries kept in IFD0 (-1: no IFD0)
  };
  std::vector<Case> cases;
  {
    TiffBuilder t(false);
    int ifd = t.AddIfd();
    t.AddRawEntry(ifd, 271, 2, 0xFFFFFFFFu, 8);    // ASCII of 4 G bytes
    // 8 x 0x20000001 is 0x100000008, which 32 bits cut to 8, and 2 x 0x80000001 is cut to 2. Sizes
    // worked out that way would seem to fit, so these entries test that the check does not wrap.
    // Only tag 259 is kept.
    t.AddRawEntry(ifd, 33434, 5, 0x20000001u, 8);  // 8 x count wraps in 32 bits
    t.AddRawEntry(ifd, 274, 3, 0x80000001u, 8);    // 2 x count wraps in 32 bits
    t.AddShorts(ifd, 259, {1});
    cases.push_back({"huge counts", t.Build(), true, 1, 1});
  }
  {
    TiffBuilder t(false);
    int ifd = t.AddIfd();
    t.AddRawEntry(ifd, 271, 2, 100, 0x7FFFFFF0u);  // data far past the end
    t.AddRawEntry(ifd, 272, 2, 100, 0xFFFFFFFCu);  // offset + length wraps in 32 bits
    cases.push_back({"entry data past the end", t.Build(), true, 1, 0});
  }
  {
    TiffBuilder t(false);
    int ifd = t.AddIfd();
    // An entry of count 0 with a known type is kept, and is the one entry expected.
    t.AddRawEntry(ifd, 271, 2, 0, 0);
    t.AddRawEntry(ifd, 999, 13, 1, 0);  // type IFD is not kept
    t.AddRawEntry(ifd, 998, 0, 1, 0);
    cases.push_back({"count 0 and unknown types", t.Build(), true, 1, 1});
  }
  {
    TiffBuilder t(true);
    int ifd = t.AddIfd();
    t.AddShorts(ifd, 274, {1});
    // The chain must be cut where it returns to a directory already read, so IFD0 counts once; in
    // the next case each of the two counts once.
    t.SetNext(ifd, ifd);
    cases.push_back({"chain pointing to itself", t.Build(), true, 1, 1});
  }
  {
    TiffBuilder t(true);
    int a = t.AddIfd();
    int b = t.AddIfd();
    t.SetNext(a, b);
    t.SetNext(b, a);
    cases.push_back({"chain of two in a loop", t.Build(), true, 2, 0});
  }
  {
    TiffBuilder t(false);
    int ifd0 = t.AddIfd();
    int exif = t.AddIfd();
    t.AddSubIfd(ifd0, 34665, exif);
    // Loops can also run through entries instead of |next|. IFD0 still keeps its single entry, and
    // parsing has to come to an end.
    t.AddSubIfd(exif, 34665, ifd0);  // back to IFD0
    t.AddSubIfd(exif, 40965, exif);  // to itself
    cases.push_back({"sub-IFDs containing each other", t.Build(), true, 1, 1});
  }
  {
    // The count claims 65535 entries of 12 bytes each, but only 30 bytes follow. The whole
    // directory is dropped, not read as far as it goes.
    std::string tiff =
        std::string("II\x2a\0\x08\0\0\0", 8) + std::string("\xFF\xFF", 2) + std::string(30, '\0');
    cases.push_back({"IFD entry count past the end", tiff, true, 0, -1});
  }
  {
    cases.push_back(
        {"IFD0 offset past the end", std::string("MM\0\x2a\xFF\xFF\xFF\xF0", 8), true, 0, -1});
  }
  {
    // The smallest whole directory: 8 bytes of header, a 2-byte count of 0 and a 4-byte next
    // offset of 0. It exists but has no entries, unlike the two cases before it, which give no
    // IFD0.
    std::string tiff = std::string("II\x2a\0\x08\0\0\0\0\0\0\0\0\0", 14);
    cases.push_back({"empty IFD0", tiff, true, 1, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(c.tiff);
    EXPECT_EQ(c.ok, parsed.ok);
    EXPECT_EQ(c.chain, ChainLength(parsed.ifd0()));
    // For -1 the chain length of 0 has already shown that there is no IFD0.
    if (c.ifd0_entries >= 0) {
      ASSERT_TRUE(parsed.ifd0());
      EXPECT_EQ(static_cast<size_t>(c.ifd0_entries), parsed.ifd0()->entries.size());
    }
  }
}

// Twenty directories, each inside the one before, offer 19 levels below IFD0. kMaxDepth has to
// stay under 19 for this test to show a limit; a higher one needs a longer list.
TEST(ExifParserTest, DeeplyNestedSubIfdsStopAtTheDepthLimit) {
  TiffBuilder t(false);
  std::vector<int> ifds;
  for (int i = 0; i < 20; ++i) ifds.push_back(t.AddIfd());
  for (int i = 0; i + 1 < 20; ++i) t.AddSubIfd(ifds[i], 330, ifds[i + 1]);
  Parsed parsed(t.Build());
  ASSERT_TRUE(parsed.ok);
  int depth = 0;
  const Exif::ExifIfd* ifd = parsed.ifd0();
  while (ifd) {
    const Exif::ExifEntry* e = Exif::FindExifEntry(ifd, 330);
    if (!e || e->ifds.empty()) break;
    ifd = e->ifds[0];
    // A null directory in the list is where the parser stopped, and is not counted as a level.
    if (ifd) ++depth;
  }
  EXPECT_EQ(Exif::ExifParser::kMaxDepth, depth);
}

TEST(ExifParserTest, FindThumbnail) {
  const std::string thumb = "\xFF\xD8thumbnail bytes\xFF\xD9";
  struct Case {
    const char* name;
    bool in_sub_ifd;
    bool with_length;
    uint32_t offset_shift;  // added to the real offset
    bool found;
  } cases[] = {
      {"in IFD1", false, true, 0, true},
      {"in the first SubIFD", true, true, 0, true},
      {"no length", false, false, 0, false},
      {"past the end", false, true, 1000000, false},
      {"overlapping the end", false, true, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffBuilder t(true);
    int ifd0 = t.AddIfd();
    int holder = t.AddIfd();
    if (c.in_sub_ifd) {
      t.AddSubIfd(ifd0, 330, holder);
    } else {
      t.SetNext(ifd0, holder);
    }
    int blob = t.AddBlob(thumb);
    // The builder fills in the blob's real offset. Cases with a shift need a wrong one, so their
    // block is built again below and replaces this one.
    if (c.offset_shift == 0) {
      t.AddBlobOffset(holder, 513, blob);
    }
    if (c.with_length) t.AddLongs(holder, 514, {static_cast<uint32_t>(thumb.size())});
    std::string tiff = t.Build();
    if (c.offset_shift) {
      // The thumbnail is the last thing in the block (padded to even size).
      auto build = [&](uint32_t offset) {
        TiffBuilder t2(true);
        int a = t2.AddIfd();
        int b = t2.AddIfd();
        t2.SetNext(a, b);
        t2.AddBlob(thumb);
        t2.AddLongs(b, 513, {offset});
        t2.AddLongs(b, 514, {static_cast<uint32_t>(thumb.size())});
        return t2.Build();
      };
      std::string probe = build(0);
      // The thumbnail has 19 bytes and takes 20 with padding, so it starts 20 before the end.
      // Moved by 4, it would end 3 bytes past the block. Building with offset 0 first is enough to
      // find the place, as the offset's value does not change the block's size.
      uint32_t real = static_cast<uint32_t>(probe.size() - ((thumb.size() + 1) & ~size_t(1)));
      ASSERT_EQ(thumb, probe.substr(real, thumb.size()));
      tiff = build(real + c.offset_shift);
    }
    Exif::JpegExif wanting;
    wanting.Read(nullptr, 0, true);  // only sets the wish for a thumbnail
    // A thumbnail that is missing or out of range does not make the block fail; it only leaves
    // thumbnail() empty.
    ASSERT_TRUE(Exif::ParseExifBlock(Bytes(tiff), tiff.size(), &wanting));
    EXPECT_EQ(c.found ? thumb : std::string(), wanting.thumbnail());
  }
}

TEST(ExifParserTest, IsExifSegment) {
  const std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0", 15);
  const std::string xmp("http://ns.adobe.com/xap/1.0/\0", 29);
  // The 6-byte signature and the 8-byte TIFF header make 14 bytes, and a segment has to be longer
  // than that. The XMP one is long enough but starts with another signature.
  EXPECT_TRUE(Exif::IsExifSegment(Bytes(exif), 15));
  EXPECT_FALSE(Exif::IsExifSegment(Bytes(exif), 14));  // too short (and reported)
  EXPECT_FALSE(Exif::IsExifSegment(Bytes(xmp), xmp.size()));
}

}  // namespace
