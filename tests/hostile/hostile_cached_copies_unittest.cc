// A photo row of the cache naming a local original far larger than any
// import makes: the display and original reads answer that they have no
// copy (the photo operations then fetch the service's) without reading it,
// and the user's file stays.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/cache/cached_copies.h"
#include "tests/cache_ops/collections_photos_fixture.h"

namespace collections_photos_test {
namespace {

using cache::CacheManager;

typedef CollectionsPhotosTest HostileCachedCopiesTest;

TEST_F(HostileCachedCopiesTest, AHugeLocalOriginalIsNeverReadAsTheCopy) {
  const UniqueID album(1, 9), photo(2, 9);
  const std::string local = WriteLocalFile("huge.cr2", "");
  // Sparse: no disk is used.
  ASSERT_EQ(0, ::truncate(local.c_str(), 3LL * 1024 * 1024 * 1024));
  manager_->AppendPhoto(album, photo, NewPhoto(photo, "huge.cr2", "/share/huge"), FilePath(local),
                        nullptr);
  Commit();

  for (auto read : {&CacheManager::GetPhotoDisplay, &CacheManager::GetPhotoOriginal}) {
    std::vector<ImageAnswer> answers = ReadImage(read, photo);
    ASSERT_EQ(1u, answers.size());
    EXPECT_FALSE(answers[0].has_bytes);
    EXPECT_EQ("/share/huge", answers[0].share_path);
  }
  EXPECT_EQ(3LL * 1024 * 1024 * 1024, static_cast<int64>(fs::file_size(local)));
}

}  // namespace
}  // namespace collections_photos_test
