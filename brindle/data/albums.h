#ifndef BRINDLE_DATA_ALBUMS_H_
#define BRINDLE_DATA_ALBUMS_H_

#include <list>
#include <map>

#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"

// The albums module: the signed-in user's albums and their photo ids. The
// handlers below receive the data proxy's replies and events.
class AlbumsModel : public DataModule {
 public:
  AlbumsModel();

  bool Init() override;
  void Shutdown() override;

  virtual void OnAllAlbums(const std::list<AlbumRecord>& albums);
  virtual void OnAlbumPhotoList(const UniqueID& album, const std::list<UniqueID>& photos);
  virtual void OnAlbumAdded(const AlbumRecord& album);
  virtual void OnAlbumImported(const AlbumRecord& album);
  virtual void OnAlbumChanged(const UniqueID& album, const AlbumRecord& record);
  virtual void OnAlbumDeleted(const UniqueID& album);
  virtual void OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo);
  virtual void OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo);
  virtual void OnAlbumSharedCount(const UniqueID& album, int count);
  virtual void OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& list);

  // --- Cover ids for the thumbnail cache (the stand-in keeps only these) ---
  // False for an album not held; otherwise true with its cover photo id.
  bool GetAlbumCover(const UniqueID& album, UniqueID* cover) const;

 protected:
  ~AlbumsModel() override;

 private:
  std::map<UniqueID, UniqueID> covers_;
};

#endif  // BRINDLE_DATA_ALBUMS_H_
