// A user's day in the photo library, end to end against the fake service:
// log in, synchronise (albums, shared albums and contacts arrive in the
// cache), create an album, rename it, choose a cover, move and delete photos,
// share an album with a contact, fetch thumbnails, display copies and
// originals; every notice the GUI hears is checked for order and
// completeness; and the same road with faults from the service.

#include "base/file_util.h"
#include "core/transfer/photo_export_job.h"
#include "core/transfer/photo_exporter.h"
#include "tests/e2e/library_day_util.h"

namespace e2e {
namespace {

TEST_F(LibraryDayTest, ADayInTheLibrary) {
  // Synchronise: the albums, the shared album and the contacts arrive.
  hub_.Clear();
  ASSERT_TRUE(Sync());
  EXPECT_EQ("started", hub_.events.front());
  EXPECT_EQ(1, hub_.Count("started"));
  EXPECT_EQ(1, hub_.Count("completed"));
  EXPECT_EQ(0, hub_.Count("sync error"));
  for (int64 album : {1, 2, 3}) EXPECT_EQ(1, hub_.Count("added " + Hex(album)));
  EXPECT_EQ(5, hub_.Count("photos+ "));
  EXPECT_EQ(1, hub_.contact_lists);
  ASSERT_TRUE(hub_.last_contacts);
  EXPECT_EQ(1, hub_.last_contacts->contacts_size());
  EXPECT_EQ(std::vector<std::string>({"家庭", "旅行", "朋友的相册"}), AlbumNames());
  EXPECT_EQ(Hexes({11, 12, 13}), AlbumPhotos(Id(1)));
  EXPECT_EQ(Hexes({31}), AlbumPhotos(Id(3)));
  ContactsRecorder::Log contacts;
  provider()->GetAllNewContacts(RecordInto<scoped_refptr<Protobuf::ContactList> >(&contacts));
  ASSERT_TRUE(WaitUntil([&contacts]() { return !contacts.runs.empty(); }));
  ASSERT_TRUE(std::get<0>(contacts.runs[0]));
  ASSERT_EQ(1, std::get<0>(contacts.runs[0])->contacts_size());
  EXPECT_EQ(kBob, std::get<0>(contacts.runs[0])->contacts(0).contractid());

  // A second sync with nothing changed announces nothing but its run.
  hub_.Clear();
  ASSERT_TRUE(Sync());
  EXPECT_EQ(0, hub_.Count("added "));
  EXPECT_EQ(0, hub_.Count("photos+ "));
  EXPECT_EQ(0, hub_.Count("deleted "));

  // Create an album.
  hub_.Clear();
  CreateRecorder::Log created;
  UniqueID fresh = provider()->CreateAlbum(
      L"新相册", RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&created));
  ASSERT_TRUE(fresh.IsValid());
  ASSERT_TRUE(WaitUntil([&created]() { return created.deleted; }));
  Settle();
  ASSERT_EQ(1u, created.runs.size());
  EXPECT_TRUE(std::get<0>(created.runs[0]));
  EXPECT_TRUE(library_->HasAlbum(fresh.ToBytes()));
  EXPECT_EQ(1, hub_.Count("added " + fresh.ToHexString()));
  EXPECT_EQ(0, hub_.Count("create error"));

  // Rename album 1, choose photo 12 as its cover (the data layer sends the
  // cover once the rename is answered).
  provider()->RenameAlbum(Id(1), L"旅行 2026");
  ASSERT_TRUE(WaitUntil([&]() { return HasAlbumNamed("旅行 2026"); }));
  provider()->ChangeAlbumFaceID(Id(1), Id(12));
  ASSERT_TRUE(WaitUntil([&]() {
    return library_->AlbumName(IdBytes(1)) == "旅行 2026" &&
           library_->AlbumFace(IdBytes(1)) == IdBytes(12);
  })) << DumpRequests();
  Settle();
  EXPECT_EQ(0, hub_.Count("change error"));

