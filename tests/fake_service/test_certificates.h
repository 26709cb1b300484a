// Certificates made for one run of the fake service: a certificate authority,
// a server certificate it issues for 127.0.0.1 and localhost, and three
// certificates that fail verification against that authority.

#ifndef TESTS_FAKE_SERVICE_TEST_CERTIFICATES_H_
#define TESTS_FAKE_SERVICE_TEST_CERTIFICATES_H_

#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace fake {

enum class CertError;

class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // Makes every key and certificate. False when OpenSSL fails.
  bool Generate();

  const std::string& ca_pem() const { return ca_pem_; }
  // PEM of the good server certificate (for inspection).
  const std::string& server_pem() const { return server_pem_; }

  // New server contexts (the caller frees them with SSL_CTX_free).
  SSL_CTX* NewServerContext() const;
  SSL_CTX* NewBadServerContext(CertError kind) const;

 private:
  struct Pair {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
  };
  static void FreePair(Pair* pair);
  static SSL_CTX* NewContext(const Pair& pair);

  Pair ca_;
  Pair server_;
  Pair self_signed_;
  Pair wrong_host_;
  Pair expired_;
  std::string ca_pem_;
  std::string server_pem_;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_TEST_CERTIFICATES_H_
