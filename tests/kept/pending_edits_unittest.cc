// A change the service took stays over what the cache answers until the
// cache answers a read posted after its write: a read posted before the
// write and answered after the change left the queue must not bring the
// old value back to the screen (a rename, then a cover change read from
// the cache meanwhile).

#include "core/library/pending_edits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Brindle {
namespace {

scoped_refptr<Protobuf::Collection> Named(const std::string& name) {
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(UniqueID(1, 0).ToBytes());
  album->set_name(name);
  return album;
}

scoped_refptr<Protobuf::Collection> Cover(int64 photo) {
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(UniqueID(1, 0).ToBytes());
  album->set_face_photoid(UniqueID(photo, 0).ToBytes());
  return album;
}

// What the screen is told of |cached| (the album as a read answered it).
std::string Shown(const AlbumEdits& edits, const scoped_refptr<Protobuf::Collection>& cached) {
  Protobuf::Collection shown(*cached);
  edits.Overlay(UniqueID(1, 0), &shown);
  const UniqueID face = UniqueID::FromBytes(shown.face_photoid());
  return shown.name() + "/" + (face.IsValid() ? std::to_string(face.low) : "none");
}

TEST(PendingEditsTest, ATakenChangeStaysOverReadsUntilItSettles) {
  AlbumEdits edits;
  const UniqueID album(1, 0);
  const int kRename = 1, kCover = 2;
  std::vector<std::string> sent;
  edits.Add(album, &kRename, Named("旅行 2026"), [&] { sent.push_back("rename"); });
  edits.Add(album, &kCover, Cover(12), [&] { sent.push_back("cover"); });
  ASSERT_EQ(std::vector<std::string>{"rename"}, sent);

  // Read before the rename's write: the old name, both changes over it.
  const scoped_refptr<Protobuf::Collection> before = Named("旅行");
  EXPECT_EQ("旅行 2026/12", Shown(edits, before));

  // The rename is taken and its write queued: the cover goes out, and the
  // read answered now (posted before the write) still shows the new name.
  const uint64 token = edits.ResolveTaken(album, &kRename);
  EXPECT_EQ((std::vector<std::string>{"rename", "cover"}), sent);
  EXPECT_EQ(1u, edits.pending_count());
  EXPECT_EQ("旅行 2026/12", Shown(edits, before));

  // A read after the write answered: the cache holds the name from now on.
  edits.Settled(album, token);
  EXPECT_EQ("旅行/12", Shown(edits, before));
  EXPECT_EQ("旅行 2026/12", Shown(edits, Named("旅行 2026")));

  // A refused cover leaves nothing over the album.
  edits.Resolve(album, &kCover);
  EXPECT_EQ(0u, edits.pending_count());
  EXPECT_FALSE(edits.overlays_any());
  EXPECT_EQ("旅行/none", Shown(edits, before));
}

// Changes settle in any order, each by its own token; a later pending
// change lies over an earlier taken one.
TEST(PendingEditsTest, SettlingChangesLieUnderThePendingOnes) {
  AlbumEdits edits;
  const UniqueID album(1, 0);
  const int kFirst = 1, kSecond = 2, kThird = 3;
  edits.Add(album, &kFirst, Named("一"), [] {});
  edits.Add(album, &kSecond, Named("二"), [] {});
  edits.Add(album, &kThird, Named("三"), [] {});
  const uint64 first = edits.ResolveTaken(album, &kFirst);
  const uint64 second = edits.ResolveTaken(album, &kSecond);
  EXPECT_EQ("三/none", Shown(edits, Named("旧")));
  edits.Resolve(album, &kThird);  // refused
  EXPECT_EQ("二/none", Shown(edits, Named("旧")));
  edits.Settled(album, second);
  EXPECT_EQ("一/none", Shown(edits, Named("旧")));
  edits.Settled(album, first);
  EXPECT_EQ("旧/none", Shown(edits, Named("旧")));
  EXPECT_FALSE(edits.overlays_any());

  // Lists are copied only while something lies over them.
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  *list->add_collection() = *Named("旧");
  EXPECT_EQ(list.get(), AlbumsAsShown(edits, list).get());
  edits.Add(album, &kFirst, Named("一"), [] {});
  const uint64 again = edits.ResolveTaken(album, &kFirst);
  scoped_refptr<Protobuf::CollectionList> shown = AlbumsAsShown(edits, list);
  ASSERT_NE(list.get(), shown.get());
  EXPECT_EQ("一", shown->collection(0).name());
  edits.Settled(album, again);
}

// The item as shown is told by the newest change waiting: an earlier one,
// queued or already answered, leaves it to the later one.
TEST(PendingEditsTest, TheNewestWaitingChangeTellsTheItem) {
  AlbumEdits edits;
  const UniqueID album(1, 0), other(2, 0);
  const int kFirst = 1, kSecond = 2;
  EXPECT_FALSE(edits.HasLaterChange(album, &kFirst));
  edits.Add(album, &kFirst, Named("一"), [] {});
  EXPECT_FALSE(edits.HasLaterChange(album, &kFirst));
  edits.Add(album, &kSecond, Named("二"), [] {});
  EXPECT_TRUE(edits.HasLaterChange(album, &kFirst));
  EXPECT_FALSE(edits.HasLaterChange(album, &kSecond));
  EXPECT_FALSE(edits.HasLaterChange(other, &kFirst));
  // Answered before its read: the second still waits after it.
  const uint64 token = edits.ResolveTaken(album, &kFirst);
  EXPECT_TRUE(edits.HasLaterChange(album, &kFirst));
  edits.Resolve(album, &kSecond);
  EXPECT_FALSE(edits.HasLaterChange(album, &kFirst));
  EXPECT_FALSE(edits.HasLaterChange(album, &kSecond));
  edits.Settled(album, token);
}

}  // namespace
}  // namespace Brindle
