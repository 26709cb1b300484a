// A user's whole day, end to end against the fake service over TLS: log in,
// synchronise, create an album, import 50 generated photos (JPEG, PNG and
// one RAW) into it and upload them, pause and continue, kill the upload
// mid-way (connections held, then the data layer stopped) and resume after a
// new log-in until the service holds every photo byte for byte; rename the
// album, move and delete photos, choose a cover, share it with a contact;
// fetch thumbnails, display copies and originals; export the album and
// compare bytes; log out and let a second user in, whose cache is separate.

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "base/file_util.h"
#include "core/transfer/photo_export_job.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_import_job.h"
#include "core/transfer/photo_importer.h"
#include "tests/e2e/library_day_util.h"

namespace e2e {
namespace {

// The limit of the long waits (dozens of uploads or exports): generous, as a
// busy machine runs them many times slower; only a hang reaches it.
constexpr std::chrono::seconds kSlowWorkLimit(300);

using image_test::MakeDng;
using image_test::MakePng;

const int kPhotoCount = 50;

class WholeDayTest;

// Faults the service adds to the upload phase of the day.
struct FaultProfile {
  const char* name;
  void (*install)(WholeDayTest* test);
};

class WholeDayTest : public LibraryDayTest, public ::testing::WithParamInterface<FaultProfile> {
 public:
  fake::UploadService* upload() { return upload_.get(); }
  FaultInjector* faults() { return faults_.get(); }

 protected:
  void SetUp() override {
    // A day goes by while the test waits: the pauses before the uploads'
    // retries pass (the syncs of the day meet no fault).
    advance_retries_while_waiting_ = true;
    Brindle::PhotoImporter::SetRestartDelayForTesting(50);
    Brindle::PhotoUploadJob::SetUploadRequestHookForTesting(
        [this](const UniqueID&) { ++upload_requests_; });
    LibraryDayTest::SetUp();
    upload_->set_part_size(16384);
    faults_ = std::make_unique<FaultInjector>(&service_);
    faults_->set_slow_ms(40);
  }
  void TearDown() override {
    faults_.reset();
    LibraryDayTest::TearDown();
    Brindle::PhotoUploadJob::SetUploadRequestHookForTesting(nullptr);
    Brindle::PhotoImporter::SetRestartDelayForTesting(-1);
  }

  // Whether the upload queue is stopped (paused) with none of its jobs
  // sending, as the Worker sees it.
  bool QueueStopped() {
    bool stopped = false;
    Brindle::PhotoImporter* queue = importer();
    RunOn(BrindleThread::WORKER, [&stopped, queue]() {
      stopped = !queue->running();
      for (const auto& job : queue->upload_jobs())
        stopped &= job->upload()->running_requests() == 0;
    });
    return stopped;
  }

  // A JPEG with a tail of noise, so that it spans several parts.
  static std::string NoisyJpeg(int seed) {
    std::mt19937 random(seed);
    std::string tail(20000 + 500 * seed, '\0');
    for (char& c : tail) c = static_cast<char>(random());
    return MakeJpeg(80 + seed, 60, 90) + tail;
  }

  // Writes the 50 photos; file name -> bytes.
  std::map<std::string, std::string> WritePhotos(const FilePath& folder,
                                                 std::vector<FilePath>* files) {
    std::map<std::string, std::string> photos;
    EXPECT_TRUE(file_util::CreateDirectory(folder));
    for (int i = 0; i < kPhotoCount; ++i) {
      std::string name, bytes;
      char number[16];
      snprintf(number, sizeof(number), "%04d", i);
      if (i == kPhotoCount - 1) {
        name = std::string("RAW_") + number + ".dng";
        bytes = MakeDng(64, 48, 1, MakeJpeg(32, 24));
      } else if (i % 10 == 5) {
        name = std::string("PNG_") + number + ".png";
        bytes = MakePng(40 + i, 30);
      } else {
        name = std::string("IMG_") + number + ".jpg";
        bytes = NoisyJpeg(i);
      }
      FilePath path = folder.Append(name);
      EXPECT_EQ(static_cast<int>(bytes.size()),
                file_util::WriteFile(path, bytes.data(), static_cast<int>(bytes.size())));
      files->push_back(path);
      photos[name] = bytes;
    }
    return photos;
  }

