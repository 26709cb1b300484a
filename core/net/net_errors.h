#ifndef CORE_NET_NET_ERRORS_H_
#define CORE_NET_NET_ERRORS_H_

#include <string>

namespace net {

// Network error codes. 0 is success; every failure is negative.
enum Error {
  OK = 0,
  ERR_IO_PENDING = -1,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_FILE_NOT_FOUND = -6,
  // No byte moved either way for the stall limit, or the transfer moved
  // less than its low-speed limit.
  ERR_TIMED_OUT = -7,
  ERR_UPLOAD_FILE_CHANGED = -14,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_ADDRESS_UNREACHABLE = -109,
  // The request was sent on a connection that stayed silent while the
  // service answered others again, and it could not be sent again without
  // the risk of being applied twice: its reply is lost, not the service.
  ERR_REPLY_LOST = -110,
  // No connection within the connect time-out.
  ERR_CONNECTION_TIMED_OUT = -118,
  ERR_PROXY_CONNECTION_FAILED = -130,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_CERT_CONTAINS_ERRORS = -203,
  ERR_CERT_NO_REVOCATION_MECHANISM = -204,
  ERR_CERT_UNABLE_TO_CHECK_REVOCATION = -205,
  ERR_CERT_REVOKED = -206,
  ERR_CERT_INVALID = -207,
  // The server's certificates are not valid at the local time, and none of
  // them is: every one of the chain begins after it, or every one has ended
  // before it. Certificates are not made in the future, and a chain does
  // not end as a whole: the local clock is wrong.
  ERR_CERT_CLOCK_WRONG = -208,
  ERR_INVALID_URL = -300,
  ERR_DISALLOWED_URL_SCHEME = -301,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_TOO_MANY_REDIRECTS = -310,
  ERR_UNSAFE_REDIRECT = -311,
  ERR_INVALID_RESPONSE = -320,
  ERR_INVALID_CHUNKED_ENCODING = -321,
  ERR_EMPTY_RESPONSE = -324,
  ERR_RESPONSE_HEADERS_TOO_BIG = -325,
  ERR_CONTENT_LENGTH_MISMATCH = -354,
  // A chunked body ended before its last chunk.
  ERR_INCOMPLETE_CHUNKED_ENCODING = -355,
  // A reply kept in memory is larger than its cap.
  ERR_RESPONSE_BODY_TOO_BIG = -399,
};

// True for the certificate errors (-200 .. -299).
inline bool IsCertificateError(int error) { return error <= -200 && error > -300; }

// A short name of an error code ("net::ERR_CERT_DATE_INVALID") for logs.
std::string ErrorToString(int error);

}  // namespace net

#endif  // CORE_NET_NET_ERRORS_H_
