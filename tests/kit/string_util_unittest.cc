/*
 * Checks the string helpers, the number and hex conversions and the printf-style formatting,
 * mostly by running tables of inputs through them. The tests share no state. Much of what they pin
 * is what happens to the output argument: the number parsers leave it alone on failure,
 * SplitString and SStringPrintf replace it, and HexStringToBytes and StringAppendF add to it.
 */
#include "base/string_util.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/string_number_conversions.h"
#include "base/stringprintf.h"

namespace {

TEST(StringUtilTest, CaseAndTrim) {
  // Only ASCII letters change case; the bytes of other characters must pass through untouched.
  EXPECT_EQ("abc 中文 xyz", StringToLowerASCII("AbC 中文 XyZ"));
  EXPECT_EQ("ABC 中文 XYZ", StringToUpperASCII("AbC 中文 XyZ"));
  EXPECT_EQ(L"abc 中文", StringToLowerASCII(std::wstring(L"ABC 中文")));
  EXPECT_EQ(L"ABC", StringToUpperASCII(std::wstring(L"abc")));

  struct Case {
    const char* input;
    TrimPositions positions;
    const char* output;
    // The ends where something was really removed, which can be less than was asked: "ab " with
    // TRIM_ALL reports TRIM_TRAILING. A string of blanks only reports the positions asked for,
    // while an empty one reports TRIM_NONE.
    TrimPositions trimmed;
  };
  const Case cases[] = {
      {" \t a b \r\n", TRIM_ALL, "a b", TRIM_ALL},
      {" \t a b \r\n", TRIM_LEADING, "a b \r\n", TRIM_LEADING},
      {" \t a b \r\n", TRIM_TRAILING, " \t a b", TRIM_TRAILING},
      {" \t a b \r\n", TRIM_NONE, " \t a b \r\n", TRIM_NONE},
      {"ab ", TRIM_ALL, "ab", TRIM_TRAILING},
      {"   ", TRIM_ALL, "", TRIM_ALL},
      {"   ", TRIM_LEADING, "", TRIM_LEADING},
      {"   ", TRIM_TRAILING, "", TRIM_TRAILING},
      {"", TRIM_ALL, "", TRIM_NONE},
      {"\xE3\x80\x80x", TRIM_ALL, "\xE3\x80\x80x", TRIM_NONE},  // ideographic space is not ASCII
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(c.trimmed, TrimWhitespaceASCII(std::string(c.input), c.positions, &output))
        << c.input;
    EXPECT_EQ(c.output, output);
    EXPECT_EQ(c.output, TrimWhitespaceASCII(std::string_view(c.input), c.positions));
  }
  // In place.
  std::string in_place = "  x  ";
  // Input and output are the same string here, so the function may not clear the output before it
  // has read the input.
  TrimWhitespaceASCII(in_place, TRIM_ALL, &in_place);
  EXPECT_EQ("x", in_place);
}

TEST(StringUtilTest, StartsEndsAndEquals) {
  EXPECT_TRUE(StartsWithASCII("javascript:x", "javascript:", true));
  EXPECT_FALSE(StartsWithASCII("JavaScript:x", "javascript:", true));
  EXPECT_TRUE(StartsWithASCII("JavaScript:x", "javascript:", false));
  EXPECT_TRUE(StartsWithASCII("abc", "", true));
  EXPECT_FALSE(StartsWithASCII("ab", "abc", false));

  EXPECT_TRUE(EndsWith("photo.JPG", ".jpg", false));
  EXPECT_FALSE(EndsWith("photo.JPG", ".jpg", true));
  EXPECT_TRUE(EndsWith("photo.jpg", "", true));
  // The text is shorter than the suffix. Lengths must be compared first, since 1 - 4 in size_t
  // would wrap to a huge offset.
  EXPECT_FALSE(EndsWith("g", ".jpg", false));
  EXPECT_TRUE(EndsWith(std::wstring_view(L"照片.JPG"), std::wstring_view(L".jpg"), false));
  EXPECT_TRUE(StartsWith(std::wstring_view(L"ABC"), std::wstring_view(L"ab"), false));

  EXPECT_TRUE(LowerCaseEqualsASCII("Content-Type", "content-type"));
  // Only the first argument is lowered; the second must already be lower case, so even identical
  // mixed-case strings do not match.
  EXPECT_FALSE(LowerCaseEqualsASCII("Content-Type", "Content-Type"));
  EXPECT_FALSE(LowerCaseEqualsASCII("abc", "ab"));
}

TEST(StringUtilTest, SplitAndJoin) {
  struct Case {
    const char* input;
    std::vector<std::string> pieces;
  };
  // A non-empty input gives one piece more than it has separators, each trimmed: "a,,b," has three
  // commas and gives four pieces, two of them empty. The empty input is the exception and gives
  // none.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,b,c", {"a", "b", "c"}},
      {" a , b ,c ", {"a", "b", "c"}},
      {",", {"", ""}},
      {"a,,b,", {"a", "", "b", ""}},
      {",a", {"", "a"}},
      {"照片,相册", {"照片", "相册"}},
  };
  for (const Case& c : cases) {
    // The stale entry shows that the output is replaced, not appended to.
    std::vector<std::string> pieces = {"stale"};
    SplitString(c.input, ',', &pieces);
    EXPECT_EQ(c.pieces, pieces) << c.input;
  }

