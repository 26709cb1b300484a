// Throughput of the client's transport (WSClient over the network thread)
// against libcurl's easy interface in the same process, both talking to the
// loopback fake service, over HTTP and over HTTPS (both verifying the fake's
// certificate against the same CA bundle). The two are timed the same way,
// from the start of a transfer to its last byte, in alternating pairs (the
// client first in even pairs, libcurl first in odd ones); each pair gives a
// ratio and the median ratio is the figure. Before each scheme's pairs both
// sides send one small untimed upload, so that neither side's first timed
// transfer opens a connection (nor the client's its cookie database).
//
// A time counts only for a transfer known to be whole: a download's bytes
// are counted and digested (SHA-256) as they arrive and checked against the
// body the service sends; an upload goes to a sink that counts and digests
// what it received, checked against the body sent.
//
// Goal: the client's time at most 1.1x libcurl's (throughput at least 0.9x).
// Meaningful numbers need a Release tree without sanitizers.
//
// For a profiler or a counter of one side: BRINDLE_BENCH_TRANSPORT_SIDE=client
// or =libcurl runs that side alone (the ratios then mean nothing), and
// BRINDLE_BENCH_TRANSPORT_ONLY="HTTPS upload" (any part of a comparison's
// name) runs only the comparisons it names. Under callgrind, started with
// --instr-atstart=no, only the timed transfers are counted.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_COUNT_START() CALLGRIND_START_INSTRUMENTATION
#define BENCH_COUNT_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define BENCH_COUNT_START()
#define BENCH_COUNT_STOP()
#endif

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/ref_counted.h"
#include "bench/common/bench_report.h"
#include "bench/common/curl_reference.h"
#include "bench/common/loopback_bench.h"
#include "core/net/io_thread.h"
#include "core/net/ws_client.h"
#include "tests/fake_service/fake_service.h"

