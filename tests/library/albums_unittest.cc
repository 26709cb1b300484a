// Albums through the photo provider against the fake service: create,
// rename, delete, decline, photo deletion and moves with their cover
// re-choice, share lists, and the cache reads.

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/library/change_album_face.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

// Runs album operations through the photo provider and compares what the caller's callback, the
// notices gathered in hub_, the fake service and the local cache each say about them. A test sets
// albums up with MakeAlbum(), arms a failure with FailNext() if it needs one, makes the call and
// then pumps the loop with RunUntil() until a notice or a stored value appears. These sides are
// updated at different moments, so a wait on one does not vouch for another. Settle() comes before
// checks that something did not happen, or that late work has landed.
typedef Recorder<bool, scoped_refptr<Protobuf::Collection> > CreateRecorder;
// Holds the success flag, the source album, the target album and the photo ids, in that order.
typedef Recorder<bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList> > MoveRecorder;

class AlbumsTest : public LibraryTest {
 protected:
  // Gives the default id both for an album the cache lacks and for one without a cover, so a test
  // that must tell the two apart has to check CachedAlbum() too.
  UniqueID CachedFace(int64 album) {
    scoped_refptr<Protobuf::Collection> cached = CachedAlbum(Id(album));
    if (!cached.get() || !cached->has_face_photoid()) return UniqueID();
    return UniqueID::FromBytes(cached->face_photoid());
  }

  // Notices spell ids in hex, so expected events are put together from this, as in "deleted " +
  // Hex(1).
  std::string Hex(int64 n) { return Id(n).ToHexString(); }
};

TEST_F(AlbumsTest, ACreatedAlbumIsAnnouncedCachedAndAnsweredOnce) {
  CreateRecorder::Log log;
  // The id is returned at once, before the service has answered; the album handed to the callback
  // later must carry the same one.
  UniqueID id = provider()->CreateAlbum(
      L"旅行", RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&log));
  EXPECT_TRUE(id.IsValid());
  // Waits for the callback to be released rather than for its first run, so that the count of one
  // below means "once" and not "at least once so far".
  RunUntil([&] { return log.deleted; });
  ASSERT_EQ(1u, log.runs.size());
  EXPECT_TRUE(std::get<0>(log.runs[0]));
  scoped_refptr<Protobuf::Collection> album = std::get<1>(log.runs[0]);
  ASSERT_TRUE(album.get());
  EXPECT_EQ(id, UniqueID::FromBytes(album->id()));
  EXPECT_EQ("旅行", album->name());
  EXPECT_EQ(1700000000000LL, album->create_time());  // the service's album

  // The callback may run before the notice and the cache write are through, so these are given
  // time to land.
  Settle();
  EXPECT_EQ(1, hub_.Count("added " + id.ToHexString()));
  EXPECT_EQ(0, hub_.Count("create error"));
  EXPECT_TRUE(library_->HasAlbum(id.ToBytes()));
  scoped_refptr<Protobuf::Collection> cached = CachedAlbum(id);
  ASSERT_TRUE(cached.get());
  EXPECT_EQ("旅行", cached->name());
}

TEST_F(AlbumsTest, AFailedCreateAnswersOnceWithTheRequestedAlbum) {
  struct Case {
    const char* name;
    int status;          // forced failure status, 0 for none
    bool without_reply;  // 200 without the album
  } cases[] = {{"status 500", 500, false}, {"200 without an album", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the first case arms a forced status. The second lets the request succeed and relies on
    // the reply lacking its album, which must be treated as a failure all the same.
    if (c.status) library_->FailNext("POST", "album", c.status);
    library_->set_create_without_reply(c.without_reply);
    // hub_ keeps its events over both cases, so the check below is relative: 0 before the first
    // case and 1 after it, then 1 and 2.
    int errors = hub_.Count("create error");

    CreateRecorder::Log log;
    UniqueID id =
        provider()->CreateAlbum(L"x", RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&log));
    RunUntil([&] { return log.deleted; });
    Settle();
    ASSERT_EQ(1u, log.runs.size());
    EXPECT_FALSE(std::get<0>(log.runs[0]));
    // A failed create still hands over an album, the requested one with its id and name, so the
    // caller can tell which request went wrong.
    ASSERT_TRUE(std::get<1>(log.runs[0]).get());
    EXPECT_EQ(id.ToBytes(), std::get<1>(log.runs[0])->id());
    EXPECT_EQ("x", std::get<1>(log.runs[0])->name());
    EXPECT_EQ(errors + 1, hub_.Count("create error"));
    // The pattern names no id, so it rules out an announcement from either case.
    EXPECT_EQ(0, hub_.Count("added"));
    EXPECT_FALSE(CachedAlbum(id).get());
  }
}

