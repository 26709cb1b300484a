#ifndef CORE_NET_GURL_H_
#define CORE_NET_GURL_H_

#include <string>

// A parsed, canonical URL of the form scheme://[user@]host[:port]/path[?query][#ref].
//
// Canonicalisation: the scheme and host are lower-cased, a port equal to the
// scheme's default is dropped, an empty path becomes "/", "." and ".."
// segments of the path are resolved, back-slashes in http(s) paths become
// "/", and bytes that may not appear in a URL as they are (blanks, control
// characters, bytes of non-ASCII characters, quotes, angle brackets, and in
// the path also "`", "{", "}") are percent-encoded. Existing "%XX" escapes
// are kept. So user text placed in a query can't break the URL apart.
class GURL {
 public:
  GURL() = default;
  explicit GURL(const std::string& url_text);

  bool is_valid() const { return is_valid_; }
  bool is_empty() const { return spec_.empty(); }

  // The canonical text (for an invalid URL: the text it was made from).
  const std::string& spec() const { return spec_; }
  const std::string& possibly_invalid_spec() const { return spec_; }

  const std::string& scheme() const { return scheme_; }
  const std::string& username() const { return username_; }
  const std::string& host() const { return host_; }
  // The port text as written (empty when absent or the scheme's default).
  const std::string& port() const { return port_; }
  const std::string& path() const { return path_; }
  const std::string& query() const { return query_; }
  const std::string& ref() const { return ref_; }
  bool has_query() const { return has_query_; }
  bool has_ref() const { return has_ref_; }

  // The port number, or -1 when none is written.
  int IntPort() const;
  // The port number, or the scheme's default (80, 443, 21), or -1.
  int EffectiveIntPort() const;

  bool SchemeIs(const char* lower_scheme) const { return scheme_ == lower_scheme; }
  bool SchemeIsSecure() const { return scheme_ == "https"; }
  // http or https.
  bool SchemeIsHTTPOrHTTPS() const { return scheme_ == "http" || scheme_ == "https"; }

  // "scheme://host[:port]/" (empty for an invalid URL).
  GURL GetOrigin() const;
  // True when both are valid and have the same scheme, host and port.
  bool IsSameOriginWith(const GURL& other) const;

  // The canonical text without the fragment: what is sent on the wire.
  std::string SpecWithoutRef() const;
  // "scheme://host[:port]/path": safe to write into a log (no query, which
  // can carry secrets, and no user name).
  std::string SpecForLogging() const;

  // Resolves |relative| (an absolute URL, "//host/...", "/path", "?query",
  // "#ref" or a relative path) against this URL.
  GURL Resolve(const std::string& relative) const;

  bool operator==(const GURL& other) const { return spec_ == other.spec_; }
  bool operator!=(const GURL& other) const { return spec_ != other.spec_; }
  bool operator<(const GURL& other) const { return spec_ < other.spec_; }

 private:
  bool Parse(const std::string& text);

  bool is_valid_ = false;
  bool has_query_ = false;
  bool has_ref_ = false;
  std::string spec_;
  std::string scheme_;
  std::string username_;  // user[:password], as written
  std::string host_;
  std::string port_;
  std::string path_;
  std::string query_;
  std::string ref_;
};

#endif  // CORE_NET_GURL_H_
