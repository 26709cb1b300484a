#ifndef CORE_NET_URL_REQUEST_STATUS_H_
#define CORE_NET_URL_REQUEST_STATUS_H_

#include "core/net/net_errors.h"

namespace net {

// The state of a request: success (0) and I/O pending (1) count as
// successful; any other status is a failure carrying a network error code.
class URLRequestStatus {
 public:
  enum Status {
    SUCCESS = 0,
    IO_PENDING = 1,
    HANDLED_EXTERNALLY = 2,
    CANCELED = 3,
    FAILED = 4,
  };

  URLRequestStatus() : status_(SUCCESS), os_error_(0) {}
  URLRequestStatus(Status s, int e) : status_(s), os_error_(e) {}

  Status status() const { return status_; }
  void set_status(Status s) { status_ = s; }
  // The network error code (net::Error) of a failure, 0 otherwise.
  int os_error() const { return os_error_; }
  void set_os_error(int e) { os_error_ = e; }

  bool is_success() const { return status_ == SUCCESS || status_ == IO_PENDING; }
  bool is_io_pending() const { return status_ == IO_PENDING; }

  // A request that could be applied twice failed after its bytes went out
  // with no word from the service on what it did: it ran out of time (its
  // deadline or its stall limit), or its connection broke (reset, closed,
  // a TLS error) before any byte of a reply head came. The service may
  // have carried it out.
  bool lost_after_sending() const { return lost_after_sending_; }
  void set_lost_after_sending(bool lost) { lost_after_sending_ = lost; }
  // The request may have taken effect at the service although it failed:
  // its reply was lost (ERR_REPLY_LOST) or it was lost after sending. Its
  // sender asks the service what became of it before sending it again or
  // telling a failure.
  bool may_have_been_applied() const {
    return status_ == FAILED && (os_error_ == ERR_REPLY_LOST || lost_after_sending_);
  }

  bool operator==(const URLRequestStatus& o) const {
    return status_ == o.status_ && os_error_ == o.os_error_;
  }

 private:
  Status status_;
  int os_error_;
  bool lost_after_sending_ = false;
};

}  // namespace net

#endif  // CORE_NET_URL_REQUEST_STATUS_H_
