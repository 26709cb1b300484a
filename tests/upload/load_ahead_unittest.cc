// The upload queue loads ahead in queue order while the head is sent,
// within the load-ahead rule (PhotoImporter: a count of jobs started, the
// loading slots, the bytes held): a photo queued again for a retry behind
// the photo being sent is loaded before a file imported after it; a photo
// loaded before the one ahead of it waits for its turn; cuts, cancels and a
// log-out while photos load ahead lose nothing and send nothing twice. Most
// cases hold the queue at two loading slots, so that a slot's being taken
// or free is seen with three photos; the rule's own slots and its bound by
// bytes have cases of their own at the end. The photo being sent is held by
// the fake service mid-way and the loadings by a gate, so the order is seen
// in a settled queue, not raced.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/transfer/import_pool.h"
#include "core/transfer/photo_import_job.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using Brindle::PhotoImportJob;
using Brindle::PhotoUploadJob;

const UniqueID kAlbum(1101, 77);
const UniqueID kAlbumB(1102, 77);
const UniqueID kFace(5, 5);
const int kImportThreads = 4;
// The loading slots most cases hold the queue at.
const int kLoadingSlots = 2;

// Sees the file work of every loading start, on the thread that does it,
// and stops the first loading of chosen files until the test lets each go.
class LoadGate {
 public:
  void StopAt(const std::vector<std::string>& files) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& file : files) stops_[file] = kArmed;
  }
  // Waits until |file|'s loading came to the gate.
  bool WaitStopped(const std::string& file) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A generous limit: a broken queue fails the test, not hangs it.
    return changed_.wait_for(lock, std::chrono::seconds(120),
                             [this, &file]() { return stops_[file] != kArmed; });
  }
  void Release(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    stops_[file] = kReleased;
    changed_.notify_all();
  }
  // The files whose loading started, in that order.
  std::vector<std::string> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

  // A loading thread.
  void OnLoad(const FilePath& path) {
    const std::string name = path.BaseName().value();
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(name);
    auto stop = stops_.find(name);
    if (stop == stops_.end() || stop->second != kArmed) return;
    stop->second = kStopped;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(120),
                      [stop]() { return stop->second == kReleased; });
  }

 private:
  enum State { kArmed, kStopped, kReleased };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, State> stops_;
  std::vector<std::string> started_;
};

class LoadAheadTest : public UploadTest {
 protected:
  void SetUp() override {
    // Pool threads to spare beside the imports, whatever the machine: a
    // loading stopped at the gate keeps one, the next loads on another.
    Brindle::PhotoImporter::SetImportThreadsForTesting(kImportThreads);
    Brindle::PhotoImporter::SetLoadAheadForTesting(kLoadingSlots, 0);
    PhotoUploadJob::SetLoadWorkHookForTesting([this](const FilePath& path) { gate_.OnLoad(path); });
    PhotoUploadJob::SetLoadRefusedHookForTesting([this](const FilePath& path) {
      std::lock_guard<std::mutex> lock(refused_mutex_);
      return refused_.count(path.BaseName().value()) > 0;
    });
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "旅行", false, kFace);
    cache_.AddCollection(kAlbumB, "家", false, kFace);
    upload_->set_part_size(65536);
  }

  void TearDown() override {
    UploadTest::TearDown();
    PhotoUploadJob::SetLoadWorkHookForTesting(nullptr);
    PhotoUploadJob::SetLoadRefusedHookForTesting(nullptr);
    Brindle::PhotoImporter::SetImportThreadsForTesting(0);
    Brindle::PhotoImporter::SetLoadAheadForTesting(0, 0);
  }

  // No thread takes the loading of |file| (a base name) while it is
  // refused.
  void RefuseLoading(const std::string& file, bool refused) {
    std::lock_guard<std::mutex> lock(refused_mutex_);
    if (refused) {
      refused_.insert(file);
    } else {
      refused_.erase(file);
    }
  }

  std::vector<FilePath> Jpeg(const std::string& name, int seed) {
    return {WriteFile(name + ".jpg", image_test::MakeJpeg(200 + 8 * seed, 160, 60 + seed))};
  }

  // A photo of many parts (a JPEG with a tail of noise), written as
  // |name|.jpg.
  FilePath NoisyJpeg(const std::string& name, int seed) {
    std::string bytes = image_test::MakeJpeg(400, 300, 90);
    std::mt19937 random(seed);
    std::string tail(120000 + seed * 1000, '\0');
    for (char& c : tail) c = static_cast<char>(random());
    return WriteFile(name + ".jpg", bytes + tail);
  }

  // Queue state read on the Worker: the jobs started, those loading, and
  // whether the import is done.
  struct State {
    int32 active = -1;
    int32 loading = -1;
    bool imported = false;
  };
  static State Now() {
    State state;
    OnWorker([&state]() {
      state.active = importer()->active_count();
      state.loading = importer()->loading_count();
      state.imported = importer()->import_job_count() == 0;
    });
    return state;
  }
  void WaitFor(int32 active, int32 loading) {
    RunUntil([active, loading]() {
      const State state = Now();
      return state.imported && state.active == active && state.loading == loading;
    });
    RunPending();
  }
  // Whether the queued job of |file| is loaded for its upload.
  static bool Loaded(const std::string& file) {
    return ReadOnWorker<bool>([&file]() {
      for (const auto& job : importer()->upload_jobs()) {
        if (job->upload()->file_path().BaseName().value() == file)
          return job->upload()->data() && job->upload()->data()->m_loaded;
      }
      return false;
    });
  }

  // The photos done, in the order the GUI heard it.
  std::vector<UniqueID> Done() const {
    std::vector<UniqueID> done;
    for (const Heard& heard : recorder_.heard) {
      if (heard.kind == Heard::UPLOAD_STATUS && heard.value == Brindle::UPLOAD_DONE)
        done.push_back(heard.photo);
    }
    return done;
  }

  // Queues three photos of |prefix|0.jpg to 2.jpg in kAlbum, each loading
  // stopped at the gate.
  std::vector<FilePath> QueueThreeStopped(const std::string& prefix) {
    std::vector<FilePath> files;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
      files.push_back(Jpeg(prefix + std::to_string(i), i)[0]);
      names.push_back(files.back().BaseName().value());
    }
    gate_.StopAt(names);
    Append(kAlbum, files);
    return files;
  }

  // The first photos imported, one of each of |files|, go up once, whole,
  // in queue order, with no error, and nothing loads afterwards.
  void ExpectUpOnceInQueueOrder(const std::vector<FilePath>& files) {
    RunUntil([this, &files]() {
      return recorder_.CountStatus(Brindle::UPLOAD_DONE) == static_cast<int>(files.size());
    });
    WaitUntilQueueEmpty();
    std::vector<UniqueID> imported;
    for (size_t i = 0; i < files.size(); ++i) imported.push_back(ImportedId(i));
    EXPECT_EQ(imported, Done());
    for (size_t i = 0; i < files.size(); ++i) ExpectHeldOnce(imported[i], files[i]);
    EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
    EXPECT_EQ(0, ReadOnWorker<int32>([]() { return importer()->loading_count(); }));
  }

  LoadGate gate_;
  std::mutex refused_mutex_;
  std::set<std::string> refused_;

  // The queue as the Worker holds it: each job's photo and whether it was
  // started (loading, loaded or sending).
  std::vector<std::pair<UniqueID, bool>> Queue() {
    std::vector<std::pair<UniqueID, bool>> queue;
    OnWorker([&queue]() {
      for (const auto& job : importer()->upload_jobs())
        queue.emplace_back(job->upload()->photo_id(), job->queue_started());
    });
    return queue;
  }
};

