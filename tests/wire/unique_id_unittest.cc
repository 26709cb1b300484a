/*
 * Exercises an id made of two signed 64-bit halves, low and high, and its conversions to and from
 * bytes and text. The wire and hex forms put the high half first in big-endian order, while the
 * file id starts with a kind letter and writes the low half first in little-endian order. Two
 * values are special: both halves -1 is the unset id, which failed parsing also returns, and both
 * halves 0 is the null id. Further tests cover the sort order that sets and maps rely on, and ids
 * built from GUID bytes.
 */
#include "core/runtime/unique_id.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Taking each byte as unsigned keeps values from 0x80 up from becoming negative table indexes.
  // The digits are upper case because the result is compared with literals in that form.
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0xF]);
  }
  return out;
}

TEST(UniqueIDTest, SpecialValues) {
  UniqueID unset;
  EXPECT_EQ(unset.low, -1);
  EXPECT_EQ(unset.high, -1);
  EXPECT_TRUE(unset.IsUnset());
  EXPECT_EQ(unset, UniqueID::Unset());
  EXPECT_FALSE(unset.IsValid());
  EXPECT_TRUE(UniqueID::Null().IsNull());
  EXPECT_FALSE(UniqueID::Null().IsValid());

  struct Case {
    int64 low;
    int64 high;
    bool valid;
  };
  // An id is invalid only if both halves are -1 or both are 0; one such half is fine, so (0, -1)
  // is valid.
  const Case kCases[] = {{-1, -1, false}, {0, 0, false}, {0, -1, true},
                         {-1, 0, true},   {1, 2, true},  {0, 1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.low << "," << c.high);
    EXPECT_EQ(UniqueID(c.low, c.high).IsValid(), c.valid);
  }
}

