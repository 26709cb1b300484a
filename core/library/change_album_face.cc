#include "core/library/change_album_face.h"

#include "core/cache/cache_manager.h"
#include "core/library/photo_provider.h"

namespace Brindle {

// ChangeAlbumFaceForAppend ------------------------------------------------------

ChangeAlbumFaceForAppend::ChangeAlbumFaceForAppend(const scoped_refptr<Protobuf::IdList>& added) {
  if (added && added->id_size() > 0) m_firstPhotoId = UniqueID::FromBytes(added->id(0));
}

ChangeAlbumFaceForAppend::~ChangeAlbumFaceForAppend() {}

ChangeAlbumFaceForAppend::CollectionCallback ChangeAlbumFaceForAppend::NewGetCollectionCallback() {
  return CacheAnswer(this, &ChangeAlbumFaceForAppend::OnGetCollection);
}

namespace {

// The album as the user left it: its cover changes still pending laid over
// the cache's.
scoped_refptr<Protobuf::Collection> AsShown(const scoped_refptr<Protobuf::Collection>& album) {
  scoped_refptr<Protobuf::Collection> shown(new Protobuf::Collection(*album));
  PhotoProvider::GetInstance()->album_edits()->Overlay(UniqueID::FromBytes(album->id()),
                                                       shown.get());
  return shown;
}

}  // namespace

void ChangeAlbumFaceForAppend::OnGetCollection(const scoped_refptr<Protobuf::Collection>& cached) {
  if (!cached) return;
  scoped_refptr<Protobuf::Collection> album = AsShown(cached);
  m_album = album;
  if (UniqueID::FromBytes(album->face_photoid()).IsValid()) return;
  PhotoProvider::GetInstance()->ChangeAlbumFaceID(UniqueID::FromBytes(album->id()), m_firstPhotoId);
}

// ChangeAlbumFaceForDelete ------------------------------------------------------

ChangeAlbumFaceForDelete::ChangeAlbumFaceForDelete(const scoped_refptr<Protobuf::IdList>& removed) {
  for (int i = 0; removed && i < removed->id_size(); ++i)
    m_removedPhotoIds.insert(UniqueID::FromBytes(removed->id(i)));
}

ChangeAlbumFaceForDelete::~ChangeAlbumFaceForDelete() {}

ChangeAlbumFaceForDelete::CollectionCallback ChangeAlbumFaceForDelete::NewGetCollectionCallback() {
  return CacheAnswer(this, &ChangeAlbumFaceForDelete::OnGetCollection);
}

void ChangeAlbumFaceForDelete::OnGetCollection(const scoped_refptr<Protobuf::Collection>& cached) {
  if (!cached) return;
  scoped_refptr<Protobuf::Collection> album = AsShown(cached);
  m_album = album;
  UniqueID face = UniqueID::FromBytes(album->face_photoid());
  if (face.IsValid() && m_removedPhotoIds.count(face) == 0) return;
  cache::CacheManager::GetInstance()->GetCollectionPhotoList(
      UniqueID::FromBytes(album->id()),
      CacheAnswer(this, &ChangeAlbumFaceForDelete::OnGetCollectionPhotoList));
}

void ChangeAlbumFaceForDelete::OnGetCollectionPhotoList(
    const UniqueID& album, const scoped_refptr<Protobuf::IdList>& ids) {
  if (!ids) return;
  if (!album.IsValid()) return;
  for (int i = 0; i < ids->id_size(); ++i) {
    UniqueID photo = UniqueID::FromBytes(ids->id(i));
    if (m_removedPhotoIds.count(photo) == 0) {
      PhotoProvider::GetInstance()->ChangeAlbumFaceID(album, photo);
      return;
    }
  }
  PhotoProvider::GetInstance()->ChangeAlbumFaceID(album, UniqueID::Null());
}

}  // namespace Brindle
