#ifndef CORE_NET_SSL_ERROR_HANDLER_H_
#define CORE_NET_SSL_ERROR_HANDLER_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/net/x509_certificate.h"

namespace Transfer {

// The notice of one rejected server certificate. It only informs: nothing
// done with it lets the request go on, which always fails with |error|.
class SSLErrorHandler : public base::RefCountedThreadSafe<SSLErrorHandler> {
 public:
  SSLErrorHandler(const std::string& host, int32 error, net::X509Certificate* certificate)
      : host_(host), error_(error), certificate_(certificate) {}

  // The host part of the request URL.
  const std::string& host() const { return host_; }
  // The certificate error (net::ERR_CERT_*).
  int32 error() const { return error_; }
  // The certificate that failed verification (null when the TLS layer gave none).
  net::X509Certificate* certificate() const { return certificate_.get(); }

 protected:
  friend class base::RefCountedThreadSafe<SSLErrorHandler>;
  virtual ~SSLErrorHandler() = default;

 private:
  const std::string host_;
  const int32 error_;
  const scoped_refptr<net::X509Certificate> certificate_;
};

}  // namespace Transfer

#endif  // CORE_NET_SSL_ERROR_HANDLER_H_
