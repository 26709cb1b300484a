#include "core/context/context_account_places.h"

#include "core/account/account_places.h"
#include "core/context/data_manager_context.h"

namespace Brindle {

namespace {

// The data layer's folders and its switch to the signed-in user.
class ContextPlaces : public AccountPlaces {
 public:
  FilePath AccountDataFolder() override { return DataManagerContext::GetInstance()->data_folder(); }
  void OpenSignedInUser(const std::wstring& user_id) override {
    DataManagerContext::OnLogin(user_id);
  }
};

}  // namespace

AccountPlaces* ContextAccountPlaces() {
  static ContextPlaces places;
  return &places;
}

}  // namespace Brindle
