#include "core/net/gurl.h"

#include <cctype>
#include <vector>

namespace {

// -1 means the scheme has no known default, so Parse keeps any port given with it.
int DefaultPortForScheme(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// For these schemes a backslash counts as a slash, extra slashes before the host are skipped, and
// a single quote in the query is escaped.
bool IsSpecialScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" ||
         scheme == "wss" || scheme == "file";
}

const char kHex[] = "0123456789ABCDEF";

// The byte must be unsigned for the shift to stay within kHex: 0xE9 gives 14 and 9, so "%E9".
void AppendEscaped(std::string* out, unsigned char c) {
  out->push_back('%');
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 0xF]);
}

// '%' is not in the list, so escapes already present stay as they are instead of being escaped
// twice. Bytes from 0x7F up are escaped one by one.
bool NeedsEscapeCommon(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>';
}

std::string CanonicalizePathPart(const std::string& in, bool special) {
  std::string out;
  out.reserve(in.size() + 8);
  for (unsigned char c : in) {
    if (special && c == '\\') {
      out.push_back('/');
    } else if (NeedsEscapeCommon(c) || c == '`' || c == '{' || c == '}') {
      AppendEscaped(&out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string CanonicalizeQuery(const std::string& in, bool special) {
  std::string out;
  out.reserve(in.size() + 8);
  for (unsigned char c : in) {
    if (NeedsEscapeCommon(c) || (special && c == '\''))
      AppendEscaped(&out, c);
    else
      out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string CanonicalizeRef(const std::string& in) {
  std::string out;
  for (unsigned char c : in) {
    if (NeedsEscapeCommon(c) || c == '`')
      AppendEscaped(&out, c);
    else
      out.push_back(static_cast<char>(c));
  }
  return out;
}

// Resolves "." and ".." segments (also their escaped forms "%2e").
std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> segments;
  size_t pos = 1;  // path starts with '/'
  bool trailing_slash = false;
  // "<=" lets the empty segment after a final slash through, so "/a/" keeps its slash. In
  // "/a/b/.." the ".." removes "b" and, being last, leaves "/a/"; a ".." at the root removes
  // nothing.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string seg = path.substr(pos, next - pos);
    std::string lower;
    for (char c : seg)
      lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    bool last = next == path.size();
    if (lower == "." || lower == "%2e") {
      trailing_slash = last;
    } else if (lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e") {
      if (!segments.empty()) segments.pop_back();
      trailing_slash = last;
    } else {
      segments.push_back(seg);
      trailing_slash = false;
    }
    pos = next + 1;
  }
  std::string out;
  for (const std::string& s : segments) {
    out.push_back('/');
    out += s;
  }
  if (trailing_slash || out.empty()) out.push_back('/');
  return out;
}

// Blanks, '%' and ':' are missing here, so a host containing one makes the URL invalid. Bytes from
// 0x80 up are accepted unescaped.
bool IsValidHostChar(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '!' || c == '$' ||
         c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
         c == ';' || c == '=' || c >= 0x80;
}

}  // namespace

GURL::GURL(const std::string& url_text) {
  // Parse appends to the fields as it goes and may stop halfway, so a failure first resets the
  // object and then keeps the raw text.
  if (!Parse(url_text)) {
    *this = GURL();
    spec_ = url_text;
    is_valid_ = false;
  }
}

bool GURL::Parse(const std::string& input) {
  // Trim leading and trailing C0 controls and blanks; drop tabs and line breaks.
  size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string text;
  text.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    char c = input[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    text.push_back(c);
  }
  if (text.empty()) return false;

  // Scheme.
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = text[i];
    bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
    scheme_.push_back(static_cast<char>(std::tolower(c)));
  }
  const bool special = IsSpecialScheme(scheme_);
  size_t pos = colon + 1;
  auto is_slash = [&](size_t i) {
    return i < text.size() && (text[i] == '/' || (special && text[i] == '\\'));
  };
  // Two slashes are required, so "mailto:x" is invalid.
  if (!(is_slash(pos) && is_slash(pos + 1))) return false;
  pos += 2;
  if (special) {
    while (is_slash(pos)) ++pos;  // "http:///host" is read as "http://host"
  }

  // Authority ends at the first '/', '?', '#' (or '\' for special schemes).
  size_t auth_end = pos;
  while (auth_end < text.size()) {
    char c = text[auth_end];
    if (c == '/' || c == '?' || c == '#' || (special && c == '\\')) break;
    ++auth_end;
  }
  std::string authority = text.substr(pos, auth_end - pos);
  // The last '@' splits: "a@b@host" gives the user part "a@b" and the host "host". A password is
  // not separated but stays in username_ with its colon.
  size_t at = authority.rfind('@');
  std::string hostport = authority;
  if (at != std::string::npos) {
    std::string user = authority.substr(0, at);
    for (unsigned char c : user) {
      if (NeedsEscapeCommon(c) || c == '`' || c == '{' || c == '}')
        AppendEscaped(&username_, c);
      else
        username_.push_back(static_cast<char>(c));
    }
    hostport = authority.substr(at + 1);
  }
  std::string host_text;
  std::string port_text;
  // A bracketed address has colons of its own, so the port is sought after the ']': "[::1]:8080"
  // gives host "[::1]" and port "8080". The brackets stay part of the host.
  if (!hostport.empty() && hostport[0] == '[') {
    size_t close = hostport.find(']');
    if (close == std::string::npos) return false;
    host_text = hostport.substr(0, close + 1);
    std::string rest = hostport.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      port_text = rest.substr(1);
    }
    for (size_t i = 1; i < host_text.size() - 1; ++i) {
      unsigned char c = host_text[i];
      if (!(std::isxdigit(c) || c == ':' || c == '.')) return false;
    }
  } else {
    // The last colon splits, so "a:b:80" leaves "a:b" as the host, which the check below refuses.
    // "host:" counts as having no port.
    size_t pc = hostport.rfind(':');
    if (pc != std::string::npos) {
      host_text = hostport.substr(0, pc);
      port_text = hostport.substr(pc + 1);
    } else {
      host_text = hostport;
    }
    for (unsigned char c : host_text) {
      if (!IsValidHostChar(c)) return false;
    }
  }
  if (host_text.empty() && scheme_ != "file") return false;
  for (char c : host_text)
    host_.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (!port_text.empty()) {
    // Five digits at most keep the sum far from overflow. The number is written back from its
    // value, so "08080" becomes "8080", and a scheme's default port is dropped.
    if (port_text.size() > 5) return false;
    long value = 0;
    for (unsigned char c : port_text) {
      if (!std::isdigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
    if (value != DefaultPortForScheme(scheme_)) port_ = std::to_string(value);
  }

  // Path, query, fragment.
  pos = auth_end;
  // The fragment is cut off before the query is sought, because a '?' after '#' belongs to it:
  // "/a#b?c" has the fragment "b?c" and no query.
  size_t hash = text.find('#', pos);
  std::string before_ref =
      text.substr(pos, hash == std::string::npos ? std::string::npos : hash - pos);
  if (hash != std::string::npos) {
    has_ref_ = true;
    ref_ = CanonicalizeRef(text.substr(hash + 1));
  }
  size_t qmark = before_ref.find('?');
  std::string raw_path = before_ref.substr(0, qmark);
  if (qmark != std::string::npos) {
    has_query_ = true;
    query_ = CanonicalizeQuery(before_ref.substr(qmark + 1), special);
  }
  // Backslashes must become slashes before the dot segments are resolved: for http, "\a\..\b"
  // turns into "/a/../b" and then "/b".
  path_ = CanonicalizePathPart(raw_path, special);
  if (path_.empty() || path_[0] != '/') path_.insert(path_.begin(), '/');
  path_ = RemoveDotSegments(path_);

  spec_ = scheme_ + "://";
  if (!username_.empty()) spec_ += username_ + "@";
  spec_ += host_;
  if (!port_.empty()) spec_ += ":" + port_;
  spec_ += path_;
  // The flags, not the texts, decide here, so an empty query or fragment keeps its '?' or '#'.
  if (has_query_) spec_ += "?" + query_;
  if (has_ref_) spec_ += "#" + ref_;
  is_valid_ = true;
  return true;
}

// Parse wrote port_ from a number of at most 65535, so stoi cannot fail. -1 means that no port was
// given or it was the default.
int GURL::IntPort() const { return port_.empty() ? -1 : std::stoi(port_); }

int GURL::EffectiveIntPort() const {
  int p = IntPort();
  return p >= 0 ? p : DefaultPortForScheme(scheme_);
}

GURL GURL::GetOrigin() const {
  if (!is_valid_) return GURL();
  std::string s = scheme_ + "://" + host_;
  if (!port_.empty()) s += ":" + port_;
  s += "/";
  return GURL(s);
}

// An invalid URL has the same origin as nothing, itself included.
bool GURL::IsSameOriginWith(const GURL& other) const {
  return is_valid_ && other.is_valid_ && scheme_ == other.scheme_ && host_ == other.host_ &&
         EffectiveIntPort() == other.EffectiveIntPort();
}

std::string GURL::SpecWithoutRef() const {
  if (!is_valid_ || !has_ref_) return spec_;
  return spec_.substr(0, spec_.size() - ref_.size() - 1);
}

// User name, query and fragment are left out, and the text of an invalid URL is not repeated, so
// none of them reaches a log through this.
std::string GURL::SpecForLogging() const {
  if (!is_valid_) return "<invalid URL>";
  std::string s = scheme_ + "://" + host_;
  if (!port_.empty()) s += ":" + port_;
  return s + path_;
}

GURL GURL::Resolve(const std::string& relative) const {
  if (!is_valid_) return GURL();
  // An absolute URL (a scheme followed by ':').
  size_t colon = relative.find(':');
  if (colon != std::string::npos && colon > 0) {
    // The colon ends a scheme only if all before it could be one: "a/b:c" fails at the slash and
    // stays relative, while "x:y" is taken as absolute.
    bool is_scheme = std::isalpha(static_cast<unsigned char>(relative[0]));
    for (size_t i = 1; i < colon && is_scheme; ++i) {
      unsigned char c = relative[i];
      is_scheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    size_t slash = relative.find_first_of("/?#");
    if (is_scheme && (slash == std::string::npos || colon < slash)) return GURL(relative);
  }
  std::string authority = scheme_ + "://";
  if (!username_.empty()) authority += username_ + "@";
  authority += host_;
  if (!port_.empty()) authority += ":" + port_;
  if (relative.size() >= 2 && (relative[0] == '/' || relative[0] == '\\') &&
      (relative[1] == '/' || relative[1] == '\\'))
    return GURL(scheme_ + ":" + relative);
  if (relative.empty()) return GURL(SpecWithoutRef());
  if (relative[0] == '/' || relative[0] == '\\') return GURL(authority + relative);
  if (relative[0] == '?') return GURL(authority + path_ + relative);
  if (relative[0] == '#')
    return GURL(authority + path_ + (has_query_ ? "?" + query_ : "") + relative);
  // path_ of a valid URL starts with '/', so rfind finds one. "c/../d" against "/a/b" becomes
  // "/a/c/../d", which parsing reduces to "/a/d".
  std::string dir = path_.substr(0, path_.rfind('/') + 1);
  return GURL(authority + dir + relative);
}
