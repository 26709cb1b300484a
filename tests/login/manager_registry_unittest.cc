#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "core/account/account_manager.h"
#include "core/account/invite_manager.h"
#include "core/account/profile_manager.h"
#include "core/account/push_message_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/manager_registry.h"
#include "core/library/photo_provider.h"
#include "core/runtime/event_notification.h"
#include "core/sync/sync_manager.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"

namespace {

using Brindle::ManagerRegistry;

class ManagerRegistryTest : public ::testing::Test {
 protected:
  base::AtExitManager exit_manager_;
};

TEST_F(ManagerRegistryTest, GettersCreateOnceAndNeverReturnNull) {
  ManagerRegistry* registry = ManagerRegistry::GetInstance();
  ASSERT_TRUE(registry);
  EXPECT_EQ(registry, ManagerRegistry::GetInstance());
  EXPECT_EQ(nullptr, registry->account_manager());
  EXPECT_EQ(nullptr, registry->cache_manager());

  Brindle::AccountManager* account = registry->GetAccountManager();
  ASSERT_TRUE(account);
  EXPECT_EQ(account, registry->GetAccountManager());
  EXPECT_EQ(account, registry->account_manager());
  EXPECT_EQ(account, Brindle::AccountManager::GetInstance());
  EXPECT_EQ(registry->GetEventNotification(), Brindle::EventNotification::GetInstance());
  EXPECT_EQ(registry->GetPhotoImporter(), Brindle::PhotoImporter::GetInstance());
  EXPECT_EQ(registry->GetPhotoProvider(), Brindle::PhotoProvider::GetInstance());
  EXPECT_EQ(registry->GetPhotoExporter(), Brindle::PhotoExporter::GetInstance());
  EXPECT_EQ(registry->GetSyncManager(), Brindle::SyncManager::GetInstance());
  EXPECT_EQ(registry->GetDailyUpdateManager(), DailyUpdateManager::GetInstance());
  EXPECT_EQ(registry->GetPushMessageManager(), PushMessageManager::GetInstance());
  EXPECT_EQ(registry->GetCacheManager(), cache::CacheManager::GetInstance());
  EXPECT_EQ(registry->GetProfileManager(), Brindle::ProfileManager::GetInstance());
  EXPECT_EQ(registry->GetInviteManager(), Brindle::InviteManager::GetInstance());
  registry->DestroyManagers(false);
}

TEST_F(ManagerRegistryTest, ThreadsRacingOnFirstGetShareOneManager) {
  for (int round = 0; round < 20; ++round) {
    ManagerRegistry* registry = ManagerRegistry::GetInstance();
    const int kThreads = 8;
    std::atomic<bool> go{false};
    std::vector<cache::CacheManager*> seen(kThreads, nullptr);
    std::vector<ManagerRegistry*> registries(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i]() {
        while (!go.load()) std::this_thread::yield();
        registries[i] = ManagerRegistry::GetInstance();
        seen[i] = registries[i]->GetCacheManager();
      });
    }
    go.store(true);
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
      EXPECT_EQ(registry, registries[i]);
      EXPECT_EQ(seen[0], seen[i]);
    }
    ASSERT_TRUE(seen[0]);
    registry->DestroyManagers(true);
    EXPECT_EQ(nullptr, registry->cache_manager());
  }
  ManagerRegistry::GetInstance()->DestroyManagers(false);
}

TEST_F(ManagerRegistryTest, DestroyManagersKeepsWhatItShould) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep" : "no keep");
    ManagerRegistry* registry = ManagerRegistry::GetInstance();
    Brindle::AccountManager* account = registry->GetAccountManager();
    Brindle::PhotoProvider* provider = registry->GetPhotoProvider();
    Brindle::ProfileManager* profile = registry->GetProfileManager();
    registry->GetPhotoImporter();
    registry->GetPhotoExporter();
    registry->GetSyncManager();
    registry->GetCacheManager();
    Brindle::EventNotification* hub = registry->GetEventNotification();
    PushMessageManager* push = registry->GetPushMessageManager();
    DailyUpdateManager* daily = registry->GetDailyUpdateManager();
    Brindle::InviteManager* invite = registry->GetInviteManager();

    registry->DestroyManagers(keep);

    // Always deleted.
    EXPECT_EQ(nullptr, registry->photo_importer());
    EXPECT_EQ(nullptr, registry->photo_exporter());
    EXPECT_EQ(nullptr, registry->sync_manager());
    EXPECT_EQ(nullptr, registry->cache_manager());
    // Deleted only without keep.
    if (keep) {
      EXPECT_EQ(account, registry->account_manager());
      EXPECT_EQ(provider, registry->photo_provider());
      EXPECT_EQ(profile, registry->profile_manager());
    } else {
      EXPECT_EQ(nullptr, registry->account_manager());
      EXPECT_EQ(nullptr, registry->photo_provider());
      EXPECT_EQ(nullptr, registry->profile_manager());
      EXPECT_TRUE(registry->GetAccountManager());
    }
    // Never deleted: the same objects as before.
    EXPECT_EQ(hub, registry->GetEventNotification());
    EXPECT_EQ(push, registry->GetPushMessageManager());
    EXPECT_EQ(daily, registry->GetDailyUpdateManager());
    EXPECT_EQ(invite, registry->GetInviteManager());
    registry->DestroyManagers(false);
  }
}

}  // namespace
