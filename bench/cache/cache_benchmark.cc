// Writes through the photo cache against the same rows written by plain
// SQLite (both in each pair, each timed step started with the file system's
// dirty pages written back; the median ratio of the pairs and their range
// printed last, BRINDLE_BENCH_PAIRS pairs, 25 unless set), reading an
// album's photo ids through the cache's DB thread, and what checking a copy
// once before it is served costs (a thumbnail, a display copy, an
// original's digest).

#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_COLLECT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_COLLECT_TOGGLE()
#endif

#include "base/logging.h"
#include "base/waitable_event.h"
#include "bench/common/bench_report.h"
#include "core/cache/cache_db_task.h"
#include "core/cache/cache_manager.h"
#include "core/cache/cached_copies.h"
#include "core/cache/photo_db.h"
#include "core/image/image_codec.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace {

namespace fs = std::filesystem;
const int kRows = 10000;

// A pair takes some 0.1-0.3 s: 25 pairs give a median that holds to a few
// hundredths between runs on a loaded machine, in under 10 s.
int WritePairs() {
  const char* text = std::getenv("BRINDLE_BENCH_PAIRS");
  const int pairs = text ? std::atoi(text) : 25;
  return pairs > 0 ? pairs : 25;
}
const char kInsertPhoto[] =
    "INSERT INTO photos VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, "
    "?, ?, ?, ?, ?, ?)";

