// Collection operations of the photo cache: albums and events, their photo
// pairs and share lists.

#include <string>
#include <vector>

#include "collections_photos_fixture.h"

namespace collections_photos_test {
namespace {

using cache::CacheManager;

// TEST_F takes the suite name from its first argument, so through this alias the tests are grouped
// as CollectionOpsTest while they run on the shared fixture class.
typedef CollectionsPhotosTest CollectionOpsTest;

// An id is a (low, high) pair. Albums and the event share the high half 1 and the photos the high
// half 5, so a statement that matched the high half alone would hit the siblings as well.
const UniqueID kAlbumA(11, 1);
const UniqueID kAlbumB(12, 1);
const UniqueID kEvent(13, 1);
const UniqueID kPhoto1(101, 5);
const UniqueID kPhoto2(102, 5);
const UniqueID kPhoto3(103, 5);

// Keeps the order of the answer, so a comparison of the result checks the sorting as well as the
// membership.
std::vector<std::string> Names(const Protobuf::CollectionList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.collection_size(); ++i) names.push_back(list.collection(i).name());
  return names;
}

class CollectionListTest : public CollectionOpsTest {
 protected:
  std::vector<std::string> ListAlbums() {
    std::vector<std::string> names;
    // Tells a callback that never ran apart from an empty list; both would leave |names| empty.
    bool answered = false;
    // The callback writes to locals by reference, so Settle() has to run it before this method
    // returns.
    manager_->GetAllCollection(MakeCallback<const scoped_refptr<Protobuf::CollectionList>&>(
        [&](const scoped_refptr<Protobuf::CollectionList>& list) {
          answered = true;
          // A failing ASSERT leaves only the lambda. |names| then stays empty and the caller's
          // comparison fails too.
          ASSERT_TRUE(list);
          names = Names(*list);
        }));
    Settle();
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // method that returns a vector.
    EXPECT_TRUE(answered);
    return names;
  }
};

TEST_F(CollectionListTest, StoredAlbumsInOrderThenQueuedOnesEventsLeftOut) {
  // The third argument is the create time. This album has the smallest, 1, yet is expected last,
  // because it is the one marked not_upload.
  scoped_refptr<Protobuf::Collection> local = NewAlbum(UniqueID(1, 9), "local", 1);
  local->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  scoped_refptr<Protobuf::Collection> event = NewAlbum(kEvent, "event", 2);
  event->set_type(Protobuf::EVENT);
  manager_->AppendCollection(local, nullptr);
  // Appended before "early" but with the later time, 300 against 200, so the order of insertion
  // cannot give the expected list.
  manager_->AppendCollection(NewAlbum(UniqueID(2, 9), "late", 300), nullptr);
  manager_->AppendCollection(NewAlbum(UniqueID(3, 9), "early", 200), nullptr);
  manager_->AppendCollection(event, nullptr);
  Commit();
  EXPECT_EQ((std::vector<std::string>{"early", "late", "local"}), ListAlbums());

  // Queued, not committed: a new album is listed after the rows, an update
  // takes its row's place, a new event is not listed among the albums.
  scoped_refptr<Protobuf::Collection> renamed(new Protobuf::Collection);
  // Only the id and the new name are set. The place between "early" and "local" therefore has to
  // come from the stored row, not from this message.
  renamed->set_id(UniqueID(2, 9).ToBytes());
  renamed->set_name("late renamed");
  manager_->UpdateCollection(renamed);
  // Neither the low half 0 nor the time 1 moves this album forward: it is expected last, so queued
  // albums go behind the rows instead of being sorted in among them.
  manager_->AppendCollection(NewAlbum(UniqueID(0, 9), "queued", 1), nullptr);
  scoped_refptr<Protobuf::Collection> event2 = NewAlbum(UniqueID(4, 9), "event2", 1);
  event2->set_type(Protobuf::EVENT);
  manager_->AppendCollection(event2, nullptr);
  EXPECT_EQ((std::vector<std::string>{"early", "late renamed", "local", "queued"}), ListAlbums());
  // Listing must not commit the queue. The name came from the waiting insert, and the table still
  // has no such row.
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collections WHERE Name='queued'"));
}

TEST_F(CollectionOpsTest, GetCollectionAnswersQueuedThenStoredValueAndNullWhenAbsent) {
  bool answered = false;
  EXPECT_FALSE(GetCollection(kAlbumA, &answered));
  EXPECT_TRUE(answered);  // "Not stored" is a null answer, not silence.

  scoped_refptr<Protobuf::Collection> album = NewAlbum(kAlbumA, "Trip");
  album->SetExtension(Protobuf::CollectionExtend::src_folder, "/home/u/Trip");
  bool queued = false;
  // The answer reports that the insert was accepted into the queue. It arrives while the table is
  // still empty, so callers must not read it as "written to disk".
  manager_->AppendCollection(album, MakeCallback<bool>([&](bool ok) { queued = ok; }));
  scoped_refptr<Protobuf::Collection> pending = GetCollection(kAlbumA);
  EXPECT_TRUE(queued);
  ASSERT_TRUE(pending);
  EXPECT_EQ("Trip", pending->name());
  EXPECT_NE(album.get(), pending.get());  // A copy, never the caller's message.
  // Proves that |pending| was answered from the queue: no row exists yet.
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collections"));

  Commit();
  scoped_refptr<Protobuf::Collection> stored = GetCollection(kAlbumA);
  ASSERT_TRUE(stored);
  EXPECT_EQ("Trip", stored->name());
  // src_folder is an extension field, so this checks that extensions survive the way through the
  // row and not just the plain fields.
  EXPECT_EQ("/home/u/Trip", stored->GetExtension(Protobuf::CollectionExtend::src_folder));
}

TEST_F(CollectionOpsTest, UpdateCollectionMergesIntoStoredOrQueuedValue) {
  scoped_refptr<Protobuf::Collection> album = NewAlbum(kAlbumA, "Trip", 100);
  album->set_shared_path("/s/a");
  // 2^40 does not fit in 32 bits; cut down to them it would read back as 0.
  album->set_owner_id(int64(1) << 40);
  album->SetExtension(Protobuf::CollectionExtend::src_folder, "/home/u/Trip");
  album->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  album->SetExtension(Protobuf::CollectionExtend::shared_count, 3);
  StoreAlbum(album);

  scoped_refptr<Protobuf::Collection> change(new Protobuf::Collection);
  // The change is sparse. A field it leaves unset means "keep the old value", which is why create
  // time, shared path and owner are expected to survive.
  change->set_id(kAlbumA.ToBytes());
  change->set_name("Holiday");
  // Update-only columns: these three are not written by an update.
  change->SetExtension(Protobuf::CollectionExtend::src_folder, "/elsewhere");
  change->SetExtension(Protobuf::CollectionExtend::not_upload, false);
  change->SetExtension(Protobuf::CollectionExtend::shared_count, 9);
  manager_->UpdateCollection(change);
  scoped_refptr<Protobuf::Collection> pending = GetCollection(kAlbumA);
  ASSERT_TRUE(pending);
  EXPECT_EQ("Holiday", pending->name());
  // The change never set shared_path, so this value can only come from the stored album. The
  // pending value is the merged whole, not the bare change.
  EXPECT_EQ("/s/a", pending->shared_path());

  // A second update before the batch merges into the queued value.
  scoped_refptr<Protobuf::Collection> change2(new Protobuf::Collection);
  // This change has no name. Merged into the row instead of the queued value, it would bring back
  // "Trip" and lose the first update.
  change2->set_id(kAlbumA.ToBytes());
  change2->set_collection_size(4096);
  manager_->UpdateCollection(change2);
  // Both updates reach the row in this one batch, so the checks below see their combined result.
  Commit();

  scoped_refptr<Protobuf::Collection> stored = GetCollection(kAlbumA);
  ASSERT_TRUE(stored);
  EXPECT_EQ("Holiday", stored->name());
  EXPECT_EQ(100, stored->create_time());
  EXPECT_EQ("/s/a", stored->shared_path());
  EXPECT_EQ(4096, stored->collection_size());
  EXPECT_EQ(int64(1) << 40, stored->owner_id());
  // The row keeps "/home/u/Trip", true and 3, although the first change carried "/elsewhere",
  // false and 9 for the same fields.
  EXPECT_EQ("/home/u/Trip", stored->GetExtension(Protobuf::CollectionExtend::src_folder));
  EXPECT_TRUE(stored->GetExtension(Protobuf::CollectionExtend::not_upload));
  EXPECT_EQ(3, stored->GetExtension(Protobuf::CollectionExtend::shared_count));
}

TEST_F(CollectionOpsTest, UpdateCollectionWritesTypeColumnsByKind) {
  // One type is spread over two columns. An event writes CollectionType 2 and leaves ShareFlag
  // NULL; a shared album writes CollectionType 0 and puts the direction in ShareFlag, 1 for out
  // and 10 for in.
  struct Case {
    const char* what;
    bool has_type;
    Protobuf::CollectionType type;
    int64 share_flag;  // -1: NULL
    int64 collection_type;
  } cases[] = {
      {"event", true, Protobuf::EVENT, -1, 2},
      {"album shared out", true, Protobuf::LINKED_OUT, 1, 0},
      {"album shared in", true, Protobuf::LINKED_IN, 10, 0},
      {"album without type", false, Protobuf::NONE, -1, 0},
  };
  int64 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own row, with low halves 500 to 503, so no case sees columns written by
    // an earlier one.
    UniqueID id(500 + n++, 1);
    StoreAlbum(NewAlbum(id, c.what));
    scoped_refptr<Protobuf::Collection> change(new Protobuf::Collection);
    change->set_id(id.ToBytes());
    // Setting NONE explicitly would still mark the field as present, so the untyped case must skip
    // the call to test a change that has no type at all.
    if (c.has_type) change->set_type(c.type);
    manager_->UpdateCollection(change);
    Commit();
    // The second argument is the value returned for NULL. With -1 a NULL flag stays distinct from
    // a stored 0.
    EXPECT_EQ(c.share_flag, QueryInt("SELECT ShareFlag FROM collections" + Where(id), -1));
    EXPECT_EQ(c.collection_type, QueryInt("SELECT CollectionType FROM collections" + Where(id)));
  }
}

