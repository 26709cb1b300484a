#include "brindle/data/albums.h"

AlbumsModel::AlbumsModel() {}
AlbumsModel::~AlbumsModel() {}

bool AlbumsModel::Init() { return true; }
void AlbumsModel::Shutdown() { covers_.clear(); }

void AlbumsModel::OnAllAlbums(const std::list<AlbumRecord>& albums) {
  for (const AlbumRecord& album : albums) covers_[album.id] = album.coverId;
}
void AlbumsModel::OnAlbumPhotoList(const UniqueID& album, const std::list<UniqueID>& photos) {}
void AlbumsModel::OnAlbumAdded(const AlbumRecord& album) {}
void AlbumsModel::OnAlbumImported(const AlbumRecord& album) {}
void AlbumsModel::OnAlbumChanged(const UniqueID& album, const AlbumRecord& record) {}
void AlbumsModel::OnAlbumDeleted(const UniqueID& album) {}
void AlbumsModel::OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) {}
void AlbumsModel::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {}
void AlbumsModel::OnAlbumSharedCount(const UniqueID& album, int count) {}
void AlbumsModel::OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& list) {}

bool AlbumsModel::GetAlbumCover(const UniqueID& album, UniqueID* cover) const {
  auto found = covers_.find(album);
  if (found == covers_.end()) return false;
  if (cover) *cover = found->second;
  return true;
}
