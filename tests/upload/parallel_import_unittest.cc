// The import of many files on the import pool: what the queue, the cache
// and the GUI see is what one file at a time gives, also when files finish
// out of order, fail in the middle or the run is paused, cancelled or cut
// short by a log-out.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/transfer/photo_import_job.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using Brindle::PhotoImporter;
using Brindle::PhotoImportJob;

const UniqueID kAlbum(2001, 9);
const UniqueID kAlbumB(2002, 9);
const UniqueID kFace(6, 6);
const int kFiles = 50;
const int kThreads = 4;
// Files that cannot be imported, in the middle of the run.
const int kUnreadable = 13;  // never written: not found
const int kNotAPicture = 25;

// Sees every file's import work start on the pool threads; can hold a file
// until given files have started (so files finish out of order), and can
// stop a file until the test lets it go.
class WorkGate {
 public:
  // Holds |file| until every file in |others| has started (from now on).
  void HoldUntilStarted(const std::string& file, const std::vector<std::string>& others) {
    std::lock_guard<std::mutex> lock(mutex_);
    started_.clear();
    holds_.push_back(Hold{file, others});
  }
  // Stops |file| until Release.
  void StopAt(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_at_ = file;
  }
  bool WaitStopped() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(120), [this]() { return stopped_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  // Pool thread.
  void OnWork(const FilePath& path) {
    const std::string name = path.BaseName().value();
    std::unique_lock<std::mutex> lock(mutex_);
    started_.insert(name);
    ++running_;
    max_running_ = std::max(max_running_, running_);
    changed_.notify_all();
    for (const Hold& hold : holds_) {
      if (hold.file != name) continue;
      // A generous limit: a broken pool fails the check below, not hangs.
      bool all = changed_.wait_for(lock, std::chrono::seconds(120), [this, &hold]() {
        for (const std::string& other : hold.others) {
          if (!started_.count(other)) return false;
        }
        return true;
      });
      if (!all) held_too_long_ = true;
    }
    if (name == stop_at_) {
      stopped_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(120), [this]() { return released_; });
    }
    --running_;
  }

  int max_running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return max_running_;
  }
  bool held_too_long() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_too_long_;
  }

 private:
  struct Hold {
    std::string file;
    std::vector<std::string> others;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Hold> holds_;
  std::set<std::string> started_;
  std::string stop_at_;
  bool stopped_ = false;
  bool released_ = false;
  bool held_too_long_ = false;
  int running_ = 0;
  int max_running_ = 0;
};

// What one import run left, told by file names so that two runs compare.
struct RunView {
  // Notices in the order heard: "imported <name>" or "error <name> <code>".
  std::vector<std::string> notices;
  // The upload queue's files, in queue order.
  std::vector<std::string> queue;
  // The cache's new photo rows, by file, in the order written.
  std::vector<std::string> cache_rows;
  // The ids of the photos, in the order of the notices and of the rows.
  std::vector<UniqueID> ids;
  std::vector<UniqueID> row_ids;
};

class ParallelImportTest : public UploadTest {
 protected:
  void SetUp() override {
    PhotoImporter::SetImportThreadsForTesting(kThreads);
    PhotoImportJob::SetImportWorkHookForTesting(
        [this](const FilePath& path) { gate_->OnWork(path); });
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "一", false, kFace);
    cache_.AddCollection(kAlbumB, "二", false, kFace);
    upload_->set_part_size(65536);
    run_until_rounds_ = 120000;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = Name(i);
      if (i == kUnreadable) {
        files_.push_back(files_dir_.Append(name));  // never written
      } else if (i == kNotAPicture) {
        files_.push_back(WriteFile(name, std::string(5000, 'x')));
      } else {
        files_.push_back(WriteFile(name, image_test::MakeJpeg(96 + i, 64 + i, 70)));
      }
    }
  }

  void TearDown() override {
    UploadTest::TearDown();
    PhotoImportJob::SetImportWorkHookForTesting(nullptr);
    PhotoImporter::SetImportThreadsForTesting(0);
  }

  static std::string Name(int i) { return "f" + std::to_string(100 + i) + ".jpg"; }

  int CountFor(Heard::Kind kind, size_t from) const {
    int n = 0;
    for (size_t i = from; i < recorder_.heard.size(); ++i) n += recorder_.heard[i].kind == kind;
    return n;
  }

  // Waits until the import run that started at event |from| ended.
  void WaitImported(size_t from) {
    RunUntil([this, from]() { return CountFor(Heard::IMPORT_COMPLETED, from) == 1; });
    RunUntil([]() {
      return ReadOnWorker<bool>([]() {
        return importer()->import_job_count() == 0 && importer()->import_work_count() == 0;
      });
    });
    RunPending();
  }

  // What the run into |album| since event |from| left.
  RunView View(const UniqueID& album, size_t from) {
    RunView view;
    for (size_t i = from; i < recorder_.heard.size(); ++i) {
      const Heard& h = recorder_.heard[i];
      if (h.kind == Heard::PHOTO_IMPORTED && h.collection == album) {
        Protobuf::Photo photo;
        view.notices.push_back("imported " +
                               (cache_.HasPhoto(h.photo, &photo) ? photo.name() : "(gone)"));
        view.ids.push_back(h.photo);
      } else if (h.kind == Heard::IMPORT_ERROR) {
        view.notices.push_back("error " + h.file.BaseName().value() + " " +
                               std::to_string(h.value));
      }
    }
    OnWorker([&view, album]() {
      for (const auto& job : importer()->upload_jobs()) {
        if (job->CollectionID() == album)
          view.queue.push_back(job->upload()->file_path().BaseName().value());
      }
    });
    for (const auto& row : cache_.UploadRows()) {
      if (row.collection != album) continue;
      Protobuf::Photo photo;
      EXPECT_TRUE(cache_.HasPhoto(row.photo, &photo));
      view.cache_rows.push_back(photo.name());
      view.row_ids.push_back(row.photo);
    }
    return view;
  }

  // Every photo of the album imported since event |from|, once each.
  std::vector<UniqueID> ImportedInto(const UniqueID& album, size_t from) const {
    std::vector<UniqueID> ids;
    for (size_t i = from; i < recorder_.heard.size(); ++i) {
      const Heard& h = recorder_.heard[i];
      if (h.kind == Heard::PHOTO_IMPORTED && h.collection == album) ids.push_back(h.photo);
    }
    return ids;
  }

  std::vector<FilePath> files_;
  // Replaced only while the data layer is down (no import work runs).
  std::unique_ptr<WorkGate> gate_{new WorkGate};
};

