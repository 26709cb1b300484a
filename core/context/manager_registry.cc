#include "core/context/manager_registry.h"

#include "base/singleton.h"
#include "base/string_number_conversions.h"
#include "core/account/account_manager.h"
#include "core/account/invite_manager.h"
#include "core/account/profile_manager.h"
#include "core/account/push_message_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/context_account_places.h"
#include "core/context/data_manager_context.h"
#include "core/context/transfer_defaults.h"
#include "core/image/image_copies.h"
#include "core/library/photo_provider.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/event_notification.h"
#include "core/sync/sync_manager.h"
#include "core/transfer/import_cache.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"

namespace Brindle {

ManagerRegistry::ManagerRegistry()
    : m_accountManager(nullptr),
      m_eventNotification(nullptr),
      m_photoImporter(nullptr),
      m_photoProvider(nullptr),
      m_photoExporter(nullptr),
      m_syncManager(nullptr),
      m_dailyUpdateManager(nullptr),
      m_pushMessageManager(nullptr),
      m_cacheManager(nullptr),
      m_profileManager(nullptr),
      m_inviteManager(nullptr) {}

// Runs at exit. The managers that live for the whole process go with the
// registry; the per-user ones were deleted by the data-layer shut-down, and
// any still held are left alone: their destructors may expect a running
// data layer.
ManagerRegistry::~ManagerRegistry() {
  DeleteSlot(&m_eventNotification);
  DeleteSlot(&m_dailyUpdateManager);
  DeleteSlot(&m_pushMessageManager);
  DeleteSlot(&m_inviteManager);
}

// static
ManagerRegistry* ManagerRegistry::GetInstance() { return Singleton<ManagerRegistry>::get(); }

template <class T, class... Parts>
T* ManagerRegistry::GetOrCreate(std::atomic<T*>* slot, Parts... parts) {
  T* manager = slot->load(std::memory_order_acquire);
  if (manager) return manager;
  base::AutoLock lock(m_lock);
  manager = slot->load(std::memory_order_relaxed);
  if (!manager) {
    manager = new T(parts...);
    slot->store(manager, std::memory_order_release);
  }
  return manager;
}

// static
template <class T>
void ManagerRegistry::DeleteSlot(std::atomic<T*>* slot) {
  T* manager = slot->exchange(nullptr);
  delete manager;
}

AccountManager* ManagerRegistry::GetAccountManager() {
  return GetOrCreate(&m_accountManager, ContextAccountPlaces(), WSWrapper::GetInstance());
}

EventNotification* ManagerRegistry::GetEventNotification() {
  return GetOrCreate(&m_eventNotification);
}

namespace {

// The parts the import and export queues are made with; a test's import
// cache, when one is installed, instead of the program's.
TransferParts MakeTransferParts(ManagerRegistry* registry) {
  TransferParts parts;
  ImportCache* testing = ImportCache::InstalledForTesting();
  parts.cache = testing ? testing : GetDefaultImportCache();
  parts.export_source = GetDefaultExportSource();
  parts.transport = WSWrapper::GetInstance();
  parts.hub = registry->GetEventNotification();
  parts.copy_sizes = &ImageCopySizes::FromContext;
  return parts;
}

// The user the data-layer context has opened the folders of (decimal id);
// none before the first log-in.
int64 SignedInUserId() {
  int64 user_id = cache::CacheManager::kNoUser;
  if (!base::StringToInt64(DataManagerContext::GetInstance()->user_id(), &user_id))
    return cache::CacheManager::kNoUser;
  return user_id;
}

// Makes the manager of |slot| with |make| unless it is there.
template <class T, class Make>
T* CreateOnce(base::Lock* lock, std::atomic<T*>* slot, Make make) {
  T* manager = slot->load(std::memory_order_acquire);
  if (manager) return manager;
  base::AutoLock hold(*lock);
  manager = slot->load(std::memory_order_relaxed);
  if (!manager) {
    manager = make();
    slot->store(manager, std::memory_order_release);
  }
  return manager;
}

}  // namespace

PhotoImporter* ManagerRegistry::GetPhotoImporter() {
  if (PhotoImporter* made = m_photoImporter.load(std::memory_order_acquire)) return made;
  // Gathered before the lock: the hub may be made on the way.
  const TransferParts parts = MakeTransferParts(this);
  return CreateOnce(&m_lock, &m_photoImporter, [&parts]() { return new PhotoImporter(parts); });
}

// Made with its parts, fetched before the lock is taken (each getter takes
// it): the transport and the hub of the process, the cache, importer and
// exporter of the signed-in user (DestroyManagers(false) deletes the
// provider before them; one kept by DestroyManagers(true) must not be used
// after them).
PhotoProvider* ManagerRegistry::GetPhotoProvider() {
  if (PhotoProvider* provider = m_photoProvider.load(std::memory_order_acquire)) return provider;
  PhotoProvider::Parts parts;
  parts.cache = GetCacheManager();
  parts.transport = WSWrapper::GetInstance();
  parts.hub = GetEventNotification();
  parts.importer = GetPhotoImporter();
  parts.exporter = GetPhotoExporter();
  base::AutoLock lock(m_lock);
  if (!m_photoProvider.load(std::memory_order_relaxed))
    m_photoProvider.store(new PhotoProvider(parts), std::memory_order_release);
  return m_photoProvider.load(std::memory_order_relaxed);
}

PhotoExporter* ManagerRegistry::GetPhotoExporter() {
  if (PhotoExporter* made = m_photoExporter.load(std::memory_order_acquire)) return made;
  // Gathered before the lock: the hub may be made on the way.
  const TransferParts parts = MakeTransferParts(this);
  return CreateOnce(&m_lock, &m_photoExporter, [&parts]() { return new PhotoExporter(parts); });
}

// Made with the transport and the hub of the process; the signed-in user's
// cache, provider and import queue are asked for at each use (they are made
// at log-in, and anew for the next user).
SyncManager* ManagerRegistry::GetSyncManager() {
  if (SyncManager* made = m_syncManager.load(std::memory_order_acquire)) return made;
  // Gathered before the lock: the hub may be made on the way.
  SyncParts parts;
  parts.cache = [this]() { return GetCacheManager(); };
  parts.provider = [this]() { return GetPhotoProvider(); };
  parts.importer = [this]() { return GetPhotoImporter(); };
  parts.transport = WSWrapper::GetInstance();
  parts.hub = GetEventNotification();
  return CreateOnce(&m_lock, &m_syncManager, [&parts]() { return new SyncManager(parts); });
}

DailyUpdateManager* ManagerRegistry::GetDailyUpdateManager() {
  return GetOrCreate(&m_dailyUpdateManager, WSWrapper::GetInstance());
}

PushMessageManager* ManagerRegistry::GetPushMessageManager() {
  return GetOrCreate(&m_pushMessageManager, WSWrapper::GetInstance());
}

// Made for the signed-in user (the one whose folders the context opened);
// what the user is told goes to the hub.
cache::CacheManager* ManagerRegistry::GetCacheManager() {
  if (cache::CacheManager* made = m_cacheManager.load(std::memory_order_acquire)) return made;
  // Gathered before the lock: the hub may be made on the way.
  const int64 user_id = SignedInUserId();
  EventNotification* hub = GetEventNotification();
  return CreateOnce(&m_lock, &m_cacheManager, [user_id, hub]() {
    cache::CacheManager* cache = new cache::CacheManager(user_id);
    cache->SetNoticeSink(cache::CacheManager::NoticesTo(hub));
    return cache;
  });
}

ProfileManager* ManagerRegistry::GetProfileManager() {
  return GetOrCreate(&m_profileManager, WSWrapper::GetInstance());
}

InviteManager* ManagerRegistry::GetInviteManager() {
  return GetOrCreate(&m_inviteManager, WSWrapper::GetInstance());
}

void ManagerRegistry::DestroyManagers(bool keep) {
  base::AutoLock lock(m_lock);
  if (!keep) {
    DeleteSlot(&m_accountManager);
    DeleteSlot(&m_photoProvider);
    DeleteSlot(&m_profileManager);
  }
  DeleteSlot(&m_photoImporter);
  DeleteSlot(&m_photoExporter);
  DeleteSlot(&m_syncManager);
  DeleteSlot(&m_cacheManager);
}

void ManagerRegistry::RequestDownloadList() {
  PhotoExporter* exporter = GetPhotoExporter();
  GetCacheManager()->GetDownloadList([exporter](scoped_refptr<Protobuf::TaskList> tasks) {
    exporter->OnGetDownloadList(std::move(tasks));
  });
}

// Each manager's access point: the lower folders declare it, the registry
// that owns the managers answers it.
AccountManager* AccountManager::GetInstance() {
  return ManagerRegistry::GetInstance()->GetAccountManager();
}

EventNotification* EventNotification::GetInstance() {
  return ManagerRegistry::GetInstance()->GetEventNotification();
}

PhotoImporter* PhotoImporter::GetInstance() {
  return ManagerRegistry::GetInstance()->GetPhotoImporter();
}

PhotoProvider* PhotoProvider::GetInstance() {
  return ManagerRegistry::GetInstance()->GetPhotoProvider();
}

PhotoExporter* PhotoExporter::GetInstance() {
  return ManagerRegistry::GetInstance()->GetPhotoExporter();
}

SyncManager* SyncManager::GetInstance() { return ManagerRegistry::GetInstance()->GetSyncManager(); }

ProfileManager* ProfileManager::GetInstance() {
  return ManagerRegistry::GetInstance()->GetProfileManager();
}

InviteManager* InviteManager::GetInstance() {
  return ManagerRegistry::GetInstance()->GetInviteManager();
}

}  // namespace Brindle

PushMessageManager* PushMessageManager::GetInstance() {
  return Brindle::ManagerRegistry::GetInstance()->GetPushMessageManager();
}

DailyUpdateManager* DailyUpdateManager::GetInstance() {
  return Brindle::ManagerRegistry::GetInstance()->GetDailyUpdateManager();
}

namespace cache {

CacheManager* CacheManager::GetInstance() {
  return Brindle::ManagerRegistry::GetInstance()->GetCacheManager();
}

}  // namespace cache