TEST_F(LoadAheadTest, RetriedPhotoIsLoadedBeforeAFileImportedAfterIt) {
  // The first photo fails and waits in the failed list.
  fake::UploadFault fault;
  fault.request = fake::UploadRequest::kMetadata;
  fault.status = 400;
  upload_->AddFault(fault);
  Append(kAlbum, Jpeg("retried", 1));
  RunUntil([this]() { return recorder_.Count(Heard::UPLOAD_ERROR) == 1; });
  WaitUntilQueueEmpty();
  const UniqueID retried = ImportedId(0);
  ASSERT_EQ(retried, recorder_.Of(Heard::UPLOAD_ERROR)[0].photo);

  // The next photo is being sent and is held there.
  upload_->HoldNext(fake::UploadRequest::kMetadata);
  Append(kAlbum, Jpeg("sending", 2));
  ASSERT_TRUE(upload_->WaitForHeld(1));
  RunUntil([this]() { return recorder_.Count(Heard::PHOTO_IMPORTED) == 2; });
  const UniqueID sending = ImportedId(1);

  // The failed photo is queued again behind it, then one more file is
  // imported.
  importer()->RetryUploadPhoto(kAlbum, retried);
  Append(kAlbum, Jpeg("later", 3));
  RunUntil([this]() { return recorder_.Count(Heard::PHOTO_IMPORTED) == 3; });
  const UniqueID later = ImportedId(2);
  RunUntil([]() {
    return ReadOnWorker<bool>(
        []() { return importer()->import_job_count() == 0 && !importer()->loading(); });
  });

  // Loaded in queue order: the retried photo is not passed over (it would
  // wait unstarted behind the head while the later file took the slot).
  const std::vector<std::pair<UniqueID, bool>> expected = {
      {sending, true}, {retried, true}, {later, true}};
  EXPECT_EQ(expected, Queue());
  EXPECT_EQ(3, ReadOnWorker<int32>([]() { return importer()->active_count(); }));

  // Let go: all three go up, in queue order.
  upload_->ReleaseHeld();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 3; });
  WaitUntilQueueEmpty();
  std::vector<UniqueID> done;
  for (const Heard& heard : recorder_.heard) {
    if (heard.kind == Heard::UPLOAD_STATUS && heard.value == Brindle::UPLOAD_DONE)
      done.push_back(heard.photo);
  }
  EXPECT_EQ((std::vector<UniqueID>{sending, retried, later}), done);
  for (const UniqueID& photo : done) EXPECT_TRUE(upload_->Complete(photo.ToBytes())) << photo;
}

