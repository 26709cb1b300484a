#ifndef CORE_SYNCMANAGER_H_
#define CORE_SYNCMANAGER_H_

#include "base/basictypes.h"

namespace Brindle {

// Album and event synchronisation with the service.
class SyncManager {
 public:
  SyncManager();
  ~SyncManager();

  static SyncManager* GetInstance();

  // UI thread, at data-layer shut-down: stops a running synchronisation.
  void Final();

 private:
  DISALLOW_COPY_AND_ASSIGN(SyncManager);
};

}  // namespace Brindle

#endif  // CORE_SYNCMANAGER_H_
