// Photo operations of the photo cache: photo rows, thumbnails, display
// copies, originals, share paths and the upload row of one photo.

#include <string>
#include <vector>

#include "collections_photos_fixture.h"
#include "tests/image/test_images.h"

namespace collections_photos_test {
namespace {

using cache::CacheManager;

// Exercises the cache manager's photo calls and checks them both through their callbacks and
// through direct SQL on the tables. Writes may sit in a queue until Commit(), so many tests look
// at a value while it is queued and again once it is in the table. The helper classes each wrap
// one asynchronous read: a callback fills a local result, Settle() lets the answer arrive, and the
// result is returned by value. Where a call may answer several times or not at all, a deletion
// counter shows that its callback was released exactly once.
typedef CollectionsPhotosTest PhotoOpsTest;

const UniqueID kAlbumA(21, 2);
const UniqueID kAlbumB(22, 2);
const UniqueID kPhotoA(201, 7);
const UniqueID kPhotoB(202, 7);
const UniqueID kPhotoC(203, 7);

// Holds one GetPhotos answer as plain copies, so it can be checked after the protobuf lists are
// gone. The answered flag tells an empty answer from no answer.
struct PhotosAnswer {
  bool answered = false;
  std::vector<std::string> found_names;
  std::vector<UniqueID> found_ids;
  std::vector<UniqueID> missing;
};

class GetPhotosTest : public PhotoOpsTest {
 protected:
  // Asks for the given ids and returns what the callback received. Names and ids are pushed in the
  // same pass, so equal indexes in found_names and found_ids belong to one photo.
  PhotosAnswer Get(const std::vector<UniqueID>& ids) {
    PhotosAnswer answer;
    manager_->GetPhotos(
        IdListOf(ids),
        MakeCallback<const scoped_refptr<Protobuf::PhotoList>&,
                     const scoped_refptr<Protobuf::IdList>&>(
            [&](const scoped_refptr<Protobuf::PhotoList>& found,
                const scoped_refptr<Protobuf::IdList>& missing) {
              answer.answered = true;
              for (int i = 0; i < found->photos_size(); ++i) {
                answer.found_names.push_back(found->photos(i).name());
                answer.found_ids.push_back(UniqueID::FromBytes(found->photos(i).id()));
              }
              answer.missing = IdsOf(*missing);
            }));
    // The callback writes into the local answer by reference, so it has to run before this method
    // returns.
    Settle();
    return answer;
  }
};

// The request mixes a stored photo, one that is only queued and two unknown ids. From A, C, B, (1,
// 1) the found list becomes C, B and the missing list A, (1, 1), so both keep the request's order
// whether a photo comes from the queue or the table.
TEST_F(GetPhotosTest, FoundInRequestOrderAndMissingIds) {
  StorePhotoIn(kAlbumA, NewPhoto(kPhotoB, "b.jpg"));
  manager_->UpdatePhoto(NewPhoto(kPhotoC, "c-queued.jpg"));  // Queued only.
  PhotosAnswer answer = Get({kPhotoA, kPhotoC, kPhotoB, UniqueID(1, 1)});
  ASSERT_TRUE(answer.answered);
  EXPECT_EQ((std::vector<std::string>{"c-queued.jpg", "b.jpg"}), answer.found_names);
  EXPECT_EQ((std::vector<UniqueID>{kPhotoA, UniqueID(1, 1)}), answer.missing);

  // An empty request is still answered, with two empty lists; a caller waiting for the callback is
  // not left hanging.
  PhotosAnswer none = Get({});
  EXPECT_TRUE(none.answered);
  EXPECT_TRUE(none.found_names.empty());
  EXPECT_TRUE(none.missing.empty());
}

// Three partial values have to end up in one row: the stored photo gives width 4000, the first
// change the comment and the second the height 3000. If the second change were merged into the
// committed row instead of the queued value, the comment "nice" would be lost.
TEST_F(GetPhotosTest, UpdatePhotoMergesIntoTheLatestValue) {
  scoped_refptr<Protobuf::Photo> photo = NewPhoto(kPhotoA, "a.jpg", "/share/a");
  photo->set_width(4000);
  photo->SetExtension(Protobuf::PhotoExtend::original_file, "/home/u/a.jpg");
  photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
  StorePhotoIn(kAlbumA, photo);

  // A service reply carries no client extensions; the local ones stay.
  scoped_refptr<Protobuf::Photo> change(new Protobuf::Photo);
  // Only the id and the comment are set. Fields that are unset in a change must leave the stored
  // value alone, which the width and share path checks below prove.
  change->set_id(kPhotoA.ToBytes());
  change->set_comment("nice");
  manager_->UpdatePhoto(change);
  scoped_refptr<Protobuf::Photo> change2(new Protobuf::Photo);
  change2->set_id(kPhotoA.ToBytes());
  change2->set_height(3000);
  manager_->UpdatePhoto(change2);  // Merges into the queued value.
  Commit();
  EXPECT_EQ("nice", QueryText("SELECT Comment FROM photos" + Where(kPhotoA)));
  EXPECT_EQ(4000, QueryInt("SELECT Width FROM photos" + Where(kPhotoA)));
  EXPECT_EQ(3000, QueryInt("SELECT Height FROM photos" + Where(kPhotoA)));
  EXPECT_EQ("/share/a", QueryText("SELECT SharedPath FROM photos" + Where(kPhotoA)));
  EXPECT_EQ("/home/u/a.jpg", QueryText("SELECT OriginalFile FROM photos" + Where(kPhotoA)));
  // The flag was stored as true and neither change mentions it, so it has to survive both merges.
  EXPECT_EQ(1, QueryInt("SELECT NotUpload FROM photos" + Where(kPhotoA)));
}

// Follows one import through both tables it touches: the photo row and the Task row that asks for
// the upload. The answer and the photo row are checked before the commit, the columns after it.
TEST_F(GetPhotosTest, AppendPhotoStoresRowAndUploadRowAndAnswersTrue) {
  scoped_refptr<Protobuf::Photo> photo = NewPhoto(kPhotoA, "a.jpg");
  photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
  std::vector<bool> answers;
  manager_->AppendPhoto(kAlbumA, kPhotoA, photo, FilePath("/home/u/Pictures/a.jpg"),
                        MakeCallback<bool>([&](bool ok) { answers.push_back(ok); }));
  // Get() also settles the loop, so the append's own answer has arrived by the time it is checked
  // on the next line.
  PhotosAnswer pending = Get({kPhotoA});
  EXPECT_EQ((std::vector<bool>{true}), answers);
  EXPECT_EQ((std::vector<std::string>{"a.jpg"}), pending.found_names);
  // An imported photo is stored at once, not after the batch delay.
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM photos"));
  EXPECT_FALSE(photo->HasExtension(Protobuf::PhotoExtend::original_file));  // Caller's untouched.

  Commit();
  std::string where = Where(kPhotoA);
  EXPECT_EQ("/home/u/Pictures/a.jpg", QueryText("SELECT SrcFile FROM photos" + where));
  EXPECT_EQ("/home/u/Pictures/a.jpg", QueryText("SELECT OriginalFile FROM photos" + where));
  EXPECT_EQ(1, QueryInt("SELECT NotUpload FROM photos" + where));
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Task"));
  // The task takes the photo's id as its own id and repeats it in the photoid columns, while the
  // collection columns name the target album.
  EXPECT_EQ(kPhotoA.low, QueryInt("SELECT id1 FROM Task"));
  EXPECT_EQ(kPhotoA.high, QueryInt("SELECT id2 FROM Task"));
  EXPECT_EQ(kPhotoA.low, QueryInt("SELECT photoid1 FROM Task"));
  EXPECT_EQ(kPhotoA.high, QueryInt("SELECT photoid2 FROM Task"));
  EXPECT_EQ(kAlbumA.low, QueryInt("SELECT collectionid1 FROM Task"));
  EXPECT_EQ(kAlbumA.high, QueryInt("SELECT collectionid2 FROM Task"));
  // Type 0 is the upload row; the next test puts a type 1 row beside it to show the two are told
  // apart.
  EXPECT_EQ(0, QueryInt("SELECT type FROM Task"));
  EXPECT_EQ("<null>", QueryText("SELECT param FROM Task"));
  EXPECT_EQ(0, QueryInt("SELECT COUNT(*) FROM collectionPhotoPairs"));  // Placed after upload.
}

// Starts with two upload rows and one row of another type, then ends one upload by completion and
// the other by deletion. Of the three Task rows only the type 1 row may remain.
TEST_F(GetPhotosTest, SetPhotoUploadedClearsFlagAndOnlyTheUploadRow) {
  manager_->AppendPhoto(kAlbumA, kPhotoA, NewPhoto(kPhotoA, "a.jpg"), FilePath("/p/a.jpg"),
                        nullptr);
  manager_->AppendPhoto(kAlbumA, kPhotoB, NewPhoto(kPhotoB, "b.jpg"), FilePath("/p/b.jpg"),
                        nullptr);
  Commit();
  // The photos were appended without the flag, so it is set by hand; otherwise the check for 0
  // below would pass without SetPhotoUploaded doing anything.
  Exec("UPDATE photos SET NotUpload = 1");
  // This row names photo A as well, so a delete that matched the photo id without looking at the
  // type would take it too.
  Exec("INSERT INTO Task VALUES(9, 9, " + std::to_string(kPhotoA.low) + ", " +
       std::to_string(kPhotoA.high) + ", -1, -1, 1, '/export')");

  manager_->SetPhotoUploaded(kPhotoA, 4242);
  // Deleting the upload row of photo B must not delete the photo, which is checked at the end.
  manager_->DeleteUploadPhoto(kPhotoB);
  Commit();
  EXPECT_EQ(0, QueryInt("SELECT NotUpload FROM photos" + Where(kPhotoA)));
  EXPECT_EQ(4242, QueryInt("SELECT LastModify FROM photos" + Where(kPhotoA)));
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM Task"));  // The download row only.
  EXPECT_EQ(1, QueryInt("SELECT type FROM Task"));
  EXPECT_EQ(1, QueryInt("SELECT COUNT(*) FROM photos" + Where(kPhotoB)));  // Row stays.
}

// Two writes for one photo wait in the same batch. The update has to start from the value
// SetPhotoUploaded queued, with the flag cleared and the time 500; starting from the committed row
// would write the old flag 1 back over it.
TEST_F(GetPhotosTest, UpdateQueuedAfterUploadDoesNotUndoIt) {
  scoped_refptr<Protobuf::Photo> photo = NewPhoto(kPhotoA, "a.jpg");
  photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
  manager_->AppendPhoto(kAlbumA, kPhotoA, photo, FilePath("/p/a.jpg"), nullptr);
  Commit();
  // The upload completes and the synchronisation stores the service's copy
  // of the photo before the batch runs.
  manager_->SetPhotoUploaded(kPhotoA, 500);
  scoped_refptr<Protobuf::Photo> from_service(new Protobuf::Photo);
  from_service->set_id(kPhotoA.ToBytes());
  // No flag and no modification time are set here, so the 0 and the 500 checked below can only
  // come from the upload step.
  from_service->set_comment("synced");
  manager_->UpdatePhoto(from_service);
  Commit();
  EXPECT_EQ(0, QueryInt("SELECT NotUpload FROM photos" + Where(kPhotoA)));
  EXPECT_EQ(500, QueryInt("SELECT LastModify FROM photos" + Where(kPhotoA)));
  EXPECT_EQ("synced", QueryText("SELECT Comment FROM photos" + Where(kPhotoA)));
  EXPECT_EQ("/p/a.jpg", QueryText("SELECT OriginalFile FROM photos" + Where(kPhotoA)));
}

class ThumbnailTest : public PhotoOpsTest {
 protected:
  // Collects every answer of one thumbnail request in the order it arrives. The caller's counter
  // goes up when the callback is deleted, and it must start at 0 because each answer checks that
  // no deletion has happened yet.
  std::vector<ImageAnswer> Thumbnails(const std::vector<UniqueID>& ids, int* deletions) {
    std::vector<ImageAnswer> answers;
    manager_->GetPhotoThumbnails(
        IdListOf(ids),
        MakeCallback<const UniqueID&, const scoped_refptr<base::RefCountedString>&,
                     const std::string&>(
            [&, deletions](const UniqueID& id, const scoped_refptr<base::RefCountedString>& b,
                           const std::string& path) {
              EXPECT_EQ(0, *deletions);  // Never runs after its deletion.
              // Null bytes and empty bytes are different answers, so the presence of the object is
              // recorded apart from its contents.
              answers.push_back({id, b.get() != nullptr, b ? b->data() : std::string(), path});
            },
            deletions));
    Settle();
    return answers;
  }
};

// Four ids cover the possible sources: a row without a thumbnail, no row at all, a committed blob
// and a queued one. The unknown id comes right after photo A, so a share path carried over from A
// would show in its answer.
TEST_F(ThumbnailTest, OneAnswerPerIdInOrderThenTheCallbackIsDeleted) {
  StorePhotoIn(kAlbumA, NewPhoto(kPhotoA, "a.jpg", "/share/a"));  // No thumbnail.
  StorePhotoIn(kAlbumA, NewPhoto(kPhotoB, "b.jpg", "/share/b"));
  // The length is given because the data holds a zero byte: 2 marker bytes, 6 letters, the zero
  // and an x make 10. Without the length the string would end after 8 bytes.
  manager_->SetPhotoThumbnail(kPhotoB, Bytes(std::string("\xFF\xD8stored\0x", 10)));
  Commit();
  scoped_refptr<base::RefCountedString> queued = Bytes("queued");
  // Photo C never gets a photo row here, so its answer can only come from the queued thumbnail.
  manager_->SetPhotoThumbnail(kPhotoC, queued);

  int deletions = 0;
  const UniqueID unknown(77, 7);
  std::vector<ImageAnswer> answers = Thumbnails({kPhotoA, unknown, kPhotoB, kPhotoC}, &deletions);
  EXPECT_EQ(1, deletions);
  ASSERT_EQ(4u, answers.size());
  struct Expect {
    UniqueID id;
    bool has_bytes;
    std::string bytes;
    std::string share_path;
  } expected[] = {
      {kPhotoA, false, "", "/share/a"},  // Missing: its path.
      {unknown, false, "", ""},          // No row: no path, none left over.
      {kPhotoB, true, std::string("\xFF\xD8stored\0x", 10), ""},  // Stored blob, exact bytes.
      {kPhotoC, true, "queued", ""},                              // Queued: from the pending map.
  };
  for (size_t i = 0; i < answers.size(); ++i) {
    // Adds the index to every failure message of this round, since the checks look the same for
    // all four answers.
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].id, answers[i].id);
    EXPECT_EQ(expected[i].has_bytes, answers[i].has_bytes);
    EXPECT_EQ(expected[i].bytes, answers[i].bytes);
    EXPECT_EQ(expected[i].share_path, answers[i].share_path);
  }
  // The pending thumbnail is the very object handed in.
  OnDB([&] { EXPECT_EQ(queued.get(), manager_->pending_thumbnails().at(kPhotoC).get()); });
}

