// Time to make the thumbnail and the display copy of a generated
// 24-megapixel JPEG (6000 x 4000), beside vipsthumbnail making the same two
// sizes (a 200 x 130 box and a 1366 long side) from the same file. Prints the
// ratio of the two; below 1.0 means faster than vipsthumbnail.
//
// Also prints the memory one production adds at its peak, beside the size of
// one whole decode at the DCT scale the production chooses (the production
// itself streams rows and never holds such a bitmap).

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/ref_counted.h"
#include "benchmark/benchmark.h"
#include "core/ImageCodec.h"
#include "core/ImageCopies.h"
#include "core/UploadData.h"

namespace {

const int kWidth = 6000;
const int kHeight = 4000;

// A gradient with noise, so that the entropy decoding has work to do as with
// a photograph.
std::string MakePhotoLikeJpeg() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint32_t noise = (seed >> 24) & 0x1F;
      uint32_t r = (x * 200 / kWidth + noise) & 0xFF;
      uint32_t g = (y * 200 / kHeight + noise) & 0xFF;
      uint32_t b = ((x + y) * 100 / (kWidth + kHeight) + noise) & 0xFF;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  std::string out;
  image_codec::EncodeJpeg(image, 92, &out);
  return out;
}

struct Fixture {
  Fixture() {
    jpeg = MakePhotoLikeJpeg();
    char name[] = "/tmp/image_bench_XXXXXX";
    dir = mkdtemp(name) ? name : "/tmp";
    path = dir + "/source.jpg";
    file_util::WriteFile(FilePath(path), jpeg.data(), static_cast<int>(jpeg.size()));
  }
  ~Fixture() { file_util::Delete(FilePath(dir), true); }
  std::string jpeg;
  std::string dir;
  std::string path;
};

Fixture& GetFixture() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

void BM_ThumbnailAndDisplay(benchmark::State& state) {
  Fixture& f = GetFixture();
  scoped_refptr<base::RefCountedString> original = new base::RefCountedString(f.jpeg);
  int64_t decoded_bytes = 0;
  for (auto _ : state) {
    scoped_refptr<UploadData> data = new UploadData;
    data->m_original = original;
    CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
    if (!data->m_thumbnail || !data->m_display) state.SkipWithError("no copies");
    benchmark::DoNotOptimize(data->m_display->size());
  }
  // One whole decode at the chosen scale, for comparison with the peak.
  ImageCopySizes sizes;
  DecodedImage image;
  auto hint = [&](int32 w, int32 h, int32* nw, int32* nh) {
    int32 tw, th, dw, dh;
    GetShortSideSize(w, h, sizes.thumbnail_min, &tw, &th);
    GetLongSideSize(w, h, sizes.display_size, &dw, &dh);
    *nw = std::max(tw, dw);
    *nh = std::max(th, dh);
  };
  DecodeImage(original->front(), original->size(), &image, hint);
  decoded_bytes = static_cast<int64_t>(image.bitmap.sizeInBytes());
  state.counters["scaled_w"] = image.bitmap.width();
  state.counters["scaled_h"] = image.bitmap.height();
  state.counters["scaled_decode_MB"] = decoded_bytes / 1048576.0;
}
BENCHMARK(BM_ThumbnailAndDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Vipsthumbnail(benchmark::State& state) {
  Fixture& f = GetFixture();
  const std::string thumb = "vipsthumbnail '" + f.path + "' -s 200x130 --smartcrop centre -o '" +
                            f.dir + "/vips_thumb.jpg[Q=85]'";
  const std::string display =
      "vipsthumbnail '" + f.path + "' -s 1366x1366 -o '" + f.dir + "/vips_display.jpg[Q=85]'";
  for (auto _ : state) {
    if (system(thumb.c_str()) != 0 || system(display.c_str()) != 0) {
      state.SkipWithError("vipsthumbnail failed");
      break;
    }
  }
}
BENCHMARK(BM_Vipsthumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The memory one production adds at its peak, measured in a child process
// so that nothing else of the run counts: the high-water mark of the
// resident set minus the resident set before the production started.
double PeakExtraMegabytes() {
  Fixture& f = GetFixture();
  scoped_refptr<base::RefCountedString> original = new base::RefCountedString(f.jpeg);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm) {
      if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
      fclose(statm);
    }
    const double before = static_cast<double>(resident) * sysconf(_SC_PAGESIZE);
    {
      scoped_refptr<UploadData> data = new UploadData;
      data->m_original = original;
      CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    double extra = (static_cast<double>(usage.ru_maxrss) * 1024 - before) / 1048576.0;
    if (write(fds[1], &extra, sizeof(extra)) != sizeof(extra)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double extra = -1;
  if (pid < 0 || read(fds[0], &extra, sizeof(extra)) != sizeof(extra)) extra = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return extra;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (system("command -v vipsthumbnail >/dev/null 2>&1") != 0) {
    fprintf(stderr, "vipsthumbnail is not installed (Debian libvips-tools)\n");
  }
  const double peak = PeakExtraMegabytes();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.times_.find("BM_ThumbnailAndDisplay/min_time:2.000/real_time");
  auto vips = reporter.times_.find("BM_Vipsthumbnail/min_time:2.000/real_time");
  if (ours != reporter.times_.end() && vips != reporter.times_.end() && vips->second > 0) {
    printf("thumbnail + display copy of a %d x %d JPEG: %.1f ms, vipsthumbnail: %.1f ms, "
           "ratio %.2fx\n",
           kWidth, kHeight, ours->second, vips->second, ours->second / vips->second);
  }
  if (peak >= 0) printf("peak memory added by one production: %.1f MB\n", peak);
  benchmark::Shutdown();
  return 0;
}