TEST_F(AlbumsTest, RenameSendsIdAndNameOnlyAndUpdatesTheCache) {
  MakeAlbum(1, {});
  provider()->RenameAlbum(Id(1), L"新名字");
  RunUntil([&] { return library_->AlbumName(IdBytes(1)) == "新名字"; });
  Protobuf::Collection sent;
  ASSERT_TRUE(fake::ParseRequestMessage(service_, service_.RequestsFor("album").back(),
                                        kTransferKey, &sent));
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  // ListFields() returns only the fields that are set. A count of 2 therefore catches anything
  // extra, such as a cover or a size, travelling along with the rename.
  sent.GetReflection()->ListFields(sent, &fields);
  EXPECT_EQ(2u, fields.size());
  // The cache follows the service's answer, so it needs a wait of its own after the service
  // already shows the new name.
  RunUntil([&] { return CachedAlbum(Id(1))->name() == "新名字"; });

  library_->FailNext("PUT", "album", 500);
  provider()->RenameAlbum(Id(1), L"again");
  RunUntil([&] { return hub_.Count("change error " + Hex(1)) == 1; });
  // The refused "again" must leave the name from the first, accepted rename in place.
  EXPECT_EQ("新名字", CachedAlbum(Id(1))->name());
}

TEST_F(AlbumsTest, DeletingAndDecliningAlbums) {
  MakeAlbum(1, {11});
  MakeAlbum(2, {});
  MakeAlbum(3, {});

  // The path includes the album's id, so the forced failure hits this album's deletion alone.
  library_->FailNext("DELETE", "album/" + Hex(1), 500);
  provider()->DeleteAlbum(Id(1));
  RunUntil([&] { return hub_.Count("delete error " + Hex(1)) == 1; });
  // A refused deletion must not drop the album from the cache; the second attempt below depends on
  // it still being there.
  EXPECT_TRUE(CachedAlbum(Id(1)).get());

  // The forced failure is used up by the first attempt, so the same call now goes through.
  provider()->DeleteAlbum(Id(1));
  RunUntil([&] { return hub_.Count("deleted " + Hex(1)) == 1; });
  Settle();
  EXPECT_FALSE(CachedAlbum(Id(1)).get());
  EXPECT_FALSE(library_->HasAlbum(IdBytes(1)));

  // Declining sends the cached album; an album the cache lacks sends nothing.
  provider()->DenySharedAlbum(Id(2));
  RunUntil([&] { return hub_.Count("deleted " + Hex(2)) == 1; });
  Protobuf::Collection sent;
  ASSERT_TRUE(fake::ParseRequestMessage(service_, service_.RequestsFor("albums/declining").back(),
                                        kTransferKey, &sent));
  EXPECT_EQ("album 2", sent.name());
  EXPECT_FALSE(library_->HasAlbum(IdBytes(2)));

  // Compares the total number of requests, not just those for declining, so a request on any path
  // would be noticed.
  size_t before = service_.requests().size();
  provider()->DenySharedAlbum(Id(9));
  Settle();
  EXPECT_EQ(before, service_.requests().size());
  EXPECT_EQ(0, hub_.Count("deleted " + Hex(9)));
}

