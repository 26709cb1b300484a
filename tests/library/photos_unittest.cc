// Photo records, thumbnails, display copies and originals through the photo
// provider: answered from the cache or fetched from the fake service,
// deciphered with each photo's key and cached.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transfer/photo_importer.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

// Follows photos from a call on provider() to the record or bytes delivered, and on to what the
// cache holds afterwards. ServicePhoto builds texts that carry the photo's number, so expected
// bytes can be rebuilt from the id alone, while CachePhoto makes the photo known locally. A test
// starts the fetch, waits on a recorder log and reads the cache back through the helpers. Settle
// comes before checks that nothing more was asked, delivered or stored, and the requests logged by
// service_ tell cached answers from fetched ones. Keys are 16 bytes, fifteen 'k' and a letter
// picked by n % 26, so numbers 26 apart share a key.
std::string PhotoKey(int64 n) { return std::string(15, 'k') + static_cast<char>('A' + n % 26); }

// Each image gets different content, so a mix-up of thumbnail, display copy and original shows.
// The original is built from 150000 + n: photo 42 gives the 150042 that the progress check takes
// as its lower bound. With |with_key| false the key is left unset.
fake::FakePhoto ServicePhoto(int64 n, bool with_key = true) {
  fake::FakePhoto photo;
  photo.id = IdBytes(n);
  photo.name = "service" + std::to_string(n) + ".jpg";
  photo.thumbnail = "thumbnail of " + std::to_string(n);
  photo.display = "display copy of " + std::to_string(n);
  photo.original = fake::LargeBody(150000 + n);
  if (with_key) photo.key = PhotoKey(n);
  return photo;
}

class PhotosTest : public LibraryTest {
 protected:
  // The number of |ids| whose record the cache holds.
  int CachedRecordCount(const std::vector<int64>& ids) {
    // -1 means not answered yet. A null list has to count as 0, or the wait below would never end.
    int count = -1;
    cache()->GetPhotos(IdList(ids), [&](const scoped_refptr<Protobuf::PhotoList>& found,
                                        const scoped_refptr<Protobuf::IdList>&) {
      count = found.get() ? found->photos_size() : 0;
    });
    RunUntil([&] { return count >= 0; });
    return count;
  }

  std::string CachedImage(int64 n, bool original) {
    std::string result = "<none>";
    bool done = false;
    cache::CacheManager::ImageDataCallback callback =
        [&](const UniqueID&, const scoped_refptr<base::RefCountedString>& data,
            const std::string&) {
          if (data.get()) result = data->data();
          done = true;
        };
    if (original)
      cache()->GetPhotoOriginal(Id(n), std::move(callback));
    else
      cache()->GetPhotoDisplay(Id(n), std::move(callback));
    // The callback writes to locals of this method, so the method must not return before it has
    // run.
    RunUntil([&] { return done; });
    return result;
  }

  size_t RequestCount(const std::string& path) { return service_.RequestsFor(path).size(); }
};