namespace {

using loopback_bench::Seconds;

const size_t kBodySize = 100 * 1024 * 1024;

int Pairs() {
  const char* text = std::getenv("BRINDLE_BENCH_PAIRS");
  // Nine pairs: one 100 MB transfer takes a tenth of a second, so a single
  // slow pair moves a median of five by several per cent.
  const int pairs = text ? std::atoi(text) : 9;
  return pairs > 0 ? pairs : 9;
}

// Whether |side| ("client" or "libcurl") runs (BRINDLE_BENCH_TRANSPORT_SIDE).
bool RunsSide(const char* side) {
  const char* only = std::getenv("BRINDLE_BENCH_TRANSPORT_SIDE");
  return !only || !*only || std::string(only) == side;
}

// Whether the comparison named |what| runs (BRINDLE_BENCH_TRANSPORT_ONLY).
bool RunsComparison(const std::string& what) {
  const char* only = std::getenv("BRINDLE_BENCH_TRANSPORT_ONLY");
  return !only || !*only || what.find(only) != std::string::npos;
}

// Under callgrind, what is done while one lives is counted: one side's
// timed transfer, with its check that it arrived whole.
struct Counted {
  Counted() { BENCH_COUNT_START(); }
  ~Counted() { BENCH_COUNT_STOP(); }
};

fake::FakeService* g_service = nullptr;

class CountingDelegate final : public Transfer::WSResponseDelegate,
                               public base::RefCountedThreadSafe<CountingDelegate> {
 public:
  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override {
    code = info.response_code();
  }
  void OnReceivedData(const char* data, int32 length) override {
    bytes += static_cast<size_t>(length);
    digest.Update(data, static_cast<size_t>(length));
  }
  void OnCompletedRequest(const net::URLRequestStatus& s, const std::string&,
                          const base::Time&) override {
    ok = s.is_success();
    MessageLoop::current()->Quit();
  }
  size_t bytes = 0;
  bench_report::Digest digest;
  int code = 0;
  bool ok = false;

 private:
  friend class base::RefCountedThreadSafe<CountingDelegate>;
  ~CountingDelegate() = default;
};

// What one side of a pair did: its time, and whether the transfer was whole.
struct Transferred {
  double seconds = -1;
  bool whole = false;
};

// One transfer through the client: |method| to |url| with |body| (none
// when null), sent from the block itself as the upload phase sends an
// original (libcurl reads the same block); what comes back is counted and
// digested. Whole when it succeeded with 200 and, for a download, brought
// |download_sha256|.
Transferred ClientTransfer(const std::string& method, const std::string& url,
                           const scoped_refptr<base::RefCountedString>& body,
                           const std::string& download_sha256) {
  MessageLoop loop;
  Transfer::ResourceLoaderBridge::RequestInfo info;
  info.method = method;
  info.url = GURL(url);
  info.headers = "Accept: */*";
  scoped_refptr<Transfer::WSClient> client(new Transfer::WSClient(info, nullptr));
  client->SetMaxReplyBytes(kBodySize + 1);
  if (body) client->SetUploadBytes(body, 0, body->size());
  scoped_refptr<CountingDelegate> delegate(new CountingDelegate);
  Transferred result;
  const auto start = std::chrono::steady_clock::now();
  if (!client->Start(delegate.get())) return result;
  loop.Run();
  result.seconds = Seconds(start);
  result.whole =
      delegate->ok && delegate->code == 200 &&
      (body || (delegate->bytes == kBodySize && delegate->digest.Finish() == download_sha256));
  return result;
}

// Whether the sink's last request received |size| bytes with |sha256|.
bool SinkReceived(size_t size, const std::string& sha256) {
  const fake::FakeRequest last = g_service->LastRequest();
  return last.path == "sink" && last.body_size == size && last.body_sha256 == sha256;
}

std::string Root(bool https) { return https ? g_service->https_root() : g_service->http_root(); }

// One small upload from each side to |root| before the timed pairs: the
// client's first request opens its cookie database, and each side opens its
// connection for the scheme. False when either did not arrive whole.
bool WarmUp(const std::string& root, curl_reference::Client* curl) {
  scoped_refptr<base::RefCountedString> body(new base::RefCountedString(std::string(1024, 'w')));
  const std::string sha256 = bench_report::Sha256(body->data());
  const Transferred ours = ClientTransfer("PUT", root + "sink", body, std::string());
  const bool ours_whole = ours.whole && SinkReceived(body->size(), sha256);
  const curl_reference::Result theirs = curl->Send("PUT", root + "sink", body->data(), {});
  const bool theirs_whole = theirs.ok && SinkReceived(body->size(), sha256);
  if (!ours_whole || !theirs_whole) {
    std::printf("warm-up at %s: not whole (client %s, libcurl %s)\n", root.c_str(),
                ours_whole ? "whole" : "NOT WHOLE", theirs_whole ? "whole" : "NOT WHOLE");
  }
  return ours_whole && theirs_whole;
}

// |pairs| pairs of one transfer, alternating which side goes first.
bool Compare(const std::string& what, int pairs, const std::function<Transferred()>& client,
             const std::function<Transferred()>& reference) {
  if (!RunsComparison(what)) return true;
  bench_report::PairedRatio ratio(what + " 100 MB, client time", "libcurl in-process", 1.1);
  const bool run_client = RunsSide("client"), run_reference = RunsSide("libcurl");
  // A side left out counts as whole, its time as the other's.
  auto timed = [](bool runs, const std::function<Transferred()>& side) {
    if (!runs) return Transferred{0, true};
    Counted counted;
    return side();
  };
  for (int pair = 0; pair < pairs; ++pair) {
    Transferred ours, theirs;
    if (pair % 2 == 0) {
      ours = timed(run_client, client);
      theirs = timed(run_reference, reference);
    } else {
      theirs = timed(run_reference, reference);
      ours = timed(run_client, client);
    }
    if (!run_client) ours.seconds = theirs.seconds;
    if (!run_reference) theirs.seconds = ours.seconds;
    if (!ours.whole || !theirs.whole) {
      std::printf("%s: pair %d not whole (client %s, libcurl %s); no time counted\n", what.c_str(),
                  pair, ours.whole ? "whole" : "NOT WHOLE", theirs.whole ? "whole" : "NOT WHOLE");
      return false;
    }
    ratio.Add(ours.seconds, theirs.seconds);
  }
  const double mb = static_cast<double>(kBodySize) / (1024 * 1024);
  std::printf("%s: client %.0f MB/s, libcurl %.0f MB/s (medians of %d pairs)\n", what.c_str(),
              mb / ratio.ours(), mb / ratio.reference(), pairs);
  ratio.Print();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  loopback_bench::KeepOffProxies();
  Transfer::InitializeNetwork();
  g_service = loopback_bench::StartFakeService();
  if (!g_service) return 1;
  g_service->set_log_bodies(false);
  // The upload sink: counts and digests every body, keeps none.
  fake::HandlerOptions sink_options;
  sink_options.discard_body = true;
  sink_options.digest_body = true;
  g_service->AddHandler(
      "PUT", "sink",
      [](const fake::FakeRequest& request) {
        return fake::FakeResponse::Text(200, std::to_string(request.body_size));
      },
      sink_options);
  FilePath* dir = loopback_bench::NewTempDir("transport_bench");
  if (!dir) return 1;
  Transfer::InitializeRequestContext(*dir, FilePath(g_service->ca_bundle_path()));
  curl_reference::Client curl(g_service->ca_bundle_path());

  const int pairs = Pairs();
  std::printf("transport: %zu MB bodies, %d pairs each; load average before: %s\n", kBodySize >> 20,
              pairs, bench_report::LoadAverage().c_str());
  std::printf(
      "client: WSClient, its request on the network thread (libcurl multi in the client's loop, "
      "deadlines watched from libcurl's progress callback), the answer on this thread; "
      "libcurl: its easy interface on this thread. Both: HTTP/1.1, no \"Expect: 100-continue\", "
      "a 512 KB upload buffer filled from memory by a read callback, one kept connection, "
      "TLS with libcurl's default versions and ciphers, the certificate verified against the "
      "fake's CA.\n");
  const bool downloads = RunsComparison("HTTP download") || RunsComparison("HTTPS download");
  const std::string download_sha256 =
      downloads ? bench_report::Sha256(fake::LargeBody(kBodySize)) : std::string();
  // One block for every upload of both sides.
  scoped_refptr<base::RefCountedString> upload_block(
      new base::RefCountedString(std::string(kBodySize, 'u')));
  const std::string& upload_body = upload_block->data();
  const std::string upload_sha256 = bench_report::Sha256(upload_body);
  bool ok = true;
  for (bool https : {false, true}) {
    const std::string scheme = https ? "HTTPS" : "HTTP";
    if (!WarmUp(Root(https), &curl)) {
      ok = false;
      continue;
    }
    const std::string large = Root(https) + "large?size=" + std::to_string(kBodySize);
    ok = Compare(
             scheme + " download", pairs,
             [&] { return ClientTransfer("GET", large, nullptr, download_sha256); },
             [&] {
               curl_reference::Result r = curl.Get(large);
               return Transferred{r.seconds,
                                  r.ok && r.bytes == kBodySize && r.sha256 == download_sha256};
             }) &&
         ok;
    const std::string sink = Root(https) + "sink";
    ok = Compare(
             scheme + " upload", pairs,
             [&] {
               Transferred t = ClientTransfer("PUT", sink, upload_block, std::string());
               t.whole = t.whole && SinkReceived(kBodySize, upload_sha256);
               return t;
             },
             [&] {
               curl_reference::Result r = curl.Send("PUT", sink, upload_body, {});
               return Transferred{r.seconds, r.ok && SinkReceived(kBodySize, upload_sha256)};
             }) &&
         ok;
  }
  Transfer::ShutdownRequestContext();
  g_service->Stop();
  file_util::Delete(*dir, true);
  delete g_service;
  delete dir;
  return ok ? 0 : 1;
}
