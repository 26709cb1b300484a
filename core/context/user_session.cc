#include "core/context/user_session.h"

#include "core/account/account_manager.h"
#include "core/account/profile_manager.h"
#include "core/cache/cache_manager.h"
#include "core/library/photo_provider.h"
#include "core/sync/sync_manager.h"
#include "core/sync/sync_parts.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"

namespace Brindle {

UserSession::UserSession(const Parts& parts) : parts_(parts) { MakeMissing(); }

// The members end in the reverse order of their declaration: profile,
// account, sync, provider, exporter, importer, cache.
UserSession::~UserSession() {}

void UserSession::MakeMissing() {
  if (!importer_.get()) importer_.Take(new PhotoImporter(parts_.transfer));
  if (!exporter_.get()) exporter_.Take(new PhotoExporter(parts_.transfer));
  if (!sync_.get()) sync_.Take(new SyncManager(SyncPartsOf()));
  if (!account_.get())
    account_.Take(new AccountManager(parts_.places, parts_.transport, parts_.keyring));
  if (!profile_.get()) profile_.Take(new ProfileManager(parts_.transport));
}

// The signed-in user's cache, provider and import queue are read at each use:
// they are made at sign-in, and anew for the next user.
SyncParts UserSession::SyncPartsOf() {
  SyncParts parts;
  parts.cache = [this]() { return cache_.get(); };
  parts.provider = [this]() { return provider_.get(); };
  parts.importer = [this]() { return importer_.get(); };
  parts.transport = parts_.transport;
  parts.hub = parts_.hub;
  return parts;
}

void UserSession::OpenCache(const FilePath& user_folder, const FilePath& cache_folder,
                            const FilePath& spare_folder, int64 user_id) {
  // A second sign-in in one session keeps the cache it has.
  if (cache_.get()) return;
  // What the user is told goes to the hub.
  cache::CacheManager* cache =
      new cache::CacheManager(user_folder, cache_folder, spare_folder, user_id);
  cache->SetNoticeSink(cache::CacheManager::NoticesTo(parts_.hub));
  cache_.Take(cache);
  PhotoProvider::Parts parts;
  parts.cache = cache_.get();
  parts.transport = parts_.transport;
  parts.hub = parts_.hub;
  parts.importer = importer_.get();
  parts.exporter = exporter_.get();
  // A provider kept over the last cache's end was built over that cache:
  // this one is built over the new one.
  provider_.Reset();
  provider_.Take(new PhotoProvider(parts));
}

void UserSession::EndTransfersAndCache() {
  importer_.Reset();
  exporter_.Reset();
  sync_.Reset();
  cache_.Reset();
}

}  // namespace Brindle
