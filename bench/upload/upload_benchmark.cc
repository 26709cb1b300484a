// Photos per second of the whole import and upload (reading, EXIF, copies,
// digest, cache writes, enciphering, metadata, thumbnail, display copy and
// original parts) of generated 12-megapixel JPEGs to the loopback fake
// service, beside the time curl needs to send the same bytes raw in the same
// run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/path_service.h"
#include "base/task.h"
#include "base/waitable_event.h"
#include "core/CacheManager.h"
#include "core/DataManagerContext.h"
#include "core/EventNotification.h"
#include "core/PasswordKeyring.h"
#include "core/PhotoImporter.h"
#include "core/brindle_thread.h"
#include "bench/common/loopback_bench.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/upload_handlers.h"
#include "tests/image/test_images.h"

namespace {

using loopback_bench::Seconds;

const UniqueID kAlbum(8080, 1);

fake::FakeService* g_service = nullptr;
FilePath* g_dir = nullptr;
MessageLoop* g_loop = nullptr;

int PhotoCount() {
  const char* text = std::getenv("BRINDLE_BENCH_PHOTOS");
  int count = text ? std::atoi(text) : 200;
  return count > 0 ? count : 200;
}

// Counts finished uploads on the UI loop and ends the run at the last one.
class DoneCounter : public Brindle::DataEventObserver, public Brindle::OperationResultObserver {
 public:
  explicit DoneCounter(int expected) : expected_(expected) {}
  void OnUploadStatus(const UniqueID& photo, int32 status) override {
    if (status == Brindle::UPLOAD_DONE) Count();
  }
  void OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) override {
    ++errors;
    Count();
  }
  void OnPhotoImportError(const FilePath& file, int32 code) override {
    ++errors;
    Count();
  }
  int done = 0;
  int errors = 0;

 private:
  void Count() {
    if (++done == expected_) MessageLoop::current()->Quit();
  }
  int expected_;
};

void RunOnWorker(std::function<void()> work) {
  base::WaitableEvent done(true, false);
  if (BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, base::NewClosureTask([&]() {
                                work();
                                done.Signal();
                              })))
    done.Wait();
}

void BM_ImportAndUpload12MP(benchmark::State& state) {
  const int count = PhotoCount();
  // One 12-megapixel picture; each file gets a tail of its own, so every
  // photo has its own bytes and digest.
  const std::string jpeg = image_test::MakeJpeg(4000, 3000, 90);
  std::vector<FilePath> files;
  std::string all_bytes;
  for (int i = 0; i < count; ++i) {
    std::string bytes = jpeg + "photo " + std::to_string(i);
    FilePath path = g_dir->Append("p" + std::to_string(i) + ".jpg");
    if (file_util::WriteFile(path, bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(bytes.size())) {
      state.SkipWithError("cannot write the photos");
      return;
    }
    files.push_back(path);
    all_bytes += bytes;
  }
  FilePath raw = g_dir->Append("all.bin");
  file_util::WriteFile(raw, all_bytes.data(), static_cast<int>(all_bytes.size()));

  double client_total = 0, curl_total = 0;
  int runs = 0;
  for (auto _ : state) {
    fake::UploadService upload(g_service);
    DoneCounter counter(count);
    Brindle::EventNotification::GetInstance()->AddObserver(
        static_cast<Brindle::DataEventObserver*>(&counter));
    Brindle::EventNotification::GetInstance()->AddObserver(
        static_cast<Brindle::OperationResultObserver*>(&counter));
    auto start = std::chrono::steady_clock::now();
    Brindle::PhotoImporter::GetInstance()->AppendPhoto(
        kAlbum, new base::RefCountedData<std::vector<FilePath> >(files));
    g_loop->Run();
    double client = Seconds(start);
    Brindle::EventNotification::GetInstance()->RemoveObserver(
        static_cast<Brindle::DataEventObserver*>(&counter));
    Brindle::EventNotification::GetInstance()->RemoveObserver(
        static_cast<Brindle::OperationResultObserver*>(&counter));
    if (counter.errors) {
      state.SkipWithError("an import or upload failed");
      return;
    }

    double curl = loopback_bench::CurlTransfer("-T '" + raw.value() + "' '" +
                                               g_service->http_root() + "upload'");
    if (curl < 0) {
      state.SkipWithError("curl failed");
      return;
    }
    state.SetIterationTime(client);
    client_total += client;
    curl_total += curl;
    ++runs;
  }
  const double photos_per_second = count * runs / client_total;
  state.counters["photos_per_s"] = photos_per_second;
  state.counters["client_s"] = client_total / runs;
  state.counters["curl_s"] = curl_total / runs;
  state.counters["ratio"] = client_total / curl_total;
  state.SetBytesProcessed(static_cast<int64_t>(all_bytes.size()) * runs);
  std::printf("%d photos of 12 MP (%.1f MB): %.2f photos/s, %.2f s; curl sends the same bytes in "
              "%.3f s; ratio client/curl %.1f\n",
              count, all_bytes.size() / 1048576.0, photos_per_second, client_total / runs,
              curl_total / runs, client_total / curl_total);
}

BENCHMARK(BM_ImportAndUpload12MP)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  loopback_bench::KeepOffProxies();
  base::AtExitManager exit_manager;
  MessageLoop loop(MessageLoop::TYPE_UI);
  g_loop = &loop;
  BrindleThread ui(BrindleThread::UI, &loop);
  Brindle::InMemoryPasswordKeyring keyring;
  Brindle::PasswordKeyring::SetForTesting(&keyring);

  g_service = loopback_bench::StartFakeService();
  if (!g_service) return 1;
  g_dir = loopback_bench::NewTempDir("upload_bench");
  if (!g_dir) return 1;
  FilePath exe = g_dir->Append("exe");
  file_util::CreateDirectory(exe.Append("data"));
  PathService::Override(base::DIR_EXE, exe);
  std::string config = "{\"server_path\": \"" + g_service->server_path() + "\", \"transfer_iv\": \"" +
                       g_service->transfer_iv() + "\"}";
  file_util::WriteFile(exe.Append("data").Append("ProviderConfig.json"), config.data(),
                       static_cast<int>(config.size()));
  if (!DataManagerContext::Initialize(g_dir->Append("data folder"))) return 1;
  RunOnWorker([]() { DataManagerContext::OnLogin(L"8080"); });
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(kAlbum.ToBytes());
  album->set_name("bench");
  album->set_face_photoid(UniqueID(1, 1).ToBytes());
  cache::CacheManager::GetInstance()->AppendCollection(album, nullptr);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  DataManagerContext::Shutdown();
  loop.RunAllPending();
  g_service->Stop();
  Brindle::PasswordKeyring::SetForTesting(nullptr);
  file_util::Delete(*g_dir, true);
  return 0;
}