// Every file in order: imported, or its error where the file stands.
std::vector<std::string> ExpectedNotices(int files) {
  std::vector<std::string> notices;
  for (int i = 0; i < files; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".jpg";
    if (i == kUnreadable) {
      notices.push_back("error " + name + " " + std::to_string(error_code::FILE_NOT_FOUND));
    } else if (i == kNotAPicture) {
      notices.push_back("error " + name + " " + std::to_string(error_code::UNSUPPORTED_TYPE));
    } else {
      notices.push_back("imported " + name);
    }
  }
  return notices;
}

TEST_F(ParallelImportTest, PoolGivesWhatOneAtATimeGives) {
  importer()->Pause();  // the queue keeps what was imported

  PhotoImporter::SetImportThreadsForTesting(1);
  size_t from = recorder_.heard.size();
  Append(kAlbum, files_);
  WaitImported(from);
  const RunView one = View(kAlbum, from);
  EXPECT_EQ(1, gate_->max_running());
  std::vector<Heard> reports = recorder_.Of(Heard::IMPORT_COMPLETED);
  ASSERT_EQ(1u, reports.size());

  // On the pool the first file and the failing one finish after files
  // behind them.
  PhotoImporter::SetImportThreadsForTesting(kThreads);
  gate_->HoldUntilStarted(Name(0), {Name(1), Name(2), Name(3)});
  // Whichever of the first two starts first waits for the other, so two run
  // at once however late the pool gets to either.
  gate_->HoldUntilStarted(Name(1), {Name(0)});
  gate_->HoldUntilStarted(Name(kNotAPicture),
                          {Name(kNotAPicture + 1), Name(kNotAPicture + 2), Name(kNotAPicture + 3)});
  from = recorder_.heard.size();
  Append(kAlbumB, files_);
  WaitImported(from);
  const RunView pool = View(kAlbumB, from);
  EXPECT_EQ(one.ids, one.row_ids);
  EXPECT_EQ(pool.ids, pool.row_ids);
  EXPECT_FALSE(gate_->held_too_long());
  EXPECT_GT(gate_->max_running(), 1);
  EXPECT_LE(gate_->max_running(), kThreads);

  EXPECT_EQ(ExpectedNotices(kFiles), one.notices);
  EXPECT_EQ(one.notices, pool.notices);
  EXPECT_EQ(one.queue, pool.queue);
  EXPECT_EQ(one.cache_rows, pool.cache_rows);
  EXPECT_EQ(static_cast<size_t>(kFiles - 2), pool.ids.size());
  std::set<UniqueID> distinct(one.ids.begin(), one.ids.end());
  distinct.insert(pool.ids.begin(), pool.ids.end());
  EXPECT_EQ(one.ids.size() + pool.ids.size(), distinct.size());
  // The failed files hold their places in the queue too.
  ASSERT_EQ(static_cast<size_t>(kFiles), pool.queue.size());
  EXPECT_EQ(Name(kNotAPicture), pool.queue[kNotAPicture]);

  reports = recorder_.Of(Heard::IMPORT_COMPLETED);
  ASSERT_EQ(2u, reports.size());
  for (const Heard& report : reports) {
    EXPECT_EQ(1, report.report->m_requestCount);
    EXPECT_EQ(kFiles - 2, report.report->m_importedCount);
    ASSERT_EQ(2, report.report->m_failedCount);
    EXPECT_EQ(error_code::FILE_NOT_FOUND, report.report->m_failures[0].second);
    EXPECT_EQ(error_code::UNSUPPORTED_TYPE, report.report->m_failures[1].second);
  }
}

