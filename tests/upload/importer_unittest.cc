// The import and upload queue end to end: files on disk, the cache stand-in,
// the loopback fake service, and what the GUI hears.

#include <functional>
#include <string>
#include <vector>

#include "core/transfer/collection_importer.h"
#include "core/transfer/photo_import_job.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {
using image_test::MakeJpeg;

using Brindle::PhotoImporter;
using Brindle::PhotoImportJob;

const UniqueID kAlbum(1001, 77);
const UniqueID kAlbumB(1002, 77);
const UniqueID kFace(5, 5);
// The jobs started at most, which the cases below count with.
const int32 kActiveJobs = 5;

class ImporterTest : public UploadTest {
 protected:
  void SetUp() override {
    PhotoImporter::SetActiveJobsForTesting(kActiveJobs);
    UploadTest::SetUp();
    // An album the service knows, with a cover.
    cache_.AddCollection(kAlbum, "旅行", false, kFace);
    cache_.AddCollection(kAlbumB, "家", false, kFace);
    upload_->set_part_size(65536);
  }

  void TearDown() override {
    UploadTest::TearDown();
    PhotoImporter::SetActiveJobsForTesting(0);
  }

  std::vector<FilePath> Jpegs(const std::string& prefix, int count, int width = 320) {
    std::vector<FilePath> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(WriteFile(prefix + std::to_string(i) + ".jpg",
                                MakeJpeg(width + 8 * i, 240 + 4 * i, 60 + i)));
    }
    return files;
  }

  void ExpectServiceHolds(const UniqueID& photo, const FilePath& file) {
    std::string original, on_disk;
    ASSERT_TRUE(upload_->Original(photo.ToBytes(), &original)) << photo;
    ASSERT_TRUE(file_util::ReadFileToString(file, &on_disk));
    EXPECT_TRUE(original == on_disk) << "the service's copy differs from " << file.value();
    std::string thumbnail;
    ASSERT_TRUE(upload_->Thumbnail(photo.ToBytes(), &thumbnail));
    EXPECT_EQ(cache_.Thumbnail(photo), thumbnail);
  }

  void WaitForEvents(Heard::Kind kind, int count) {
    RunUntil([this, kind, count]() { return recorder_.Count(kind) >= count; });
  }

  int32 ActiveCount() {
    return ReadOnWorker<int32>([]() { return importer()->active_count(); });
  }
};

TEST_F(ImporterTest, ThreeFilesAreImportedAndUploadedInOrder) {
  upload_->set_part_size(4096);
  upload_->set_hold_data_ms(3);
  std::vector<FilePath> files = Jpegs("a", 3);
  Append(kAlbum, files);
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  WaitUntilQueueEmpty();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 3; });

  std::vector<Heard> imported = recorder_.Of(Heard::PHOTO_IMPORTED);
  ASSERT_EQ(3u, imported.size());
  std::vector<Heard> completed = recorder_.Of(Heard::IMPORT_COMPLETED);
  ASSERT_EQ(1u, completed.size());
  EXPECT_EQ(1, completed[0].report->m_requestCount);
  EXPECT_EQ(3, completed[0].report->m_importedCount);
  EXPECT_EQ(0, completed[0].report->m_failedCount);

  // Per photo, in order: uploading, progress, added, done.
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const UniqueID photo = imported[i].photo;
    EXPECT_EQ(kAlbum, imported[i].collection);
    bool uploading = false, progress = false, added = false, done = false;
    for (; pos < recorder_.heard.size() && !done; ++pos) {
      const Heard& h = recorder_.heard[pos];
      if (h.photo != photo) continue;
      if (h.kind == Heard::UPLOAD_STATUS && h.value == Brindle::UPLOADING) uploading = true;
      if (h.kind == Heard::UPLOAD_PROGRESS) progress = uploading;
      if (h.kind == Heard::PHOTOS_ADDED) added = progress;
      if (h.kind == Heard::UPLOAD_STATUS && h.value == Brindle::UPLOAD_DONE) done = added;
    }
    EXPECT_TRUE(done) << "photo " << i;
    ExpectServiceHolds(photo, files[i]);
    EXPECT_TRUE(cache_.InCollection(kAlbum, photo));
    EXPECT_FALSE(ReadOnWorker<bool>([photo]() { return importer()->IsNotUploaded(photo); }));
  }
  EXPECT_TRUE(cache_.UploadRows().empty());
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  // The album had a cover: it keeps it.
  EXPECT_TRUE(cache_.face_changes().empty());
  // Thumbnail, display copy and parts of one photo: at most 3 at a time.
  EXPECT_LE(upload_->max_concurrent_data_requests(), 3);
  EXPECT_GE(upload_->max_concurrent_data_requests(), 1);
}

