// Cached copies that are not what the cache stored: a photo row naming a
// local original far larger than any import makes, a display copy swapped
// for another photo's.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QImage>

#include "core/cache/cached_copies.h"
#include "core/image/image_codec.h"
#include "tests/cache_ops/collections_photos_fixture.h"

namespace collections_photos_test {
namespace {

using cache::CacheManager;

typedef CollectionsPhotosTest HostileCachedCopiesTest;

// A sound JPEG of a gradient in |tint|, of exactly |size| bytes (a comment
// segment makes up the difference) when |size| is given.
std::string GradientJpeg(QRgb tint, size_t size = 0) {
  QImage image(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, qRgb(qRed(tint) * x / 320, qGreen(tint) * y / 240, qBlue(tint)));
    }
  }
  std::string jpeg;
  EXPECT_TRUE(image_codec::EncodeJpeg(image, 85, &jpeg));
  if (size == 0) return jpeg;
  EXPECT_GE(size, jpeg.size() + 4);
  const size_t body = size - jpeg.size() - 4;
  std::string comment("\xFF\xFE", 2);
  comment.push_back(static_cast<char>((body + 2) >> 8));
  comment.push_back(static_cast<char>((body + 2) & 0xFF));
  comment.append(body, 'c');
  return jpeg.substr(0, 2) + comment + jpeg.substr(2);
}

// The display and original reads answer that they have no copy (the photo
// operations then fetch the service's) without reading it, and the user's
// file stays.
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

// A display copy is served only as the digest kept when it was stored
// says: swapped for another sound JPEG of the same size, in this run or
// before the next, it is deleted and fetched again. One stored without a
// digest (by an older program) is checked as before: it must decode.
TEST_F(HostileCachedCopiesTest, ADisplayCopySwappedForAnotherIsFetchedAgain) {
  const std::string given = GradientJpeg(qRgb(250, 200, 40));
  const std::string other = GradientJpeg(qRgb(20, 90, 250), given.size() + 64);
  const std::string same_size = GradientJpeg(qRgb(20, 90, 250), given.size());
  ASSERT_EQ(given.size(), same_size.size());
  ASSERT_NE(given, same_size);
  struct Case {
    const char* name;
    const std::string* on_disk;  // what the copy's file holds when it is read
    bool new_run;                // the cache opened again before the read
    bool digest_dropped;         // stored by a program that kept no digest
    bool served;
  } cases[] = {
      {"as stored", &given, false, false, true},
      {"as stored, the next run", &given, true, false, true},
      {"swapped, same size", &same_size, false, false, false},
      {"swapped, same size, the next run", &same_size, true, false, false},
      {"swapped, another size, the next run", &other, true, false, false},
      {"swapped, no digest kept", &same_size, true, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UniqueID photo(100 + n++, 9);
    manager_->SetPhotoDisplay(photo, Bytes(given));
    Commit();
    if (c.digest_dropped) Exec("DELETE FROM DisplayCopies" + Where(photo));
    const fs::path file =
        dir_ / "data" /
        cache::FileRepository::GetFileId(photo, cache::FileRepository::displayPrefix);
    ASSERT_TRUE(fs::exists(file));
    if (c.on_disk != &given) {
      // Another file renamed into its place, as a copy program would.
      const fs::path swap = dir_ / "swap";
      std::ofstream(swap, std::ios::binary) << *c.on_disk;
      fs::rename(swap, file);
    }
    if (c.new_run) NewManager();
    std::vector<ImageAnswer> answers = ReadImage(&cache::CacheManager::GetPhotoDisplayOnly, photo);
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(c.served, answers[0].has_bytes);
    if (c.served) {
      EXPECT_EQ(*c.on_disk, answers[0].bytes);
    }
    EXPECT_EQ(c.served, fs::exists(file));
    if (!c.served) {
      // The service's copy, fetched again, is served.
      manager_->SetPhotoDisplay(photo, Bytes(given));
      answers = ReadImage(&cache::CacheManager::GetPhotoDisplayOnly, photo);
      ASSERT_EQ(1u, answers.size());
      EXPECT_EQ(given, answers[0].bytes);
    }
  }
}

}  // namespace
}  // namespace collections_photos_test
