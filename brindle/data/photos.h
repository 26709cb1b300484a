#ifndef BRINDLE_DATA_PHOTOS_H_
#define BRINDLE_DATA_PHOTOS_H_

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

 protected:
  ~PhotosModel() override;
};

#endif  // BRINDLE_DATA_PHOTOS_H_
