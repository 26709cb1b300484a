#ifndef TESTS_EXPORT_EXPORT_TEST_UTIL_H_
#define TESTS_EXPORT_EXPORT_TEST_UTIL_H_

// An export queue whose jobs fetch from and record into a scripted source,
// a UI loop on the test thread that hears the export notices, and a
// temporary folder to export into.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "base/at_exit.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/photo_export_job.h"
#include "core/transfer/photo_exporter.h"
#include "gtest/gtest.h"
#include "tests/common/ui_loop_test.h"

namespace export_test {

// The photo library as the export jobs see it, scripted by the test.
// Answers are posted to the asking thread's loop, as the provider and the
// cache do; originals can be held back and released one by one.
class FakeExportSource : public Brindle::PhotoExportSource {
 public:
  struct Held {
    UniqueID photo_id;
    OriginalCallback callback;
    std::shared_ptr<bool> cancelled;
  };

  ~FakeExportSource() override { held_.clear(); }

  // --- Script -------------------------------------------------------------
  void AddPhoto(const UniqueID& id, const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    Protobuf::Photo photo;
    photo.set_id(id.ToBytes());
    photo.set_name(name);
    records_[id] = photo;
    originals_[id] = bytes;
  }
  // The photo's record says it is shown turned: EXIF orientation 1 to 8.
  void SetOrientation(const UniqueID& id, int32 orientation) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_[id].set_orientation(orientation);
  }
  // A photo the service has no record of, only bytes.
  void AddBytesOnly(const UniqueID& id, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    originals_[id] = bytes;
  }
  // An album and its photo list; without |record| the cache has the list
  // but no album row.
  void AddAlbum(const UniqueID& id, const std::string& name, const std::vector<UniqueID>& photos,
                bool record = true) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (record) {
      scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
      album->set_id(id.ToBytes());
      album->set_name(name);
      albums_[id] = album;
    }
    album_photos_[id] = photos;
  }
  // How a fetch of |id|'s original that brings no bytes ends (an answer of
  // the service unless set).
  void SetFetchEnd(const UniqueID& id, FetchEnd end) {
    std::lock_guard<std::mutex> lock(mutex_);
    fetch_ends_[id] = end;
  }
  // The record carries the size and digest of the original.
  void SetRecordDigest(const UniqueID& id, int64 size, const std::string& md5) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_[id].set_photo_size(size);
    records_[id].set_md5(md5);
  }
  // Originals are kept back until ReleaseOriginal (run on the Exporter thread).
  void set_hold_originals(bool hold) { hold_originals_ = hold; }
  // A cancelled fetch whose reply was already on its way still answers.
  void set_answer_after_cancel(bool answer) { answer_after_cancel_ = answer; }

  // Exporter thread: answers the oldest held fetch of |photo_id| (also a
  // cancelled one when answer_after_cancel is set). False when none is held.
  bool ReleaseOriginal(const UniqueID& photo_id) {
    OriginalCallback callback;
    scoped_refptr<base::RefCountedString> bytes;
    FetchEnd end = FetchEnd::kAnswered;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->photo_id != photo_id) continue;
        callback = std::move(it->callback);
        held_.erase(it);
        bytes = BytesLocked(photo_id);
        end = EndLocked(photo_id, bytes);
        break;
      }
    }
    if (!callback) return false;
    std::move(callback).Run(photo_id, bytes, end);
    return true;
  }

  // --- Records --------------------------------------------------------------
  std::vector<UniqueID> photo_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return photo_requests_;
  }
  std::vector<UniqueID> original_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return original_requests_;
  }
  std::vector<int> priorities() {
    std::lock_guard<std::mutex> lock(mutex_);
    return priorities_;
  }
  std::vector<scoped_refptr<Protobuf::TaskList> > appended() {
    std::lock_guard<std::mutex> lock(mutex_);
    return appended_;
  }
  std::vector<UniqueID> deleted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return deleted_;
  }
  int cancel_count() const { return cancel_count_; }
  size_t held_count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_.size();
  }
  int in_flight() const { return in_flight_; }

  // --- PhotoExportSource ----------------------------------------------------
  void GetPhoto(const UniqueID& photo_id, PhotoCallback callback, int priority) override {
    scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      photo_requests_.push_back(photo_id);
      priorities_.push_back(priority);
      auto it = records_.find(photo_id);
      if (it != records_.end()) *list->add_photos() = it->second;
    }
    Post(std::move(callback).Bind(list));
  }

  std::unique_ptr<Fetch> GetPhotoOriginal(const UniqueID& photo_id, OriginalCallback callback,
                                          int priority) override {
    auto cancelled = std::make_shared<bool>(false);
    scoped_refptr<base::RefCountedString> bytes;
    FetchEnd end = FetchEnd::kAnswered;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      original_requests_.push_back(photo_id);
      priorities_.push_back(priority);
      if (hold_originals_) {
        held_.push_back(Held{photo_id, std::move(callback), cancelled});
        return std::unique_ptr<Fetch>(new FakeFetch(this, cancelled));
      }
      bytes = BytesLocked(photo_id);
      end = EndLocked(photo_id, bytes);
    }
    Post(std::move(callback).Bind(photo_id, bytes, end));
    return std::unique_ptr<Fetch>(new FakeFetch(this, cancelled));
  }

  void GetCollection(const UniqueID& collection_id,
                     cache::CacheManager::CollectionCallback callback) override {
    scoped_refptr<Protobuf::Collection> album;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = albums_.find(collection_id);
      if (it != albums_.end()) album = it->second;
    }
    Post(std::move(callback).Bind(album));
  }

  void GetCollectionPhotoList(const UniqueID& collection_id,
                              cache::CacheManager::CollectionPhotoListCallback callback) override {
    scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const UniqueID& id : album_photos_[collection_id]) ids->add_id(id.ToBytes());
      if (hold_album_lists_) {
        held_lists_.push_back(std::move(callback).Bind(collection_id, ids));
        return;
      }
    }
    Post(std::move(callback).Bind(collection_id, ids));
  }

  // Album photo lists are kept back until ReleaseAlbumLists (run on the
  // Exporter thread).
  void set_hold_album_lists(bool hold) { hold_album_lists_ = hold; }
  void ReleaseAlbumLists() {
    std::vector<base::OnceClosure> lists;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lists.swap(held_lists_);
    }
    for (base::OnceClosure& list : lists) std::move(list).Run();
  }

  void AppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks) override {
    std::lock_guard<std::mutex> lock(mutex_);
    appended_.push_back(tasks);
  }

  void DeleteDownloadPhoto(const UniqueID& task_id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    deleted_.push_back(task_id);
  }

  // Counted with the lists appended before it (stored_lists()).
  bool StoreDownloads() override {
    std::lock_guard<std::mutex> lock(mutex_);
    stored_lists_.push_back(appended_.size());
    return true;
  }
  // For each StoreDownloads, how many lists were appended before it.
  std::vector<size_t> stored_lists() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_lists_;
  }

 private:
  class FakeFetch : public Fetch {
   public:
    FakeFetch(FakeExportSource* source, std::shared_ptr<bool> cancelled)
        : source_(source), cancelled_(std::move(cancelled)) {}
    void Cancel() override { source_->CancelFetch(cancelled_); }

   private:
    FakeExportSource* source_;
    std::shared_ptr<bool> cancelled_;
  };

  void CancelFetch(const std::shared_ptr<bool>& cancelled) {
    ++cancel_count_;
    *cancelled = true;
    if (answer_after_cancel_) return;
    OriginalCallback callback;  // Destroyed unrun, outside the lock.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->cancelled != cancelled) continue;
        callback = std::move(it->callback);
        held_.erase(it);
        break;
      }
    }
  }

  scoped_refptr<base::RefCountedString> BytesLocked(const UniqueID& id) {
    auto it = originals_.find(id);
    if (it == originals_.end() || it->second.empty())
      return scoped_refptr<base::RefCountedString>();
    return scoped_refptr<base::RefCountedString>(new base::RefCountedString(it->second));
  }

  FetchEnd EndLocked(const UniqueID& id, const scoped_refptr<base::RefCountedString>& bytes) {
    auto it = fetch_ends_.find(id);
    if (bytes || it == fetch_ends_.end()) return FetchEnd::kAnswered;
    return it->second;
  }

  // Posts an answer to the asking thread's loop, counted until it has run.
  void Post(base::OnceClosure answer) {
    ++in_flight_;
    MessageLoop::current()->PostTask(FROM_HERE, [this, answer = std::move(answer)]() mutable {
      std::move(answer).Run();
      --in_flight_;
    });
  }

  std::mutex mutex_;
  std::map<UniqueID, Protobuf::Photo> records_;
  std::map<UniqueID, std::string> originals_;
  std::map<UniqueID, FetchEnd> fetch_ends_;
  std::map<UniqueID, scoped_refptr<Protobuf::Collection> > albums_;
  std::map<UniqueID, std::vector<UniqueID> > album_photos_;
  std::vector<UniqueID> photo_requests_;
  std::vector<UniqueID> original_requests_;
  std::vector<int> priorities_;
  std::vector<scoped_refptr<Protobuf::TaskList> > appended_;
  std::vector<UniqueID> deleted_;
  std::vector<size_t> stored_lists_;
  std::vector<Held> held_;
  std::vector<base::OnceClosure> held_lists_;
  std::atomic<bool> hold_album_lists_{false};
  std::atomic<bool> hold_originals_{false};
  std::atomic<bool> answer_after_cancel_{false};
  std::atomic<int> cancel_count_{0};
  std::atomic<int> in_flight_{0};
};

