#ifndef CORE_NET_RESOURCE_RESPONSE_INFO_H_
#define CORE_NET_RESOURCE_RESPONSE_INFO_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/net/gurl.h"
#include "core/net/http_response_headers.h"

namespace Transfer {

// The head of a response as the transport hands it to its peer. The
// transport fills the times, the headers, the MIME type, the charset and the
// content length; the other members keep their defaults.
struct ResourceResponseInfo {
  base::Time request_time;
  base::Time response_time;
  scoped_refptr<net::HttpResponseHeaders> headers;
  std::string mime_type;  // lower case; compare without regard to case
  std::string charset;
  std::string security_info;
  int64 content_length = -1;  // -1 when unknown
  GURL url;
  int32 connection_id = 0;
  int32 appcache_id = 0;
  int32 reserved_zero_a = 0;
  int32 reserved_zero_b = 0;
  int32 dns_start = -1, dns_end = -1;
  int32 connect_start = -1, connect_end = -1;
  int32 ssl_start = -1, ssl_end = -1;
  int32 send_start = -1, send_end = -1;
  int32 receive_headers_start = 0, receive_headers_end = 0;
  int32 proxy_start = 0, proxy_end = 0;
  int32 download_file_size = 0;
  std::wstring download_file_path;
  bool was_fetched_via_spdy = false;
  bool was_npn_negotiated = false;
  bool was_alternate_protocol_available = false;
  bool was_fetched_via_proxy = false;

  // The HTTP status code, 0 without headers.
  int response_code() const { return headers ? headers->response_code() : 0; }
};

}  // namespace Transfer

#endif  // CORE_NET_RESOURCE_RESPONSE_INFO_H_
