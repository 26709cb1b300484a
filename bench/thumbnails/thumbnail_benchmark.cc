// Thumbnails of many photos (10,000 unless BRINDLE_BENCH_PHOTOS says) held
// in the data layer's photo cache, asked for through the real data layer,
// the data proxy and the thumbnail cache by a stand-in photo page: its first
// screen of 30 tiles visible, then every photo. In the same run a plain loop
// decodes the same bytes on one thread with QImageReader, scaled to cover
// 130 and cropped alike. Once with thumbnails as the import makes them
// (200 x 150) and once at 800 x 600. Prints the time to the first screen,
// the whole pass, the peak memory added during the pass and, from warm
// passes and loops timed in alternating pairs, the ratio of the pass's time
// to the loop's (goal: at most 0.25, the pass 4x the loop).
//
// Where a pass's time goes, per stage, as the CPU each thread used over the
// pass: the cache reads (the data layer's DB thread), the hand-over (the
// data layer's Worker and network threads, the UI thread's share), the
// decoding (the ThumbCache threads, and Qt's pool threads where its raster
// engine splits a crop's painting among them) and the delivery (the UI
// thread). A
// stage that runs on one thread and is busy most of the pass is what bounds
// it; the bound it sets on the ratio is printed beside it. Then the CPU of
// every thread per photo against the loop's, and the shortest pass that
// much work allows on the machine's cores.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QImageReader>

#include "base/at_exit.h"
#include "base/waitable_event.h"
#include "bench/common/bench_report.h"
#include "brindle/data/bitmap_transforms.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "core/cache/cache_manager.h"
#include "core/image/image_codec.h"
#include "core/runtime/brindle_thread.h"
#include "tests/gui_common/live_data_layer_test.h"

namespace {

using Clock = std::chrono::steady_clock;

const int64 kUser = 42;
const int kScreen = 30;
const int kVariants = 64;
// The name Qt gives the threads of a QThreadPool.
const char kQtPoolThread[] = "Thread (pooled)";
// The pass at most this share of the loop's time.
const double kGoalRatio = 0.25;

int PhotoCount() {
  const char* text = std::getenv("BRINDLE_BENCH_PHOTOS");
  int count = text ? std::atoi(text) : 10000;
  return count > 0 ? count : 10000;
}

double Millis(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

// Starts a new peak: VmHWM falls back to the present VmRSS.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A photograph-like picture: shading with fine texture, so that the JPEG
// carries detail to decode (a plain gradient compresses to almost nothing).
QImage Picture(int width, int height, int variant) {
  QImage image(width, height, QImage::Format_RGB32);
  uint32 seed = 2463534242u + static_cast<uint32>(variant) * 7919u;
  for (int y = 0; y < height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      int noise = static_cast<int>(seed & 15) - 8;
      int r = (x * 255 / width + variant * 3 + noise) & 255;
      int g = (y * 255 / height + noise) & 255;
      int b = ((x + y) * 128 / (width + height) + variant * 5 + noise / 2) & 255;
      row[x] = qRgb(r, g, b);
    }
  }
  return image;
}

// The stand-in photo page: counts the thumbnails that arrive and keeps none.
class Page : public ThumbCacheObserver {
 public:
  void Reset(const std::vector<UniqueID>& screen) {
    screen_.clear();
    screen_.insert(screen.begin(), screen.end());
    arrived_.clear();
    screen_arrived = 0;
  }
  void OnAlbumThumbnailReady(const UniqueID&) override {}
  void OnPhotoThumbnailReady(const UniqueID&, const UniqueID& photo, const QImage&) override {
    if (!arrived_.insert(photo).second) return;
    if (screen_.count(photo)) ++screen_arrived;
  }
  void OnPhotoThumbnailRotated(const UniqueID&, const QImage&, int32) override {}

  size_t arrived() const { return arrived_.size(); }
  int screen_arrived = 0;

 private:
  std::set<UniqueID> screen_;
  std::set<UniqueID> arrived_;
};

struct PassFigures {
  double first_screen_ms = 0;
  double whole_ms = 0;
  long peak_extra_kb = 0;
  bool complete = false;
  // CPU seconds each thread used over the whole pass.
  std::map<int, bench_report::ThreadCpu> threads_before, threads_after;
};

class ThumbnailBench : public gui_test::LiveDataLayerTest {
 public:
  void TestBody() override {}
  void Start() { SetUp(); }
  void Stop() { TearDown(); }