TEST_F(AlbumsTest, DeletedPhotosLowerTheSizeByRemovedSizeAndReChooseTheCover) {
  struct Case {
    const char* name;
    const char* removed_size;  // null: no header
    // Each album starts at 1000. A header of "500" gives 1000 - 500 = 500, while a missing header
    // or "abc" takes nothing off and leaves 1000.
    int64 expected_size;
  } cases[] = {{"removed_size 500", "500", 500},
               {"no header", nullptr, 1000},
               {"not a number", "abc", 1000}};
  int64 album = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++album;
    // Ids derive from the album number: album 2 gets photos 21, 22 and 23. No case shares ids with
    // another, so the notice counts for each start at zero.
    int64 p1 = album * 10 + 1, p2 = album * 10 + 2, p3 = album * 10 + 3;
    MakeAlbum(album, {p1, p2, p3}, p1, 1000);
    // The service keeps the header from one case to the next. It has to be cleared for the null
    // case, or the "500" of the first would still be sent.
    if (c.removed_size)
      library_->set_removed_size(c.removed_size);
    else
      library_->clear_removed_size();

    provider()->DeletePhotoFromAlbum(Id(album), IdList({p1, p3}));
    // The cover went with the photos: the first remaining photo takes over.
    RunUntil([&] { return hub_.Count("changed " + Hex(album)) == 1; });
    Settle();
    EXPECT_EQ(1, hub_.Count("photos- " + Hex(album) + " " + Hex(p1)));
    EXPECT_EQ(1, hub_.Count("photos- " + Hex(album) + " " + Hex(p3)));
    EXPECT_EQ(std::vector<std::string>({IdBytes(p2)}), CachedPhotoIds(Id(album)));
    EXPECT_EQ(std::vector<std::string>({IdBytes(p2)}), library_->AlbumPhotos(IdBytes(album)));
    // The size is checked on the cached album, since that is where the provider applies the
    // header.
    EXPECT_EQ(c.expected_size, CachedAlbum(Id(album))->collection_size());
    // The cache holds the new cover once the service took it.
    RunUntil([&] { return library_->AlbumFace(IdBytes(album)) == IdBytes(p2); });
    // Waiting for the service's cover first and the cache's second keeps the next case from
    // starting while this cover change is still under way.
    RunUntil([&] { return CachedFace(album) == Id(p2); });
  }

  // A failed deletion changes nothing and is reported.
  library_->FailNext("PUT", "album/photos/deleting", 500);
  // After the first case album 1 holds just photo 12, so a deletion wrongly applied to the cache
  // would leave it empty.
  provider()->DeletePhotoFromAlbum(Id(1), IdList({12}));
  RunUntil([&] { return hub_.Count("delete photos error " + Hex(1)) == 1; });
  EXPECT_EQ(std::vector<std::string>({IdBytes(12)}), CachedPhotoIds(Id(1)));
}

TEST_F(AlbumsTest, MovedPhotosAreAnnouncedInOrderAndBothCoversAreReChosen) {
  // The source loses its cover 11 along with its last photo, and the target starts with neither
  // photos nor cover, so a single move makes both albums choose again.
  MakeAlbum(1, {11, 12}, 11);
  MakeAlbum(2, {});

  MoveRecorder::Log log;
  provider()->MovePhotos(
      Id(1), Id(2), IdList({11, 12}),
      RecordInto<bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList> >(&log));
  RunUntil([&] { return log.runs.size() == 1; });
  EXPECT_TRUE(std::get<0>(log.runs[0]));
  EXPECT_EQ(Id(1), std::get<1>(log.runs[0]));
  EXPECT_EQ(Id(2), std::get<2>(log.runs[0]));
  EXPECT_EQ(2, std::get<3>(log.runs[0])->id_size());
  // One "changed" notice for each album marks the cover re-choice, which is separate from the
  // callback's answer awaited above.
  RunUntil(
      [&] { return hub_.Count("changed " + Hex(1)) == 1 && hub_.Count("changed " + Hex(2)) == 1; });

  // Keeps only events starting with the six letters "photos", which drops the "changed" notices
  // that would otherwise mix into the order being checked.
  std::vector<std::string> moves;
  for (const std::string& e : hub_.events)
    if (e.compare(0, 6, "photos") == 0) moves.push_back(e);
  // Photos are announced one at a time, each added to the target before it is removed from the
  // source, so a listener never sees a moved photo in neither album.
  EXPECT_EQ(std::vector<std::string>(
                {"photos+ " + Hex(2) + " " + Hex(11), "photos- " + Hex(1) + " " + Hex(11),
                 "photos+ " + Hex(2) + " " + Hex(12), "photos- " + Hex(1) + " " + Hex(12)}),
            moves);
  Settle();
  EXPECT_EQ(std::vector<std::string>({IdBytes(11), IdBytes(12)}), CachedPhotoIds(Id(2)));
  EXPECT_TRUE(CachedPhotoIds(Id(1)).empty());
  // The caches hold the new covers once the service took them.
  RunUntil([&] { return CachedFace(2) == Id(11); });            // the first moved photo
  RunUntil([&] { return CachedFace(1) == UniqueID::Null(); });  // none remains
}

