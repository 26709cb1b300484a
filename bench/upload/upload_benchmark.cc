// Photos per second of the import (reading, EXIF, copies, digest, cache
// writes) and of the import with the upload (enciphering, metadata,
// thumbnail, display copy and original parts to the loopback fake service)
// of generated 12-megapixel photos with a camera's entropy (a noise-textured
// scene, a few MB each). Each is measured on the import pool beside one file
// at a time, with the same code in the same process; the upload phase alone
// is measured beside the time curl needs to send the same requests (the
// same bodies, headers and order) to the same fake service. The machine load
// is printed with the figures; the ratios come last.
//
// BRINDLE_BENCH_PHOTOS sets the number of photos (200 unless set).
// Meaningful numbers need a Release tree without sanitizers.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/at_exit.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/path_service.h"
#include "base/task.h"
#include "base/waitable_event.h"
#include "bench/common/loopback_bench.h"
#include "core/CacheManager.h"
#include "core/DataManagerContext.h"
#include "core/EventNotification.h"
#include "core/ImageCodec.h"
#include "core/PasswordKeyring.h"
#include "core/PhotoImporter.h"
#include "core/brindle_thread.h"
#include "core/import_pool.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/handler_util.h"
#include "tests/fake_service/upload_handlers.h"

namespace {

using loopback_bench::Seconds;

const int kWidth = 4000;
const int kHeight = 3000;
// Distinct scenes generated; further files are copies with a tail of their
// own (own bytes and digest, the same decoding work).
const int kScenes = 16;

fake::FakeService* g_service = nullptr;
FilePath* g_dir = nullptr;
MessageLoop* g_loop = nullptr;

int PhotoCount() {
  const char* text = std::getenv("BRINDLE_BENCH_PHOTOS");
  int count = text ? std::atoi(text) : 200;
  return count > 0 ? count : 200;
}

// CPU seconds the process has used.
double CpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// A 12-megapixel scene as a camera gives it: soft gradients and shapes under
// a texture of several scales and per-channel sensor noise, so that the
// entropy coding has a photo's work to do.
std::string MakeScene(uint32 seed) {
  image_codec::JpegRowEncoder encoder;
  if (!encoder.Start(kWidth, kHeight, 92)) return std::string();
  std::vector<uint32> row(kWidth);
  uint32 state = seed * 2654435761u + 12345u;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  const double phase = (seed % 97) * 0.1;
  std::vector<double> column_wave(kWidth);
  for (int x = 0; x < kWidth; ++x) {
    column_wave[x] = 18 * std::sin(x * 0.013 + phase) + 9 * std::sin(x * 0.071 + 2 * phase);
  }
  for (int y = 0; y < kHeight; ++y) {
    const double row_wave = 18 * std::sin(y * 0.011 + phase) + 9 * std::sin(y * 0.067);
    for (int x = 0; x < kWidth; ++x) {
      const uint32 noise = next();
      const double texture = column_wave[x] + row_wave;
      auto channel = [&](double base, int shift) {
        int value = static_cast<int>(base + texture + static_cast<int>((noise >> shift) & 31) - 16);
        return static_cast<uint32>(value < 0 ? 0 : value > 255 ? 255 : value);
      };
      const uint32 r = channel(60 + 120.0 * x / kWidth, 0);
      const uint32 g = channel(90 + 80.0 * y / kHeight, 8);
      const uint32 b = channel(150 - 90.0 * (x + y) / (kWidth + kHeight), 16);
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    if (!encoder.WriteRow(row.data())) return std::string();
  }
  std::string jpeg;
  encoder.Finish(&jpeg);
  return jpeg;
}

// The photos on disk.
struct PhotoSet {
  std::vector<FilePath> files;
  uint64 bytes = 0;
};

bool WritePhotos(int count, PhotoSet* set) {
  std::vector<std::string> scenes(std::min(count, kScenes));
  std::vector<std::thread> makers;
  for (size_t i = 0; i < scenes.size(); ++i) {
    makers.emplace_back([&scenes, i]() { scenes[i] = MakeScene(static_cast<uint32>(i + 1)); });
  }
  for (std::thread& maker : makers) maker.join();
  for (int i = 0; i < count; ++i) {
    const std::string& scene = scenes[i % scenes.size()];
    if (scene.empty()) return false;
    std::string bytes = scene + "photo " + std::to_string(i);
    FilePath path = g_dir->Append("p" + std::to_string(i) + ".jpg");
    if (file_util::WriteFile(path, bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(bytes.size())) {
      return false;
    }
    set->files.push_back(path);
    set->bytes += bytes.size();
  }
  return true;
}

// The upload phase's requests as curl sends them again: the same requests
// (method, path, headers, body bytes) in the order the service got them,
// one after the other on one kept-alive connection, to a fresh upload side
// of the same fake service. The bodies are rebuilt from what the service
// kept (the parts, copies and metadata, enciphered again under the user's
// key), so the client's run is not slowed by recording them.
struct Replay {
  FilePath config;
  std::vector<FilePath> bodies;
  int requests = 0;
  uint64 bytes = 0;
};

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The body the service got with |request|, from what |upload| kept.
bool RebuiltBody(const fake::FakeRequest& request, const fake::UploadService& upload,
                 std::string* body) {
  auto photo_of = [&request](const std::string& prefix, std::string* id) {
    if (request.path.compare(0, prefix.size(), prefix) != 0) return false;
    return fake::HexToBytes(request.path.substr(prefix.size()), id) && id->size() == 16;
  };
  std::string id;
  fake::FakeUpload kept;
  if (photo_of("photo/metadata/", &id)) {
    if (!upload.Upload(id, &kept)) return false;
    // Enciphered under the user's key when the user has one.
    const std::string key = g_service->KeyOf(request);
    if (key.empty()) {
      *body = kept.metadata;
      return true;
    }
    return g_service->Encrypt(key, kept.metadata, body);
  }
  if (photo_of("photo/thumbnail/", &id)) {
    if (!upload.Upload(id, &kept)) return false;
    *body = kept.thumbnail;
    return true;
  }
  if (photo_of("photo/display/", &id)) {
    if (!upload.Upload(id, &kept)) return false;
    *body = kept.display;
    return true;
  }
  if (photo_of("photo/original/", &id)) {
    if (!upload.Upload(id, &kept)) return false;
    const std::string parts = request.Header("original-parts");
    auto part = kept.parts.find(std::atoi(parts.c_str()));
    if (part == kept.parts.end()) return false;
    *body = part->second;
    return true;
  }
  return false;
}

// Writes the replay of |requests| (the log of the upload phase) with the
// bodies |upload| kept; false when a body cannot be rebuilt byte for byte.
bool WriteReplay(const std::vector<fake::FakeRequest>& requests,
                 const fake::UploadService& upload, Replay* replay) {
  std::string config;
  for (const fake::FakeRequest& request : requests) {
    if (request.path.compare(0, 6, "photo/") != 0) continue;
    std::string body;
    if (!RebuiltBody(request, upload, &body) || body.size() != request.body_size) {
      std::fprintf(stderr, "cannot rebuild the body of %s (%zu bytes, %zu rebuilt)\n",
                   request.path.c_str(), static_cast<size_t>(request.body_size), body.size());
      return false;
    }
    const FilePath file = g_dir->Append("body" + std::to_string(replay->requests));
    if (file_util::WriteFile(file, body.data(), static_cast<int>(body.size())) !=
        static_cast<int>(body.size())) {
      return false;
    }
    replay->bodies.push_back(file);
    if (replay->requests > 0) config += "next\n";
    const std::string root =
        request.tls ? g_service->https_root() : g_service->http_root();
    const std::string origin = root.substr(0, root.find('/', root.find("//") + 2));
    std::string url = origin + request.full_path;
    if (!request.raw_query.empty()) url += "?" + request.raw_query;
    config += "url = " + Quoted(url) + "\nrequest = " + Quoted(request.method) +
              "\nupload-file = " + Quoted(file.value()) +
              "\noutput = \"/dev/null\"\nfail\nsilent\nheader = \"Expect:\"\n";
    if (request.tls) config += "cacert = " + Quoted(g_service->ca_bundle_path()) + "\n";
    for (const auto& [name, value] : request.headers) {
      const std::string lower = [&name]() {
        std::string text = name;
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
      }();
      if (lower == "host" || lower == "content-length" || lower == "expect" ||
          lower == "transfer-encoding" || lower == "connection")
        continue;
      config += "header = " + Quoted(name + ": " + value) + "\n";
    }
    ++replay->requests;
    replay->bytes += body.size();
  }
  replay->config = g_dir->Append("replay.conf");
  return replay->requests > 0 &&
         file_util::WriteFile(replay->config, config.data(), static_cast<int>(config.size())) ==
             static_cast<int>(config.size());
}

// Counts on the UI loop and quits it when the awaited count is reached.
class Watcher : public Brindle::DataEventObserver, public Brindle::OperationResultObserver {
 public:
  Watcher() {
    Brindle::EventNotification::GetInstance()->AddObserver(
        static_cast<Brindle::DataEventObserver*>(this));
    Brindle::EventNotification::GetInstance()->AddObserver(
        static_cast<Brindle::OperationResultObserver*>(this));
  }
  ~Watcher() {
    Brindle::EventNotification::GetInstance()->RemoveObserver(
        static_cast<Brindle::DataEventObserver*>(this));
    Brindle::EventNotification::GetInstance()->RemoveObserver(
        static_cast<Brindle::OperationResultObserver*>(this));
  }

  // Runs the UI loop until |imports| import runs ended or |uploads| photos
  // were sent (or failed).
  void WaitFor(int imports, int uploads) {
    want_imports_ = imports;
    want_uploads_ = uploads;
    if (!Done()) g_loop->Run();
  }

  void OnImportCompleted(const scoped_refptr<Brindle::ImportReport>& report) override {
    ++imports;
    if (report.get()) errors += report->m_failedCount;
    Check();
  }
  void OnUploadStatus(const UniqueID& photo, int32 status) override {
    if (status == Brindle::UPLOAD_DONE) {
      ++uploads;
      Check();
    }
  }
  void OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) override {
    ++errors;
    ++uploads;
    Check();
  }

  int imports = 0;
  int uploads = 0;
  int errors = 0;

 private:
  bool Done() const {
    return (want_imports_ >= 0 && imports >= want_imports_) ||
           (want_uploads_ >= 0 && uploads >= want_uploads_);
  }
  void Check() {
    if (Done()) MessageLoop::current()->Quit();
  }
  int want_imports_ = -1;
  int want_uploads_ = -1;
};

UniqueID NewAlbum() {
  static int64 next = 9000;
  const UniqueID id(++next, 1);
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(id.ToBytes());
  album->set_name("bench " + std::to_string(next));
  album->set_face_photoid(UniqueID(1, 1).ToBytes());
  cache::CacheManager::GetInstance()->AppendCollection(album, nullptr);
  return id;
}

void Append(const UniqueID& album, const PhotoSet& set) {
  Brindle::PhotoImporter::GetInstance()->AppendPhoto(
      album, new base::RefCountedData<std::vector<FilePath> >(set.files));
}

// Threads: 1 (one file at a time) or 0 (the pool as the machine gives it).
struct Figures {
  double import_one = 0, import_pool = 0;
  // CPU seconds the process used in the two import runs.
  double import_one_cpu = 0, import_pool_cpu = 0;
  double both_one = 0, both_pool = 0;
  double upload = 0, curl = 0;
  // What curl sent again: requests, body bytes, photos the service holds
  // complete afterwards.
  int curl_requests = 0;
  uint64 curl_bytes = 0;
  int curl_complete = 0;
};
Figures g_figures;
bool g_ran = false;

// The import alone (the upload queue paused): seconds until the import run
// ended. The album is cancelled afterwards unless |keep|.
double TimeImport(const PhotoSet& set, int threads, bool keep, Watcher* watcher, double* cpu) {
  Brindle::PhotoImporter* importer = Brindle::PhotoImporter::GetInstance();
  Brindle::PhotoImporter::SetImportThreadsForTesting(threads);
  importer->Pause();
  const UniqueID album = NewAlbum();
  const int imports = watcher->imports;
  const double cpu_start = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  Append(album, set);
  watcher->WaitFor(imports + 1, -1);
  const double seconds = Seconds(start);
  *cpu = CpuSeconds() - cpu_start;
  if (!keep) {
    importer->CancelImportCollection(album);
    importer->GetHasImportPhotos();  // the cancel is done
    importer->Continue();
  }
  return seconds;
}

// Import and upload together: seconds until every photo was sent.
double TimeImportAndUpload(const PhotoSet& set, int threads, Watcher* watcher) {
  // The fake keeps what it was sent: a fresh one for every run.
  fake::UploadService upload(g_service);
  Brindle::PhotoImporter::SetImportThreadsForTesting(threads);
  const UniqueID album = NewAlbum();
  const int uploads = watcher->uploads;
  auto start = std::chrono::steady_clock::now();
  Append(album, set);
  watcher->WaitFor(-1, uploads + static_cast<int>(set.files.size()));
  return Seconds(start);
}

void BM_Import12MP(benchmark::State& state) {
  const int count = PhotoCount();
  PhotoSet set;
  if (!WritePhotos(count, &set)) {
    state.SkipWithError("cannot write the photos");
    return;
  }
  std::printf("%d photos of 12 MP, %.1f MB (%.2f MB each); import pool of %d threads on %u "
              "cores; load average before: %s\n",
              count, set.bytes / 1048576.0, set.bytes / 1048576.0 / count,
              Brindle::ImportPool::DefaultSize(), std::thread::hardware_concurrency(),
              LoadAverage().c_str());
  Watcher watcher;
  for (auto _ : state) {
    Figures& f = g_figures;
    f.import_one = TimeImport(set, 1, false, &watcher, &f.import_one_cpu);
    f.import_pool = TimeImport(set, 0, true, &watcher, &f.import_pool_cpu);
    {
      // The upload phase alone: the photos the pool imported go up now.
      fake::UploadService upload(g_service);
      const int uploads = watcher.uploads;
      g_service->ClearRequests();
      auto start = std::chrono::steady_clock::now();
      Brindle::PhotoImporter::GetInstance()->Continue();
      watcher.WaitFor(-1, uploads + count);
      f.upload = Seconds(start);
      // Curl sends the same requests to a fresh upload side.
      Replay replay;
      if (!WriteReplay(g_service->requests(), upload, &replay)) {
        state.SkipWithError("the upload phase cannot be replayed");
        return;
      }
      fake::UploadService again(g_service);
      f.curl = loopback_bench::CurlTransfer("-K '" + replay.config.value() + "'");
      f.curl_requests = replay.requests;
      f.curl_bytes = replay.bytes;
      f.curl_complete = 0;
      for (const std::string& id : again.PhotoIds()) f.curl_complete += again.Complete(id);
      for (const FilePath& body : replay.bodies) file_util::Delete(body, false);
    }
    f.both_one = TimeImportAndUpload(set, 1, &watcher);
    f.both_pool = TimeImportAndUpload(set, 0, &watcher);
    Brindle::PhotoImporter::SetImportThreadsForTesting(0);
    if (watcher.errors || f.curl < 0) {
      state.SkipWithError(watcher.errors ? "an import or upload failed" : "curl failed");
      return;
    }
    state.SetIterationTime(f.import_pool + f.upload + f.both_one + f.both_pool + f.import_one);
    g_ran = true;
    state.counters["import_pool_per_s"] = count / f.import_pool;
    state.counters["import_one_per_s"] = count / f.import_one;
    state.counters["both_pool_per_s"] = count / f.both_pool;
    state.counters["both_one_per_s"] = count / f.both_one;
    std::printf("import alone:     pool %6.2f photos/s (%.2f s), one at a time %6.2f photos/s "
                "(%.2f s)\n",
                count / f.import_pool, f.import_pool, count / f.import_one, f.import_one);
    std::printf("                  CPU used: pool %.2f s (%.1f cores busy), one at a time %.2f s "
                "(%.1f cores busy)\n",
                f.import_pool_cpu, f.import_pool_cpu / f.import_pool, f.import_one_cpu,
                f.import_one_cpu / f.import_one);
    std::printf("import + upload:  pool %6.2f photos/s (%.2f s), one at a time %6.2f photos/s "
                "(%.2f s)\n",
                count / f.both_pool, f.both_pool, count / f.both_one, f.both_one);
    std::printf("upload phase:     %.2f s for %d photos (%.1f MB of files)\n", f.upload, count,
                set.bytes / 1048576.0);
    std::printf("curl, the same:   %.2f s for the same %d requests (%.1f MB of bodies) one after "
                "another on one connection; %d photos complete at the service\n",
                f.curl, f.curl_requests, f.curl_bytes / 1048576.0, f.curl_complete);
    std::printf("load average after: %s\n", LoadAverage().c_str());
  }
}

BENCHMARK(BM_Import12MP)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void RunOnWorker(std::function<void()> work) {
  base::WaitableEvent done(true, false);
  if (BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, base::NewClosureTask([&]() {
                                work();
                                done.Signal();
                              })))
    done.Wait();
}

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
  // Hundreds of megabytes go up: the request log keeps heads only.
  g_service->set_log_bodies(false);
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

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  DataManagerContext::Shutdown();
  loop.RunAllPending();
  g_service->Stop();
  Brindle::PasswordKeyring::SetForTesting(nullptr);
  file_util::Delete(*g_dir, true);
  if (!g_ran) return 1;
  const Figures& f = g_figures;
  std::printf("ratio import pool / one at a time: %.2fx (goal >= 4x on 8 cores)\n",
              f.import_one / f.import_pool);
  std::printf("ratio import + upload pool / one at a time: %.2fx\n", f.both_one / f.both_pool);
  std::printf("ratio upload phase / curl: %.2fx (goal <= 1.5x)\n", f.upload / f.curl);
  return 0;
}