scoped_refptr<Protobuf::Photo> MakePhoto(int i) {
  scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
  photo->set_id(UniqueID(i, 42).ToBytes());
  photo->set_lastmodify(1000 + i);
  photo->set_name("IMG_" + std::to_string(i) + ".JPG");
  photo->set_md5(std::string(16, static_cast<char>(i)));
  photo->set_width(4000);
  photo->set_height(3000);
  photo->set_make("Make");
  photo->set_model("Model");
  photo->set_originaldatatime(1600000000 + i);
  return photo;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time the calling thread has used, in seconds.
double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The calling thread's counters over a step: user and kernel CPU time, page
// faults and context switches (getrusage), and cycles, instructions and
// cache misses where the kernel lets a process count them (not on a virtual
// machine without a PMU: those read "not counted").
class ThreadCounters {
 public:
  enum {
    kUserMicros,
    kSystemMicros,
    kPageFaults,
    kWaits,
    kPreemptions,
    kCycles,
    kInstructions,
    kCacheMisses,
    kCount
  };
  static constexpr const char* kNames[kCount] = {
      "user CPU (us)", "kernel CPU (us)", "page faults",  "waits (voluntary switches)",
      "preemptions",   "cycles",          "instructions", "cache misses"};
  static constexpr int kFirstHardware = kCycles;

  ThreadCounters() {
    const uint64_t events[kCount - kFirstHardware] = {
        PERF_COUNT_HW_CPU_CYCLES, PERF_COUNT_HW_INSTRUCTIONS, PERF_COUNT_HW_CACHE_MISSES};
    for (int i = 0; i < kCount - kFirstHardware; ++i) {
      perf_event_attr attr{};
      attr.size = sizeof(attr);
      attr.type = PERF_TYPE_HARDWARE;
      attr.config = events[i];
      attr.disabled = 1;
      fds_[i] = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    for (int fd : fds_) {
      if (fd >= 0) ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    start_ = Usage();
  }
  ~ThreadCounters() {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  ThreadCounters(const ThreadCounters&) = delete;
  ThreadCounters& operator=(const ThreadCounters&) = delete;

  // The counts since the constructor; -1 for what is not counted.
  std::vector<double> Read() const {
    std::vector<double> counts = Usage();
    for (int i = 0; i < kFirstHardware; ++i) counts[i] -= start_[i];
    for (int i = kFirstHardware; i < kCount; ++i) {
      uint64_t value = 0;
      const int fd = fds_[i - kFirstHardware];
      counts[i] = fd >= 0 && ::read(fd, &value, sizeof(value)) == sizeof(value)
                      ? static_cast<double>(value)
                      : -1;
    }
    return counts;
  }

 private:
  static std::vector<double> Usage() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec); };
    std::vector<double> counts(kCount, 0);
    counts[kUserMicros] = micros(usage.ru_utime);
    counts[kSystemMicros] = micros(usage.ru_stime);
    counts[kPageFaults] = static_cast<double>(usage.ru_minflt + usage.ru_majflt);
    counts[kWaits] = static_cast<double>(usage.ru_nvcsw);
    counts[kPreemptions] = static_cast<double>(usage.ru_nivcsw);
    return counts;
  }

  std::vector<double> start_;
  int fds_[kCount - kFirstHardware];
};

// A timed step: its wall time, the CPU time of the thread that did the
// writes (what the machine's other work or the disk's waits do not add to)
// and that thread's counters.
struct StepTime {
  double wall = 0;
  double cpu = 0;
  std::vector<double> counts;
};

fs::path FreshFolder(const char* name) {
  fs::path folder = fs::temp_directory_path() / (std::string("brindle_bench_") + name);
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  return folder;
}

// Writes every dirty page of the file system back before a timed step, so
// that neither side pays for what the step before it left unwritten (the
// other side's database, the folders just removed).
void FlushFileSystem() { ::sync(); }

struct DBThread {
  DBThread() : thread(BrindleThread::DB) { thread.Start(); }
  BrindleThread thread;
};

// Runs |body| on the thread |id| and waits.
void RunOn(BrindleThread::ID id, std::function<void()> body) {
  base::WaitableEvent done(true, false);
  BrindleThread::PostTask(id, FROM_HERE, [&] {
    body();
    done.Signal();
  });
  done.Wait();
}

// Runs |body| on the DB thread, where the manager's work runs, and waits.
void RunOnDB(std::function<void()> body) { RunOn(BrindleThread::DB, std::move(body)); }

// The plain side's writing thread: a thread of the same kind as the cache's
// DB thread (its own loop, its own allocator arena), so that neither side
// writes from the benchmark's main thread.
const BrindleThread::ID kPlainThread = BrindleThread::WORKER;
struct PlainThread {
  PlainThread() : thread(kPlainThread) { thread.Start(); }
  BrindleThread thread;
};

// The cache side: |kRows| photo writes queued through the manager on the DB
// thread, timed until the batch holding them has committed.
StepTime CacheQueuedPhotoWrites() {
  fs::path folder = FreshFolder("cache");
  auto manager = std::make_unique<cache::CacheManager>(FilePath(folder.string()),
                                                       FilePath((folder / "data").string()));
  RunOnDB([&] { manager->EnsureDB(); });
  FlushFileSystem();
  auto start = std::chrono::steady_clock::now();
  double cpu_start = 0;
  std::unique_ptr<ThreadCounters> counters;
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&] {
    counters = std::make_unique<ThreadCounters>();
    BENCH_COLLECT_TOGGLE();
    cpu_start = ThreadCpuSeconds();
    for (int i = 0; i < kRows; ++i) {
      scoped_refptr<Protobuf::Photo> photo = MakePhoto(i);
      sql::Statement* statement = manager->NewWriteStatement(kInsertPhoto);
      cache::BindPhoto(photo.get(), statement);
      cache::DBTask* task = new cache::DBTask(statement);
      task->AddPending(UniqueID(i, 42), photo);
      manager->PushTask(task);
    }
  });
  // Queued behind the writes and the immediate batch run they post: waits
  // until every batch is committed (the last one here, when any is left).
  StepTime time;
  RunOnDB([&] {
    manager->RunTasks();
    BENCH_COLLECT_TOGGLE();
    time.cpu = ThreadCpuSeconds() - cpu_start;
    time.counts = counters->Read();
    counters.reset();
  });
  time.wall = Seconds(start);
  CHECK(manager->queued_task_count() == 0);
  RunOnDB([&] { manager.reset(); });  // Its scheduled batch run goes with it.
  return time;
}

