// A photo file changed on disk between its import and its upload: what
// reaches the service is always a photo as it was imported. A file that is
// still a picture of ours is imported again (its bytes, copies, width and
// height, digest) and sent so; one that is not fails with its true reason
// and is never told done; one only touched is sent as it was imported.
// Over the program's own photo cache, which keeps what identified the file
// across a restart.

#include <fcntl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include "base/file_util.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_manager_context.h"
#include "core/transfer/photo_import_job.h"
#include "tests/hostile/hostile_images.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

const UniqueID kAlbum(4101, 77);

// A JPEG photo with a comment segment |note| right after its start: two
// notes of one length give files of one size and one picture.
std::string NotedJpeg(int width, int height, const std::string& note) {
  const std::string jpeg = image_test::MakePhotoJpeg({.width = width, .height = height});
  const size_t length = note.size() + 2;
  std::string segment = "\xFF\xFE";
  segment.push_back(static_cast<char>(length >> 8));
  segment.push_back(static_cast<char>(length & 0xFF));
  return jpeg.substr(0, 2) + segment + note + jpeg.substr(2);
}

class ChangedFileUploadTest : public UploadTest {
 protected:
  ChangedFileUploadTest() { use_fake_cache_ = false; }

  void SetUp() override {
    UploadTest::SetUp();
    LogIn();
  }

  static void LogIn() {
    OnWorker([]() { DataManagerContext::OnLogin(L"4343"); });
    scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
    album->set_id(kAlbum.ToBytes());
    album->set_name("相册");
    album->set_face_photoid(UniqueID(9, 9).ToBytes());
    cache::CacheManager::GetInstance()->AppendCollection(album, nullptr);
  }

  // The photo's upload ended, done or failed, and the GUI heard all of it.
  bool Ended(const UniqueID& photo) const {
    bool failed = false;
    for (const Heard& heard : recorder_.Of(Heard::UPLOAD_STATUS)) {
      if (heard.photo != photo) continue;
      if (heard.value == Brindle::UPLOAD_DONE) return true;
      failed = failed || heard.value == Brindle::UPLOAD_ERROR;
    }
    return failed && !ErrorsOf(photo).empty();
  }

  // The error codes the GUI heard for |photo|.
  std::vector<int32> ErrorsOf(const UniqueID& photo) const {
    std::vector<int32> codes;
    for (const Heard& heard : recorder_.Of(Heard::UPLOAD_ERROR)) {
      if (heard.photo == photo) codes.push_back(heard.value);
    }
    return codes;
  }

  int HeardCount(const UniqueID& photo, Heard::Kind kind, int32 value) const {
    int count = 0;
    for (const data_layer_test::Heard& heard : recorder_.Of(kind))
      count += heard.photo == photo && heard.value == value;
    return count;
  }

  // The upload task of |photo| as the task page reads it (null: none).
  std::unique_ptr<Protobuf::Task> TaskOf(const UniqueID& photo) {
    scoped_refptr<Protobuf::TaskList> tasks;
    importer()->GetAllUploadTasks(
        [&tasks](const scoped_refptr<Protobuf::TaskList>& list, bool) { tasks = list; });
    RunUntil([&tasks]() { return tasks.get() != nullptr; });
    for (const Protobuf::Task& task : tasks->tasks()) {
      if (UniqueID::FromBytes(task.photo()) == photo) return std::make_unique<Protobuf::Task>(task);
    }
    return nullptr;
  }
};

