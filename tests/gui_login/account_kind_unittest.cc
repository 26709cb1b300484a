/*
 * Table-driven checks of the mapping from a login id and account type to an account kind, the way
 * back from a kind to its type key, the escaping of URL values, and the decoding of avatar bytes.
 * The domain tests install a configuration with ScopedProgramConfig and pass what
 * GetKorvexAccountDomain reads from it to the function under test, so setting and rule are checked
 * together. Outputs start with a marker value or an old bitmap, which shows whether a refused
 * input left them alone.
 */
#include "brindle/gui/account/account_kind.h"

#include <iterator>
#include <string>

#include <QColor>
#include <QImage>

#include "brindle/gui/frame/deployment_settings.h"
#include "core/image/image_copies.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/image/test_images.h"

namespace {

// Stored in the output before a lookup. A row that expects it back proves that a failed lookup
// wrote nothing.
const int kUnset = 7;

// The Korvex account domain as the deployment's settings file gives it.
class AccountKindTest : public gui_test::FakeDataLayerTest {};

// The configured domain is compared before the fixed types: with the domain set to "w4k", "a@b" of
// type "w4k" gives ACCOUNT_KIND_KORVEX, not ACCOUNT_KIND_EMAIL. For "w4k" otherwise an '@'
// anywhere in the id decides, so "@" alone is an e-mail and an empty id is a phone. Types must
// match exactly; "w4k " with its trailing space is not found.
TEST_F(AccountKindTest, RulesInOrderCaseSensitive) {
  const char* const kDefault = nullptr;  // no config file: "korvex.cn"
  const char* const kPartner = "{\"korvex_domain\": \"partner.example\"}";
  // A domain equal to another type shows the order of the tests.
  const char* const kSameAsOwn = "{\"korvex_domain\": \"w4k\"}";
  // An empty setting is no setting.
  const char* const kEmpty = "{\"korvex_domain\": \"\"}";
  const struct {
    const char* config;
    const wchar_t* login_id;
    const wchar_t* type;
    bool found;
    int kind;  // kUnset: left as it was
  } cases[] = {
      {kDefault, L"13800138000", L"w4k", true, ACCOUNT_KIND_PHONE},
      {kDefault, L"user@example.com", L"w4k", true, ACCOUNT_KIND_EMAIL},
      {kDefault, L"13800138000@", L"w4k", true, ACCOUNT_KIND_EMAIL},
      {kDefault, L"@", L"w4k", true, ACCOUNT_KIND_EMAIL},
      {kDefault, L"", L"w4k", true, ACCOUNT_KIND_PHONE},
      {kDefault, L"anyone@korvex", L"korvex.cn", true, ACCOUNT_KIND_KORVEX},
      {kDefault, L"someone", L"mirvel", true, ACCOUNT_KIND_MIRVEL},
      {kDefault, L"13800138000", L"W4K", false, kUnset},
      {kDefault, L"13800138000", L"", false, kUnset},
      {kDefault, L"a", L"Mirvel", false, kUnset},
      {kDefault, L"a", L"KORVEX.CN", false, kUnset},
      {kDefault, L"a", L"w4k ", false, kUnset},
      {kDefault, L"a", L"korvex", false, kUnset},
      {kPartner, L"a", L"partner.example", true, ACCOUNT_KIND_KORVEX},
      {kPartner, L"a", L"korvex.cn", false, kUnset},
      {kPartner, L"a@b", L"w4k", true, ACCOUNT_KIND_EMAIL},
      {kSameAsOwn, L"a@b", L"w4k", true, ACCOUNT_KIND_KORVEX},
      {kEmpty, L"a", L"", false, kUnset},
      {kEmpty, L"a", L"korvex.cn", true, ACCOUNT_KIND_KORVEX},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Declared inside the loop so that one row's configuration is gone before the next row
    // installs its own.
    gui_test::ScopedProgramConfig config(root(), c.config);
    int kind = kUnset;
    EXPECT_EQ(GetAccountKind(c.login_id, c.type, GetKorvexAccountDomain(config.commands()), &kind),
              c.found)
        << "case " << i;
    EXPECT_EQ(kind, c.kind) << "case " << i;
  }
}

// The output is optional: with null the caller just learns whether the type is known.
TEST(GetAccountKind, NullOutIsNotWritten) {
  EXPECT_TRUE(GetAccountKind(L"a", L"w4k", L"korvex.cn", nullptr));
}

// The way back is not one to one: phone and e-mail share the key "w4k". A number that is no kind,
// here 4 and -1, must leave the caller's string as it was.
TEST_F(AccountKindTest, KeyByKind) {
  gui_test::ScopedProgramConfig config(root(), "{\"korvex_domain\": \"partner.example\"}");
  const struct {
    int kind;
    const wchar_t* key;
  } cases[] = {{ACCOUNT_KIND_PHONE, L"w4k"},
               {ACCOUNT_KIND_EMAIL, L"w4k"},
               {ACCOUNT_KIND_KORVEX, L"partner.example"},
               {ACCOUNT_KIND_MIRVEL, L"mirvel"},
               {4, L"before"},
               {-1, L"before"}};
  for (const auto& c : cases) {
    std::wstring key = L"before";
    GetAccountTypeKey(c.kind, GetKorvexAccountDomain(config.commands()), &key);
    EXPECT_EQ(key, c.key) << c.kind;
  }
}

// A percent sign written by an escape must not be escaped again: "a%b&c" gives "a%25b%26c", not
// "a%25b%2526c". A percent sign in the input is escaped even if it looks like an escape, so "%26"
// becomes "%2526". Spaces, '@' and Chinese characters pass through unchanged.
TEST(EscapeUrlValue, EscapesInOrderAndLeavesTheRest) {
  const struct {
    const wchar_t* text;
    const wchar_t* escaped;
  } cases[] = {
      {L"a%b&c", L"a%25b%26c"},
      {L"x=1+2", L"x%3D1%2B2"},
      {L"%26", L"%2526"},
      {L"", L""},
      {L"a b  c ", L"a b  c "},
      {L"/?#:", L"%2F%3F%23%3A"},
      {L"%%", L"%25%25"},
      {L"张三@例子.cn", L"张三@例子.cn"},
      {L"http://h/p?q=1&r=2#f", L"http%3A%2F%2Fh%2Fp%3Fq%3D1%26r%3D2%23f"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeUrlValue(c.text), c.escaped);
}

class DecodeAvatarImageTest : public testing::Test {
 protected:
  // The 3x2 size differs from that of the pictures decoded below, so a size check tells old from
  // new.
  DecodeAvatarImageTest() : old_(3, 2, QImage::Format_RGB32) { old_.fill(QColor(Qt::red)); }

  // Decodes `bytes` into a copy of the old bitmap.
  bool Decode(const std::string& bytes, QImage* out) {
    *out = old_;
    return DecodeAvatarImage(bytes, out);
  }

  QImage old_;
};

// Covers input that fails at different depths: too short to identify, no known format, and a right
// start with a missing or damaged rest. A matching signature alone must therefore not count as
// success.
TEST_F(DecodeAvatarImageTest, BytesThatAreNoJpegOrPngKeepTheOldBitmap) {
  const std::string jpeg = image_test::MakeJpeg(8, 8);
  const std::string png = image_test::MakePng(8, 8);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", std::string()},
      {"short", "abc"},
      {"garbage", std::string(200, '\x5a')},
      {"text reply", "0123456789ABCDEFGHIJ-1"},
      {"JPEG start only", jpeg.substr(0, 40)},
      {"PNG start only", png.substr(0, 40)},
      {"PNG signature then garbage", png.substr(0, 10) + std::string(100, '\x01')},
      {"camera RAW", image_test::MakeDng(64, 48, 0, std::string())},
  };
  for (const auto& c : cases) {
    QImage bitmap;
    EXPECT_FALSE(Decode(c.bytes, &bitmap)) << c.name;
    // Copies of a QImage share one cacheKey until one of them is changed, so equal keys show that
    // the output was not even rewritten with the same pixels.
    EXPECT_EQ(bitmap.cacheKey(), old_.cacheKey()) << c.name;
  }
}

// The general decoder accepts these bytes, which the ASSERT makes sure of first. The refusal thus
// comes from DecodeAvatarImage's own choice of formats, not from a broken sample.
TEST_F(DecodeAvatarImageTest, RawIsRefusedAlthoughItWouldDecode) {
  const std::string dng = image_test::MakeDng(64, 48, 0, std::string());
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(reinterpret_cast<const unsigned char*>(dng.data()), dng.size(), &image));
  QImage bitmap;
  EXPECT_FALSE(Decode(dng, &bitmap));
}

// Decode() puts the 3x2 bitmap back before each call, so the second size cannot be left over from
// the first picture.
TEST_F(DecodeAvatarImageTest, JpegAndPngReplaceTheBitmap) {
  QImage bitmap;
  ASSERT_TRUE(Decode(image_test::MakeJpeg(20, 10), &bitmap));
  EXPECT_EQ(bitmap.size(), QSize(20, 10));
  ASSERT_TRUE(Decode(image_test::MakePng(6, 9), &bitmap));
  EXPECT_EQ(bitmap.size(), QSize(6, 9));
}

}  // namespace