// Unlike GetPhotos, this call answers per id, so an empty list gives no answer and the deletion is
// the only sign that the request is finished.
TEST_F(ThumbnailTest, EmptyRequestOnlyDeletesTheCallback) {
  int deletions = 0;
  EXPECT_TRUE(Thumbnails({}, &deletions).empty());
  EXPECT_EQ(1, deletions);
}

// Each null argument must be reported as one check failure and leave the queue empty. Two calls
// therefore raise the count by 2.
TEST_F(ThumbnailTest, NullBytesAreRefusedAndNothingIsQueued) {
  // The counter is cumulative, so the test compares against its value before the calls.
  int failures = logging::GetCheckFailureCount();
  manager_->SetPhotoThumbnail(kPhotoA, nullptr);
  manager_->SetPhotoDisplay(kPhotoA, nullptr);
  Settle();
  EXPECT_EQ(failures + 2, logging::GetCheckFailureCount());
  OnDB([&] { EXPECT_EQ(0u, manager_->queued_task_count()); });
}

// Gives every image test the same photo A, whose original can come from the repository or from the
// local file recorded at import. The tests then add or remove these sources one by one.
class ImageReadTest : public PhotoOpsTest {
 protected:
  // Photo A: a row with share path "/share/a" and a local original file.
  void SetUp() override {
    PhotoOpsTest::SetUp();
    local_ = WriteLocalFile("a.jpg", image_test::MakeJpeg(8, 8));
    scoped_refptr<Protobuf::Photo> photo = NewPhoto(kPhotoA, "a.jpg", "/share/a");
    // The path passed here is what a later read falls back to when the repository holds no
    // original.
    manager_->AppendPhoto(kAlbumA, kPhotoA, photo, FilePath(local_), nullptr);
    Commit();
  }
  // Full path of the local original; tests overwrite or remove the file behind it to change what a
  // read can find.
  std::string local_;
};