enum Interruption { PAUSE, CANCEL, LOG_OUT };

struct InterruptionCase {
  const char* name;
  Interruption what;
  // The file whose import work is under way when it comes.
  int at;
};

const InterruptionCase kInterruptions[] = {
    {"pause at the start", PAUSE, 1},     {"pause in the middle", PAUSE, 30},
    {"cancel at the start", CANCEL, 2},   {"cancel in the middle", CANCEL, 27},
    {"log-out at the start", LOG_OUT, 0}, {"log-out in the middle", LOG_OUT, 33},
};

TEST_F(ParallelImportTest, InterruptionsDuringThePoolRun) {
  std::vector<FilePath> files;
  for (const FilePath& file : files_) {
    if (file != files_[kUnreadable] && file != files_[kNotAPicture]) files.push_back(file);
  }
  const std::vector<std::string> all = ExpectedNotices(kFiles);
  std::vector<std::string> expected;
  for (const std::string& notice : all) {
    if (notice.compare(0, 8, "imported") == 0) expected.push_back(notice);
  }
  int round = 0;
  for (const InterruptionCase& c : kInterruptions) {
    SCOPED_TRACE(c.name);
    // Every case on a fresh data layer and a fresh gate.
    if (round++ > 0) {
      StopDataLayer();
      gate_.reset(new WorkGate);
      StartDataLayer();
    }
    const UniqueID album(3000 + round, 9);
    cache_.AddCollection(album, "三", false, kFace);
    if (c.what != PAUSE) importer()->Pause();
    gate_->StopAt(files[c.at].BaseName().value());
    const size_t from = recorder_.heard.size();
    Append(album, files);
    ASSERT_TRUE(gate_->WaitStopped());

    if (c.what == PAUSE) {
      importer()->Pause();
      gate_->Release();
      WaitImported(from);
      EXPECT_EQ(expected, View(album, from).notices);
      importer()->Continue();
      RunUntil([this, from, &files]() {
        int done = 0;
        for (size_t i = from; i < recorder_.heard.size(); ++i) {
          const Heard& h = recorder_.heard[i];
          done += h.kind == Heard::UPLOAD_STATUS && h.value == Brindle::UPLOAD_DONE;
        }
        return done == static_cast<int>(files.size());
      });
      WaitUntilQueueEmpty();
      std::set<UniqueID> added;
      for (const Heard& h : recorder_.Of(Heard::PHOTOS_ADDED)) {
        if (h.collection == album) {
          EXPECT_TRUE(added.insert(h.photo).second) << "added twice";
        }
      }
      EXPECT_EQ(files.size(), added.size());
    } else if (c.what == CANCEL) {
      importer()->CancelImportCollection(album);
      OnWorker([]() {});
      RunPending();
      const std::vector<UniqueID> before = ImportedInto(album, from);
      gate_->Release();
      RunUntil([]() {
        return ReadOnWorker<bool>([]() {
          return importer()->import_job_count() == 0 && importer()->import_work_count() == 0;
        });
      });
      RunPending();
      // Nothing is committed after the cancel, the file under way when it
      // came not at all; the album's photos left the cache and the queue.
      EXPECT_EQ(before, ImportedInto(album, from));
      EXPECT_LE(before.size(), static_cast<size_t>(c.at));
      EXPECT_EQ(before.size(), std::set<UniqueID>(before.begin(), before.end()).size());
      const RunView view = View(album, from);
      EXPECT_TRUE(view.queue.empty());
      EXPECT_TRUE(view.cache_rows.empty());
      // The pool takes the next import as ever.
      const size_t next = recorder_.heard.size();
      Append(kAlbum, {files[0]});
      WaitImported(next);
      EXPECT_EQ(std::vector<std::string>{"imported " + Name(0)}, View(kAlbum, next).notices);
    } else {
      // The log-out's final step comes while work is under way: nothing is
      // committed after it and no notice comes twice; then the data layer
      // goes down with the pool.
      gate_->Release();
      importer()->Final();
      RunPending();
      const RunView view = View(album, from);
      EXPECT_LE(view.notices.size(), expected.size());
      EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.begin() + view.notices.size()),
                view.notices);
      EXPECT_EQ(view.ids, view.row_ids);
      EXPECT_EQ(view.notices.size(), view.queue.size());
      StopDataLayer();
      EXPECT_EQ(view.ids, ImportedInto(album, from));
    }
    EXPECT_LE(gate_->max_running(), kThreads);
  }
}

TEST_F(ParallelImportTest, ContinueWithNothingQueuedResumesTheNextImport) {
  importer()->Pause();
  importer()->Continue();
  Append(kAlbum, {files_[0]});
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) == 1; });
  WaitUntilQueueEmpty();
  EXPECT_TRUE(ReadOnWorker<bool>([]() { return importer()->running(); }));
}

}  // namespace
}  // namespace upload_test
