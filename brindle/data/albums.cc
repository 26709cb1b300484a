#include "brindle/data/albums.h"

AlbumsModel::AlbumsModel() {}
AlbumsModel::~AlbumsModel() {}

bool AlbumsModel::Init() { return true; }
void AlbumsModel::Shutdown() {}

void AlbumsModel::OnAllAlbums(const std::list<AlbumRecord>& albums) {}
void AlbumsModel::OnAlbumPhotoList(const UniqueID& album, const std::list<UniqueID>& photos) {}
void AlbumsModel::OnAlbumAdded(const AlbumRecord& album) {}
void AlbumsModel::OnAlbumImported(const AlbumRecord& album) {}
void AlbumsModel::OnAlbumChanged(const UniqueID& album, const AlbumRecord& record) {}
void AlbumsModel::OnAlbumDeleted(const UniqueID& album) {}
void AlbumsModel::OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) {}
void AlbumsModel::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {}
void AlbumsModel::OnAlbumSharedCount(const UniqueID& album, int count) {}
void AlbumsModel::OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& list) {}