TEST_F(ImporterTest, ImportedPhotoCarriesItsFileDetails) {
  std::string jpeg = MakeJpeg(400, 300);
  FilePath file = WriteFile("one.jpg", jpeg);
  importer()->Pause();
  Append(kAlbum, {file, file});
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  Protobuf::Photo first, second;
  ASSERT_TRUE(cache_.HasPhoto(ImportedId(0), &first));
  ASSERT_TRUE(cache_.HasPhoto(ImportedId(1), &second));
  EXPECT_NE(first.id(), second.id());
  EXPECT_EQ(first.md5(), second.md5());
  EXPECT_EQ(16u, first.md5().size());
  EXPECT_EQ(400, first.width());
  EXPECT_EQ(300, first.height());
  EXPECT_EQ("one.jpg", first.name());
  EXPECT_EQ(file.value(), first.GetExtension(Protobuf::PhotoExtend::original_file));
  EXPECT_EQ(file.value(), first.GetExtension(Protobuf::PhotoExtend::src_file));
  EXPECT_TRUE(first.GetExtension(Protobuf::PhotoExtend::not_upload));
  EXPECT_EQ(ImportedId(0).high, first.GetExtension(Protobuf::PhotoExtend::id2));
  EXPECT_FALSE(cache_.Thumbnail(ImportedId(0)).empty());
  EXPECT_FALSE(cache_.Display(ImportedId(0)).empty());
  ASSERT_EQ(2u, cache_.UploadRows().size());
  EXPECT_TRUE(ReadOnWorker<bool>([this]() { return importer()->IsNotUploaded(ImportedId(0)); }));
}

TEST_F(ImporterTest, FilesThatCannotBeImportedAreReportedAndLeaveQuietly) {
  FilePath text = WriteFile("notes.jpg", std::string(64, 'n'));
  FilePath missing = files_dir_.Append("missing.jpg");
  std::vector<FilePath> good = Jpegs("g", 1);
  Append(kAlbum, {text, missing, good[0]});
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  WaitUntilQueueEmpty();
  std::vector<Heard> errors = recorder_.Of(Heard::IMPORT_ERROR);
  ASSERT_EQ(2u, errors.size());
  EXPECT_EQ(text, errors[0].file);
  EXPECT_EQ(error_code::UNSUPPORTED_TYPE, errors[0].value);
  EXPECT_EQ(missing, errors[1].file);
  EXPECT_EQ(error_code::FILE_NOT_FOUND, errors[1].value);
  scoped_refptr<Brindle::ImportReport> report = recorder_.Of(Heard::IMPORT_COMPLETED)[0].report;
  EXPECT_EQ(1, report->m_importedCount);
  EXPECT_EQ(2, report->m_failedCount);
  ASSERT_EQ(2u, report->m_failures.size());
  EXPECT_EQ(error_code::UNSUPPORTED_TYPE, report->m_failures[0].second);
  // Only the good photo is heard of in the upload.
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(1, recorder_.CountStatus(Brindle::UPLOADING));
  EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
}

TEST_F(ImporterTest, FilesThePoolRefusesAreReportedInTheirPlaceAndHoldNothingBack) {
  // The pool imports the first file, then stops while the queue still
  // reaches it, as when a shut-down stops it under an import.
  const std::vector<FilePath> first = Jpegs("p", 1);
  Append(kAlbum, first);
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  importer()->StopImportPoolForTesting();

  // Files given now are read by nobody: each ends as a file that could
  // not be opened, in the order given, and the import ends.
  const std::vector<FilePath> refused = Jpegs("r", 2);
  Append(kAlbum, refused);
  WaitForEvents(Heard::IMPORT_COMPLETED, 2);
  const std::vector<Heard> errors = recorder_.Of(Heard::IMPORT_ERROR);
  ASSERT_EQ(2u, errors.size());
  for (size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(refused[i], errors[i].file);
    EXPECT_EQ(error_code::CANNOT_OPEN_FILE, errors[i].value);
  }
  scoped_refptr<Brindle::ImportReport> report = recorder_.Of(Heard::IMPORT_COMPLETED)[1].report;
  EXPECT_EQ(0, report->m_importedCount);
  EXPECT_EQ(2, report->m_failedCount);
  OnWorker([]() {
    EXPECT_EQ(0u, importer()->import_job_count());
    EXPECT_EQ(0, importer()->import_work_count());
    EXPECT_EQ(0u, importer()->upload_job_count());
  });
  EXPECT_EQ(1, recorder_.Count(Heard::PHOTO_IMPORTED));
}

