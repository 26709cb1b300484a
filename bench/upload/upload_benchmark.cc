// Photos per second of the import (reading, EXIF, copies, digest, cache
// writes) and of the import with the upload (enciphering, metadata,
// thumbnail, display copy and original parts to the loopback fake service)
// of generated 12-megapixel photos with a camera's entropy (a noise-textured
// scene, a few MB each): on the import pool beside one file at a time, in
// alternating pairs, with each pool thread's CPU busy printed beside the
// ratio. The upload phase alone (the photos imported, the queue let go) is
// timed beside libcurl in the same process sending the same requests (the
// same methods, paths, headers and body bytes, in the order the service got
// them) one after another on one kept-alive connection, and again with as
// many at once as the client runs (a photo's thumbnail, display copy and
// parts up to Brindle::kMaxRunningRequests at a time, on as many kept
// connections). Neither libcurl side reads, digests or enciphers a file
// while it is timed: its bodies are rebuilt beforehand, where the client
// loads each photo (read, digest against its import, enciphered) within
// its time. Before anything is timed each side sends one request to the
// uploads' root, so that the client's cookie database and each side's first
// connection are opened outside the times.
//
// Both sides send to the same sink: the fake's upload handlers with the
// originals only counted and digested (SHA-256) as they arrive, never kept
// or deciphered, so the service is not what is measured. A time counts only
// when the service holds every photo whole: each part of each original
// matches, in length and digest, the photo's file enciphered under its key,
// and each thumbnail and display copy deciphers to a whole JPEG (for
// libcurl's side: the same digests as the client's).
//
// BRINDLE_BENCH_PHOTOS sets the number of photos (200 unless set),
// BRINDLE_BENCH_PAIRS the pairs of each figure (3 unless set). Under
// valgrind --tool=callgrind --instr-atstart=no the first pair's upload
// phase is counted: the client's in one dump, libcurl's in one per request
// (or per requests sent together), the rebuilding of bodies left out.
// Meaningful numbers need a Release tree without sanitizers.

#include <sys/resource.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/at_exit.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/path_service.h"
#include "base/waitable_event.h"
#include "bench/common/bench_report.h"
#include "bench/common/curl_reference.h"
#include "bench/common/loopback_bench.h"
#include "core/account/password_keyring.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_layer_owner.h"
#include "core/context/data_manager_context.h"
#include "core/image/image_codec.h"
#include "core/net/data_request.h"
#include "core/net/ws_wrapper.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/import_pool.h"
#include "core/transfer/photo_importer.h"
#include "core/transfer/photo_upload_job.h"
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

int Pairs() {
  const char* text = std::getenv("BRINDLE_BENCH_PAIRS");
  int pairs = text ? std::atoi(text) : 3;
  return pairs > 0 ? pairs : 3;
}

// CPU seconds the process has used.
double CpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
  // The file of each photo by its base name (the name its metadata carries).
  std::map<std::string, FilePath> by_name;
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
    set->by_name[path.BaseName().value()] = path;
    set->bytes += bytes.size();
  }
  return true;
}

using Sink = fake::UploadService;

// What the sink holds after a run: every photo's state, by id.
std::map<std::string, fake::FakeUpload> SinkState(const Sink& sink) {
  std::map<std::string, fake::FakeUpload> state;
  for (const std::string& id : sink.PhotoIds()) sink.Upload(id, &state[id]);
  return state;
}

// A photo's original as the service must hold it: the file enciphered under
// the photo's key. Empty when the file or the key is missing.
std::string ExpectedCipher(const fake::FakeUpload& upload, const PhotoSet& set) {
  Protobuf::Photo record;
  if (!record.ParsePartialFromString(upload.metadata) || upload.key.size() != 16) return {};
  auto file = set.by_name.find(record.name());
  std::string plain, cipher;
  if (file == set.by_name.end() || !file_util::ReadFileToString(file->second, &plain) ||
      !g_service->Encrypt(upload.key, plain, &cipher)) {
    return {};
  }
  return cipher;
}

// Whether |cipher| deciphers under |key| to a whole JPEG (its start and end
// markers).
bool WholeJpeg(const std::string& key, const std::string& cipher) {
  std::string plain;
  return g_service->Decrypt(key, cipher, &plain) && plain.size() > 4 &&
         static_cast<unsigned char>(plain[0]) == 0xFF &&
         static_cast<unsigned char>(plain[1]) == 0xD8 &&
         static_cast<unsigned char>(plain[plain.size() - 2]) == 0xFF &&
         static_cast<unsigned char>(plain[plain.size() - 1]) == 0xD9;
}