TEST_F(ChangedFileUploadTest, WhatIsSentIsThePhotoAsItWasImported) {
  const std::string photo = NotedJpeg(1600, 1200, "version 1");
  const std::string png = image_test::MakePng(900, 700);
  enum Change { kSwap, kTouch };
  struct Case {
    const char* what;
    std::string before;  // the file imported
    std::string after;   // the file when its upload comes
    Change change;
    bool restart;       // the program restarts between the two
    int32 reason;       // 0: uploaded as |after| is
    int width, height;  // of what is uploaded
  } cases[] = {
      {"cut to half", photo, photo.substr(0, photo.size() / 2), kSwap, false,
       error_code::FILE_DAMAGED, 0, 0},
      {"cut by 1 %", photo, photo.substr(0, photo.size() * 99 / 100), kSwap, false,
       error_code::FILE_DAMAGED, 0, 0},
      {"text", photo, std::string(5000, 'x') + "\n", kSwap, false, error_code::UNSUPPORTED_TYPE, 0,
       0},
      {"garbage DNG", photo, image_test::MakeDng(64, 48, 1, std::string()).substr(0, 200), kSwap,
       false, error_code::FILE_DAMAGED, 0, 0},
      {"cut PNG", png, png.substr(0, png.size() * 3 / 4), kSwap, false, error_code::FILE_DAMAGED, 0,
       0},
      {"PNG bomb", png, hostile_test::MakeZeroPng(23170, 23170, 23170, false, 1), kSwap, false,
       error_code::FILE_TOO_LARGE, 0, 0},
      {"another picture", photo, png, kSwap, false, 0, 900, 700},
      {"another picture, after a restart", photo, image_test::MakeJpeg(640, 400), kSwap, true, 0,
       640, 400},
      {"grown", photo, photo + std::string(4096, '\0'), kSwap, false, 0, 1600, 1200},
      {"same size, other bytes", photo, NotedJpeg(1600, 1200, "version 2"), kSwap, false, 0, 1600,
       1200},
      {"touched, same bytes", photo, photo, kTouch, false, 0, 1600, 1200},
      {"cut, after a restart", photo, photo.substr(0, photo.size() / 3), kSwap, true,
       error_code::FILE_DAMAGED, 0, 0},
  };
  // The loading for the upload of a file waits until the file is changed:
  // it always reads the file as changed. Whatever happens, every gate is
  // open when the test ends.
  struct Gates {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> open;
    bool all = false;
  };
  auto gates = std::make_shared<Gates>();
  Brindle::PhotoUploadJob::SetLoadWorkHookForTesting([gates](const FilePath& path) {
    std::unique_lock<std::mutex> lock(gates->mutex);
    gates->changed.wait(lock, [&]() { return gates->all || gates->open.count(path.value()) > 0; });
  });
  auto open_gate = [gates](const std::string& path) {
    std::lock_guard<std::mutex> lock(gates->mutex);
    if (path.empty()) gates->all = true;
    gates->open.insert(path);
    gates->changed.notify_all();
  };
  struct OpenAll {
    std::function<void()> open;
    ~OpenAll() { open(); }
  } open_all{[open_gate]() { open_gate(std::string()); }};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FilePath file = WriteFile("photo" + std::to_string(++n) + ".jpg", c.before);
    const size_t imported = recorder_.Count(Heard::PHOTO_IMPORTED);
    importer()->Pause();
    Append(kAlbum, {file});
    RunUntil([this, imported]() {
      return static_cast<size_t>(recorder_.Count(Heard::PHOTO_IMPORTED)) > imported;
    });
    const UniqueID id = ImportedId(imported);
    // Changed while the program runs, or while it is not running: then the
    // upload comes from the row the cache kept (the file was loaded as it
    // was imported before, and that went with the program).
    if (c.restart) {
      open_gate(file.value());
      WaitLoadedAhead(1);
      StopDataLayer();
    }
    if (c.change == kTouch) {
      const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
      ASSERT_EQ(0, ::utimensat(AT_FDCWD, file.value().c_str(), times, 0));
    } else {
      WriteFile(file.BaseName().value(), c.after);
    }
    if (c.restart) {
      StartDataLayer();
      LogIn();
    }
    open_gate(file.value());
    importer()->Continue();
    RunUntil([this, id]() { return Ended(id); });

    fake::FakeUpload held;
    const bool at_service = upload_->Upload(id.ToBytes(), &held);
    if (c.reason) {
      // Told failed for what the file now is, never done; nothing of it
      // complete at the service.
      EXPECT_EQ(0, HeardCount(id, Heard::UPLOAD_STATUS, Brindle::UPLOAD_DONE));
      EXPECT_EQ(std::vector<int32>{c.reason}, ErrorsOf(id));
      EXPECT_FALSE(upload_->Complete(id.ToBytes()));
      std::unique_ptr<Protobuf::Task> task = TaskOf(id);
      ASSERT_TRUE(task);
      EXPECT_EQ(Protobuf::Task::ST_Error, task->status());
      EXPECT_EQ(c.reason, task->error_code());
      continue;
    }
    EXPECT_EQ(1, HeardCount(id, Heard::UPLOAD_STATUS, Brindle::UPLOAD_DONE));
    ASSERT_TRUE(at_service);
    EXPECT_TRUE(upload_->Complete(id.ToBytes()));
    std::string original;
    ASSERT_TRUE(upload_->Original(id.ToBytes(), &original));
    EXPECT_TRUE(original == c.after) << original.size() << " bytes, not " << c.after.size();
    // Its own display copy went with it, and its record says what it is.
    std::string display;
    ASSERT_TRUE(upload_->Display(id.ToBytes(), &display));
    QImage shown;
    ASSERT_TRUE(shown.loadFromData(reinterpret_cast<const uchar*>(display.data()),
                                   static_cast<int>(display.size())));
    EXPECT_NEAR(static_cast<double>(c.width) / c.height,
                static_cast<double>(shown.width()) / shown.height(), 0.01);
    Protobuf::Photo record;
    ASSERT_TRUE(record.ParseFromString(held.metadata));
    EXPECT_EQ(c.width, record.width());
    EXPECT_EQ(c.height, record.height());
    EXPECT_EQ(Brindle::Md5Digest(c.after), record.md5());
    EXPECT_EQ(static_cast<int64>(c.after.size()), record.photo_size());
    EXPECT_FALSE(record.HasExtension(Protobuf::PhotoExtend::file_size));
  }
  // No loading waits any more: the hook may go with the uploads done.
  StopDataLayer();
  Brindle::PhotoUploadJob::SetLoadWorkHookForTesting(nullptr);
}

}  // namespace
}  // namespace upload_test
