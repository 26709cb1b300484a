#ifndef CORE_NET_URL_REQUEST_CONTEXT_H_
#define CORE_NET_URL_REQUEST_CONTEXT_H_

#include <string>

#include "base/ref_counted.h"
#include "core/Net/gurl.h"

namespace net {

// What every request of one context shares: the announced languages and
// character sets, the user agent, the cookies and the trust settings.
// Proxies come from the environment (http_proxy, https_proxy, no_proxy ...).
// Built, used and destroyed on the network thread; only the count is touched
// elsewhere.
class URLRequestContext : public base::RefCountedThreadSafe<URLRequestContext> {
 public:
  URLRequestContext() = default;

  // The "User-Agent" value for |url|.
  virtual const std::string& GetUserAgent(const GURL& url) const;

  const std::string& accept_language() const { return accept_language_; }
  const std::string& accept_charset() const { return accept_charset_; }

  // A PEM file of the certificate authorities to trust instead of the
  // system's. Empty: the system's store. Verification itself is always on.
  const std::string& ca_bundle_path() const { return ca_bundle_path_; }

  // The "Cookie" header value for |url| (empty when none).
  virtual std::string GetCookieHeader(const GURL& url);
  // Stores the cookie of one "Set-Cookie" header value received from |url|.
  virtual void SetCookieFromResponse(const GURL& url, const std::string& set_cookie_value);

 protected:
  friend class base::RefCountedThreadSafe<URLRequestContext>;
  virtual ~URLRequestContext() = default;

  std::string accept_language_;
  std::string accept_charset_;
  std::string ca_bundle_path_;
};

}  // namespace net

#endif  // CORE_NET_URL_REQUEST_CONTEXT_H_