// Whether the sink holds all |set|'s photos whole: every part of every
// original the right length and digest, every thumbnail and display copy a
// whole JPEG. Says what is wrong on stderr. Checked on several threads (it
// enciphers every file again); |state| is what the sink holds.
bool AllWhole(const std::map<std::string, fake::FakeUpload>& state, const PhotoSet& set) {
  if (state.size() != set.files.size()) {
    std::fprintf(stderr, "the service holds %zu photos of %zu\n", state.size(), set.files.size());
    return false;
  }
  std::vector<const fake::FakeUpload*> uploads;
  for (const auto& entry : state) uploads.push_back(&entry.second);
  std::atomic<size_t> next{0};
  std::atomic<int> broken{0};
  auto check = [&]() {
    for (size_t i = next++; i < uploads.size(); i = next++) {
      const fake::FakeUpload& upload = *uploads[i];
      const std::string cipher = ExpectedCipher(upload, set);
      bool whole = !cipher.empty() && upload.part_size > 0 &&
                   upload.total == static_cast<int64_t>(cipher.size()) &&
                   WholeJpeg(upload.key, upload.thumbnail) && WholeJpeg(upload.key, upload.display);
      const size_t parts = whole ? (cipher.size() + upload.part_size - 1) / upload.part_size : 0;
      whole = whole && upload.part_sha256.size() == parts;
      for (size_t p = 0; whole && p < parts; ++p) {
        auto digest = upload.part_sha256.find(static_cast<int>(p));
        whole = digest != upload.part_sha256.end() &&
                digest->second ==
                    bench_report::Sha256(
                        cipher.data() + p * upload.part_size,
                        std::min<size_t>(upload.part_size, cipher.size() - p * upload.part_size));
      }
      if (!whole) ++broken;
    }
  };
  std::vector<std::thread> checkers;
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
    checkers.emplace_back(check);
  for (std::thread& checker : checkers) checker.join();
  if (broken) std::fprintf(stderr, "%d photos are not whole at the service\n", broken.load());
  return broken == 0;
}

// Whether |replayed| holds exactly what |sent| holds: the same photos, the
// same part digests, thumbnails and display copies.
bool SameAtService(const std::map<std::string, fake::FakeUpload>& sent,
                   const std::map<std::string, fake::FakeUpload>& replayed) {
  if (sent.size() != replayed.size()) return false;
  for (const auto& [id, upload] : sent) {
    auto other = replayed.find(id);
    if (other == replayed.end() || other->second.part_sha256 != upload.part_sha256 ||
        other->second.thumbnail != upload.thumbnail || other->second.display != upload.display) {
      return false;
    }
  }
  return true;
}

// The upload phase's requests sent again through libcurl: each body rebuilt
// (metadata enciphered again under the user's key, thumbnail and display
// copy as the service got them, an original's part cut from the file
// enciphered under the photo's key) and checked against what the service
// got, then sent. Only the transfers are timed, not the rebuilding.
// Returns the seconds, < 0 on failure.
class Replay {
 public:
  Replay(const std::map<std::string, fake::FakeUpload>& state, const PhotoSet& set)
      : state_(state), set_(set) {}

  // One at a time on one connection.
  double Send(const std::vector<fake::FakeRequest>& requests, curl_reference::Client* curl) {
    double seconds = 0;
    for (const fake::FakeRequest& request : requests) {
      if (request.path.compare(0, 6, "photo/") != 0) continue;
      std::string body;
      curl_reference::Client::Request sent;
      if (!Prepare(request, &body, &sent)) return -1;
      // Under callgrind each request's instructions are a dump of their own
      // (the rebuilding above left out).
      CALLGRIND_ZERO_STATS;
      const curl_reference::Result result = curl->Send(sent.method, sent.url, body, sent.headers);
      CALLGRIND_DUMP_STATS_AT("libcurl request");
      if (!result.ok) {
        std::fprintf(stderr, "libcurl: %s answered %ld\n", request.path.c_str(), result.status);
        return -1;
      }
      seconds += result.seconds;
      ++requests_;
      bytes_ += body.size();
    }
    return seconds;
  }

