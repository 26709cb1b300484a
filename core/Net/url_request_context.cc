/*
 * Supplies the base class defaults: an empty user agent, and cookies neither sent nor stored.
 */
#include "core/Net/url_request_context.h"

namespace net {

const std::string& URLRequestContext::GetUserAgent(const GURL& url) const {
  // Returned by reference, so it is never destroyed.
  static const std::string* const kEmpty = new std::string();
  return *kEmpty;
}

std::string URLRequestContext::GetCookieHeader(const GURL& url) { return std::string(); }

void URLRequestContext::SetCookieFromResponse(const GURL& url,
                                              const std::string& set_cookie_value) {}

}  // namespace net
