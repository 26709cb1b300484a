#ifndef CORE_ACCOUNT_ACCOUNT_PLACES_H_
#define CORE_ACCOUNT_ACCOUNT_PLACES_H_

#include <string>

#include "base/file_path.h"

namespace Brindle {

// Where the account manager meets the data layer it runs in; handed to the
// manager by whoever builds it (the program's is the data layer's
// composition, core/context/).
class AccountPlaces {
 public:
  // The folder the account database lives in.
  virtual FilePath AccountDataFolder() = 0;

  // Switches the data layer to the signed-in user |user_id| (decimal): user
  // and cache folders, the DB thread, the task lists. Worker thread.
  virtual void OpenSignedInUser(const std::wstring& user_id) = 0;

 protected:
  virtual ~AccountPlaces() {}
};

}  // namespace Brindle

#endif  // CORE_ACCOUNT_ACCOUNT_PLACES_H_
