// The data layer started as the program starts it, against the loopback fake
// service over TLS: a data folder, "data/ProviderConfig.json" beside the
// (stand-in) executable naming the fake and its certificate authority, a
// plain UI loop on the test thread registered as thread 0, and a recorder of
// everything the GUI would hear from the event hub.

#ifndef TESTS_E2E_E2E_TEST_UTIL_H_
#define TESTS_E2E_E2E_TEST_UTIL_H_

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/callback.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/path_service.h"
#include "base/task.h"
#include "base/waitable_event.h"
#include "core/AccountManager.h"
#include "core/DataManagerContext.h"
#include "core/EventNotification.h"
#include "core/PasswordKeyring.h"
#include "core/brindle_thread.h"
#include "core/proto/message_ref.h"
#include "core/push_message_manager.h"
#include "core/unique_id.h"
#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/fake_service.h"

namespace e2e {

const std::wstring kClientVersion = L"1.0.0";

// A one-shot callback that records its runs and its deletion, and whether
// it was deleted on another thread than the one that made it (a caller's
// callback belongs to the caller's thread).
template <typename... Args>
class Recorder : public CallbackRunner<Tuple<Args...> > {
 public:
  struct Log {
    std::vector<std::tuple<std::decay_t<Args>...> > runs;
    std::atomic<bool> deleted{false};
    std::atomic<bool> deleted_elsewhere{false};
  };
  explicit Recorder(Log* log) : log_(log), thread_(std::this_thread::get_id()) {}
  ~Recorder() override {
    if (std::this_thread::get_id() != thread_) log_->deleted_elsewhere = true;
    log_->deleted = true;
  }
  void RunWithParams(const Tuple<Args...>& params) override {
    params.apply([this](const auto&... xs) { log_->runs.emplace_back(xs...); });
  }

 private:
  Log* log_;
  const std::thread::id thread_;
};

// Every notice of the event hub, in arrival order, as short texts
// ("AlbumAdded <album>", "UploadStatus <photo> 3", ...).
class EventLog : public Brindle::DataEventObserver, public Brindle::OperationResultObserver {
 public:
  EventLog() {}
  ~EventLog() {}

  static std::string Id(const UniqueID& id) { return id.ToHexString(); }
  static std::string Id(const scoped_refptr<Protobuf::Collection>& album);

  // DataEventObserver.
  void OnAlbumImported(const scoped_refptr<Protobuf::Collection>& album) override;
  void OnPhotoImported(const UniqueID& album, const scoped_refptr<Protobuf::Photo>& photo) override;
  void OnAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) override;
  void OnAlbumDeleted(const UniqueID& album) override;
  void OnAlbumChanged(const UniqueID& album, const scoped_refptr<Protobuf::Collection>& data) override;
  void OnAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo) override;
  void OnAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo) override;
  void OnPhotoChanged(const scoped_refptr<Protobuf::Photo>& photo) override;
  void OnUploadStatus(const UniqueID& photo, int32 status) override;
  void OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) override;
  void OnImportCompleted(const scoped_refptr<Brindle::ImportReport>& report) override;
  void OnSyncStarted() override;
  void OnSyncCompleted() override;
  void OnSyncError() override;
  void OnAlbumSharedCount(const UniqueID& album, int32 count) override;
  void OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) override;
  void OnDownloadProgress(const UniqueID& photo, uint64 received, uint64 total) override;
  void OnContactList(const scoped_refptr<Protobuf::ContactList>& contacts) override;
  void OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& share_to) override;

  // OperationResultObserver.
  void OnCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album) override;
  void OnDeleteAlbumError(const UniqueID& album) override;
  void OnDeletePhotosError(const UniqueID& album, const scoped_refptr<Protobuf::IdList>& photos) override;
  void OnChangeAlbumError(const UniqueID& album) override;
  void OnPhotosMoved(const UniqueID& from, const UniqueID& to,
                     const scoped_refptr<Protobuf::IdList>& photos) override;
  void OnPhotoImportError(const FilePath& file, int32 code) override;
  void OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) override;
  void OnContactAdded(const scoped_refptr<Protobuf::User>& user) override;
  void OnGetPhotoOriginalError(const UniqueID& photo, int32 code) override;

  const std::vector<std::string>& events() const { return events_; }
  // The photo records of the import notices, in order.
  const std::vector<scoped_refptr<Protobuf::Photo> >& imported() const { return imported_; }
  // Events that begin with |prefix|.
  std::vector<std::string> Matching(const std::string& prefix) const;
  size_t Count(const std::string& prefix) const { return Matching(prefix).size(); }
  // Upload progress comes often; it is counted, not listed.
  size_t progress_count() const { return progress_count_; }
  void Clear() {
    events_.clear();
    imported_.clear();
    progress_count_ = 0;
  }

 private:
  void Add(const std::string& text) { events_.push_back(text); }
  std::vector<std::string> events_;
  std::vector<scoped_refptr<Protobuf::Photo> > imported_;
  size_t progress_count_ = 0;
};

