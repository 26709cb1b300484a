/*
 * Builds the data layer's parts, ties them together by pointer and publishes them for the static
 * GetInstance() lookups. The context gets the owner itself and comes back through it to begin and
 * reach the session, which sits in one atomic pointer. A session works through pointers to these
 * parts, so it has to be deleted before they go.
 */
#include "core/context/data_layer_owner.h"

#include "base/logging.h"
#include "core/context/transfer_defaults.h"
#include "core/image/image_copies.h"
#include "core/runtime/instance_slot.h"
#include "core/transfer/import_cache.h"

namespace Brindle {

// The context receives |this| half made; its constructor only stores the pointer and first calls
// through it in DataManagerContext::Start.
DataLayerOwner::DataLayerOwner(PasswordKeyring* keyring)
    : keyring_(keyring ? keyring : &secret_service_),
      context_(this),
      push_(&transport_),
      daily_(&transport_),
      invite_(&transport_),
      registry_(this),
      places_(&context_) {
  InstanceSlot<DataManagerContext>::Set(&context_);
  InstanceSlot<WSWrapper>::Set(&transport_);
  InstanceSlot<EventNotification>::Set(&hub_);
  InstanceSlot<PushMessageManager>::Set(&push_);
  InstanceSlot<DailyUpdateManager>::Set(&daily_);
  InstanceSlot<InviteManager>::Set(&invite_);
  InstanceSlot<ManagerRegistry>::Set(&registry_);
}

DataLayerOwner::~DataLayerOwner() {
  if (UserSession* session = session_.exchange(nullptr)) {
    if (context_.running())
      LOG(ERROR) << "The data layer still runs at its owner's end; its session is left.";
    else
      delete session;
  }
  InstanceSlot<ManagerRegistry>::Clear(&registry_);
  InstanceSlot<InviteManager>::Clear(&invite_);
  InstanceSlot<DailyUpdateManager>::Clear(&daily_);
  InstanceSlot<PushMessageManager>::Clear(&push_);
  InstanceSlot<EventNotification>::Clear(&hub_);
  InstanceSlot<WSWrapper>::Clear(&transport_);
  InstanceSlot<DataManagerContext>::Clear(&context_);
}

UserSession::Parts DataLayerOwner::SessionParts() {
  UserSession::Parts parts;
  // A test's import cache, when one is installed, instead of the program's.
  ImportCache* testing = ImportCache::InstalledForTesting();
  parts.transfer.cache = testing ? testing : GetDefaultImportCache();
  parts.transfer.export_source = GetDefaultExportSource();
  parts.transfer.transport = &transport_;
  parts.transfer.hub = &hub_;
  // The settings as they are at each import.
  parts.transfer.copy_sizes = [context = &context_]() {
    ImageCopySizes sizes;
    sizes.display_size = context->display_size();
    sizes.thumbnail_max = context->thumbnail_max();
    sizes.thumbnail_min = context->thumbnail_min();
    sizes.jpeg_quality = context->jpeg_quality();
    return sizes;
  };
  parts.transport = &transport_;
  parts.hub = &hub_;
  parts.places = &places_;
  parts.keyring = keyring_;
  return parts;
}

void DataLayerOwner::BeginSession() {
  if (UserSession* kept = session()) {
    kept->MakeMissing();
    return;
  }
  // The release store pairs with the acquire load in session(): a thread that sees the pointer
  // also sees the finished session.
  session_.store(new UserSession(SessionParts()), std::memory_order_release);
}

void DataLayerOwner::EndSession(bool keep) {
  if (keep) {
    if (UserSession* kept = session()) kept->EndTransfersAndCache();
    return;
  }
  // Emptied before the delete, so a later session() answers null; a pointer already loaded
  // elsewhere is not covered, hence the need for stopped threads.
  delete session_.exchange(nullptr, std::memory_order_acq_rel);
}

FilePath DataLayerOwner::Places::AccountDataFolder() { return context_->data_folder(); }

void DataLayerOwner::Places::OpenSignedInUser(const std::wstring& user_id) {
  // OnLogin opens the cache of the session held here, so BeginSession has to come first; without
  // one it gives up before the cache.
  DataManagerContext::OnLogin(user_id);
}

// static
ManagerRegistry* ManagerRegistry::GetInstance() { return InstanceSlot<ManagerRegistry>::Get(); }

}  // namespace Brindle
