#include "core/account/account_places.h"

#include "core/context/data_manager_context.h"

namespace Brindle {

FilePath AccountDataFolder() { return DataManagerContext::GetInstance()->data_folder(); }

void OpenSignedInUser(const std::wstring& user_id) { DataManagerContext::OnLogin(user_id); }

}  // namespace Brindle