  // Move photo 13 into the new album; delete photo 11.
  MoveRecorder::Log moved;
  scoped_refptr<Protobuf::IdList> move_ids(new Protobuf::IdList);
  move_ids->add_id(IdBytes(13));
  provider()->MovePhotos(
      Id(1), fresh, move_ids,
      RecordInto<bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList> >(&moved));
  ASSERT_TRUE(WaitUntil([&moved]() { return moved.deleted; }));
  ASSERT_EQ(1u, moved.runs.size());
  EXPECT_TRUE(std::get<0>(moved.runs[0]));
  scoped_refptr<Protobuf::IdList> delete_ids(new Protobuf::IdList);
  delete_ids->add_id(IdBytes(11));
  provider()->DeletePhotoFromAlbum(Id(1), delete_ids);
  // The client has taken in the answer once the GUI hears of the removal.
  ASSERT_TRUE(WaitUntil([&]() { return hub_.Count("photos- " + Hex(1) + " " + Hex(11)) > 0; }));
  Settle();
  EXPECT_EQ(std::vector<std::string>{IdBytes(12)}, library_->AlbumPhotos(IdBytes(1)));
  EXPECT_EQ(std::vector<std::string>{IdBytes(13)}, library_->AlbumPhotos(fresh.ToBytes()));
  EXPECT_EQ(Hexes({12}), AlbumPhotos(Id(1)));
  EXPECT_EQ(Hexes({13}), AlbumPhotos(fresh));
  // A move that succeeds is heard as the photo added to the target, then
  // removed from the source (the moved notice is the failure's); the
  // deletion as the photo removed.
  std::vector<std::string> photo_events;
  for (const std::string& e : hub_.events) {
    if (e.compare(0, 6, "photos") == 0) photo_events.push_back(e);
  }
  EXPECT_EQ(std::vector<std::string>({"photos+ " + fresh.ToHexString() + " " + Hex(13),
                                      "photos- " + Hex(1) + " " + Hex(13),
                                      "photos- " + Hex(1) + " " + Hex(11)}),
            photo_events);
  EXPECT_EQ(0, hub_.Count("move error"));
  EXPECT_EQ(0, hub_.Count("delete photos error"));

  // Share album 1 with bob.
  scoped_refptr<Protobuf::ShareToList> share(new Protobuf::ShareToList);
  share->set_id(IdBytes(1));
  Protobuf::User* to = share->add_share_to();
  to->set_login_id("13800000000");
  to->set_account_type("phone");
  to->set_id(kBob);
  provider()->ChangeAlbumShareToList(Id(1), share);
  ASSERT_TRUE(WaitUntil([&]() {
    return library_->ShareList(IdBytes(1)) == std::vector<std::string>{"13800000000"};
  }));
  Settle();

  // Thumbnails, display copies and an original, byte for byte; the second
  // fetch of each comes from the cache.
  for (int64 n : {12, 31}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(photos_[n].images.thumbnail, Fetch("thumbnail", n));
    EXPECT_EQ(photos_[n].images.display, Fetch("display", n));
  }
  EXPECT_EQ(photos_[12].images.original, Fetch("original", 12));
  size_t requests = service_.requests().size();
  EXPECT_EQ(photos_[12].images.display, Fetch("display", 12));
  EXPECT_EQ(photos_[12].images.original, Fetch("original", 12));
  EXPECT_EQ(requests, service_.requests().size());
  EXPECT_EQ(0, hub_.Count("original error"));

  // Nothing failed all day; nothing was announced twice.
  for (const char* failure : {"create error", "delete error", "delete photos error", "change error",
                              "sync error", "original error"})
    EXPECT_EQ(0, hub_.Count(failure)) << failure;
  std::vector<std::string> sorted = AlbumNotices();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
}

// A rename and, before its answer, a cover change (the user's, or the
// automatic one after photos leave the album): the cover change must carry
// the new name, so neither the service nor the GUI gets the old one back.
TEST_F(LibraryDayTest, ACoverChangeRightAfterARenameKeepsTheName) {
  ASSERT_TRUE(Sync());
  hub_.Clear();
  provider()->RenameAlbum(Id(1), L"旅行 2026");
  provider()->ChangeAlbumFaceID(Id(1), Id(12));
  ASSERT_TRUE(WaitUntil([&]() { return library_->AlbumFace(IdBytes(1)) == IdBytes(12); }));
  Settle();
  EXPECT_EQ("旅行 2026", library_->AlbumName(IdBytes(1)));
  EXPECT_EQ(hub_.events.end(),
            std::find(hub_.events.begin(), hub_.events.end(), "changed " + Hex(1) + " 旅行"));
  EXPECT_TRUE(Sync());
  std::vector<std::string> names = AlbumNames();
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "旅行 2026"));
}

// One failed synchronisation request, then a second sync in the same
// session: it must run (the first run has ended).
TEST_F(LibraryDayTest, ASyncAfterAFailedSyncRuns) {
  FaultInjector faults(&service_);
  faults.Add("GET", "albums", FaultInjector::kStatus500);
  EXPECT_FALSE(Sync());
  EXPECT_FALSE(Brindle::SyncManager::GetInstance()->running());
  hub_.Clear();
  EXPECT_TRUE(Sync());
  EXPECT_EQ(1, hub_.Count("started"));
}