TEST_F(AlbumsTest, EmptyAndFailedMovesAnswerFalse) {
  MakeAlbum(1, {11}, 11);
  MakeAlbum(2, {});

  MoveRecorder::Log empty;
  provider()->MovePhotos(
      Id(1), Id(2), IdList({}),
      RecordInto<bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList> >(&empty));
  RunUntil([&] { return empty.runs.size() == 1; });
  // Moving nothing is answered with false, and the checks below show it costs neither a request
  // nor a notice, not even "move error".
  EXPECT_FALSE(std::get<0>(empty.runs[0]));
  Settle();
  EXPECT_TRUE(service_.RequestsFor("album/photos/moving").empty());
  EXPECT_TRUE(hub_.events.empty());

  library_->FailNext("PUT", "album/photos/moving", 500);
  MoveRecorder::Log failed;
  provider()->MovePhotos(
      Id(1), Id(2), IdList({11}),
      RecordInto<bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList> >(&failed));
  // Waits for both the callback and the notice, so the test does not depend on which of them comes
  // first.
  RunUntil([&] { return failed.runs.size() == 1 && hub_.Count("move error") == 1; });
  EXPECT_FALSE(std::get<0>(failed.runs[0]));
  // The pattern matches additions and removals alike: the photos may be announced as moved only
  // after the service has agreed.
  EXPECT_EQ(0, hub_.Count("photos"));
  EXPECT_EQ(std::vector<std::string>({IdBytes(11)}), CachedPhotoIds(Id(1)));
}

Protobuf::User Sharer(const std::string& login, const std::string& type) {
  Protobuf::User user;
  user.set_login_id(login);
  user.set_account_type(type);
  return user;
}

// add_share_to() appends an empty entry and the assignment copies the user into it, so the list
// keeps the order given and does not refer to |users|.
scoped_refptr<Protobuf::ShareToList> ShareList(const std::vector<Protobuf::User>& users) {
  scoped_refptr<Protobuf::ShareToList> list(new Protobuf::ShareToList);
  for (const Protobuf::User& user : users) *list->add_share_to() = user;
  return list;
}

// Decodes the request with the transfer key and returns the logins in message order. Account types
// are dropped, so comparing the results says nothing about them.
std::vector<std::string> Logins(const fake::FakeService& service,
                                const fake::FakeRequest& request) {
  Protobuf::ShareToList list;
  EXPECT_TRUE(fake::ParseRequestMessage(service, request, kTransferKey, &list));
  std::vector<std::string> logins;
  for (const auto& user : list.share_to()) logins.push_back(user.login_id());
  return logins;
}

