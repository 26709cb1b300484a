// The latest-value readers writes start from: the queued value first, else
// the stored row of their own table, whatever was read before.

#include <string>

#include "collections_photos_fixture.h"

namespace {

using collections_photos_test::NewAlbum;
using collections_photos_test::NewPhoto;

class CacheLatestTest : public collections_photos_test::CollectionsPhotosTest {};

// One id names an album and a photo, so a reader that ran the other table's
// query would still find a row, only the wrong one.
TEST_F(CacheLatestTest, EachReaderReadsItsOwnTableInAnyOrder) {
  const UniqueID id(5, 50);
  StoreAlbum(NewAlbum(id, "album"));
  manager_->UpdatePhoto(NewPhoto(id, "photo"));
  Commit();
  ASSERT_EQ(1, QueryInt("SELECT COUNT(*) FROM collections" + Where(id)));
  ASSERT_EQ(1, QueryInt("SELECT COUNT(*) FROM photos" + Where(id)));

  const char* orders[] = {"cpcp", "pcpc", "ccpp"};
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    OnDB([&] {
      for (const char* step = order; *step; ++step) {
        if (*step == 'c') {
          scoped_refptr<Protobuf::Collection> album = manager_->LatestCollection(id);
          ASSERT_TRUE(album);
          EXPECT_EQ("album", album->name());
        } else {
          scoped_refptr<Protobuf::Photo> photo = manager_->LatestPhoto(id);
          ASSERT_TRUE(photo);
          EXPECT_EQ("photo", photo->name());
        }
      }
    });
  }
}

TEST_F(CacheLatestTest, AQueuedValueComesFirstAsACopy) {
  const UniqueID id(6, 60), absent(7, 70);
  StoreAlbum(NewAlbum(id, "stored"));
  manager_->UpdateCollection(NewAlbum(id, "queued"));
  manager_->UpdatePhoto(NewPhoto(id, "queued photo"));
  Settle();
  OnDB([&] {
    scoped_refptr<Protobuf::Collection> album = manager_->LatestCollection(id);
    ASSERT_TRUE(album);
    EXPECT_EQ("queued", album->name());
    album->set_name("changed by the caller");
    EXPECT_EQ("queued", manager_->LatestCollection(id)->name());
    scoped_refptr<Protobuf::Photo> photo = manager_->LatestPhoto(id);
    ASSERT_TRUE(photo);
    EXPECT_EQ("queued photo", photo->name());
    EXPECT_FALSE(manager_->LatestCollection(absent));
    EXPECT_FALSE(manager_->LatestPhoto(absent));
  });
}

}  // namespace