TEST_F(CollectionOpsTest, UpdateOfUnknownCollectionChangesNothingAndIsNotAnswered) {
  // The message has a name as well as an id, but an update must never create an album out of it.
  scoped_refptr<Protobuf::Collection> change = NewAlbum(kAlbumB, "ghost");
  manager_->UpdateCollection(change);
  // Looked up before and after the commit: the update may neither show as a pending value nor add
  // a row when the batch runs.
  EXPECT_FALSE(GetCollection(kAlbumB));
  Commit();
  EXPECT_FALSE(GetCollection(kAlbumB));
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collections"));
}

TEST_F(CollectionOpsTest, ChangeCollectionFaceID) {
  // Not stored: null, nothing queued.
  bool answered = false;
  scoped_refptr<Protobuf::Collection> answer;
  // Resets both results before each call, so an answer left from an earlier call cannot satisfy
  // the checks of the next one.
  auto ask = [&](const UniqueID& id, const UniqueID& face) {
    answered = false;
    answer = nullptr;
    manager_->ChangeCollectionFaceID(id, face,
                                     MakeCallback<const scoped_refptr<Protobuf::Collection>&>(
                                         [&](const scoped_refptr<Protobuf::Collection>& c) {
                                           answered = true;
                                           answer = c;
                                         }));
    Settle();
  };
  ask(kAlbumA, kPhoto1);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(answer);
  // Asking for an unknown album must leave no write behind that would later run against a missing
  // row.
  OnDB([&] { EXPECT_EQ(0u, manager_->queued_task_count()); });

  // A queued insert is flushed first, so the album is found.
  manager_->AppendCollection(NewAlbum(kAlbumA, "Trip"), nullptr);
  ask(kAlbumA, kPhoto2);
  ASSERT_TRUE(answer);
  // The answer is the whole collection with the new face in it, not just the id that was passed.
  EXPECT_EQ("Trip", answer->name());
  EXPECT_EQ(kPhoto2, UniqueID::FromBytes(answer->face_photoid()));
  scoped_refptr<Protobuf::Collection> pending = GetCollection(kAlbumA);
  ASSERT_TRUE(pending);
  // The face change itself is still waiting for the batch here, and GetCollection already shows
  // it.
  EXPECT_EQ(kPhoto2, UniqueID::FromBytes(pending->face_photoid()));
  Commit();
  // The id is split over two columns: for kPhoto2 the low half 102 goes to FacePhotoID1 and the
  // high half 5 to FacePhotoID2.
  EXPECT_EQ(kPhoto2.low, QueryInt("SELECT FacePhotoID1 FROM collections" + Where(kAlbumA)));
  EXPECT_EQ(kPhoto2.high, QueryInt("SELECT FacePhotoID2 FROM collections" + Where(kAlbumA)));
}