TEST_F(AlbumsTest, ShareListChangesSendTheCaseInsensitiveDifference) {
  MakeAlbum(1, {});
  // The service and the cache start from the same list; the cached one is written directly, so
  // setting it up sends no request.
  library_->SetShareList(IdBytes(1), {{"a", "mail"}, {"b", "mail"}});
  cache()->SetCollectionSharedList(Id(1), ShareList({Sharer("a", "mail"), Sharer("b", "mail")}));

  // {a, b} -> {B, c}
  provider()->ChangeAlbumShareToList(Id(1), ShareList({Sharer("B", "MAIL"), Sharer("c", "mail")}));
  RunUntil([&] { return hub_.Count("shared " + Hex(1)) == 1; });
  EXPECT_EQ(2, hub_.shared_counts[Id(1)]);
  // The notice may arrive before both requests have reached the service, so they are awaited
  // before being indexed.
  ASSERT_TRUE(service_.WaitForRequestCount(2));
  ASSERT_EQ(1u, service_.RequestsFor("album/sharers/deleting").size());
  ASSERT_EQ(1u, service_.RequestsFor("album/sharers/adding").size());
  // From {a, b} to {B, c}: "a" has no match and is deleted, "B" matches "b" and is not sent, "c"
  // is new and is added. The notice still counts the full new list, 2.
  EXPECT_EQ(std::vector<std::string>({"a"}),
            Logins(service_, service_.RequestsFor("album/sharers/deleting")[0]));
  EXPECT_EQ(std::vector<std::string>({"c"}),
            Logins(service_, service_.RequestsFor("album/sharers/adding")[0]));
  // The cache takes the new list as spelled, so it now holds "B" although nothing was sent for
  // that user.
  EXPECT_EQ(std::vector<std::string>({"B", "c"}), CachedShareLogins(Id(1)));

  // The same list again: nothing sent, no notice.
  service_.ClearRequests();
  // Differs from the cached {B, c} in letter case only, in logins as well as types, so nothing is
  // left to add or delete.
  provider()->ChangeAlbumShareToList(Id(1), ShareList({Sharer("b", "mail"), Sharer("C", "Mail")}));
  Settle();
  EXPECT_TRUE(service_.requests().empty());
  // Still the one notice from the first change.
  EXPECT_EQ(1, hub_.Count("shared " + Hex(1)));

  // To nobody.
  MakeAlbum(2, {});
  library_->SetShareList(IdBytes(2), {{"a", "mail"}});
  cache()->SetCollectionSharedList(Id(2), ShareList({Sharer("a", "mail")}));
  provider()->ChangeAlbumShareToList(Id(2), ShareList({}));
  RunUntil([&] { return hub_.Count("shared " + Hex(2)) == 1; });
  EXPECT_EQ(0, hub_.shared_counts[Id(2)]);
  // Only a deletion is awaited: the new list is empty, so there is nobody to add.
  ASSERT_TRUE(service_.WaitForRequestCount(1));
  EXPECT_EQ(std::vector<std::string>({"a"}),
            Logins(service_, service_.RequestsFor("album/sharers/deleting")[0]));
  EXPECT_TRUE(CachedShareLogins(Id(2)).empty());
  RunUntil([&] { return library_->ShareList(IdBytes(2)).empty(); });
}

TEST_F(AlbumsTest, ASharedAlbumsShareListArrivesAsANotice) {
  // Puts the album on the service alone, without MakeAlbum(), since a list shared by somebody else
  // is asked for by its path and not read from the cache.
  library_->AddAlbum(IdBytes(5), "theirs", "users/7/albums/5");
  library_->SetShareList(IdBytes(5), {{"me", "mail"}, {"you", "mail"}});
  provider()->GetSharedAlbumShareToListFromServer(Id(5), L"users/7/albums/5");
  RunUntil([&] { return hub_.share_lists.size() == 1; });
  EXPECT_EQ(2, hub_.share_lists[0]->share_to_size());
  // The path given to the provider must reach the service unchanged as the "path" query parameter.
  EXPECT_EQ("users/7/albums/5", service_.RequestsFor("album/sharers/" + Hex(5))[0].Query("path"));
}

