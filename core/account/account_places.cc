/*
 * Forwards both calls to the AccountPlaces bound in the instance slot, looking it up afresh each
 * time so that no pointer outlives a binding.
 */
#include "core/account/account_places.h"

#include "base/logging.h"
#include "core/runtime/instance_slot.h"

namespace Brindle {

FilePath AccountDataFolder() {
  AccountPlaces* places = InstanceSlot<AccountPlaces>::Get();
  CHECK(places);
  return places ? places->DataFolder() : FilePath();
}

void OpenSignedInUser(const std::wstring& user_id) {
  AccountPlaces* places = InstanceSlot<AccountPlaces>::Get();
  CHECK(places);
  if (places) places->OpenSignedInUser(user_id);
}

}  // namespace Brindle