  // Photos heard as uploaded, each once.
  size_t Done() const {
    std::set<UniqueID> done;
    for (const Heard& h : hub_.Of(Heard::UPLOAD_STATUS)) {
      if (h.value == Brindle::UPLOAD_DONE) done.insert(h.photo);
    }
    return done.size();
  }

  // Upload statuses |status| heard for |photo|.
  int StatusCount(const UniqueID& photo, int32 status) const {
    int n = 0;
    for (const Heard& h : hub_.Of(Heard::UPLOAD_STATUS)) n += h.photo == photo && h.value == status;
    return n;
  }
  // Notices of |kind| heard for |photo| (and, when given, in |collection|).
  int CountFor(Heard::Kind kind, const UniqueID& photo,
               const UniqueID& collection = UniqueID::Unset()) const {
    int n = 0;
    for (const Heard& h : hub_.Of(kind))
      n += h.photo == photo && (!collection.IsValid() || h.collection == collection);
    return n;
  }

  // Ids of the imported photos, each once, by file name.
  std::map<std::string, UniqueID> Imported() const {
    std::map<std::string, UniqueID> ids;
    for (const Heard& h : hub_.Of(Heard::PHOTO_IMPORTED)) ids[h.record->name()] = h.photo;
    return ids;
  }

  // The user retries every photo the task list shows as failed: the list
  // is asked for (one question at a time) and each failed row retried.
  void RetryFailed(const UniqueID&) {
    if (asking_) return;
    asking_ = true;
    class Answer {
     public:
      explicit Answer(WholeDayTest* test) : test_(test) {}
      Answer(Answer&& other) noexcept : test_(std::exchange(other.test_, nullptr)) {}
      // Also when dropped unrun (a log-out): the next look may ask again.
      ~Answer() {
        if (test_) test_->asking_ = false;
      }
      void operator()(const scoped_refptr<Protobuf::TaskList>& tasks, bool) {
        if (!tasks) return;
        for (const Protobuf::Task& task : tasks->tasks()) {
          if (task.status() != Protobuf::Task::ST_Error) continue;
          ++test_->retries_;
          test_->importer()->RetryUploadPhoto(UniqueID::FromBytes(task.collection_id()),
                                              UniqueID::FromBytes(task.photo()));
        }
      }

     private:
      WholeDayTest* test_;
    };
    importer()->GetAllUploadTasks(Answer(this));
  }

  // What is known of the photos not done (for failure messages).
  std::string Unfinished() {
    std::string text;
    for (const auto& entry : Imported()) {
      const std::string hex = entry.second.ToHexString();
      if (StatusCount(entry.second, Brindle::UPLOAD_DONE)) continue;
      text += entry.first + " " + hex + ":";
      for (const Heard& h : hub_.heard) {
        if (h.photo == entry.second && h.kind != Heard::UPLOAD_PROGRESS)
          text += " [" + std::to_string(h.kind) + " " + std::to_string(h.value) + "]";
      }
      fake::FakeUpload held;
      if (upload_->Upload(entry.second.ToBytes(), &held)) {
        text += " service: metadata x" + std::to_string(held.metadata_count) + " thumb " +
                std::to_string(!held.thumbnail.empty()) + " display " +
                std::to_string(!held.display.empty()) + " parts " +
                std::to_string(held.parts.size()) + " total " + std::to_string(held.total) +
                " part size " + std::to_string(held.part_size);
      } else {
        text += " service: nothing";
      }
      for (const fake::FakeRequest& r : service_.requests())
        if (r.path.find(hex) != std::string::npos)
          text += "\n   " + r.method + " " + r.path.substr(0, r.path.find('/', 6)) + " " +
                  r.Header("original-parts") + " " + r.raw_query;
      text += "\n";
    }
    return text;
  }

