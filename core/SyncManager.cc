#include "core/SyncManager.h"

#include "core/ManagerRegistry.h"

namespace Brindle {

SyncManager::SyncManager() {}

SyncManager::~SyncManager() {}

// static
SyncManager* SyncManager::GetInstance() {
  return ManagerRegistry::GetInstance()->GetSyncManager();
}

void SyncManager::Final() {
  // Nothing runs yet, so there is nothing to stop.
}

}  // namespace Brindle
