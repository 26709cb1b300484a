#ifndef CORE_NET_BRINDLE_REQUEST_CONTEXT_H_
#define CORE_NET_BRINDLE_REQUEST_CONTEXT_H_

#include <memory>
#include <string>

#include "base/file_path.h"
#include "core/net/url_request_context.h"

namespace Transfer {

// The one request context of the transfer layer: cookies kept in "Cookies"
// in the data folder, the announced languages and character sets, the user
// agent "Brindle 1.0", proxies from the environment, no disk cache, and
// server certificates always verified (against |ca_bundle_path| when one is
// given, else the system's store). Built, used and destroyed on the network
// thread.
class BrindleRequestContext : public net::URLRequestContext {
 public:
  static const char kAcceptLanguage[];
  static const char kAcceptCharset[];
  static const char kUserAgent[];
  // The cache mode the network layer uses: the cache is disabled.
  static const int kCacheModeDisabled = 3;

  BrindleRequestContext(const FilePath& data_folder, int cache_mode,
                        const FilePath& ca_bundle_path = FilePath());

  const std::string& GetUserAgent(const GURL& url) const override;
  std::string GetCookieHeader(const GURL& url) override;
  void SetCookieFromResponse(const GURL& url, const std::string& set_cookie_value) override;

  const FilePath& cookie_path() const { return cookie_path_; }
  int cache_mode() const { return cache_mode_; }

 private:
  ~BrindleRequestContext() override;

  struct Cookies;

  FilePath cookie_path_;
  int cache_mode_;
  std::unique_ptr<Cookies> cookies_;
};

}  // namespace Transfer

#endif  // CORE_NET_BRINDLE_REQUEST_CONTEXT_H_
