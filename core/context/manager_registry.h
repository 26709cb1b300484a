#ifndef CORE_CONTEXT_MANAGER_REGISTRY_H_
#define CORE_CONTEXT_MANAGER_REGISTRY_H_

#include <atomic>

#include "base/basictypes.h"
#include "base/lock.h"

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

// The one holder of the data layer's managers. Each getter creates its
// manager on first use (once, even when threads race) and never returns null.
// The data-layer shut-down deletes seven of them with DestroyManagers; the
// event hub, the push and daily-update managers and the invitation manager
// live until the process ends.
class ManagerRegistry {
 public:
  ManagerRegistry();
  ~ManagerRegistry();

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

  // What a slot holds now, without creating anything (null when empty).
  AccountManager* account_manager() const { return m_accountManager.load(); }
  PhotoImporter* photo_importer() const { return m_photoImporter.load(); }
  PhotoProvider* photo_provider() const { return m_photoProvider.load(); }
  PhotoExporter* photo_exporter() const { return m_photoExporter.load(); }
  SyncManager* sync_manager() const { return m_syncManager.load(); }
  PushMessageManager* push_message_manager() const { return m_pushMessageManager.load(); }
  cache::CacheManager* cache_manager() const { return m_cacheManager.load(); }
  ProfileManager* profile_manager() const { return m_profileManager.load(); }

  // Deletes the import queue, export queue, sync manager and cache manager;
  // unless |keep|, also the account manager, photo provider and profile
  // manager. Called on the UI thread once every other data-layer thread has
  // stopped.
  void DestroyManagers(bool keep);

  // Worker thread, at log-in: the export queue gets the unfinished downloads
  // from the cache.
  void RequestDownloadList();

 private:
  // Returns the slot's manager, creating it with |parts| under the lock
  // when empty.
  template <class T, class... Parts>
  T* GetOrCreate(std::atomic<T*>* slot, Parts... parts);
  // Clears the slot and deletes what it held.
  template <class T>
  static void DeleteSlot(std::atomic<T*>* slot);

  base::Lock m_lock;
  std::atomic<AccountManager*> m_accountManager;
  std::atomic<EventNotification*> m_eventNotification;
  std::atomic<PhotoImporter*> m_photoImporter;
  std::atomic<PhotoProvider*> m_photoProvider;
  std::atomic<PhotoExporter*> m_photoExporter;
  std::atomic<SyncManager*> m_syncManager;
  std::atomic<DailyUpdateManager*> m_dailyUpdateManager;
  std::atomic<PushMessageManager*> m_pushMessageManager;
  std::atomic<cache::CacheManager*> m_cacheManager;
  std::atomic<ProfileManager*> m_profileManager;
  std::atomic<InviteManager*> m_inviteManager;

  DISALLOW_COPY_AND_ASSIGN(ManagerRegistry);
};

}  // namespace Brindle

#endif  // CORE_CONTEXT_MANAGER_REGISTRY_H_