// Faults the fake service injects into the replies of chosen operations,
// installed as the service's interceptor. Each rule matches requests whose
// method equals |method| (empty: any) and whose relative path begins with
// |path|, and spoils the next |count| of them (-1: all).
class FaultInjector {
 public:
  enum Kind {
    kStatus500,       // 500 with a short text, the handler never runs
    kSlow,            // the real reply after a pause
    kTruncated,       // the real reply with its body cut in half
    kBadPackage,      // the real reply with a spoiled package header length
    kWrongType,       // the real reply named as another message type
    kDropConnection,  // the head of the real reply, then nothing until the
                      // client gives up or the service stops
  };
  struct Rule {
    std::string method;
    std::string path;
    Kind kind;
    int count;
  };

  explicit FaultInjector(fake::FakeService* service);
  // Removes the interceptor; replies already being spoiled finish with the
  // rules they saw.
  ~FaultInjector();

  // A rule with |count| kEveryRequest spoils every match until Clear().
  static constexpr int kEveryRequest = -1;
  void Add(const std::string& method, const std::string& path, Kind kind, int count = 1);
  void Clear();
  // Requests spoiled so far.
  int injected() const;
  void set_slow_ms(int ms) { state_->slow_ms = ms; }

 private:
  // Shared with the interceptor, which may still run on a listener thread
  // after the injector is gone.
  struct State {
    fake::FakeService* service = nullptr;
    std::mutex mutex;
    std::vector<Rule> rules;
    int injected = 0;
    std::atomic<int> slow_ms{400};
  };
  static fake::FakeResponse Intercept(const std::shared_ptr<State>& state,
                                      const fake::FakeRequest& request,
                                      const fake::Handler& next);

  fake::FakeService* service_;
  std::shared_ptr<State> state_;
};

// The test fixture: a fresh exit-time registry, the UI loop as thread 0, an
// in-memory keyring, a temporary folder holding the stand-in executable's
// folder and the data folder, and the fake with its account services.
class E2ETest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes "data/ProviderConfig.json" for |server_path| (no scheme) with
  // the fake's CA bundle and transfer IV, and starts the data layer.
  void StartDataLayer();
  void StartDataLayerAt(const std::string& server_path);
  // Stops the data layer as the program's log-out does.
  void StopDataLayer();
  bool data_layer_running() const { return data_layer_running_; }

  void AddUser(const std::string& login, const std::string& password, int64 id,
               const std::string& nick);
  // Logs in and waits for the answer; returns the status and fills
  // |account| when given.
  int LogIn(const std::wstring& login, const std::wstring& type, const std::wstring& password,
            scoped_refptr<Protobuf::Account>* account = nullptr);

  // Runs the UI loop until |done| holds (checked after every task) or
  // |limit| passes; false on time-out. Tasks posted to thread 0 run here.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
  void RunPending();
  // Waits until tasks already posted to |thread| have run.
  static void Flush(BrindleThread::ID thread);

  MessageLoop* loop() { return loop_.get(); }

  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<BrindleThread> ui_thread_;
  Brindle::InMemoryPasswordKeyring keyring_;
  FilePath temp_dir_;
  FilePath exe_dir_;
  FilePath data_dir_;
  fake::FakeService service_;
  std::unique_ptr<fake::AccountService> account_service_;
  EventLog events_;
  bool data_layer_running_ = false;
};

}  // namespace e2e

#endif  // TESTS_E2E_E2E_TEST_UTIL_H_
