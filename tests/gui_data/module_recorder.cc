/*
 * Turns what reaches the recording modules into text entries of their shared log, so that tests
 * can compare calls as strings. A list becomes one entry: records and tasks are joined with "; ",
 * and photo ids are packed into an IdList message that the log can print. The module methods here
 * stop at the log and do not call their base classes, so the models do not see these calls.
 */
#include "tests/gui_data/module_recorder.h"

namespace gui_test {

std::string RecordText(const AlbumRecord& album) {
  return "album " + ArgText(album.id) + " " + ArgText(album.name);
}

// A photo of 3000 by 4000 with orientation 6 ends in "3000x4000 o6".
std::string RecordText(const PhotoRecord& photo) {
  return "photo " + ArgText(photo.id) + " " + ArgText(photo.name) + " " +
         std::to_string(photo.size.width()) + "x" + std::to_string(photo.size.height()) + " o" +
         std::to_string(photo.orientation);
}

std::string RecordText(const NewContactRecord& contact) {
  return "contact " + std::to_string(contact.userId) + " " + ArgText(contact.GetDisplayName());
}

std::vector<std::string> ModuleLog::Of(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& entry : entries_) {
    // An entry shorter than the prefix simply compares unequal, so no length check is needed; an
    // empty prefix matches every entry.
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
}

void RecordingAlbums::OnAllAlbums(const std::list<AlbumRecord>& albums) {
  std::string text;
  // The separator depends on the text so far, so none stands before the first album.
  for (const AlbumRecord& album : albums) text += (text.empty() ? "" : "; ") + RecordText(album);
  log_->Add(name_, "OnAllAlbums", text);
}

void RecordingAlbums::OnAlbumPhotoList(const UniqueID& album, const std::list<UniqueID>& photos) {
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  for (const UniqueID& photo : photos) ids->add_id(photo.ToBytes());
  log_->Add(name_, "OnAlbumPhotoList", album, ids);
}

void RecordingPhotos::OnPhotosNotFound(const std::vector<UniqueID>& photos) {
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  for (const UniqueID& photo : photos) ids->add_id(photo.ToBytes());
  log_->Add(name_, "OnPhotosNotFound", ids);
}

void RecordingThumbCache::DidGetPhotoThumbnail(const UniqueID& album, const UniqueID& photo,
                                               const scoped_refptr<base::RefCountedString>& bytes) {
  // Null bytes are stored as an empty string; the log entry, "null" or "bytes", is what tells the
  // two apart.
  bytes_of[photo] = bytes ? bytes->data() : std::string();
  log_->Add(name_, "DidGetPhotoThumbnail", album, photo, bytes ? "bytes" : "null");
}

void RecordingThumbCache::DidGetPhotoRawImage(const UniqueID& album, const UniqueID& photo,
                                              const scoped_refptr<base::RefCountedString>& bytes,
                                              ImageCallback answer) {
  // Uses the same map as the thumbnails, so a photo's later bytes replace its earlier ones. The
  // answer callback is not run.
  bytes_of[photo] = bytes ? bytes->data() : std::string();
  log_->Add(name_, "DidGetPhotoRawImage", album, photo, bytes ? "bytes" : "null");
}

ThumbRequest::ReplyCallback RecordingThumbCache::RawImageReply() {
  // Holds a bare pointer to the cache, which must therefore still exist when the reply runs.
  return [this](UniqueID album, UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
    DidGetPhotoRawImage(album, photo, bytes, nullptr);
  };
}

void RecordingNewContacts::OnNewContacts(const std::vector<NewContactRecord>& contacts) {
  std::string text;
  for (const NewContactRecord& c : contacts) text += (text.empty() ? "" : "; ") + RecordText(c);
  log_->Add(name_, "OnNewContacts", text);
}

void RecordingNewbieTasks::OnTasks(const std::vector<std::wstring>& tasks) {
  std::string text;
  for (const std::wstring& task : tasks) text += (text.empty() ? "" : "; ") + ArgText(task);
  log_->Add(name_, "OnTasks", text);
}

}  // namespace gui_test
