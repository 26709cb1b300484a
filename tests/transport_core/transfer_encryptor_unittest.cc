#include "core/net/transfer_encryptor.h"

#include <openssl/evp.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "gtest/gtest.h"

namespace {

const std::string kKey("0123456789abcdef", 16);

scoped_refptr<TransferEncryptor> MakeEncryptor(const std::string& key) {
  scoped_refptr<TransferEncryptor> encryptor(new TransferEncryptor);
  EXPECT_TRUE(encryptor->InitWithRawKey(key));
  return encryptor;
}

// Raw AES-128-CBC without padding, for building ciphertexts with bad padding
// and for checking the cipher independently.
std::string RawCbc(const std::string& key, const std::string& iv, const std::string& data,
                   bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr,
                    reinterpret_cast<const unsigned char*>(key.data()),
                    reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  std::string out(data.size() + 16, '\0');
  int len = 0, fin = 0;
  EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &len,
                   reinterpret_cast<const unsigned char*>(data.data()),
                   static_cast<int>(data.size()));
  EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[len]), &fin);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(len + fin);
  return out;
}

TEST(TransferEncryptorTest, DefaultIVIsSixteenDigits) {
  std::string iv(kDefaultTransferIV);
  ASSERT_EQ(16u, iv.size());
  for (char c : iv) EXPECT_TRUE(c >= '0' && c <= '9') << iv;
  scoped_refptr<TransferEncryptor> encryptor(new TransferEncryptor);
  EXPECT_EQ(iv, encryptor->iv());
}

TEST(TransferEncryptorTest, CiphertextLengths) {
  scoped_refptr<TransferEncryptor> encryptor = MakeEncryptor(kKey);
  struct Case {
    size_t plain;
    size_t cipher;
  } cases[] = {{0, 16},  {1, 16},  {15, 16}, {16, 32},
               {17, 32}, {31, 32}, {32, 48}, {100000, 100016}};
  for (const Case& c : cases) {
    std::string plain(c.plain, 'p');
    std::string cipher, back;
    ASSERT_TRUE(encryptor->Encrypt(plain, &cipher)) << c.plain;
    EXPECT_EQ(c.cipher, cipher.size()) << c.plain;
    ASSERT_TRUE(encryptor->Decrypt(cipher, &back)) << c.plain;
    EXPECT_EQ(plain, back);
  }
}

TEST(TransferEncryptorTest, MatchesPlainAesCbcWithPkcs7) {
  scoped_refptr<TransferEncryptor> encryptor = MakeEncryptor(kKey);
  std::string plain("hello, service");  // 14 bytes: two bytes of padding 0x02
  std::string cipher;
  ASSERT_TRUE(encryptor->Encrypt(plain, &cipher));
  std::string padded = plain + std::string(2, '\x02');
  EXPECT_EQ(RawCbc(kKey, kDefaultTransferIV, padded, true), cipher);

  // Another IV gives another ciphertext; the same IV and key the same one.
  scoped_refptr<TransferEncryptor> other(new TransferEncryptor("0000000000000000"));
  ASSERT_TRUE(other->InitWithRawKey(kKey));
  std::string other_cipher;
  ASSERT_TRUE(other->Encrypt(plain, &other_cipher));
  EXPECT_NE(cipher, other_cipher);
  std::string again;
  ASSERT_TRUE(MakeEncryptor(kKey)->Encrypt(plain, &again));
  EXPECT_EQ(cipher, again);
}

TEST(TransferEncryptorTest, DecryptFailures) {
  scoped_refptr<TransferEncryptor> encryptor = MakeEncryptor(kKey);
  struct Case {
    const char* what;
    std::string cipher;
  } cases[] = {
      {"empty", std::string()},
      {"15 bytes", std::string(15, 'x')},
      {"17 bytes", std::string(17, 'x')},
      // The last plain byte 0x00 is no PKCS#7 padding length.
      {"pad 0", RawCbc(kKey, kDefaultTransferIV, std::string(16, '\0'), true)},
      // 17 is longer than a block.
      {"pad 17", RawCbc(kKey, kDefaultTransferIV, std::string(16, '\x11'), true)},
      // The length byte says 4 but the bytes before it differ.
      {"pad mismatch",
       RawCbc(kKey, kDefaultTransferIV, std::string(12, 'a') + "\x01\x04\x04\x04", true)},
  };
  for (const Case& c : cases) {
    std::string plain = "left over";
    EXPECT_FALSE(encryptor->Decrypt(c.cipher, &plain)) << c.what;
    EXPECT_EQ("", plain) << c.what;
  }
}

TEST(TransferEncryptorTest, KeyLengths) {
  for (size_t length : {0u, 1u, 15u, 17u, 32u}) {
    scoped_refptr<TransferEncryptor> encryptor(new TransferEncryptor);
    EXPECT_FALSE(encryptor->InitWithRawKey(std::string(length, 'k'))) << length;
    EXPECT_EQ("", encryptor->GetRawKey());
    int checks = logging::GetCheckFailureCount();
    std::string out = "x";
    EXPECT_FALSE(encryptor->Encrypt("data", &out));
    EXPECT_EQ("", out);
    EXPECT_FALSE(encryptor->Decrypt(std::string(16, 'c'), &out));
    EXPECT_EQ(checks + 2, logging::GetCheckFailureCount());
  }
  // A refused key also drops one installed before.
  scoped_refptr<TransferEncryptor> encryptor = MakeEncryptor(kKey);
  EXPECT_FALSE(encryptor->InitWithRawKey("short"));
  std::string out;
  EXPECT_FALSE(encryptor->Encrypt("data", &out));
}

TEST(TransferEncryptorTest, RandomKeysRoundTripAndDiffer) {
  scoped_refptr<TransferEncryptor> a(new TransferEncryptor);
  scoped_refptr<TransferEncryptor> b(new TransferEncryptor);
  ASSERT_TRUE(a->InitWithRandomKey());
  ASSERT_TRUE(b->InitWithRandomKey());
  EXPECT_EQ(16u, a->GetRawKey().size());
  EXPECT_NE(a->GetRawKey(), b->GetRawKey());

  std::string cipher, plain;
  ASSERT_TRUE(a->Encrypt("photo bytes", &cipher));
  // The raw key is what travels (Base64) to the other side.
  scoped_refptr<TransferEncryptor> peer = MakeEncryptor(a->GetRawKey());
  ASSERT_TRUE(peer->Decrypt(cipher, &plain));
  EXPECT_EQ("photo bytes", plain);
}

TEST(TransferEncryptorTest, WrongIVLengthRefusesEverySetUp) {
  scoped_refptr<TransferEncryptor> encryptor(new TransferEncryptor("12345"));
  EXPECT_FALSE(encryptor->InitWithRawKey(kKey));
  EXPECT_FALSE(encryptor->InitWithRandomKey());
}

// Many threads on one object; meaningful under TSan as well.
TEST(TransferEncryptorTest, ConcurrentCallsOnOneObject) {
  scoped_refptr<TransferEncryptor> encryptor = MakeEncryptor(kKey);
  std::string expected;
  std::string plain(1000, 'z');
  ASSERT_TRUE(encryptor->Encrypt(plain, &expected));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        std::string cipher, back;
        if (!encryptor->Encrypt(plain, &cipher) || cipher != expected) ++failures;
        if (!encryptor->Decrypt(cipher, &back) || back != plain) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, failures.load());
}

}  // namespace