TEST_F(CollectionOpsTest, SetCollectionUploadedWritesFlagAndTimes) {
  scoped_refptr<Protobuf::Collection> album = NewAlbum(kAlbumA, "Imported", 5);
  album->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  manager_->AppendCollection(album, nullptr);
  // The argument is the inverse of the column: uploaded = true stores NotUpload 0. The time 777
  // replaces the album's own time 5 and goes into both date columns. The insert is still queued at
  // this point, so the call has to work on an album that has no row yet.
  manager_->SetCollectionUploaded(kAlbumA, true, 777);
  // The queued value already shows what the row will hold.
  scoped_refptr<Protobuf::Collection> pending = GetCollection(kAlbumA);
  ASSERT_TRUE(pending);
  EXPECT_FALSE(pending->GetExtension(Protobuf::CollectionExtend::not_upload));
  EXPECT_EQ(777, pending->create_time());
  Commit();
  EXPECT_EQ(0, QueryInt("SELECT NotUpload FROM collections" + Where(kAlbumA)));
  EXPECT_EQ(777, QueryInt("SELECT CreatDate FROM collections" + Where(kAlbumA)));
  EXPECT_EQ(777, QueryInt("SELECT LastModify FROM collections" + Where(kAlbumA)));

  // The way back sets the flag again. Only the flag is checked afterwards; the test fixes nothing
  // about what the time 0 does to the date columns.
  manager_->SetCollectionUploaded(kAlbumA, false, 0);
  Commit();
  EXPECT_EQ(1, QueryInt("SELECT NotUpload FROM collections" + Where(kAlbumA)));
  scoped_refptr<Protobuf::Collection> stored = GetCollection(kAlbumA);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->GetExtension(Protobuf::CollectionExtend::not_upload));
}

