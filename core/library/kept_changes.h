#ifndef CORE_LIBRARY_KEPT_CHANGES_H_
#define CORE_LIBRARY_KEPT_CHANGES_H_

#include "base/basictypes.h"
#include "base/once_closure.h"
#include "core/runtime/unique_id.h"

namespace google {
namespace protobuf {
class MessageLite;
}
}  // namespace google

namespace cache {
class CacheManager;
}

namespace Brindle {

// The user's changes the service has not answered yet, kept in the user's
// own photo cache (core/library/pending_edits.h holds them in memory) so that
// none is lost to an exit or a sign-out: one still waiting, or one whose
// answer never came, goes again at the next start of the same user, and
// under no other account (another user's cache holds none of them).
//
// A change is kept when it is queued and forgotten once answered, taken or
// told as refused, or once its item is gone. A change whose answer was lost
// (the program ended or was killed while it was out) is sent again: it
// sets the fields it sets once more.
//
// Worker thread.

// What a kept change is, so that it is sent again the way it was made.
enum class KeptChangeKind : int32 {
  kPhoto = 1,          // a photo record's note or turn (Protobuf::Photo)
  kAlbum = 2,          // an album's name (Protobuf::Collection)
  kCover = 3,          // an album's cover (Protobuf::Collection)
  kContactName = 4,    // a contact's nickname (Protobuf::Contact)
  kContactDelete = 5,  // a contact deleted (Protobuf::Contact)
};

// Keeps |change| in |cache| until ForgetKeptChange(id), unless |*id| is
// set already (a change sent again is kept still); sets |*id|.
void KeepChange(cache::CacheManager* cache, KeptChangeKind kind,
                const google::protobuf::MessageLite& change, UniqueID* id);
// Keeps |change| as KeepChange does, and answers |send| held back until it
// is stored: the closure answered runs |send| once the change's row is on
// the disk, at once when it is already (a change sent again), and as soon
// as it is known that the row is not stored now (a full disk, a database
// held by another process, a closed cache): the service is never told of
// a change a kill could lose, and no change waits on the disk. Worker.
base::OnceClosure SendOnceKept(cache::CacheManager* cache, KeptChangeKind kind,
                               const google::protobuf::MessageLite& change, UniqueID* id,
                               base::OnceClosure send);
// The change of |*id| leaves the kept ones; |*id| is unset. Nothing when
// it is unset.
void ForgetKeptChange(cache::CacheManager* cache, UniqueID* id);
// The signed-in user's start sends the kept changes again:
// PhotoProvider::SendKeptChanges.

}  // namespace Brindle

#endif  // CORE_LIBRARY_KEPT_CHANGES_H_