TEST_F(LoadAheadTest, PhotoRetriedBehindTheHeadTakesAFreeLoadingSlotAtOnce) {
  // The first photo fails and waits in the failed list.
  fake::UploadFault fault;
  fault.request = fake::UploadRequest::kMetadata;
  fault.status = 400;
  upload_->AddFault(fault);
  const std::vector<FilePath> again = Jpeg("again", 1);
  Append(kAlbum, again);
  RunUntil([this]() { return recorder_.Count(Heard::UPLOAD_ERROR) == 1; });
  WaitUntilQueueEmpty();
  const UniqueID retried = ImportedId(0);

  // The next photo is being sent and is held there; nothing else is queued
  // and both loading slots are free.
  upload_->HoldNext(fake::UploadRequest::kMetadata);
  const std::vector<FilePath> head = Jpeg("head", 2);
  Append(kAlbum, head);
  ASSERT_TRUE(upload_->WaitForHeld(1));
  WaitFor(1, 0);
  const UniqueID sending = ImportedId(1);

  // Queued again behind it, the failed photo starts loading with the retry
  // itself, not at the queue's next event; its loading waits at the gate.
  gate_.StopAt({"again.jpg"});
  importer()->RetryUploadPhoto(kAlbum, retried);
  const State state = Now();
  ASSERT_EQ(2, state.active);
  ASSERT_EQ(1, state.loading);
  EXPECT_EQ((std::vector<std::pair<UniqueID, bool>>{{sending, true}, {retried, true}}), Queue());
  ASSERT_TRUE(gate_.WaitStopped("again.jpg"));

  // Let go: both go up once, whole, in queue order.
  gate_.Release("again.jpg");
  upload_->ReleaseHeld();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 2; });
  WaitUntilQueueEmpty();
  EXPECT_EQ((std::vector<UniqueID>{sending, retried}), Done());
  ExpectHeldOnce(sending, head[0]);
  ExpectHeldOnce(retried, again[0]);
  EXPECT_EQ(1, recorder_.Count(Heard::UPLOAD_ERROR));
}

// What the queue holds when it goes on after the head's loading failed
// ahead, in a pause.
struct FailedAheadCase {
  const char* name;
  bool both_slots_taken;  // two photos behind the head still load
};

TEST_F(LoadAheadTest, PhotoWhoseLoadingFailedAheadLoadsAfreshWhenTheQueueGoesOn) {
  const FailedAheadCase cases[] = {
      {"a loading slot free", false},
      {"both loading slots taken", true},
  };
  int round = 0;
  for (const FailedAheadCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (round > 0) Restart();
    const std::string prefix = "g" + std::to_string(round++) + "_";
    const size_t from = recorder_.heard.size();
    auto since = [this, from](Heard::Kind kind) { return HeardSince(from, kind); };
    auto done_since = [this, from]() { return DoneSince(from); };

    // Paused, the photos load ahead, each stopped at the gate.
    importer()->Pause();
    const size_t count = c.both_slots_taken ? 3 : 1;
    std::vector<FilePath> files;
    std::vector<std::string> names;
    std::vector<std::string> bytes;
    for (size_t i = 0; i < count; ++i) {
      bytes.push_back(image_test::MakeJpeg(200 + 8 * static_cast<int>(i), 160, 60));
      files.push_back(WriteFile(prefix + std::to_string(i) + ".jpg", bytes.back()));
      names.push_back(files.back().BaseName().value());
    }
    gate_.StopAt(names);
    Append(kAlbum, files);
    RunUntil([&since, count]() { return since(Heard::PHOTO_IMPORTED).size() == count; });
    std::vector<UniqueID> ids;
    for (const Heard& h : since(Heard::PHOTO_IMPORTED)) ids.push_back(h.photo);

    // The head's file goes while it loads: the loading fails and says so.
    ASSERT_TRUE(gate_.WaitStopped(names[0]));
    ASSERT_TRUE(file_util::Delete(files[0], false));
    gate_.Release(names[0]);
    RunUntil([&since]() { return since(Heard::UPLOAD_ERROR).size() == 1; });
    EXPECT_EQ(ids[0], since(Heard::UPLOAD_ERROR)[0].photo);
    EXPECT_EQ(error_code::FILE_GONE, since(Heard::UPLOAD_ERROR)[0].value);
    if (c.both_slots_taken) {
      ASSERT_TRUE(gate_.WaitStopped(names[1]));
      ASSERT_TRUE(gate_.WaitStopped(names[2]));
      WaitFor(3, 2);
    } else {
      WaitFor(1, 0);
    }

    // The file is back; going on, the head loads afresh, its old error
    // gone with its cause, and every photo goes up once, in queue order.
    WriteFile(names[0], bytes[0]);
    importer()->Continue();
    for (size_t i = 1; i < count; ++i) gate_.Release(names[i]);
    RunUntil([&since, &done_since, count]() {
      return done_since().size() == count || since(Heard::UPLOAD_ERROR).size() > 1;
    });
    EXPECT_EQ(1u, since(Heard::UPLOAD_ERROR).size());
    ASSERT_EQ(ids, done_since());
    WaitUntilQueueEmpty();
    for (size_t i = 0; i < count; ++i) ExpectHeldOnce(ids[i], files[i]);
    OnWorker([]() {
      EXPECT_EQ(0u, importer()->failed_job_count());
      EXPECT_EQ(0, importer()->loading_count());
    });
  }
}