TEST_F(ImporterTest, SizeCapIs50MiB) {
  std::string jpeg = MakeJpeg(64, 48);
  std::string at_cap = jpeg + std::string(52428800 - jpeg.size(), '\0');
  FilePath ok = WriteFile("cap.jpg", at_cap);
  FilePath too_large = WriteFile("over.jpg", at_cap + '\0');
  importer()->Pause();
  Append(kAlbum, {ok, too_large});
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  scoped_refptr<Brindle::ImportReport> report = recorder_.Of(Heard::IMPORT_COMPLETED)[0].report;
  EXPECT_EQ(1, report->m_importedCount);
  ASSERT_EQ(1, report->m_failedCount);
  EXPECT_EQ(too_large.ToWStringHack(), report->m_failures[0].first);
  EXPECT_EQ(error_code::FILE_TOO_LARGE, report->m_failures[0].second);
}

TEST_F(ImporterTest, FileSwappedForAHugeOneBeforeTheUploadIsRefused) {
  std::vector<FilePath> files = Jpegs("s", 1);
  importer()->Pause();
  Append(kAlbum, files);
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  WaitLoadedAhead(1);
  // The re-read before the upload keeps to the import's cap.
  std::string huge(52428801, '\0');
  WriteFile("s0.jpg", huge);
  importer()->Continue();
  WaitForEvents(Heard::UPLOAD_ERROR, 1);
  EXPECT_EQ(error_code::FILE_TOO_LARGE, recorder_.Of(Heard::UPLOAD_ERROR)[0].value);
  EXPECT_TRUE(upload_->PhotoIds().empty());
}

TEST_F(ImporterTest, FileGoneBeforeTheUploadEndsWithCode4) {
  std::vector<FilePath> files = Jpegs("d", 1);
  importer()->Pause();
  Append(kAlbum, files);
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  WaitLoadedAhead(1);
  ASSERT_TRUE(file_util::Delete(files[0], false));
  importer()->Continue();
  WaitForEvents(Heard::UPLOAD_ERROR, 1);
  EXPECT_EQ(error_code::FILE_GONE, recorder_.Of(Heard::UPLOAD_ERROR)[0].value);
  EXPECT_EQ(Brindle::UPLOAD_ERROR, recorder_.Of(Heard::UPLOAD_STATUS).back().value);
}

TEST_F(ImporterTest, RecordGoneBeforeTheUploadDropsTheJobSilently) {
  std::vector<FilePath> files = Jpegs("r", 2);
  importer()->Pause();
  Append(kAlbum, files);
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  WaitLoadedAhead(2);
  // The record goes after the photo was loaded ahead: the head loads again
  // when the queue goes on, and finds nothing.
  cache_.RemovePhotoRecord(ImportedId(0));
  importer()->Continue();
  WaitUntilQueueEmpty();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) >= 1; });
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
}

TEST_F(ImporterTest, ChangedFileGetsANewDigestBeforeItIsSent) {
  std::vector<FilePath> files = Jpegs("c", 1);
  importer()->Pause();
  Append(kAlbum, files);
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  WaitLoadedAhead(1);
  Protobuf::Photo before;
  ASSERT_TRUE(cache_.HasPhoto(ImportedId(0), &before));
  std::string changed = MakeJpeg(500, 260, 75);
  WriteFile("c0.jpg", changed);
  importer()->Continue();
  WaitUntilQueueEmpty();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  Protobuf::Photo after;
  ASSERT_TRUE(cache_.HasPhoto(ImportedId(0), &after));
  EXPECT_NE(before.md5(), after.md5());
  EXPECT_GE(cache_.replace_photo_calls(), 1);
  EXPECT_EQ(500, after.width());
  EXPECT_EQ(260, after.height());
  ExpectServiceHolds(ImportedId(0), files[0]);
}

struct FaultCase {
  const char* name;
  fake::UploadFault fault;
  int32 code;
  fake::UploadRequest counted;  // requests of this kind reached the service
  int requests;                 // at least
  int most;                     // at most
  // The service holds the thumbnail and the display copy already: only the
  // original's parts are sent, one after the other.
  bool copies_held = false;
};