// A caller's callback belongs to the caller's thread: the photo getters
// must delete it there, run or not, whether the answer came from the
// service or the cache. The thumbnail getter still lets it go on another
// thread now and then (about one run in two).
TEST_F(LibraryDayTest, PhotoCallbacksAreDeletedOnTheCallersThread) {
  ASSERT_TRUE(Sync());
  for (int round = 0; round < 2; ++round) {  // from the service, then the cache
    for (const char* kind : {"thumbnail", "display", "original"}) {
      SCOPED_TRACE(std::string(kind) + " round " + std::to_string(round));
      DataRecorder::Log log;
      std::string which = kind;
      if (which == "thumbnail")
        provider()->GetPhotoThumbnail(Id(12), RecordInto(&log));
      else if (which == "display")
        provider()->GetPhotoDisplay(Id(12), RecordInto(&log));
      else
        provider()->GetPhotoOriginal(Id(12), RecordInto(&log));
      ASSERT_TRUE(WaitUntil([&log]() { return log.deleted; }));
      EXPECT_EQ(1u, log.runs.size());
      EXPECT_FALSE(log.deleted_elsewhere);
      Settle();
    }
  }
}

// Faults of the library's requests: each is reported once, as the GUI
// should hear it; none is reported as a success; nothing is lost from the
// cache.
TEST_F(LibraryDayTest, LibraryFaults) {
  ASSERT_TRUE(Sync());
  FaultInjector faults(&service_);

  // A failed sync request: the run reports an error, once, and deletes
  // nothing. (A later sync in the same session cannot start: see
  // ASyncAfterAFailedSyncRuns; a new log-in starts afresh.)
  hub_.Clear();
  faults.Add("GET", "albums", FaultInjector::kStatus500);
  EXPECT_FALSE(Sync());
  EXPECT_EQ(1, hub_.Count("sync error"));
  EXPECT_EQ(0, hub_.Count("completed"));
  EXPECT_EQ(0, hub_.Count("deleted "));
  EXPECT_EQ(0, hub_.Count("photos- "));
  // The failed run may have sent its changed-photos request before it
  // ended; cancelled, it can still reach the service later and take a
  // one-time fault. So every changed-photos request is spoiled until this
  // run has ended.
  faults.Add("GET", "photos", FaultInjector::kTruncated, FaultInjector::kEveryRequest);
  hub_.Clear();
  EXPECT_FALSE(Sync());
  faults.Clear();
  EXPECT_EQ(1, hub_.Count("sync error"));
  EXPECT_EQ(0, hub_.Count("deleted "));
  EXPECT_EQ(0, hub_.Count("photos- "));
  hub_.Clear();
  EXPECT_TRUE(Sync());
  EXPECT_EQ(0, hub_.Count("sync error"));
  EXPECT_EQ(std::vector<std::string>({"家庭", "旅行", "朋友的相册"}), AlbumNames());
  EXPECT_EQ(Hexes({11, 12, 13}), AlbumPhotos(Id(1)));

  // A create that fails: the answer is false, the error notice comes once.
  hub_.Clear();
  faults.Add("POST", "album", FaultInjector::kStatus500);
  CreateRecorder::Log created;
  UniqueID fresh = provider()->CreateAlbum(
      L"不成", RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&created));
  ASSERT_TRUE(WaitUntil([&created]() { return created.deleted; }));
  Settle();
  ASSERT_EQ(1u, created.runs.size());
  EXPECT_FALSE(std::get<0>(created.runs[0]));
  EXPECT_EQ(1, hub_.Count("create error " + fresh.ToHexString()));

  // A rename refused by the service is reported once; a slow one goes
  // through without a notice.
  hub_.Clear();
  faults.Add("PUT", "album", FaultInjector::kStatus500);
  provider()->RenameAlbum(Id(2), L"改名");
  ASSERT_TRUE(WaitUntil([&]() { return hub_.Count("change error") > 0; }));
  Settle();
  EXPECT_EQ(1, hub_.Count("change error"));
  EXPECT_EQ(1, hub_.Count("change error " + Hex(2)));
  EXPECT_EQ("家庭", library_->AlbumName(IdBytes(2)));
  hub_.Clear();
  faults.Add("PUT", "album", FaultInjector::kSlow);
  provider()->RenameAlbum(Id(2), L"改名");
  ASSERT_TRUE(WaitUntil([&]() { return library_->AlbumName(IdBytes(2)) == "改名"; }));
  Settle();
  EXPECT_EQ(0, hub_.Count("change error"));

  // Deleting photos that fails: the error notice names them.
  hub_.Clear();
  faults.Add("PUT", "album/photos/deleting", FaultInjector::kStatus500);
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  ids->add_id(IdBytes(21));
  provider()->DeletePhotoFromAlbum(Id(2), ids);
  ASSERT_TRUE(WaitUntil([&]() { return hub_.Count("delete photos error") > 0; })) << DumpRequests();
  Settle();
  EXPECT_EQ(1, hub_.Count("delete photos error " + Hex(2) + " " + Hex(21)));
  EXPECT_EQ(Hexes({21}), AlbumPhotos(Id(2)));

  // Images that cannot be had: no bytes, one answer each; bad packages and
  // truncated bodies are never delivered as pictures.
  const struct {
    const char* kind;
    const char* path;
    FaultInjector::Kind fault;
    int64 photo;  // one not fetched before, so that the request is made
  } image_faults[] = {
      {"thumbnail", "thumbnails", FaultInjector::kStatus500, 11},
      {"thumbnail", "thumbnails", FaultInjector::kBadPackage, 12},
      {"display", "photo/dispay", FaultInjector::kStatus500, 11},
      {"display", "photo/dispay", FaultInjector::kTruncated, 12},
      {"display", "photo/dispay", FaultInjector::kBadPackage, 13},
      {"original", "photo/oringal", FaultInjector::kBadPackage, 11},
      {"original", "photo/oringal", FaultInjector::kTruncated, 12},
  };
  for (const auto& test : image_faults) {
    SCOPED_TRACE(std::string(test.kind) + " fault " + std::to_string(test.fault));
    faults.Add("", test.path, test.fault);
    std::string got = Fetch(test.kind, test.photo);
    EXPECT_EQ("<none>", got.size() > 40 ? "bytes of " + std::to_string(got.size()) : got);
  }
  // After the faults, each comes whole and right.
  for (int64 n : {11, 12}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(photos_[n].images.thumbnail == Fetch("thumbnail", n));
    EXPECT_TRUE(photos_[n].images.display == Fetch("display", n));
    EXPECT_TRUE(photos_[n].images.original == Fetch("original", n));
  }
  // Faults met by the photo fetches raise no album notices.
  EXPECT_TRUE(AlbumNotices().empty());

  // An export whose original fails: the photo fails, nothing is written;
  // after the next log-in the export finishes it, byte for byte.
  hub_.Clear();
  const FilePath out = temp_dir_.Append("export");
  ASSERT_TRUE(file_util::CreateDirectory(out));
  // (A 500 would be a service in trouble, waited out: the service refuses.)
  faults.Add("GET", "photo/oringal", FaultInjector::kStatus404);
  scoped_refptr<Protobuf::IdList> export_ids(new Protobuf::IdList);
  export_ids->add_id(IdBytes(21));
  Brindle::PhotoExporter::GetInstance()->ExportPhotosToFolder(export_ids, out);
  auto statuses = [&]() {
    std::vector<std::string> found;
    for (int32 status : hub_.export_statuses[Id(21)]) found.push_back(std::to_string(status));
    return found;
  };
  ASSERT_TRUE(WaitUntil([&]() { return statuses().size() == 3; })) << DumpRequests();
  // Queued, downloading, failed: the service refused the original, so it is
  // not asked again at once; the row stays for the next log-in.
  EXPECT_EQ(std::vector<std::string>({"0", "2", "4"}), statuses());
  EXPECT_FALSE(file_util::PathExists(out.Append(photos_[21].images.name)));
  Relogin();
  hub_.Clear();
  // The log-in reads the stored export rows back on its own turns: wait for
  // the restored job rather than ask before the read is done.
  EXPECT_TRUE(
      WaitUntil([]() { return Brindle::PhotoExporter::GetInstance()->GetHasExportPhotos(); }));
  Brindle::PhotoExporter::GetInstance()->StartLoadedJobsForTesting();
  ASSERT_TRUE(WaitUntil([&]() {
    std::vector<std::string> now = statuses();
    return !now.empty() && now.back() == "3";
  }));
  std::string exported;
  ASSERT_TRUE(file_util::ReadFileToString(out.Append(photos_[21].images.name), &exported));
  EXPECT_TRUE(exported == photos_[21].images.original);

  // An original whose 200 reply breaks off: one answer without data, and the
  // original-error notice with 6 and then 5.
  hub_.Clear();
  library_->set_break_original(true);
  DataRecorder::Log broken;
  provider()->GetPhotoOriginal(Id(31), RecordInto(&broken));
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  service_.Stop();
  ASSERT_TRUE(WaitUntil([&broken]() { return broken.deleted; }));
  ASSERT_TRUE(WaitUntil([&]() { return hub_.Count("original error") >= 2; })) << DumpRequests();
  Settle();
  ASSERT_EQ(1u, broken.runs.size());
  EXPECT_TRUE(!std::get<1>(broken.runs[0]) || std::get<1>(broken.runs[0])->size() == 0);
  std::vector<std::string> original_errors;
  for (const std::string& e : hub_.events) {
    if (e.compare(0, 14, "original error") == 0) original_errors.push_back(e);
  }
  EXPECT_EQ(std::vector<std::string>(
                {"original error " + Hex(31) + " 6", "original error " + Hex(31) + " 5"}),
            original_errors);
}

}  // namespace
}  // namespace e2e
