/*
 * Holds one process-wide cache pointer that a test sets and later lookups return.
 */
#include "core/transfer/import_cache.h"

#include <atomic>

namespace Brindle {

namespace {
// Not owned: replacing it deletes nothing, so the installer manages its lifetime.
std::atomic<ImportCache*> g_testing_cache{nullptr};
}  // namespace

// static
void ImportCache::SetForTesting(ImportCache* cache) { g_testing_cache.store(cache); }

// static
ImportCache* ImportCache::InstalledForTesting() { return g_testing_cache.load(); }

}  // namespace Brindle
