#ifndef CORE_NET_HTTP_RESPONSE_HEADERS_H_
#define CORE_NET_HTTP_RESPONSE_HEADERS_H_

#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/ref_counted.h"

namespace net {

// The status line and header lines of one HTTP response. Shared between
// threads by reference; never changed after it is built.
class HttpResponseHeaders : public base::RefCountedThreadSafe<HttpResponseHeaders> {
 public:
  // |status_line| is "HTTP/1.1 200 OK"; each header is (name, value) with
  // the value's surrounding blanks removed.
  HttpResponseHeaders(const std::string& status_line,
                      std::vector<std::pair<std::string, std::string> > headers);

  // Parses a block of lines: the status line, then "Name: value" lines,
  // separated by "\r\n" or "\n". Lines without a colon are ignored.
  static scoped_refptr<HttpResponseHeaders> Parse(const std::string& raw);

  int response_code() const { return response_code_; }
  const std::string& GetStatusLine() const { return status_line_; }
  // The text after the code ("OK").
  std::string GetStatusText() const;

  // The value of the header |name| (any case). Several lines of the same
  // name are joined with ", ". False when there is none.
  bool GetNormalizedHeader(const std::string& name, std::string* value) const;
  // Walks the values of |name| one line at a time; start with *iter = 0.
  bool EnumerateHeader(size_t* iter, const std::string& name, std::string* value) const;
  bool HasHeader(const std::string& name) const;

  // From "Content-Type": the media type lower-cased and the charset.
  void GetMimeTypeAndCharset(std::string* mime_type, std::string* charset) const;
  // "Content-Length" as a number, or -1 when absent or malformed.
  int64 GetContentLength() const;
  // True for 301, 302, 303, 307 and 308 with a "Location" header.
  bool IsRedirect(std::string* location) const;

  const std::vector<std::pair<std::string, std::string> >& headers() const { return headers_; }

 private:
  friend class base::RefCountedThreadSafe<HttpResponseHeaders>;
  ~HttpResponseHeaders() = default;

  std::string status_line_;
  int response_code_ = 0;
  std::vector<std::pair<std::string, std::string> > headers_;
};

}  // namespace net

#endif  // CORE_NET_HTTP_RESPONSE_HEADERS_H_