  EXPECT_EQ("", JoinString({}, ", "));
  EXPECT_EQ("a", JoinString({"a"}, ", "));
  // An empty last piece still gets its separator, hence the trailing ", ".
  EXPECT_EQ("a, b, ", JoinString({"a", "b", ""}, ", "));
  EXPECT_EQ("a/b", JoinString({"a", "b"}, '/'));
}

TEST(StringUtilTest, ReplaceSubstringsAfterOffset) {
  struct Case {
    const char* str;
    size_t offset;
    const char* find;
    const char* replace;
    const char* expected;
  };
  // The search starts at the offset, so offset 1 keeps the first "a"; an offset at or past the end
  // changes nothing. Matches are taken from the left without overlap: in "aaa", "aa" matches once
  // at 0 and the remaining "a" stays, giving "ba". An empty search text must be a no-op, as it
  // would otherwise match everywhere.
  const Case cases[] = {
      {"aaa", 0, "a", "b", "bbb"},
      {"aaa", 1, "a", "b", "abb"},
      {"aaa", 3, "a", "b", "aaa"},
      {"aaa", 10, "a", "b", "aaa"},
      {"aaa", 0, "aa", "b", "ba"},
      {"aaa", 0, "a", "aa", "aaaaaa"},  // replaced text is not re-scanned
      {"abc", 0, "", "x", "abc"},
      {"a.b.c", 0, ".", "", "abc"},
      {"共享相册 共享", 0, "共享", "分享", "分享相册 分享"},
  };
  for (const Case& c : cases) {
    std::string s = c.str;
    ReplaceSubstringsAfterOffset(&s, c.offset, c.find, c.replace);
    EXPECT_EQ(c.expected, s) << c.str << " @" << c.offset << " " << c.find << "->" << c.replace;
  }
}

TEST(StringNumberConversionsTest, IntegersToText) {
  EXPECT_EQ("0", base::IntToString(0));
  // The smallest value has no positive counterpart in its type, so a conversion that negates first
  // would overflow.
  EXPECT_EQ("-2147483648", base::IntToString(std::numeric_limits<int>::min()));
  EXPECT_EQ("4294967295", base::UintToString(std::numeric_limits<unsigned>::max()));
  EXPECT_EQ("-9223372036854775808", base::Int64ToString(std::numeric_limits<int64>::min()));
  EXPECT_EQ("9223372036854775807", base::Int64ToString(std::numeric_limits<int64>::max()));
  EXPECT_EQ("18446744073709551615", base::Uint64ToString(std::numeric_limits<uint64>::max()));
  EXPECT_EQ(L"-42", base::Int64ToWString(-42));
}

