#ifndef CORE_NET_LOAD_FLAGS_H_
#define CORE_NET_LOAD_FLAGS_H_

namespace net {

// Request load flags. The transport reads LOAD_ENABLE_UPLOAD_PROGRESS and
// LOAD_SAFE_TO_REPEAT; the others travel unchanged.
enum {
  LOAD_NORMAL = 0,
  LOAD_VALIDATE_CACHE = 1 << 0,
  LOAD_BYPASS_CACHE = 1 << 1,
  LOAD_PREFERRING_CACHE = 1 << 2,
  LOAD_ONLY_FROM_CACHE = 1 << 3,
  LOAD_DISABLE_CACHE = 1 << 4,
  LOAD_DISABLE_INTERCEPT = 1 << 5,
  // Asks for upload-progress reports.
  LOAD_ENABLE_UPLOAD_PROGRESS = 1 << 6,
  // The request may reach the service twice: applied twice it does what it
  // does once. A request lost on a dead connection then goes again, whatever
  // its method (see CurlMessagePump::SendAgainUnanswered).
  LOAD_SAFE_TO_REPEAT = 1 << 7,
};

}  // namespace net

#endif  // CORE_NET_LOAD_FLAGS_H_