TEST_F(CollectionOpsTest, UpdateQueuedAfterUploadedDoesNotUndoIt) {
  scoped_refptr<Protobuf::Collection> album = NewAlbum(kAlbumA, "Imported", 5);
  album->SetExtension(Protobuf::CollectionExtend::not_upload, true);
  StoreAlbum(album);
  // The service has created the album; the synchronisation renames it
  // before the batch runs.
  manager_->SetCollectionUploaded(kAlbumA, true, 900);
  // The rename carries neither times nor flag, so both are filled in from the value it is merged
  // into.
  scoped_refptr<Protobuf::Collection> change(new Protobuf::Collection);
  change->set_id(kAlbumA.ToBytes());
  change->set_name("Renamed");
  // The merge has to start from the queued value with time 900 and not_upload cleared. Starting
  // from the row would write back time 5 and NotUpload 1, and the album would count as local
  // again.
  manager_->UpdateCollection(change);
  Commit();
  // The name comes from the second write and the dates and flag from the first; one row must show
  // both.
  EXPECT_EQ("Renamed", QueryText("SELECT Name FROM collections" + Where(kAlbumA)));
  EXPECT_EQ(900, QueryInt("SELECT CreatDate FROM collections" + Where(kAlbumA)));
  EXPECT_EQ(900, QueryInt("SELECT LastModify FROM collections" + Where(kAlbumA)));
  EXPECT_EQ(0, QueryInt("SELECT NotUpload FROM collections" + Where(kAlbumA)));
}

class SharedListTest : public CollectionOpsTest {
 protected:
  // Login ids run "u0", "u1" and so on. With 0 users the result is an empty list, not null, which
  // keeps it distinct from the null case tested separately.
  static scoped_refptr<Protobuf::ShareToList> ShareList(const UniqueID& id, int users) {
    scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
    list->set_id(id.ToBytes());
    for (int i = 0; i < users; ++i) list->add_share_to()->set_login_id("u" + std::to_string(i));
    return list;
  }
  // -1: the answer was null; -2: no answer.
  int SharedCount(const UniqueID& id) {
    int count = -2;
    manager_->GetCollectionSharedList(
        id, MakeCallback<const UniqueID&, const scoped_refptr<Protobuf::ShareToList>&>(
                [&](const UniqueID& answered_id, const scoped_refptr<Protobuf::ShareToList>& list) {
                  // The answer names the collection it belongs to, so a caller with several
                  // requests under way can match them.
                  EXPECT_EQ(id, answered_id);
                  // A null list becomes -1, so a result of 0 proves that a real, empty list was
                  // delivered.
                  count = list ? list->share_to_size() : -1;
                }));
    Settle();
    return count;
  }
};

TEST_F(SharedListTest, StoredQueuedAndEmptyListsAreAnswered) {
  StoreAlbum(NewAlbum(kAlbumA, "Shared"));
  EXPECT_EQ(0, SharedCount(kAlbumA));  // Never shared: an empty list.
  EXPECT_EQ(0, SharedCount(kAlbumB));  // Not stored at all: an empty list.

  manager_->SetCollectionSharedList(kAlbumA, ShareList(kAlbumA, 2));
  EXPECT_EQ(2, SharedCount(kAlbumA));  // Queued.
  Commit();
  EXPECT_EQ(2, SharedCount(kAlbumA));  // Stored.
  // Setting the list also changes the album's own row: the number of users goes to SharedCount and
  // the sharing state to ShareFlag. Both must stay in step with collectionsShared.
  EXPECT_EQ(2, QueryInt("SELECT SharedCount FROM collections" + Where(kAlbumA)));
  EXPECT_EQ(1, QueryInt("SELECT ShareFlag FROM collections" + Where(kAlbumA)));
  scoped_refptr<Protobuf::Collection> album = GetCollection(kAlbumA);
  ASSERT_TRUE(album);
  // The album was stored without a type. The flag 1 written with the list is what makes it read
  // back as LINKED_OUT.
  EXPECT_EQ(Protobuf::LINKED_OUT, album->type());

  // Emptied: answered empty at once although photo.db still holds two.
  manager_->SetCollectionSharedList(kAlbumA, ShareList(kAlbumA, 0));
  // A queued empty list is a real value. Treating it as "nothing queued" would fall through to the
  // rows and answer 2.
  EXPECT_EQ(0, SharedCount(kAlbumA));
  Commit();
  EXPECT_EQ(0, SharedCount(kAlbumA));
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collectionsShared"));
  EXPECT_EQ(0, QueryInt("SELECT SharedCount FROM collections" + Where(kAlbumA)));
  // After sharing ends the flag is 0, not NULL as for an album that was never shared.
  EXPECT_EQ(0, QueryInt("SELECT ShareFlag FROM collections" + Where(kAlbumA)));

  // A null list counts as empty.
  manager_->SetCollectionSharedList(kAlbumA, ShareList(kAlbumA, 1));
  Commit();
  manager_->SetCollectionSharedList(kAlbumA, nullptr);
  Commit();
  EXPECT_EQ(0, SharedCount(kAlbumA));
}

