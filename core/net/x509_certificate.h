#ifndef CORE_NET_X509_CERTIFICATE_H_
#define CORE_NET_X509_CERTIFICATE_H_

#include <string>

#include "base/ref_counted.h"
#include "base/time.h"

namespace net {

// A server certificate as the TLS layer presented it: its DER bytes and the
// fields people look at. Immutable and shared between threads.
class X509Certificate : public base::RefCountedThreadSafe<X509Certificate> {
 public:
  X509Certificate(std::string der, std::string subject, std::string issuer, base::Time valid_start,
                  base::Time valid_expiry)
      : der_(std::move(der)),
        subject_(std::move(subject)),
        issuer_(std::move(issuer)),
        valid_start_(valid_start),
        valid_expiry_(valid_expiry) {}

  const std::string& der() const { return der_; }
  // One-line distinguished names ("CN=localhost,O=...").
  const std::string& subject() const { return subject_; }
  const std::string& issuer() const { return issuer_; }
  base::Time valid_start() const { return valid_start_; }
  base::Time valid_expiry() const { return valid_expiry_; }

 private:
  friend class base::RefCountedThreadSafe<X509Certificate>;
  ~X509Certificate() = default;

  const std::string der_;
  const std::string subject_;
  const std::string issuer_;
  const base::Time valid_start_;
  const base::Time valid_expiry_;
};

}  // namespace net

#endif  // CORE_NET_X509_CERTIFICATE_H_
