#ifndef CORE_NET_TRANSFER_ENCRYPTOR_H_
#define CORE_NET_TRANSFER_ENCRYPTOR_H_

#include <memory>
#include <string>

#include "base/basictypes.h"
#include "base/lock.h"
#include "base/ref_counted.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// The initialisation vector agreed with the service for transfer encryption:
// sixteen ASCII decimal digits, the same for every key and message in both
// directions. It is a build setting, never sent on the wire; the provider
// configuration may hand the encryptor another one.
inline constexpr char kDefaultTransferIV[] = "2718281828459045";
inline constexpr size_t kTransferIVSize = 16;
inline constexpr size_t kTransferKeySize = 16;

// AES-128-CBC with PKCS#7 padding under one 16-byte key and the transfer IV.
// Request and reply bodies use the signed-in user's transfer key; photo data
// uses per-photo keys.
//
// Set up once, then only read: Encrypt and Decrypt may run concurrently on
// one object, each call starting from the IV with its own cipher state.
class TransferEncryptor : public base::RefCountedThreadSafe<TransferEncryptor> {
 public:
  // |iv| must be 16 bytes; any other length makes every set-up fail.
  explicit TransferEncryptor(const std::string& iv = std::string(kDefaultTransferIV,
                                                                 kTransferIVSize));

  // A new random key from the system's secure random source.
  bool InitWithRandomKey();
  // Imports a raw 16-byte key; any other length is refused and leaves the
  // object without a key.
  bool InitWithRawKey(const std::string& raw_key);

  // The 16 raw key bytes; empty when there is no key.
  std::string GetRawKey() const;

  // False (and |ciphertext| empty) when there is no key.
  bool Encrypt(const std::string& plaintext, std::string* ciphertext) const;
  // False when there is no key, when the length is not a positive multiple
  // of 16 or when the padding is wrong; |plaintext| is then empty.
  bool Decrypt(const std::string& ciphertext, std::string* plaintext) const;

  const std::string& iv() const { return m_iv; }

  // One message enciphered piece by piece, in one pass: the pieces' cipher
  // is appended to |out| as they come, and all of it ends the same bytes as
  // Encrypt of the whole message. Under the key the encryptor had when the
  // stream was made; one thread at a time.
  class Stream {
   public:
    // |out| outlives the stream.
    Stream(const TransferEncryptor& key, std::string* out);
    ~Stream();

    // Whether the stream could begin (there was a key) and no step failed.
    bool ok() const { return m_ok; }
    // The next |length| bytes of the message.
    bool Update(const char* bytes, size_t length);
    // The last block, padded; the stream ends. False when it failed.
    bool Finish();

   private:
    EVP_CIPHER_CTX* m_ctx;
    std::string* const m_out;
    bool m_ok;
    bool m_finished = false;

    DISALLOW_COPY_AND_ASSIGN(Stream);
  };

 private:
  friend class base::RefCountedThreadSafe<TransferEncryptor>;
  struct CipherParams;

  ~TransferEncryptor();

  bool InstallKey(const unsigned char* key, size_t length);
  std::shared_ptr<const CipherParams> CurrentCipher() const;
  bool Crypt(bool encrypt, const std::string& input, std::string* output) const;

  const std::string m_iv;
  mutable base::Lock m_lock;
  // The key and IV of the cipher; null until a set-up succeeded. Calls in
  // flight keep the parameters they started with.
  std::shared_ptr<const CipherParams> m_encryptor;

  DISALLOW_COPY_AND_ASSIGN(TransferEncryptor);
};

#endif  // CORE_NET_TRANSFER_ENCRYPTOR_H_