  // As many at once as the client sends: a photo's first and final
  // metadata alone, its thumbnail, display copy and parts up to
  // Brindle::kMaxRunningRequests at a time (each begun as one ends), on
  // connections kept between them.
  double SendAlike(const std::vector<fake::FakeRequest>& requests, curl_reference::Client* curl) {
    double seconds = 0;
    std::deque<std::string> bodies;
    std::vector<curl_reference::Client::Request> gathered;
    auto send = [&](size_t at_once) {
      CALLGRIND_ZERO_STATS;
      const curl_reference::Result result = curl->SendTogether(gathered, at_once);
      CALLGRIND_DUMP_STATS_AT("libcurl requests at once");
      gathered.clear();
      bodies.clear();
      if (!result.ok) {
        std::fprintf(stderr, "libcurl: a request answered %ld\n", result.status);
        return false;
      }
      seconds += result.seconds;
      return true;
    };
    for (const fake::FakeRequest& request : requests) {
      if (request.path.compare(0, 6, "photo/") != 0) continue;
      const bool message = request.path.compare(0, 15, "photo/metadata/") == 0;
      if (message && !gathered.empty() && !send(Brindle::kMaxRunningRequests)) return -1;
      bodies.emplace_back();
      gathered.emplace_back();
      if (!Prepare(request, &bodies.back(), &gathered.back())) return -1;
      gathered.back().body = &bodies.back();
      if (message && !send(1)) return -1;
    }
    if (!gathered.empty() && !send(Brindle::kMaxRunningRequests)) return -1;
    return seconds;
  }

  int requests() const { return requests_; }
  uint64 bytes() const { return bytes_; }

 private:
  // |request|'s body rebuilt and checked against what the service got, and
  // what libcurl sends for it (its body left for the caller to point at).
  bool Prepare(const fake::FakeRequest& request, std::string* body,
               curl_reference::Client::Request* sent) {
    if (!Body(request, body) || body->size() != request.body_size ||
        (!request.body_sha256.empty() && bench_report::Sha256(*body) != request.body_sha256)) {
      std::fprintf(stderr, "cannot rebuild the body of %s\n", request.path.c_str());
      return false;
    }
    const std::string root = request.tls ? g_service->https_root() : g_service->http_root();
    const std::string origin = root.substr(0, root.find('/', root.find("//") + 2));
    sent->method = request.method;
    sent->url = origin + request.full_path;
    if (!request.raw_query.empty()) sent->url += "?" + request.raw_query;
    sent->headers.clear();
    for (const auto& [name, value] : request.headers) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "host" || lower == "content-length" || lower == "expect" ||
          lower == "transfer-encoding" || lower == "connection")
        continue;
      sent->headers.push_back(name + ": " + value);
    }
    return true;
  }

  bool Body(const fake::FakeRequest& request, std::string* body) {
    auto photo_of = [&request](const std::string& prefix, std::string* id) {
      if (request.path.compare(0, prefix.size(), prefix) != 0) return false;
      return fake::HexToBytes(request.path.substr(prefix.size()), id) && id->size() == 16;
    };
    std::string id;
    const fake::FakeUpload* upload = nullptr;
    auto find = [&](const char* prefix) {
      if (!photo_of(prefix, &id)) return false;
      auto it = state_.find(id);
      upload = it == state_.end() ? nullptr : &it->second;
      return upload != nullptr;
    };
    if (find("photo/metadata/")) {
      const std::string key = g_service->KeyOf(request);
      if (key.empty()) {
        *body = upload->metadata;
        return true;
      }
      return g_service->Encrypt(key, upload->metadata, body);
    }
    if (find("photo/thumbnail/")) {
      *body = upload->thumbnail;
      return true;
    }
    if (find("photo/display/")) {
      *body = upload->display;
      return true;
    }
    if (find("photo/original/")) {
      const int index = std::atoi(request.Header("original-parts").c_str());
      const std::string& cipher = Cipher(id, *upload);
      const size_t offset = static_cast<size_t>(index) * upload->part_size;
      if (cipher.empty() || offset >= cipher.size()) return false;
      *body = cipher.substr(offset, request.body_size);
      return true;
    }
    return false;
  }

  // The enciphered original of a photo; the last few are kept, as the
  // parts of the photos in flight interleave.
  const std::string& Cipher(const std::string& id, const fake::FakeUpload& upload) {
    for (const auto& entry : ciphers_) {
      if (entry.first == id) return entry.second;
    }
    ciphers_.emplace_front(id, ExpectedCipher(upload, set_));
    if (ciphers_.size() > 12) ciphers_.pop_back();
    return ciphers_.front().second;
  }

  const std::map<std::string, fake::FakeUpload>& state_;
  const PhotoSet& set_;
  std::list<std::pair<std::string, std::string>> ciphers_;
  int requests_ = 0;
  uint64 bytes_ = 0;
};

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
      album, new base::RefCountedData<std::vector<FilePath>>(set.files));
}

