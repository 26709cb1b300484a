// The generic endpoints that transport tests use: echo, status codes,
// authentication challenges, large and streamed bodies, uploads, stalls,
// delays, redirects and cookies.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fake_service/fake_service.h"

namespace fake {

namespace {

// Copies the deterministic content from a prepared run of it, so that the
// service is not what limits a throughput measurement.
void FillLargeBody(uint64_t offset, char* buffer, size_t count) {
  static const std::string pattern = LargeBody(251 * 1024);
  while (count > 0) {
    size_t start = static_cast<size_t>(offset % 251);
    size_t n = std::min(count, pattern.size() - start);
    std::memcpy(buffer, pattern.data() + start, n);
    buffer += n;
    offset += n;
    count -= n;
  }
}

FakeResponse Challenge() {
  FakeResponse response = FakeResponse::Text(401, "status 401");
  response.Header("WWW-Authenticate", "Basic realm=\"fake\"");
  return response;
}

}  // namespace

#if defined(BRINDLE_FAKE_HAVE_PROTO)
void AddMessageHandlers(FakeService* service);
#endif

void FakeService::AddBuiltinHandlers() {
  // echo: the request body back, with the method in "X-Method".
  AddHandler("", "echo", [](const FakeRequest& request) {
    std::string type = request.Query("content_type");
    if (type.empty()) type = request.Header("Content-Type");
    if (type.empty()) type = "application/octet-stream";
    FakeResponse response = FakeResponse::Bytes(200, type, request.body);
    response.Header("X-Method", request.method);
    std::string protobuf_type = request.Query("protobuf_type");
    if (!protobuf_type.empty()) response.Header("protobuf-type", protobuf_type);
    return response;
  });

  // status/<code>: that status with a short text.
  AddHandler("", "status", [](const FakeRequest& request) {
    std::string code_text = request.path.substr(request.path.find('/') + 1);
    int code = std::atoi(code_text.c_str());
    if (request.path.find('/') == std::string::npos || code < 100 || code > 999)
      return FakeResponse::Text(400, "status/<code> expected");
    if (code == 401) return Challenge();
    return FakeResponse::Text(code, "status " + std::to_string(code));
  });

  AddHandler("", "auth", [](const FakeRequest&) { return Challenge(); });

  // large?size=N[&chunked=1]: N streamed bytes of the deterministic content.
  AddHandler("", "large", [](const FakeRequest& request) {
    FakeResponse response;
    response.Header("Content-Type", "application/octet-stream");
    response.stream_size = std::max<int64_t>(request.QueryInt("size", 0), 0);
    response.stream_fill = FillLargeBody;
    response.chunked = request.Query("chunked") == "1";
    return response;
  });

  // upload: the body is counted and dropped; the reply is the count.
  HandlerOptions discard;
  discard.discard_body = true;
  AddHandler(
      "", "upload",
      [](const FakeRequest& request) {
        return FakeResponse::Text(200, std::to_string(request.body_size));
      },
      discard);

  // hang[?bytes=K]: announces 100 bytes (or K + 100), sends K, then stalls.
  AddHandler("", "hang", [](const FakeRequest& request) {
    int64_t sent = std::max<int64_t>(request.QueryInt("bytes", 0), 0);
    FakeResponse response = FakeResponse::Bytes(200, "application/octet-stream",
                                                LargeBody(static_cast<size_t>(sent + 100)));
    response.hang = true;
    response.hang_after = sent;
    return response;
  });

  // slow?ms=N: the head comes after N ms (sooner when the service stops).
  AddHandler("", "slow", [](const FakeRequest& request) {
    FakeResponse response = FakeResponse::Text(200, "slow");
    response.head_delay_ms = static_cast<int>(std::max<int64_t>(request.QueryInt("ms", 1000), 0));
    return response;
  });

  // redirect?to=<absolute URL or path under the root>&code=302
  AddHandler("", "redirect", [this](const FakeRequest& request) {
    std::string to = request.Query("to");
    if (to.empty()) return FakeResponse::Text(400, "redirect?to= expected");
    if (to.find("://") == std::string::npos) {
      std::string host = request.Header("Host");
      if (host.empty()) host = "127.0.0.1:" + std::to_string(request.port);
      to = std::string(request.tls ? "https://" : "http://") + host + root_path() + to;
    }
    int code = static_cast<int>(request.QueryInt("code", 302));
    FakeResponse response = FakeResponse::Text(code, "redirect");
    response.Header("Location", to);
    return response;
  });

  // setcookie?c=<cookie text>
  AddHandler("", "setcookie", [](const FakeRequest& request) {
    FakeResponse response = FakeResponse::Text(200, "cookie");
    response.Header("Set-Cookie", request.Query("c"));
    return response;
  });

#if defined(BRINDLE_FAKE_HAVE_PROTO)
  AddMessageHandlers(this);
#endif
}

}  // namespace fake