fake::UploadFault Fault(fake::UploadRequest request, fake::UploadFault::Action action, int status,
                        const std::string& body, int times) {
  fake::UploadFault fault;
  fault.request = request;
  fault.action = action;
  fault.status = status;
  fault.body = body;
  fault.times = times;
  return fault;
}

TEST_F(ImporterTest, ServiceAnswersMapToCodes) {
  using fake::UploadFault;
  using fake::UploadRequest;
  const FaultCase cases[] = {
      {"space", Fault(UploadRequest::kMetadata, UploadFault::kStatus, 500, "126", 1), 8,
       UploadRequest::kMetadata, 1, 1},
      // A refused message ends the upload at once. A 500 whose body is no
      // code of the service's, a request the network broke off or a
      // metadata answer without the upload state is waited out instead
      // (the outage tests).
      {"letters", Fault(UploadRequest::kMetadata, UploadFault::kStatus, 400, "abc", 1), 6,
       UploadRequest::kMetadata, 1, 1},
      // Refused data spends its tries (the copies held, so that only the
      // part goes and no other success starts the count again).
      {"not ascii", Fault(UploadRequest::kOriginal, UploadFault::kStatus, 400, "\xff\xfe", -1), 6,
       UploadRequest::kOriginal, Brindle::kMaxRetries + 1, Brindle::kMaxRetries + 1, true},
      {"404", Fault(UploadRequest::kOriginal, UploadFault::kStatus, 404, "", -1), 6,
       UploadRequest::kOriginal, Brindle::kMaxRetries + 1, Brindle::kMaxRetries + 1, true},
      {"album gone", Fault(UploadRequest::kMetadata, UploadFault::kStatus, 500, "127", 1), 7,
       UploadRequest::kMetadata, 1, 1},
  };
  int round = 0;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    upload_->ClearFaults();
    service_.ClearRequests();
    // A small original: one part, so that all part requests go one by one.
    std::vector<FilePath> files = {
        WriteFile("f" + std::to_string(round++) + ".jpg", MakeJpeg(160, 120, 50))};
    const size_t errors_before = recorder_.Of(Heard::UPLOAD_ERROR).size();
    // The job waits in the paused queue until its fault is set: the fault
    // and the count are this photo's alone, whatever requests of an earlier
    // case (cancelled, but on their way) still reach the service.
    importer()->Pause();
    const int imported = recorder_.Count(Heard::PHOTO_IMPORTED);
    const int completed = recorder_.Count(Heard::IMPORT_COMPLETED);
    Append(kAlbum, files);
    WaitForEvents(Heard::IMPORT_COMPLETED, completed + 1);
    const UniqueID photo = ImportedId(imported);
    fake::UploadFault fault = c.fault;
    fault.photo = photo.ToBytes();
    upload_->AddFault(fault);
    if (c.copies_held) {
      Protobuf::UploadStatus held;
      held.set_thumbnailstauts(true);
      held.set_displaystatus(true);
      held.set_partsize(65536);
      held.set_partcount(1);
      held.add_originalstatus(0);  // part 0 to 0 is missing
      held.add_originalstatus(0);
      held.set_encryptkey("");  // the client keeps its own key
      upload_->SetNextStatus(photo.ToBytes(), held.SerializePartialAsString());
    }
    importer()->Continue();
    // The pauses between the tries pass at once.
    RunUntilWithRetries([&]() { return recorder_.Of(Heard::UPLOAD_ERROR).size() > errors_before; });
    WaitUntilQueueEmpty();
    EXPECT_EQ(c.code, recorder_.Of(Heard::UPLOAD_ERROR).back().value);
    const std::string prefix =
        std::string(c.counted == UploadRequest::kMetadata    ? "photo/metadata/"
                    : c.counted == UploadRequest::kThumbnail ? "photo/thumbnail/"
                    : c.counted == UploadRequest::kDisplay   ? "photo/display/"
                                                             : "photo/original/") +
        photo.ToHexString();
    int seen = 0;
    for (const fake::FakeRequest& r : service_.requests()) seen += r.path == prefix;
    EXPECT_LE(c.requests, seen);
    EXPECT_GE(c.most, seen);
  }
  // Every failed job waits for a retry; 7 "album gone" marked the album.
  EXPECT_EQ(static_cast<size_t>(round),
            ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
}