// Runs each read against a chosen set of sources. A display read takes the display file, then the
// local original; an original read takes the repository's original, then the local file; a
// display-only read accepts the display file alone. When none of its sources is there, the answer
// has no bytes but carries the share path.
TEST_F(ImageReadTest, DisplayAndOriginalReadsByWhatIsStored) {
  typedef void (CacheManager::*Read)(const UniqueID&, CacheManager::ImageDataCallback);
  const std::string local_bytes = image_test::MakeJpeg(8, 8);
  // The three file flags say which sources exist before the read, the last three fields what the
  // answer must hold. A share path is expected only where has_bytes is false.
  struct Case {
    const char* what;
    Read read;
    bool display_file;
    bool original_file;
    bool local_file;
    bool has_bytes;
    std::string bytes;
    std::string share_path;
  } cases[] = {
      {"display file", &CacheManager::GetPhotoDisplay, true, true, true, true, "display", ""},
      {"display only, file", &CacheManager::GetPhotoDisplayOnly, true, false, true, true, "display",
       ""},
      {"display only, no file", &CacheManager::GetPhotoDisplayOnly, false, true, true, false, "",
       "/share/a"},
      {"display from local original", &CacheManager::GetPhotoDisplay, false, false, true, true,
       local_bytes, ""},
      {"display, local original gone", &CacheManager::GetPhotoDisplay, false, false, false, false,
       "", "/share/a"},
      {"original file first", &CacheManager::GetPhotoOriginal, true, true, true, true, "original",
       ""},
      {"original from local file", &CacheManager::GetPhotoOriginal, true, false, true, true,
       local_bytes, ""},
      {"original, local file gone", &CacheManager::GetPhotoOriginal, false, false, false, false, "",
       "/share/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases use the same photo, so the files a previous case wrote are removed first;
    // otherwise a leftover display file would answer a case that expects none.
    OnDB([&] {
      manager_->repository()->DeleteFile('D', kPhotoA);
      manager_->repository()->DeleteFile('O', kPhotoA);
    });
    // There is no commit between this write and the read below, so the read has to see an image
    // that was handed in just before it.
    if (c.display_file) manager_->SetPhotoDisplay(kPhotoA, Bytes("display"));
    if (c.original_file) manager_->SetPhotoOriginal(kPhotoA, Bytes("original"));
    // The local file is written again each time, because an earlier case may have removed it.
    if (c.local_file)
      WriteLocalFile("a.jpg", local_bytes);
    else
      fs::remove(local_);
    int deletions = 0;
    std::vector<ImageAnswer> answers = ReadImage(c.read, kPhotoA, &deletions);
    EXPECT_EQ(1, deletions);
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(kPhotoA, answers[0].id);
    EXPECT_EQ(c.has_bytes, answers[0].has_bytes);
    EXPECT_EQ(c.bytes, answers[0].bytes);
    EXPECT_EQ(c.share_path, answers[0].share_path);
  }
}

// Only the empty file counts as missing and gives the share path. A file of one byte is returned
// as it is, so the read does not compare the size with that of the 8 by 8 image it replaced.
TEST_F(ImageReadTest, ShortenedOrEmptyLocalFileIsNotAnOriginal) {
  for (const std::string& contents : {std::string(), std::string("x")}) {
    WriteLocalFile("a.jpg", contents);
    std::vector<ImageAnswer> answers = ReadImage(&CacheManager::GetPhotoOriginal, kPhotoA);
    ASSERT_EQ(1u, answers.size());
    if (contents.empty()) {
      EXPECT_FALSE(answers[0].has_bytes);
      EXPECT_EQ("/share/a", answers[0].share_path);
    } else {
      // A file cut short since import is read whole as it now is.
      EXPECT_TRUE(answers[0].has_bytes);
      EXPECT_EQ("x", answers[0].bytes);
    }
  }
}

// Photo C has neither a row nor a file. The caller still gets one answer, with null bytes and an
// empty path.
TEST_F(ImageReadTest, UnknownPhotoAnswersNullWithoutSharePath) {
  std::vector<ImageAnswer> answers = ReadImage(&CacheManager::GetPhotoDisplay, kPhotoC);
  ASSERT_EQ(1u, answers.size());
  EXPECT_FALSE(answers[0].has_bytes);
  EXPECT_EQ("", answers[0].share_path);
}

// After Final() images are still written to and read from the repository, but an answer that needs
// the database is no longer given. The callback is then deleted without being run, so a caller
// must not rely on getting an answer.
TEST_F(ImageReadTest, AfterFinalOnlyTheRepositoryAnswers) {
  manager_->SetPhotoDisplay(kPhotoA, Bytes("display"));
  manager_->Final();
  Settle();
  std::vector<ImageAnswer> display = ReadImage(&CacheManager::GetPhotoDisplay, kPhotoA);
  ASSERT_EQ(1u, display.size());
  EXPECT_EQ("display", display[0].bytes);
  manager_->SetPhotoOriginal(kPhotoB, Bytes("late original"));  // Still written.
  std::vector<ImageAnswer> original = ReadImage(&CacheManager::GetPhotoOriginal, kPhotoB);
  ASSERT_EQ(1u, original.size());
  EXPECT_EQ("late original", original[0].bytes);

  int deletions = 0;
  // Photo C has no display file, and before Final() such a read would give a null answer with a
  // share path. Here there is no answer at all, only the deletion.
  EXPECT_TRUE(ReadImage(&CacheManager::GetPhotoDisplayOnly, kPhotoC, &deletions).empty());
  EXPECT_EQ(1, deletions);
  deletions = 0;
  manager_->GetPhotoThumbnails(
      IdListOf({kPhotoA}),
      MakeCallback<const UniqueID&, const scoped_refptr<base::RefCountedString>&,
                   const std::string&>(
          [&](const UniqueID&, const scoped_refptr<base::RefCountedString>&, const std::string&) {
            // Any run of the callback fails the test; the counter below shows it was released all
            // the same.
            ADD_FAILURE() << "answered after Final";
          },
          &deletions));
  Settle();
  EXPECT_EQ(1, deletions);
}

class SharePathTest : public PhotoOpsTest {
 protected:
  // One answer of the call: a run of photo ids and the share path of the collection they lie in.
  struct Group {
    std::vector<UniqueID> ids;
    std::string share_path;
  };
  // Gathers the groups in the order they are answered. The deletion counter belongs to the caller,
  // who can thus tell an empty result from a request still under way.
  std::vector<Group> Groups(const std::vector<UniqueID>& ids, int* deletions) {
    std::vector<Group> groups;
    manager_->GetNotExistPhotosSharePath(
        IdListOf(ids),
        MakeCallback<const scoped_refptr<Protobuf::IdList>&, const std::string&>(
            [&](const scoped_refptr<Protobuf::IdList>& list, const std::string& path) {
              groups.push_back({IdsOf(*list), path});
            },
            deletions));
    Settle();
    return groups;
  }
};

// Grouping follows the order of the request and does not gather all photos of an album. From a1,
// a2, loose, b1, a3 come the groups {a1, a2}, {b1} and {a3}: the photo in no album is left out,
// and a3 gets a group of its own because b1 stands between it and a2.
TEST_F(SharePathTest, AdjacentPhotosOfOneCollectionFormAGroup) {
  scoped_refptr<Protobuf::Collection> a = NewAlbum(kAlbumA, "A");
  a->set_shared_path("/albums/A");
  StoreAlbum(a);
  StoreAlbum(NewAlbum(kAlbumB, "B"));  // No share path.
  const UniqueID a1(1, 31), a2(2, 31), a3(3, 31), b1(4, 31), loose(5, 31);
  // The ids are only placed in albums; the test stores no photo for them, since the call is about
  // photos the cache does not have.
  for (const UniqueID& p : {a1, a2, a3}) manager_->AppendPhotoToCollection(kAlbumA, p, nullptr);
  manager_->AppendPhotoToCollection(kAlbumB, b1, nullptr);
  Commit();

  int deletions = 0;
  std::vector<Group> groups = Groups({a1, a2, loose, b1, a3}, &deletions);
  EXPECT_EQ(1, deletions);
  ASSERT_EQ(3u, groups.size());
  EXPECT_EQ((std::vector<UniqueID>{a1, a2}), groups[0].ids);
  EXPECT_EQ("/albums/A", groups[0].share_path);
  EXPECT_EQ((std::vector<UniqueID>{b1}), groups[1].ids);
  // An album without a share path still forms a group, with an empty path, so callers have to
  // expect one.
  EXPECT_EQ("", groups[1].share_path);
  EXPECT_EQ((std::vector<UniqueID>{a3}), groups[2].ids);
  EXPECT_EQ("/albums/A", groups[2].share_path);

  // No requested photo lies in a stored collection: no answer at all.
  deletions = 0;
  EXPECT_TRUE(Groups({loose}, &deletions).empty());
  EXPECT_EQ(1, deletions);
}

}  // namespace
}  // namespace collections_photos_test