TEST_F(PhotosTest, PhotoRecordsComeFromTheCacheAndMissingOnesAreFetchedForNextTime) {
  // 12 and 13 are known to be in an album, without their records.
  CachePhoto(-1, 11);
  // Only the album carries a share path. The "shared/B" expected in the metadata request further
  // down can therefore come from nowhere but the album of 12 and 13.
  CacheAlbum(2, "B", -1, 0, "shared/B");
  cache()->AppendPhotoToCollection(Id(2), Id(12), nullptr);
  cache()->AppendPhotoToCollection(Id(2), Id(13), nullptr);
  library_->AddPhoto(std::string(), ServicePhoto(12));
  library_->AddPhoto(std::string(), ServicePhoto(13));
  ASSERT_EQ(2u, CachedPhotoIds(Id(2)).size());  // commits the queued pairs

  PhotosRecorder::Log first;
  provider()->GetPhotos(IdList({11, 12, 13}), RecordInto(&first));
  // The callback is deleted after a single run, so this caller gets photo 11 alone and is not told
  // when the other two arrive.
  RunUntil([&] { return first.runs.size() == 1 && first.deleted; });
  ASSERT_TRUE(std::get<0>(first.runs[0]).get());
  ASSERT_EQ(1, std::get<0>(first.runs[0])->photos_size());
  EXPECT_EQ(IdBytes(11), std::get<0>(first.runs[0])->photos(0).id());

  // The two others were asked for in one request and stored.
  RunUntil([&] { return CachedRecordCount({11, 12, 13}) == 3; });
  ASSERT_EQ(1u, RequestCount("photo/metadata"));
  Protobuf::IdList asked;
  ASSERT_TRUE(fake::ParseRequestMessage(service_, service_.RequestsFor("photo/metadata")[0],
                                        kTransferKey, &asked));
  EXPECT_EQ(2, asked.id_size());
  EXPECT_EQ("shared/B", service_.RequestsFor("photo/metadata")[0].Query("path"));

  PhotosRecorder::Log second;
  provider()->GetPhoto(Id(13), RecordInto(&second));
  RunUntil([&] { return second.runs.size() == 1; });
  ASSERT_EQ(1, std::get<0>(second.runs[0])->photos_size());
  // The service's name, not the "photo13.jpg" that CachePhoto would have given, shows that the
  // fetched record was stored.
  EXPECT_EQ("service13.jpg", std::get<0>(second.runs[0])->photos(0).name());
  Settle();
  EXPECT_EQ(1u, RequestCount("photo/metadata"));
}

TEST_F(PhotosTest, AnEmptyPhotoListIsAnsweredOnceWithoutRequests) {
  PhotosRecorder::Log log;
  provider()->GetPhotos(IdList({}), RecordInto(&log));
  RunUntil([&] { return log.deleted; });
  ASSERT_EQ(1u, log.runs.size());
  // The size is read straight from the answer, so an empty request must get an empty list and not
  // a null one.
  EXPECT_EQ(0, std::get<0>(log.runs[0])->photos_size());
  Settle();
  EXPECT_TRUE(service_.requests().empty());
}

// A run is a stretch of neighbouring photos with the same share path, in the order asked. P, P, Q,
// P therefore takes three requests: the last P does not join the first two.
TEST_F(PhotosTest, MissingThumbnailsAreBatchedByShareRun) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;       // cached share path of each photo
    std::multiset<std::string> requests;  // "path: photo numbers"
  } cases[] = {
      {"P, P, Q, P", {"P", "P", "Q", "P"}, {"P: 1 2", "Q: 3", "P: 4"}},
      {"an empty share path is a run of its own", {"", "", "Q"}, {": 1 2", "Q: 3"}},
  };
  int64 base = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Moves every case to fresh numbers, from 201 and then from 301, so thumbnails cached by the
    // first case cannot answer the second.
    base += 100;
    service_.ClearRequests();
    std::vector<int64> ids;
    for (size_t i = 0; i < c.paths.size(); ++i) {
      int64 n = base + 1 + static_cast<int64>(i);
      CachePhoto(-1, n, c.paths[i]);
      library_->AddPhoto(std::string(), ServicePhoto(n));
      ids.push_back(n);
    }
    // One more photo whose thumbnail the cache holds, asked in the middle.
    int64 cached = base + 50;
    CachePhoto(-1, cached);
    cache()->SetPhotoThumbnail(Id(cached), new base::RefCountedString("cached thumbnail"));
    // The first case now asks for 201, 202, 250, 203, 204. The cached photo must not show up in a
    // request, where it would read as 50.
    ids.insert(ids.begin() + 2, cached);

    DataRecorder::Log log;
    provider()->GetPhotoThumbnails(IdList(ids), RecordEachInto(&log));
    // Every id gets an answer of its own, so the first case waits for five runs and the second for
    // four.
    RunUntil([&] { return log.runs.size() == ids.size(); });

    // The cached one comes first, then the fetched ones, deciphered.
    EXPECT_EQ(Id(cached), std::get<0>(log.runs[0]));
    EXPECT_EQ("cached thumbnail", std::get<1>(log.runs[0])->data());
    std::set<int64> fetched;
    for (size_t i = 1; i < log.runs.size(); ++i) {
      UniqueID id = std::get<0>(log.runs[i]);
      fetched.insert(id.low);
      EXPECT_EQ("thumbnail of " + std::to_string(id.low), std::get<1>(log.runs[i])->data());
    }
    // The set drops duplicates, so a photo delivered twice in place of another would make it too
    // small.
    EXPECT_EQ(c.paths.size(), fetched.size());

    std::multiset<std::string> seen;
    for (const fake::FakeRequest& request : service_.RequestsFor("thumbnails")) {
      Protobuf::IdList asked;
      ASSERT_TRUE(fake::ParseRequestMessage(service_, request, kTransferKey, &asked));
      // Rebuilds the notation of the case table: id 203 with base 200, asked under path Q, becomes
      // "Q: 3". A multiset is compared because the order in which the requests arrive is not part
      // of the rule.
      std::string text = request.Query("path") + ":";
      for (const std::string& id : asked.id())
        text += " " + std::to_string(UniqueID::FromBytes(id).low - base);
      seen.insert(text);
    }
    EXPECT_EQ(c.requests, seen);

    // Stored for next time.
    EXPECT_EQ("thumbnail of " + std::to_string(base + 3), CachedThumbnail(base + 3));
  }
}