TEST_F(ImporterTest, NoFreeSpaceOnTheHeadFailsEveryQueuedJob) {
  importer()->Pause();
  Append(kAlbum, Jpegs("n", 5));
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  upload_->AddFault(
      Fault(fake::UploadRequest::kMetadata, fake::UploadFault::kStatus, 500, "126", 1));
  importer()->Continue();
  WaitForEvents(Heard::UPLOAD_ERROR, 5);
  RunPending();
  for (const Heard& h : recorder_.Of(Heard::UPLOAD_ERROR))
    EXPECT_EQ(error_code::NO_FREE_SPACE, h.value);
  EXPECT_EQ(5, recorder_.CountStatus(Brindle::UPLOAD_ERROR));
  EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->upload_job_count(); }));
  EXPECT_EQ(5u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
  EXPECT_FALSE(importer()->GetHasImportPhotos());
}

// Collects an answer of GetAllUploadTasks on the UI loop.
struct TaskListAnswer {
  void OnTasks(const scoped_refptr<Protobuf::TaskList>& list, bool running_flag) {
    tasks = list;
    running = running_flag;
    ++calls;
  }
  scoped_refptr<Protobuf::TaskList> tasks;
  bool running = false;
  int calls = 0;
};

TEST_F(ImporterTest, FailedUploadIsListedAndRetried) {
  upload_->AddFault(Fault(fake::UploadRequest::kMetadata, fake::UploadFault::kStatus, 400, "x", 1));
  std::vector<FilePath> files = Jpegs("t", 2);
  Append(kAlbum, files);
  WaitForEvents(Heard::UPLOAD_ERROR, 1);
  WaitUntilQueueEmpty();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  const UniqueID failed = recorder_.Of(Heard::UPLOAD_ERROR)[0].photo;
  EXPECT_EQ(ImportedId(0), failed);

  TaskListAnswer answer;
  importer()->GetAllUploadTasks(std::bind_front(&TaskListAnswer::OnTasks, &answer));
  RunUntil([&answer]() { return answer.calls == 1; });
  ASSERT_EQ(1, answer.tasks->tasks_size());
  const Protobuf::Task& task = answer.tasks->tasks(0);
  EXPECT_EQ(failed.ToBytes(), task.id());
  EXPECT_EQ(failed.ToBytes(), task.photo());
  EXPECT_EQ(kAlbum.ToBytes(), task.collection_id());
  EXPECT_EQ(Protobuf::Task::ST_Error, task.status());
  EXPECT_EQ(6, task.error_code());
  EXPECT_TRUE(answer.running);

  importer()->RetryUploadPhoto(kAlbum, failed);
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 2; });
  WaitUntilQueueEmpty();
  ExpectServiceHolds(failed, files[0]);
  EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
}

TEST_F(ImporterTest, PauseStopsTheHeadAndContinueResumes) {
  fake::UploadFault stall =
      Fault(fake::UploadRequest::kOriginal, fake::UploadFault::kStall, 0, "", 1);
  stall.skip = 1;
  upload_->AddFault(stall);
  std::string noise(400000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) >> 3);
  std::vector<FilePath> files = {WriteFile("p.jpg", MakeJpeg(300, 200, 95) + noise)};
  Append(kAlbum, files);
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  importer()->Pause();
  // What the service held once paused: none of it may be sent again. (A part
  // still on its way when the pause came may reach the service after the
  // resumed job asked what it holds; that one is sent twice.)
  const std::vector<std::string> photo_ids = upload_->PhotoIds();
  ASSERT_EQ(1u, photo_ids.size());
  fake::FakeUpload at_pause;
  ASSERT_TRUE(upload_->Upload(photo_ids[0], &at_pause));
  TaskListAnswer answer;
  importer()->GetAllUploadTasks(std::bind_front(&TaskListAnswer::OnTasks, &answer));
  RunUntil([&answer]() { return answer.calls == 1; });
  EXPECT_FALSE(answer.running);
  EXPECT_EQ(1, answer.tasks->tasks_size());
  importer()->Continue();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  ExpectServiceHolds(ImportedId(0), files[0]);
  fake::FakeUpload held;
  ASSERT_TRUE(upload_->Upload(ImportedId(0).ToBytes(), &held));
  for (const auto& sends : held.part_sends) {
    if (at_pause.part_sends.count(sends.first)) {
      EXPECT_EQ(1, sends.second) << "part " << sends.first << " was held before the pause";
    } else {
      EXPECT_LE(sends.second, 2) << "part " << sends.first;
    }
  }
}