  // Whether all 50 photos were imported and the service holds each whole.
  bool AllHeld() const {
    std::map<std::string, UniqueID> ids = Imported();
    if (ids.size() != static_cast<size_t>(kPhotoCount)) return false;
    for (const auto& entry : ids)
      if (!upload_->Complete(entry.second.ToBytes())) return false;
    return true;
  }

  // The service is one world: what was uploaded is in the album, with its
  // record and contents, for the library and the synchronisation alike.
  void ExpectUploadedPhotosInTheWorld(const UniqueID& album,
                                      const std::map<std::string, UniqueID>& ids) {
    fake::FakeUserWorld world = world_.Snapshot(kAlice);
    fake::FakeCollection* held = world.FindAlbum(album.ToBytes());
    ASSERT_TRUE(held);
    for (const auto& entry : ids) {
      const std::string id = entry.second.ToBytes();
      EXPECT_EQ(1u, world.photos.count(id)) << entry.first;
      EXPECT_NE(held->photo_ids.end(),
                std::find(held->photo_ids.begin(), held->photo_ids.end(), id));
      fake::FakePhoto content;
      ASSERT_TRUE(world_.Content(id, &content));
      std::string original;
      ASSERT_TRUE(upload_->Original(id, &original));
      EXPECT_EQ(original, content.original);
    }
  }

  std::unique_ptr<FaultInjector> faults_;
  std::atomic<bool> asking_{false};
  std::atomic<int> retries_{0};
  // Upload requests the jobs started (on the Worker).
  std::atomic<int> upload_requests_{0};
};

TEST_P(WholeDayTest, AUsersWholeDay) {
  ASSERT_TRUE(Sync());

  // Create the album the photos go into.
  CreateRecorder::Log created;
  const UniqueID album = provider()->CreateAlbum(
      L"上传的照片", RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&created));
  ASSERT_TRUE(WaitUntil([&created]() { return created.deleted; }));
  ASSERT_EQ(1u, created.runs.size());
  ASSERT_TRUE(std::get<0>(created.runs[0]));

  // Import 50 photos.
  std::vector<FilePath> files;
  const std::map<std::string, std::string> photos = WritePhotos(temp_dir_.Append("照片"), &files);
  hub_.Clear();
  GetParam().install(this);
  importer()->AppendPhoto(album, new base::RefCountedData<std::vector<FilePath> >(files));
  ASSERT_TRUE(WaitUntil(
      [&]() {
        RetryFailed(album);
        return Done() >= 5;
      },
      kSlowWorkLimit));

  // Pause: once the queue says it has stopped, it starts no upload request
  // and finishes no photo until it is continued. The import goes on
  // meanwhile: every file is imported before the log-out below (import work
  // still under way at a log-out goes with the session).
  importer()->Pause();
  ASSERT_TRUE(WaitUntil([&]() { return QueueStopped(); }));
  RunPending();  // notices the queue posted before it stopped
  const int requests = upload_requests_.load();
  const size_t done = Done();
  ASSERT_TRUE(WaitUntil([&]() { return hub_.Count(Heard::IMPORT_COMPLETED) > 0; }, kSlowWorkLimit));
  Settle();
  EXPECT_TRUE(QueueStopped());
  EXPECT_EQ(requests, upload_requests_.load());
  EXPECT_EQ(done, Done());
  importer()->Continue();
  ASSERT_TRUE(WaitUntil(
      [&]() {
        RetryFailed(album);
        return Done() >= done + 10;
      },
      kSlowWorkLimit));

