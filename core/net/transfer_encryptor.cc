#include "core/net/transfer_encryptor.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string.h>

#include <limits>

#include "base/logging.h"

namespace {
const size_t kBlockSize = 16;
// EVP takes int lengths; large inputs go through in slices.
const size_t kSlice = 1u << 30;
}  // namespace

struct TransferEncryptor::CipherParams {
  unsigned char key[kTransferKeySize];
  unsigned char iv[kTransferIVSize];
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

bool TransferEncryptor::Crypt(bool encrypt, const std::string& input, std::string* output) const {
  if (!output) return false;
  output->clear();
  std::shared_ptr<const CipherParams> m_encryptor = CurrentCipher();
  CHECK(m_encryptor.get());
  if (!m_encryptor) return false;
  if (!encrypt && (input.empty() || input.size() % kBlockSize != 0)) return false;
  if (encrypt && input.size() > std::numeric_limits<size_t>::max() - kBlockSize) return false;

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, m_encryptor->key, m_encryptor->iv,
                              encrypt ? 1 : 0) == 1;
  std::string result;
  if (ok) {
    // PKCS#7 is EVP's default padding.
    result.resize(input.size() + kBlockSize);
    unsigned char* out = reinterpret_cast<unsigned char*>(&result[0]);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input.data());
    size_t written = 0;
    for (size_t offset = 0; ok && offset < input.size(); offset += kSlice) {
      size_t n = std::min(kSlice, input.size() - offset);
      int out_len = 0;
      ok = EVP_CipherUpdate(ctx, out + written, &out_len, in + offset, static_cast<int>(n)) == 1;
      written += static_cast<size_t>(out_len);
    }
    if (ok) {
      int out_len = 0;
      ok = EVP_CipherFinal_ex(ctx, out + written, &out_len) == 1;
      written += static_cast<size_t>(out_len);
    }
    if (ok) result.resize(written);
  }
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    OPENSSL_cleanse(&result[0], result.size());
    return false;
  }
  output->swap(result);
  return true;
}
