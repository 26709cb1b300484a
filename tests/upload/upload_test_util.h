// The import and upload tests: a data layer (UI loop on the test thread,
// Worker and DB threads) talking to the loopback fake service, with the
// in-memory cache stand-in and a recorder of what the GUI hears.

#ifndef TESTS_UPLOAD_UPLOAD_TEST_UTIL_H_
#define TESTS_UPLOAD_UPLOAD_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_util.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/context/data_manager_context.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/import_cache.h"
#include "core/transfer/photo_importer.h"
#include "tests/common/hub_recorder.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/upload_handlers.h"
#include "tests/login/login_test_util.h"
#include "tests/upload/fake_import_cache.h"

namespace upload_test {

using data_layer_test::Heard;

class UploadTest : public login_test::DataLayerTest {
 protected:
  void SetUp() override {
    login_test::DataLayerTest::SetUp();
    upload_.reset(new fake::UploadService(&service_));
    ASSERT_TRUE(service_.Start());
    if (use_fake_cache_) Brindle::ImportCache::SetForTesting(&cache_);
    Brindle::PhotoImporter::SetRestartDelayForTesting(50);
    StartDataLayer();
    files_dir_ = temp_dir_.Append("photos");
    ASSERT_TRUE(file_util::CreateDirectory(files_dir_));
  }

  void TearDown() override {
    StopDataLayer();
    service_.Stop();
    upload_.reset();
    Brindle::ImportCache::SetForTesting(nullptr);
    Brindle::PhotoImporter::SetRestartDelayForTesting(-1);
    login_test::DataLayerTest::TearDown();
  }

  void StartDataLayer() {
    WriteProviderConfig(data_layer_test::ProviderConfigJson(
        service_.server_path(), service_.ca_bundle_path(), service_.transfer_iv()));
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
    recorder_.Start();
    running_ = true;
  }

  void StopDataLayer() {
    if (!running_) return;
    running_ = false;
    recorder_.Stop();
    DataManagerContext::Shutdown();
    RunPending();
  }

  // The data layer goes down and comes up again, as after a restart of the
  // program; the cache stand-in keeps what photo.db would.
  void Restart() {
    StopDataLayer();
    StartDataLayer();
  }

  static Brindle::PhotoImporter* importer() { return Brindle::PhotoImporter::GetInstance(); }

  // Runs |work| on the Worker thread and waits for it.
  static void OnWorker(const std::function<void()>& work) {
    ASSERT_TRUE(RunOn(BrindleThread::WORKER, work));
  }

  // A value read on the Worker thread.
  template <class T>
  static T ReadOnWorker(const std::function<T()>& read) {
    T value{};
    OnWorker([&]() { value = read(); });
    return value;
  }

  FilePath WriteFile(const std::string& name, const std::string& bytes) {
    FilePath path = files_dir_.Append(name);
    EXPECT_EQ(static_cast<int>(bytes.size()),
              file_util::WriteFile(path, bytes.data(), static_cast<int>(bytes.size())));
    return path;
  }

  void Append(const UniqueID& album, const std::vector<FilePath>& files) {
    importer()->AppendPhoto(album, new base::RefCountedData<std::vector<FilePath> >(files));
  }

  // Waits until the queue has nothing left to import or send.
  void WaitUntilQueueEmpty() {
    RunUntil([]() {
      return ReadOnWorker<bool>([]() {
        return importer()->import_job_count() == 0 && importer()->upload_job_count() == 0;
      });
    });
    RunPending();
  }

  // Waits until the paused queue has loaded |count| jobs ahead.
  void WaitLoadedAhead(int32 count) {
    RunUntil([count]() {
      return ReadOnWorker<bool>([count]() {
        return importer()->import_job_count() == 0 && !importer()->loading() &&
               importer()->active_count() == count;
      });
    });
    RunPending();
  }

  // What the GUI heard of |kind| from its |from|th notice on.
  std::vector<Heard> HeardSince(size_t from, Heard::Kind kind) const {
    std::vector<Heard> heard;
    for (size_t i = from; i < recorder_.heard.size(); ++i) {
      if (recorder_.heard[i].kind == kind) heard.push_back(recorder_.heard[i]);
    }
    return heard;
  }

  // The photos done from the GUI's |from|th notice on, in the order heard.
  std::vector<UniqueID> DoneSince(size_t from) const {
    std::vector<UniqueID> done;
    for (const Heard& heard : HeardSince(from, Heard::UPLOAD_STATUS)) {
      if (heard.value == Brindle::UPLOAD_DONE) done.push_back(heard.photo);
    }
    return done;
  }

  // The service holds |photo| whole (the bytes of |file|), each of its
  // parts, its thumbnail and its display copy sent once.
  void ExpectHeldOnce(const UniqueID& photo, const FilePath& file) {
    EXPECT_TRUE(upload_->Complete(photo.ToBytes())) << file.value();
    std::string original, on_disk;
    ASSERT_TRUE(upload_->Original(photo.ToBytes(), &original)) << file.value();
    ASSERT_TRUE(file_util::ReadFileToString(file, &on_disk));
    EXPECT_TRUE(original == on_disk) << file.value();
    fake::FakeUpload held;
    ASSERT_TRUE(upload_->Upload(photo.ToBytes(), &held));
    for (const auto& sends : held.part_sends)
      EXPECT_EQ(1, sends.second) << file.value() << " part " << sends.first;
    EXPECT_EQ(1, held.thumbnail_sends) << file.value();
    EXPECT_EQ(1, held.display_sends) << file.value();
  }

  // Imports |file| into |album| with the queue paused and waits until its
  // upload has loaded ahead; answers the photo's id.
  UniqueID ImportPaused(const UniqueID& album, const FilePath& file) {
    const size_t imported = recorder_.Count(Heard::PHOTO_IMPORTED);
    importer()->Pause();
    Append(album, {file});
    RunUntil([this, imported]() {
      return static_cast<size_t>(recorder_.Count(Heard::PHOTO_IMPORTED)) > imported;
    });
    WaitLoadedAhead(1);
    return ImportedId(imported);
  }

  UniqueID ImportedId(size_t index) const {
    std::vector<Heard> imported = recorder_.Of(Heard::PHOTO_IMPORTED);
    return index < imported.size() ? imported[index].photo : UniqueID::Unset();
  }

  fake::FakeService service_;
  std::unique_ptr<fake::UploadService> upload_;
  FakeImportCache cache_;
  data_layer_test::HubRecorder recorder_;
  FilePath files_dir_;
  bool running_ = false;
  // False: the program's cache (log in with LogIn first).
  bool use_fake_cache_ = true;
};

}  // namespace upload_test

#endif  // TESTS_UPLOAD_UPLOAD_TEST_UTIL_H_
