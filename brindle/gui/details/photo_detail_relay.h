#ifndef BRINDLE_GUI_DETAILS_PHOTO_DETAIL_RELAY_H_
#define BRINDLE_GUI_DETAILS_PHOTO_DETAIL_RELAY_H_

#include <list>

#include "base/basictypes.h"
#include "brindle/data/albums.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"

// Passes what the GUI data modules report on to the photo detail's views,
// found by view id: decoded display copies and originals to the image view,
// ready thumbnails and removed photos to the thumbnail strip, loaded photo
// records to the EXIF panel and then the strip. Lives as long as the views
// (the overlay owns it); registers when built and leaves first thing when
// destroyed.
class PhotoDetailRelay : public ThumbCacheObserver,
                         public PhotosModelObserver,
                         public AlbumPhotosObserver {
 public:
  PhotoDetailRelay();
  ~PhotoDetailRelay() override;

  // ThumbCacheObserver:
  void OnAlbumThumbnailReady(const UniqueID& album) override {}
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override;
  void OnPhotoImageReady(const UniqueID& photo, const QImage& image) override;
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override {}

  // PhotosModelObserver:
  void OnPhotoAdded(const PhotoRecord& record) override;
  void OnPhotoUpdated(const UniqueID& photo) override {}
  void OnPhotoOrientationChanged(const UniqueID& photo) override {}

  // AlbumPhotosObserver:
  void OnAlbumPhotosLoaded(UniqueID album, const std::list<UniqueID>* photos) override {}
  void OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) override {}
  void OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) override;
  void OnPhotoRemovedEverywhere(const UniqueID& photo) override {}
  void OnAlbumShareToChanged(const UniqueID& album) override {}

 private:
  DISALLOW_COPY_AND_ASSIGN(PhotoDetailRelay);
};

#endif  // BRINDLE_GUI_DETAILS_PHOTO_DETAIL_RELAY_H_