TEST_F(LoadAheadTest, SlotsFreedByACancelWhileTheQueueWaitsForAnAlbumAreTakenAtOnce) {
  // The service refuses every creation of a new album: its photo steps
  // aside, unloaded, and waits for the album to be asked for again, later
  // than this test lasts.
  Brindle::PhotoImporter::SetRestartDelayForTesting(24 * 3600 * 1000);
  const UniqueID fresh(1104, 77);
  cache_.AddCollection(fresh, "新", true);
  fake::UploadFault refused;
  refused.request = fake::UploadRequest::kAlbum;
  refused.status = 400;
  refused.body = "x";
  refused.times = -1;
  upload_->AddFault(refused);

  // Behind it, two photos of another album take both loading slots,
  // stopped at the gate; a third photo waits unstarted.
  gate_.StopAt({"x0.jpg", "x1.jpg"});
  Append(fresh, Jpeg("w", 1));
  Append(kAlbumB, {Jpeg("x0", 2)[0], Jpeg("x1", 3)[0]});
  const std::vector<FilePath> last = Jpeg("z", 4);
  Append(kAlbum, last);
  RunUntil([this]() { return recorder_.uploads_waiting; });
  ASSERT_TRUE(gate_.WaitStopped("x0.jpg"));
  ASSERT_TRUE(gate_.WaitStopped("x1.jpg"));
  WaitFor(2, 2);
  RunUntil([this]() { return recorder_.Count(Heard::PHOTO_IMPORTED) == 4; });
  const UniqueID waited = ImportedId(0);
  const UniqueID behind = ImportedId(3);

  // Their album is cancelled: the third photo takes a freed slot with the
  // cancel, while the album still waits (its photo unstarted), and goes up
  // meanwhile, once, whole.
  upload_->HoldNext(fake::UploadRequest::kMetadata);
  importer()->CancelImportCollection(kAlbumB);
  EXPECT_EQ((std::vector<std::pair<UniqueID, bool>>{{waited, false}, {behind, true}}), Queue());
  EXPECT_TRUE(ReadOnWorker<bool>([]() { return importer()->waiting_for_retry(); }));
  ASSERT_TRUE(upload_->WaitForHeld(1));
  upload_->ReleaseHeld();
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  EXPECT_EQ((std::vector<UniqueID>{behind}), Done());
  ExpectHeldOnce(behind, last[0]);
  gate_.Release("x0.jpg");
  gate_.Release("x1.jpg");

  // The waited album goes too: nothing is left, and nothing waits.
  importer()->CancelImportCollection(fresh);
  WaitUntilQueueEmpty();
  EXPECT_FALSE(ReadOnWorker<bool>([]() { return importer()->waiting_for_retry(); }));
  EXPECT_EQ(0, ReadOnWorker<int32>([]() { return importer()->loading_count(); }));
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
}

TEST_F(LoadAheadTest, TwoPhotosLoadAtATimeAndGoUpInQueueOrder) {
  importer()->Pause();
  gate_.StopAt({"q0.jpg", "q1.jpg"});
  std::vector<FilePath> files;
  for (int i = 0; i < 4; ++i) files.push_back(Jpeg("q" + std::to_string(i), i)[0]);
  Append(kAlbum, files);
  ASSERT_TRUE(gate_.WaitStopped("q0.jpg"));
  ASSERT_TRUE(gate_.WaitStopped("q1.jpg"));

  // Both loading slots are taken: the photos behind wait, unstarted.
  WaitFor(2, 2);
  OnWorker([]() {
    std::vector<bool> started;
    for (const auto& job : importer()->upload_jobs()) started.push_back(job->queue_started());
    EXPECT_EQ((std::vector<bool>{true, true, false, false}), started);
  });

  // The second photo's loading ends first: its slot goes to the next ones
  // while the head still loads.
  gate_.Release("q1.jpg");
  WaitFor(4, 1);
  EXPECT_FALSE(Loaded("q0.jpg"));
  EXPECT_TRUE(Loaded("q1.jpg"));
  EXPECT_TRUE(Loaded("q3.jpg"));
  // The first two loads run on two threads, which come to the gate in either
  // order; each of the next two starts only when a slot was given back.
  std::vector<std::string> started = gate_.started();
  ASSERT_EQ(4u, started.size());
  std::sort(started.begin(), started.begin() + 2);
  EXPECT_EQ((std::vector<std::string>{"q0.jpg", "q1.jpg", "q2.jpg", "q3.jpg"}), started);
  gate_.Release("q0.jpg");
  WaitFor(4, 0);

  // Sent in queue order, each photo once.
  importer()->Continue();
  ExpectUpOnceInQueueOrder(files);
}

TEST_F(LoadAheadTest, CutMidPhotoWhileTheNextOnesLoadLosesAndRepeatsNothing) {
  upload_->set_part_size(16384);
  // The head's first part is held on its way, then its connection breaks,
  // and so does the next part's.
  upload_->HoldNext(fake::UploadRequest::kOriginal);
  fake::UploadFault cut;
  cut.request = fake::UploadRequest::kOriginal;
  cut.action = fake::UploadFault::kDrop;
  cut.times = 2;
  upload_->AddFault(cut);
  gate_.StopAt({"c2.jpg"});
  const std::vector<FilePath> files = {NoisyJpeg("c0", 1), NoisyJpeg("c1", 2), NoisyJpeg("c2", 3)};
  Append(kAlbum, files);
  ASSERT_TRUE(upload_->WaitForHeld(1));
  ASSERT_TRUE(gate_.WaitStopped("c2.jpg"));
  // The head on the wire, the next photo loaded, the one after loading.
  WaitFor(3, 1);
  EXPECT_TRUE(Loaded("c1.jpg"));

  // The cut: the head's parts go again after the pause, the photo behind
  // it follows; the third is not sent before its loading ends.
  upload_->ReleaseHeld();
  RunUntilWithRetries([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 2; });
  EXPECT_FALSE(Loaded("c2.jpg"));
  gate_.Release("c2.jpg");
  RunUntilWithRetries([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 3; });
  WaitUntilQueueEmpty();

  const std::vector<UniqueID> imported = {ImportedId(0), ImportedId(1), ImportedId(2)};
  EXPECT_EQ(imported, Done());
  for (size_t i = 0; i < files.size(); ++i) ExpectHeldOnce(imported[i], files[i]);
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_TRUE(cache_.UploadRows().empty());
}

// What comes while a photo loads ahead, stopped at the gate, behind the
// head held on its way.
enum class WhileLoading { kCancelThePhoto, kCancelItsAlbum, kLogOut };

struct WhileLoadingCase {
  const char* name;
  WhileLoading what;
};

