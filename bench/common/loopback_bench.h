// What the benchmarks against the loopback fake service share: timing, and
// starting the fake with a temporary folder beside it. (The reference
// transfers are bench/common/curl_reference.h.)

#ifndef BENCH_COMMON_LOOPBACK_BENCH_H_
#define BENCH_COMMON_LOOPBACK_BENCH_H_

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "base/file_util.h"
#include "tests/fake_service/fake_service.h"

namespace loopback_bench {

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the transfers off any proxy of the machine: the fake lives on
// loopback.
inline void KeepOffProxies() {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

// A started fake service, or null (said on stderr).
inline fake::FakeService* StartFakeService() {
  fake::FakeService* service = new fake::FakeService;
  if (!service->Start()) {
    std::fprintf(stderr, "the fake service did not start\n");
    return nullptr;
  }
  return service;
}

// A new temporary folder named after |prefix|; null on failure.
inline FilePath* NewTempDir(const char* prefix) {
  FilePath temp;
  FilePath* dir = new FilePath;
  if (!file_util::GetTempDir(&temp) || !file_util::CreateTemporaryDirInDir(temp, prefix, dir))
    return nullptr;
  return dir;
}

}  // namespace loopback_bench

#endif  // BENCH_COMMON_LOOPBACK_BENCH_H_