TEST_F(ImporterTest, SevenPhotosLoadAtMostFiveAhead) {
  fake::UploadFault stall =
      Fault(fake::UploadRequest::kMetadata, fake::UploadFault::kStall, 0, "", 1);
  upload_->AddFault(stall);
  Append(kAlbum, Jpegs("s", 7, 200));
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  RunUntil([this]() {
    return ReadOnWorker<bool>([]() {
      return importer()->import_job_count() == 0 && !importer()->loading() &&
             importer()->active_count() == kActiveJobs;
    });
  });
  OnWorker([]() {
    int started = 0;
    for (const auto& job : importer()->upload_jobs()) started += job->queue_started();
    EXPECT_EQ(5, started);
    EXPECT_FALSE(importer()->upload_jobs().back()->queue_started());
  });
  // Unstick the head: it starts over and every photo goes up.
  importer()->Pause();
  importer()->Continue();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 7; });
  WaitUntilQueueEmpty();
}

TEST_F(ImporterTest, CollectionCancelOfStartedJobsKeepsTheQueueGoing) {
  upload_->AddFault(Fault(fake::UploadRequest::kMetadata, fake::UploadFault::kStall, 0, "", 1));
  std::vector<FilePath> a1 = Jpegs("a1_", 1, 200);
  std::vector<FilePath> b = Jpegs("b_", 3, 200);
  std::vector<FilePath> a23 = Jpegs("a23_", 2, 200);
  Append(kAlbum, a1);
  Append(kAlbumB, b);
  Append(kAlbum, a23);
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  RunUntil([this]() {
    return ReadOnWorker<bool>([]() {
      return importer()->import_job_count() == 0 && !importer()->loading() &&
             importer()->active_count() == kActiveJobs;
    });
  });
  RunPending();
  OnWorker([]() { importer()->CancelImportCollection(kAlbumB); });
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_CANCELLED) == 3; });
  importer()->Pause();
  importer()->Continue();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 3; });
  WaitUntilQueueEmpty();
  for (int i = 0; i < 5; ++i) {
    const UniqueID photo = ImportedId(i);
    if (i >= 1 && i <= 3) {
      EXPECT_FALSE(cache_.HasPhoto(photo)) << i;
    } else {
      EXPECT_TRUE(upload_->Complete(photo.ToBytes())) << i;
    }
  }
}

TEST_F(ImporterTest, CancelOfAStartedJobStartsTheNext) {
  upload_->AddFault(Fault(fake::UploadRequest::kMetadata, fake::UploadFault::kStall, 0, "", 1));
  Append(kAlbum, Jpegs("l", 7, 200));
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  auto settled = [](int32 count) {
    return [count]() {
      return ReadOnWorker<bool>([count]() {
        return importer()->import_job_count() == 0 && !importer()->loading() &&
               importer()->active_count() == count;
      });
    };
  };
  RunUntil(settled(5));
  RunPending();  // the import notices
  ASSERT_EQ(7, recorder_.Count(Heard::PHOTO_IMPORTED));
  // A waiting photo changes no count.
  importer()->CancelPhoto(kAlbum, ImportedId(6));
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_CANCELLED) == 1; });
  EXPECT_EQ(5, ActiveCount());
  // A started one frees its place: the next waiting photo is loaded.
  importer()->CancelPhoto(kAlbum, ImportedId(2));
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_CANCELLED) == 2; });
  RunUntil(settled(5));
  OnWorker([]() {
    int started = 0;
    for (const auto& job : importer()->upload_jobs()) started += job->queue_started();
    EXPECT_EQ(5, started);
    EXPECT_EQ(5u, importer()->upload_job_count());
  });
  // The stalled head is cancelled: the next one sends.
  importer()->CancelPhoto(kAlbum, ImportedId(0));
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 4; });
  WaitUntilQueueEmpty();
  for (int i : {1, 3, 4, 5}) EXPECT_TRUE(upload_->Complete(ImportedId(i).ToBytes())) << i;
  for (int i : {0, 2, 6}) EXPECT_FALSE(cache_.HasPhoto(ImportedId(i))) << i;
}