TEST_F(LoadAheadTest, CancelOrLogOutWhilePhotosLoadAhead) {
  const WhileLoadingCase cases[] = {
      {"cancel the photo loading", WhileLoading::kCancelThePhoto},
      {"cancel its album", WhileLoading::kCancelItsAlbum},
      {"log-out", WhileLoading::kLogOut},
  };
  int round = 0;
  for (const WhileLoadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (round > 0) Restart();
    const std::string prefix = "w" + std::to_string(round++) + "_";
    const size_t from = recorder_.heard.size();
    auto imported_since = [this, from]() {
      std::vector<UniqueID> ids;
      for (size_t i = from; i < recorder_.heard.size(); ++i) {
        if (recorder_.heard[i].kind == Heard::PHOTO_IMPORTED)
          ids.push_back(recorder_.heard[i].photo);
      }
      return ids;
    };
    auto done_since = [this, from]() {
      std::vector<UniqueID> ids;
      for (size_t i = from; i < recorder_.heard.size(); ++i) {
        const Heard& h = recorder_.heard[i];
        if (h.kind == Heard::UPLOAD_STATUS && h.value == Brindle::UPLOAD_DONE)
          ids.push_back(h.photo);
      }
      return ids;
    };

    // The head waits on its way; the second photo's loading is stopped, the
    // third loads beside it. The second and third are another album's.
    upload_->HoldNext(fake::UploadRequest::kMetadata);
    gate_.StopAt({prefix + "1.jpg"});
    const std::vector<FilePath> head = Jpeg(prefix + "0", 1);
    const std::vector<FilePath> behind = {Jpeg(prefix + "1", 2)[0], Jpeg(prefix + "2", 3)[0]};
    Append(kAlbum, head);
    Append(kAlbumB, behind);
    ASSERT_TRUE(upload_->WaitForHeld(round));
    ASSERT_TRUE(gate_.WaitStopped(prefix + "1.jpg"));
    WaitFor(3, 1);
    RunUntil([&imported_since]() { return imported_since().size() == 3; });
    const std::vector<UniqueID> ids = imported_since();
    std::set<UniqueID> gone;

    if (c.what == WhileLoading::kLogOut) {
      // The log-out's final step comes while the photo loads; its loading
      // ends after it, and the data layer goes down with nothing running.
      importer()->Final();
      gate_.Release(prefix + "1.jpg");
      upload_->ReleaseHeld();
      Restart();
      // The next start resumes every photo from the cache.
      OnWorker([]() { importer()->LoadUploadList(); });
    } else {
      if (c.what == WhileLoading::kCancelThePhoto) {
        importer()->CancelPhoto(kAlbumB, ids[1]);
        gone = {ids[1]};
      } else {
        importer()->CancelImportCollection(kAlbumB);
        gone = {ids[1], ids[2]};
      }
      RunUntil([this, from, &gone]() {
        int cancelled = 0;
        for (size_t i = from; i < recorder_.heard.size(); ++i) {
          const Heard& h = recorder_.heard[i];
          cancelled += h.kind == Heard::UPLOAD_STATUS && h.value == Brindle::UPLOAD_CANCELLED;
        }
        return cancelled == static_cast<int>(gone.size());
      });
      // The cancelled loading ends quietly and frees its slot.
      gate_.Release(prefix + "1.jpg");
      WaitFor(3 - static_cast<int32>(gone.size()), 0);
      upload_->ReleaseHeld();
    }

    std::vector<UniqueID> expected;
    std::vector<FilePath> expected_files;
    const std::vector<FilePath> all = {head[0], behind[0], behind[1]};
    for (size_t i = 0; i < ids.size(); ++i) {
      if (gone.count(ids[i])) continue;
      expected.push_back(ids[i]);
      expected_files.push_back(all[i]);
    }
    RunUntil([&done_since, &expected]() { return done_since().size() == expected.size(); });
    WaitUntilQueueEmpty();
    EXPECT_EQ(expected, done_since());
    for (size_t i = 0; i < expected.size(); ++i) ExpectHeldOnce(expected[i], expected_files[i]);
    for (const UniqueID& photo : gone) {
      // Not a request of it reached the service.
      fake::FakeUpload held;
      EXPECT_FALSE(upload_->Upload(photo.ToBytes(), &held));
      EXPECT_FALSE(cache_.HasPhoto(photo));
    }
    EXPECT_TRUE(cache_.UploadRows().empty());
    EXPECT_EQ(0, ReadOnWorker<int32>([]() { return importer()->loading_count(); }));
  }
}

TEST_F(LoadAheadTest, HeadLoadedAgainIsNotSentBeforeItsNewLoadingEnds) {
  // A new album: the head asks the service to make it, and the answer is
  // held there.
  const UniqueID album(1103, 77);
  cache_.AddCollection(album, "新相册", true);
  upload_->HoldNext(fake::UploadRequest::kAlbum);
  const std::vector<FilePath> file = Jpeg("again", 1);
  Append(album, file);
  ASSERT_TRUE(upload_->WaitForHeld(1));
  RunUntil([this]() { return recorder_.Count(Heard::PHOTO_IMPORTED) == 1; });
  const UniqueID photo = ImportedId(0);

  // A pause and a go on: the head, loaded before, loads again; that
  // loading is stopped at the gate.
  gate_.StopAt({"again.jpg"});
  importer()->Pause();
  importer()->Continue();
  ASSERT_TRUE(gate_.WaitStopped("again.jpg"));

  // The album is made while the head loads again: nothing of the photo
  // goes before its bytes are there.
  upload_->ReleaseHeld();
  RunUntil([this]() { return recorder_.Count(Heard::ALBUM_IMPORTED) == 1; });
  RunPending();
  EXPECT_EQ(1, ReadOnWorker<int32>([]() { return importer()->loading_count(); }));
  fake::FakeUpload held;
  EXPECT_FALSE(upload_->Upload(photo.ToBytes(), &held));
  EXPECT_EQ(0, recorder_.CountStatus(Brindle::UPLOADING));

  // Its loading ends: the photo goes up once, whole.
  gate_.Release("again.jpg");
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  WaitUntilQueueEmpty();
  EXPECT_EQ((std::vector<UniqueID>{photo}), Done());
  ExpectHeldOnce(photo, file[0]);
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_TRUE(cache_.UploadRows().empty());
}