void RunOnWorker(std::function<void()> work) {
  base::WaitableEvent done(true, false);
  if (BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [&]() {
        work();
        done.Signal();
      }))
    done.Wait();
}

// Where the upload phase's time went: each stage's thread busy as a share
// of the phase's |wall| seconds since |before| (the Worker sends and takes
// the answers, the Importer reads, digests and enciphers ahead, the import
// pool digests beside it, the network thread drives libcurl, DB answers
// the loading's queries).
std::string UploadThreadsBusy(const std::map<int, bench_report::ThreadCpu>& before, double wall) {
  const std::map<int, bench_report::ThreadCpu> after = bench_report::ThreadsCpu();
  std::string text;
  for (const char* name : {"Worker", "Importer", "Import", "IOThread", "DB"}) {
    if (!text.empty()) text += ", ";
    text += std::string(name) + " " +
            bench_report::BusyShares(bench_report::ThreadCpuUsed(before, after, name), wall);
  }
  return text;
}

// One import run (the upload queue paused): seconds until it ended, the
// process's CPU seconds and each pool thread's. The album is cancelled
// afterwards unless |keep|.
struct ImportRun {
  double seconds = 0;
  double cpu = 0;
  std::vector<double> thread_cpu;  // CPU seconds of each "Import" thread
};

ImportRun TimeImport(const PhotoSet& set, int threads, bool keep, Watcher* watcher) {
  Brindle::PhotoImporter* importer = Brindle::PhotoImporter::GetInstance();
  Brindle::PhotoImporter::SetImportThreadsForTesting(threads);
  importer->Pause();
  const UniqueID album = NewAlbum();
  const int imports = watcher->imports;
  const std::map<int, bench_report::ThreadCpu> threads_before = bench_report::ThreadsCpu();
  const double cpu_start = CpuSeconds();
  ImportRun run;
  auto start = std::chrono::steady_clock::now();
  Append(album, set);
  watcher->WaitFor(imports + 1, -1);
  run.seconds = Seconds(start);
  run.cpu = CpuSeconds() - cpu_start;
  run.thread_cpu =
      bench_report::ThreadCpuUsed(threads_before, bench_report::ThreadsCpu(), "Import");
  if (!keep) {
    importer->CancelImportCollection(album);
    importer->GetHasImportPhotos();  // the cancel is done
    // The queue stays paused: a run kept before this one goes up only when
    // the upload phase lets it go, within its time.
  }
  return run;
}

// Import and upload together, to a fresh sink: seconds until every photo
// was sent, or < 0 when the service does not hold them all whole.
double TimeImportAndUpload(const PhotoSet& set, int threads, Watcher* watcher) {
  Sink sink(g_service, nullptr, Sink::Originals::kDigested);
  Brindle::PhotoImporter::SetImportThreadsForTesting(threads);
  const UniqueID album = NewAlbum();
  const int uploads = watcher->uploads;
  auto start = std::chrono::steady_clock::now();
  Append(album, set);
  watcher->WaitFor(-1, uploads + static_cast<int>(set.files.size()));
  const double seconds = Seconds(start);
  return AllWhole(SinkState(sink), set) ? seconds : -1;
}

// One request from each side before anything is timed, to the root the
// uploads go to: the client's first request opens its cookie database, and
// each side opens its first connection. False when either went unanswered.
bool WarmUp(curl_reference::Client* curl) {
  int32 client_status = 0;
  scoped_refptr<Brindle::DataRequest> request(
      new Brindle::DataRequest(WSWrapper::GetInstance()->GetAlbums()));
  request->SetCallback([&client_status](void*, scoped_refptr<base::RefCountedString>) {
    client_status = 200;
    g_loop->Quit();
  });
  request->SetErrorCallback([&client_status](void*, int32 status) {
    client_status = status;
    g_loop->Quit();
  });
  if (!request->Start()) return false;
  g_loop->Run();
  const curl_reference::Result reference = curl->Get(g_service->http_root() + "albums");
  if (client_status == 0 || reference.status == 0) {
    std::fprintf(stderr, "the warm-up request went unanswered (client %d, libcurl %ld)\n",
                 client_status, reference.status);
    return false;
  }
  return true;
}