TEST(StringNumberConversionsTest, TextToIntegersIsStrict) {
  struct Case {
    const char* input;
    bool int_ok;
    int int_value;
    bool int64_ok;
    int64 int64_value;
    bool uint64_ok;
    uint64 uint64_value;
  };
  // Each text goes through three parsers, each with its own verdict: 2147483648 is one past the
  // int maximum, so it fails for int and passes for both 64-bit types. The unsigned parser refuses
  // -42 but takes "-0" as 0. Values beside a false verdict are fillers and are not compared.
  const Case cases[] = {
      {"0", true, 0, true, 0, true, 0},
      {"42", true, 42, true, 42, true, 42},
      {"-42", true, -42, true, -42, false, 0},
      {"+7", true, 7, true, 7, true, 7},
      {"-0", true, 0, true, 0, true, 0},
      {"007", true, 7, true, 7, true, 7},
      {"2147483647", true, 2147483647, true, 2147483647LL, true, 2147483647ULL},
      {"2147483648", false, 0, true, 2147483648LL, true, 2147483648ULL},
      {"-2147483648", true, std::numeric_limits<int>::min(), true, -2147483648LL, false, 0},
      {"-2147483649", false, 0, true, -2147483649LL, false, 0},
      {"9223372036854775807", false, 0, true, std::numeric_limits<int64>::max(), true,
       9223372036854775807ULL},
      {"9223372036854775808", false, 0, false, 0, true, 9223372036854775808ULL},
      {"-9223372036854775808", false, 0, true, std::numeric_limits<int64>::min(), false, 0},
      {"-9223372036854775809", false, 0, false, 0, false, 0},
      {"18446744073709551615", false, 0, false, 0, true, std::numeric_limits<uint64>::max()},
      {"18446744073709551616", false, 0, false, 0, false, 0},
      {"", false, 0, false, 0, false, 0},
      {"-", false, 0, false, 0, false, 0},
      {"+", false, 0, false, 0, false, 0},
      {" 1", false, 0, false, 0, false, 0},
      {"1 ", false, 0, false, 0, false, 0},
      {"1a", false, 0, false, 0, false, 0},
      {"0x10", false, 0, false, 0, false, 0},
      {"1.0", false, 0, false, 0, false, 0},
      {"--1", false, 0, false, 0, false, 0},
      {"+-1", false, 0, false, 0, false, 0},
      {"１", false, 0, false, 0, false, 0},  // full-width digit
  };
  for (const Case& c : cases) {
    // No row expects 99, so finding it afterwards proves that a failed parse wrote nothing.
    int i = 99;
    EXPECT_EQ(c.int_ok, base::StringToInt(c.input, &i)) << "'" << c.input << "'";
    EXPECT_EQ(c.int_ok ? c.int_value : 99, i) << "'" << c.input << "'";
    int64 i64 = 99;
    EXPECT_EQ(c.int64_ok, base::StringToInt64(c.input, &i64)) << "'" << c.input << "'";
    EXPECT_EQ(c.int64_ok ? c.int64_value : 99, i64) << "'" << c.input << "'";
    uint64 u64 = 99;
    EXPECT_EQ(c.uint64_ok, base::StringToUint64(c.input, &u64)) << "'" << c.input << "'";
    EXPECT_EQ(c.uint64_ok ? c.uint64_value : 99u, u64) << "'" << c.input << "'";
  }

  // The string holds '1' and a NUL with length 2. A parser that stopped at the NUL would accept it
  // as 1; the whole length has to be digits.
  std::string with_nul("12", 2);
  with_nul[1] = '\0';
  int i = 0;
  EXPECT_FALSE(base::StringToInt(with_nul, &i));

  int64 id = 0;
  EXPECT_TRUE(base::StringToInt64(std::wstring_view(L"123456789012"), &id));
  EXPECT_EQ(123456789012LL, id);
  EXPECT_FALSE(base::StringToInt64(std::wstring_view(L"12３"), &id));
}

