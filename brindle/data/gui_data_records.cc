/*
 * Fills the GUI's album, photo and contact records from wire messages, changing UTF-8 text to wide
 * strings, and keeps an album's photo ids in order. An album holds its ids in a map and a vector
 * that drift apart on removal; the methods that need the order or a place call Compact first to
 * bring them together.
 */
#include "brindle/data/gui_data_records.h"

#include <algorithm>

#include "base/utf_string_conversions.h"
#include "brindle/data/bitmap_transforms.h"

AlbumRecord::AlbumRecord()
    : photosLoaded(false),
      createTime(0),
      lastModify(0),
      type(Protobuf::NONE),
      shareCount(0),
      size(0),
      ownerId(0) {}

AlbumRecord::AlbumRecord(const AlbumRecord& other) = default;
AlbumRecord& AlbumRecord::operator=(const AlbumRecord& other) = default;
AlbumRecord::AlbumRecord(AlbumRecord&& other) noexcept = default;
AlbumRecord& AlbumRecord::operator=(AlbumRecord&& other) noexcept = default;
AlbumRecord::~AlbumRecord() = default;

// An empty list still counts as arrived, and held ids missing from |ids| stay.
void AlbumRecord::SetPhotoIds(const std::list<UniqueID>& ids) {
  photosLoaded = true;
  for (const UniqueID& id : ids) AddPhotoId(id);
}

void AlbumRecord::AddPhotoId(const UniqueID& id) {
  if (photoSet.count(id)) return;
  // A removed id may still lie in the vector: shed it before |id| returns.
  Compact();
  // The size is the right place only because Compact ran: from A, B, C with A removed, the vector
  // is B, C and A returns at place 2. Unshed, A would lie there twice and a later Compact would
  // keep both.
  photoSet.emplace(id, photoIds.size());
  photoIds.push_back(id);
}

bool AlbumRecord::RemovePhotoId(const UniqueID& id) { return photoSet.erase(id) != 0; }

bool AlbumRecord::HasPhoto(const UniqueID& id) const { return photoSet.count(id) != 0; }

bool AlbumRecord::GetPhotoIds(std::list<UniqueID>* out) const {
  if (!photosLoaded) return false;
  if (out) {
    Compact();
    out->assign(photoIds.begin(), photoIds.end());
  }
  return true;
}

const std::vector<UniqueID>& AlbumRecord::GetPhotoIdVector() const {
  Compact();
  return photoIds;
}

ptrdiff_t AlbumRecord::GetPhotoPosition(const UniqueID& id) const {
  auto found = photoSet.find(id);
  if (found == photoSet.end()) return -1;
  // Compact rewrites places but erases no map entry, so |found| stays valid; its place must be
  // read afterwards.
  Compact();
  return static_cast<ptrdiff_t>(found->second);
}

// |from| must be another record: the clearing below would empty this one if they were the same.
void AlbumRecord::TakePhotoIds(AlbumRecord* from) {
  photosLoaded = true;
  photoSet.swap(from->photoSet);
  photoIds.swap(from->photoIds);
  from->photoSet.clear();
  from->photoIds.clear();
}

// The vector holds each id of the map once, plus removed ones, so equal sizes mean nothing to
// shed. With A, B, C, D and B removed, 4 differs from 3: A keeps place 0, C gets 1, D gets 2.
void AlbumRecord::Compact() const {
  if (photoIds.size() == photoSet.size()) return;
  size_t kept = 0;
  for (const UniqueID& id : photoIds) {
    auto found = photoSet.find(id);
    if (found == photoSet.end()) continue;
    found->second = kept;
    // |kept| never passes the read position, so no unread id is overwritten.
    photoIds[kept++] = id;
  }
  photoIds.resize(kept);
}

PhotoRecord::PhotoRecord() : size(0, 0), orientation(1) {}

PhotoRecord::PhotoRecord(const UniqueID& photo_id, const std::wstring& photo_name)
    : id(photo_id), name(photo_name), size(0, 0), orientation(1) {}

PhotoRecord::PhotoRecord(const PhotoRecord& other) = default;
PhotoRecord& PhotoRecord::operator=(const PhotoRecord& other) = default;
PhotoRecord::~PhotoRecord() = default;

// Null drops the message but leaves the size, orientation and name as they were.
void PhotoRecord::SetPhoto(const scoped_refptr<Protobuf::Photo>& message) {
  photo = message;
  if (!photo) return;
  orientation = photo->orientation();
  // A 4000 x 3000 photo with orientation 6 becomes 3000 x 4000.
  size = GetOrientedSize(QSize(photo->width(), photo->height()), orientation);
  name = UTF8ToWide(photo->name());
}

NewContactRecord::NewContactRecord() : userId(0) {}
NewContactRecord::NewContactRecord(const NewContactRecord& other) = default;
NewContactRecord& NewContactRecord::operator=(const NewContactRecord& other) = default;
NewContactRecord::~NewContactRecord() = default;

AlbumRecord AlbumRecordFromCollection(const Protobuf::Collection& collection) {
  AlbumRecord record;
  record.id = UniqueID::FromBytes(collection.id());
  record.coverId = UniqueID::FromBytes(collection.face_photoid());
  record.name = UTF8ToWide(collection.name());
  record.sharedFrom = UTF8ToWide(collection.shared_from());
  record.sharedPath = UTF8ToWide(collection.shared_path());
  record.createTime = collection.create_time();
  record.lastModify = collection.last_modify();
  record.type = collection.type();
  record.size = collection.collection_size();
  record.ownerId = collection.owner_id();
  record.shareCount = collection.GetExtension(Protobuf::CollectionExtend::shared_count);
  return record;
}

PhotoRecord PhotoRecordFromPhoto(const Protobuf::Photo& photo) {
  PhotoRecord record(UniqueID::FromBytes(photo.id()), UTF8ToWide(photo.name()));
  record.SetPhoto(scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(photo)));
  return record;
}

// |name| stays empty, so GetDisplayName gives the login id until a name is set.
NewContactRecord NewContactRecordFromContact(const Protobuf::Contact& contact) {
  NewContactRecord record;
  record.userId = contact.contractid();
  record.loginId = UTF8ToWide(contact.loginid());
  record.accountType = UTF8ToWide(contact.accounttype());
  return record;
}
