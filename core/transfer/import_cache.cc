#include "core/transfer/import_cache.h"

#include <atomic>

namespace Brindle {

namespace {
std::atomic<ImportCache*> g_testing_cache{nullptr};
}  // namespace

// static
ImportCache* ImportCache::Get() {
  ImportCache* cache = g_testing_cache.load();
  return cache ? cache : GetDefaultImportCache();
}

// static
void ImportCache::SetForTesting(ImportCache* cache) { g_testing_cache.store(cache); }

}  // namespace Brindle