TEST(UniqueIDTest, ExternalForms) {
  struct Case {
    int64 low;
    int64 high;
    const char* wire_hex;  // also the hex form
    const char* file_id;   // kind 'D'
  };
  // A high half of 0 is left out of the file id: (1, 0) gives the letter and 16 digits, (1, 2) the
  // letter and 32. Low 1 is written 0100000000000000 there because its lowest byte comes first.
  // The unset id has a text form too, so parsing that text gives the same result as a failure.
  const Case kCases[] = {
      {1, 2, "00000000000000020000000000000001", "D01000000000000000200000000000000"},
      {1, 0, "00000000000000000000000000000001", "D0100000000000000"},
      {-1, -1, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "DFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {0, 0, "00000000000000000000000000000000", "D0000000000000000"},
      {0x0807060504030201LL, 0x100F0E0D0C0B0A09LL, "100F0E0D0C0B0A090807060504030201",
       "D0102030405060708090A0B0C0D0E0F10"},
      {static_cast<int64>(0x8000000000000000ULL), 0x7FFFFFFFFFFFFFFFLL,
       "7FFFFFFFFFFFFFFF8000000000000000", "D0000000000000080FFFFFFFFFFFFFF7F"},
  };
  for (const Case& c : kCases) {
    UniqueID id(c.low, c.high);
    SCOPED_TRACE(c.wire_hex);
    std::string wire = id.ToBytes();
    ASSERT_EQ(wire.size(), 16u);
    EXPECT_EQ(Hex(wire), c.wire_hex);
    EXPECT_EQ(UniqueID::FromBytes(wire), id);
    EXPECT_EQ(id.ToHexString(), c.wire_hex);
    EXPECT_EQ(UniqueID::FromHexString(c.wire_hex), id);
    EXPECT_EQ(id.ToFileId('D'), c.file_id);
    EXPECT_EQ(UniqueID::FromFileId(c.file_id), id);
    EXPECT_EQ(UniqueID::FromColumns(id.id1(), id.id2()), id);
    EXPECT_EQ(id.id1(), c.low);
    EXPECT_EQ(id.id2(), c.high);
  }
}

// Fewer than 16 bytes give the unset id, while bytes after the sixteenth are ignored. FromBytes
// therefore cannot tell 17 bytes from 16; IsWireForm is the exact length test.
TEST(UniqueIDTest, FromBytesLengths) {
  std::string seventeen = UniqueID(5, 6).ToBytes() + "x";
  struct Case {
    std::string bytes;
    UniqueID expected;
  };
  const Case kCases[] = {
      {"", UniqueID()},
      {std::string(15, '\0'), UniqueID()},
      {std::string(16, '\0'), UniqueID::Null()},
      {seventeen, UniqueID(5, 6)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(UniqueID::FromBytes(c.bytes), c.expected);
    EXPECT_EQ(UniqueID::IsWireForm(c.bytes), c.bytes.size() == 16);
  }
  EXPECT_EQ(UniqueID::FromBytes(nullptr, 16), UniqueID());
}

TEST(UniqueIDTest, MalformedTextFormsGiveTheUnsetId) {
  // These hold 0, 2, 31, 32 and 33 characters; the one of right length fails on its G.
  const char* kHex[] = {"", "00", "0000000000000002000000000000000",
                        "0000000000000002000000000000000G", "000000000000000200000000000000011"};
  for (const char* hex : kHex) EXPECT_TRUE(UniqueID::FromHexString(hex).IsUnset()) << hex;
  EXPECT_EQ(UniqueID::FromHexString("00000000000000020000000000000001"), UniqueID(1, 2));
  // Lower-case digits are accepted too. The first half is the high one, so 0a is high 10 and 0b is
  // low 11.
  EXPECT_EQ(UniqueID::FromHexString("000000000000000a000000000000000b"), UniqueID(11, 10));

  // Only 17 or 33 characters can be valid, the letter plus one or two halves. The rows include the
  // near misses of 16, 18 and 32, and a 17-character name with a bad digit.
  const char* kFileIds[] = {"",
                            "D",
                            "D01",
                            "D010000000000000",
                            "D010000000000000Z",
                            "D01000000000000000",
                            "D0100000000000000020000000000000"};
  for (const char* name : kFileIds) EXPECT_TRUE(UniqueID::FromFileId(name).IsUnset()) << name;
}

// The high half decides first, so (-7, 1) comes before (-8, 2) despite its larger low half. Both
// halves compare as signed: high -1 sorts before high 0, where an unsigned comparison would put it
// last.
TEST(UniqueIDTest, OrderIsHighThenLowSigned) {
  // (low, high) pairs in ascending order.
  const std::vector<UniqueID> kSorted = {UniqueID(-1, -1), UniqueID(5, -1), UniqueID(0, 0),
                                         UniqueID(1, 0),   UniqueID(-7, 1), UniqueID(-8, 2)};
  for (size_t i = 0; i + 1 < kSorted.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(kSorted[i] < kSorted[i + 1]);
    EXPECT_FALSE(kSorted[i + 1] < kSorted[i]);
    EXPECT_TRUE(kSorted[i] != kSorted[i + 1]);
  }
  EXPECT_TRUE(UniqueID() < UniqueID::Null());
  EXPECT_FALSE(UniqueID(1, 1) < UniqueID(1, 1));

  std::set<UniqueID> ids = {UniqueID(1, 0), UniqueID(), UniqueID(1, 0), UniqueID(0, 1)};
  // The repeated (1, 0) collapses, leaving three of four, and the unset id comes first because its
  // high half is -1.
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(*ids.begin(), UniqueID());
  std::map<UniqueID, int> map;
  map[UniqueID(2, 2)] = 1;
  EXPECT_EQ(map.count(UniqueID(2, 2)), 1u);
}

TEST(UniqueIDTest, GuidBytesAndNewIds) {
  const unsigned char kGuid[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                   0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
  // The first eight bytes become the low half and the last eight the high half, each
  // little-endian. As the wire form is big-endian with the high half first, ToBytes gives the 16
  // GUID bytes in exact reverse.
  UniqueID id = UniqueID::FromGuidBytes(kGuid);
  EXPECT_EQ(id.low, 0x0807060504030201LL);
  EXPECT_EQ(id.high, 0x100F0E0D0C0B0A09LL);
  EXPECT_EQ(Hex(id.ToBytes()), "100F0E0D0C0B0A090807060504030201");

  std::set<UniqueID> made;
  for (int i = 0; i < 100; ++i) {
    UniqueID fresh = UniqueID::Generate();
    EXPECT_TRUE(fresh.IsValid());
    made.insert(fresh);
  }
  // The set drops duplicates, so a size of 100 shows that no two generated ids were equal.
  EXPECT_EQ(made.size(), 100u);
}

}  // namespace
