#include "base/base64.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, RoundTripsRfc4648Vectors) {
  struct Case {
    std::string plain;
    const char* encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},
      {std::string(3, '\0'), "AAAA"},
  };
  for (const Case& c : cases) {
    const std::string& plain = c.plain;
    std::string encoded;
    EXPECT_TRUE(base::Base64Encode(plain, &encoded));
    EXPECT_EQ(c.encoded, encoded);
    EXPECT_EQ(c.encoded, base::Base64Encode(plain));
    std::string decoded;
    EXPECT_TRUE(base::Base64Decode(c.encoded, &decoded)) << c.encoded;
    EXPECT_EQ(plain, decoded);
  }
}

TEST(Base64Test, SixteenByteKeyIsTwentyFourCharacters) {
  std::string key;
  for (int i = 0; i < 16; ++i) key.push_back(static_cast<char>(i * 17));
  const std::string encoded = base::Base64Encode(key);
  EXPECT_EQ(24u, encoded.size());
  std::string decoded;
  ASSERT_TRUE(base::Base64Decode(encoded, &decoded));
  EXPECT_EQ(key, decoded);

  // Every byte value survives.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  ASSERT_TRUE(base::Base64Decode(base::Base64Encode(all), &decoded));
  EXPECT_EQ(all, decoded);
}

TEST(Base64Test, DecodeIsStrict) {
  const char* const bad[] = {
      "Zg",          // missing padding
      "Zg=",         // short padding
      "Zm9",         // length not a multiple of four
      "Zm9vY",       //
      "Zg===",       // too much padding
      "Z===",        // three padding characters
      "====",        // padding only
      "Zg==Zg==",    // padding inside
      "Zm=v",        // padding in the middle of a group
      "=Zm9",        //
      "Zh==",        // non-zero unused bits (would be "f" with stray bits)
      "Zm9=",        // likewise for two bytes
      "Zm 9v",       // white space
      "Zm9v\n",      //
      " Zm9v",       //
      "Zm9v\r\n",    //
      "Zm-v",        // URL-safe alphabet
      "Zm_v",        //
      "Zm9v!A==",    // other characters
      "Zm\xC3\xA9",  // non-ASCII
  };
  for (const char* text : bad) {
    std::string output = "unchanged";
    EXPECT_FALSE(base::Base64Decode(text, &output)) << "'" << text << "'";
    EXPECT_EQ("unchanged", output) << "'" << text << "'";
  }
  std::string with_nul("Zm9v", 4);
  with_nul[1] = '\0';
  std::string output;
  EXPECT_FALSE(base::Base64Decode(with_nul, &output));
}

}  // namespace
