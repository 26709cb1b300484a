// Time to make the thumbnail and the display copy of a generated
// 24-megapixel JPEG (6000 x 4000), beside vipsthumbnail making the same two
// sizes (a 200 x 130 box and a 1366 long side) from the same file, timed in
// alternating pairs: vipsthumbnail once as one process per call (two calls a
// photo, each process's start and end counted, nothing subtracted), once as
// one batched call per size over several copies of the file (the time a
// photo). Prints both ratios (ours / vipsthumbnail); below 1.0 means faster
// than vipsthumbnail.
//
// Also prints the memory one production adds at its peak, beside the size of
// one whole decode at the DCT scale the production chooses (the production
// itself streams rows and never holds such a bitmap).

#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include <algorithm>
#include <map>
#include <string>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/ref_counted.h"
#include "bench/common/bench_report.h"
#include "core/image/image_codec.h"
#include "core/image/image_copies.h"
#include "core/transfer/upload_data.h"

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

// One production, in seconds (< 0 when it made no copies).
double Production(const scoped_refptr<base::RefCountedString>& original) {
  const auto start = std::chrono::steady_clock::now();
  scoped_refptr<UploadData> data = new UploadData;
  data->m_original = original;
  CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return data->m_thumbnail && data->m_display ? seconds : -1;
}

// Runs |argv| as a process of its own (no shell) and waits for it; its
// whole life in seconds, < 0 when it failed.
double RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// vipsthumbnail's two sizes of |inputs|, one call per size; the seconds.
double Vipsthumbnail(const std::vector<std::string>& inputs, const std::string& dir) {
  std::vector<std::string> thumb = {"vipsthumbnail"};
  thumb.insert(thumb.end(), inputs.begin(), inputs.end());
  for (const char* arg : {"-s", "200x130", "--smartcrop", "centre"}) thumb.push_back(arg);
  thumb.push_back("-o");
  thumb.push_back(dir + "/%s_thumb.jpg[Q=85]");
  std::vector<std::string> display = {"vipsthumbnail"};
  display.insert(display.end(), inputs.begin(), inputs.end());
  for (const char* arg : {"-s", "1366x1366", "-o"}) display.push_back(arg);
  display.push_back(dir + "/%s_display.jpg[Q=85]");
  const double first = RunProcess(thumb);
  const double second = first < 0 ? -1 : RunProcess(display);
  return second < 0 ? -1 : first + second;
}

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

int Pairs() {
  const char* text = std::getenv("BRINDLE_BENCH_PAIRS");
  const int pairs = text ? std::atoi(text) : 7;
  return pairs > 0 ? pairs : 7;
}

const int kBatch = 8;

}  // namespace

int main(int argc, char** argv) {
  Fixture& f = GetFixture();
  if (system("command -v vipsthumbnail >/dev/null 2>&1") != 0) {
    fprintf(stderr, "vipsthumbnail is not installed (Debian libvips-tools)\n");
    return 1;
  }
  scoped_refptr<base::RefCountedString> original = new base::RefCountedString(f.jpeg);
  // The batch: copies of the same file under names of their own.
  std::vector<std::string> batch;
  for (int i = 0; i < kBatch; ++i) {
    batch.push_back(f.dir + "/copy" + std::to_string(i) + ".jpg");
    file_util::WriteFile(FilePath(batch.back()), f.jpeg.data(), static_cast<int>(f.jpeg.size()));
  }
  const int pairs = Pairs();
  printf("image: a %d x %d JPEG (%.1f MB), %d pairs; load average before: %s\n", kWidth, kHeight,
         f.jpeg.size() / 1048576.0, pairs, bench_report::LoadAverage().c_str());
  // Warm: the file cache, the libraries.
  if (Production(original) < 0 || Vipsthumbnail({f.path}, f.dir) < 0) {
    fprintf(stderr, "a production failed\n");
    return 1;
  }
  bench_report::PairedRatio per_call("thumbnail + display copy of 24 MP",
                                     "vipsthumbnail, a process per call", 1.0);
  bench_report::PairedRatio batched("thumbnail + display copy of 24 MP",
                                    "vipsthumbnail, one batched call a size (per photo)", 1.0);
  for (int pair = 0; pair < pairs; ++pair) {
    double ours, alone, together;
    if (pair % 2 == 0) {
      ours = Production(original);
      alone = Vipsthumbnail({f.path}, f.dir);
      together = Vipsthumbnail(batch, f.dir);
    } else {
      together = Vipsthumbnail(batch, f.dir);
      alone = Vipsthumbnail({f.path}, f.dir);
      ours = Production(original);
    }
    if (ours < 0 || alone < 0 || together < 0) {
      fprintf(stderr, "a production failed\n");
      return 1;
    }
    per_call.Add(ours, alone);
    batched.Add(ours, together / kBatch);
  }
  per_call.Print();
  batched.Print();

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
  const double peak = PeakExtraMegabytes();
  if (peak >= 0) {
    printf(
        "peak memory added by one production: %.1f MB (one whole decode at the scale chosen, "
        "%d x %d: %.1f MB)\n",
        peak, image.bitmap.width(), image.bitmap.height(), image.bitmap.sizeInBytes() / 1048576.0);
  }
  return 0;
}
