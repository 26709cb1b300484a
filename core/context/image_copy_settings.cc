/*
 * Takes the sizes and JPEG quality of an image's copies from the provider settings, for callers
 * that pass none of their own.
 */
#include "core/context/data_manager_context.h"
#include "core/image/image_copies.h"

ImageCopySizes ImageCopySizes::FromContext() {
  ImageCopySizes sizes;
  DataManagerContext* context = DataManagerContext::GetInstance();
  // Without a data layer, the struct's own initial values stand.
  if (!context) return sizes;
  sizes.display_size = context->display_size();
  sizes.thumbnail_max = context->thumbnail_max();
  sizes.thumbnail_min = context->thumbnail_min();
  sizes.jpeg_quality = context->jpeg_quality();
  return sizes;
}

void CreateThumbnailAndDisplay(UploadData* data, bool from_thumbnail) {
  CreateThumbnailAndDisplay(data, from_thumbnail, ImageCopySizes::FromContext());
}
