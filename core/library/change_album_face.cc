/*
 * Picks a cover for an album after photos were added to it or removed from it. Each of the two
 * classes takes its photo ids at construction and then handles the cache's album answer, which
 * passes through AsShown so that a pending cover change counts over the stored cover. The append
 * case decides on that answer alone; the delete case may go on to read the album's photo list. A
 * choice leaves through change_cover, while a null answer from the cache ends the work without
 * one.
 */
#include "core/library/change_album_face.h"

#include "core/cache/cache_manager.h"

namespace Brindle {

// ChangeAlbumFaceForAppend ------------------------------------------------------

ChangeAlbumFaceForAppend::ChangeAlbumFaceForAppend(const AlbumFaceParts& parts,
                                                   const scoped_refptr<Protobuf::IdList>& added)
    : m_parts(parts) {
  if (added && added->id_size() > 0) m_firstPhotoId = UniqueID::FromBytes(added->id(0));
}

ChangeAlbumFaceForAppend::~ChangeAlbumFaceForAppend() {}

ChangeAlbumFaceForAppend::CollectionCallback ChangeAlbumFaceForAppend::NewGetCollectionCallback() {
  return CacheAnswer(this, &ChangeAlbumFaceForAppend::OnGetCollection);
}

namespace {

// The album as the user left it: its cover changes still pending laid over
// the cache's.
scoped_refptr<Protobuf::Collection> AsShown(AlbumEdits* edits,
                                            const scoped_refptr<Protobuf::Collection>& album) {
  // The overlay goes into a copy, so the message the cache answered with stays unchanged.
  scoped_refptr<Protobuf::Collection> shown(new Protobuf::Collection(*album));
  edits->Overlay(UniqueID::FromBytes(album->id()), shown.get());
  return shown;
}

}  // namespace

void ChangeAlbumFaceForAppend::OnGetCollection(const scoped_refptr<Protobuf::Collection>& cached) {
  if (!cached) return;
  scoped_refptr<Protobuf::Collection> album = AsShown(m_parts.edits, cached);
  m_album = album;
  if (UniqueID::FromBytes(album->face_photoid()).IsValid()) return;
  m_parts.change_cover.Run(UniqueID::FromBytes(album->id()), m_firstPhotoId);
}

// ChangeAlbumFaceForDelete ------------------------------------------------------

ChangeAlbumFaceForDelete::ChangeAlbumFaceForDelete(const AlbumFaceParts& parts,
                                                   const scoped_refptr<Protobuf::IdList>& removed)
    : m_parts(parts) {
  // A null list leaves the set empty, and then only an album without a cover goes on to the photo
  // list.
  for (int i = 0; removed && i < removed->id_size(); ++i)
    m_removedPhotoIds.insert(UniqueID::FromBytes(removed->id(i)));
}

ChangeAlbumFaceForDelete::~ChangeAlbumFaceForDelete() {}

ChangeAlbumFaceForDelete::CollectionCallback ChangeAlbumFaceForDelete::NewGetCollectionCallback() {
  return CacheAnswer(this, &ChangeAlbumFaceForDelete::OnGetCollection);
}

void ChangeAlbumFaceForDelete::OnGetCollection(const scoped_refptr<Protobuf::Collection>& cached) {
  if (!cached) return;
  scoped_refptr<Protobuf::Collection> album = AsShown(m_parts.edits, cached);
  m_album = album;
  UniqueID face = UniqueID::FromBytes(album->face_photoid());
  if (face.IsValid() && m_removedPhotoIds.count(face) == 0) return;
  m_parts.cache->GetCollectionPhotoList(
      UniqueID::FromBytes(album->id()),
      CacheAnswer(this, &ChangeAlbumFaceForDelete::OnGetCollectionPhotoList));
}

void ChangeAlbumFaceForDelete::OnGetCollectionPhotoList(
    const UniqueID& album, const scoped_refptr<Protobuf::IdList>& ids) {
  if (!ids) return;
  if (!album.IsValid()) return;
  for (int i = 0; i < ids->id_size(); ++i) {
    UniqueID photo = UniqueID::FromBytes(ids->id(i));
    // Removed ids are passed over in case the list still holds them: with A and B removed, the
    // list A, B, C makes C the cover.
    if (m_removedPhotoIds.count(photo) == 0) {
      m_parts.change_cover.Run(album, photo);
      return;
    }
  }
  // Reached for an empty list too, but not for a null one, which returned above and so leaves the
  // cover alone.
  m_parts.change_cover.Run(album, UniqueID::Null());
}

}  // namespace Brindle