TEST_F(SharedListTest, EmptyListKeepsTheTypeOfAnAlbumSharedWithTheUser) {
  // Emptying the list takes back only the state that sharing out created: 1 becomes 0 and reads as
  // NONE. The flags 10 and 11 say the album came from someone else and stay, and an event or
  // untyped album keeps its NULL.
  struct Case {
    const char* what;
    bool has_type;
    Protobuf::CollectionType type;
    int64 share_flag_after;  // -1: NULL
    Protobuf::CollectionType read_type;
  } cases[] = {
      {"shared out", true, Protobuf::LINKED_OUT, 0, Protobuf::NONE},
      {"shared in", true, Protobuf::LINKED_IN, 10, Protobuf::LINKED_IN},
      {"from another owner", true, Protobuf::FROM_QUE_LORA, 11, Protobuf::FROM_QUE_LORA},
      {"event", true, Protobuf::EVENT, -1, Protobuf::EVENT},
      {"untyped", false, Protobuf::NONE, -1, Protobuf::NONE},
  };
  int64 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // |alone|: the empty list is committed by itself. |updated|: an update
    // of the album follows before the batch runs and merges onto the queued
    // share state instead of restoring the old one.
    UniqueID alone(700 + n, 3), updated(800 + n, 3);
    ++n;
    for (const UniqueID& id : {alone, updated}) {
      scoped_refptr<Protobuf::Collection> album = NewAlbum(id, c.what);
      if (c.has_type) album->set_type(c.type);
      // Starts from a count of 4, so the 0 expected later must have been written by the empty
      // list.
      album->SetExtension(Protobuf::CollectionExtend::shared_count, 4);
      StoreAlbum(album);
      // The album is stored before its list is emptied, so the old share state is in the row and a
      // wrong merge could bring it back.
      manager_->SetCollectionSharedList(id, ShareList(id, 0));
    }
    // This message has no type and no shared count, so both are taken from the value it merges
    // into.
    manager_->UpdateCollection(NewAlbum(updated, "renamed"));
    scoped_refptr<Protobuf::Collection> pending = GetCollection(updated);
    ASSERT_TRUE(pending);
    EXPECT_EQ(0, pending->GetExtension(Protobuf::CollectionExtend::shared_count));
    EXPECT_EQ(c.read_type, pending->type());
    // One batch carries both empty lists and the update, in the order in which they were queued.
    Commit();
    for (const UniqueID& id : {alone, updated}) {
      EXPECT_EQ(c.share_flag_after, QueryInt("SELECT ShareFlag FROM collections" + Where(id), -1));
      EXPECT_EQ(0, QueryInt("SELECT SharedCount FROM collections" + Where(id)));
      scoped_refptr<Protobuf::Collection> stored = GetCollection(id);
      ASSERT_TRUE(stored);
      // A flag of 0 and a NULL flag both read back as NONE, which is why "shared out" and
      // "untyped" expect the same type here.
      EXPECT_EQ(c.read_type, stored->type());
    }
  }
}