  bool Prepare(int count) {
    album_ = Id(1);
    AddUser("bench@x.cn", "bench", kUser, "bench");
    Protobuf::Collection album;
    album.set_id(album_.ToBytes());
    album.set_name("bench");
    album.set_type(Protobuf::NONE);
    album.set_create_time(100);
    album.set_last_modify(100);
    world_.PutAlbum(kUser, album);
    for (int i = 0; i < count; ++i) {
      Protobuf::Photo record;
      record.set_id(Id(1000 + i).ToBytes());
      record.set_name("IMG_" + std::to_string(i) + ".JPG");
      record.set_lastmodify(10 + i);
      record.set_width(4000);
      record.set_height(3000);
      record.set_orientation(1);
      record.set_collectionid(album.id());
      world_.PutPhoto(kUser, record, {album.id()});
      photos_.push_back(Id(1000 + i));
    }
    StartService();
    manager()->InitModules();
    if (!manager()->GetDataProxy()->data_layer_started()) return false;
    if (LogIn(L"bench@x.cn", L"mail", L"bench") != Brindle::AccountManager::LOGIN_STATUS_OK)
      return false;
    root()->data_layer()->AddObserver(&syncs_);
    manager()->GetDataProxy()->StartSync();
    bool synced = RunUntil([this] { return syncs_.done; }, std::chrono::minutes(5));
    root()->data_layer()->RemoveObserver(&syncs_);
    return synced;
  }

