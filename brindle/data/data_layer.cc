#include "brindle/data/data_layer.h"

#include <atomic>

#include "brindle/data/real_data_layer.h"

namespace {

std::atomic<DataLayer*> g_installed{nullptr};

}  // namespace

// static
DataLayer* DataLayer::Current() {
  DataLayer* layer = g_installed.load(std::memory_order_acquire);
  return layer ? layer : RealDataLayer::GetInstance();
}

// static
DataLayer* DataLayer::Install(DataLayer* layer) {
  return g_installed.exchange(layer, std::memory_order_acq_rel);
}