  // Kill the upload mid-way: the service holds every original part request
  // open; the program logs out while they hang.
  fake::UploadFault stall;
  stall.request = fake::UploadRequest::kOriginal;
  stall.action = fake::UploadFault::kStall;
  stall.times = -1;
  upload_->AddFault(stall);
  // The next original part may wait for a retry or for the user: the loop
  // and the test's clock go on until one hangs.
  ASSERT_TRUE(WaitUntil(
      [&]() {
        RetryFailed(album);
        return service_.hanging_count() >= 1;
      },
      kSlowWorkLimit));
  EXPECT_LT(Done(), static_cast<size_t>(kPhotoCount));
  StopDataLayer();
  upload_->ClearFaults();
  asking_ = false;  // an answer still on its way was dropped with the queue

  // A new log-in resumes the uploads until the service holds every photo.
  StartDataLayer();
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  // (A photo that finished while the log-out went on was never heard as
  // done: the GUI had stopped listening. It is complete at the service and
  // gone from the queue all the same.)
  ASSERT_TRUE(WaitUntil(
      [&]() {
        RetryFailed(album);
        return AllHeld() && !importer()->GetHasImportPhotos();
      },
      kSlowWorkLimit))
      << Done() << " of " << kPhotoCount << " uploaded\n"
      << Unfinished();
  Settle();
  std::map<std::string, UniqueID> ids = Imported();
  ASSERT_EQ(static_cast<size_t>(kPhotoCount), ids.size());
  for (const auto& entry : ids) {
    SCOPED_TRACE(entry.first);
    ASSERT_TRUE(photos.count(entry.first));
    std::string original;
    ASSERT_TRUE(upload_->Original(entry.second.ToBytes(), &original));
    EXPECT_TRUE(original == photos.at(entry.first)) << original.size() << " bytes held";
    // Each photo imported once and finished once.
    EXPECT_EQ(1, CountFor(Heard::PHOTO_IMPORTED, entry.second, album));
    EXPECT_GE(1, StatusCount(entry.second, Brindle::UPLOAD_DONE));
    // Each failure is heard twice over: the row's status and the error.
    EXPECT_EQ(StatusCount(entry.second, Brindle::UPLOAD_ERROR),
              CountFor(Heard::UPLOAD_ERROR, entry.second));
  }
  // Per photo: imported, then uploading, and done last (failures and
  // retries in between).
  for (const auto& entry : ids) {
    std::vector<std::string> seen;
    for (const Heard& h : hub_.heard) {
      if (h.photo != entry.second) continue;
      if (h.kind == Heard::PHOTO_IMPORTED) seen.push_back("imported");
      if (h.kind != Heard::UPLOAD_STATUS) continue;
      if (h.value == Brindle::UPLOADING && (seen.empty() || seen.back() != "uploading"))
        seen.push_back("uploading");
      if (h.value == Brindle::UPLOAD_DONE) seen.push_back("done");
    }
    ASSERT_GE(seen.size(), 2u) << entry.first;
    EXPECT_EQ("imported", seen.front()) << entry.first;
    EXPECT_EQ("uploading", seen[1]) << entry.first;
    if (StatusCount(entry.second, Brindle::UPLOAD_DONE)) {
      EXPECT_EQ("done", seen.back()) << entry.first;
    }
  }
  std::vector<Heard> completed = hub_.Of(Heard::IMPORT_COMPLETED);
  ASSERT_EQ(1u, completed.size());
  ASSERT_TRUE(completed[0].report);
  EXPECT_EQ(50, completed[0].report->m_importedCount);
  EXPECT_EQ(0, completed[0].report->m_failedCount);
  EXPECT_EQ(0, hub_.Count(Heard::IMPORT_ERROR));
  // Replies that are cut, of the wrong type or a 500 are a service in
  // trouble: waited out, never told to the user as a failure.
  const std::string profile = GetParam().name;
  if (profile == "clean" || profile == "reply_faults") {
    EXPECT_EQ(0, hub_.Count(Heard::UPLOAD_ERROR));
    EXPECT_EQ(0, retries_.load());
  } else {
    // The failures reached the user, who retried them from the task list.
    EXPECT_LT(0, hub_.Count(Heard::UPLOAD_ERROR));
    EXPECT_LT(0, retries_.load());
  }
  faults_->Clear();
  upload_->ClearFaults();
  EXPECT_GT(hub_.Count(Heard::UPLOAD_PROGRESS) + hub_.progress.size(), 0u);
  ExpectUploadedPhotosInTheWorld(album, ids);

