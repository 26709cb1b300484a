#include "brindle/shell/heap_warmup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// About what thread 0 writes fresh before the login view is painted, in
// blocks under the allocator's default size for mapping a block on its own
// (128 KiB).
constexpr size_t kBlocks = 64;
constexpr size_t kBlockBytes = 120 * 1024;

}  // namespace

HeapWarmup::HeapWarmup(Begin begin)
    : step_(begin == Begin::kAtOnce ? Step::kWriting : Step::kHeld) {
  blocks_.reserve(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) {
    if (void* block = std::malloc(kBlockBytes)) blocks_.push_back(block);
  }
  // Taken last, from the heap's top: it lies above the blocks.
  held_above_ = std::malloc(kBlockBytes);
  thread_ = std::thread([this] { Run(); });
}

HeapWarmup::~HeapWarmup() {
  Finish();
  std::free(held_above_);
}

void HeapWarmup::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  if (step_ != Step::kHeld) return;
  step_ = Step::kWriting;
  changed_.notify_all();
}

void HeapWarmup::Finish() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (step_ == Step::kHeld) step_ = Step::kFinishing;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  blocks_.clear();
}

void HeapWarmup::Run() {
  pthread_setname_np(pthread_self(), "HeapWarmup");
  bool write;
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return step_ != Step::kHeld; });
    write = step_ == Step::kWriting;
  }
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (void* block : blocks_) {
    if (write) {
      auto* bytes = static_cast<volatile char*>(block);
      for (size_t at = 0; at < kBlockBytes; at += page) bytes[at] = 0;
    }
    std::free(block);
  }
}
