/*
 * Makes the keys and X.509 certificates for TLS tests in memory and wraps them in OpenSSL server
 * contexts. Generate must succeed before a context is requested: it creates one key per pair, then
 * the authority certificate, then the certificates that depend on it. MakeCert builds and signs
 * each certificate with the small helpers above it, and ToPem turns two of them into text. The
 * object owns its pairs until destruction, while each context goes to the caller.
 */
#include "tests/fake_service/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "tests/fake_service/fake_service.h"

namespace fake {

namespace {

constexpr long kDay = 24 * 60 * 60;

EVP_PKEY* NewKey() {
  // P-256 keys: quick to make, understood by every TLS 1.2+ client.
  return EVP_EC_gen("P-256");
}

// The value uses OpenSSL's configuration syntax, for example "critical,CA:TRUE". The context tells
// the parser which certificates to read: "hash" is computed from the subject's public key and
// "keyid" is copied from the issuer, so both must already hold that data.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so the extension is freed on success and on failure.
  X509_EXTENSION_free(ext);
  return ok;
}

bool SetName(X509_NAME* name, const char* common_name) {
  return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>("Brindle test"), -1, -1,
                                    0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                    0) == 1;
}

// BN_bin2bn reads big-endian, so the first byte is the most significant one. Clearing its top bit,
// as in 0xF3 becoming 0x73, leaves 127 random bits and an encoding of at most 16 bytes.
bool SetSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof(bytes)) != 1) return false;
  bytes[0] &= 0x7f;  // positive
  BIGNUM* bn = BN_bin2bn(bytes, sizeof(bytes), nullptr);
  if (!bn) return false;
  // X509_get_serialNumber returns the certificate's internal field, so the conversion writes the
  // serial straight into the certificate.
  bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
  BN_free(bn);
  return ok;
}

// Makes a certificate for |key| named |common_name|, signed by |issuer_key|
// under |issuer| (both null: self-signed). Valid from |not_before| to
// |not_after| seconds from now. |san| is the subjectAltName text or null.
X509* MakeCert(EVP_PKEY* key, const char* common_name, bool is_ca, const char* san, X509* issuer,
               EVP_PKEY* issuer_key, long not_before, long not_after) {
  X509* cert = X509_new();
  if (!cert) return nullptr;
  // Version numbers start at zero, so 2 means X.509 v3, the version that allows extensions.
  bool ok = X509_set_version(cert, 2) == 1 && SetSerial(cert) &&
            X509_gmtime_adj(X509_getm_notBefore(cert), not_before) &&
            X509_gmtime_adj(X509_getm_notAfter(cert), not_after) &&
            X509_set_pubkey(cert, key) == 1 && SetName(X509_get_subject_name(cert), common_name);
  // A self-signed certificate is its own signer, so its subject name must be set before it is
  // copied as the issuer name below.
  X509* signer = issuer ? issuer : cert;
  ok = ok && X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1;
  if (ok && is_ca) {
    ok = AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else if (ok) {
    ok = AddExtension(cert, signer, NID_basic_constraints, "CA:FALSE") &&
         AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyAgreement") &&
         AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
  }
  ok = ok && AddExtension(cert, signer, NID_subject_key_identifier, "hash");
  // This needs the issuer to carry a subject key identifier, which the line above gives to every
  // certificate made here, the authority included.
  if (ok && issuer) ok = AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
  if (ok && san) ok = AddExtension(cert, signer, NID_subject_alt_name, san);
  // Signing comes last because the signature covers the names, dates, key and extensions; a later
  // change would invalidate it. X509_sign returns the signature's size, hence the test for a
  // positive result.
  ok = ok && X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

std::string ToPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return std::string();
  std::string pem;
  if (PEM_write_bio_X509(bio, cert) == 1) {
    char* data = nullptr;
    // The pointer refers to the BIO's own buffer, so the bytes are copied before BIO_free.
    long size = BIO_get_mem_data(bio, &data);
    if (size > 0) pem.assign(data, static_cast<size_t>(size));
  }
  BIO_free(bio);
  return pem;
}

}  // namespace

TestCertificates::TestCertificates() = default;

TestCertificates::~TestCertificates() {
  FreePair(&ca_);
  FreePair(&server_);
  FreePair(&self_signed_);
  FreePair(&wrong_host_);
  FreePair(&expired_);
}

// The OpenSSL free functions accept null, so this also works for pairs that Generate never filled
// or filled only in part.
void TestCertificates::FreePair(Pair* pair) {
  X509_free(pair->cert);
  EVP_PKEY_free(pair->key);
  pair->cert = nullptr;
  pair->key = nullptr;
}

bool TestCertificates::Generate() {
  const char* kLocalNames = "IP:127.0.0.1,DNS:localhost";
  ca_.key = NewKey();
  server_.key = NewKey();
  self_signed_.key = NewKey();
  wrong_host_.key = NewKey();
  expired_.key = NewKey();
  if (!ca_.key || !server_.key || !self_signed_.key || !wrong_host_.key || !expired_.key)
    return false;

  // The authority comes first because its certificate and key sign others below. Starting validity
  // a day ago tolerates a clock that runs slightly behind.
  ca_.cert =
      MakeCert(ca_.key, "Brindle Test CA", true, nullptr, nullptr, nullptr, -kDay, 30 * kDay);
  if (!ca_.cert) return false;
  server_.cert =
      MakeCert(server_.key, "127.0.0.1", false, kLocalNames, ca_.cert, ca_.key, -kDay, 30 * kDay);
  self_signed_.cert = MakeCert(self_signed_.key, "127.0.0.1", false, kLocalNames, nullptr, nullptr,
                               -kDay, 30 * kDay);
  wrong_host_.cert = MakeCert(wrong_host_.key, "wrong.example", false, "DNS:wrong.example",
                              ca_.cert, ca_.key, -kDay, 30 * kDay);
  // The names and issuer match the good certificate; only the validity differs, running from 30
  // days ago to one day ago.
  expired_.cert =
      MakeCert(expired_.key, "127.0.0.1", false, kLocalNames, ca_.cert, ca_.key, -30 * kDay, -kDay);
  if (!server_.cert || !self_signed_.cert || !wrong_host_.cert || !expired_.cert) return false;
  ca_pem_ = ToPem(ca_.cert);
  server_pem_ = ToPem(server_.cert);
  return !ca_pem_.empty();
}

SSL_CTX* TestCertificates::NewContext(const Pair& pair) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
  // The context takes its own references to the certificate and key, so it stays usable after the
  // pair is freed. The last check confirms that the two belong together.
  if (SSL_CTX_use_certificate(ctx, pair.cert) != 1 || SSL_CTX_use_PrivateKey(ctx, pair.key) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

SSL_CTX* TestCertificates::NewServerContext() const { return NewContext(server_); }

SSL_CTX* TestCertificates::NewBadServerContext(CertError kind) const {
  switch (kind) {
    case CertError::kSelfSigned: return NewContext(self_signed_);
    case CertError::kWrongHost: return NewContext(wrong_host_);
    case CertError::kExpired: return NewContext(expired_);
  }
  // Reached only when the value matches none of the cases above.
  return nullptr;
}

}  // namespace fake
