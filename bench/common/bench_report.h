// What every benchmark prints beside its figures, and how a figure taken in
// pairs against a reference is summed up: the machine's load average, each
// pair's ratio (ours / reference, taken inside one pair so that a machine
// whose speed drifts still compares like with like) and their median.
//
//   bench_report::PairedRatio ratio("HTTPS download", "client / libcurl", 1.1);
//   for (int pair = 0; pair < 5; ++pair) ratio.Add(ours_seconds, reference_seconds);
//   ratio.Print();   // one "figure:" line: medians, the ratio's median and range, goal
//
// Lines starting with "figure:" are what bench/run_all.sh gathers into its
// table, so each such line carries its reference, ratio, goal and the load.

#ifndef BENCH_COMMON_BENCH_REPORT_H_
#define BENCH_COMMON_BENCH_REPORT_H_

#include <dirent.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench_report {

// "1.23 1.10 0.98": the 1, 5 and 15 minute load averages.
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// SHA-256 of |size| bytes at |data| (32 raw bytes).
inline std::string Sha256(const void* data, size_t size) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int value_size = 0;
  EVP_Digest(data, size, value, &value_size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(value), value_size);
}
inline std::string Sha256(const std::string& bytes) { return Sha256(bytes.data(), bytes.size()); }

// An incremental SHA-256.
class Digest {
 public:
  Digest() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_sha256(), nullptr); }
  ~Digest() { EVP_MD_CTX_free(context_); }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  void Update(const void* data, size_t size) { EVP_DigestUpdate(context_, data, size); }
  std::string Finish() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int value_size = 0;
    EVP_DigestFinal_ex(context_, value, &value_size);
    EVP_DigestInit_ex(context_, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(value), value_size);
  }

 private:
  EVP_MD_CTX* context_;
};

// Each thread of the process by id: its name and the CPU seconds it has
// used (the kernel's accounting, in clock ticks).
struct ThreadCpu {
  std::string name;
  double seconds = 0;
};
inline std::map<int, ThreadCpu> ThreadsCpu() {
  std::map<int, ThreadCpu> threads;
  const long ticks = sysconf(_SC_CLK_TCK);
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return threads;
  while (dirent* entry = readdir(tasks)) {
    const int tid = std::atoi(entry->d_name);
    if (tid <= 0) continue;
    const std::string dir = std::string("/proc/self/task/") + entry->d_name;
    ThreadCpu thread;
    std::getline(std::ifstream(dir + "/comm"), thread.name);
    std::string stat;
    std::getline(std::ifstream(dir + "/stat"), stat);
    // Fields after the parenthesised name: state is the 3rd, utime the
    // 14th and stime the 15th.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size()) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::atof(field.c_str());
      if (i == 15) stime = std::atof(field.c_str());
    }
    thread.seconds = (utime + stime) / ticks;
    threads[tid] = thread;
  }
  closedir(tasks);
  return threads;
}

// The CPU seconds each thread named |prefix|, or |prefix| and a number
// ("Import0", "Import1"...), used between |before| and |after| (two
// ThreadsCpu() snapshots); threads that used none are left out.
inline std::vector<double> ThreadCpuUsed(const std::map<int, ThreadCpu>& before,
                                         const std::map<int, ThreadCpu>& after,
                                         const std::string& prefix) {
  std::vector<double> used;
  for (const auto& [tid, thread] : after) {
    if (thread.name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = thread.name.substr(prefix.size());
    if (rest.find_first_not_of("0123456789") != std::string::npos) continue;
    auto earlier = before.find(tid);
    const double seconds = thread.seconds - (earlier == before.end() ? 0 : earlier->second.seconds);
    if (seconds > 0) used.push_back(seconds);
  }
  return used;
}

// "93% 90% 88%": each of |used| CPU seconds as a share of |wall| seconds.
inline std::string BusyShares(const std::vector<double>& used, double wall) {
  std::string text;
  char figure[32];
  for (double seconds : used) {
    std::snprintf(figure, sizeof(figure), "%s%.0f%%", text.empty() ? "" : " ",
                  wall > 0 ? 100 * seconds / wall : 0);
    text += figure;
  }
  return text.empty() ? "none" : text;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Ours against a reference, one pair at a time. A lower time is better: the
// goal is met when the median ratio is at most |goal|.
class PairedRatio {
 public:
  PairedRatio(std::string what, std::string reference, double goal)
      : what_(std::move(what)), reference_(std::move(reference)), goal_(goal) {}

  void Add(double ours, double reference) {
    ours_.push_back(ours);
    references_.push_back(reference);
    ratios_.push_back(reference > 0 ? ours / reference : 0);
  }
  size_t pairs() const { return ratios_.size(); }
  double ratio() const { return Median(ratios_); }
  double ours() const { return Median(ours_); }
  double reference() const { return Median(references_); }

  // One "figure:" line; |unit_scale| and |unit| turn seconds into what is
  // printed (1e3, "ms").
  void Print(double unit_scale = 1e3, const char* unit = "ms") const {
    if (ratios_.empty()) {
      std::printf("figure: %s | no pair counted | %s | goal <= %.2fx | load %s\n", what_.c_str(),
                  reference_.c_str(), goal_, LoadAverage().c_str());
      return;
    }
    const auto range = std::minmax_element(ratios_.begin(), ratios_.end());
    std::printf(
        "figure: %s | %.1f %s | %s %.1f %s | ratio %.2fx (%.2f-%.2f, %zu pairs) | "
        "goal <= %.2fx %s | load %s\n",
        what_.c_str(), ours() * unit_scale, unit, reference_.c_str(), reference() * unit_scale,
        unit, ratio(), *range.first, *range.second, ratios_.size(), goal_,
        ratio() <= goal_ ? "met" : "MISSED", LoadAverage().c_str());
  }

 private:
  std::string what_;
  std::string reference_;
  double goal_;
  std::vector<double> ours_;
  std::vector<double> references_;
  std::vector<double> ratios_;
};

// A figure with a plain goal (no reference in the same run): "under |goal|".
inline void PrintFigure(const std::string& what, double value, const char* unit, double goal,
                        const std::string& detail = std::string()) {
  std::printf("figure: %s | %.1f %s%s | goal < %.0f %s %s | load %s\n", what.c_str(), value, unit,
              detail.empty() ? "" : (" (" + detail + ")").c_str(), goal, unit,
              value < goal ? "met" : "MISSED", LoadAverage().c_str());
}

}  // namespace bench_report

#endif  // BENCH_COMMON_BENCH_REPORT_H_
