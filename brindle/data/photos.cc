#include "brindle/data/photos.h"

PhotosModel::PhotosModel() {}
PhotosModel::~PhotosModel() {}

bool PhotosModel::Init() { return true; }
void PhotosModel::Shutdown() { orientations_.clear(); }

void PhotosModel::AddPhoto(const PhotoRecord& record) {
  orientations_[record.id] = record.orientation;
}

void PhotosModel::UpdatePhoto(const PhotoRecord& record) {
  auto found = orientations_.find(record.id);
  if (found != orientations_.end()) found->second = record.orientation;
}

bool PhotosModel::GetPhotoOrientation(const UniqueID& photo, int32* orientation) const {
  auto found = orientations_.find(photo);
  if (orientation) *orientation = found == orientations_.end() ? 1 : found->second;
  return found != orientations_.end();
}