TEST_F(CollectionOpsTest, AppendPhotoToCollectionIsIdempotentAndListedAfterFlush) {
  std::vector<bool> answers;
  for (int i = 0; i < 2; ++i)
    manager_->AppendPhotoToCollection(kAlbumA, kPhoto1,
                                      MakeCallback<bool>([&](bool ok) { answers.push_back(ok); }));
  manager_->AppendPhotoToCollection(kAlbumA, kPhoto2, nullptr);
  // A pair of another album in the same batch; it must not turn up in the list of album A.
  manager_->AppendPhotoToCollection(kAlbumB, kPhoto3, nullptr);
  std::vector<UniqueID> ids;
  UniqueID answered_for;
  // Queued pairs are committed by the read itself.
  manager_->GetCollectionPhotoList(
      kAlbumA, MakeCallback<const UniqueID&, const scoped_refptr<Protobuf::IdList>&>(
                   [&](const UniqueID& id, const scoped_refptr<Protobuf::IdList>& list) {
                     answered_for = id;
                     ASSERT_TRUE(list);
                     ids = IdsOf(*list);
                   }));
  Settle();
  // Appending a pair that already exists counts as success, so a caller may repeat the request
  // without checking first.
  EXPECT_EQ((std::vector<bool>{true, true}), answers);
  EXPECT_EQ(kAlbumA, answered_for);
  // Photos 1 and 2, with the repeated pair counted once. Only the size is checked, so the test
  // fixes no order.
  ASSERT_EQ(2u, ids.size());
  EXPECT_EQ(1, CountPairs(kAlbumA, kPhoto1));

  // Needed because the checks inside the callback are skipped silently if it never runs.
  bool answered = false;
  manager_->GetCollectionPhotoList(
      UniqueID(999, 9), MakeCallback<const UniqueID&, const scoped_refptr<Protobuf::IdList>&>(
                            [&](const UniqueID&, const scoped_refptr<Protobuf::IdList>& list) {
                              answered = true;
                              ASSERT_TRUE(list);
                              EXPECT_EQ(0, list->id_size());
                            }));
  Settle();
  EXPECT_TRUE(answered);
}

class DeleteTest : public CollectionOpsTest {
 protected:
  // Album A holds photos 1 and 2, album B holds photos 2 and 3. Every photo
  // has a thumbnail, files in the repository, an upload row and a download
  // row.
  void SetUp() override {
    // The base class goes first: the lines below already use |manager_|.
    CollectionOpsTest::SetUp();
    StoreAlbum(NewAlbum(kAlbumA, "A"));
    StoreAlbum(NewAlbum(kAlbumB, "B"));
    StorePhotoIn(kAlbumA, NewPhoto(kPhoto1, "1.jpg"));
    StorePhotoIn(kAlbumA, NewPhoto(kPhoto2, "2.jpg"));
    // Photo 2 is stored a second time to give it a pair in album B. It must still have a single
    // row in photos, as PhotoKept() demands.
    StorePhotoIn(kAlbumB, NewPhoto(kPhoto2, "2.jpg"));
    StorePhotoIn(kAlbumB, NewPhoto(kPhoto3, "3.jpg"));
    for (const UniqueID& id : {kPhoto1, kPhoto2, kPhoto3}) {
      manager_->SetPhotoThumbnail(id, Bytes("thumb"));
      manager_->SetPhotoDisplay(id, Bytes("display"));
      manager_->SetPhotoOriginal(id, Bytes("original"));
      // An upload row (type 0) uses the photo's id as its own id.
      Exec("INSERT INTO Task VALUES(" + std::to_string(id.low) + ", " + std::to_string(id.high) +
           ", " + std::to_string(id.low) + ", " + std::to_string(id.high) + ", 0, 0, 0, NULL)");
      // A download row (type 1) has an id of its own, for example (1101, 1) for photo (101, 5), so
      // it does not collide with the upload row in the same table.
      Exec("INSERT INTO Task VALUES(" + std::to_string(id.low + 1000) + ", 1, " +
           std::to_string(id.low) + ", " + std::to_string(id.high) + ", -1, -1, 1, '/out')");
    }
    // Album A alone is shared, so after its deletion collectionsShared has to be empty as a whole.
    manager_->SetCollectionSharedList(kAlbumA, ShareListOf(kAlbumA));
    Commit();
  }
  static scoped_refptr<Protobuf::ShareToList> ShareListOf(const UniqueID& id) {
    scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
    list->set_id(id.ToBytes());
    list->add_share_to()->set_login_id("friend");
    return list;
  }
  // Not the opposite of PhotoGone(): this needs every trace present and the other needs every
  // trace absent, so a half-deleted photo fails both. The type=0 condition leaves out download
  // rows, which DownloadRows() counts.
  bool PhotoKept(const UniqueID& id) {
    return QueryInt("SELECT COUNT(*) FROM photos" + Where(id)) == 1 &&
           QueryInt("SELECT COUNT(*) FROM Thumbnail" + Where(id)) == 1 &&
           QueryInt("SELECT COUNT(*) FROM Task" + Where(id, "photoid1", "photoid2") +
                    " AND type=0") == 1 &&
           fs::exists(dir_ / "data" / id.ToFileId('D')) &&
           fs::exists(dir_ / "data" / id.ToFileId('O'));
  }
  bool PhotoGone(const UniqueID& id) {
    return QueryInt("SELECT COUNT(*) FROM photos" + Where(id)) == 0 &&
           QueryInt("SELECT COUNT(*) FROM Thumbnail" + Where(id)) == 0 &&
           QueryInt("SELECT COUNT(*) FROM Task" + Where(id, "photoid1", "photoid2") +
                    " AND type=0") == 0 &&
           !fs::exists(dir_ / "data" / id.ToFileId('D')) &&
           !fs::exists(dir_ / "data" / id.ToFileId('O'));
  }
  // SetUp() leaves three, one for each photo. Deleting a photo is expected to leave its export
  // task alone, so the number stays 3.
  int64 DownloadRows() { return QueryInt("SELECT COUNT(*) FROM Task WHERE type=1"); }
};

