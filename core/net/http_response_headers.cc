/*
 * Turns the head of an HTTP response into a status code and an ordered list of name and value
 * pairs, then answers questions about them. Parse cuts the raw text into lines and hands them to
 * the constructor, which works out the code. Lookups are linear scans that ignore case: one joins
 * repeated lines, the other walks them with a cursor the caller holds. The content type, length
 * and redirect queries are built on these two.
 */
#include "core/net/http_response_headers.h"

#include <strings.h>

#include <cctype>

namespace net {

namespace {

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    --e;
  return s.substr(b, e - b);
}

std::string ToLower(std::string s) {
  // tolower is undefined for negative values other than EOF, so where char is signed a byte above
  // 127 must go through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

HttpResponseHeaders::HttpResponseHeaders(const std::string& status_line,
                                         std::vector<std::pair<std::string, std::string> > headers)
    : status_line_(TrimBlanks(status_line)), headers_(std::move(headers)) {
  // "HTTP/1.1 200 OK": the code is the second word.
  size_t sp = status_line_.find(' ');
  if (sp != std::string::npos) {
    int code = 0;
    size_t i = sp + 1;
    int digits = 0;
    while (i < status_line_.size() && std::isdigit(static_cast<unsigned char>(status_line_[i])) &&
           digits < 3) {
      code = code * 10 + (status_line_[i] - '0');
      ++i;
      ++digits;
    }
    // Fewer than three digits leave the code at 0: "HTTP/1.1 20 OK" gives 0, not 20.
    if (digits == 3) response_code_ = code;
  }
}

scoped_refptr<HttpResponseHeaders> HttpResponseHeaders::Parse(const std::string& raw) {
  std::vector<std::pair<std::string, std::string> > headers;
  std::string status_line;
  size_t pos = 0;
  bool first = true;
  // Equality is allowed so that an empty text still runs once and sets an empty status line.
  while (pos <= raw.size()) {
    size_t nl = raw.find('\n', pos);
    if (nl == std::string::npos) nl = raw.size();
    std::string line = raw.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = nl + 1;
    if (first) {
      status_line = line;
      first = false;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    headers.emplace_back(TrimBlanks(line.substr(0, colon)), TrimBlanks(line.substr(colon + 1)));
  }
  return new HttpResponseHeaders(status_line, std::move(headers));
}

// Takes all that follows the second space: "HTTP/1.1 404 Not Found" gives "Not Found", while
// "HTTP/1.1 200" gives an empty string.
std::string HttpResponseHeaders::GetStatusText() const {
  size_t sp = status_line_.find(' ');
  if (sp == std::string::npos) return std::string();
  size_t sp2 = status_line_.find(' ', sp + 1);
  if (sp2 == std::string::npos) return std::string();
  return status_line_.substr(sp2 + 1);
}

bool HttpResponseHeaders::GetNormalizedHeader(const std::string& name, std::string* value) const {
  bool found = false;
  std::string result;
  for (const auto& h : headers_) {
    if (strcasecmp(h.first.c_str(), name.c_str()) != 0) continue;
    // Testing the flag, not the text, keeps the separator after an empty first value: "" and "b"
    // give ", b".
    if (found) result += ", ";
    result += h.second;
    found = true;
  }
  if (found && value) *value = result;
  return found;
}

// *iter is the index of the next entry to look at. A match leaves it one past the match, a miss at
// the list's end, so further calls stay false. Unlike in GetNormalizedHeader, value must not be
// null.
bool HttpResponseHeaders::EnumerateHeader(size_t* iter, const std::string& name,
                                          std::string* value) const {
  for (size_t i = *iter; i < headers_.size(); ++i) {
    if (strcasecmp(headers_[i].first.c_str(), name.c_str()) == 0) {
      *value = headers_[i].second;
      *iter = i + 1;
      return true;
    }
  }
  *iter = headers_.size();
  return false;
}

bool HttpResponseHeaders::HasHeader(const std::string& name) const {
  return GetNormalizedHeader(name, nullptr);
}

void HttpResponseHeaders::GetMimeTypeAndCharset(std::string* mime_type,
                                                std::string* charset) const {
  mime_type->clear();
  charset->clear();
  std::string value;
  size_t iter = 0;
  // The last Content-Type line wins.
  std::string content_type;
  while (EnumerateHeader(&iter, "Content-Type", &value)) content_type = value;
  if (content_type.empty()) return;
  // Without a semicolon this is npos: the whole value becomes the type and the loop below is
  // skipped.
  size_t semi = content_type.find(';');
  *mime_type = ToLower(TrimBlanks(content_type.substr(0, semi)));
  while (semi != std::string::npos) {
    size_t next = content_type.find(';', semi + 1);
    std::string param = TrimBlanks(content_type.substr(
        semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1));
    size_t eq = param.find('=');
    if (eq != std::string::npos && ToLower(TrimBlanks(param.substr(0, eq))) == "charset") {
      std::string v = TrimBlanks(param.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      *charset = ToLower(v);
    }
    semi = next;
  }
}

// Repeated lines arrive joined, so "5" and "5" become "5, 5" and the comma gives -1. A sign is
// refused the same way.
int64 HttpResponseHeaders::GetContentLength() const {
  std::string value;
  if (!GetNormalizedHeader("Content-Length", &value) || value.empty()) return -1;
  int64 result = 0;
  for (char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    // Tested before multiplying, so that result * 10 + 9 can't overflow.
    if (result > (INT64_MAX - 9) / 10) return -1;
    result = result * 10 + (c - '0');
  }
  return result;
}

bool HttpResponseHeaders::IsRedirect(std::string* location) const {
  int c = response_code_;
  if (c != 301 && c != 302 && c != 303 && c != 307 && c != 308) return false;
  std::string value;
  size_t iter = 0;
  // Only the first Location line counts; joined values would not form one URL. On false, *location
  // is left as it was.
  if (!EnumerateHeader(&iter, "Location", &value) || value.empty()) return false;
  if (location) *location = value;
  return true;
}

}  // namespace net