  // Album edits: rename, a cover, a photo moved out, one deleted, shared
  // with bob.
  std::vector<UniqueID> order;
  for (const auto& entry : ids) order.push_back(entry.second);
  hub_.Clear();
  provider()->RenameAlbum(album, L"上传的照片 2026");
  // Listed at once; the service holds it once it answered.
  ASSERT_TRUE(WaitUntil([&]() {
    return HasAlbumNamed("上传的照片 2026") &&
           library_->AlbumName(album.ToBytes()) == "上传的照片 2026";
  }));
  provider()->ChangeAlbumFaceID(album, order[3]);
  ASSERT_TRUE(
      WaitUntil([&]() { return library_->AlbumFace(album.ToBytes()) == order[3].ToBytes(); }));
  MoveRecorder::Log moved;
  scoped_refptr<Protobuf::IdList> move_ids(new Protobuf::IdList);
  move_ids->add_id(order[0].ToBytes());
  provider()->MovePhotos(
      album, Id(2), move_ids,
      RecordInto<bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList> >(&moved));
  ASSERT_TRUE(WaitUntil([&moved]() { return moved.deleted; }));
  ASSERT_EQ(1u, moved.runs.size());
  EXPECT_TRUE(std::get<0>(moved.runs[0]));
  scoped_refptr<Protobuf::IdList> delete_ids(new Protobuf::IdList);
  delete_ids->add_id(order[1].ToBytes());
  provider()->DeletePhotoFromAlbum(album, delete_ids);
  ASSERT_TRUE(WaitUntil([&]() {
    return hub_.Count("photos- " + album.ToHexString() + " " + order[1].ToHexString()) > 0;
  }));
  EXPECT_EQ(static_cast<size_t>(kPhotoCount - 2), library_->AlbumPhotos(album.ToBytes()).size());
  scoped_refptr<Protobuf::ShareToList> share(new Protobuf::ShareToList);
  share->set_id(album.ToBytes());
  Protobuf::User* to = share->add_share_to();
  to->set_login_id("13800000000");
  to->set_account_type("phone");
  to->set_id(kBob);
  provider()->ChangeAlbumShareToList(album, share);
  ASSERT_TRUE(WaitUntil([&]() {
    return library_->ShareList(album.ToBytes()) == std::vector<std::string>{"13800000000"};
  }));
  Settle();
  EXPECT_EQ(static_cast<size_t>(kPhotoCount - 2), AlbumPhotos(album).size());
  for (const char* failure :
       {"create error", "delete photos error", "change error", "move error", "sync error"})
    EXPECT_EQ(0, hub_.Count(failure)) << failure;

  // Thumbnails, a display copy and originals of uploaded photos.
  for (size_t i : {2u, 10u, 49u}) {
    SCOPED_TRACE(i);
    std::string thumbnail, display;
    ASSERT_TRUE(upload_->Thumbnail(order[i].ToBytes(), &thumbnail));
    ASSERT_TRUE(upload_->Display(order[i].ToBytes(), &display));
    EXPECT_TRUE(thumbnail == Fetch("thumbnail", order[i]));
    EXPECT_TRUE(display == Fetch("display", order[i]));
  }
  auto name_of = [&](const UniqueID& id) {
    for (const auto& entry : ids)
      if (entry.second == id) return entry.first;
    return std::string();
  };
  EXPECT_TRUE(photos.at(name_of(order[5])) == Fetch("original", order[5]));
  EXPECT_EQ(0, hub_.Count("original error"));

