// Throughput of the client's transport (WSClient over the network thread)
// against the curl command-line tool, both talking to the loopback fake
// service in the same run, over HTTP and over HTTPS (both verifying the
// fake's certificate against the same CA bundle). Each benchmark reports the
// client's time; the counters give both throughputs and their ratio, and the
// ratios are printed again after the runs (goal: at least 0.9).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "core/Net/io_thread.h"
#include "core/Net/ws_client.h"
#include "bench/common/loopback_bench.h"
#include "tests/fake_service/fake_service.h"

namespace {

using loopback_bench::CurlTransfer;
using loopback_bench::Seconds;

const size_t kBodySize = 100 * 1024 * 1024;

fake::FakeService* g_service = nullptr;
FilePath* g_dir = nullptr;
// Client/curl throughput ratio of each benchmark, printed last.
std::map<std::string, double> g_ratios;

class CountingDelegate final : public Transfer::WSResponseDelegate,
                         public base::RefCountedThreadSafe<CountingDelegate> {
 public:
  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override {
    code = info.response_code();
  }
  void OnReceivedData(const char* data, int32 length) override { bytes += static_cast<size_t>(length); }
  void OnCompletedRequest(const net::URLRequestStatus& s, const std::string&,
                          const base::Time&) override {
    ok = s.is_success();
    MessageLoop::current()->Quit();
  }
  size_t bytes = 0;
  int code = 0;
  bool ok = false;

 private:
  friend class base::RefCountedThreadSafe<CountingDelegate>;
  ~CountingDelegate() = default;
};

// One transfer through the client; returns its time in seconds (< 0 on failure).
double ClientTransfer(const std::string& method, const std::string& url, const std::string* body) {
  MessageLoop loop;
  Transfer::ResourceLoaderBridge::RequestInfo info;
  info.method = method;
  info.url = GURL(url);
  info.headers = "Accept: */*";
  scoped_refptr<Transfer::WSClient> client(new Transfer::WSClient(info, nullptr));
  if (body) client->SetUploadData(*body);
  scoped_refptr<CountingDelegate> delegate(new CountingDelegate);
  auto start = std::chrono::steady_clock::now();
  if (!client->Start(delegate.get())) return -1;
  loop.Run();
  double seconds = Seconds(start);
  if (!delegate->ok || delegate->code != 200) return -1;
  if (!body && delegate->bytes != kBodySize) return -1;
  return seconds;
}

void Report(benchmark::State& state, const std::string& name, double client_total,
            double curl_total, int runs) {
  double mb = static_cast<double>(kBodySize) / (1024 * 1024);
  double client_mbps = mb * runs / client_total;
  double curl_mbps = mb * runs / curl_total;
  state.counters["client_MBps"] = client_mbps;
  state.counters["curl_MBps"] = curl_mbps;
  state.counters["ratio"] = client_mbps / curl_mbps;
  g_ratios[name] = client_mbps / curl_mbps;
  state.SetBytesProcessed(static_cast<int64_t>(kBodySize) * runs);
}

// Each iteration makes the transfer through the client, then through curl;
// the client's time is the iteration's.
template <class ClientRun, class CurlRun>
void Compare(benchmark::State& state, const std::string& name, ClientRun client_run,
             CurlRun curl_run) {
  double client_total = 0, curl_total = 0;
  int runs = 0;
  for (auto _ : state) {
    double client = client_run();
    double curl = curl_run();
    if (client < 0 || curl < 0) {
      state.SkipWithError("transfer failed");
      return;
    }
    state.SetIterationTime(client);
    client_total += client;
    curl_total += curl;
    ++runs;
  }
  Report(state, name, client_total, curl_total, runs);
}

// The root to use and curl's options for it: HTTPS verifies the fake's
// certificate against the run's CA bundle, as the client does.
std::string Root(bool https) { return https ? g_service->https_root() : g_service->http_root(); }
std::string CurlTls(bool https) {
  return https ? "--cacert '" + g_service->ca_bundle_path() + "' " : std::string();
}

void Download100MB(benchmark::State& state, bool https) {
  std::string url = Root(https) + "large?size=" + std::to_string(kBodySize);
  Compare(state, https ? "HTTPS download" : "HTTP download",
          [&] { return ClientTransfer("GET", url, nullptr); },
          [&] { return CurlTransfer(CurlTls(https) + "'" + url + "'"); });
}

void Upload100MB(benchmark::State& state, bool https) {
  std::string url = Root(https) + "upload";
  std::string body(kBodySize, 'u');
  FilePath file = g_dir->Append("upload.bin");
  if (file_util::WriteFile(file, body.data(), static_cast<int>(body.size())) !=
      static_cast<int>(body.size())) {
    state.SkipWithError("cannot write the upload file");
    return;
  }
  Compare(state, https ? "HTTPS upload" : "HTTP upload",
          [&] { return ClientTransfer("PUT", url, &body); },
          [&] { return CurlTransfer(CurlTls(https) + "-T '" + file.value() + "' '" + url + "'"); });
}

void BM_Download100MB(benchmark::State& state) { Download100MB(state, false); }
void BM_Upload100MB(benchmark::State& state) { Upload100MB(state, false); }
void BM_HttpsDownload100MB(benchmark::State& state) { Download100MB(state, true); }
void BM_HttpsUpload100MB(benchmark::State& state) { Upload100MB(state, true); }

BENCHMARK(BM_Download100MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload100MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpsDownload100MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpsUpload100MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  loopback_bench::KeepOffProxies();
  Transfer::InitializeNetwork();
  g_service = loopback_bench::StartFakeService();
  if (!g_service) return 1;
  g_dir = loopback_bench::NewTempDir("transport_bench");
  if (!g_dir) return 1;
  Transfer::InitializeRequestContext(*g_dir, FilePath(g_service->ca_bundle_path()));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, ratio] : g_ratios)
    std::printf("%s client/curl throughput ratio: %.2f (goal: at least 0.9)\n", name.c_str(),
                ratio);
  Transfer::ShutdownRequestContext();
  g_service->Stop();
  file_util::Delete(*g_dir, true);
  delete g_service;
  delete g_dir;
  return 0;
}