// One export notice as the task list hears it.
struct Notice {
  UniqueID task;
  UniqueID photo;
  int32 status;
};

class NoticeRecorder : public Brindle::DataEventObserver, public Brindle::OperationResultObserver {
 public:
  void OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) override {
    notices.push_back(Notice{task, photo, status});
  }
  // Export errors, their code in |status|.
  void OnExportError(const UniqueID& task, const UniqueID& photo, int32 code) override {
    errors.push_back(Notice{task, photo, code});
  }
  // The statuses heard for |photo|, in order.
  std::vector<int32> StatusesOf(const UniqueID& photo) const {
    std::vector<int32> statuses;
    for (const Notice& n : notices)
      if (n.photo == photo) statuses.push_back(n.status);
    return statuses;
  }
  int Count(int32 status) const {
    int count = 0;
    for (const Notice& n : notices) count += n.status == status;
    return count;
  }
  std::vector<Notice> notices;
  std::vector<Notice> errors;
};

// Answers of the exporter's snapshot queries.
struct Snapshots {
  int information_calls = 0;
  scoped_refptr<Brindle::ExportInformation> information;
  int task_calls = 0;
  scoped_refptr<Protobuf::TaskList> tasks;
  bool running = false;

  void OnInformation(scoped_refptr<Brindle::ExportInformation> value) {
    ++information_calls;
    information = value;
  }
  void OnTasks(scoped_refptr<Protobuf::TaskList> value, bool is_running) {
    ++task_calls;
    tasks = value;
    running = is_running;
  }
};