bool Run() {
  const int count = PhotoCount();
  const int pairs = Pairs();
  PhotoSet set;
  if (!WritePhotos(count, &set)) {
    std::fprintf(stderr, "cannot write the photos\n");
    return false;
  }
  std::printf(
      "%d photos of 12 MP, %.1f MB (%.2f MB each); import pool of %d threads on %u "
      "cores; %d pairs; load average before: %s\n",
      count, set.bytes / 1048576.0, set.bytes / 1048576.0 / count,
      Brindle::ImportPool::DefaultSize(), std::thread::hardware_concurrency(), pairs,
      bench_report::LoadAverage().c_str());
  std::printf(
      "upload phase: the client loads each photo within its time (reads the file, digests it "
      "against its import, enciphers it, up to %d photos started ahead and %lld MiB held), then "
      "sends it; libcurl sends the same request bodies, rebuilt and enciphered before its time "
      "starts, one at a time and as many at once as the client (%zu)\n",
      static_cast<int>(Brindle::PhotoImporter::kMaxActiveJobs),
      static_cast<long long>(Brindle::PhotoImporter::kMaxBytesAhead >> 20),
      Brindle::kMaxRunningRequests);
  Watcher watcher;
  curl_reference::Client curl(g_service->ca_bundle_path());
  if (!WarmUp(&curl)) return false;
  bench_report::PairedRatio import_ratio("import, pool time", "one file at a time", 0.25);
  bench_report::PairedRatio both_ratio("import + upload, pool time", "one file at a time", 1.0);
  bench_report::PairedRatio upload_ratio("upload phase, client time", "libcurl in-process", 1.5);
  bench_report::PairedRatio alike_ratio("upload phase, client time",
                                        "libcurl in-process, as many at once", 1.5);
  for (int pair = 0; pair < pairs; ++pair) {
    // The import alone, the pool's run kept for the upload phase.
    ImportRun one, pool;
    if (pair % 2 == 0) {
      one = TimeImport(set, 1, false, &watcher);
      pool = TimeImport(set, 0, true, &watcher);
    } else {
      pool = TimeImport(set, 0, true, &watcher);
      one = TimeImport(set, 1, false, &watcher);
    }
    import_ratio.Add(pool.seconds, one.seconds);
    std::printf(
        "pair %d import:  pool %.2f s (%.1f photos/s; CPU %.1f s, %.1f cores busy; each "
        "pool thread busy: %s), one at a time %.2f s (%.1f photos/s; %.1f cores busy)\n",
        pair, pool.seconds, count / pool.seconds, pool.cpu, pool.cpu / pool.seconds,
        bench_report::BusyShares(pool.thread_cpu, pool.seconds).c_str(), one.seconds,
        count / one.seconds, one.cpu / one.seconds);

    // The upload phase alone: the photos the pool imported go up now.
    double client = -1, reference = -1, alike = -1, settled = 0;
    std::string busy;
    Replay* replay = nullptr;
    std::map<std::string, fake::FakeUpload> sent;
    {
      // What the imports left to the cache (the rows of the album one of
      // them cancelled) is stored, and the disk written, before the time
      // starts: the phase's first loading reads the cache behind them.
      auto settle_start = std::chrono::steady_clock::now();
      cache::CacheManager::GetInstance()->Flush();
      ::sync();
      settled = Seconds(settle_start);
      Sink sink(g_service, nullptr, Sink::Originals::kDigested);
      const int uploads = watcher.uploads;
      g_service->ClearRequests();
      const std::map<int, bench_report::ThreadCpu> threads_before = bench_report::ThreadsCpu();
      // Under callgrind (--instr-atstart=no) the first pair's upload phase
      // and libcurl's requests are counted, each side in dumps of its own.
      if (pair == 0) CALLGRIND_START_INSTRUMENTATION;
      CALLGRIND_ZERO_STATS;
      auto start = std::chrono::steady_clock::now();
      Brindle::PhotoImporter::GetInstance()->Continue();
      watcher.WaitFor(-1, uploads + count);
      client = Seconds(start);
      CALLGRIND_DUMP_STATS_AT("client upload phase");
      busy = UploadThreadsBusy(threads_before, client);
      sent = SinkState(sink);
      if (!AllWhole(sent, set)) client = -1;
    }
    const std::vector<fake::FakeRequest> requests = g_service->requests();
    if (client >= 0) {
      // libcurl sends the same requests to a fresh sink.
      Sink again(g_service, nullptr, Sink::Originals::kDigested);
      replay = new Replay(sent, set);
      reference = replay->Send(requests, &curl);
      if (reference >= 0 && !SameAtService(sent, SinkState(again))) {
        std::fprintf(stderr, "the service holds something else after libcurl's requests\n");
        reference = -1;
      }
    }
    if (client >= 0 && reference >= 0) {
      // And with as many at once as the client, to another fresh sink.
      Sink again(g_service, nullptr, Sink::Originals::kDigested);
      alike = replay->SendAlike(requests, &curl);
      if (alike >= 0 && !SameAtService(sent, SinkState(again))) {
        std::fprintf(stderr, "the service holds something else after libcurl's requests\n");
        alike = -1;
      }
    }
    if (pair == 0) CALLGRIND_STOP_INSTRUMENTATION;
    if (client < 0 || reference < 0 || alike < 0) {
      std::printf("pair %d upload phase: not whole (%s); no time counted\n", pair,
                  client < 0 ? "client" : "libcurl");
      delete replay;
      return false;
    }
    upload_ratio.Add(client, reference);
    alike_ratio.Add(client, alike);
    std::printf(
        "pair %d upload phase: client %.2f s (%.0f MB/s), libcurl %.2f s (%.0f MB/s) one at a "
        "time, %.2f s with as many at once as the client, for the same %d requests, %.1f MB of "
        "bodies; every photo whole at the service; client threads busy: %s (the cache's "
        "writes left before it took %.2f s)\n",
        pair, client, replay->bytes() / 1048576.0 / client, reference,
        replay->bytes() / 1048576.0 / reference, alike, replay->requests(),
        replay->bytes() / 1048576.0, busy.c_str(), settled);
    delete replay;

    // Import and upload together.
    double both_one, both_pool;
    if (pair % 2 == 0) {
      both_one = TimeImportAndUpload(set, 1, &watcher);
      both_pool = TimeImportAndUpload(set, 0, &watcher);
    } else {
      both_pool = TimeImportAndUpload(set, 0, &watcher);
      both_one = TimeImportAndUpload(set, 1, &watcher);
    }
    Brindle::PhotoImporter::SetImportThreadsForTesting(0);
    if (watcher.errors || both_one < 0 || both_pool < 0) {
      std::printf("pair %d import + upload: %s; no time counted\n", pair,
                  watcher.errors ? "an import or upload failed" : "not whole at the service");
      return false;
    }
    both_ratio.Add(both_pool, both_one);
    std::printf(
        "pair %d import + upload: pool %.2f s (%.1f photos/s), one at a time %.2f s "
        "(%.1f photos/s); every photo whole at the service\n",
        pair, both_pool, count / both_pool, both_one, count / both_one);
  }
  std::printf("load average after: %s\n", bench_report::LoadAverage().c_str());
  import_ratio.Print(1, "s");
  both_ratio.Print(1, "s");
  upload_ratio.Print(1, "s");
  alike_ratio.Print(1, "s");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  loopback_bench::KeepOffProxies();
  base::AtExitManager exit_manager;
  MessageLoop loop(MessageLoop::TYPE_UI);
  g_loop = &loop;
  BrindleThread ui(BrindleThread::UI, &loop);
  Brindle::InMemoryPasswordKeyring keyring;

  g_service = loopback_bench::StartFakeService();
  if (!g_service) return 1;
  // Hundreds of megabytes go up: the request log keeps heads only.
  g_service->set_log_bodies(false);
  g_dir = loopback_bench::NewTempDir("upload_bench");
  if (!g_dir) return 1;
  FilePath exe = g_dir->Append("exe");
  file_util::CreateDirectory(exe.Append("data"));
  PathService::Override(base::DIR_EXE, exe);
  std::string config = "{\"server_path\": \"" + g_service->server_path() +
                       "\", \"transfer_iv\": \"" + g_service->transfer_iv() + "\"}";
  file_util::WriteFile(exe.Append("data").Append("ProviderConfig.json"), config.data(),
                       static_cast<int>(config.size()));
  Brindle::DataLayerOwner owner(&keyring);
  if (!DataManagerContext::Initialize(g_dir->Append("data folder"))) return 1;
  RunOnWorker([]() { DataManagerContext::OnLogin(L"8080"); });

  const bool ran = Run();

  DataManagerContext::Shutdown();
  loop.RunAllPending();
  g_service->Stop();
  file_util::Delete(*g_dir, true);
  return ran ? 0 : 1;
}
