// An in-memory stand-in for the photo cache as the import and upload use it.
// It outlives a data-layer restart, so it also stands in for photo.db across
// a "process restart". Answers run on the asking thread's loop, in order.

#ifndef TESTS_UPLOAD_FAKE_IMPORT_CACHE_H_
#define TESTS_UPLOAD_FAKE_IMPORT_CACHE_H_

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/message_loop.h"
#include "base/once_closure.h"
#include "core/proto/message_ref.h"
#include "core/transfer/import_cache.h"

namespace upload_test {

// Keeps photo records, images, album membership and upload rows in maps and lists under one mutex,
// so a test can seed state, run the import or upload, and read back what changed. Writes take
// effect before the call returns. Asks copy what they need under the lock, release it, then post
// the callback, so an answer shows the state at the time of the ask and its callback may call the
// cache again. Membership and upload rows are separate: a photo can have either without the other,
// and deletion looks at both.
class FakeImportCache : public Brindle::ImportCache {
 public:
  // One photo waiting for upload, with the collection it goes to. Nothing keeps rows unique.
  struct UploadRow {
    UniqueID collection;
    UniqueID photo;
  };

  // --- Set-up and inspection (any thread) ---
  void AddCollection(const UniqueID& id, const std::string& name, bool not_upload,
                     const UniqueID& face = UniqueID::Unset()) {
    std::lock_guard<std::mutex> lock(mutex_);
    Protobuf::Collection collection;
    collection.set_id(id.ToBytes());
    collection.set_name(name);
    // Without a valid face the field stays absent, rather than holding the bytes of an unset id.
    if (face.IsValid()) collection.set_face_photoid(face.ToBytes());
    if (not_upload) collection.SetExtension(Protobuf::CollectionExtend::not_upload, true);
    collections_[id] = collection;
  }
  // An event made here and not yet on the service.
  void AddEvent(const UniqueID& id, const std::string& name) {
    // AddCollection takes and releases mutex_ itself, so it must run before the lock below;
    // std::mutex is not recursive.
    AddCollection(id, name, true);
    std::lock_guard<std::mutex> lock(mutex_);
    collections_[id].set_type(Protobuf::EVENT);
  }
  // Removes the record alone. Membership pairs and upload rows naming the collection stay, unlike
  // after DeleteCollection.
  void RemoveCollectionRecord(const UniqueID& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    collections_.erase(id);
  }
  // Removes the record alone; the photo's images, membership and upload rows stay.
  void RemovePhotoRecord(const UniqueID& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    photos_.erase(id);
  }
  // When the record is absent, out is left untouched.
  bool HasCollection(const UniqueID& id, Protobuf::Collection* out = nullptr) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = collections_.find(id);
    if (it == collections_.end()) return false;
    if (out) *out = it->second;
    return true;
  }
  bool HasPhoto(const UniqueID& id, Protobuf::Photo* out = nullptr) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = photos_.find(id);
    if (it == photos_.end()) return false;
    if (out) *out = it->second;
    return true;
  }
  // An empty string means no entry or an entry with empty bytes; the two can't be told apart here.
  std::string Thumbnail(const UniqueID& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = thumbnails_.find(id);
    return it == thumbnails_.end() ? std::string() : it->second;
  }
  std::string Display(const UniqueID& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = displays_.find(id);
    return it == displays_.end() ? std::string() : it->second;
  }
  // After this, GetPhotoDisplayOnly answers with null bytes, while the record and thumbnail
  // remain.
  void DropDisplay(const UniqueID& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    displays_.erase(id);
  }
  // Rows come in the order they were added, not in the collection order of GetUploadList.
  std::vector<UploadRow> UploadRows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
  }
  void AddUploadRow(const UniqueID& collection, const UniqueID& photo) {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.push_back(UploadRow{collection, photo});
  }
  bool InCollection(const UniqueID& collection, const UniqueID& photo) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pairs_.count(std::make_pair(collection, photo)) > 0;
  }
  int replace_photo_calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return replace_photo_calls_;
  }
  int update_photo_calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return update_photo_calls_;
  }
  std::vector<std::pair<UniqueID, UniqueID> > face_changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return face_changes_;
  }
  std::vector<UniqueID> uploaded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return uploaded_;
  }

  // --- Brindle::ImportCache ---
  void AppendCollection(const scoped_refptr<Protobuf::Collection>& collection) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // A record already held under this id is replaced whole, not merged.
    collections_[UniqueID::FromBytes(collection->id())] = *collection;
  }
  void GetCollection(const UniqueID& id, CollectionCallback callback) override {
    scoped_refptr<Protobuf::Collection> found;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = collections_.find(id);
      if (it != collections_.end()) found = new Protobuf::Collection(it->second);
    }
    Answer([callback, found]() { callback(found); });
  }
  // With keep_photos, the photo records, images and upload rows stay and only the record and its
  // membership go. Otherwise, photos left in no collection go too. For example, with pairs (A, 1),
  // (A, 2) and (B, 2), deleting A removes photo 1 but keeps photo 2, which B still holds.
  void DeleteCollection(const UniqueID& id, bool keep_photos) override {
    std::lock_guard<std::mutex> lock(mutex_);
    collections_.erase(id);
    std::vector<UniqueID> photos;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
      if (it->first == id) {
        photos.push_back(it->second);
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns. The
        // pairs must be gone before DeleteUnreferenced runs, or their photos would still count as
        // referenced.
        it = pairs_.erase(it);
      } else {
        ++it;
      }
    }
    // A photo may have been queued by AppendPhoto without ever getting a membership pair, so the
    // rows are searched as well. A photo found both ways is listed twice, which is harmless
    // because the second removal finds nothing.
    for (const UploadRow& row : rows_) {
      if (row.collection == id) photos.push_back(row.photo);
    }
    if (!keep_photos) DeleteUnreferenced(photos);
  }
  void SetCollectionUploaded(const UniqueID& id, bool uploaded, int64 time) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = collections_.find(id);
    // An unknown collection is ignored, so a late call does not bring back a deleted record.
    if (it == collections_.end()) return;
    it->second.ClearExtension(Protobuf::CollectionExtend::not_upload);
    it->second.set_last_modify(time);
  }
  void AppendPhotoToCollection(const UniqueID& collection, const UniqueID& photo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pairs_.insert(std::make_pair(collection, photo));
  }
  // Ends membership in this one collection. A photo that is also in another keeps its record,
  // images and upload rows, even when keep_photos is false.
  void DeletePhotoFromCollection(const UniqueID& collection,
                                 const scoped_refptr<Protobuf::IdList>& photos,
                                 bool keep_photos) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<UniqueID> ids;
    for (int i = 0; i < photos->id_size(); ++i) {
      UniqueID id = UniqueID::FromBytes(photos->id(i));
      pairs_.erase(std::make_pair(collection, id));
      ids.push_back(id);
    }
    if (!keep_photos) DeleteUnreferenced(ids);
  }
  // Stores the record and queues its upload, but adds no membership; that takes
  // AppendPhotoToCollection. The record is keyed by photo_id, while UpdatePhoto and
  // ReplaceUploadPhoto look it up by the id inside the message, so the two must agree. A second
  // call for the same photo overwrites the record and adds another row.
  void AppendPhoto(const UniqueID& collection, const UniqueID& photo_id,
                   const scoped_refptr<Protobuf::Photo>& photo, const FilePath& file) override {
    std::lock_guard<std::mutex> lock(mutex_);
    photos_[photo_id] = *photo;
    rows_.push_back(UploadRow{collection, photo_id});
  }
  void UpdatePhoto(const scoped_refptr<Protobuf::Photo>& photo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the lookup, so calls for unknown photos count too.
    ++update_photo_calls_;
    auto it = photos_.find(UniqueID::FromBytes(photo->id()));
    // MergeFrom overwrites the singular fields set in the update, appends to repeated ones and
    // leaves the rest as they were.
    if (it != photos_.end()) it->second.MergeFrom(*photo);
  }
  void ReplaceUploadPhoto(const scoped_refptr<Protobuf::Photo>& photo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++replace_photo_calls_;
    auto it = photos_.find(UniqueID::FromBytes(photo->id()));
    // Unlike UpdatePhoto, the whole record is replaced, so fields missing from the new message are
    // lost.
    if (it != photos_.end()) it->second = *photo;
  }
  void SetPhotoThumbnail(const UniqueID& photo,
                         const scoped_refptr<base::RefCountedString>& bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    thumbnails_[photo] = bytes->data();
  }
  void SetPhotoDisplay(const UniqueID& photo,
                       const scoped_refptr<base::RefCountedString>& bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    displays_[photo] = bytes->data();
  }
  // Splits the ids into records held and ids not held, each in the order asked, and hands both
  // over in one callback. An id asked twice appears twice.
  void GetPhotos(const scoped_refptr<Protobuf::IdList>& ids, PhotosCallback callback) override {
    scoped_refptr<Protobuf::PhotoList> found(new Protobuf::PhotoList);
    scoped_refptr<Protobuf::IdList> missing(new Protobuf::IdList);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < ids->id_size(); ++i) {
        auto it = photos_.find(UniqueID::FromBytes(ids->id(i)));
        if (it != photos_.end()) {
          *found->add_photos() = it->second;
        } else {
          missing->add_id(ids->id(i));
        }
      }
    }
    Answer([callback, found, missing]() { callback(found, missing); });
  }
  // Posts a separate answer for each id, with null bytes where there is no thumbnail. An empty
  // list gets no callback.
  void GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& ids,
                          BytesCallback callback) override {
    for (int i = 0; i < ids->id_size(); ++i) {
      UniqueID id = UniqueID::FromBytes(ids->id(i));
      scoped_refptr<base::RefCountedString> bytes = Bytes(thumbnails_, id);
      Answer([callback, id, bytes]() { callback(id, bytes, std::string()); });
    }
  }
  void GetPhotoDisplayOnly(const UniqueID& photo, BytesCallback callback) override {
    scoped_refptr<base::RefCountedString> bytes = Bytes(displays_, photo);
    Answer([callback, photo, bytes]() { callback(photo, bytes, std::string()); });
  }
  // Logs the photo even if its record is gone, then drops its rows in all collections, so
  // GetUploadList no longer returns it.
  void SetPhotoUploaded(const UniqueID& photo, int64 time) override {
    std::lock_guard<std::mutex> lock(mutex_);
    uploaded_.push_back(photo);
    RemoveRows(photo);
    auto it = photos_.find(photo);
    if (it != photos_.end()) it->second.ClearExtension(Protobuf::PhotoExtend::not_upload);
  }
  // Takes the photo out of the upload queue only; its record, images and membership stay.
  void DeleteUploadPhoto(const UniqueID& photo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    RemoveRows(photo);
  }
  void GetUploadList(TaskListCallback callback) override {
    scoped_refptr<Protobuf::TaskList> list(new Protobuf::TaskList);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::vector<UploadRow> rows = rows_;
      // Groups the tasks by collection, comparing id1 and then id2. The sort is stable, so photos
      // of one collection keep the order they were queued in: rows (B, 1), (A, 2), (B, 3), with A
      // below B, give 2, 1, 3. It works on a copy, leaving rows_ in its own order.
      std::stable_sort(rows.begin(), rows.end(), [](const UploadRow& a, const UploadRow& b) {
        return a.collection.id1() != b.collection.id1() ? a.collection.id1() < b.collection.id1()
                                                        : a.collection.id2() < b.collection.id2();
      });
      for (const UploadRow& row : rows) {
        Protobuf::Task* task = list->add_tasks();
        // The photo's id doubles as the task's id, so a photo queued for two collections gives two
        // tasks with the same id.
        task->set_id(row.photo.ToBytes());
        task->set_photo(row.photo.ToBytes());
        task->set_collection_id(row.collection.ToBytes());
        task->set_type(Protobuf::TASK_UPLOAD);
      }
    }
    Answer([callback, list]() { callback(list, true); });
  }
  void GetUploadCollectionList(IdListCallback callback) override {
    scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& entry : collections_) {
        if (entry.second.GetExtension(Protobuf::CollectionExtend::not_upload)) {
          ids->add_id(entry.first.ToBytes());
        }
      }
    }
    Answer([callback, ids]() { callback(ids); });
  }
  // Only logs the request for face_changes(); the stored collection keeps its face photo.
  void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    face_changes_.push_back(std::make_pair(album, photo));
  }

 private:
  // Needs a message loop on the calling thread. Posting means the callback runs after the ask has
  // returned, not inside it.
  static void Answer(std::function<void()> answer) {
    MessageLoop::current()->PostTask(FROM_HERE, std::move(answer));
  }
  // Takes mutex_ itself, so callers must not hold it. Null stands for no entry, which keeps it
  // apart from stored empty bytes.
  scoped_refptr<base::RefCountedString> Bytes(const std::map<UniqueID, std::string>& map,
                                              const UniqueID& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map.find(id);
    if (it == map.end()) return nullptr;
    return new base::RefCountedString(it->second);
  }
  void RemoveRows(const UniqueID& photo) {
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&photo](const UploadRow& row) { return row.photo == photo; }),
                rows_.end());
  }
  // Under mutex_: photos in no collection go, with their rows and images.
  void DeleteUnreferenced(const std::vector<UniqueID>& photos) {
    // Only membership pairs count as references. An upload row does not protect a photo, and is
    // removed along with it.
    for (const UniqueID& photo : photos) {
      bool referenced = false;
      for (const auto& pair : pairs_) referenced = referenced || pair.second == photo;
      if (referenced) continue;
      photos_.erase(photo);
      thumbnails_.erase(photo);
      displays_.erase(photo);
      RemoveRows(photo);
    }
  }

  // Guards all the fields below. RemoveRows and DeleteUnreferenced expect it to be held already.
  mutable std::mutex mutex_;
  std::map<UniqueID, Protobuf::Collection> collections_;
  std::map<UniqueID, Protobuf::Photo> photos_;
  std::map<UniqueID, std::string> thumbnails_;
  std::map<UniqueID, std::string> displays_;
  // Membership as (collection, photo); being a set, adding the same pair again changes nothing.
  std::set<std::pair<UniqueID, UniqueID> > pairs_;
  std::vector<UploadRow> rows_;
  int update_photo_calls_ = 0;
  int replace_photo_calls_ = 0;
  std::vector<std::pair<UniqueID, UniqueID> > face_changes_;
  std::vector<UniqueID> uploaded_;
};

}  // namespace upload_test

#endif  // TESTS_UPLOAD_FAKE_IMPORT_CACHE_H_
