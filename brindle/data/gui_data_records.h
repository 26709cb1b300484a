#ifndef BRINDLE_DATA_GUI_DATA_RECORDS_H_
#define BRINDLE_DATA_GUI_DATA_RECORDS_H_

// The plain records the GUI data modules keep of what the data layer
// delivers: an album with its photo ids, a photo with its own copy of the
// photo message, a contact, and the (album, photo) key of the thumbnail
// cache. Values, copied freely, used on the UI thread.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

// A reference-counted list of file paths (import requests).
typedef base::RefCountedData<std::vector<FilePath> > FilePathList;

// A file an import refused, and why: an error_code::ErrorCode (too large,
// unreadable, not a picture we read, not found, empty, not a regular file).
struct RefusedFile {
  FilePath path;
  int32 reason = 0;
};
// The files an import refused, in the order of their failures.
typedef base::RefCountedData<std::vector<RefusedFile> > RefusedFileList;

class AlbumRecord {
 public:
  AlbumRecord();
  AlbumRecord(const AlbumRecord& other);
  AlbumRecord& operator=(const AlbumRecord& other);
  AlbumRecord(AlbumRecord&& other) noexcept;
  AlbumRecord& operator=(AlbumRecord&& other) noexcept;
  ~AlbumRecord();

  // Marks the photo list as arrived and adds, in order, every id not held
  // yet; ids already held keep their place.
  void SetPhotoIds(const std::list<UniqueID>& ids);
  // Appends |id| unless it is held.
  void AddPhotoId(const UniqueID& id);
  // False when |id| is not held; the other ids keep their order.
  bool RemovePhotoId(const UniqueID& id);
  bool HasPhoto(const UniqueID& id) const;
  // False until the photo list arrived; then fills |out| (when given) with
  // the ids in album order.
  bool GetPhotoIds(std::list<UniqueID>* out) const;
  // The ids in album order, read in place (valid until the next change).
  const std::vector<UniqueID>& GetPhotoIdVector() const;
  // The ids held, whether or not the list has arrived.
  size_t GetPhotoCount() const { return photoSet.size(); }
  bool photos_loaded() const { return photosLoaded; }
  // The place of |id| in album order, or -1 when it is not held.
  ptrdiff_t GetPhotoPosition(const UniqueID& id) const;
  // Takes |from|'s photo ids (|from| keeps none) and marks the list as
  // arrived, as SetPhotoIds does.
  void TakePhotoIds(AlbumRecord* from);

  std::wstring name;
  UniqueID id;

 private:
  // Drops removed ids from |photoIds| and renumbers the places.
  void Compact() const;

  bool photosLoaded;
  // The same ids twice: a map for membership (and each id's place in the
  // vector), a vector for the order. Removals only leave the map; the
  // vector sheds them, and the places are renumbered, on the next read, so
  // removing many ids costs one pass, not one pass each.
  mutable std::map<UniqueID, size_t> photoSet;
  mutable std::vector<UniqueID> photoIds;

 public:
  int64 createTime;
  int64 lastModify;
  UniqueID coverId;
  Protobuf::CollectionType type;
  std::wstring sharedFrom;
  std::wstring sharedPath;
  int32 shareCount;
  int64 size;
  int64 ownerId;
};

class PhotoRecord {
 public:
  PhotoRecord();
  PhotoRecord(const UniqueID& id, const std::wstring& name);
  PhotoRecord(const PhotoRecord& other);
  PhotoRecord& operator=(const PhotoRecord& other);
  ~PhotoRecord();

  // Takes |photo| as the record's message: its size (turned for EXIF
  // orientations 5 to 8), orientation and name.
  void SetPhoto(const scoped_refptr<Protobuf::Photo>& photo);
  std::wstring GetName() const { return name; }

  UniqueID id;
  std::wstring name;
  // The size as displayed: width and height exchanged for orientations 5-8.
  QSize size;
  int orientation;
  scoped_refptr<Protobuf::Photo> photo;
};

class NewContactRecord {
 public:
  NewContactRecord();
  NewContactRecord(const NewContactRecord& other);
  NewContactRecord& operator=(const NewContactRecord& other);
  ~NewContactRecord();

  // |name| when known, else the login id.
  std::wstring GetDisplayName() const { return name.empty() ? loginId : name; }

  int64 userId;
  std::wstring loginId;
  std::wstring name;
  std::wstring accountType;
  QImage avatar;
};

struct AlbumPhotoKey {
  AlbumPhotoKey() {}
  AlbumPhotoKey(const UniqueID& album_id, const UniqueID& photo_id)
      : album(album_id), photo(photo_id) {}

  // Album first, then photo.
  bool operator<(const AlbumPhotoKey& other) const {
    return album != other.album ? album < other.album : photo < other.photo;
  }
  bool operator==(const AlbumPhotoKey& other) const {
    return album == other.album && photo == other.photo;
  }

  UniqueID album;
  UniqueID photo;
};

// The records of the wire messages.
AlbumRecord AlbumRecordFromCollection(const Protobuf::Collection& collection);
// The record owns a copy of |photo|, never |photo| itself.
PhotoRecord PhotoRecordFromPhoto(const Protobuf::Photo& photo);
NewContactRecord NewContactRecordFromContact(const Protobuf::Contact& contact);

#endif  // BRINDLE_DATA_GUI_DATA_RECORDS_H_