  // Puts thumbnails of |width| x |height| into the photo cache for every
  // photo and waits until they are written. Returns the bytes, by variant.
  std::vector<std::string> FillCache(int width, int height) {
    std::vector<std::string> variants;
    std::vector<scoped_refptr<base::RefCountedString> > shared;
    for (int v = 0; v < kVariants; ++v) {
      std::string jpeg;
      image_codec::EncodeJpeg(Picture(width, height, v), 85, &jpeg);
      variants.push_back(jpeg);
      shared.push_back(new base::RefCountedString(jpeg));
    }
    for (size_t i = 0; i < photos_.size(); ++i)
      cache::CacheManager::GetInstance()->SetPhotoThumbnail(photos_[i], shared[i % kVariants]);
    // The last writes commit a few seconds after they were queued.
    for (int tries = 0; tries < 300; ++tries) {
      bool empty = false;
      base::WaitableEvent done(true, false);
      BrindleThread::PostTask(
          BrindleThread::DB, FROM_HERE, base::OnceClosure([&] {
            empty = cache::CacheManager::GetInstance()->pending_thumbnails().empty();
            done.Signal();
          }));
      done.Wait();
      if (empty) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return variants;
  }

  // One pass of the stand-in page over a cache emptied first.
  PassFigures Pass() {
    PassFigures figures;
    ThumbCache* thumbnails = manager()->GetThumbCache();
    thumbnails->Clear();
    thumbnails->AddObserver(&page_);
    std::vector<UniqueID> screen(photos_.begin(),
                                 photos_.begin() + std::min<size_t>(kScreen, photos_.size()));
    std::vector<UniqueID> around(photos_.begin() + screen.size(),
                                 photos_.begin() + std::min<size_t>(2 * kScreen, photos_.size()));
    page_.Reset(screen);
    RunPending();
    // What the last pass freed goes back to the system, so that the peak
    // counts this pass's memory.
    malloc_trim(0);
    ResetPeak();
    const long rss_before = StatusKb("VmRSS");
    figures.threads_before = bench_report::ThreadsCpu();
    const Clock::time_point start = Clock::now();

    thumbnails->SetVisiblePhotos(album_, screen, around);
    const int wanted = static_cast<int>(screen.size());
    if (!RunUntil([&] { return page_.screen_arrived == wanted; }, std::chrono::minutes(5)))
      return figures;
    figures.first_screen_ms = Millis(start);

    for (size_t i = 0; i < photos_.size(); ++i)
      thumbnails->GetPhotoThumbnail(album_, photos_[i], i >= static_cast<size_t>(2 * kScreen));
    if (!RunUntil([&] { return page_.arrived() == photos_.size(); }, std::chrono::minutes(10)))
      return figures;
    figures.whole_ms = Millis(start);
    figures.threads_after = bench_report::ThreadsCpu();
    figures.peak_extra_kb = StatusKb("VmHWM") - rss_before;
    figures.complete = true;
    thumbnails->RemoveObserver(&page_);
    return figures;
  }

  size_t photo_count() const { return photos_.size(); }

 private:
  class SyncWaiter : public Brindle::DataEventObserver {
   public:
    void OnSyncCompleted() override { done = true; }
    void OnSyncError() override { done = true; }
    bool done = false;
  };

  GuiDataManager* manager() { return root()->modules(); }

  UniqueID album_;
  std::vector<UniqueID> photos_;
  SyncWaiter syncs_;
  Page page_;
};

// The same thumbnails by QImageReader on this thread: scaled while reading
// so that the short side covers 130, then cropped to 130 x 130. Returns
// milliseconds, or < 0 when a picture did not read.
double ReaderLoop(const std::vector<std::string>& variants, size_t count) {
  const int side = 130;
  uint64 checksum = 0;
  const Clock::time_point start = Clock::now();
  for (size_t i = 0; i < count; ++i) {
    const std::string& bytes = variants[i % variants.size()];
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    const int short_side = std::min(size.width(), size.height());
    if (short_side > side) {
      reader.setScaledSize(
          QSize(static_cast<int>(std::ceil(size.width() * double(side) / short_side)),
                static_cast<int>(std::ceil(size.height() * double(side) / short_side))));
    }
    QImage image = reader.read();
    if (image.isNull()) return -1;
    QImage thumbnail = CropToFitBitmap(image, side, side);
    checksum += thumbnail.pixel(side / 2, side / 2);
  }
  const double ms = Millis(start);
  std::fprintf(stderr, "(reader checksum %llx)\n", static_cast<unsigned long long>(checksum));
  return ms;
}

int Pairs() {
  const char* text = std::getenv("BRINDLE_BENCH_PAIRS");
  const int pairs = text ? std::atoi(text) : 3;
  return pairs > 0 ? pairs : 3;
}

// Where a pass's time went: each stage's threads, their CPU over the pass
// as a share of its wall time, and the bound a one-thread stage sets on the
// ratio to |reader_ms|.
void PrintStages(const PassFigures& pass, double reader_ms, size_t photo_count) {
  const double wall = pass.whole_ms / 1e3;
  auto used = [&](const std::string& name) {
    return bench_report::ThreadCpuUsed(pass.threads_before, pass.threads_after, name);
  };
  auto sum = [](const std::vector<double>& values) {
    double total = 0;
    for (double v : values) total += v;
    return total;
  };
  // The UI thread is the process's main thread: its name is the program's.
  std::vector<double> ui;
  auto main_before = pass.threads_before.find(getpid());
  auto main_after = pass.threads_after.find(getpid());
  if (main_before != pass.threads_before.end() && main_after != pass.threads_after.end())
    ui.push_back(main_after->second.seconds - main_before->second.seconds);
  struct Stage {
    const char* what;
    std::vector<double> cpu;
  } stages[] = {
      {"cache reads (DB thread)", used("DB")},
      {"hand-over (Worker thread)", used("Worker")},
      {"hand-over (network thread)", used("IOThread")},
      {"decoding (ThumbCache threads)", used("ThumbCache")},
      // Qt's raster engine hands the rows of a large enough smoothly
      // scaled draw (the crop of a thumbnail) to Qt's global thread pool.
      {"crop painting (Qt's pool threads)", used(kQtPoolThread)},
      {"hand-over and delivery (UI thread)", ui},
  };
  double bound_cpu = 0;
  const char* bound = nullptr;
  std::printf("  where the warm pass's %.0f ms went (CPU busy of each thread over the pass):\n",
              pass.whole_ms);
  const double photos = static_cast<double>(photo_count);
  for (const Stage& stage : stages) {
    std::printf("    %-36s %5.0f ms CPU, %5.1f us per photo; busy %s\n", stage.what,
                sum(stage.cpu) * 1e3, sum(stage.cpu) * 1e6 / photos,
                bench_report::BusyShares(stage.cpu, wall).c_str());
    // A stage on one thread cannot go faster than its CPU time.
    if (stage.cpu.size() == 1 && stage.cpu[0] > bound_cpu) {
      bound_cpu = stage.cpu[0];
      bound = stage.what;
    }
  }
  const std::vector<double> decoders = used("ThumbCache");
  if (!decoders.empty()) {
    const double per_decoder = sum(decoders) / decoders.size();
    std::printf("    decoding alone on %zu threads would take %.0f ms (ratio %.2f)\n",
                decoders.size(), per_decoder * 1e3, per_decoder * 1e3 / reader_ms);
    if (per_decoder * 1e3 / reader_ms > kGoalRatio) {
      std::printf(
          "    BOUND ABOVE THE GOAL: decoding takes %.1f us of CPU per photo on %zu "
          "threads: the ratio cannot go below %.2f (goal %.2f)\n",
          sum(decoders) * 1e6 / photos, decoders.size(), per_decoder * 1e3 / reader_ms, kGoalRatio);
    }
  }
  if (bound) {
    const double best = bound_cpu * 1e3 / reader_ms;
    std::printf(
        "    the busiest one-thread stage, %s, holds the pass to at least %.0f ms "
        "(ratio at best %.2f)\n",
        bound, bound_cpu * 1e3, best);
    if (best > kGoalRatio) {
      std::printf(
          "    BOUND ABOVE THE GOAL: %s takes %.1f us of CPU per photo on one thread, "
          "against the loop's %.1f us: the ratio cannot go below %.2f (goal %.2f)\n",
          bound, bound_cpu * 1e6 / photos, reader_ms * 1e3 / photos, best, kGoalRatio);
    }
  }
  // The work itself: every thread's CPU over the pass against the loop's,
  // per photo, and the shortest pass that work allows on this machine's
  // cores (with other processes' load, fewer are free).
  double all_cpu = 0;
  // The threads of no stage above, by name (numbers dropped).
  std::map<std::string, double> others;
  for (const auto& [tid, thread] : pass.threads_after) {
    auto earlier = pass.threads_before.find(tid);
    const double seconds =
        thread.seconds - (earlier == pass.threads_before.end() ? 0 : earlier->second.seconds);
    all_cpu += seconds;
    std::string name = thread.name.substr(0, thread.name.find_last_not_of("0123456789") + 1);
    if (tid != getpid() && name != "DB" && name != "Worker" && name != "IOThread" &&
        name != "ThumbCache" && name != kQtPoolThread)
      others[name] += seconds;
  }
  for (const auto& [name, seconds] : others) {
    if (seconds * 1e3 >= 10)
      std::printf("    other thread %-27s %5.0f ms CPU, %5.1f us per photo\n", name.c_str(),
                  seconds * 1e3, seconds * 1e6 / photos);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf(
      "    all threads: %.0f ms CPU, %.0f us per photo (decoding %.0f us) against the "
      "loop's %.0f us; %.1f cores busy on average\n",
      all_cpu * 1e3, all_cpu * 1e6 / photos, sum(decoders) * 1e6 / photos, reader_ms * 1e3 / photos,
      wall > 0 ? all_cpu / wall : 0);
  std::printf("    on all %u cores that work takes at least %.0f ms (ratio at best %.2f)\n", cores,
              all_cpu * 1e3 / cores, all_cpu * 1e3 / cores / reader_ms);
}

bool RunSize(ThumbnailBench* bench, int width, int height) {
  std::printf("\n%d photos, thumbnails %d x %d in the photo cache; load average: %s\n",
              static_cast<int>(bench->photo_count()), width, height,
              bench_report::LoadAverage().c_str());
  std::vector<std::string> variants = bench->FillCache(width, height);
  size_t total = 0;
  for (const std::string& v : variants) total += v.size();
  std::printf("  average JPEG: %zu bytes\n", total / variants.size());

  const PassFigures first = bench->Pass();
  if (!first.complete) {
    std::printf("  the pass did not complete\n");
    return false;
  }
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  bench_report::PairedRatio ratio(
      "thumbnail pass of " + std::to_string(bench->photo_count()) + " at " + size,
      "QImageReader loop, one thread", kGoalRatio);
  PassFigures warm;
  double reader_ms = 0;
  for (int pair = 0; pair < Pairs(); ++pair) {
    double loop_ms = -1;
    if (pair % 2 == 1) loop_ms = ReaderLoop(variants, bench->photo_count());
    warm = bench->Pass();
    if (pair % 2 == 0) loop_ms = ReaderLoop(variants, bench->photo_count());
    if (!warm.complete || loop_ms < 0) {
      std::printf("  %s\n", warm.complete ? "QImageReader could not read the pictures"
                                          : "the pass did not complete");
      return false;
    }
    reader_ms = loop_ms;
    std::printf(
        "  pair %d: warm pass: first screen %6.1f ms, whole pass %8.1f ms, peak +%ld kB; "
        "QImageReader loop %8.1f ms\n",
        pair, warm.first_screen_ms, warm.whole_ms, warm.peak_extra_kb, loop_ms);
    ratio.Add(warm.whole_ms / 1e3, loop_ms / 1e3);
  }
  const long table_kb = (550L * 130 * 130 * 4) / 1024;
  std::printf(
      "  first pass:  first screen %8.1f ms, whole pass %8.1f ms, peak +%ld kB "
      "[goals: first screen < 100 ms, peak within the photo table's %ld kB plus the "
      "work in flight]\n",
      first.first_screen_ms, first.whole_ms, first.peak_extra_kb, table_kb);
  PrintStages(warm, reader_ms, bench->photo_count());
  bench_report::PrintFigure("thumbnail first screen at " + size, first.first_screen_ms, "ms", 100);
  ratio.Print();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  std::printf("thumbnail threads: %d of %u cores; load average: %s\n",
              ThumbThreadPool::DefaultThumbnailThreads(), std::thread::hardware_concurrency(),
              bench_report::LoadAverage().c_str());
  ThumbnailBench bench;
  bench.Start();
  bool ok = bench.Prepare(PhotoCount());
  if (!ok) std::printf("the data layer did not start, log in or synchronise\n");
  ok = ok && RunSize(&bench, 200, 150) && RunSize(&bench, 800, 600);
  bench.Stop();
  return ok ? 0 : 1;
}