// Image-like bytes: JPEG and PNG signatures padded past 20 bytes.
// The parts an exporter of these tests is made with: |source|, and the
// event hub |hub|, where the tests listen.
inline Brindle::TransferParts ExportParts(Brindle::PhotoExportSource* source,
                                          Brindle::EventNotification* hub) {
  Brindle::TransferParts parts;
  parts.export_source = source;
  parts.hub = hub;
  return parts;
}

inline std::string JpegBytes(const std::string& tag) {
  return std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg-body-" + tag + std::string(16, 'j');
}
inline std::string PngBytes(const std::string& tag) {
  return std::string("\x89PNG\r\n\x1a\n\0\0", 10) + "png-body-" + tag + std::string(16, 'p');
}

class ExportTest : public data_layer_test::UILoopTest {
 protected:
  void SetUp() override {
    data_layer_test::UILoopTest::SetUp();
    event_hub()->AddObserver(static_cast<Brindle::DataEventObserver*>(&recorder_));
    event_hub()->AddObserver(static_cast<Brindle::OperationResultObserver*>(&recorder_));
    ASSERT_TRUE(file_util::CreateNewTempDirectory("export_test", &temp_dir_));
    out_ = temp_dir_.Append("导出 out");
    ASSERT_TRUE(file_util::CreateDirectory(out_));
    exporter_.reset(new Brindle::PhotoExporter(ExportParts(&source_, event_hub())));
  }

