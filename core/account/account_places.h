#ifndef CORE_ACCOUNT_ACCOUNT_PLACES_H_
#define CORE_ACCOUNT_ACCOUNT_PLACES_H_

#include <string>

#include "base/file_path.h"

namespace Brindle {

// Where the account manager meets the data layer it runs in. Bound by the
// data layer's composition (core/context/account_places.cc).

// The folder the account database lives in.
FilePath AccountDataFolder();

// Switches the data layer to the signed-in user |user_id| (decimal): user and
// cache folders, the DB thread, the task lists. Worker thread.
void OpenSignedInUser(const std::wstring& user_id);

}  // namespace Brindle

#endif  // CORE_ACCOUNT_ACCOUNT_PLACES_H_
