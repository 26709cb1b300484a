#ifndef CORE_NET_URL_REQUEST_CONTEXT_H_
#define CORE_NET_URL_REQUEST_CONTEXT_H_

#include <string>

#include "base/ref_counted.h"
#include "base/time.h"
#include "core/net/gurl.h"

namespace net {

// What a request carries; each kind keeps a pace of its own (see
// URLRequestContext::low_speed_limit).
enum TransferKind {
  // Protocol-buffer messages and texts: small, and someone waits for them.
  MESSAGE_TRANSFER = 0,
  // Photo data and files, either way: large, and slow links must carry them.
  BULK_TRANSFER = 1,
  // The light question whether the service answers at all: tiny, and what
  // waits on the network waits for its answer, so it has a short deadline of
  // its own whatever the other kinds allow.
  PROBE_TRANSFER = 2,
  TRANSFER_KIND_COUNT = 3,
};

// The least pace of a transfer: |bytes_per_second| on average over every
// |period| in which bytes are due. A rate of 0 sets no limit.
struct LowSpeedLimit {
  int64 bytes_per_second = 0;
  base::TimeDelta period;
  // The bytes one period must move (at least 1 when there is a limit).
  uint64 min_bytes() const;
};

// The least average pace of a transfer over its whole length, besides the
// low-speed limit's pace within each period: |bytes_per_second|, after an
// |allowance| for connecting and for the other side's thinking. A rate of 0
// sets no deadline.
struct TransferPace {
  int64 bytes_per_second = 0;
  base::TimeDelta allowance;
};

// What every request of one context shares: the announced languages and
// character sets, the user agent, the cookies and the trust settings.
// Proxies come from the environment (http_proxy, https_proxy, no_proxy ...).
// Built, used and destroyed on the network thread; only the count is touched
// elsewhere.
class URLRequestContext : public base::RefCountedThreadSafe<URLRequestContext> {
 public:
  URLRequestContext() = default;

  // The "User-Agent" value for |url|.
  virtual const std::string& GetUserAgent(const GURL& url) const;

  const std::string& accept_language() const { return accept_language_; }
  const std::string& accept_charset() const { return accept_charset_; }

  // A PEM file of the certificate authorities to trust instead of the
  // system's. Empty: the system's store. Verification itself is always on.
  const std::string& ca_bundle_path() const { return ca_bundle_path_; }

  // No request hangs: a transfer not connected within connect_timeout()
  // fails with ERR_CONNECTION_TIMED_OUT, and one that moves no byte either
  // way for stall_timeout() fails with ERR_TIMED_OUT (time the reader holds
  // a transfer back does not count). Transfers that move bytes are never
  // cut, however long they take.
  static constexpr int64 kDefaultConnectTimeoutSeconds = 30;
  static constexpr int64 kDefaultStallTimeoutSeconds = 60;
  base::TimeDelta connect_timeout() const { return connect_timeout_; }
  void set_connect_timeout(base::TimeDelta timeout) { connect_timeout_ = timeout; }
  base::TimeDelta stall_timeout() const { return stall_timeout_; }
  void set_stall_timeout(base::TimeDelta timeout) { stall_timeout_ = timeout; }

  // No request crawls either: once bytes are due (the request's body is
  // being sent, or the reply has begun), a transfer that moves less than
  // its kind's limit fails with ERR_TIMED_OUT. The wait for the first byte
  // of a reply and time the reader holds a transfer back do not count.
  static constexpr LowSpeedLimit kDefaultMessageLowSpeed = {1024, base::TimeDelta::FromSeconds(30)};
  static constexpr LowSpeedLimit kDefaultBulkLowSpeed = {512, base::TimeDelta::FromSeconds(60)};
  LowSpeedLimit low_speed_limit(TransferKind kind) const;
  // Tests shrink the limits; a rate of 0 turns a kind's limit off.
  void set_low_speed_limit(TransferKind kind, LowSpeedLimit limit);

  // No request lasts for ever either: a transfer whose time passes its
  // allowance plus its bytes at its kind's pace fails with ERR_TIMED_OUT
  // (see TransferDeadline). The limit within each period alone would let a
  // reply that drips just above it go on for as long as its cap lasts: a
  // day for a message, more for a photo.
  static constexpr TransferPace kDefaultMessagePace = {4096, base::TimeDelta::FromSeconds(120)};
  static constexpr TransferPace kDefaultBulkPace = {2048, base::TimeDelta::FromSeconds(120)};
  // A probe that has no answer within a few seconds counts as none: in a
  // network that drops what is sent nothing else ends it sooner than the
  // stall limit.
  static constexpr TransferPace kDefaultProbePace = {4096, base::TimeDelta::FromSeconds(3)};
  TransferPace transfer_pace(TransferKind kind) const;
  // Tests change the paces; a rate of 0 turns a kind's deadline off.
  void set_transfer_pace(TransferKind kind, TransferPace pace);

  // The "Cookie" header value for |url| (empty when none).
  virtual std::string GetCookieHeader(const GURL& url);
  // Stores the cookie of one "Set-Cookie" header value received from |url|.
  virtual void SetCookieFromResponse(const GURL& url, const std::string& set_cookie_value);

 protected:
  friend class base::RefCountedThreadSafe<URLRequestContext>;
  virtual ~URLRequestContext() = default;

  std::string accept_language_;
  std::string accept_charset_;
  std::string ca_bundle_path_;
  base::TimeDelta connect_timeout_ = base::TimeDelta::FromSeconds(kDefaultConnectTimeoutSeconds);
  base::TimeDelta stall_timeout_ = base::TimeDelta::FromSeconds(kDefaultStallTimeoutSeconds);
  LowSpeedLimit low_speed_[TRANSFER_KIND_COUNT] = {kDefaultMessageLowSpeed, kDefaultBulkLowSpeed,
                                                   kDefaultMessageLowSpeed};
  TransferPace pace_[TRANSFER_KIND_COUNT] = {kDefaultMessagePace, kDefaultBulkPace,
                                             kDefaultProbePace};
};

}  // namespace net

#endif  // CORE_NET_URL_REQUEST_CONTEXT_H_
