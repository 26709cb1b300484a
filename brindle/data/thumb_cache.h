#ifndef BRINDLE_DATA_THUMB_CACHE_H_
#define BRINDLE_DATA_THUMB_CACHE_H_

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/data_module.h"
#include "core/unique_id.h"

// The thumbnail cache: album covers, photo thumbnails, display copies and
// originals. The data proxy hands it every image reply, also one without
// bytes; the manager configures it once every module is initialised.
class ThumbCache : public DataModule {
 public:
  ThumbCache();

  bool Init() override;
  void Shutdown() override;

  // The photo table's limit and slack.
  virtual void Configure(int32 limit, int32 slack);
  virtual void Clear();
  // Drops the album's cached cover; true when one was cached.
  virtual bool RemoveAlbumThumbnail(const UniqueID& album);

  virtual void DidGetPhotoThumbnail(const UniqueID& album, const UniqueID& photo,
                                    const scoped_refptr<base::RefCountedString>& bytes);
  // A display copy or an original; |album| is unset.
  virtual void DidGetPhotoRawImage(const UniqueID& album, const UniqueID& photo,
                                   const scoped_refptr<base::RefCountedString>& bytes);

 protected:
  ~ThumbCache() override;
};

#endif  // BRINDLE_DATA_THUMB_CACHE_H_
