/*
 * Checks the JSON reader, the typed getters and the writer that sit on top of nlohmann::json. The
 * reader tests feed in text and look at both the parsed value and the error string, covering
 * trailing commas, invalid UTF-8 and nesting depth. The getter tests parse one object with many
 * kinds of value and ask for each as several types. The writer tests compare exact output and read
 * it back, which ties both halves together.
 */
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "base/json_writer.h"

namespace {

using nlohmann::json;

TEST(JSONReaderTest, TrailingCommas) {
  struct Case {
    const char* text;
    bool valid;
    const char* expected;  // compact form of the parsed value
  };
  // Finding the end of a string depends on counting backslashes. In ["a\",]"] the quote after the
  // backslash is escaped, so the comma is still text and stays. In ["a\\",] the two backslashes
  // form one escaped backslash, the next quote closes the string, and the comma is a trailing one.
  const Case cases[] = {
      {"[1,]", true, "[1]"},
      {"[1, 2 ,\n\t]", true, "[1,2]"},
      {"{\"a\":1,}", true, "{\"a\":1}"},
      {"{\"jpeg_quality\": 70,}", true, "{\"jpeg_quality\":70}"},
      {"{\"a\": [1, {\"b\": [true,],},], \"c\": null,\r\n}", true,
       "{\"a\":[1,{\"b\":[true]}],\"c\":null}"},
      {"[\"x\",]", true, "[\"x\"]"},
      {"[[],]", true, "[[]]"},
      {"[{},]", true, "[{}]"},
      {"[false,]", true, "[false]"},
      {"[null ,]", true, "[null]"},
      {"[1.5e3,]", true, "[1500.0]"},
      // Commas inside strings are never touched, escapes included.
      {"[\",]\"]", true, "[\",]\"]"},
      {"{\"k,}\": \",}\",}", true, "{\"k,}\":\",}\"}"},
      {"[\"a\\\",]\"]", true, "[\"a\\\",]\"]"},
      {"[\"a\\\\\",]", true, "[\"a\\\\\"]"},
      {"[\"\\\\\\\",]\",]", true, "[\"\\\\\\\",]\"]"},
      {"{\"a\":\"x,\\n}\",}", true, "{\"a\":\"x,\\n}\"}"},
      {"[\"中文,]\",]", true, "[\"中文,]\"]"},
      // Only a comma after a value is forgiven.
      {"[,]", false, ""},
      {"{,}", false, ""},
      {"[1,,]", false, ""},
      {"[,1]", false, ""},
      {"{\"a\":,}", false, ""},
      {"{\"a\",}", false, ""},
      {"[1 2]", false, ""},
      // Ordinary JSON and errors.
      {"", false, ""},
      {"   ", false, ""},
      {"[", false, ""},
      {"{\"a\":1", false, ""},
      {"[1] x", false, ""},
      {"[01]", false, ""},
      {"{'a':1}", false, ""},
      {"[1,2]", true, "[1,2]"},
      {"\"text\"", true, "\"text\""},
      {"\xEF\xBB\xBF{\"bom\":true}", true, "{\"bom\":true}"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<json> value = base::JSONReader::Read(c.text, &error);
    EXPECT_EQ(c.valid, value.has_value()) << "input: " << c.text << " error: " << error;
    // EXPECT_EQ does not stop the test, so value is checked again before it is dereferenced.
    if (c.valid && value) {
      // dump() without arguments writes no spaces. Numbers keep their kind, which is why 1.5e3
      // comes back as 1500.0.
      EXPECT_EQ(c.expected, value->dump()) << "input: " << c.text;
      EXPECT_TRUE(error.empty());
    }
    if (!c.valid) {
      EXPECT_FALSE(error.empty()) << "input: " << c.text;
    }
  }
}

TEST(JSONReaderTest, RemoveTrailingCommasKeepsPositions) {
  // The comma becomes a space instead of being cut out, so the text keeps its length and a
  // position in it still fits the original input.
  EXPECT_EQ("[1 ]", base::JSONReader::RemoveTrailingCommas("[1,]"));
  // The first comma lies inside a string and stays; the second, followed by a newline and the
  // brace, is replaced.
  EXPECT_EQ("{\"a\":\",}\" \n}", base::JSONReader::RemoveTrailingCommas("{\"a\":\",}\",\n}"));
  EXPECT_EQ("[,]", base::JSONReader::RemoveTrailingCommas("[,]"));
  // An unterminated string swallows the rest.
  EXPECT_EQ("[\"a,]", base::JSONReader::RemoveTrailingCommas("[\"a,]"));
}

TEST(JSONReaderTest, OutParameterFormAndFailureLeavesValue) {
  // A value that no parse could produce from these inputs, so any write to it on failure would
  // show.
  json value = "untouched";
  EXPECT_FALSE(base::JSONReader::Read("[1,,]", &value));
  EXPECT_EQ("untouched", value);
  EXPECT_TRUE(base::JSONReader::Read("{\"a\":[1,2,],}", &value));
  EXPECT_EQ(json::parse("{\"a\":[1,2]}"), value);
}

TEST(JSONReaderTest, RefusesInvalidUtf8AndDeepNesting) {
  // 0xC3 announces a two-byte character, but 0x28 is not a continuation byte.
  EXPECT_FALSE(base::JSONReader::Read("[\"\xC3\x28\"]"));
  EXPECT_FALSE(base::JSONReader::Read("[\"\xED\xA0\x80\"]"));  // surrogate

  // Marks the exact limit: 200 nested arrays are accepted and 201 are refused.
  std::string ok_depth = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(base::JSONReader::Read(ok_depth));
  std::string too_deep = std::string(201, '[') + std::string(201, ']');
  std::string error;
  EXPECT_FALSE(base::JSONReader::Read(too_deep, &error));
  EXPECT_FALSE(error.empty());
  // Brackets inside strings do not count.
  std::string in_string = "[\"" + std::string(1000, '[') + "\"]";
  EXPECT_TRUE(base::JSONReader::Read(in_string));
  // Huge nesting is refused quickly rather than exhausting the stack.
  EXPECT_FALSE(base::JSONReader::Read(std::string(100000, '[')));
}

TEST(JSONReaderTest, IntegersAreKeptApartFromFractions) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double would
  // change it. 18446744073709551615 is the largest unsigned 64-bit value, and the number after it
  // fits no 64-bit integer. The object also ends in trailing commas, so it relies on the reader's
  // leniency.
  std::optional<json> value = base::JSONReader::Read(
      "{\"int\": 1366, \"neg\": -5, \"frac\": 1366.5, \"whole_frac\": 1366.0,"
      " \"exp\": 1e3, \"str\": \"1366\", \"big\": 9007199254740993,"
      " \"beyond_int\": 3000000000, \"u64\": 18446744073709551615,"
      " \"huge\": 18446744073709551616, \"bool\": true, \"null\": null,"
      " \"min64\": -9223372036854775808, \"obj\": {\"x\": 1}, \"list\": [1,],}");
  ASSERT_TRUE(value);
  const json& v = *value;

  struct IntCase {
    const char* key;
    bool is_int;
    int int_value;
    bool is_int64;
    int64 int64_value;
  };
  // The kind of number decides, not its value: 1366.0 and 1e3 are whole but were written as
  // fractions, so they are refused as integers. Numbers are also checked for range instead of
  // being cut down, so 3000000000 passes as int64 but not as int.
  const IntCase cases[] = {
      {"int", true, 1366, true, 1366},
      {"neg", true, -5, true, -5},
      {"frac", false, 0, false, 0},
      {"whole_frac", false, 0, false, 0},
      {"exp", false, 0, false, 0},
      {"str", false, 0, false, 0},
      {"big", false, 0, true, 9007199254740993LL},
      {"beyond_int", false, 0, true, 3000000000LL},
      {"u64", false, 0, false, 0},
      {"huge", false, 0, false, 0},
      {"bool", false, 0, false, 0},
      {"null", false, 0, false, 0},
      {"min64", false, 0, true, std::numeric_limits<int64>::min()},
      {"obj", false, 0, false, 0},
      {"missing", false, 0, false, 0},
  };
  for (const IntCase& c : cases) {
    // A marker value: when a getter returns false, the output must still be 42.
    int i = 42;
    EXPECT_EQ(c.is_int, base::JSONGetInt(v, c.key, &i)) << c.key;
    EXPECT_EQ(c.is_int ? c.int_value : 42, i) << c.key;
    int64 i64 = 42;
    EXPECT_EQ(c.is_int64, base::JSONGetInt64(v, c.key, &i64)) << c.key;
    EXPECT_EQ(c.is_int64 ? c.int64_value : 42, i64) << c.key;
  }

  uint64 u = 0;
  EXPECT_TRUE(base::JSONGetUint64(v, "u64", &u));
  EXPECT_EQ(std::numeric_limits<uint64>::max(), u);
  // A negative number is refused instead of wrapping around to a huge unsigned one.
  EXPECT_FALSE(base::JSONGetUint64(v, "neg", &u));

  double d = 0;
  EXPECT_TRUE(base::JSONGetDouble(v, "frac", &d));
  EXPECT_DOUBLE_EQ(1366.5, d);
  EXPECT_TRUE(base::JSONGetDouble(v, "int", &d));  // integers are doubles too
  EXPECT_DOUBLE_EQ(1366, d);
  EXPECT_FALSE(base::JSONGetDouble(v, "str", &d));

  std::string s;
  EXPECT_TRUE(base::JSONGetString(v, "str", &s));
  EXPECT_EQ("1366", s);
  EXPECT_FALSE(base::JSONGetString(v, "int", &s));

  bool b = false;
  EXPECT_TRUE(base::JSONGetBool(v, "bool", &b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(base::JSONGetBool(v, "int", &b));
  EXPECT_FALSE(base::JSONGetBool(v, "null", &b));

  // The dict and list getters return a pointer, null when the type does not match, so the list is
  // asserted to be non-null before its size is read.
  ASSERT_NE(nullptr, base::JSONGetDict(v, "obj"));
  EXPECT_EQ(nullptr, base::JSONGetDict(v, "list"));
  ASSERT_NE(nullptr, base::JSONGetList(v, "list"));
  EXPECT_EQ(1u, base::JSONGetList(v, "list")->size());
  EXPECT_EQ(nullptr, base::JSONGetList(v, "obj"));

  // Lookups on something that is not an object fail cleanly.
  const json list = json::array({1, 2});
  int i = 0;
  // The key "0" is not taken as an index into the array; elements are read with JSONAsInt, which
  // takes the value itself.
  EXPECT_FALSE(base::JSONGetInt(list, "0", &i));
  EXPECT_FALSE(base::JSONGetString(json(), "a", &s));
  EXPECT_TRUE(base::JSONAsInt(list[0], &i));
  EXPECT_EQ(1, i);
}

TEST(JSONWriterTest, CompactPrettyAndUnicode) {
  // nlohmann turns a braced list of pairs that start with a string into an object, while {true,
  // nullptr} becomes an array.
  json value = {
      {"profile_path", "/home/用户/照片"}, {"n", 1}, {"f", 1.5}, {"list", {true, nullptr}}};
  const std::string compact = base::JSONWriter::Write(value);
  // The keys come out in alphabetical order, not in the order given above, because nlohmann::json
  // keeps objects in a sorted map by default.
  EXPECT_EQ("{\"f\":1.5,\"list\":[true,null],\"n\":1,\"profile_path\":\"/home/用户/照片\"}",
            compact);
  std::string pretty;
  base::JSONWriter::Write(value, true, &pretty);
  // Pins the indentation of three spaces per level.
  EXPECT_NE(std::string::npos, pretty.find("\n   \"n\": 1"));
  EXPECT_EQ(value, *base::JSONReader::Read(pretty));

  // Control characters and quotes are escaped; a float stays a float.
  EXPECT_EQ("[\"a\\\"b\\n\",2.0]", base::JSONWriter::Write(json::array({"a\"b\n", 2.0})));

  // Invalid UTF-8 in a string does not throw; it is replaced.
  EXPECT_EQ(
      "[\"a\xEF\xBF\xBD"
      "b\"]",
      base::JSONWriter::Write(json::array({"a\xFF"
                                           "b"})));

  // Round trip keeps integers apart from fractions.
  std::optional<json> back = base::JSONReader::Read(base::JSONWriter::Write(json::array({3, 3.0})));
  ASSERT_TRUE(back);
  int i = 0;
  EXPECT_TRUE(base::JSONAsInt((*back)[0], &i));
  // 3.0 is written with its fraction, so it is read back as a floating-point number and refused as
  // an int.
  EXPECT_FALSE(base::JSONAsInt((*back)[1], &i));
}

}  // namespace
