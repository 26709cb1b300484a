/*
 * Picks the process-wide data layer: one given to Install hides the program's until null replaces
 * it, and both setters return the previous pointer so that it can be put back.
 */
#include "brindle/data/data_layer.h"

#include <atomic>

#include "base/logging.h"

namespace {

std::atomic<DataLayer*> g_installed{nullptr};
std::atomic<DataLayer*> g_program{nullptr};

}  // namespace

// static
DataLayer* DataLayer::Current() {
  // Acquire pairs with the exchanges below, so a layer set on another thread is seen fully built.
  DataLayer* layer = g_installed.load(std::memory_order_acquire);
  if (!layer) layer = g_program.load(std::memory_order_acquire);
  CHECK(layer) << "No data layer: the shell sets the program's at start-up";
  return layer;
}

// static
DataLayer* DataLayer::Install(DataLayer* layer) {
  return g_installed.exchange(layer, std::memory_order_acq_rel);
}

// static
DataLayer* DataLayer::SetProgramLayer(DataLayer* layer) {
  return g_program.exchange(layer, std::memory_order_acq_rel);
}
