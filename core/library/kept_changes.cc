#include "core/library/kept_changes.h"

#include <string>

#include "core/cache/cache_manager.h"
#include "core/proto/Protobuf.pb.h"

namespace Brindle {

void KeepChange(cache::CacheManager* cache, KeptChangeKind kind,
                const google::protobuf::MessageLite& change, UniqueID* id) {
  if (id->IsValid()) return;
  *id = UniqueID::Generate();
  std::string bytes;
  change.SerializePartialToString(&bytes);
  cache->KeepChange(*id, static_cast<int32>(kind), bytes);
}

void ForgetKeptChange(cache::CacheManager* cache, UniqueID* id) {
  if (!id->IsValid()) return;
  cache->ForgetChange(*id);
  *id = UniqueID::Unset();
}

}  // namespace Brindle