// A thumbnail is deciphered with the key known when its sector is read. The four cases differ in
// whether there is a key, whether it fits and whether it comes before or after the sector.
TEST_F(PhotosTest, ThumbnailKeysDecideWhatIsDeliveredAndCached) {
  struct Case {
    const char* name;
    bool with_key;
    bool corrupt;
    bool keys_last;
    // When this and the next field are both false, the bytes are delivered and cached as received,
    // still different from the plain thumbnail.
    bool plain_expected;    // the plain thumbnail is delivered and cached
    bool nothing_expected;  // empty bytes delivered, nothing cached
  } cases[] = {
      {"key before sector", true, false, false, true, false},
      {"no key", false, false, false, true, false},
      {"key after sector", true, false, true, false, false},
      {"key that does not decipher", true, true, false, false, true},
  };
  int64 n = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses a new photo, 31 to 34, so that nothing cached by an earlier case answers it.
    ++n;
    fake::FakePhoto photo = ServicePhoto(n, c.with_key);
    photo.corrupt_cipher = c.corrupt;
    library_->AddPhoto(std::string(), photo);
    library_->set_thumbnail_keys_last(c.keys_last);
    CachePhoto(-1, n);

    DataRecorder::Log log;
    provider()->GetPhotoThumbnail(Id(n), RecordInto(&log));
    RunUntil([&] { return log.runs.size() == 1; });
    // The reference stays valid across Settle because the log holds on to the data.
    const std::string& bytes = std::get<1>(log.runs[0])->data();
    Settle();
    if (c.plain_expected) {
      EXPECT_EQ(photo.thumbnail, bytes);
      EXPECT_EQ(photo.thumbnail, CachedThumbnail(n));
    } else if (c.nothing_expected) {
      EXPECT_EQ("", bytes);
      EXPECT_EQ("", CachedThumbnail(n));
    } else {
      // Delivered as received: the key came too late.
      EXPECT_FALSE(bytes.empty());
      EXPECT_NE(photo.thumbnail, bytes);
      EXPECT_EQ(bytes, CachedThumbnail(n));
    }
  }
}