TEST_F(LoadAheadTest, FailedPhotosLoadedAheadKeepNoBytesAndGoUpWhenRetried) {
  // Every photo loads ahead while the queue is paused; the service then
  // answers the head that it has no room left, which fails them all.
  importer()->Pause();
  std::vector<FilePath> files;
  for (int i = 0; i < 3; ++i) files.push_back(Jpeg("f" + std::to_string(i), i)[0]);
  Append(kAlbum, files);
  WaitFor(3, 0);
  EXPECT_TRUE(Loaded("f1.jpg"));
  EXPECT_TRUE(Loaded("f2.jpg"));
  fake::UploadFault full;
  full.request = fake::UploadRequest::kMetadata;
  full.status = 500;
  full.body = "126";
  full.times = 1;
  upload_->AddFault(full);
  importer()->Continue();
  RunUntil([this]() { return recorder_.Count(Heard::UPLOAD_ERROR) == 3; });
  RunPending();

  // The failed jobs wait for a retry with their photo's ids, not its bytes.
  OnWorker([]() {
    ASSERT_EQ(3u, importer()->failed_job_count());
    EXPECT_EQ(0, importer()->active_count());
    EXPECT_EQ(0, importer()->loading_count());
    for (const auto& job : importer()->failed_jobs()) {
      SCOPED_TRACE(job->upload()->file_path().value());
      EXPECT_EQ(error_code::NO_FREE_SPACE, job->upload()->error_code());
      const UploadData* data = job->upload()->data();
      ASSERT_TRUE(data);
      EXPECT_FALSE(data->m_loaded);
      EXPECT_FALSE(data->m_original.get());
      EXPECT_FALSE(data->m_thumbnail.get());
      EXPECT_FALSE(data->m_display.get());
      EXPECT_TRUE(data->m_aheadKey.empty());
    }
  });

  // Retried, each is loaded again and goes up once, whole, in turn.
  std::vector<UniqueID> imported;
  for (size_t i = 0; i < files.size(); ++i) imported.push_back(ImportedId(i));
  for (const UniqueID& photo : imported) importer()->RetryUploadPhoto(kAlbum, photo);
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 3; });
  WaitUntilQueueEmpty();
  EXPECT_EQ(imported, Done());
  for (size_t i = 0; i < files.size(); ++i) ExpectHeldOnce(imported[i], files[i]);
  EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
}

TEST_F(LoadAheadTest, HeadWhoseLoadingAPauseDroppedLoadsAgainWithBothSlotsTaken) {
  // The head and the next photo load, stopped at the gate; a photo of
  // another album waits behind them.
  const std::vector<FilePath> files = QueueThreeStopped("h");
  Append(kAlbumB, Jpeg("other", 9));
  ASSERT_TRUE(gate_.WaitStopped("h0.jpg"));
  ASSERT_TRUE(gate_.WaitStopped("h1.jpg"));
  WaitFor(2, 2);

  // A pause stops the head; its loading ends after it and is dropped.
  importer()->Pause();
  gate_.Release("h0.jpg");
  RunUntil([]() {
    return ReadOnWorker<bool>(
        []() { return !importer()->upload_jobs().front()->upload()->init_started(); });
  });
  EXPECT_FALSE(Loaded("h0.jpg"));

  // The third photo takes the slot the head's loading held; the other
  // album is cancelled meanwhile and the queue is counted again.
  importer()->CancelImportCollection(kAlbumB);
  ASSERT_TRUE(gate_.WaitStopped("h2.jpg"));
  WaitFor(3, 2);

  // Going on with both slots taken, the head, loaded by nobody, loads
  // again; all three go up once, in queue order.
  importer()->Continue();
  gate_.Release("h1.jpg");
  gate_.Release("h2.jpg");
  ExpectUpOnceInQueueOrder(files);
}

// Where the photo whose loading no thread takes stands in the queue.
struct RefusedCase {
  const char* name;
  size_t refused;  // its place among the three photos
  bool hold_head;  // the head is held on its way while the others load
};