  void TearDown() override {
    exporter_.reset();  // Ends the Exporter thread after what is posted.
    loop_->RunAllPending();
    event_hub()->RemoveObserver(static_cast<Brindle::DataEventObserver*>(&recorder_));
    event_hub()->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(&recorder_));
    data_layer_test::UILoopTest::TearDown();
    file_util::Delete(temp_dir_, true);
  }

  // Runs |body| on the Exporter thread and waits for it.
  void OnExporter(const std::function<void()>& body) {
    ASSERT_TRUE(RunOn(BrindleThread::EXPORTER, body));
  }

  // Lets the Exporter thread run until no answer of the source is on its
  // way, then delivers what was posted to the UI loop.
  void Drain() {
    if (exporter_->HasThread()) {
      for (int round = 0; round < 10000; ++round) {
        OnExporter([] {});
        if (source_.in_flight() == 0) break;
      }
      EXPECT_EQ(0, source_.in_flight());
    }
    loop_->RunAllPending();
  }

  Snapshots Query() {
    Snapshots snapshots;
    exporter_->GetExportInformation(std::bind_front(&Snapshots::OnInformation, &snapshots));
    exporter_->GetAllExportTasks(std::bind_front(&Snapshots::OnTasks, &snapshots));
    Drain();
    EXPECT_EQ(1, snapshots.information_calls);
    EXPECT_EQ(1, snapshots.task_calls);
    return snapshots;
  }

  // Photos "one.jpg", "two.jpg" and "three.jpg" with the bytes
  // JpegBytes("1"), ("2") and ("3").
  void AddThreePhotos(const UniqueID& p1, const UniqueID& p2, const UniqueID& p3) {
    source_.AddPhoto(p1, "one.jpg", JpegBytes("1"));
    source_.AddPhoto(p2, "two.jpg", JpegBytes("2"));
    source_.AddPhoto(p3, "three.jpg", JpegBytes("3"));
  }

  static scoped_refptr<Protobuf::IdList> Ids(const std::vector<UniqueID>& ids) {
    scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
    for (const UniqueID& id : ids) list->add_id(id.ToBytes());
    return list;
  }

  std::string Read(const FilePath& path) {
    std::string contents;
    EXPECT_TRUE(file_util::ReadFileToString(path, &contents)) << path;
    return contents;
  }

  void WriteFile(const FilePath& path, const std::string& contents) {
    ASSERT_EQ(static_cast<int>(contents.size()),
              file_util::WriteFile(path, contents.data(), static_cast<int>(contents.size())));
  }

  // The names in |folder|, sorted.
  std::vector<std::string> Names(const FilePath& folder) {
    std::vector<std::string> names;
    file_util::FileEnumerator e(
        folder, false, file_util::FileEnumerator::FILES | file_util::FileEnumerator::DIRECTORIES);
    for (FilePath p = e.Next(); !p.empty(); p = e.Next()) names.push_back(p.BaseName().value());
    return names;
  }

  // The task ids of the first appended list (the tasks of the first job).
  std::vector<UniqueID> TaskIds(size_t list_index = 0) {
    std::vector<UniqueID> ids;
    auto lists = source_.appended();
    if (list_index >= lists.size()) return ids;
    for (const Protobuf::Task& t : lists[list_index]->tasks())
      ids.push_back(UniqueID::FromBytes(t.id()));
    return ids;
  }

  NoticeRecorder recorder_;
  FakeExportSource source_;
  std::unique_ptr<Brindle::PhotoExporter> exporter_;
  FilePath temp_dir_;
  FilePath out_;
};

}  // namespace export_test

#endif  // TESTS_EXPORT_EXPORT_TEST_UTIL_H_
