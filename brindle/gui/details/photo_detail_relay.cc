/*
 * Turns data reports into calls on the photo detail's views without holding a pointer to any of
 * them. A handled report looks its view up by id at that moment and is dropped when the view is
 * not there. The observed modules are likewise asked of GuiDataManager both on registering and on
 * leaving, so nothing is stored between the two.
 */
#include "brindle/gui/details/photo_detail_relay.h"

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/details/exif_panel_view.h"
#include "brindle/gui/details/image_display_view.h"
#include "brindle/gui/details/thumbnail_strip_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"

namespace {

template <class View>
View* Find(int id) {
  // Null for a view of another class as well as for a null one, so the callers test the result
  // before use.
  return qobject_cast<View*>(ViewRegistry::GetView(id));
}

}  // namespace

PhotoDetailRelay::PhotoDetailRelay() {
  GuiDataManager* manager = GuiDataManager::GetInstance();
  if (ThumbCache* cache = manager->GetThumbCache()) cache->AddObserver(this);
  if (PhotosModel* photos = manager->GetPhotosModel()) photos->AddObserver(this);
  if (AlbumsModel* albums = manager->GetAlbumsModel()) albums->AddAlbumPhotosObserver(this);
}

PhotoDetailRelay::~PhotoDetailRelay() {
  // A registration added to the constructor needs its removal here, or the module could still call
  // a destroyed relay.
  GuiDataManager* manager = GuiDataManager::GetInstance();
  if (ThumbCache* cache = manager->GetThumbCache()) cache->RemoveObserver(this);
  if (PhotosModel* photos = manager->GetPhotosModel()) photos->RemoveObserver(this);
  if (AlbumsModel* albums = manager->GetAlbumsModel()) albums->RemoveAlbumPhotosObserver(this);
}

void PhotoDetailRelay::OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                             const QImage& thumbnail) {
  // The strip is told only which thumbnail is ready, by album and photo; the image is not handed
  // over.
  if (ThumbnailStripView* strip = Find<ThumbnailStripView>(VIEW_ID_THUMBNAIL_STRIP))
    strip->OnThumbnailReady(AlbumPhotoKey(album, photo));
}

void PhotoDetailRelay::OnPhotoImageReady(const UniqueID& photo, const QImage& image) {
  if (ImageDisplayView* view = Find<ImageDisplayView>(VIEW_ID_IMAGE_DISPLAY))
    view->SetPhotoImage(photo, image);
}

void PhotoDetailRelay::OnPhotoAdded(const PhotoRecord& record) {
  if (ExifPanelView* panel = Find<ExifPanelView>(VIEW_ID_EXIF_PANEL)) panel->ShowPhotoInfo(record);
  if (ThumbnailStripView* strip = Find<ThumbnailStripView>(VIEW_ID_THUMBNAIL_STRIP))
    strip->OnPhotoRecordLoaded(record.id);
}

void PhotoDetailRelay::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {
  if (ThumbnailStripView* strip = Find<ThumbnailStripView>(VIEW_ID_THUMBNAIL_STRIP))
    strip->RemovePhoto(album, photo);
}
