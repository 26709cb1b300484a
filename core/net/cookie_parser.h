#ifndef CORE_NET_COOKIE_PARSER_H_
#define CORE_NET_COOKIE_PARSER_H_

// Parsing for the cookie engine: request URLs as far as cookies care,
// Set-Cookie lines and cookie dates (RFC 6265, sections 5.1 and 5.2).

#include <string>

#include "base/basictypes.h"
#include "base/time.h"
#include "core/net/gurl.h"

namespace net {

// The parts of a request URL that cookies depend on.
struct CookieURL {
  bool valid = false;
  std::string scheme;  // lower case: "http" or "https"
  std::string host;    // lower case; an IPv6 address keeps its brackets
  std::string path;    // "/" when the URL has none; no query
  bool host_is_ip = false;

  bool is_secure() const { return scheme == "https"; }
};

// Takes the parts of an http or https URL; other schemes and invalid URLs
// give an invalid CookieURL.
CookieURL ParseCookieURL(const GURL& url);

// One Set-Cookie line split into its name, value and known attributes.
class ParsedCookie {
 public:
  // Longest name plus value that is accepted.
  static constexpr size_t kMaxCookieSize = 4096;

  explicit ParsedCookie(const std::string& set_cookie_line);

  // False for a line without "name=", with an empty name, with control
  // characters, or with a name and value longer than kMaxCookieSize.
  bool IsValid() const { return valid_; }

  const std::string& Name() const { return name_; }
  const std::string& Value() const { return value_; }
  bool HasDomain() const { return has_domain_; }
  const std::string& Domain() const { return domain_; }  // as given
  bool HasPath() const { return has_path_; }
  const std::string& Path() const { return path_; }
  bool HasExpires() const { return has_expires_; }
  const std::string& Expires() const { return expires_; }
  bool HasMaxAge() const { return has_max_age_; }
  const std::string& MaxAge() const { return max_age_; }
  bool IsSecure() const { return secure_; }
  bool IsHttpOnly() const { return httponly_; }

 private:
  bool valid_ = false;
  std::string name_, value_;
  bool has_domain_ = false, has_path_ = false, has_expires_ = false, has_max_age_ = false;
  std::string domain_, path_, expires_, max_age_;
  bool secure_ = false, httponly_ = false;
};

// Parses a cookie date (RFC 6265 5.1.1). Returns false when the text is not
// a date; |time| is then untouched.
bool ParseCookieTime(const std::string& text, base::Time* time);

// The default path of a request path (RFC 6265 5.1.4).
std::string CookieDefaultPath(const std::string& request_path);

// Path-match (RFC 6265 5.1.4).
bool CookiePathMatch(const std::string& cookie_path, const std::string& request_path);

// Domain-match of a host against a domain without a leading dot
// (RFC 6265 5.1.3). An IP address matches only itself.
bool CookieDomainMatch(const std::string& host, bool host_is_ip, const std::string& domain);

}  // namespace net

#endif  // CORE_NET_COOKIE_PARSER_H_
