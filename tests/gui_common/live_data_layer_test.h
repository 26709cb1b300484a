// The GUI fixture over the program's own data layer against the loopback
// fake service: thread 0 on Qt and the test's root (as in QtLoopTest) over
// its own real data layer, the fake service with its account, sync, library and upload
// handlers, a temporary folder standing in for the executable's folder
// (with "data/ProviderConfig.json" naming the fake) and for the local
// application-data folder, and an in-memory password keyring. The data layer
// itself is started by whoever starts it (the GUI data manager's InitModules,
// through the data proxy); TearDown shuts the modules down if a test did not.
// Link brindle_gui_live_test_support.

#ifndef TESTS_GUI_COMMON_LIVE_DATA_LAYER_TEST_H_
#define TESTS_GUI_COMMON_LIVE_DATA_LAYER_TEST_H_

#include <memory>
#include <string>

#include "base/file_path.h"
#include "core/account/account_manager.h"
#include "core/account/password_keyring.h"
#include "core/proto/message_ref.h"
#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/library_handlers.h"
#include "tests/fake_service/sync_handlers.h"
#include "tests/fake_service/upload_handlers.h"
#include "tests/gui_common/gui_test.h"

namespace gui_test {

class LiveDataLayerTest : public QtLoopTest {
 protected:
  LiveDataLayerTest();
  ~LiveDataLayerTest() override;

  void SetUp() override;
  void TearDown() override;

  // The 16-byte id the fake's world uses for |n|.
  static UniqueID Id(int64 n) { return UniqueID(n, 0x6d1); }

  // Starts the fake service and points the data layer at it. Add users and
  // the world before.
  void StartService();
  void AddUser(const std::string& login, const std::string& password, int64 user_id,
               const std::string& nick_name);
  // An album of |owner| holding photos |photos| (ids Id(n)), each with a
  // thumbnail, display copy and original of its own.
  void AddAlbum(int64 owner, int64 album, const std::string& name,
                const std::vector<int64>& photos);
  // The bytes the service holds for photo |n|.
  std::string ThumbnailOf(int64 n) const;
  std::string DisplayOf(int64 n) const;
  std::string OriginalOf(int64 n) const;

  // Logs in through the data layer and waits for the answer.
  Brindle::AccountManager::LoginStatus LogIn(const std::wstring& login,
                                             const std::wstring& account_type,
                                             const std::wstring& password);

  const FilePath& temp_dir() const { return temp_dir_; }
  const FilePath& app_data_dir() const { return app_data_dir_; }

  fake::FakeService service_;
  fake::PhotoWorld world_;
  std::unique_ptr<fake::AccountService> account_service_;
  std::unique_ptr<fake::SyncService> sync_service_;
  std::unique_ptr<fake::UploadService> upload_service_;
  std::unique_ptr<fake::LibraryService> library_service_;

 private:
  Brindle::InMemoryPasswordKeyring keyring_;
  FilePath temp_dir_;
  FilePath exe_dir_;
  FilePath app_data_dir_;
};

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_LIVE_DATA_LAYER_TEST_H_
