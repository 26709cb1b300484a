// Cover re-choice after photos entered or left an album.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/library/change_album_face.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

class CoverTest : public LibraryTest {
 protected:
  // The album cached with photos |photos| and cover |face| (-1: none
  // stored, i.e. unset; 0: the null id).
  void MakeAlbum(int64 n, const std::vector<int64>& photos, int64 face) {
    CacheAlbum(n, "album", face);
    library_->AddAlbum(IdBytes(n), "album");
    for (int64 p : photos) CachePhoto(n, p);
    CachedPhotoIds(Id(n));  // commits
  }

  // Runs a re-choice on the Worker thread and returns the cover it chose
  // (the changed album's face), or "none" when no change was asked.
  std::string Rechoose(bool append, int64 album, const std::vector<int64>& ids) {
    size_t changes = hub_.changed_albums.size();
    EXPECT_TRUE(RunOn(BrindleThread::WORKER, [&]() {
      if (append) {
        scoped_refptr<Brindle::ChangeAlbumFaceForAppend> face(
            new Brindle::ChangeAlbumFaceForAppend(provider()->albums_parts().face(), IdList(ids)));
        cache()->GetCollection(Id(album), face->NewGetCollectionCallback());
      } else {
        scoped_refptr<Brindle::ChangeAlbumFaceForDelete> face(
            new Brindle::ChangeAlbumFaceForDelete(provider()->albums_parts().face(), IdList(ids)));
        cache()->GetCollection(Id(album), face->NewGetCollectionCallback());
      }
    }));
    for (int i = 0; i < 3; ++i) Settle();
    if (hub_.changed_albums.size() == changes) return "none";
    EXPECT_EQ(changes + 1, hub_.changed_albums.size());
    UniqueID chosen = UniqueID::FromBytes(hub_.changed_albums.back()->face_photoid());
    if (chosen.IsNull()) return "null";
    if (chosen.IsUnset()) return "unset";
    return std::to_string(chosen.low);
  }
};

TEST_F(CoverTest, AddedPhotos) {
  struct Case {
    const char* name;
    int64 face;
    std::vector<int64> added;
    const char* expected;
  } cases[] = {
      {"album with a cover keeps it", 1, {5, 6}, "none"},
      {"unset cover: first added photo", -1, {5, 6}, "5"},
      {"null cover: first added photo", 0, {6, 5}, "6"},
      {"nothing added, no cover: the unset id", -1, {}, "unset"},
  };
  int64 album = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAlbum(++album, {1, 5, 6}, c.face);
    EXPECT_EQ(c.expected, Rechoose(true, album, c.added));
  }
  SCOPED_TRACE("album not cached");
  EXPECT_EQ("none", Rechoose(true, 999, {5}));
}

TEST_F(CoverTest, RemovedPhotos) {
  struct Case {
    const char* name;
    std::vector<int64> left;  // photos still in the album, in cache order
    int64 face;
    std::vector<int64> removed;
    const char* expected;
  } cases[] = {
      {"cover not removed", {1, 2, 3}, 1, {2}, "none"},
      {"cover removed, others left", {2, 3}, 1, {1}, "2"},
      {"removed ids the cache still lists are skipped", {1, 2, 3}, 1, {1, 2}, "3"},
      {"all removed", {}, 1, {1, 2}, "null"},
      {"no cover, photos left", {4}, -1, {1}, "4"},
      {"no cover, none left", {}, 0, {1}, "null"},
  };
  int64 album = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAlbum(++album, c.left, c.face);
    EXPECT_EQ(c.expected, Rechoose(false, album, c.removed));
  }
  SCOPED_TRACE("album not cached");
  EXPECT_EQ("none", Rechoose(false, 999, {1}));
}

}  // namespace
}  // namespace library_test
