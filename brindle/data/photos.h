#ifndef BRINDLE_DATA_PHOTOS_H_
#define BRINDLE_DATA_PHOTOS_H_

#include <map>

#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"

// The photos module: one record per photo the pages asked about. AddPhoto
// receives the data proxy's photo replies, UpdatePhoto its photo-changed
// events.
class PhotosModel : public DataModule {
 public:
  PhotosModel();

  bool Init() override;
  void Shutdown() override;

  virtual void AddPhoto(const PhotoRecord& record);
  virtual void UpdatePhoto(const PhotoRecord& record);

  // --- Orientations for the thumbnail cache (the stand-in keeps only these) ---
  // The photo's EXIF orientation (1 for an unknown photo); true when known.
  bool GetPhotoOrientation(const UniqueID& photo, int32* orientation) const;

 protected:
  ~PhotosModel() override;

 private:
  std::map<UniqueID, int32> orientations_;
};

#endif  // BRINDLE_DATA_PHOTOS_H_