TEST_F(ImporterTest, LocalOnlyAlbumIsCreatedBeforeItsPhotos) {
  const UniqueID fresh(4242, 99);
  cache_.AddCollection(fresh, "新相册", true);
  upload_->AddFault(Fault(fake::UploadRequest::kAlbum, fake::UploadFault::kStatus, 500, "", 1));
  upload_->AddFault(Fault(fake::UploadRequest::kAlbum, fake::UploadFault::kEmpty, 0, "", 1));
  std::vector<FilePath> files = Jpegs("n", 2, 200);
  Append(fresh, files);
  RunUntilWithRetries([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 2; });
  WaitUntilQueueEmpty();
  // Refused, answered without a collection, then created: three requests.
  EXPECT_EQ(3, upload_->create_requests());
  ASSERT_EQ(1u, upload_->Collections().count(fresh.ToBytes()));
  EXPECT_EQ("新相册", upload_->Collections()[fresh.ToBytes()]);
  ASSERT_EQ(1, recorder_.Count(Heard::ALBUM_IMPORTED));
  Protobuf::Collection stored;
  ASSERT_TRUE(cache_.HasCollection(fresh, &stored));
  EXPECT_FALSE(stored.GetExtension(Protobuf::CollectionExtend::not_upload));
  EXPECT_EQ(1700000000123LL, stored.last_modify());
  // The album had no cover: its first uploaded photo becomes it.
  ASSERT_EQ(1u, cache_.face_changes().size());
  EXPECT_EQ(fresh, cache_.face_changes()[0].first);
  EXPECT_EQ(ImportedId(0), cache_.face_changes()[0].second);
  EXPECT_FALSE(ReadOnWorker<bool>([fresh]() { return importer()->IsNotUploaded(fresh); }));
}

TEST_F(ImporterTest, DeletedAlbumEndsItsJobsWithCode7) {
  const UniqueID doomed(777, 7);
  cache_.AddCollection(doomed, "旧", false, kFace);
  importer()->Pause();
  Append(doomed, Jpegs("x", 3, 200));
  WaitForEvents(Heard::IMPORT_COMPLETED, 1);
  cache_.RemoveCollectionRecord(doomed);
  importer()->Continue();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_ERROR) == 3; });
  WaitUntilQueueEmpty();
  for (const Heard& h : recorder_.Of(Heard::UPLOAD_ERROR))
    EXPECT_EQ(error_code::ALBUM_GONE, h.value);
  EXPECT_TRUE(upload_->PhotoIds().empty());
  EXPECT_EQ(0, upload_->create_requests());
  // The photos that were only in that album are gone from the cache.
  EXPECT_FALSE(cache_.HasPhoto(ImportedId(0)));
}

