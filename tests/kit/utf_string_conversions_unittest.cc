/*
 * Checks the conversions between UTF-8, UTF-16 and wide strings. Each has a form that returns the
 * text and a form taking pointer and length that also reports whether the input was valid; both
 * convert bad input, putting U+FFFD in place of what cannot be decoded. The expectations need a
 * wchar_t that holds a whole code point.
 */
#include "base/utf_string_conversions.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(UTFStringConversionsTest, ValidTextRoundTrips) {
  // The last sample gives its length, 3 + 1 + 6 = 10, because construction from a bare literal
  // would stop at the NUL.
  const std::string samples[] = {
      "",
      "plain ASCII",
      "确定 取消",
      "é ß ñ",
      "emoji \xF0\x9F\x98\x80 and \xF4\x8F\xBF\xBF",  // U+1F600, U+10FFFF
      std::string("nul\0inside", 10),
  };
  for (const std::string& utf8 : samples) {
    EXPECT_TRUE(IsStringUTF8(utf8)) << utf8;
    EXPECT_EQ(utf8, WideToUTF8(UTF8ToWide(utf8)));
    EXPECT_EQ(utf8, UTF16ToUTF8(UTF8ToUTF16(utf8)));
    EXPECT_EQ(UTF8ToUTF16(utf8), WideToUTF16(UTF8ToWide(utf8)));
    EXPECT_EQ(UTF8ToWide(utf8), UTF16ToWide(UTF8ToUTF16(utf8)));
    std::wstring wide;
    EXPECT_TRUE(UTF8ToWide(utf8.data(), utf8.size(), &wide));
  }
  EXPECT_EQ(L"确定", UTF8ToWide("确定"));
  EXPECT_EQ(u"确定", UTF8ToUTF16("确定"));
  EXPECT_EQ("确定", WideToUTF8(L"确定"));
  // Outside the BMP: one wide character, a surrogate pair in UTF-16.
  EXPECT_EQ(1u, UTF8ToWide("\xF0\x9F\x98\x80").size());
  // 0x1F600 - 0x10000 = 0xF600; its upper bits 0x3D give D83D and its low ten bits 0x200 give
  // DE00.
  EXPECT_EQ(std::u16string(u"\xD83D\xDE00"), UTF8ToUTF16("\xF0\x9F\x98\x80"));
}

TEST(UTFStringConversionsTest, InvalidUTF8BecomesReplacementCharacters) {
  struct Case {
    std::string input;
    std::wstring expected;
  };
  // A cut-off sequence that was valid so far becomes one U+FFFD, as E4 B8 does. Where the second
  // byte can't follow the first, each byte gets its own: ED A0 80 gives three. Some literals are
  // split so that a following "b" is not read as part of the hex escape.
  const Case cases[] = {
      {"\xFF", L"\xFFFD"},
      {"a\x80"
       "b",
       L"a\xFFFD"
       L"b"},                   // stray continuation byte
      {"\xC3", L"\xFFFD"},      // truncated at the end
      {"\xC3(", L"\xFFFD("},    // bad continuation: next char kept
      {"\xE4\xB8", L"\xFFFD"},  // truncated three-byte form: one U+FFFD
      {"\xE4\xB8x", L"\xFFFDx"},
      {"\xC0\xAF", L"\xFFFD\xFFFD"},                      // overlong '/'
      {"\xE0\x80\xAF", L"\xFFFD\xFFFD\xFFFD"},            // overlong
      {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},            // surrogate U+D800
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
      {"\xF5\x80", L"\xFFFD\xFFFD"},
      {"\xF0\x9F\x98", L"\xFFFD"},
      {"ok\xF0\x9F\x98\x80\xFE"
       "确",
       L"ok\x1F600\xFFFD确"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(IsStringUTF8(c.input));
    EXPECT_EQ(c.expected, UTF8ToWide(c.input));
    std::wstring wide;
    EXPECT_FALSE(UTF8ToWide(c.input.data(), c.input.size(), &wide));
    EXPECT_EQ(c.expected, wide);
    std::u16string utf16;
    EXPECT_FALSE(UTF8ToUTF16(c.input.data(), c.input.size(), &utf16));
    EXPECT_EQ(WideToUTF16(c.expected), utf16);
    // What comes out is always valid.
    EXPECT_TRUE(IsStringUTF8(WideToUTF8(UTF8ToWide(c.input))));
  }
}

TEST(UTFStringConversionsTest, InvalidUTF16AndWide) {
  // Lone surrogates.
  const std::u16string lone_high = u"a" + std::u16string(1, char16_t(0xD800)) + u"b";
  const std::u16string lone_low = std::u16string(1, char16_t(0xDC00));
  // A pair in the wrong order counts as two lone surrogates.
  const std::u16string reversed = std::u16string{char16_t(0xDE00), char16_t(0xD83D)};
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      UTF16ToUTF8(lone_high));
  EXPECT_EQ("\xEF\xBF\xBD", UTF16ToUTF8(lone_low));
  EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD", UTF16ToUTF8(reversed));
  std::string out;
  EXPECT_FALSE(UTF16ToUTF8(lone_high.data(), lone_high.size(), &out));
  EXPECT_EQ(
      L"a\xFFFD"
      L"b",
      UTF16ToWide(lone_high));

  // A surrogate, the first value above U+10FFFF and one with all bits set: each becomes one
  // U+FFFD.
  const std::wstring bad_wide =
      std::wstring(L"x") + wchar_t(0xD800) + wchar_t(0x110000) + wchar_t(-1) + L"y";
  EXPECT_EQ("x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy", WideToUTF8(bad_wide));
  EXPECT_FALSE(WideToUTF8(bad_wide.data(), bad_wide.size(), &out));
  EXPECT_EQ(u"x\xFFFD\xFFFD\xFFFDy", WideToUTF16(bad_wide));
}

TEST(UTFStringConversionsTest, AsciiHelpers) {
  EXPECT_EQ(u"abc", ASCIIToUTF16("abc"));
  EXPECT_EQ(L"abc", ASCIIToWide("abc"));
  // A byte outside ASCII is replaced, not widened to U+00C3.
  EXPECT_EQ(u"a\xFFFD", ASCIIToUTF16("a\xC3"));
  EXPECT_TRUE(IsStringASCII("abc\x7F"));
  EXPECT_FALSE(IsStringASCII("ab\x80"));
}

}  // namespace
