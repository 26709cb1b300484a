#ifndef CORE_CACHE_CACHE_NOTICE_H_
#define CORE_CACHE_CACHE_NOTICE_H_

#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"

namespace cache {

// What a queued write of the photo cache means to the user, so that a write
// that could not be kept can be named.
struct WriteMeaning {
  enum Kind : uint8 {
    kOther = 0,      // the cache's own copy of what the service holds
    kImportedPhoto,  // a photo imported for upload (|name|: its file's name)
    kAlbum,          // an album made by an import, not yet on the service
    kExport,         // |count| photos of an export
  };
  Kind kind = kOther;
  std::string name;
  int count = 1;
};

// What the cache could not keep of the user's work.
struct NotKept {
  std::vector<std::string> photos;  // imported photos, by name
  std::vector<std::string> albums;  // albums made by imports, by name
  int exports = 0;                  // photos of exports
  int other = 0;                    // other changes (the service holds them)

  bool empty() const { return photos.empty() && albums.empty() && exports == 0 && other == 0; }
  void Add(const WriteMeaning& meaning) {
    switch (meaning.kind) {
      case WriteMeaning::kImportedPhoto: photos.push_back(meaning.name); break;
      case WriteMeaning::kAlbum: albums.push_back(meaning.name); break;
      case WriteMeaning::kExport: exports += meaning.count; break;
      default: ++other; break;
    }
  }
  void Merge(const NotKept& more) {
    photos.insert(photos.end(), more.photos.begin(), more.photos.end());
    albums.insert(albums.end(), more.albums.begin(), more.albums.end());
    exports += more.exports;
    other += more.other;
  }
};

// Something about the photo cache that the user is told, once.
struct CacheNotice : public base::RefCountedThreadSafe<CacheNotice> {
  enum Kind {
    // The photo database was damaged or another program's: it was set
    // aside (|set_aside|) and a new one is filled from the service. The
    // queued uploads that could be read from it were carried over
    // (|uploads_kept|); |not_kept| names the others (|unnamed_uploads|
    // more could not even be named; the file could not be read at all when
    // |readable| is false, so what it held is not known). The user's changes
    // not yet taken by the service come along too; |changes_lost| could not
    // be read (|changes_unknown|: nor counted).
    // Without room for the new database (|new_cache_made| false) the
    // uploads read wait in the file set aside (|uploads_waiting|) and are
    // carried over once it can be made, at this start or a later one.
    kDatabaseSetAside,
    // Work of the last run that could not be stored nor kept (|not_kept|).
    // When the file that kept the last run's writes could not be read whole
    // (|readable| false), it was set aside as |set_aside|: the writes read
    // from it were stored, and |not_kept| names what the others meant as
    // far as the file still tells.
    kWritesNotKept,
    // The cache cannot be written in |folder| (a full disk, a read-only
    // folder, no right to write): nothing can be shown or imported until it
    // can, and the cache tries again meanwhile. Told once per opening.
    kCannotStore,
    // Imported photos cannot be stored for now (|uploads_waiting|, the
    // first of them): they wait in memory and are stored once there is
    // room. Told once until the waiting writes are stored.
    kImportsWaiting,
  };

  explicit CacheNotice(Kind kind) : kind(kind) {}

  const Kind kind;
  FilePath set_aside;
  FilePath folder;
  bool readable = true;
  int uploads_kept = 0;
  bool new_cache_made = true;
  std::vector<std::string> uploads_waiting;
  int unnamed_uploads = 0;
  int changes_lost = 0;
  bool changes_unknown = false;
  NotKept not_kept;

 private:
  friend class base::RefCountedThreadSafe<CacheNotice>;
  ~CacheNotice() {}
};

}  // namespace cache

#endif  // CORE_CACHE_CACHE_NOTICE_H_
