/*
 * Keeps the pace limits of each transfer kind and the empty defaults for user agent and cookies,
 * where reading an unknown kind gives the message kind's values and writing one changes nothing,
 * so neither array is indexed out of range.
 */
#include "core/net/url_request_context.h"

namespace net {

uint64 LowSpeedLimit::min_bytes() const {
  if (bytes_per_second <= 0) return 0;
  // 512 bytes per second over 60 seconds gives 512 * 60000 / 1000 = 30720. A product below 1000
  // divides to 0 and is raised to 1.
  const int64 bytes = bytes_per_second * period.InMilliseconds() / 1000;
  return bytes > 0 ? static_cast<uint64>(bytes) : 1;
}

const std::string& URLRequestContext::GetUserAgent(const GURL& url) const {
  // Never deleted, so the returned reference stays valid for the whole process.
  static const std::string* const kEmpty = new std::string();
  return *kEmpty;
}

LowSpeedLimit URLRequestContext::low_speed_limit(TransferKind kind) const {
  if (kind < 0 || kind >= TRANSFER_KIND_COUNT) kind = MESSAGE_TRANSFER;
  return low_speed_[kind];
}

void URLRequestContext::set_low_speed_limit(TransferKind kind, LowSpeedLimit limit) {
  if (kind < 0 || kind >= TRANSFER_KIND_COUNT) return;
  low_speed_[kind] = limit;
}

TransferPace URLRequestContext::transfer_pace(TransferKind kind) const {
  if (kind < 0 || kind >= TRANSFER_KIND_COUNT) kind = MESSAGE_TRANSFER;
  return pace_[kind];
}

void URLRequestContext::set_transfer_pace(TransferKind kind, TransferPace pace) {
  if (kind < 0 || kind >= TRANSFER_KIND_COUNT) return;
  pace_[kind] = pace;
}

std::string URLRequestContext::GetCookieHeader(const GURL& url) { return std::string(); }

void URLRequestContext::SetCookieFromResponse(const GURL& url,
                                              const std::string& set_cookie_value) {}

}  // namespace net
