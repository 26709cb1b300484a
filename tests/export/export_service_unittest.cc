// Whole exports through the signed-in data layer: the photo cache, the photo
// provider and the loopback fake service.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/context/transfer_defaults.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/export_file_names.h"
#include "core/transfer/photo_exporter.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

// Exports photos held by a fake service through the real cache and the program-wide exporter, then
// compares the files byte for byte. Each test describes its photos with ServicePhoto, lets
// AddAlbum place them on the service and in the cache, starts an export and runs until hub_ has
// counted the expected notices. StoredDownloads then shows which rows are left. The second test
// carries such a left-over row into a new exporter, as happens at the next log-in.
fake::FakePhoto ServicePhoto(int64 n, const std::string& name, const std::string& original,
                             bool with_key) {
  fake::FakePhoto photo;
  photo.id = IdBytes(n);
  photo.name = name;
  photo.thumbnail = "thumbnail of " + std::to_string(n);
  photo.display = "display copy of " + std::to_string(n);
  photo.original = original;
  // Fifteen 'k' and one letter make a 16-byte key. The letter follows the id, so photo 11 ends in
  // 'L' and photo 12 in 'M', and decoding with a neighbour's key would not give the right bytes.
  if (with_key) photo.key = std::string(15, 'k') + static_cast<char>('A' + n % 26);
  return photo;
}

class ExportServiceTest : public LibraryTest {
 protected:
  // The base set-up comes first because the output folder is made inside temp_dir_.
  void SetUp() override {
    LibraryTest::SetUp();
    out_ = temp_dir_.Append("导出");
    ASSERT_TRUE(file_util::CreateDirectory(out_));
  }

  // An album on the service and in the cache as a synchronisation leaves
  // it: the album, which photos it holds and their records (not the
  // originals). Photos listed in |unsynced| have no record in the cache.
  void AddAlbum(int64 album, const std::string& name, const std::vector<fake::FakePhoto>& photos,
                const std::vector<int64>& unsynced = std::vector<int64>()) {
    const std::string shared_path = "shared/" + std::to_string(album);
    CacheAlbum(album, name, -1, 0, shared_path);
    library_->AddAlbum(IdBytes(album), name, shared_path);
    for (const fake::FakePhoto& photo : photos) {
      const UniqueID id = UniqueID::FromBytes(photo.id);
      // Compares only the low half of the id, which is enough for the small numbers used here.
      if (std::find(unsynced.begin(), unsynced.end(), id.low) == unsynced.end()) {
        scoped_refptr<Protobuf::Photo> record(new Protobuf::Photo);
        record->set_id(photo.id);
        record->set_name(photo.name);
        record->set_shared_path(shared_path);
        cache()->UpdatePhoto(record);
      }
      // Done for unsynced photos too: the cache knows that the album holds them but has no name
      // for them. Skipping them would leave them out of the export altogether.
      cache()->AppendPhotoToCollection(Id(album), id, nullptr);
      library_->AddPhoto(IdBytes(album), photo);
    }
    // Makes sure each photo really became a member in the cache; otherwise an export that is too
    // short would be hard to explain.
    ASSERT_EQ(photos.size(), CachedPhotoIds(Id(album)).size());
  }

  // The download rows the cache holds once its queued writes are in.
  scoped_refptr<Protobuf::TaskList> StoredDownloads() {
    // Writes to the cache are queued, so they are carried out on the DB thread before the list is
    // read. Without this a row just deleted could still show up.
    RunOn(BrindleThread::DB, [this] { cache()->RunTasks(); });
    scoped_refptr<Protobuf::TaskList> result;
    bool done = false;
    // The callback writes to locals by reference. That works because RunUntil below keeps this
    // frame alive until done is set.
    cache()->GetDownloadList([&](scoped_refptr<Protobuf::TaskList> list) {
      result = list;
      done = true;
    });
    RunUntil([&] { return done; });
    return result;
  }

  std::string Read(const FilePath& path) {
    std::string contents;
    EXPECT_TRUE(file_util::ReadFileToString(path, &contents)) << path;
    return contents;
  }

  // Compares without printing megabytes on a mismatch.
  ::testing::AssertionResult SameBytes(const std::string& expected, const FilePath& path) {
    std::string actual = Read(path);
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, not the "
                                         << expected.size() << " expected";
  }

  std::vector<std::string> Names(const FilePath& folder) {
    std::vector<std::string> names;
    // Looks at this folder only, not below it, and includes sub folders, so a stray entry of
    // either kind is noticed. The names are sorted because the enumeration order is not fixed.
    file_util::FileEnumerator e(
        folder, false, file_util::FileEnumerator::FILES | file_util::FileEnumerator::DIRECTORIES);
    for (FilePath p = e.Next(); !p.empty(); p = e.Next()) names.push_back(p.BaseName().value());
    std::sort(names.begin(), names.end());
    return names;
  }

  FilePath out_;
};

