/*
 * Runs GUI tests against a fake service: SetUp redirects the program's folders and attaches the
 * handlers, a test then fills the world with users and albums, StartService writes the config
 * file, and LogIn goes through the data layer. Album data goes both to the world behind the sync
 * handlers and to the library handlers under the same ids, so the two must be filled together. The
 * picture bytes are computed from the photo number, which lets a test work out what to expect.
 */
#include "tests/gui_common/live_data_layer_test.h"

#include <chrono>

#include "base/file_util.h"
#include "base/path_service.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "core/transfer/photo_importer.h"
#include "tests/common/data_layer_test_env.h"
#include "tests/common/ui_loop_test.h"
#include "tests/image/test_images.h"

namespace gui_test {

namespace {

std::string PhotoKey(int64 n) {
  // The prefix takes 14 of the 16 characters, so 7 gives "gui-photo-key-7." and 42 fills the key
  // exactly. Longer numbers keep just their first two digits.
  std::string key = "gui-photo-key-" + std::to_string(n);
  key.resize(16, '.');
  return key;
}

}  // namespace

LiveDataLayerTest::LiveDataLayerTest() {}
LiveDataLayerTest::~LiveDataLayerTest() {}

void LiveDataLayerTest::SetUp() {
  QtLoopTest::SetUp();
  ASSERT_TRUE(file_util::CreateNewTempDirectory("gui_live_test", &temp_dir_));
  exe_dir_ = temp_dir_.Append("exe");
  app_data_dir_ = temp_dir_.Append("应用 data");
  ASSERT_TRUE(file_util::CreateDirectory(exe_dir_.Append("data")));
  ASSERT_TRUE(PathService::Override(base::DIR_EXE, exe_dir_));
  ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_dir_));
  // The program's remembered passwords stay in memory.
  root_options().keyring = &keyring_;
  Brindle::PhotoImporter::SetRestartDelayForTesting(50);
  account_service_ = std::make_unique<fake::AccountService>(&service_);
  // Push polls are held briefly, so that stopping the data layer is quick.
  account_service_->set_push_hold(std::chrono::milliseconds(300));
  sync_service_ = std::make_unique<fake::SyncService>(&service_, &world_);
  upload_service_ = std::make_unique<fake::UploadService>(&service_);
  library_service_ = std::make_unique<fake::LibraryService>(&service_);
}

void LiveDataLayerTest::TearDown() {
  // A test that never called root() gets one made here, so the question can be asked in either
  // case.
  DataProxy* proxy = root()->modules()->GetDataProxy();
  if (proxy->data_layer_started()) root()->modules()->ShutdownModules();
  // Runs what the shutdown posted to thread 0 while the service and its handlers still exist.
  RunPending();
  // The service stops before its handlers are destroyed, and they go in the reverse order of their
  // making.
  service_.Stop();
  library_service_.reset();
  upload_service_.reset();
  sync_service_.reset();
  account_service_.reset();
  Brindle::PhotoImporter::SetRestartDelayForTesting(-1);
  PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
  PathService::RemoveOverride(base::DIR_EXE);
  // The root (with its layer) goes before the exit manager its services
  // belong to.
  QtLoopTest::TearDown();
  file_util::Delete(temp_dir_, true);
}

void LiveDataLayerTest::StartService() {
  ASSERT_TRUE(service_.Start());
  // The service is started first because the config is built from its paths and transfer IV.
  std::string config = data_layer_test::ProviderConfigJson(
      service_.server_path(), service_.ca_bundle_path(), service_.transfer_iv());
  ASSERT_EQ(static_cast<int>(config.size()),
            file_util::WriteFile(exe_dir_.Append("data").Append("ProviderConfig.json"),
                                 config.data(), static_cast<int>(config.size())));
}

void LiveDataLayerTest::AddUser(const std::string& login, const std::string& password,
                                int64 user_id, const std::string& nick_name) {
  data_layer_test::AddAccount(&service_, login, password, user_id, nick_name);
}

void LiveDataLayerTest::AddAlbum(int64 owner, int64 album, const std::string& name,
                                 const std::vector<int64>& photos) {
  std::string album_id = Id(album).ToBytes();
  Protobuf::Collection collection;
  collection.set_id(album_id);
  collection.set_name(name);
  collection.set_type(Protobuf::NONE);
  collection.set_create_time(100);
  collection.set_last_modify(100);
  world_.PutAlbum(owner, collection);
  library_service_->AddAlbum(album_id, name, std::string());
  // Each photo gets a later time than the one before it: three photos get 10, 11 and 12.
  int64 modified = 10;
  for (int64 n : photos) {
    Protobuf::Photo record;
    record.set_id(Id(n).ToBytes());
    record.set_name("photo" + std::to_string(n) + ".jpg");
    record.set_lastmodify(modified++);
    record.set_width(64);
    record.set_height(48);
    record.set_orientation(1);
    record.set_collectionid(album_id);
    world_.PutPhoto(owner, record, {album_id});
    fake::FakePhoto images;
    images.id = record.id();
    images.name = record.name();
    images.thumbnail = ThumbnailOf(n);
    images.display = DisplayOf(n);
    images.original = OriginalOf(n);
    images.key = PhotoKey(n);
    images.size = static_cast<int64_t>(images.original.size());
    library_service_->AddPhoto(album_id, images);
  }
}

std::string LiveDataLayerTest::ThumbnailOf(int64 n) const {
  // The size follows from the number, so 25 gives 25 by 15. Numbers 20 apart give the same size.
  return image_test::MakeJpeg(20 + static_cast<int>(n % 20), 15);
}

std::string LiveDataLayerTest::DisplayOf(int64 n) const {
  return image_test::MakeJpeg(64, 40 + static_cast<int>(n % 20));
}

std::string LiveDataLayerTest::OriginalOf(int64 n) const {
  return image_test::MakeJpeg(64 + static_cast<int>(n % 50), 48, 95);
}

Brindle::AccountManager::LoginStatus LiveDataLayerTest::LogIn(const std::wstring& login,
                                                              const std::wstring& account_type,
                                                              const std::wstring& password) {
  using Status = Brindle::AccountManager::LoginStatus;
  data_layer_test::Recorder<Status, scoped_refptr<Protobuf::Account> >::Log log;
  root()->data_layer()->Login(
      L"1.0.0", login, account_type, password, false,
      data_layer_test::RecordInto<Status, scoped_refptr<Protobuf::Account> >(&log));
  EXPECT_TRUE(RunUntil([&log]() { return !log.runs.empty(); }));
  // After a timeout there is no run to read; the failed expectation is already recorded, and the
  // caller gets a plain login failure.
  if (log.runs.empty()) return Brindle::AccountManager::LOGIN_STATUS_FAILED;
  // The account row is saved from the Worker through DB; let both settle.
  Flush(BrindleThread::WORKER);
  Flush(BrindleThread::DB);
  return std::get<0>(log.runs[0]);
}

}  // namespace gui_test
