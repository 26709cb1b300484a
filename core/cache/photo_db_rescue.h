#ifndef CORE_CACHE_PHOTO_DB_RESCUE_H_
#define CORE_CACHE_PHOTO_DB_RESCUE_H_

#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

class PhotoDB;

namespace cache {

// The user's queued work that a photo database set aside as damaged still
// holds: the uploads (each photo's record with its source file, its album,
// its thumbnail and what identified its file at the import), the albums
// they go to, the exports, and the changes the service has not taken yet. The file is
// read row by row and whatever can be read is kept; the rest is named.
struct RescuedWork {
  struct Upload {
    // With the identity of its file (PhotoExtend::file_size and the rest)
    // where the import noted one.
    scoped_refptr<Protobuf::Photo> photo;
    UniqueID collection;
    std::string thumbnail;  // empty when none could be read
  };
  struct Download {
    UniqueID id, photo, collection;
    int type = 0;
    bool has_param = false;
    std::string param;
  };
  struct Change {
    UniqueID id;
    int32 kind = 0;
    std::string change;
  };

  // Whether the file could be opened and read at all.
  bool readable = false;
  std::vector<Upload> uploads;
  // The albums of the uploads, as far as they could be read. One the
  // service already has is stored as changed, so that the next
  // synchronisation brings its other photos again.
  std::vector<scoped_refptr<Protobuf::Collection> > albums;
  std::vector<Download> downloads;
  // The user's changes not yet taken by the service, in the order made.
  std::vector<Change> changes;
  // Uploads whose record (or the identity of whose file) could not be read
  // or written: the photo's name where it is known, else only counted.
  std::vector<std::string> lost_names;
  int lost_unnamed = 0;
  // Changes that could not be read (|changes_unknown|: not even counted).
  int changes_lost = 0;
  bool changes_unknown = false;
};

// Reads what can be read of the queued work in the database at |path|
// (opened for reading only; nothing is written to it).
RescuedWork RescueQueuedWork(const FilePath& path);

// Stores |work| in |db|, a new cache, in one transaction. False when that
// failed: the uploads then count as lost (by name) in |work|, unless the
// storage failed (a full disk): |work| then stays whole, to be stored on a
// later try, and |storage_failed| (optional) is set.
bool RestoreQueuedWork(PhotoDB* db, RescuedWork* work, bool* storage_failed = nullptr);

// The steps of setting a damaged database aside, in their order. A kill
// after any of them, or a database that cannot be made for now, leaves the
// file set aside with its mark (PhotoDB::SetAside): the next opening takes
// it up again from the reading.
enum class SetAsideStep {
  kMovedAside,   // marked and renamed
  kRead,         // its queued work read
  kNewMade,      // a new, empty database made under the old name
  kCarriedOver,  // the work stored in it
  kTold,         // the user told
  kDone,         // the mark removed
};

// The name a user knows a photo by: its name, else its file's.
std::string PhotoDisplayName(const Protobuf::Photo& photo);

}  // namespace cache

#endif  // CORE_CACHE_PHOTO_DB_RESCUE_H_
