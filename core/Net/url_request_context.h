#ifndef CORE_NET_URL_REQUEST_CONTEXT_H_
#define CORE_NET_URL_REQUEST_CONTEXT_H_

#include <string>

#include "base/ref_counted.h"
#include "base/time.h"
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

  // No request hangs: a transfer not connected within connect_timeout()
  // fails with ERR_CONNECTION_TIMED_OUT, and one that moves no byte either
  // way for stall_timeout() fails with ERR_TIMED_OUT (time the reader holds
  // a transfer back does not count). Transfers that move bytes are never
  // cut, however long they take.
  static constexpr int64 kDefaultConnectTimeoutSeconds = 30;
  static constexpr int64 kDefaultStallTimeoutSeconds = 60;
  base::TimeDelta connect_timeout() const { return connect_timeout_; }
  void set_connect_timeout(base::TimeDelta timeout) { connect_timeout_ = timeout; }
  base::TimeDelta stall_timeout() const { return stall_timeout_; }
  void set_stall_timeout(base::TimeDelta timeout) { stall_timeout_ = timeout; }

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
  base::TimeDelta connect_timeout_ = base::TimeDelta::FromSeconds(kDefaultConnectTimeoutSeconds);
  base::TimeDelta stall_timeout_ = base::TimeDelta::FromSeconds(kDefaultStallTimeoutSeconds);
};

}  // namespace net

#endif  // CORE_NET_URL_REQUEST_CONTEXT_H_
