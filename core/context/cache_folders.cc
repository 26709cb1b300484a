// The photo cache's default places: the signed-in user's folders of the
// data layer's context.

#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/context/data_manager_context.h"

namespace cache {

CacheManager::CacheManager(int64 user_id)
    : CacheManager(DataManagerContext::GetCurUserFolder(), DataManagerContext::GetCacheFolder(),
                   DataManagerContext::GetSpareFolder(), user_id) {}

}  // namespace cache

bool PhotoDB::Init() { return InitAt(DataManagerContext::GetCurUserFolder().Append("photo.db")); }