TEST_F(LoadAheadTest, LoadingNoThreadTakesFailsThePhotoAndTheQueueGoesOn) {
  const RefusedCase cases[] = {
      {"the head", 0, false},
      {"a photo loaded ahead", 1, true},
  };
  int round = 0;
  int holds = 0;
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (round > 0) Restart();
    const std::string prefix = "r" + std::to_string(round++) + "_";
    const size_t from = recorder_.heard.size();
    auto since = [this, from](Heard::Kind kind) { return HeardSince(from, kind); };
    auto done_since = [this, from]() { return DoneSince(from); };

    std::vector<FilePath> files;
    for (int i = 0; i < 3; ++i) files.push_back(Jpeg(prefix + std::to_string(i), i)[0]);
    const std::string refused = files[c.refused].BaseName().value();
    RefuseLoading(refused, true);
    if (c.hold_head) upload_->HoldNext(fake::UploadRequest::kMetadata);
    Append(kAlbum, files);
    RunUntil([&since]() { return since(Heard::PHOTO_IMPORTED).size() == 3; });
    std::vector<UniqueID> ids;
    for (const Heard& h : since(Heard::PHOTO_IMPORTED)) ids.push_back(h.photo);

    // The photo is told failed at once, as a file that cannot be read.
    RunUntil([&since]() { return since(Heard::UPLOAD_ERROR).size() == 1; });
    ASSERT_EQ(1u, since(Heard::UPLOAD_ERROR).size());
    EXPECT_EQ(ids[c.refused], since(Heard::UPLOAD_ERROR)[0].photo);
    EXPECT_EQ(error_code::CANNOT_OPEN_FILE, since(Heard::UPLOAD_ERROR)[0].value);
    if (c.hold_head) {
      // Behind the head on its way, its slot is free again: the three are
      // started and nothing loads.
      ASSERT_TRUE(upload_->WaitForHeld(++holds));
      WaitFor(3, 0);
      upload_->ReleaseHeld();
    }

    // The others go up in queue order; the failed one waits for a retry.
    std::vector<UniqueID> others;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i != c.refused) others.push_back(ids[i]);
    }
    RunUntil([&done_since]() { return done_since().size() == 2; });
    WaitUntilQueueEmpty();
    EXPECT_EQ(others, done_since());
    OnWorker([&ids, &c]() {
      EXPECT_EQ(0, importer()->active_count());
      EXPECT_EQ(0, importer()->loading_count());
      ASSERT_EQ(1u, importer()->failed_job_count());
      EXPECT_EQ(ids[c.refused], importer()->failed_jobs().front()->upload()->photo_id());
      EXPECT_EQ(error_code::CANNOT_OPEN_FILE,
                importer()->failed_jobs().front()->upload()->error_code());
    });

    // Retried once a thread takes its loading, it goes up whole.
    RefuseLoading(refused, false);
    importer()->RetryUploadPhoto(kAlbum, ids[c.refused]);
    RunUntil([&done_since]() { return done_since().size() == 3; });
    WaitUntilQueueEmpty();
    ASSERT_EQ(3u, done_since().size());
    EXPECT_EQ(ids[c.refused], done_since()[2]);
    for (size_t i = 0; i < files.size(); ++i) ExpectHeldOnce(ids[i], files[i]);
    EXPECT_EQ(1u, since(Heard::UPLOAD_ERROR).size());
    EXPECT_TRUE(cache_.UploadRows().empty());
    EXPECT_EQ(0u, ReadOnWorker<size_t>([]() { return importer()->failed_job_count(); }));
  }
}

TEST_F(LoadAheadTest, PausedHeadWhoseLoadingIsDroppedFreesItsSlotAtOnce) {
  // The head and the next photo load, stopped at the gate; a third waits.
  const std::vector<FilePath> files = QueueThreeStopped("s");
  ASSERT_TRUE(gate_.WaitStopped("s0.jpg"));
  ASSERT_TRUE(gate_.WaitStopped("s1.jpg"));
  WaitFor(2, 2);

  // A pause stops the head; its loading ends after it and is dropped. The
  // paused queue counts one loading the moment it ends, and the third
  // photo takes the slot.
  importer()->Pause();
  OnWorker([]() { EXPECT_EQ(2, importer()->loading_count()); });
  gate_.Release("s0.jpg");
  ASSERT_TRUE(gate_.WaitStopped("s2.jpg"));
  OnWorker([]() {
    EXPECT_FALSE(importer()->upload_jobs().front()->upload()->init_started());
    EXPECT_EQ(3, importer()->active_count());
    EXPECT_EQ(2, importer()->loading_count());
  });
  EXPECT_FALSE(Loaded("s0.jpg"));
  gate_.Release("s2.jpg");
  WaitFor(3, 1);
  EXPECT_TRUE(Loaded("s2.jpg"));

  // Going on, the head loads again; all three go up once, in queue order.
  importer()->Continue();
  gate_.Release("s1.jpg");
  ExpectUpOnceInQueueOrder(files);
}

class LoadAheadRuleTest : public LoadAheadTest {
 protected:
  // Queues |count| photos of |size| bytes each, |prefix|0.jpg on, every
  // loading stopped at the gate, in a paused queue.
  std::vector<FilePath> QueueStopped(const std::string& prefix, int count, size_t size) {
    importer()->Pause();
    std::vector<FilePath> files;
    std::vector<std::string> names;
    const std::string jpeg = image_test::MakeJpeg(320, 240, 80);
    for (int i = 0; i < count; ++i) {
      // Of |size| bytes: the picture, then a tail of noise.
      std::string bytes = jpeg;
      bytes.resize(std::max(size, jpeg.size() + 1));
      std::mt19937 random(static_cast<unsigned>(i + 7));
      for (size_t b = jpeg.size(); b < bytes.size(); ++b) bytes[b] = static_cast<char>(random());
      files.push_back(WriteFile(prefix + std::to_string(i) + ".jpg", bytes));
      names.push_back(files.back().BaseName().value());
    }
    gate_.StopAt(names);
    Append(kAlbum, files);
    return files;
  }

  // Lets every loading go, and the queue send: all go up once, whole, in
  // queue order.
  void ReleaseAndExpectUp(const std::vector<FilePath>& files) {
    for (const FilePath& file : files) gate_.Release(file.BaseName().value());
    importer()->Continue();
    ExpectUpOnceInQueueOrder(files);
  }

  // Which jobs of the queue are started, in order.
  static std::vector<bool> Started() {
    std::vector<bool> started;
    OnWorker([&started]() {
      for (const auto& job : importer()->upload_jobs()) started.push_back(job->queue_started());
    });
    return started;
  }
};