TEST(StringNumberConversionsTest, StringToDouble) {
  struct Case {
    const char* input;
    bool ok;
    double value;
  };
  // Stricter than strtod, which would take leading blanks, "inf", "nan" and hex floats. Digits may
  // be missing on one side of the point, but an exponent needs its own. 1e999 is beyond the range
  // of a double and fails instead of becoming infinity.
  const Case cases[] = {
      {"0", true, 0},      {"1.5", true, 1.5},   {"-2.25", true, -2.25}, {"+3", true, 3},
      {"1e3", true, 1000}, {"1E-2", true, 0.01}, {".5", true, 0.5},      {"5.", true, 5},
      {"", false, 0},      {" 1", false, 0},     {"1 ", false, 0},       {"1,5", false, 0},
      {"1e", false, 0},    {"abc", false, 0},    {"inf", false, 0},      {"nan", false, 0},
      {"1e999", false, 0}, {"+", false, 0},      {"+-1", false, 0},      {"0x1p3", false, 0},
  };
  for (const Case& c : cases) {
    double d = 99;
    EXPECT_EQ(c.ok, base::StringToDouble(c.input, &d)) << "'" << c.input << "'";
    EXPECT_DOUBLE_EQ(c.ok ? c.value : 99, d) << "'" << c.input << "'";
  }
}

TEST(StringNumberConversionsTest, Hex) {
  const unsigned char bytes[] = {0x00, 0x01, 0xAB, 0xFF, 0x7f};
  EXPECT_EQ("0001ABFF7F", base::HexEncode(bytes, sizeof(bytes)));
  EXPECT_EQ("", base::HexEncode(bytes, 0));

  // |bytes|: what is decoded before a failure stops it.
  struct Case {
    const char* input;
    bool ok;
    std::vector<uint8> bytes;
  };
  // Decoding goes pair by pair and stops at the first bad one: "A1zzB2" keeps A1 and never reaches
  // B2. An odd length is noticed only at the end, so "A1B2C" yields two bytes before it fails.
  const Case cases[] = {
      {"", true, {}},
      {"0001abFF7f", true, {0x00, 0x01, 0xAB, 0xFF, 0x7F}},
      {"0", false, {}},
      {"0g", false, {}},
      {"0x01", false, {}},
      {" 01", false, {}},
      {"01 ", false, {0x01}},
      {"A1B2C", false, {0xA1, 0xB2}},
      {"A1zzB2", false, {0xA1}},
  };
  for (const Case& c : cases) {
    // Made anew for each case because the decoder appends.
    std::vector<uint8> out;
    EXPECT_EQ(c.ok, base::HexStringToBytes(c.input, &out)) << c.input;
    EXPECT_EQ(c.bytes, out) << c.input;
  }
  // Appends to what is there.
  std::vector<uint8> out = {0x01};
  EXPECT_TRUE(base::HexStringToBytes("02", &out));
  EXPECT_EQ((std::vector<uint8>{0x01, 0x02}), out);
}

TEST(StringPrintfTest, FormatsAndAppends) {
  EXPECT_EQ("", base::StringPrintf("%s", ""));
  EXPECT_EQ("id=42 name=照片 x=ff", base::StringPrintf("id=%d name=%s x=%x", 42, "照片", 255));
  // The cast makes the argument match %lld whatever type int64 stands for.
  EXPECT_EQ("9223372036854775807",
            base::StringPrintf("%lld", static_cast<long long>(std::numeric_limits<int64>::max())));

  // Longer than the stack buffer.
  const std::string long_text(5000, 'z');
  EXPECT_EQ("<" + long_text + ">", base::StringPrintf("<%s>", long_text.c_str()));

  std::string s = "a";
  base::StringAppendF(&s, "%c%d", 'b', 1);
  // A long append must grow the string behind the "ab1" already there.
  base::StringAppendF(&s, "%s", long_text.c_str());
  EXPECT_EQ("ab1" + long_text, s);

  std::string replaced = "old";
  // Replaces the old content and also returns the result.
  EXPECT_EQ("new 7", base::SStringPrintf(&replaced, "new %d", 7));
  EXPECT_EQ("new 7", replaced);
}

}  // namespace
