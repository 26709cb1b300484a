/*
 * Enciphers and deciphers byte strings with AES-128-CBC through OpenSSL's EVP interface, either
 * whole or piece by piece. Both set-up methods end in InstallKey, which publishes an immutable key
 * and IV block under the lock. Crypt and the Stream constructor take a shared reference to that
 * block through CurrentCipher and then work without the lock on a cipher context of their own. A
 * key must therefore be installed before either is used, and replacing it does not disturb work
 * already begun.
 */
#include "core/net/transfer_encryptor.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include "base/logging.h"

namespace {
const size_t kBlockSize = 16;
}  // namespace

struct TransferEncryptor::CipherParams {
  unsigned char key[kTransferKeySize];
  unsigned char iv[kTransferIVSize];
  // Runs when the last holder lets go, so a replaced key is wiped only after the calls still using
  // it have ended.
  ~CipherParams() { OPENSSL_cleanse(key, sizeof(key)); }
};

TransferEncryptor::TransferEncryptor(const std::string& iv) : m_iv(iv) {
  CHECK(m_iv.size() == kTransferIVSize) << "The transfer IV must be 16 bytes.";
}

TransferEncryptor::~TransferEncryptor() {}

bool TransferEncryptor::InitWithRandomKey() {
  unsigned char key[kTransferKeySize];
  if (RAND_bytes(key, sizeof(key)) != 1) {
    LOG(ERROR) << "No random bytes for a new key.";
    base::AutoLock lock(m_lock);
    // A failed set-up also drops an earlier key, so nothing goes on under the old one unnoticed.
    m_encryptor.reset();
    return false;
  }
  bool ok = InstallKey(key, sizeof(key));
  OPENSSL_cleanse(key, sizeof(key));
  return ok;
}

bool TransferEncryptor::InitWithRawKey(const std::string& raw_key) {
  return InstallKey(reinterpret_cast<const unsigned char*>(raw_key.data()), raw_key.size());
}

// Fills a fresh block before taking the lock and then swaps the pointer. A published block is
// never written again, which is what lets readers use it unlocked.
bool TransferEncryptor::InstallKey(const unsigned char* key, size_t length) {
  if (length != kTransferKeySize || m_iv.size() != kTransferIVSize) {
    base::AutoLock lock(m_lock);
    m_encryptor.reset();
    return false;
  }
  auto params = std::make_shared<CipherParams>();
  memcpy(params->key, key, kTransferKeySize);
  memcpy(params->iv, m_iv.data(), kTransferIVSize);
  base::AutoLock lock(m_lock);
  m_encryptor = std::move(params);
  return true;
}

std::shared_ptr<const TransferEncryptor::CipherParams> TransferEncryptor::CurrentCipher() const {
  base::AutoLock lock(m_lock);
  return m_encryptor;
}

std::string TransferEncryptor::GetRawKey() const {
  std::shared_ptr<const CipherParams> params = CurrentCipher();
  if (!params) return std::string();
  return std::string(reinterpret_cast<const char*>(params->key), kTransferKeySize);
}

bool TransferEncryptor::Encrypt(const std::string& plaintext, std::string* ciphertext) const {
  return Crypt(true, plaintext, ciphertext);
}

bool TransferEncryptor::Decrypt(const std::string& ciphertext, std::string* plaintext) const {
  return Crypt(false, ciphertext, plaintext);
}

namespace {

// The cipher of a piece of at most this many bytes is written to a buffer
// on the stack, then appended: nothing is zero-filled ahead of it, and the
// piece is still in the cache when it is appended.
const size_t kCipherPiece = 16384;

// Runs |ctx| over |length| bytes of |in|, the output appended to |out|.
bool CipherAppend(EVP_CIPHER_CTX* ctx, const unsigned char* in, size_t length, std::string* out) {
  // The extra block is needed because an update can also put out bytes held back from the previous
  // one.
  unsigned char piece[kCipherPiece + kBlockSize];
  for (size_t offset = 0; offset < length; offset += kCipherPiece) {
    const size_t n = std::min(kCipherPiece, length - offset);
    int out_len = 0;
    if (EVP_CipherUpdate(ctx, piece, &out_len, in + offset, static_cast<int>(n)) != 1) {
      OPENSSL_cleanse(piece, sizeof(piece));
      return false;
    }
    out->append(reinterpret_cast<const char*>(piece), static_cast<size_t>(out_len));
  }
  OPENSSL_cleanse(piece, sizeof(piece));
  return true;
}

bool CipherFinal(EVP_CIPHER_CTX* ctx, std::string* out) {
  unsigned char last[2 * kBlockSize];
  int out_len = 0;
  if (EVP_CipherFinal_ex(ctx, last, &out_len) != 1) return false;
  out->append(reinterpret_cast<const char*>(last), static_cast<size_t>(out_len));
  OPENSSL_cleanse(last, sizeof(last));
  return true;
}

}  // namespace

// |output| is cleared before |input| is read, so the two must be different strings.
bool TransferEncryptor::Crypt(bool encrypt, const std::string& input, std::string* output) const {
  if (!output) return false;
  output->clear();
  std::shared_ptr<const CipherParams> m_encryptor = CurrentCipher();
  CHECK(m_encryptor.get());
  if (!m_encryptor) return false;
  // Padding adds 1 to 16 bytes, so even an empty message enciphers to 16 bytes and valid cipher
  // text is never empty.
  if (!encrypt && (input.empty() || input.size() % kBlockSize != 0)) return false;
  // Keeps the sum in the reserve below from wrapping round.
  if (encrypt && input.size() > std::numeric_limits<size_t>::max() - kBlockSize) return false;

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  // PKCS#7 is EVP's default padding.
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, m_encryptor->key, m_encryptor->iv,
                              encrypt ? 1 : 0) == 1;
  std::string result;
  if (ok) {
    // Room for the longest result: 20 bytes encipher to 32, and 32 to 48. With no reallocation on
    // the way, the wipe after a failure reaches the only heap copy.
    result.reserve(input.size() + kBlockSize);
    ok = CipherAppend(ctx, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                      &result) &&
         CipherFinal(ctx, &result);
  }
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    if (!result.empty()) OPENSSL_cleanse(&result[0], result.size());
    return false;
  }
  output->swap(result);
  return true;
}

// The context keeps its own expanded key and IV, so |params| may go when the constructor returns.
TransferEncryptor::Stream::Stream(const TransferEncryptor& key, std::string* out)
    : m_ctx(nullptr), m_out(out), m_ok(false) {
  std::shared_ptr<const CipherParams> params = key.CurrentCipher();
  if (!params || !out) return;
  m_ctx = EVP_CIPHER_CTX_new();
  m_ok = m_ctx &&
         EVP_CipherInit_ex(m_ctx, EVP_aes_128_cbc(), nullptr, params->key, params->iv, 1) == 1;
}

TransferEncryptor::Stream::~Stream() {
  if (m_ctx) EVP_CIPHER_CTX_free(m_ctx);
}

// After a failure, what was already appended to |m_out| stays there, unlike in Crypt; the caller
// must discard it.
bool TransferEncryptor::Stream::Update(const char* bytes, size_t length) {
  if (!m_ok || m_finished) return m_ok = false;
  m_ok = CipherAppend(m_ctx, reinterpret_cast<const unsigned char*>(bytes), length, m_out);
  return m_ok;
}

// A second Finish, or an Update after it, fails and leaves ok() false for good.
bool TransferEncryptor::Stream::Finish() {
  if (!m_ok || m_finished) return m_ok = false;
  m_finished = true;
  m_ok = CipherFinal(m_ctx, m_out);
  return m_ok;
}
