// The photos of the export that tests/disk/export_kill_child.cc runs and
// export_kill_unittest.cc resumes: 20 photos, two of one name and one
// without a name, each of its own bytes.

#ifndef TESTS_DISK_EXPORT_KILL_PHOTOS_H_
#define TESTS_DISK_EXPORT_KILL_PHOTOS_H_

#include <cstdio>
#include <string>
#include <vector>

#include "core/runtime/unique_id.h"
#include "core/transfer/export_file_names.h"

namespace export_kill {

struct KillPhoto {
  UniqueID id;
  std::string name;  // empty: saved under a name made of its id
  std::string bytes;
  // The name it takes in an empty folder, written in export order.
  std::string file_name;
};

inline constexpr int kPhotoCount = 20;
// The album of the album export.
inline const UniqueID kAlbum(7700, 31);
inline constexpr char kAlbumName[] = "Trip";

inline std::vector<KillPhoto> Photos() {
  std::vector<KillPhoto> photos;
  for (int i = 0; i < kPhotoCount; ++i) {
    KillPhoto photo;
    photo.id = UniqueID(7000 + i, 31);
    // Photos 7 and 8 share a name: the second is written as "IMG_0007(1).JPG".
    const int number = i == 8 ? 7 : i;
    char name[32];
    snprintf(name, sizeof(name), "IMG_%04d.JPG", number);
    photo.name = i == 12 ? std::string() : std::string(name);
    photo.bytes = std::string("\xFF\xD8\xFF\xE0", 4) + "photo-" + std::to_string(i) +
                  std::string(3000 + 97 * i, static_cast<char>('a' + i));
    photo.file_name = i == 8    ? std::string("IMG_0007(1).JPG")
                      : i == 12 ? export_names::IdFileName(photo.id) + ".jpg"
                                : photo.name;
    photos.push_back(photo);
  }
  return photos;
}

}  // namespace export_kill

#endif  // TESTS_DISK_EXPORT_KILL_PHOTOS_H_
