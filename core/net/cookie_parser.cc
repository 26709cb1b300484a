/*
 * Turns the raw text of a request URL, a Set-Cookie line or a cookie date into checked values, and
 * decides whether a cookie's path and domain cover a request. Nothing is kept between calls. A
 * failed parse shows as a false return or as a result whose valid flag was never set. The matching
 * functions compare bytes exactly: ParseCookieURL lower-cases the host, while ParsedCookie keeps
 * the Domain value's case, so a domain has to be lower-cased before it is matched.
 */
#include "core/net/cookie_parser.h"

#include <arpa/inet.h>

#include <cstring>
#include <vector>

namespace net {

namespace {

bool IsWhitespace(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsWhitespace(s[begin])) ++begin;
  while (end > begin && IsWhitespace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::string ToLowerASCII(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Accepts a bracketed host without parsing it, then tries dotted IPv4 and bare IPv6.
bool IsIPAddress(const std::string& host) {
  if (host.empty()) return false;
  if (host.front() == '[') return true;  // IPv6 literal
  unsigned char buf[16];
  if (inet_pton(AF_INET, host.c_str(), buf) == 1) return true;
  return inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// A control character other than tab ends a cookie's validity: it could only
// come from a broken or hostile server.
bool HasControlCharacter(const std::string& s) {
  // The loop variable is unsigned because a signed char would make bytes from 0x80 up negative,
  // and so smaller than 0x20.
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
  return false;
}

// The ranges leave out digits, letters and the colon (0x3a), so "08:49:37" stays one token while
// "06-Nov-1994" splits into three.
bool IsDateDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) ||
         (c >= 0x5b && c <= 0x60) || (c >= 0x7b && c <= 0x7e);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to |max| digits at the start of |token|, then requires the rest
// to start with a non-digit (or end). Returns the number of digits, 0 when
// the pattern does not match.
size_t ReadDigits(const std::string& token, size_t pos, size_t min, size_t max, int* value) {
  size_t n = 0;
  int v = 0;
  while (pos + n < token.size() && IsDigit(token[pos + n]) && n < max) {
    v = v * 10 + (token[pos + n] - '0');
    ++n;
  }
  if (n < min) return 0;
  // A longer run of digits is refused, not cut short: with a max of 2, "1994" gives 0 and so
  // cannot pass for a day.
  if (pos + n < token.size() && IsDigit(token[pos + n])) return 0;
  *value = v;
  return n;
}

// Checks the shape only; the caller checks the ranges. A failure may leave some outputs written,
// as "10:20" sets h and m before it is refused.
bool ParseTimeToken(const std::string& token, int* h, int* m, int* s) {
  // hms-time = time-field ":" time-field ":" time-field, fields of 1-2 digits.
  size_t pos = 0;
  int* fields[3] = {h, m, s};
  for (int i = 0; i < 3; ++i) {
    size_t n = ReadDigits(token, pos, 1, 2, fields[i]);
    if (!n) return false;
    pos += n;
    if (i < 2) {
      if (pos >= token.size() || token[pos] != ':') return false;
      ++pos;
    }
  }
  return true;
}

bool IsLeapYear(int64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int64 year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64 DaysFromCivil(int64 y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097
  // + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64 era = (y >= 0 ? y : y - 399) / 400;
  const int64 yoe = y - era * 400;
  const int64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

CookieURL ParseCookieURL(const GURL& url) {
  CookieURL result;
  if (!url.is_valid() || !url.SchemeIsHTTPOrHTTPS() || url.host().empty()) return result;
  result.scheme = ToLowerASCII(url.scheme());
  result.host = ToLowerASCII(url.host());
  result.path = url.path().empty() ? "/" : url.path();
  result.host_is_ip = IsIPAddress(result.host);
  result.valid = true;
  return result;
}

ParsedCookie::ParsedCookie(const std::string& line) {
  // The whole line is checked, attributes included. Each early return leaves valid_ false, even
  // where the name and value are already filled in.
  if (HasControlCharacter(line)) return;
  size_t semicolon = line.find(';');
  std::string pair = line.substr(0, semicolon);
  // Only the first '=' separates, so "a=b=c" is name "a" with value "b=c". The search stays inside
  // the pair, so an '=' in an attribute cannot stand in for a missing one.
  size_t eq = pair.find('=');
  if (eq == std::string::npos) return;
  name_ = Trim(pair.substr(0, eq));
  value_ = Trim(pair.substr(eq + 1));
  if (name_.empty()) return;
  if (name_.size() + value_.size() > kMaxCookieSize) return;

  std::string rest = semicolon == std::string::npos ? std::string() : line.substr(semicolon + 1);
  size_t pos = 0;
  // A trailing ';' makes pos equal to the size of rest; that last pass sees an empty attribute,
  // which matches nothing.
  while (pos <= rest.size() && !rest.empty()) {
    size_t next = rest.find(';', pos);
    std::string av = rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    size_t av_eq = av.find('=');
    std::string attr = ToLowerASCII(Trim(av.substr(0, av_eq)));
    std::string val = av_eq == std::string::npos ? std::string() : Trim(av.substr(av_eq + 1));
    // A later attribute of the same name replaces an earlier one.
    if (attr == "expires") {
      has_expires_ = true;
      expires_ = val;
    } else if (attr == "max-age") {
      has_max_age_ = true;
      max_age_ = val;
    } else if (attr == "domain") {
      has_domain_ = true;
      domain_ = val;
    } else if (attr == "path") {
      has_path_ = true;
      path_ = val;
    } else if (attr == "secure") {
      // The flag counts by its name alone, so "Secure=false" sets it too.
      secure_ = true;
    } else if (attr == "httponly") {
      httponly_ = true;
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  valid_ = true;
}

bool ParseCookieTime(const std::string& text, base::Time* time) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  std::vector<std::string> tokens;
  std::string current;
  for (char c : text) {
    if (IsDateDelimiter(static_cast<unsigned char>(c))) {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) tokens.push_back(current);

  bool found_time = false, found_day = false, found_month = false, found_year = false;
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
  // Each token is tried as time, day, month and year, in that order, and each field keeps its
  // first match. In "Sun, 06 Nov 1994 08:49:37 GMT", "Sun" and "GMT" match nothing and are
  // skipped, so the time is taken as UTC whatever zone is named.
  for (const std::string& token : tokens) {
    int a, b, c;
    if (!found_time && ParseTimeToken(token, &a, &b, &c)) {
      found_time = true;
      hour = a;
      minute = b;
      second = c;
      continue;
    }
    if (!found_day && ReadDigits(token, 0, 1, 2, &a)) {
      found_day = true;
      day = a;
      continue;
    }
    if (!found_month && token.size() >= 3) {
      // Three letters decide, so "November" is read like "Nov".
      std::string prefix = ToLowerASCII(token.substr(0, 3));
      bool matched = false;
      for (int i = 0; i < 12; ++i) {
        if (prefix == kMonths[i]) {
          found_month = true;
          month = i + 1;
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    if (!found_year && ReadDigits(token, 0, 2, 4, &a)) {
      found_year = true;
      year = a;
      continue;
    }
  }
  if (!found_time || !found_day || !found_month || !found_year) return false;
  // Two-digit years are widened before the range check: 94 becomes 1994 and 25 becomes 2025.
  if (year >= 70 && year <= 99) year += 1900;
  if (year >= 0 && year <= 69) year += 2000;
  if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return false;
  // Catches dates such as 31 April. The month is known to be valid here because it came from the
  // table of names.
  if (day > DaysInMonth(year, month)) return false;
  int64 days = DaysFromCivil(year, month, day);
  int64 seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  *time = base::Time::FromInternalValue(seconds * 1000000LL);
  return true;
}

// Cuts the path at its last slash: "/a/b" and "/a/" both give "/a" and "/a" itself gives "/".
std::string CookieDefaultPath(const std::string& request_path) {
  if (request_path.empty() || request_path[0] != '/') return "/";
  size_t last = request_path.rfind('/');
  if (last == 0) return "/";
  return request_path.substr(0, last);
}

bool CookiePathMatch(const std::string& cookie_path, const std::string& request_path) {
  if (cookie_path == request_path) return true;
  if (cookie_path.empty() || request_path.compare(0, cookie_path.size(), cookie_path) != 0)
    return false;
  if (request_path.size() <= cookie_path.size()) return false;
  // A prefix counts only if it ends at a slash: "/foo" covers "/foo/bar" but not "/foobar". The
  // size check above keeps the index in range.
  return cookie_path.back() == '/' || request_path[cookie_path.size()] == '/';
}

bool CookieDomainMatch(const std::string& host, bool host_is_ip, const std::string& domain) {
  if (host == domain) return true;
  if (host_is_ip || domain.empty()) return false;
  // Also keeps the subtractions below from wrapping around.
  if (host.size() <= domain.size()) return false;
  return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace net