TEST_F(ImporterTest, RestoreAfterLogInGroupsRunsOfOneCollection) {
  const UniqueID local_album(31, 3);
  cache_.AddCollection(local_album, "本地", true);
  Brindle::PhotoImporter::SetRestartDelayForTesting(600000);
  const UniqueID p1(1, 1), p2(2, 2), p3(3, 3);
  cache_.AddUploadRow(kAlbum, p1);
  cache_.AddUploadRow(kAlbumB, p3);
  cache_.AddUploadRow(kAlbum, p2);
  OnWorker([]() { importer()->LoadUploadList(); });
  RunUntil([this]() {
    return ReadOnWorker<size_t>([]() { return importer()->upload_job_count(); }) == 3;
  });
  OnWorker([&]() {
    const auto& jobs = importer()->upload_jobs();
    std::vector<scoped_refptr<PhotoImportJob> > list(jobs.begin(), jobs.end());
    EXPECT_EQ(p1, list[0]->upload()->photo_id());
    EXPECT_EQ(p2, list[1]->upload()->photo_id());
    EXPECT_EQ(p3, list[2]->upload()->photo_id());
    EXPECT_EQ(list[0]->collection_importer(), list[1]->collection_importer());
    EXPECT_NE(list[1]->collection_importer(), list[2]->collection_importer());
    EXPECT_EQ(kAlbumB, list[2]->CollectionID());
    EXPECT_FALSE(importer()->started());
    for (const UniqueID& id : {p1, p2, p3, local_album}) EXPECT_TRUE(importer()->IsNotUploaded(id));
    EXPECT_FALSE(importer()->IsNotUploaded(kAlbum));
  });
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(ImporterTest, UploadInformationListsQueuedThenFailed) {
  upload_->AddFault(Fault(fake::UploadRequest::kMetadata, fake::UploadFault::kStatus, 400, "x", 1));
  Append(kAlbum, Jpegs("i", 1, 200));
  WaitForEvents(Heard::UPLOAD_ERROR, 1);
  WaitUntilQueueEmpty();
  struct Answer {
    void On(const scoped_refptr<Brindle::UploadInformation>& i) { info = i; }
    scoped_refptr<Brindle::UploadInformation> info;
  } answer;
  importer()->GetUploadInformation(std::bind_front(&Answer::On, &answer));
  RunUntil([&answer]() { return answer.info.get() != nullptr; });
  ASSERT_EQ(1u, answer.info->m_jobs.size());
  EXPECT_EQ(kAlbum, answer.info->m_jobs[0].collectionID);
  EXPECT_EQ(1, answer.info->m_jobs[0].total);
  EXPECT_FALSE(answer.info->m_jobs[0].startTime.is_null());
}

TEST_F(ImporterTest, CancellingTheAlbumTheQueueWaitsForEndsTheWait) {
  // The service refuses every creation of a new album: the queue waits to
  // ask for it again.
  const UniqueID fresh(1003, 77);
  cache_.AddCollection(fresh, "新", true);
  upload_->AddFault(Fault(fake::UploadRequest::kAlbum, fake::UploadFault::kStatus, 400, "x", -1));
  Append(fresh, Jpegs("wait", 2, 200));
  RunUntil([this]() { return recorder_.uploads_waiting; });

  // The album is cancelled: nothing is left to send, and nobody waits, also
  // when a creation still on its way fails after the cancel.
  importer()->CancelImportCollection(fresh);
  OnWorker([]() {
    EXPECT_EQ(0u, importer()->import_job_count());
    EXPECT_EQ(0u, importer()->upload_job_count());
    EXPECT_FALSE(importer()->waiting_for_retry());
  });
  RunUntil([this]() { return !recorder_.uploads_waiting; });
  RunPending();
  EXPECT_FALSE(ReadOnWorker<bool>([]() { return importer()->waiting_for_retry(); }));
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
}

// What goes of the head the queue waits for while it waits to ask for its
// album again.
struct WaitedHeadCase {
  const char* name;
  bool whole_album;  // its album is cancelled (else the photo)
};

TEST_F(ImporterTest, CancellingTheHeadTheQueueWaitsForEndsTheWaitForThePhotosBehind) {
  const WaitedHeadCase cases[] = {
      {"cancel its album", true},
      {"cancel the photo", false},
  };
  int round = 0;
  for (const WaitedHeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (round > 0) {
      PhotoImporter::SetRestartDelayForTesting(50);
      Restart();
      upload_->ClearFaults();
    }
    const std::string prefix = "h" + std::to_string(round++) + "_";
    const size_t from = recorder_.heard.size();
    auto since = [this, from](Heard::Kind kind) { return HeardSince(from, kind); };

    // A photo of a known album fails once its album was settled, and waits
    // for a retry.
    upload_->AddFault(
        Fault(fake::UploadRequest::kMetadata, fake::UploadFault::kStatus, 400, "x", 1));
    const std::vector<FilePath> behind = Jpegs(prefix + "behind", 1);
    Append(kAlbum, behind);
    RunUntil([&since]() { return since(Heard::UPLOAD_ERROR).size() == 1; });
    WaitUntilQueueEmpty();
    const UniqueID retried = since(Heard::PHOTO_IMPORTED)[0].photo;

    // The service refuses every creation of a new album: the queue waits to
    // ask for it again, later than this test lasts. The failed photo is
    // queued again behind it.
    PhotoImporter::SetRestartDelayForTesting(24 * 3600 * 1000);
    const UniqueID fresh(1004 + round, 77);
    cache_.AddCollection(fresh, "新", true);
    upload_->AddFault(Fault(fake::UploadRequest::kAlbum, fake::UploadFault::kStatus, 400, "x", -1));
    Append(fresh, Jpegs(prefix + "wait", 1, 200));
    RunUntil([this]() { return recorder_.uploads_waiting; });
    const UniqueID waited = since(Heard::PHOTO_IMPORTED)[1].photo;
    importer()->RetryUploadPhoto(kAlbum, retried);

    // The head goes: the photo behind starts at once and goes up, and
    // nobody waits for an album any more.
    if (c.whole_album) {
      importer()->CancelImportCollection(fresh);
    } else {
      importer()->CancelPhoto(fresh, waited);
    }
    ASSERT_FALSE(ReadOnWorker<bool>([]() { return importer()->waiting_for_retry(); }));
    RunUntil([this, from]() { return !DoneSince(from).empty(); });
    WaitUntilQueueEmpty();
    EXPECT_EQ(retried, since(Heard::UPLOAD_STATUS).back().photo);
    EXPECT_EQ(Brindle::UPLOAD_DONE, since(Heard::UPLOAD_STATUS).back().value);
    EXPECT_FALSE(ReadOnWorker<bool>([]() { return importer()->waiting_for_retry(); }));
    EXPECT_FALSE(recorder_.uploads_waiting);
    ExpectServiceHolds(retried, behind[0]);
  }
}

}  // namespace
}  // namespace upload_test
