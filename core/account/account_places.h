#ifndef CORE_ACCOUNT_ACCOUNT_PLACES_H_
#define CORE_ACCOUNT_ACCOUNT_PLACES_H_

#include <string>

#include "base/file_path.h"

namespace Brindle {

// Where the account manager meets the data layer it runs in: the data
// layer's owner (core/context/data_layer_owner.h) binds one for its life.
class AccountPlaces {
 public:
  virtual ~AccountPlaces() {}
  virtual FilePath DataFolder() = 0;
  virtual void OpenSignedInUser(const std::wstring& user_id) = 0;
};

// The folder the account database lives in; empty while no data layer is
// bound.
FilePath AccountDataFolder();

// Switches the data layer to the signed-in user |user_id| (decimal): user and
// cache folders, the DB thread, the task lists. Worker thread. Nothing while
// no data layer is bound.
void OpenSignedInUser(const std::wstring& user_id);

}  // namespace Brindle

#endif  // CORE_ACCOUNT_ACCOUNT_PLACES_H_