TEST_F(LoadAheadRuleTest, AsManyLoadAtOnceAsThePoolHasThreads) {
  Brindle::PhotoImporter::SetLoadAheadForTesting(0, 0);
  const int count = Brindle::PhotoImporter::kMaxActiveJobs + 1;
  const std::vector<FilePath> files = QueueStopped("p", count, 40000);
  RunUntil(
      []() { return ReadOnWorker<bool>([]() { return importer()->import_job_count() == 0; }); });
  // The pool is made at the first import.
  const int32 loading_slots = ReadOnWorker<int32>([]() { return importer()->LoadingSlots(); });
  EXPECT_GE(loading_slots, std::min(kImportThreads, Brindle::ImportPool::kMaxThreads));
  EXPECT_GE(loading_slots, 2);
  // Small photos: the count and the slots bound the loading, not the bytes.
  const int32 loading = std::min(loading_slots, int32{Brindle::PhotoImporter::kMaxActiveJobs});
  WaitFor(loading, loading);
  std::vector<bool> expected(count, false);
  for (int i = 0; i < loading; ++i) expected[i] = true;
  EXPECT_EQ(expected, Started());
  ReleaseAndExpectUp(files);
}

// The bound by bytes, with room for every photo by count and slots: a
// loading photo holds twice its file (plain and enciphered), the head
// starts whatever it holds.
struct BytesAheadCase {
  const char* name;
  double bound;  // in files' sizes
  int loading;   // photos loading at once, stopped at the gate
};

TEST_F(LoadAheadRuleTest, BytesHeldBoundTheLoadingAhead) {
  const size_t kSize = 60000;
  const BytesAheadCase cases[] = {
      {"a bound under one photo: the head alone", 0.5, 1},
      {"just under two loading photos", 3.9, 1},
      {"two loading photos", 4.0, 2},
      {"three loading photos", 6.5, 3},
      {"room for all: the count bounds them", 1000, Brindle::PhotoImporter::kMaxActiveJobs},
  };
  int run = 0;
  for (const BytesAheadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Brindle::PhotoImporter::SetLoadAheadForTesting(Brindle::PhotoImporter::kMaxActiveJobs,
                                                   static_cast<int64>(c.bound * kSize));
    recorder_.heard.clear();
    const std::vector<FilePath> files = QueueStopped(
        "b" + std::to_string(run++) + "_", Brindle::PhotoImporter::kMaxActiveJobs + 1, kSize);
    WaitFor(c.loading, c.loading);
    std::vector<bool> expected(files.size(), false);
    for (int i = 0; i < c.loading; ++i) expected[i] = true;
    EXPECT_EQ(expected, Started());
    // Within the bound the whole queue goes up, photo by photo where only
    // the head fits.
    ReleaseAndExpectUp(files);
  }
}

// Photos loaded behind a head that is on the wire: as many wait loaded as
// the bytes bound holds, not fewer for a count of their own, and never more.
struct LoadedAheadCase {
  const char* name;
  double bound;     // in files' sizes
  int min_started;  // the head and the photos loaded behind it, at least
};

TEST_F(LoadAheadRuleTest, PhotosBehindTheHeadOnTheWireLoadUpToTheBytesBound) {
  const size_t kSize = 60000;
  const int kMaxActive = Brindle::PhotoImporter::kMaxActiveJobs;
  const int kCount = kMaxActive + 2;
  const LoadedAheadCase cases[] = {
      {"room for a few", 7.5, 3},
      {"room for more than half the count", 20, 7},
      {"room for all: the count bounds them", 1000, kMaxActive},
  };
  int run = 0;
  for (const LoadedAheadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int64 bound = static_cast<int64>(c.bound * kSize);
    Brindle::PhotoImporter::SetLoadAheadForTesting(kLoadingSlots, bound);
    recorder_.heard.clear();
    // The head's first part is held by the service: the head stays on its
    // way while the photos behind it load.
    upload_->HoldNext(fake::UploadRequest::kOriginal);
    const std::vector<FilePath> files =
        QueueStopped("w" + std::to_string(run++) + "_", kCount, kSize);
    for (const FilePath& file : files) gate_.Release(file.BaseName().value());
    importer()->Continue();
    ASSERT_TRUE(upload_->WaitForHeld(1));
    // Settled: nothing loads, so nothing more may start.
    RunUntil([]() {
      const State state = Now();
      return state.imported && state.loading == 0;
    });
    RunPending();
    OnWorker([&]() {
      int started = 0;
      int64 held = 0;
      int64 next = -1;  // what the first photo not started would hold
      for (const auto& job : importer()->upload_jobs()) {
        const UploadData* data = job->upload()->data();
        if (!job->queue_started()) {
          next = 2 * static_cast<int64>(kSize);
          break;
        }
        ++started;
        ASSERT_TRUE(data && data->m_loaded) << "photo " << started;
        for (const auto* bytes : {&data->m_original, &data->m_thumbnail, &data->m_display}) {
          if (bytes->get()) held += static_cast<int64>((*bytes)->size());
        }
      }
      EXPECT_GE(started, c.min_started);
      EXPECT_LE(started, kMaxActive);
      // Within the bound, and stopped by it (or by the count).
      if (started > 1) EXPECT_LE(held, bound);
      if (next >= 0 && started < kMaxActive) {
        EXPECT_GT(held + next, bound);
      }
    });
    upload_->ReleaseHeld();
    ExpectUpOnceInQueueOrder(files);
  }
}

}  // namespace
}  // namespace upload_test