TEST_F(AlbumsTest, CacheReadsAnswerOnTheCallersLoop) {
  MakeAlbum(1, {11, 12});
  MakeAlbum(2, {});
  cache()->SetCollectionSharedList(Id(1), ShareList({Sharer("a", "mail")}));

  // All three reads are started before the loop is pumped, so they are outstanding together, and
  // each has a log of its own to show a mixed-up answer.
  Recorder<scoped_refptr<Protobuf::CollectionList> >::Log albums;
  provider()->GetAllAlbums(RecordInto<scoped_refptr<Protobuf::CollectionList> >(&albums));
  Recorder<UniqueID, scoped_refptr<Protobuf::IdList> >::Log photos;
  provider()->GetAlbumPhotoList(Id(1),
                                RecordInto<UniqueID, scoped_refptr<Protobuf::IdList> >(&photos));
  Recorder<UniqueID, scoped_refptr<Protobuf::ShareToList> >::Log shares;
  provider()->GetAlbumShareToList(
      Id(1), RecordInto<UniqueID, scoped_refptr<Protobuf::ShareToList> >(&shares));
  RunUntil([&] { return albums.deleted && photos.deleted && shares.deleted; });

  ASSERT_EQ(1u, albums.runs.size());
  EXPECT_EQ(2, std::get<0>(albums.runs[0])->collection_size());
  ASSERT_EQ(1u, photos.runs.size());
  EXPECT_EQ(Id(1), std::get<0>(photos.runs[0]));
  EXPECT_EQ(2, std::get<1>(photos.runs[0])->id_size());
  ASSERT_EQ(1u, shares.runs.size());
  EXPECT_EQ(1, std::get<1>(shares.runs[0])->share_to_size());
  // No request at all was made, which proves that the answers came from the cache.
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(AlbumsTest, ACoverChangeTheServiceRefusesIsUndone) {
  MakeAlbum(1, {11, 12}, 11);
  library_->FailNext("PUT", "album", 500);
  provider()->ChangeAlbumFaceID(Id(1), Id(12));
  RunUntil([&] { return hub_.Count("change error " + Hex(1)) == 1; });
  // Told at once, then undone.
  ASSERT_EQ(2u, hub_.changed_albums.size());
  EXPECT_EQ(IdBytes(12), hub_.changed_albums[0]->face_photoid());
  EXPECT_EQ(IdBytes(11), hub_.changed_albums[1]->face_photoid());
  Settle();
  EXPECT_EQ(Id(11), CachedFace(1));
  // MakeAlbum() gives the cover to the cache only. An empty cover on the service shows that it
  // took neither the refused 12 nor a request to restore 11.
  EXPECT_EQ("", library_->AlbumFace(IdBytes(1)));
}

// A rename still waiting for the service's answer, then a cover change of
// the same album (chosen by the user, or re-chosen because the cover photo
// left the album): the GUI hears the new cover with the new name at once;
// the cover waits for the rename's answer, then goes alone (the album's id
// and its cover), so that it neither undoes the rename nor carries one the
// service might still refuse.
TEST_F(AlbumsTest, ACoverChangeDuringARenameWaitsForItsAnswer) {
  struct Case {
    const char* name;
    bool repair;  // the cover photo left the album
  } cases[] = {{"the user's cover change", false}, {"the cover re-chosen", true}};
  int64 n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64 album = n++;
    const int64 first = album * 10 + 1, second = album * 10 + 2;
    MakeAlbum(album, {first, second}, first);
    CachedPhotoIds(Id(album));  // commits
    // Requests and notices pile up over both cases, so the later checks count from these
    // baselines.
    size_t sent_before = service_.RequestsFor("album").size();
    size_t changes = hub_.changed_albums.size();

    // Holding the answer keeps the rename pending for as long as the test needs, which makes the
    // overlap with the cover change certain instead of a matter of timing.
    library_->HoldRequests("album");
    provider()->RenameAlbum(Id(album), L"新名字");
    // The rename must have reached the service before the cover is touched, otherwise the two
    // could be queued the other way round.
    ASSERT_TRUE(library_->WaitForWaitingRequests(1, std::chrono::seconds(30)));
    if (c.repair) {
      // Runs just the step that follows a photo deletion: given |first| as removed, it reads the
      // cached album and picks the next cover. The photo itself is not deleted, so |first| can
      // become the cover again further down.
      ASSERT_TRUE(RunOn(BrindleThread::WORKER, [&]() {
        scoped_refptr<Brindle::ChangeAlbumFaceForDelete> face(new Brindle::ChangeAlbumFaceForDelete(
            provider()->albums_parts().face(), IdList({first})));
        cache()->GetCollection(Id(album), face->NewGetCollectionCallback());
      }));
    } else {
      provider()->ChangeAlbumFaceID(Id(album), Id(second));
    }
    // The GUI hears the new name once the rename is queued, then the cover
    // over it.
    RunUntil([&] { return hub_.changed_albums.size() == changes + 2; });
    EXPECT_EQ("新名字", hub_.changed_albums[changes]->name());
    EXPECT_EQ("新名字", hub_.changed_albums.back()->name());
    EXPECT_EQ(IdBytes(second), hub_.changed_albums.back()->face_photoid());
    Settle();
    // One request more than before is the held rename; a second here would mean the cover had
    // overtaken the answer.
    EXPECT_EQ(sent_before + 1, service_.RequestsFor("album").size()) << "the cover waits";

    library_->ReleaseRequests();
    RunUntil([&] { return library_->AlbumFace(IdBytes(album)) == IdBytes(second); });
    Settle();
    std::vector<fake::FakeRequest> sent = service_.RequestsFor("album");
    // Exactly two requests in all, the rename and then the cover. One merged or repeated request
    // would change the count.
    ASSERT_EQ(sent_before + 2, sent.size());
    Protobuf::Collection cover;
    ASSERT_TRUE(fake::ParseRequestMessage(service_, sent.back(), kTransferKey, &cover));
    EXPECT_EQ(IdBytes(album), cover.id());
    EXPECT_FALSE(cover.has_name()) << "the cover alone";
    EXPECT_EQ(IdBytes(second), cover.face_photoid());
    EXPECT_EQ("新名字", library_->AlbumName(IdBytes(album)));
    RunUntil([&] { return CachedFace(album) == Id(second); });
    EXPECT_EQ("新名字", CachedAlbum(Id(album))->name());
    EXPECT_EQ(0, hub_.Count("change error"));

    // The name this computer holds goes nowhere with a cover change: the
    // service keeps its own (another device's, newer than this one's).
    scoped_refptr<Protobuf::Collection> stale(new Protobuf::Collection);
    // Written straight into the cache, so this computer now holds an older name than the service
    // does. If a cover change sent the cached name along, the service would end up with the old
    // one.
    stale->set_id(IdBytes(album));
    stale->set_name("旧的");
    cache()->UpdateCollection(stale);
    // Goes back to the first photo so that the service's cover really changes, which gives the
    // wait below something to see.
    provider()->ChangeAlbumFaceID(Id(album), Id(first));
    RunUntil([&] { return library_->AlbumFace(IdBytes(album)) == IdBytes(first); });
    EXPECT_EQ("新名字", library_->AlbumName(IdBytes(album)));
  }
}