  // Export the album: every photo left in it, byte for byte.
  hub_.Clear();
  const FilePath out = temp_dir_.Append("导出");
  ASSERT_TRUE(file_util::CreateDirectory(out));
  exporter()->ExportAlbum(album, out);
  const size_t kept = kPhotoCount - 2;
  ASSERT_TRUE(WaitUntil(
      [&]() {
        return static_cast<size_t>(hub_.ExportCount()) >= 3 * kept &&
               exporter()->GetHasExportPhotos() == false;
      },
      kSlowWorkLimit))
      << hub_.ExportCount();
  EXPECT_EQ(kept, static_cast<size_t>(hub_.ExportCount(3)));
  // Per photo: queued, downloading, saved, each once and in that order.
  for (size_t i = 2; i < order.size(); ++i) {
    EXPECT_EQ(std::vector<int32>({0, 2, 3}), hub_.export_statuses[order[i]]) << name_of(order[i]);
  }
  FilePath folder = out.Append("上传的照片 2026");
  for (size_t i = 2; i < order.size(); ++i) {
    const std::string name = name_of(order[i]);
    SCOPED_TRACE(name);
    std::string bytes;
    ASSERT_TRUE(file_util::ReadFileToString(folder.Append(name), &bytes));
    EXPECT_TRUE(bytes == photos.at(name)) << bytes.size() << " bytes exported";
  }
  EXPECT_FALSE(file_util::PathExists(folder.Append(name_of(order[0]))));
  EXPECT_FALSE(file_util::PathExists(folder.Append(name_of(order[1]))));

  // Log out; bob logs in within the same process: his cache is his own.
  StopDataLayer();
  StartDataLayer();
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"13800000000", L"phone", L"bobpass"));
  hub_.Clear();
  ASSERT_TRUE(Sync());
  EXPECT_TRUE(AlbumNames().empty());
  EXPECT_EQ(0, hub_.Count("added "));
  EXPECT_FALSE(importer()->GetHasImportPhotos());
  EXPECT_FALSE(exporter()->GetHasExportPhotos());
}

void NoFaults(WholeDayTest*) {}

// The upload handlers refuse and drop some requests: a refused message fails
// its photo, which the user retries; refused data is tried again by itself.
void UploadFaults(WholeDayTest* test) {
  auto add = [test](fake::UploadRequest request, fake::UploadFault::Action action, int status,
                    int skip, int times) {
    fake::UploadFault fault;
    fault.request = request;
    fault.action = action;
    fault.status = status;
    fault.skip = skip;
    fault.times = times;
    test->upload()->AddFault(fault);
  };
  add(fake::UploadRequest::kThumbnail, fake::UploadFault::kStatus, 500, 3, 2);
  add(fake::UploadRequest::kDisplay, fake::UploadFault::kStatus, 404, 5, 1);
  add(fake::UploadRequest::kMetadata, fake::UploadFault::kStatus, 400, 8, 1);
  add(fake::UploadRequest::kOriginal, fake::UploadFault::kDrop, 0, 10, 3);
  add(fake::UploadRequest::kMetadata, fake::UploadFault::kDrop, 0, 20, 1);
  add(fake::UploadRequest::kMetadata, fake::UploadFault::kEmpty, 0, 30, 1);
}

// Slow replies, 500s, truncated bodies and replies of the wrong message
// type on the upload's requests.
void ReplyFaults(WholeDayTest* test) {
  FaultInjector* faults = test->faults();
  faults->Add("POST", "photo/original", FaultInjector::kSlow, 15);
  faults->Add("POST", "photo/metadata", FaultInjector::kTruncated, 2);
  faults->Add("POST", "photo/metadata", FaultInjector::kWrongType, 2);
  faults->Add("POST", "photo/thumbnail", FaultInjector::kStatus500, 2);
  faults->Add("POST", "photo/display", FaultInjector::kSlow, 5);
}

INSTANTIATE_TEST_SUITE_P(Faults, WholeDayTest,
                         ::testing::Values(FaultProfile{"clean", &NoFaults},
                                           FaultProfile{"upload_faults", &UploadFaults},
                                           FaultProfile{"reply_faults", &ReplyFaults}),
                         [](const ::testing::TestParamInfo<FaultProfile>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
