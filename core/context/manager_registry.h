#ifndef CORE_CONTEXT_MANAGER_REGISTRY_H_
#define CORE_CONTEXT_MANAGER_REGISTRY_H_

#include "base/basictypes.h"

class PushMessageManager;
class DailyUpdateManager;
namespace cache {
class CacheManager;
}

namespace Brindle {

class AccountManager;
class EventNotification;
class PhotoImporter;
class PhotoProvider;
class PhotoExporter;
class SyncManager;
class ProfileManager;
class InviteManager;

class DataLayerParts;

// The data layer's managers by getter, answered from their owner
// (core/context/data_layer_owner.h): the event hub, the push, daily-update
// and invitation managers for as long as the owner lives; the per-user ones
// from the signed-in user's session (core/context/user_session.h), null
// outside one or before it made them (the cache and the provider come at
// sign-in). Nothing is made by a getter. Any thread.
class ManagerRegistry {
 public:
  explicit ManagerRegistry(DataLayerParts* owner);
  ~ManagerRegistry();

  // The registry of the data layer's owner; null without one.
  static ManagerRegistry* GetInstance();

  AccountManager* GetAccountManager();
  EventNotification* GetEventNotification();
  PhotoImporter* GetPhotoImporter();
  PhotoProvider* GetPhotoProvider();
  PhotoExporter* GetPhotoExporter();
  SyncManager* GetSyncManager();
  DailyUpdateManager* GetDailyUpdateManager();
  PushMessageManager* GetPushMessageManager();
  cache::CacheManager* GetCacheManager();
  ProfileManager* GetProfileManager();
  InviteManager* GetInviteManager();

  // The same, under the names the shut-down reads them by.
  AccountManager* account_manager() const;
  PhotoImporter* photo_importer() const;
  PhotoProvider* photo_provider() const;
  PhotoExporter* photo_exporter() const;
  SyncManager* sync_manager() const;
  PushMessageManager* push_message_manager() const;
  cache::CacheManager* cache_manager() const;
  ProfileManager* profile_manager() const;

  // Ends the session's import queue, export queue, sync manager and cache
  // manager; unless |keep|, the whole session (also the account manager,
  // photo provider and profile manager). Called on the UI thread once every
  // other data-layer thread has stopped.
  void DestroyManagers(bool keep);

  // Worker thread, at log-in: the export queue gets the unfinished downloads
  // from the cache.
  void RequestDownloadList();

 private:
  DataLayerParts* const m_owner;

  DISALLOW_COPY_AND_ASSIGN(ManagerRegistry);
};

}  // namespace Brindle

#endif  // CORE_CONTEXT_MANAGER_REGISTRY_H_