// The plain side: the same rows in one SQLite transaction (the one batch
// the cache commits them in) with one prepared statement, on a thread of its
// own, through a connection opened as the cache opens its own: SQLite's
// locks off (the connection is used on one thread), the same journal and
// synchronous settings (SQLite's defaults, which the cache keeps).
StepTime PlainSQLitePhotoWrites() {
  fs::path folder = FreshFolder("plain");
  std::unique_ptr<PhotoDB> db;
  RunOn(kPlainThread, [&] {
    db = std::make_unique<PhotoDB>();
    db->db().set_one_thread_only();
    CHECK(db->InitAt(FilePath((folder / "photo.db").string())));
  });
  FlushFileSystem();
  auto start = std::chrono::steady_clock::now();
  StepTime time;
  RunOn(kPlainThread, [&] {
    ThreadCounters counters;
    BENCH_COLLECT_TOGGLE();
    const double cpu_start = ThreadCpuSeconds();
    {
      sql::Transaction transaction(&db->db());
      CHECK(transaction.Begin());
      sql::Statement statement(db->db().GetUniqueStatement(kInsertPhoto));
      for (int i = 0; i < kRows; ++i) {
        scoped_refptr<Protobuf::Photo> photo = MakePhoto(i);
        statement.Reset(true);
        cache::BindPhoto(photo.get(), &statement);
        CHECK(statement.Run());
      }
      CHECK(transaction.Commit());
    }
    BENCH_COLLECT_TOGGLE();
    time.cpu = ThreadCpuSeconds() - cpu_start;
    time.counts = counters.Read();
  });
  time.wall = Seconds(start);
  RunOn(kPlainThread, [&] { db.reset(); });
  return time;
}

// BRINDLE_BENCH_WRITES_SIDE=cache or =plain runs that side alone (for a
// profiler or a counter of one side); the pairs' ratio then means nothing.
bool RunsSide(const char* side) {
  const char* only = std::getenv("BRINDLE_BENCH_WRITES_SIDE");
  return !only || !*only || std::string(only) == side;
}

std::unique_ptr<bench_report::PairedRatio> g_writes;
std::unique_ptr<bench_report::PairedRatio> g_writes_cpu;
// Each side's counters per write, one entry a step.
std::vector<std::vector<double>> g_cache_counts, g_plain_counts;

void PrintCountsPerWrite() {
  if (g_cache_counts.empty() && g_plain_counts.empty()) return;
  std::printf("the writing thread per write (median of the steps): cache | plain | ratio\n");
  for (int i = 0; i < ThreadCounters::kCount; ++i) {
    if ((!g_cache_counts.empty() && g_cache_counts[0][i] < 0) ||
        (!g_plain_counts.empty() && g_plain_counts[0][i] < 0)) {
      std::printf("  %-28s not counted here\n", ThreadCounters::kNames[i]);
      continue;
    }
    std::vector<double> cache, plain;
    for (const auto& counts : g_cache_counts) cache.push_back(counts[i] / kRows);
    for (const auto& counts : g_plain_counts) plain.push_back(counts[i] / kRows);
    const double ours = bench_report::Median(cache), reference = bench_report::Median(plain);
    std::printf("  %-28s %10.3f | %10.3f | %.3fx\n", ThreadCounters::kNames[i], ours, reference,
                reference > 0 ? ours / reference : 0);
  }
}

