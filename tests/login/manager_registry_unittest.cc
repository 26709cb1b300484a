/*
 * Checks that a manager reached through ManagerRegistry's getters is the same object its class's
 * GetInstance answers, at each stage of a login session. The kPerUser table pairs both routes for
 * the managers tied to a session, and the tests walk it before a session, after BeginSession,
 * after OpenCache and once the session has ended. Parts that belong to data_owner_ outlive
 * sessions, so they are compared with the owner's own pointers. BeginSession has to come before
 * OpenCache, and DestroyManagers or DataManagerContext::Shutdown takes the managers down again.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_util.h"

#include "core/account/account_manager.h"
#include "core/account/invite_manager.h"
#include "core/account/profile_manager.h"
#include "core/account/push_message_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_layer_owner.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/library/photo_provider.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/sync/sync_manager.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"
#include "tests/login/login_test_util.h"

namespace {

using Brindle::ManagerRegistry;

// The per-user managers as the registry and each class's accessor see them.
struct PerUser {
  // Both the trace label and the key MadeAtSignIn compares, so renaming "cache" or "provider" in
  // the table changes what the tests expect.
  const char* name;
  // Returning void* lets unrelated classes share one table. Both routes of a row must convert from
  // the same pointer type, or equal objects could compare as different addresses.
  void* (*by_registry)(ManagerRegistry*);
  void* (*by_accessor)();
};

// A row added here joins every loop below, and the expected total of the thread test grows with it
// through std::size.
const PerUser kPerUser[] = {
    {"account", [](ManagerRegistry* r) -> void* { return r->GetAccountManager(); },
     []() -> void* { return Brindle::AccountManager::GetInstance(); }},
    {"importer", [](ManagerRegistry* r) -> void* { return r->GetPhotoImporter(); },
     []() -> void* { return Brindle::PhotoImporter::GetInstance(); }},
    {"exporter", [](ManagerRegistry* r) -> void* { return r->GetPhotoExporter(); },
     []() -> void* { return Brindle::PhotoExporter::GetInstance(); }},
    {"sync", [](ManagerRegistry* r) -> void* { return r->GetSyncManager(); },
     []() -> void* { return Brindle::SyncManager::GetInstance(); }},
    {"profile", [](ManagerRegistry* r) -> void* { return r->GetProfileManager(); },
     []() -> void* { return Brindle::ProfileManager::GetInstance(); }},
    {"cache", [](ManagerRegistry* r) -> void* { return r->GetCacheManager(); },
     []() -> void* { return cache::CacheManager::GetInstance(); }},
    {"provider", [](ManagerRegistry* r) -> void* { return r->GetPhotoProvider(); },
     []() -> void* { return Brindle::PhotoProvider::GetInstance(); }},
};

// True for the two managers that are still null after BeginSession and appear with OpenCache.
// std::string makes the comparison one of text; == on the bare pointers would compare addresses.
bool MadeAtSignIn(const PerUser& manager) {
  return std::string(manager.name) == "cache" || std::string(manager.name) == "provider";
}

class ManagerRegistryTest : public login_test::DataLayerTest {
 protected:
  // Asks the owner, not GetInstance, so that the first test can hold one against the other.
  ManagerRegistry* registry() { return data_owner_->registry(); }

  // Every per-user manager, by the registry and by its accessor, is null.
  void ExpectNoPerUserManager() {
    for (const PerUser& manager : kPerUser) {
      SCOPED_TRACE(manager.name);
      EXPECT_EQ(nullptr, manager.by_registry(registry()));
      EXPECT_EQ(nullptr, manager.by_accessor());
    }
  }
};

TEST_F(ManagerRegistryTest, GettersAnswerTheOwnersPartsAndTheSessions) {
  ASSERT_EQ(registry(), ManagerRegistry::GetInstance());
  // What lives as long as the owner.
  EXPECT_EQ(data_owner_->hub(), registry()->GetEventNotification());
  EXPECT_EQ(data_owner_->hub(), Brindle::EventNotification::GetInstance());
  EXPECT_EQ(data_owner_->push(), registry()->GetPushMessageManager());
  EXPECT_EQ(data_owner_->push(), PushMessageManager::GetInstance());
  EXPECT_EQ(data_owner_->daily(), registry()->GetDailyUpdateManager());
  EXPECT_EQ(data_owner_->daily(), DailyUpdateManager::GetInstance());
  EXPECT_EQ(data_owner_->invite(), registry()->GetInviteManager());
  EXPECT_EQ(data_owner_->invite(), Brindle::InviteManager::GetInstance());
  // For the transport and the context only the class's accessor is held against the owner.
  EXPECT_EQ(data_owner_->transport(), WSWrapper::GetInstance());
  EXPECT_EQ(data_owner_->context(), DataManagerContext::GetInstance());
  // No session yet: no per-user manager.
  ExpectNoPerUserManager();

  BeginSession();
  for (const PerUser& manager : kPerUser) {
    SCOPED_TRACE(manager.name);
    // Equality also holds when both sides are null, as for the cache here, so the next check pins
    // which managers exist: "account" must be non-null, "cache" must still be null.
    EXPECT_EQ(manager.by_registry(registry()), manager.by_accessor());
    // The cache and the provider over it wait for the user.
    EXPECT_EQ(!MadeAtSignIn(manager), manager.by_registry(registry()) != nullptr);
  }
  // Makes the two managers still missing. It needs the session begun above, since session() is
  // null without one.
  session()->OpenCache(temp_dir_.Append("user"), temp_dir_.Append("user").Append("data"),
                       FilePath(), 42);
  for (const PerUser& manager : kPerUser) {
    SCOPED_TRACE(manager.name);
    EXPECT_TRUE(manager.by_registry(registry()));
    EXPECT_EQ(manager.by_registry(registry()), manager.by_accessor());
  }
  EXPECT_EQ(registry()->GetPhotoImporter(), registry()->photo_importer());
  EXPECT_EQ(registry()->GetCacheManager(), registry()->cache_manager());
  registry()->DestroyManagers(false);
  ExpectNoPerUserManager();
}

// Getters on many threads at once, before any session, make nothing.
TEST_F(ManagerRegistryTest, NoGetterMakesAManager) {
  const int kThreads = 8;
  // Holds the threads in a spin until all are created, so that their calls overlap as far as
  // possible.
  std::atomic<bool> go{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&]() {
      while (!go.load()) std::this_thread::yield();
      for (const PerUser& manager : kPerUser) {
        // Counts only when both routes answer null; a manager made through either one leaves the
        // total short.
        if (!manager.by_registry(ManagerRegistry::GetInstance()) && !manager.by_accessor())
          ++answered;
      }
    });
  }
  go.store(true);
  for (std::thread& t : threads) t.join();
  // Eight threads times the seven rows of the table gives 56 null answers.
  EXPECT_EQ(kThreads * static_cast<int>(std::size(kPerUser)), answered.load());
  EXPECT_EQ(nullptr, session());
}

// Runs one full session for each value of keep and sorts the managers into three groups: deleted
// either way, deleted only without keep, and untouched because the owner holds them.
TEST_F(ManagerRegistryTest, DestroyManagersKeepsWhatItShould) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep" : "no keep");
    BeginSession();
    session()->OpenCache(temp_dir_.Append("user"), temp_dir_.Append("user").Append("data"),
                         FilePath(), 42);
    // Remembered before the deletion, to tell a kept object from a new one. The account, provider
    // and profile pointers are compared only when keep is true; otherwise their objects are gone.
    Brindle::AccountManager* account = registry()->GetAccountManager();
    Brindle::PhotoProvider* provider = registry()->GetPhotoProvider();
    Brindle::ProfileManager* profile = registry()->GetProfileManager();
    Brindle::EventNotification* hub = registry()->GetEventNotification();
    PushMessageManager* push = registry()->GetPushMessageManager();
    DailyUpdateManager* daily = registry()->GetDailyUpdateManager();
    Brindle::InviteManager* invite = registry()->GetInviteManager();

    registry()->DestroyManagers(keep);

    // Always deleted.
    EXPECT_EQ(nullptr, registry()->photo_importer());
    EXPECT_EQ(nullptr, registry()->photo_exporter());
    EXPECT_EQ(nullptr, registry()->sync_manager());
    EXPECT_EQ(nullptr, registry()->cache_manager());
    EXPECT_EQ(nullptr, cache::CacheManager::GetInstance());
    // Deleted only without keep.
    if (keep) {
      EXPECT_EQ(account, registry()->account_manager());
      // The provider stays even though the cache manager has been deleted.
      EXPECT_EQ(provider, registry()->photo_provider());
      EXPECT_EQ(profile, registry()->profile_manager());
    } else {
      EXPECT_EQ(nullptr, registry()->account_manager());
      EXPECT_EQ(nullptr, registry()->photo_provider());
      EXPECT_EQ(nullptr, registry()->profile_manager());
    }
    // Never deleted: the same objects as before.
    EXPECT_EQ(hub, registry()->GetEventNotification());
    EXPECT_EQ(push, registry()->GetPushMessageManager());
    EXPECT_EQ(daily, registry()->GetDailyUpdateManager());
    EXPECT_EQ(invite, registry()->GetInviteManager());
    // Ends the three managers a keep round leaves, and the session with them, so the next
    // BeginSession starts from nothing. In the round without keep this is a second call with no
    // manager left to delete.
    registry()->DestroyManagers(false);
    EXPECT_EQ(nullptr, session());
  }
}

// A log-out (the data layer stopped) leaves no per-user manager; the next
// log-in gets new ones, over the new user's folder.
TEST_F(ManagerRegistryTest, LogOutEndsEveryPerUserManagerAndTheNextLogInMakesNewOnes) {
  for (const wchar_t* user : {L"42", L"1000007"}) {
    SCOPED_TRACE(testing::Message() << (user == std::wstring(L"42") ? "42" : "1000007"));
    // Needed in each round, because the Shutdown at the end of the previous one leaves no session.
    // Initialize alone opens a session, before any user is known.
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
    Brindle::UserSession* opened = session();
    ASSERT_TRUE(opened);
    // The log-in runs on the worker thread. The captured pointer stays valid there because it
    // points to a string literal.
    ASSERT_TRUE(RunOn(BrindleThread::WORKER, [user]() { DataManagerContext::OnLogin(user); }));
    for (const PerUser& manager : kPerUser) {
      SCOPED_TRACE(manager.name);
      EXPECT_TRUE(manager.by_accessor());
    }
    // This user's cache: the task lists read at log-in opened its database.
    ASSERT_TRUE(RunOn(BrindleThread::WORKER, []() {}));
    // The empty tasks, first on the worker and then on the database thread, let work the log-in
    // queued there run before the file is looked for.
    ASSERT_TRUE(RunOn(BrindleThread::DB, []() {}));
    EXPECT_TRUE(file_util::PathExists(DataManagerContext::GetCurUserFolder().Append("photo.db")));

    DataManagerContext::Shutdown();
    EXPECT_EQ(nullptr, session());
    ExpectNoPerUserManager();
  }
}

}  // namespace
