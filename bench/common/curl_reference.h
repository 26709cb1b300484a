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
#include <memory>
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
  ~Client() {
    for (CURL* easy : pool_) curl_easy_cleanup(easy);
    if (multi_) curl_multi_cleanup(multi_);
    curl_easy_cleanup(curl_);
  }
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

  // One request of SendTogether: |body| (not owned) outlives the call.
  struct Request {
    std::string method;
    std::string url;
    const std::string* body = nullptr;
    std::vector<std::string> headers;
  };

  // Sends |requests| through libcurl's multi interface with at most |at_once|
  // running, each begun (in the order given) as soon as one ends, on
  // connections kept between calls, as a client with that many requests in
  // flight does. |ok| when every one finished with a 2xx status; |seconds|
  // from the first start to the last end.
  Result SendTogether(const std::vector<Request>& requests, size_t at_once) {
    Result result;
    result.ok = true;
    if (requests.empty()) return result;
    if (!multi_) multi_ = curl_multi_init();
    while (pool_.size() < at_once) pool_.push_back(curl_easy_init());
    struct Slot {
      CURL* easy = nullptr;
      std::unique_ptr<Sink> sink;
      Source source{nullptr};
      curl_slist* headers = nullptr;
      bool busy = false;
    };
    std::vector<Slot> slots(at_once);
    for (size_t i = 0; i < at_once; ++i) slots[i].easy = pool_[i];
    size_t next = 0, running = 0;
    auto start_one = [&](Slot* slot) {
      const Request& request = requests[next++];
      slot->sink = std::make_unique<Sink>();
      slot->source = Source{request.body};
      slot->headers = Setup(slot->easy, request.method, request.url, request.body, request.headers,
                            slot->sink.get(), &slot->source);
      slot->busy = true;
      curl_multi_add_handle(multi_, slot->easy);
      ++running;
    };
    const auto begin = std::chrono::steady_clock::now();
    for (Slot& slot : slots) {
      if (next < requests.size()) start_one(&slot);
    }
    while (running > 0) {
      int still = 0;
      curl_multi_perform(multi_, &still);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        for (Slot& slot : slots) {
          if (!slot.busy || slot.easy != msg->easy_handle) continue;
          long status = 0;
          curl_easy_getinfo(slot.easy, CURLINFO_RESPONSE_CODE, &status);
          if (msg->data.result != CURLE_OK || status < 200 || status >= 300) {
            result.ok = false;
            result.status = status;
          }
          result.bytes += slot.sink->bytes;
          curl_multi_remove_handle(multi_, slot.easy);
          curl_slist_free_all(slot.headers);
          slot.headers = nullptr;
          slot.busy = false;
          --running;
          if (next < requests.size()) start_one(&slot);
          break;
        }
      }
      if (running > 0) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return result;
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

  // Sets |easy| up for one request; the header list it returns is freed
  // by the caller once the request ended.
  curl_slist* Setup(CURL* easy, const std::string& method, const std::string& url,
                    const std::string* body, const std::vector<std::string>& headers, Sink* sink,
                    Source* source) {
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (!ca_bundle_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca_bundle_.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink);
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    if (body) {
      curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, Read);
      curl_easy_setopt(easy, CURLOPT_READDATA, source);
      curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return list;
  }

  Result Perform(const std::string& method, const std::string& url, const std::string* body,
                 const std::vector<std::string>& headers, bool keep_reply) {
    Result result;
    Sink sink;
    if (keep_reply) sink.keep = &result.body;
    Source source{body};
    curl_slist* list = Setup(curl_, method, url, body, headers, &sink, &source);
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
  // SendTogether's: one handle per request in flight, and their connections.
  CURLM* multi_ = nullptr;
  std::vector<CURL*> pool_;
};

}  // namespace curl_reference

#endif  // BENCH_COMMON_CURL_REFERENCE_H_