// Both sides in each pair, taking turns at going first; one untimed round
// of each warms the allocator and the file system first. The iteration time
// is the cache side's; the counters give the medians and the median of the
// pairs' ratios. Beside the wall times, the writing thread's CPU times:
// their ratio holds where a loaded disk or machine stretches one side's
// waits and not the other's.
void BM_PhotoWritesCacheVsPlain(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_ERROR);
  DBThread db_thread;
  PlainThread plain_thread;
  const bool run_cache = RunsSide("cache");
  const bool run_plain = RunsSide("plain");
  if (run_cache) CacheQueuedPhotoWrites();
  if (run_plain) PlainSQLitePhotoWrites();
  g_writes = std::make_unique<bench_report::PairedRatio>(
      "cache photo writes (" + std::to_string(kRows) + " rows)", "plain SQLite", 1.2);
  g_writes_cpu = std::make_unique<bench_report::PairedRatio>(
      "cache photo writes, CPU of the writing thread", "plain SQLite", 1.2);
  for (auto _ : state) {
    StepTime cache, plain;
    if (g_writes->pairs() % 2 == 0) {
      if (run_cache) cache = CacheQueuedPhotoWrites();
      if (run_plain) plain = PlainSQLitePhotoWrites();
    } else {
      if (run_plain) plain = PlainSQLitePhotoWrites();
      if (run_cache) cache = CacheQueuedPhotoWrites();
    }
    if (run_cache) g_cache_counts.push_back(cache.counts);
    if (run_plain) g_plain_counts.push_back(plain.counts);
    state.SetIterationTime(cache.wall);
    g_writes->Add(cache.wall, plain.wall);
    g_writes_cpu->Add(cache.cpu, plain.cpu);
  }
  state.counters["cache_ms"] = g_writes->ours() * 1000;
  state.counters["plain_ms"] = g_writes->reference() * 1000;
  state.counters["ratio"] = g_writes->ratio();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PhotoWritesCacheVsPlain)
    ->Iterations(WritePairs())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_AlbumPhotoIdsFromCache(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_ERROR);
  DBThread db_thread;
  fs::path folder = FreshFolder("album");
  cache::CacheManager manager(FilePath(folder.string()), FilePath((folder / "data").string()));
  UniqueID album(7, 7);
  RunOnDB([&] {
    manager.EnsureDB();
    sql::Connection& db = manager.photo_db()->db();
    sql::Transaction transaction(&db);
    transaction.Begin();
    sql::Statement insert(
        db.GetUniqueStatement("INSERT INTO collectionPhotoPairs VALUES(?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
      insert.Reset(true);
      insert.BindInt64(0, album.low);
      insert.BindInt64(1, album.high);
      insert.BindInt64(2, i);
      insert.BindInt64(3, 42);
      insert.Run();
    }
    transaction.Commit();
  });
  size_t ids = 0;
  for (auto _ : state) {
    RunOnDB([&] {
      sql::Statement query(manager.photo_db()->db().GetCachedStatement(
          SQL_FROM_HERE,
          "SELECT photoid1, photoid2 FROM collectionPhotoPairs WHERE collectionid1=? AND "
          "collectionid2=?"));
      query.BindInt64(0, album.low);
      query.BindInt64(1, album.high);
      std::string bytes;
      ids = 0;
      while (query.Step()) {
        bytes += UniqueID(query.ColumnInt64(0), query.ColumnInt64(1)).ToBytes();
        ++ids;
      }
      benchmark::DoNotOptimize(bytes);
    });
  }
  state.counters["ids"] = static_cast<double>(ids);
}
BENCHMARK(BM_AlbumPhotoIdsFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// A JPEG of |width| x |height| with detail in every block, as photos have.
std::string BenchJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  uint32 state = 7;
  for (int y = 0; y < height; ++y) {
    uint32* row = reinterpret_cast<uint32*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      row[x] = 0xFF000000u | ((x * 255 / width) << 16) | ((y * 255 / height) << 8) |
               ((state >> 24) & 0x3F);
    }
  }
  std::string jpeg;
  CHECK(image_codec::EncodeJpeg(image, 85, &jpeg));
  return jpeg;
}

// One check of a copy of each kind, as the cache makes it the first time a
// copy is served after a start; range 0: a 200 x 150 thumbnail, 1: a
// 1366 x 1024 display copy, 2: the digest of a 20 MB original.
void BM_CopyCheck(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_ERROR);
  std::string bytes;
  Protobuf::Photo record;
  cache::CopyKind kind = cache::CopyKind::kThumbnail;
  switch (state.range(0)) {
    case 0: bytes = BenchJpeg(200, 150); break;
    case 1:
      bytes = BenchJpeg(1366, 1024);
      kind = cache::CopyKind::kDisplay;
      break;
    default:
      bytes = std::string(20 * 1024 * 1024, 'o');
      record.set_md5(std::string(16, 'm'));
      kind = cache::CopyKind::kOriginal;
      break;
  }
  for (auto _ : state) benchmark::DoNotOptimize(cache::IsSoundCopy(kind, bytes, &record));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_CopyCheck)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_writes) g_writes->Print();
  if (g_writes_cpu) g_writes_cpu->Print();
  PrintCountsPerWrite();
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return 0;
}
