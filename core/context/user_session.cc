#include "core/context/user_session.h"

#include "core/account/account_manager.h"
#include "core/account/profile_manager.h"
#include "core/cache/cache_manager.h"
#include "core/library/photo_provider.h"
#include "core/sync/sync_manager.h"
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
  if (!sync_.get()) sync_.Take(new SyncManager);
  if (!account_.get()) account_.Take(new AccountManager);
  if (!profile_.get()) profile_.Take(new ProfileManager);
}

void UserSession::OpenCache(const FilePath& user_folder, const FilePath& cache_folder,
                            const FilePath& spare_folder) {
  // A second sign-in in one session keeps the cache it has.
  if (cache_.get()) return;
  cache_.Take(new cache::CacheManager(user_folder, cache_folder, spare_folder));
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
