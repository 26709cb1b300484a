#ifndef CORE_SYNC_SYNC_PARTS_H_
#define CORE_SYNC_SYNC_PARTS_H_

#include <functional>

class WSWrapper;
namespace cache {
class CacheManager;
}

namespace Brindle {

class EventNotification;
class PhotoImporter;
class PhotoProvider;

// The parts the sync manager and its runs use, handed in by whoever makes
// the manager (the composition, or a test) and passed on to each run it
// makes. Nothing in this folder looks them up.
//
// The cache, the provider and the import queue belong to the signed-in user
// and may be made after the manager (and made anew for the next user), so
// they are getters, asked at each use on the Worker thread; the transport
// and the hub live for the process.
struct SyncParts {
  // The signed-in user's photo cache, which the runs fill. A run needs one.
  std::function<cache::CacheManager*()> cache;
  // The provider whose unanswered edits lie over what the GUI is told;
  // unset or null: none are pending.
  std::function<PhotoProvider*()> provider;
  // The import queue, which knows the photos still waiting for upload;
  // unset or null: none wait.
  std::function<PhotoImporter*()> importer;
  // The request builders of the service.
  WSWrapper* transport = nullptr;
  // The event hub the GUI hears through (notices are posted to the UI
  // thread); null: nobody is told.
  EventNotification* hub = nullptr;

  cache::CacheManager* Cache() const { return cache ? cache() : nullptr; }
  PhotoProvider* Provider() const { return provider ? provider() : nullptr; }
  PhotoImporter* Importer() const { return importer ? importer() : nullptr; }
};

}  // namespace Brindle

#endif  // CORE_SYNC_SYNC_PARTS_H_