// Five photos cover a name clash, a missing name, a name with folder parts and a missing record in
// a single album. Photo 13 has no key, so originals with and without one go through the same job.
TEST_F(ExportServiceTest, AnAlbumOnTheServiceIsExportedByteForByte) {
  // The length 10 is given because the literal contains zero bytes that would otherwise end it.
  // The PNG signature at the front is what earns the nameless photo its .png ending.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0", 10) + fake::LargeBody(4000);
  const std::vector<fake::FakePhoto> photos = {
      ServicePhoto(11, "a.jpg", fake::LargeBody(150011), true),
      ServicePhoto(12, "a.jpg", fake::LargeBody(90012), true),
      ServicePhoto(13, "", png, false),
      ServicePhoto(14, "../../outside.jpg", fake::LargeBody(5014), true),
      // Not synchronised yet: the export finds no record and names the file by its id.
      ServicePhoto(15, "late.jpg", std::string("\xFF\xD8", 2) + fake::LargeBody(7015), true),
  };
  AddAlbum(1, "旅行/2013:夏!", photos, {15});

  Brindle::PhotoExporter::GetInstance()->ExportAlbum(Id(1), out_);
  RunUntil([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED) == 5; });

  // The slash, the colon and the exclamation mark of the album's name each become '_'. As the only
  // entry, the folder also shows that "../../outside.jpg" did not end up next to it.
  EXPECT_EQ(std::vector<std::string>{"旅行_2013_夏_"}, Names(out_));
  const FilePath folder = out_.Append("旅行_2013_夏_");
  const std::string nameless = export_names::IdFileName(Id(13)) + ".png";
  // The service calls this photo late.jpg, but without a cached record that name is unknown here.
  // The id is used, and .jpg follows from the leading FF D8 bytes.
  const std::string unsynced = export_names::IdFileName(Id(15)) + ".jpg";
  std::vector<std::string> expected = {"a.jpg", "a(1).jpg", nameless, "_._.._outside.jpg",
                                       unsynced};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, Names(folder));
  EXPECT_TRUE(SameBytes(photos[0].original, folder.Append("a.jpg")));
  EXPECT_TRUE(SameBytes(photos[1].original, folder.Append("a(1).jpg")));
  EXPECT_EQ(png, Read(folder.Append(nameless)));
  EXPECT_TRUE(SameBytes(photos[3].original, folder.Append("_._.._outside.jpg")));
  EXPECT_TRUE(SameBytes(photos[4].original, folder.Append(unsynced)));
  for (int64 n : {11, 12, 13, 14, 15}) {
    EXPECT_EQ((std::vector<int32>{Brindle::EXPORT_QUEUED, Brindle::EXPORT_DOWNLOADING,
                                  Brindle::EXPORT_SAVED}),
              hub_.export_statuses[Id(n)]);
  }
  // Every row went with its photo.
  scoped_refptr<Protobuf::TaskList> rows = StoredDownloads();
  ASSERT_TRUE(rows);
  EXPECT_EQ(0, rows->tasks_size());
}

// Follows one row through a failure: the original of photo 21 is refused once, its row survives,
// and a second exporter finishes the work from that row.
TEST_F(ExportServiceTest, APhotoWhoseOriginalFailedIsExportedAfterTheNextLogIn) {
  const std::vector<fake::FakePhoto> photos = {
      ServicePhoto(21, "first.jpg", fake::LargeBody(30021), true),
      ServicePhoto(22, "second.jpg", fake::LargeBody(30022), true),
  };
  AddAlbum(2, "Album", photos);
  // Only one request is refused, so the same photo can be fetched when the second exporter asks
  // for it.
  library_->FailNext("GET", "photo/oringal/" + Id(21).ToHexString(), 404);

  Brindle::PhotoExporter* exporter = Brindle::PhotoExporter::GetInstance();
  exporter->ExportPhotosToFolder(IdList({21, 22}), out_);
  // Waits for both outcomes, since the job moves on to photo 22 after photo 21 has failed.
  RunUntil([&] {
    return hub_.ExportCount(Brindle::EXPORT_SAVED) == 1 &&
           hub_.ExportCount(Brindle::EXPORT_FAILED) == 1;
  });
  EXPECT_EQ((std::vector<int32>{Brindle::EXPORT_QUEUED, Brindle::EXPORT_DOWNLOADING,
                                Brindle::EXPORT_FAILED}),
            hub_.export_statuses[Id(21)]);
  EXPECT_EQ(std::vector<std::string>{"second.jpg"}, Names(out_));

  scoped_refptr<Protobuf::TaskList> rows = StoredDownloads();
  ASSERT_TRUE(rows);
  ASSERT_EQ(1, rows->tasks_size());
  EXPECT_EQ(IdBytes(21), rows->tasks(0).photo());
  EXPECT_EQ(Protobuf::TASK_DOWNLOAD, rows->tasks(0).type());
  EXPECT_EQ(out_.value(), rows->tasks(0).param());

  // The next log-in: a new exporter reads the row back and, once started,
  // exports the photo.
  exporter->Final();
  // The first exporter is stopped completely before another one works on the same rows and the
  // same folder.
  exporter->ShutdownThread();
  {
    // Made as the program makes it: the program's export source and hub.
    Brindle::TransferParts parts;
    parts.export_source = Brindle::GetDefaultExportSource();
    parts.hub = Brindle::EventNotification::GetInstance();
    Brindle::PhotoExporter next(parts);
    next.OnGetDownloadList(rows);
    EXPECT_TRUE(next.GetHasExportPhotos());
    next.StartLoadedJobsForTesting();
    // The hub counts for both exporters: one save came from photo 22 earlier, so the second one is
    // photo 21.
    RunUntil([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED) == 2; });
    // The thread has to be stopped while next still exists, as the object goes away at the end of
    // this block.
    next.ShutdownThread();
  }
  EXPECT_EQ((std::vector<std::string>{"first.jpg", "second.jpg"}), Names(out_));
  EXPECT_TRUE(SameBytes(photos[0].original, out_.Append("first.jpg")));
  // The restored task removes its row once the photo is written, so a further log-in would find
  // nothing to export.
  EXPECT_EQ(0, StoredDownloads()->tasks_size());
}

}  // namespace
}  // namespace library_test
