#include "brindle/data/photos.h"

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/data_proxy.h"
#include "core/image/photo_orientation_convert.h"

PhotosModel::PhotosModel() : proxy_(nullptr) {}
PhotosModel::~PhotosModel() {}

void PhotosModel::Connect(DataProxy* proxy) { connected_proxy_ = proxy; }

bool PhotosModel::Init() {
  proxy_ = connected_proxy_;
  return true;
}

void PhotosModel::Shutdown() {
  photos_.clear();
  requested_.clear();
  missing_.clear();
  missing_backoff_.Reset();
  missing_retry_posted_ = false;
  weak_factory_.InvalidateWeakPtrs();
  proxy_ = nullptr;
}

void PhotosModel::AddObserver(PhotosModelObserver* observer) { observers_.AddObserver(observer); }

void PhotosModel::RemoveObserver(PhotosModelObserver* observer) {
  observers_.RemoveObserver(observer);
}

const PhotoRecord* PhotosModel::FindPhoto(const UniqueID& photo) const {
  auto found = photos_.find(photo);
  return found == photos_.end() ? nullptr : &found->second;
}

bool PhotosModel::GetPhoto(const UniqueID& photo, PhotoRecord* out) {
  const PhotoRecord* record = FindPhoto(photo);
  if (!record || !record->photo) {
    RequestPhoto(photo);
    return false;
  }
  if (out) *out = *record;
  return true;
}

bool PhotosModel::GetPhotoOrientation(const UniqueID& photo, int32* orientation) const {
  const PhotoRecord* record = FindPhoto(photo);
  if (orientation) *orientation = record ? record->orientation : 1;
  return record != nullptr;
}

bool PhotosModel::GetPhotoComment(const UniqueID& photo, std::wstring* comment) {
  const PhotoRecord* record = FindPhoto(photo);
  if (!record || !record->photo) {
    RequestPhoto(photo);
    return false;
  }
  if (!record->photo->has_comment()) return false;
  if (comment) *comment = UTF8ToWide(record->photo->comment());
  return true;
}

// static
void PhotosModel::ChangeMessage(PhotoRecord* record,
                                const std::function<void(Protobuf::Photo*)>& change) {
  if (!record->photo) return;
  // A copy: other records (a page's, the task page's) may share the
  // message.
  scoped_refptr<Protobuf::Photo> changed(new Protobuf::Photo(*record->photo));
  change(changed.get());
  record->photo = changed;
}

void PhotosModel::SetPhotoComment(const UniqueID& photo, const std::wstring& comment) {
  // The note dialogs close as saved: the note goes out whether or not the
  // record is here yet (the data layer completes the record from its
  // cache). A note the service refuses comes back as a photo change.
  auto found = photos_.find(photo);
  if (found != photos_.end()) {
    const std::string text = WideToUTF8(comment);
    ChangeMessage(&found->second,
                  [&text](Protobuf::Photo* message) { message->set_comment(text); });
  }
  if (proxy_) proxy_->SetPhotoComment(photo, comment);
}

bool PhotosModel::RotatePhoto(const UniqueID& id, int32 degrees) {
  auto found = photos_.find(id);
  PhotoRecord* photo = found == photos_.end() ? nullptr : &found->second;
  if (!CHECKED(photo)) return false;
  const int32 orientation = RotateOrientation(photo->orientation, degrees);
  photo->orientation = orientation;
  // The message turns with the record (whatever reads it or sends it sees
  // the turn); the size stays, nobody is told. A turn the service refuses
  // comes back as a photo change.
  ChangeMessage(photo,
                [orientation](Protobuf::Photo* message) { message->set_orientation(orientation); });
  if (proxy_) proxy_->SetPhotoOrientation(id, orientation);
  return true;
}

void PhotosModel::RequestPhoto(const UniqueID& photo) {
  if (!requested_.insert(photo).second) return;
  if (proxy_) proxy_->RequestPhoto(photo);
}

bool PhotosModel::RemovePhoto(const UniqueID& photo) { return photos_.erase(photo) != 0; }

void PhotosModel::AddPhoto(const PhotoRecord& record) {
  auto found = photos_.find(record.id);
  if (found == photos_.end())
    photos_.emplace(record.id, record);
  else
    found->second = record;
  requested_.erase(record.id);
  if (missing_.erase(record.id) && missing_.empty()) missing_backoff_.Reset();
  FOR_EACH_OBSERVER(PhotosModelObserver, observers_, OnPhotoAdded(record));
}

void PhotosModel::OnPhotosNotFound(const std::vector<UniqueID>& photos) {
  std::vector<UniqueID> given_up;
  for (const UniqueID& id : photos) {
    // Asked by someone else (the thumbnail path), or answered meanwhile.
    if (!requested_.erase(id)) continue;
    const PhotoRecord* held = FindPhoto(id);
    if (held && held->photo) continue;
    if (++missing_[id] <= kRecordRetries) continue;
    missing_.erase(id);
    given_up.push_back(id);
  }
  if (missing_.empty()) {
    missing_backoff_.Reset();
  } else if (!missing_retry_posted_) {
    missing_retry_posted_ = true;
    base::RetryClock::PostAfter(
        FROM_HERE, base::BindWeak(weak_factory_.GetWeakPtr(), &PhotosModel::AskMissingAgain),
        missing_backoff_.NextDelayMs());
  }
  for (const UniqueID& id : given_up)
    FOR_EACH_OBSERVER(PhotosModelObserver, observers_, OnPhotoNotFound(id));
}

void PhotosModel::AskMissingAgain() {
  missing_retry_posted_ = false;
  std::vector<UniqueID> ids;
  for (const auto& entry : missing_) ids.push_back(entry.first);
  // The data proxy sends the asks of this turn together.
  for (const UniqueID& id : ids) RequestPhoto(id);
}

void PhotosModel::UpdatePhoto(const PhotoRecord& record) {
  auto found = photos_.find(record.id);
  if (found == photos_.end()) return;
  const UniqueID id = record.id;
  if (found->second.orientation != record.orientation)
    FOR_EACH_OBSERVER(PhotosModelObserver, observers_, OnPhotoOrientationChanged(id));
  // An observer may have removed the record meanwhile.
  found = photos_.find(id);
  if (found == photos_.end()) return;
  found->second = record;
  FOR_EACH_OBSERVER(PhotosModelObserver, observers_, OnPhotoUpdated(id));
}