TEST_F(PhotosTest, AThumbnailOfTheZeroIdIsAnsweredAtOnce) {
  DataRecorder::Log log;
  Brindle::PhotoFetch fetch = provider()->GetPhotoThumbnail(UniqueID::Null(), RecordInto(&log));
  // There is no wait before this check: the callback has to run, and be deleted, inside the call
  // itself.
  ASSERT_EQ(1u, log.runs.size());
  EXPECT_TRUE(log.deleted);
  EXPECT_EQ(UniqueID::Null(), std::get<0>(log.runs[0]));
  EXPECT_EQ(0u, std::get<1>(log.runs[0])->size());
  EXPECT_TRUE(fetch.empty());
  // An empty handle has nothing to stop, so this must pass without effect.
  fetch.Cancle();
  Settle();
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(PhotosTest, DisplayCopiesAndOriginalsAreDecipheredCachedAndReported) {
  library_->AddPhoto(std::string(), ServicePhoto(41));
  library_->AddPhoto(std::string(), ServicePhoto(42));
  CachePhoto(-1, 41);
  CachePhoto(-1, 42);

  for (bool original : {false, true}) {
    SCOPED_TRACE(original ? "original" : "display");
    int64 n = original ? 42 : 41;
    fake::FakePhoto photo = ServicePhoto(n);
    // Binds to the member of |photo| itself, without a copy, so |photo| has to live as long as the
    // loop body.
    const std::string& expected = original ? photo.original : photo.display;
    // These must be spelled exactly as the requests are, since the counts below compare against
    // them.
    const char* path = original ? "photo/oringal" : "photo/dispay";

    DataRecorder::Log log;
    if (original)
      provider()->GetPhotoOriginal(Id(n), RecordInto(&log), 0);
    else
      provider()->GetPhotoDisplay(Id(n), RecordInto(&log), 0);
    RunUntil([&] { return log.runs.size() == 1 && log.deleted; });
    EXPECT_EQ(Id(n), std::get<0>(log.runs[0]));
    ASSERT_TRUE(std::get<1>(log.runs[0]).get());
    EXPECT_EQ(expected, std::get<1>(log.runs[0])->data());
    Settle();
    EXPECT_EQ(expected, CachedImage(n, original));

    // The second time it comes from the cache.
    size_t requests = 0;
    // Counts by prefix, as the request path may go on after |path|; each match adds 1. The same
    // count after the second fetch must not have grown.
    for (const fake::FakeRequest& r : service_.requests())
      requests += r.path.compare(0, strlen(path), path) == 0;
    DataRecorder::Log again;
    if (original)
      provider()->GetPhotoOriginal(Id(n), RecordInto(&again));
    else
      provider()->GetPhotoDisplay(Id(n), RecordInto(&again));
    RunUntil([&] { return again.runs.size() == 1; });
    EXPECT_EQ(expected, std::get<1>(again.runs[0])->data());
    size_t after = 0;
    for (const fake::FakeRequest& r : service_.requests())
      after += r.path.compare(0, strlen(path), path) == 0;
    EXPECT_EQ(requests, after);
  }

  // The original's download was reported as it went, in 64-bit counts.
  ASSERT_FALSE(hub_.progress.empty());
  // Each progress entry is a pair of bytes received and total. In the last one they must be equal,
  // and the total may exceed the original's own size.
  uint64 total = hub_.progress.back().second;
  EXPECT_EQ(total, hub_.progress.back().first);
  EXPECT_GE(total, 150042u);
  EXPECT_TRUE(hub_.original_errors.empty());
}

TEST_F(PhotosTest, FailedOriginalsAnswerWithoutDataAndReportAsTheyShould) {
  // Unknown to the service: 404, no notice.
  CachePhoto(-1, 43);
  DataRecorder::Log missing;
  provider()->GetPhotoOriginal(Id(43), RecordInto(&missing));
  RunUntil([&] { return missing.runs.size() == 1; });
  // No data may come as a null pointer or as empty bytes, and both are accepted. The null test has
  // to stay first, as the size is read through the pointer.
  EXPECT_TRUE(!std::get<1>(missing.runs[0]).get() || std::get<1>(missing.runs[0])->size() == 0);
  // Leaves time for an error notice to arrive, without which an empty list would prove nothing.
  Settle();
  EXPECT_TRUE(hub_.original_errors.empty());

  // A 200 package that breaks off inside the data sector.
  library_->AddPhoto(std::string(), ServicePhoto(44));
  CachePhoto(-1, 44);
  library_->set_break_original(true);
  DataRecorder::Log broken;
  provider()->GetPhotoOriginal(Id(44), RecordInto(&broken));
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  // Stopping the service is what breaks the reply off. It has to wait for the hanging request, so
  // that the failure falls within the download, and it comes last because nothing can be fetched
  // afterwards.
  service_.Stop();
  RunUntil([&] { return broken.runs.size() == 1; });
  EXPECT_TRUE(!std::get<1>(broken.runs[0]).get() || std::get<1>(broken.runs[0])->size() == 0);
  // Waits for both notices, as the next check compares the whole list, order included.
  RunUntil([&] { return hub_.original_errors.size() == 2; });
  EXPECT_EQ(std::vector<int32>({6, 5}), hub_.original_errors);
  EXPECT_EQ("<none>", CachedImage(44, true));
}

TEST_F(PhotosTest, APlainImageReplyIsUsedAsItIs) {
  library_->AddPhoto(std::string(), ServicePhoto(46));
  // Photo 46 has a key all the same, yet the bytes delivered and cached must equal the display
  // copy unchanged.
  library_->set_plain_images(true);
  CachePhoto(-1, 46);
  DataRecorder::Log log;
  provider()->GetPhotoDisplay(Id(46), RecordInto(&log));
  RunUntil([&] { return log.runs.size() == 1; });
  EXPECT_EQ(ServicePhoto(46).display, std::get<1>(log.runs[0])->data());
  Settle();
  EXPECT_EQ(ServicePhoto(46).display, CachedImage(46, false));
}

TEST_F(PhotosTest, CancelStopsDeliveryAndDroppingTheHandleDoesNot) {
  library_->AddPhoto(std::string(), ServicePhoto(45));
  CachePhoto(-1, 45);
  // Keeps the reply back, so that the cancel is certain to come before it.
  library_->HoldRequests("photo/dispay");

  DataRecorder::Log cancelled;
  Brindle::PhotoFetch fetch = provider()->GetPhotoDisplay(Id(45), RecordInto(&cancelled));
  ASSERT_TRUE(library_->WaitForWaitingRequests(1, std::chrono::seconds(30)));
  fetch.Cancle();
  EXPECT_TRUE(fetch.empty());
  Settle();
  // Checked before the held request is released: cancelling deletes the callback without waiting
  // for a reply.
  EXPECT_TRUE(cancelled.deleted);
  library_->ReleaseRequests();
  Settle();
  // The reply was free to come after the release, and still must neither run the callback nor fill
  // the cache.
  EXPECT_TRUE(cancelled.runs.empty());
  EXPECT_EQ("<none>", CachedImage(45, false));

  // The cancelled fetch cached nothing, so this one has to go to the service as well.
  DataRecorder::Log dropped;
  provider()->GetPhotoDisplay(Id(45), RecordInto(&dropped));  // handle dropped at once
  RunUntil([&] { return dropped.runs.size() == 1; });
  EXPECT_EQ(ServicePhoto(45).display, std::get<1>(dropped.runs[0])->data());
}

TEST_F(PhotosTest, MetadataChangesGoToTheCacheAndToTheServiceOnceUploaded) {
  library_->AddPhoto(std::string(), ServicePhoto(51));
  library_->AddPhoto(std::string(), ServicePhoto(52));
  CachePhoto(-1, 51);
  CachePhoto(-1, 52);
  // Marks 51 before either change is made, so that its change stays local while that of 52 is
  // sent.
  ASSERT_TRUE(RunOn(BrindleThread::WORKER,
                    []() { Brindle::PhotoImporter::GetInstance()->AddNotUploadedId(Id(51)); }));

  for (int64 n : {51, 52}) {
    scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
    photo->set_id(IdBytes(n));
    photo->set_name("renamed" + std::to_string(n));
    provider()->ChangePhotoMetadata(photo);
  }
  Settle();
  // Exactly one request is expected for the two changes. The checks below make sure it is the one
  // for 52.
  RunUntil([&] { return service_.RequestsFor("photo").size() == 1; });
  Protobuf::Photo sent;
  ASSERT_TRUE(
      fake::ParseRequestMessage(service_, service_.RequestsFor("photo")[0], kTransferKey, &sent));
  EXPECT_EQ(IdBytes(52), sent.id());
  EXPECT_EQ("renamed52", sent.name());

  // The photo not uploaded yet holds its change at once; the other once the
  // service took it (a change never answered is not kept).
  auto cached_names = [&] {
    // The log is local to the lambda and written by the callback, so each call waits for its own
    // answer before it returns.
    PhotosRecorder::Log log;
    provider()->GetPhotos(IdList({51, 52}), RecordInto(&log));
    RunUntil([&] { return log.runs.size() == 1; });
    std::vector<std::string> names;
    for (const Protobuf::Photo& photo : std::get<0>(log.runs[0])->photos())
      names.push_back(photo.name());
    return names;
  };
  // Asked repeatedly, because 52 takes its new name only once the reply is in. The condition
  // itself runs the loop, through the wait inside cached_names.
  RunUntil([&] { return cached_names() == std::vector<std::string>({"renamed51", "renamed52"}); });
}

// Two changes of one photo queued at once are told to the screen once, with
// both: the first is never shown alone over the second for a moment.
TEST_F(PhotosTest, ChangesQueuedTogetherAreToldOnceWithBoth) {
  library_->AddPhoto(std::string(), ServicePhoto(53));
  CachePhoto(-1, 53);
  Settle();
  // Drops the notices caused by setting up the photo, so that the count below covers the two
  // changes alone.
  hub_.Clear();
  // Both changes are made within one task on the Worker thread, so no other task of that thread
  // can run between them. Made in separate tasks, the first could be told before the second was
  // queued.
  ASSERT_TRUE(RunOn(BrindleThread::WORKER, [this]() {
    scoped_refptr<Protobuf::Photo> turn(new Protobuf::Photo);
    turn->set_id(IdBytes(53));
    turn->set_orientation(6);
    provider()->ChangePhotoMetadata(turn);
    scoped_refptr<Protobuf::Photo> note(new Protobuf::Photo);
    note->set_id(IdBytes(53));
    note->set_comment("海边");
    provider()->ChangePhotoMetadata(note);
  }));
  // Only the notice is merged: each change still goes to the service in a request of its own.
  RunUntil([&] { return service_.RequestsFor("photo").size() == 2; });
  Settle();
  ASSERT_EQ(1u, hub_.changed_photos.size());
  EXPECT_EQ(6, hub_.changed_photos[0]->orientation());
  EXPECT_EQ("海边", hub_.changed_photos[0]->comment());
}

TEST_F(PhotosTest, ADisplayCopyThatDoesNotDecipherIsNeitherDeliveredNorCached) {
  fake::FakePhoto photo = ServicePhoto(47);
  photo.corrupt_cipher = true;
  library_->AddPhoto(std::string(), photo);
  CachePhoto(-1, 47);
  DataRecorder::Log log;
  provider()->GetPhotoDisplay(Id(47), RecordInto(&log));
  RunUntil([&] { return log.runs.size() == 1; });
  // The callback runs all the same, but without data, so the caller is not left waiting.
  EXPECT_TRUE(!std::get<1>(log.runs[0]).get() || std::get<1>(log.runs[0])->size() == 0);
  Settle();
  // Nothing at all is stored, not even empty bytes, so the failed copy cannot later pass for a
  // cached one.
  EXPECT_EQ("<none>", CachedImage(47, false));
}

TEST_F(PhotosTest, ThumbnailsThatCannotBeHadAreAnsweredEmpty) {
  // 71 the service refuses as a whole; 72 it does not know.
  CachePhoto(-1, 71);
  library_->AddPhoto(std::string(), ServicePhoto(71));
  // Only the next such request fails, so the one for 72 further down gets the service's ordinary
  // answer.
  library_->FailNext("PUT", "thumbnails", 500);
  DataRecorder::Log refused;
  provider()->GetPhotoThumbnails(IdList({71}), RecordEachInto(&refused));
  RunUntil([&] { return refused.runs.size() == 1; });

  CachePhoto(-1, 72);
  DataRecorder::Log unknown;
  provider()->GetPhotoThumbnails(IdList({72}), RecordEachInto(&unknown));
  RunUntil([&] { return unknown.runs.size() == 1; });

  for (DataRecorder::Log* log : {&refused, &unknown}) {
    // Read without a null check: a thumbnail that cannot be had comes as empty bytes, not as a
    // null pointer.
    EXPECT_EQ(0u, std::get<1>(log->runs[0])->size());
  }
  EXPECT_EQ(Id(71), std::get<0>(refused.runs[0]));
  EXPECT_EQ(Id(72), std::get<0>(unknown.runs[0]));
  Settle();
  // Settle has given a second answer time to arrive; the failure must be reported just once.
  EXPECT_EQ(1u, refused.runs.size());
  EXPECT_EQ("", CachedThumbnail(71));
}

}  // namespace
}  // namespace library_test