// A rename the service refused is not carried by a later cover change.
TEST_F(AlbumsTest, ACoverChangeAfterARefusedRenameKeepsTheOldName) {
  MakeAlbum(1, {11, 12}, 11);
  // Refuses one request only: the rename fails, and the cover change after it is accepted.
  library_->FailNext("PUT", "album", 500);
  provider()->RenameAlbum(Id(1), L"新名字");
  RunUntil([&] { return hub_.Count("change error " + Hex(1)) == 1; });
  // Sent only after the refusal has been reported, so this covers a rename already undone, not one
  // still waiting.
  provider()->ChangeAlbumFaceID(Id(1), Id(12));
  RunUntil([&] { return library_->AlbumFace(IdBytes(1)) == IdBytes(12); });
  Settle();
  // The service refused the new name and must not receive it by way of the cover request either.
  EXPECT_EQ("album 1", library_->AlbumName(IdBytes(1)));
  // The rename told once queued, then undone in the GUI, then the cover
  // changed.
  ASSERT_EQ(3u, hub_.changed_albums.size());
  EXPECT_EQ("album 1", hub_.changed_albums[1]->name());
  EXPECT_EQ("album 1", hub_.changed_albums[2]->name());
  EXPECT_EQ(IdBytes(12), hub_.changed_albums[2]->face_photoid());
  EXPECT_EQ("album 1", CachedAlbum(Id(1))->name());
}

}  // namespace
}  // namespace library_test