TEST_F(DeleteTest, DeleteCollectionWithoutPhotosRemovesOnlyWhatNoOtherAlbumHolds) {
  // Makes sure everything exists at the start; otherwise PhotoGone() below could pass because
  // nothing had been stored.
  ASSERT_TRUE(PhotoKept(kPhoto1));
  manager_->DeleteCollection(kAlbumA, false);
  Settle();  // Runs at once, not through the queue.
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collections" + Where(kAlbumA)));
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collectionsShared"));
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collectionPhotoPairs" +
                        Where(kAlbumA, "collectionid1", "collectionid2")));
  // Photo 1 was in album A only, so its row, thumbnail, upload task and files all go with the
  // album.
  EXPECT_TRUE(PhotoGone(kPhoto1));
  EXPECT_TRUE(PhotoKept(kPhoto2));  // Album B still holds it.
  EXPECT_TRUE(PhotoKept(kPhoto3));
  EXPECT_EQ(3, DownloadRows());
  EXPECT_FALSE(GetCollection(kAlbumA));
}

TEST_F(DeleteTest, DeleteCollectionKeepingPhotos) {
  manager_->DeleteCollection(kAlbumB, true);
  Settle();
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM collections"));
  EXPECT_EQ(0, CountPairs(kAlbumB, kPhoto3));
  // Photo 3 was in album B only. With the keep argument true it survives although no album holds
  // it any more.
  EXPECT_TRUE(PhotoKept(kPhoto3));
}

TEST_F(DeleteTest, DeleteCollectionFlushesQueuedWritesFirst) {
  // A pair queued just before the delete is committed and then deleted with
  // the album instead of outliving it.
  manager_->AppendPhotoToCollection(kAlbumA, kPhoto3, nullptr);
  // Photos are to be removed here, but photo 3 is also in album B. Deleting album A must take away
  // the new pair and leave the photo.
  manager_->DeleteCollection(kAlbumA, false);
  Settle();
  EXPECT_EQ(0, CountPairs(kAlbumA, kPhoto3));
  EXPECT_TRUE(PhotoKept(kPhoto3));
  OnDB([&] { EXPECT_EQ(0u, manager_->queued_task_count()); });
}

