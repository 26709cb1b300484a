#include "brindle/data/photos.h"

PhotosModel::PhotosModel() {}
PhotosModel::~PhotosModel() {}

bool PhotosModel::Init() { return true; }
void PhotosModel::Shutdown() {}

void PhotosModel::AddPhoto(const PhotoRecord& record) {}
void PhotosModel::UpdatePhoto(const PhotoRecord& record) {}
