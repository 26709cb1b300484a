// The reference the transfer benchmarks time the client against: libcurl's
// easy interface in the benchmark's own process, timed the same way as the
// client (from the call to the last byte, no process start, no shell, the CA
// bundle loaded once), keeping its connection between transfers as the
// client keeps its own. Every transfer counts and digests what it received,
// so a time is taken only for a transfer known to be whole.

#ifndef BENCH_COMMON_CURL_REFERENCE_H_
#define BENCH_COMMON_CURL_REFERENCE_H_

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/bench_report.h"

namespace curl_reference {

struct Result {
  bool ok = false;  // the transfer finished with a 2xx status
  long status = 0;
  double seconds = 0;
  uint64_t bytes = 0;  // body bytes received
  std::string sha256;  // of the body received
  std::string body;    // the body, when asked to keep it
};

class Client {
 public:
  // |ca_bundle|: the PEM file HTTPS verifies against (empty: none given).
  explicit Client(std::string ca_bundle) : ca_bundle_(std::move(ca_bundle)) {
    curl_global_init(CURL_GLOBAL_ALL);
    curl_ = curl_easy_init();
  }
  ~Client() { curl_easy_cleanup(curl_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // A GET whose body is counted and digested.
  Result Get(const std::string& url) { return Perform("GET", url, nullptr, {}, false); }

  // |method| with |body| sent from memory and |headers| ("Name: value");
  // the reply is kept when |keep_reply|.
  Result Send(const std::string& method, const std::string& url, const std::string& body,
              const std::vector<std::string>& headers, bool keep_reply = false) {
    return Perform(method, url, &body, headers, keep_reply);
  }

 private:
  struct Sink {
    bench_report::Digest digest;
    uint64_t bytes = 0;
    std::string* keep = nullptr;
  };
  struct Source {
    const std::string* body;
    size_t offset = 0;
  };

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    Sink* sink = static_cast<Sink*>(user);
    sink->digest.Update(data, size * count);
    sink->bytes += size * count;
    if (sink->keep) sink->keep->append(data, size * count);
    return size * count;
  }
  static size_t Read(char* buffer, size_t size, size_t count, void* user) {
    Source* source = static_cast<Source*>(user);
    const size_t n = std::min(size * count, source->body->size() - source->offset);
    std::memcpy(buffer, source->body->data() + source->offset, n);
    source->offset += n;
    return n;
  }

  Result Perform(const std::string& method, const std::string& url, const std::string* body,
                 const std::vector<std::string>& headers, bool keep_reply) {
    Result result;
    Sink sink;
    if (keep_reply) sink.keep = &result.body;
    Source source{body};
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    if (!ca_bundle_.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, ca_bundle_.c_str());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    if (body) {
      curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl_, CURLOPT_READFUNCTION, Read);
      curl_easy_setopt(curl_, CURLOPT_READDATA, &source);
      curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(curl_, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
      curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    const auto start = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(curl_);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    curl_slist_free_all(list);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &result.status);
    result.ok = code == CURLE_OK && result.status >= 200 && result.status < 300;
    result.bytes = sink.bytes;
    result.sha256 = sink.digest.Finish();
    return result;
  }

  std::string ca_bundle_;
  CURL* curl_;
};

}  // namespace curl_reference

#endif  // BENCH_COMMON_CURL_REFERENCE_H_