TEST_F(DeleteTest, DeletePhotoFromCollection) {
  struct Case {
    const char* what;
    bool keep;
    bool photo1_gone;
  } cases[] = {{"keeping photos", true, false}, {"removing photos", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs untouched albums, so the fixture is rebuilt by hand. The order keeps the
    // calls paired: gtest has already run the first SetUp() and will run the last TearDown().
    TearDown();
    SetUp();
    // Photo 1 is held by album A alone and photo 2 by album B too, so |keep| can make a difference
    // only for photo 1.
    manager_->DeletePhotoFromCollection(kAlbumA, IdListOf({kPhoto1, kPhoto2}), c.keep);
    Settle();
    EXPECT_EQ(0, CountPairs(kAlbumA, kPhoto1));
    EXPECT_EQ(0, CountPairs(kAlbumA, kPhoto2));
    EXPECT_EQ(1, CountPairs(kAlbumB, kPhoto2));
    EXPECT_EQ(c.photo1_gone, PhotoGone(kPhoto1));
    // Checked together with the line above so that a photo deleted only in part fails in both
    // cases.
    EXPECT_EQ(!c.photo1_gone, PhotoKept(kPhoto1));
    EXPECT_TRUE(PhotoKept(kPhoto2));
    EXPECT_EQ(3, DownloadRows());
  }
}

TEST_F(CollectionOpsTest, MovePhotosToleratesPhotosTheTargetAlreadyHolds) {
  for (const UniqueID& p : {kPhoto1, kPhoto2, kPhoto3})
    manager_->AppendPhotoToCollection(kAlbumA, p, nullptr);
  // Album B already holds photo 2, so moving all three photos meets one existing pair in the
  // target.
  manager_->AppendPhotoToCollection(kAlbumB, kPhoto2, nullptr);
  Commit();
  // Taken before the move, since earlier tests in the process may have raised the counter.
  // Comparing it afterwards shows whether the duplicate pair caused a failed write.
  int failures = logging::GetCheckFailureCount();

  manager_->MovePhotos(kAlbumA, kAlbumB, IdListOf({kPhoto1, kPhoto2, kPhoto3}));
  Commit();
  for (const UniqueID& p : {kPhoto1, kPhoto2, kPhoto3}) {
    EXPECT_EQ(0, CountPairs(kAlbumA, p));
    EXPECT_EQ(1, CountPairs(kAlbumB, p));
  }
  EXPECT_EQ(failures, logging::GetCheckFailureCount());  // No write failed.

  // Within one collection nothing changes.
  manager_->MovePhotos(kAlbumB, kAlbumB, IdListOf({kPhoto1}));
  Commit();
  EXPECT_EQ(1, CountPairs(kAlbumB, kPhoto1));
  // A photo the source does not hold is not added to the target.
  manager_->MovePhotos(kAlbumA, kAlbumB, IdListOf({UniqueID(55, 5)}));
  Commit();
  EXPECT_EQ(0, CountPairs(kAlbumB, UniqueID(55, 5)));
}

TEST_F(CollectionOpsTest, AfterFinalQueriesAreDroppedExceptThePhotoListAndPairAnswers) {
  StoreAlbum(NewAlbum(kAlbumA, "A"));
  manager_->Final();
  // Lets the shutdown finish, so that the calls below meet a closed cache and not one that is
  // still closing.
  Settle();

  // Shared by the three queries that are dropped. Each callback adds one when it is deleted, so 3
  // means that none leaked and none was deleted twice.
  int deletions = 0;
  bool ran = false;
  manager_->GetCollection(
      kAlbumA, MakeCallback<const scoped_refptr<Protobuf::Collection>&>(
                   [&](const scoped_refptr<Protobuf::Collection>&) { ran = true; }, &deletions));
  manager_->GetAllCollection(MakeCallback<const scoped_refptr<Protobuf::CollectionList>&>(
      [&](const scoped_refptr<Protobuf::CollectionList>&) { ran = true; }, &deletions));
  manager_->GetCollectionSharedList(
      kAlbumA,
      MakeCallback<const UniqueID&, const scoped_refptr<Protobuf::ShareToList>&>(
          [&](const UniqueID&, const scoped_refptr<Protobuf::ShareToList>&) { ran = true; },
          &deletions));
  // Starts at -1 so that "no answer" differs from the empty list expected, whose size is 0.
  int list_size = -1;
  manager_->GetCollectionPhotoList(
      kAlbumA, MakeCallback<const UniqueID&, const scoped_refptr<Protobuf::IdList>&>(
                   [&](const UniqueID&, const scoped_refptr<Protobuf::IdList>& list) {
                     // Read without a null check: even a closed cache has to answer with a list
                     // object here.
                     list_size = list->id_size();
                   }));
  // An int instead of a bool, so that -1 for "never answered" can be told from a refusal, which
  // gives 0.
  int pair_answer = -1;
  manager_->AppendPhotoToCollection(kAlbumA, kPhoto1,
                                    MakeCallback<bool>([&](bool ok) { pair_answer = ok; }));
  manager_->AppendCollection(NewAlbum(kAlbumB, "late"), nullptr);
  Settle();
  EXPECT_FALSE(ran);
  EXPECT_EQ(3, deletions);
  EXPECT_EQ(0, list_size);
  EXPECT_EQ(0, pair_answer);
  // The two appends made after Final() must not stay in the queue, where nothing would write them
  // any more.
  OnDB([&] { EXPECT_EQ(0u, manager_->queued_task_count()); });
}

TEST_F(CollectionOpsTest, AnswerToAnEndedLoopIsDroppedAndTheCallbackDeleted) {
  int deletions = 0;
  bool ran = false;
  manager_->GetCollection(
      kAlbumA, MakeCallback<const scoped_refptr<Protobuf::Collection>&>(
                   [&](const scoped_refptr<Protobuf::Collection>&) { ran = true; }, &deletions));
  loop_.reset();  // The caller's loop ends before the answer comes.
  // An empty job that runs behind the query on the DB thread. Once it is done the query has been
  // handled, so |deletions| can be read.
  OnDB([] {});
  EXPECT_FALSE(ran);
  EXPECT_EQ(1, deletions);
  // Puts a loop back, so that whatever uses |loop_| after the test body finds one again.
  loop_.reset(new MessageLoop);
}

}  // namespace
}  // namespace collections_photos_test
