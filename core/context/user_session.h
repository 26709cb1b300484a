#ifndef CORE_CONTEXT_USER_SESSION_H_
#define CORE_CONTEXT_USER_SESSION_H_

// The managers of one user, from the data layer's start for a sign-in to its
// stop at sign-out (or the program's end). Each is a member, in the order of
// what uses what; they end in the reverse order:
//
//   cache      the user's photo cache (CacheManager, "photo.db")
//   importer   the import and upload queue (PhotoImporter)
//   exporter   the export queue (PhotoExporter)
//   provider   the photo, album and contact calls (PhotoProvider) over the
//              cache, the transport, the hub and the two queues
//   sync       the runs that bring the service's albums in (SyncManager)
//   account    log-in and the account database (AccountManager)
//   profile    the user's profile and picture (ProfileManager)
//
// When each is made: the session is made on the UI thread as the data layer
// starts (DataLayerOwner::BeginSession), with the queues, sync, account and
// profile, which a sign-in needs before the user is known. The cache and the
// provider over it follow once the user is known: OpenCache, on Worker, at
// the sign-in. Until then cache() and provider() are null.
//
// Each member fills its class's slot (core/runtime/instance_slot.h) as it is
// made and empties it before it goes, so that X::GetInstance() answers what
// this session holds and null outside it.
//
// Ended on the UI thread once every other data-layer thread has stopped.
// Getters read from any thread.

#include <atomic>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "core/runtime/instance_slot.h"
#include "core/sync/sync_parts.h"
#include "core/transfer/transfer_parts.h"

class WSWrapper;
namespace cache {
class CacheManager;
}

namespace Brindle {

class AccountManager;
class AccountPlaces;
class EventNotification;
class PasswordKeyring;
class PhotoExporter;
class PhotoImporter;
class PhotoProvider;
class ProfileManager;
class SyncManager;

// One manager of the session: owned, read from any thread, and answering its
// class's GetInstance() while it lives.
template <class T>
class SessionMember {
 public:
  SessionMember() = default;
  ~SessionMember() { Reset(); }

  T* get() const { return held_.load(std::memory_order_acquire); }

  // Takes |made| into the empty member.
  void Take(T* made) {
    CHECK(!get());
    held_.store(made, std::memory_order_release);
    InstanceSlot<T>::Set(made);
  }

  // Ends what the member holds, if anything.
  void Reset() {
    T* old = held_.exchange(nullptr, std::memory_order_acq_rel);
    if (!old) return;
    InstanceSlot<T>::Clear(old);
    delete old;
  }

 private:
  std::atomic<T*> held_{nullptr};

  DISALLOW_COPY_AND_ASSIGN(SessionMember);
};

class UserSession {
 public:
  // What the session's managers are made with; every part outlives the
  // session.
  struct Parts {
    TransferParts transfer;  // the queues' parts
    WSWrapper* transport = nullptr;
    EventNotification* hub = nullptr;
    AccountPlaces* places = nullptr;     // the account manager's
    PasswordKeyring* keyring = nullptr;  // the account manager's
  };

  // UI thread: makes the queues, sync, account and profile.
  explicit UserSession(const Parts& parts);
  ~UserSession();

  // Worker thread, at sign-in: opens the cache of the user |user_id| on these folders and
  // makes the provider over it. A cache already open stays.
  void OpenCache(const FilePath& user_folder, const FilePath& cache_folder,
                 const FilePath& spare_folder, int64 user_id);

  // Ends the queues, sync and the cache; the account, profile and provider
  // stay (a provider kept so must not be used until a cache is opened again).
  // The next start makes what is missing again (MakeMissing).
  void EndTransfersAndCache();
  // Makes the queues, sync, account and profile where they are missing.
  void MakeMissing();

  cache::CacheManager* cache() const { return cache_.get(); }
  PhotoImporter* importer() const { return importer_.get(); }
  PhotoExporter* exporter() const { return exporter_.get(); }
  PhotoProvider* provider() const { return provider_.get(); }
  SyncManager* sync() const { return sync_.get(); }
  AccountManager* account() const { return account_.get(); }
  ProfileManager* profile() const { return profile_.get(); }

 private:
  // What the sync manager is made with.
  SyncParts SyncPartsOf();

  const Parts parts_;
  SessionMember<cache::CacheManager> cache_;
  SessionMember<PhotoImporter> importer_;
  SessionMember<PhotoExporter> exporter_;
  SessionMember<PhotoProvider> provider_;
  SessionMember<SyncManager> sync_;
  SessionMember<AccountManager> account_;
  SessionMember<ProfileManager> profile_;

  DISALLOW_COPY_AND_ASSIGN(UserSession);
};

}  // namespace Brindle

#endif  // CORE_CONTEXT_USER_SESSION_H_
