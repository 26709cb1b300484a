// The GUI's records: the album's photo-id list, the records of the wire
// messages and the thumbnail key's order.

#include "brindle/data/gui_data_records.h"

#include <gtest/gtest.h>

namespace {

// Ids of the tests differ in their first number; the second stays 0 unless a test needs it.
UniqueID Id(int64 n) { return UniqueID(n, 0); }

std::list<UniqueID> Ids(std::initializer_list<int64> ns) {
  std::list<UniqueID> ids;
  for (int64 n : ns) ids.push_back(Id(n));
  return ids;
}

std::vector<UniqueID> Vector(std::initializer_list<int64> ns) {
  std::vector<UniqueID> ids;
  for (int64 n : ns) ids.push_back(Id(n));
  return ids;
}

// Each case changes a fresh record, and the loop then puts the same questions to all of them:
// order, count, whether the list arrived, lookup and a removal that finds nothing.
TEST(AlbumRecordTest, PhotoIds) {
  struct Case {
    const char* name;
    std::function<void(AlbumRecord*)> change;
    std::vector<UniqueID> ids;
    bool loaded;
    bool result;  // of the last call that answers, where one does
  };
  const Case cases[] = {
      {"new record", [](AlbumRecord*) {}, {}, false, false},
      {"added before the list arrived",
       [](AlbumRecord* r) {
         // Ids added this way are held and counted, but do not make the list loaded:
         // GetPhotoIdVector gives 1, 2 while GetPhotoIds still returns false.
         r->AddPhotoId(Id(1));
         r->AddPhotoId(Id(2));
       },
       Vector({1, 2}), false, false},
      {"list (a, b, a, c) onto (c)",
       [](AlbumRecord* r) {
         // 3 is held already and keeps its place in front. Of the list 1, 2, 1, 3 the first two
         // are appended, and the second 1 and the 3 are duplicates, which leaves 3, 1, 2.
         r->AddPhotoId(Id(3));
         r->SetPhotoIds(Ids({1, 2, 1, 3}));
       },
       Vector({3, 1, 2}), true, true},
      {"remove an id not held",
       [](AlbumRecord* r) {
         // The removal itself is in the loop below, which tries 42, an id that no case holds.
         r->SetPhotoIds(Ids({1, 2}));
       },
       Vector({1, 2}), true, true},
      {"remove keeps the others' order",
       [](AlbumRecord* r) {
         r->SetPhotoIds(Ids({1, 2, 3, 4}));
         r->RemovePhotoId(Id(2));
       },
       Vector({1, 3, 4}), true, true},
      {"add twice",
       [](AlbumRecord* r) {
         r->SetPhotoIds(Ids({1}));
         // An id already held is not added again and does not move, while 5 is new and goes to the
         // end.
         r->AddPhotoId(Id(1));
         r->AddPhotoId(Id(5));
       },
       Vector({1, 5}), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlbumRecord record;
    c.change(&record);
    EXPECT_EQ(c.ids, record.GetPhotoIdVector());
    EXPECT_EQ(c.ids.size(), record.GetPhotoCount());
    EXPECT_EQ(c.loaded, record.photos_loaded());
    // 99 is in no case, so it shows what GetPhotoIds did with the list: a loaded record replaces
    // the contents instead of appending, and one not loaded leaves them.
    std::list<UniqueID> out = Ids({99});
    EXPECT_EQ(c.loaded, record.GetPhotoIds(&out));
    if (c.loaded) {
      EXPECT_EQ(std::list<UniqueID>(c.ids.begin(), c.ids.end()), out);
    } else {
      EXPECT_EQ(Ids({99}), out) << "the list is left alone before it arrived";
    }
    for (const UniqueID& id : c.ids) EXPECT_TRUE(record.HasPhoto(id));
    // Removing an unknown id returns false and must not disturb the order, which is compared again
    // after it.
    EXPECT_FALSE(record.RemovePhotoId(Id(42)));
    EXPECT_EQ(c.ids, record.GetPhotoIdVector());
  }
}

TEST(AlbumRecordTest, CopiesKeepThePhotoList) {
  AlbumRecord record;
  record.name = L"旅行";
  record.SetPhotoIds(Ids({1, 2}));
  AlbumRecord copy(record);
  AlbumRecord assigned;
  // Assigning to a record that already exists uses the assignment operator; an initialisation from
  // record would use the copy constructor a second time.
  assigned = record;
  for (const AlbumRecord* r : {&copy, &assigned}) {
    EXPECT_EQ(L"旅行", r->name);
    EXPECT_TRUE(r->photos_loaded());
    EXPECT_TRUE(r->HasPhoto(Id(2)));
    EXPECT_EQ(Vector({1, 2}), r->GetPhotoIdVector());
  }
}

TEST(RecordConversionTest, AlbumFromCollection) {
  struct Case {
    const char* name;
    std::function<void(Protobuf::Collection*)> fill;
    UniqueID cover;
    int32 share_count;
  };
  // 15 bytes are too few for an id, so such a cover becomes the default UniqueID(), the same as no
  // cover at all.
  const Case cases[] = {
      {"no extension, no cover", [](Protobuf::Collection*) {}, UniqueID(), 0},
      {"short cover id",
       [](Protobuf::Collection* c) { c->set_face_photoid(std::string(15, '\1')); }, UniqueID(), 0},
      {"cover and share count",
       [](Protobuf::Collection* c) {
         c->set_face_photoid(Id(7).ToBytes());
         // The share count travels in an extension of the message; without it the record has 0.
         c->SetExtension(Protobuf::CollectionExtend::shared_count, 3);
       },
       Id(7), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Protobuf::Collection collection;
    // The negative second number checks that the sign survives the way through bytes and back.
    collection.set_id(UniqueID(5, -2).ToBytes());
    collection.set_name("家庭 2026");
    collection.set_create_time(11);
    collection.set_last_modify(12);
    collection.set_type(Protobuf::LINKED_IN);
    collection.set_shared_from("鲍勃");
    collection.set_shared_path("share/5");
    collection.set_collection_size(4096);
    collection.set_owner_id(77);
    collection.set_photo_count(9);
    c.fill(&collection);
    AlbumRecord record = AlbumRecordFromCollection(collection);
    EXPECT_EQ(UniqueID(5, -2), record.id);
    EXPECT_EQ(L"家庭 2026", record.name);
    EXPECT_EQ(L"鲍勃", record.sharedFrom);
    EXPECT_EQ(L"share/5", record.sharedPath);
    EXPECT_EQ(11, record.createTime);
    EXPECT_EQ(12, record.lastModify);
    EXPECT_EQ(Protobuf::LINKED_IN, record.type);
    EXPECT_EQ(4096, record.size);
    EXPECT_EQ(77, record.ownerId);
    EXPECT_EQ(c.cover, record.coverId);
    EXPECT_EQ(c.share_count, record.shareCount);
    EXPECT_FALSE(record.photos_loaded()) << "the photo count is not a photo list";
    // GetPhotoCount counts the ids held, so the 9 set in the message does not show up here.
    EXPECT_EQ(0u, record.GetPhotoCount());
  }
}

TEST(RecordConversionTest, PhotoFromPhotoTurnsTheSizeByOrientation) {
  struct Case {
    int orientation;
    int width;
    int height;
  };
  // Orientations 5, 6 and 8 swap the sides, so 4000 x 3000 becomes 3000 x 4000; 1, 3 and the value
  // 0 leave them as they are.
  const Case cases[] = {{1, 4000, 3000}, {3, 4000, 3000}, {5, 3000, 4000},
                        {6, 3000, 4000}, {8, 3000, 4000}, {0, 4000, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    Protobuf::Photo photo;
    photo.set_id(Id(9).ToBytes());
    photo.set_name("海边.jpg");
    photo.set_width(4000);
    photo.set_height(3000);
    photo.set_orientation(c.orientation);
    PhotoRecord record = PhotoRecordFromPhoto(photo);
    EXPECT_EQ(Id(9), record.id);
    EXPECT_EQ(L"海边.jpg", record.GetName());
    EXPECT_EQ(QSize(c.width, c.height), record.size);
    // The orientation is kept although the size is turned already, so code that reads both must
    // not swap the sides again.
    EXPECT_EQ(c.orientation, record.orientation);
    ASSERT_TRUE(record.photo);
    EXPECT_NE(&photo, record.photo.get()) << "the record keeps its own copy";
    // Changed after the conversion: a record that merely pointed at the caller's message would now
    // show the new name.
    photo.set_name("changed");
    EXPECT_EQ("海边.jpg", record.photo->name());
    PhotoRecord copy = record;
    EXPECT_EQ(record.photo.get(), copy.photo.get()) << "copies share the message";
  }
}

TEST(RecordConversionTest, ContactFromContact) {
  Protobuf::Contact contact;
  // The owner's id differs from the contact's, so a conversion that took the wrong one would give
  // 42 instead of 77.
  contact.set_ownerid(42);
  contact.set_contractid(77);
  contact.set_loginid("13800000000");
  contact.set_accounttype("phone");
  contact.set_memo("老同学");
  NewContactRecord record = NewContactRecordFromContact(contact);
  EXPECT_EQ(77, record.userId);
  EXPECT_EQ(L"13800000000", record.loginId);
  EXPECT_EQ(L"phone", record.accountType);
  // The message fills neither name nor avatar, and the memo is not taken for a name. The display
  // name therefore falls back on the login id until a name is set.
  EXPECT_TRUE(record.name.empty());
  EXPECT_TRUE(record.avatar.isNull());
  EXPECT_EQ(L"13800000000", record.GetDisplayName());
  record.name = L"鲍勃";
  EXPECT_EQ(L"鲍勃", record.GetDisplayName());
}

TEST(AlbumPhotoKeyTest, OrdersByAlbumThenPhotoSigned) {
  // Strictly ascending. The second number of an id weighs more than the first and both are signed:
  // album (0, -1) comes before (-5, 0), and (1, 0) before (0, 1). The photo decides between equal
  // albums, as in the three middle keys; the first key leads despite its large photo id.
  const AlbumPhotoKey ordered[] = {
      AlbumPhotoKey(UniqueID(0, -1), UniqueID(9, 9)),
      AlbumPhotoKey(UniqueID(-5, 0), UniqueID(1, 0)),
      AlbumPhotoKey(UniqueID(1, 0), UniqueID(0, -3)),
      AlbumPhotoKey(UniqueID(1, 0), UniqueID(-1, 0)),
      AlbumPhotoKey(UniqueID(1, 0), UniqueID(2, 0)),
      AlbumPhotoKey(UniqueID(0, 1), UniqueID(0, 0)),
  };
  const size_t n = sizeof(ordered) / sizeof(ordered[0]);
  // All pairs are tried in both directions, so a key that is less than itself, or two keys each
  // less than the other, would be caught. A map needs both to hold.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      EXPECT_EQ(i < j, ordered[i] < ordered[j]) << i << " < " << j;
      EXPECT_EQ(i == j, ordered[i] == ordered[j]) << i << " == " << j;
    }
  }
}

}  // namespace
