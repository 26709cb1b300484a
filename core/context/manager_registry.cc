/*
 * Answers each manager getter by asking the owner at the moment of the call, so no manager pointer
 * is kept here that could go stale. The event hub and the push, daily-update and invitation
 * managers come straight from the owner; the others go through its current session. Tear-down is
 * passed to the owner too. The one piece of work done here joins the cache's unfinished downloads
 * to the export queue.
 */
#include "core/context/manager_registry.h"

#include "core/cache/cache_manager.h"
#include "core/context/data_layer_parts.h"
#include "core/context/user_session.h"
#include "core/transfer/photo_exporter.h"

namespace Brindle {

namespace {

// |member| of |session|, or null without a session.
template <class T>
T* Of(UserSession* session, T* (UserSession::*member)() const) {
  // The caller reads the session once and passes it in, so the test and the call work on the same
  // pointer. A session alone does not promise a manager: the member itself may still be null.
  return session ? (session->*member)() : nullptr;
}

}  // namespace

ManagerRegistry::ManagerRegistry(DataLayerParts* owner) : m_owner(owner) {}

ManagerRegistry::~ManagerRegistry() {}

AccountManager* ManagerRegistry::GetAccountManager() { return account_manager(); }

EventNotification* ManagerRegistry::GetEventNotification() { return m_owner->hub(); }

PhotoImporter* ManagerRegistry::GetPhotoImporter() { return photo_importer(); }

PhotoProvider* ManagerRegistry::GetPhotoProvider() { return photo_provider(); }

PhotoExporter* ManagerRegistry::GetPhotoExporter() { return photo_exporter(); }

SyncManager* ManagerRegistry::GetSyncManager() { return sync_manager(); }

DailyUpdateManager* ManagerRegistry::GetDailyUpdateManager() { return m_owner->daily(); }

PushMessageManager* ManagerRegistry::GetPushMessageManager() { return m_owner->push(); }

cache::CacheManager* ManagerRegistry::GetCacheManager() { return cache_manager(); }

ProfileManager* ManagerRegistry::GetProfileManager() { return profile_manager(); }

InviteManager* ManagerRegistry::GetInviteManager() { return m_owner->invite(); }

AccountManager* ManagerRegistry::account_manager() const {
  return Of(m_owner->session(), &UserSession::account);
}

PhotoImporter* ManagerRegistry::photo_importer() const {
  return Of(m_owner->session(), &UserSession::importer);
}

PhotoProvider* ManagerRegistry::photo_provider() const {
  return Of(m_owner->session(), &UserSession::provider);
}

PhotoExporter* ManagerRegistry::photo_exporter() const {
  return Of(m_owner->session(), &UserSession::exporter);
}

SyncManager* ManagerRegistry::sync_manager() const {
  return Of(m_owner->session(), &UserSession::sync);
}

PushMessageManager* ManagerRegistry::push_message_manager() const { return m_owner->push(); }

cache::CacheManager* ManagerRegistry::cache_manager() const {
  return Of(m_owner->session(), &UserSession::cache);
}

ProfileManager* ManagerRegistry::profile_manager() const {
  return Of(m_owner->session(), &UserSession::profile);
}

void ManagerRegistry::DestroyManagers(bool keep) { m_owner->EndSession(keep); }

void ManagerRegistry::RequestDownloadList() {
  PhotoExporter* exporter = photo_exporter();
  cache::CacheManager* cache = cache_manager();
  // The cache is made later than the export queue, so the exporter can be there without it. The
  // request is then dropped, with no retry here.
  if (!exporter || !cache) return;
  // The lambda holds a plain pointer, so the exporter has to outlive the cache's answer.
  cache->GetDownloadList([exporter](scoped_refptr<Protobuf::TaskList> tasks) {
    exporter->OnGetDownloadList(std::move(tasks));
  });
}

}  // namespace Brindle
