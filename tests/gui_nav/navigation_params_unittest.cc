/*
 * Checks the parameter object that navigation passes to pages: a case-sensitive command plus
 * string values under keys. An id is stored as ordinary text under its key, so the id tests can
 * write a raw string and read it back as an id, or the reverse. Lookups report success through
 * their result and write to an output argument.
 */
#include "brindle/gui/frame/navigation_params.h"

#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace {

TEST(NavigationParamsTest, CommandAndStrings) {
  NavigationParams empty;
  EXPECT_TRUE(empty.IsCommand(""));
  EXPECT_FALSE(empty.has_values());
  std::wstring value = L"kept";
  EXPECT_FALSE(empty.GetString("owner", &value));
  // A failed lookup leaves the caller's value as it was.
  EXPECT_EQ(L"kept", value);

  NavigationParams params("display");
  EXPECT_TRUE(params.IsCommand("display"));
  EXPECT_FALSE(params.IsCommand("Display"));
  EXPECT_FALSE(params.IsCommand("display "));
  params.SetString("owner", L"老王");
  // Setting a key again replaces its value.
  params.SetString("owner", L"小李");
  ASSERT_TRUE(params.GetString("owner", &value));
  EXPECT_EQ(L"小李", value);
  EXPECT_FALSE(params.GetString("other", &value));
}

TEST(NavigationParamsTest, CopiesAreIndependent) {
  NavigationParams source("display");
  source.SetString("owner", L"a");
  NavigationParams copy(source);
  copy.SetString("owner", L"b");
  std::wstring value;
  ASSERT_TRUE(source.GetString("owner", &value));
  EXPECT_EQ(L"a", value);

  // Assignment makes an equal copy, also of a source without values.
  NavigationParams target("create");
  target.SetString("stale", L"x");
  target = NavigationParams("refresh");
  EXPECT_TRUE(target.IsCommand("refresh"));
  // Assignment replaces the values too: the source has none, so the old key is gone rather than
  // merged.
  EXPECT_FALSE(target.GetString("stale", &value));
  target = source;
  ASSERT_TRUE(target.GetString("owner", &value));
  EXPECT_EQ(L"a", value);
}

TEST(NavigationParamsTest, UniqueIdRoundTrip) {
  const int64 kMin = std::numeric_limits<int64>::min();
  const int64 kMax = std::numeric_limits<int64>::max();
  // The last pair holds both ends of the range; the minimum has no positive counterpart, so
  // parsing digits first and negating afterwards would overflow.
  const UniqueID ids[] = {UniqueID(), UniqueID::Null(), UniqueID(7, 8), UniqueID(-5, 123456789),
                          UniqueID(kMin, kMax)};
  for (const UniqueID& id : ids) {
    NavigationParams params;
    params.SetUniqueID("album", id);
    // Starts at a pair that isn't among the ids, so a read that writes nothing is noticed.
    UniqueID read(1, 1);
    ASSERT_TRUE(params.GetUniqueID("album", &read)) << id.low << "|" << id.high;
    EXPECT_EQ(id.low, read.low);
    EXPECT_EQ(id.high, read.high);
  }
  NavigationParams unset;
  unset.SetUniqueID("album", UniqueID());
  std::wstring text;
  ASSERT_TRUE(unset.GetString("album", &text));
  EXPECT_EQ(L"-1|-1", text);
}

TEST(NavigationParamsTest, UniqueIdParsing) {
  // Empty pieces between bars are skipped and the first two others count: "1||2" gives 1 and 2,
  // "1|2|3" drops the 3. Each must be a whole int64, so "1|2x" fails. The numbers of a failing
  // case are not compared.
  struct Case {
    const wchar_t* text;
    bool ok;
    int64 low;
    int64 high;
  } cases[] = {
      {L"-1|-1", true, -1, -1},
      {L"5", false, 0, 0},
      {L"x|1", false, 0, 0},
      {L"1||2", true, 1, 2},
      {L"1|2|3", true, 1, 2},
      {L"|1|2", true, 1, 2},
      {L"1|", false, 0, 0},
      {L"", false, 0, 0},
      {L"|", false, 0, 0},
      {L"1|2x", false, 0, 0},
      {L"1.5|2", false, 0, 0},
      {L"99999999999999999999|1", false, 0, 0},
      {L"-9223372036854775808|9223372036854775807", true, std::numeric_limits<int64>::min(),
       std::numeric_limits<int64>::max()},
  };
  for (const Case& c : cases) {
    NavigationParams params;
    params.SetString("album", c.text);
    UniqueID id(0, 0);
    EXPECT_EQ(c.ok, params.GetUniqueID("album", &id)) << "case " << (&c - cases);
    if (c.ok) {
      EXPECT_EQ(c.low, id.low);
      EXPECT_EQ(c.high, id.high);
    }
  }
  NavigationParams params;
  params.SetUniqueID("album", UniqueID(1, 2));
  // A null output is refused even though the key holds a valid id.
  EXPECT_FALSE(params.GetUniqueID("album", nullptr));
  UniqueID id;
  EXPECT_FALSE(params.GetUniqueID("photo", &id));
}

}  // namespace
