#include "tests/e2e/e2e_test_util.h"

#include "base/string_number_conversions.h"
#include "core/ConfigOperation.h"
#include "core/proto/Protobuf.pb.h"

namespace e2e {

namespace {

std::string Num(int64 value) { return base::Int64ToString(value); }

std::string IdOfBytes(const std::string& bytes) {
  return UniqueID::FromBytes(bytes).ToHexString();
}

std::string IdListText(const scoped_refptr<Protobuf::IdList>& list) {
  if (!list) return "(null)";
  std::string text;
  for (int i = 0; i < list->id_size(); ++i) {
    if (i) text += ",";
    text += IdOfBytes(list->id(i));
  }
  return text;
}

}  // namespace

std::string EventLog::Id(const scoped_refptr<Protobuf::Collection>& album) {
  if (!album) return "(null)";
  return IdOfBytes(album->id());
}

void EventLog::OnAlbumImported(const scoped_refptr<Protobuf::Collection>& album) {
  Add("AlbumImported " + Id(album));
}
void EventLog::OnPhotoImported(const UniqueID& album, const scoped_refptr<Protobuf::Photo>& photo) {
  Add("PhotoImported " + Id(album) + " " + (photo ? IdOfBytes(photo->id()) : "(null)"));
  if (photo) imported_.push_back(photo);
}
void EventLog::OnAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) {
  Add("AlbumAdded " + Id(album));
}
void EventLog::OnAlbumDeleted(const UniqueID& album) { Add("AlbumDeleted " + Id(album)); }
void EventLog::OnAlbumChanged(const UniqueID& album,
                              const scoped_refptr<Protobuf::Collection>& data) {
  Add("AlbumChanged " + Id(album) + " " + (data ? data->name() : "(null)"));
}
void EventLog::OnAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo) {
  Add("AlbumPhotosAdded " + Id(album) + " " + Id(photo));
}
void EventLog::OnAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo) {
  Add("AlbumPhotosRemoved " + Id(album) + " " + Id(photo));
}
void EventLog::OnPhotoChanged(const scoped_refptr<Protobuf::Photo>& photo) {
  Add("PhotoChanged " + (photo ? IdOfBytes(photo->id()) : std::string("(null)")));
}
void EventLog::OnUploadStatus(const UniqueID& photo, int32 status) {
  Add("UploadStatus " + Id(photo) + " " + Num(status));
}
void EventLog::OnUploadProgress(const UniqueID&, uint64, uint64) { ++progress_count_; }
void EventLog::OnImportCompleted(const scoped_refptr<Brindle::ImportReport>& report) {
  Add("ImportCompleted " + (report ? Num(report->m_importedCount) + " " +
                                          Num(report->m_failedCount)
                                    : std::string("(null)")));
}
void EventLog::OnSyncStarted() { Add("SyncStarted"); }
void EventLog::OnSyncCompleted() { Add("SyncCompleted"); }
void EventLog::OnSyncError() { Add("SyncError"); }
void EventLog::OnAlbumSharedCount(const UniqueID& album, int32 count) {
  Add("AlbumSharedCount " + Id(album) + " " + Num(count));
}
void EventLog::OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) {
  Add("ExportStatus " + Id(task) + " " + Id(photo) + " " + Num(status));
}
void EventLog::OnDownloadProgress(const UniqueID&, uint64, uint64) { ++progress_count_; }
void EventLog::OnContactList(const scoped_refptr<Protobuf::ContactList>& contacts) {
  Add("ContactList " + (contacts ? Num(contacts->contacts_size()) : std::string("(null)")));
}
void EventLog::OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& share_to) {
  Add("SharedAlbumShareToList " + (share_to ? IdOfBytes(share_to->id()) + " " +
                                                  Num(share_to->share_to_size())
                                            : std::string("(null)")));
}
void EventLog::OnCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album) {
  Add("CreateAlbumError " + Id(album));
}
void EventLog::OnDeleteAlbumError(const UniqueID& album) { Add("DeleteAlbumError " + Id(album)); }
void EventLog::OnDeletePhotosError(const UniqueID& album,
                                   const scoped_refptr<Protobuf::IdList>& photos) {
  Add("DeletePhotosError " + Id(album) + " " + IdListText(photos));
}
void EventLog::OnChangeAlbumError(const UniqueID& album) { Add("ChangeAlbumError " + Id(album)); }
void EventLog::OnPhotosMoved(const UniqueID& from, const UniqueID& to,
                             const scoped_refptr<Protobuf::IdList>& photos) {
  Add("PhotosMoved " + Id(from) + " " + Id(to) + " " + IdListText(photos));
}
void EventLog::OnPhotoImportError(const FilePath& file, int32 code) {
  Add("PhotoImportError " + file.BaseName().value() + " " + Num(code));
}
void EventLog::OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) {
  Add("PhotoUploadError " + Id(photo) + " " + file.BaseName().value() + " " + Num(code));
}
void EventLog::OnContactAdded(const scoped_refptr<Protobuf::User>& user) {
  Add("ContactAdded " + (user ? Num(user->id()) : std::string("(null)")));
}
void EventLog::OnGetPhotoOriginalError(const UniqueID& photo, int32 code) {
  Add("GetPhotoOriginalError " + Id(photo) + " " + Num(code));
}

std::vector<std::string> EventLog::Matching(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& event : events_) {
    if (event.compare(0, prefix.size(), prefix) == 0) found.push_back(event);
  }
  return found;
}

FaultInjector::FaultInjector(fake::FakeService* service)
    : service_(service), state_(std::make_shared<State>()) {
  state_->service = service;
  std::shared_ptr<State> state = state_;
  service_->SetInterceptor([state](const fake::FakeRequest& request, const fake::Handler& next) {
    return Intercept(state, request, next);
  });
}

FaultInjector::~FaultInjector() { service_->SetInterceptor(fake::Interceptor()); }

void FaultInjector::Add(const std::string& method, const std::string& path, Kind kind,
                        int count) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->rules.push_back(Rule{method, path, kind, count});
}

void FaultInjector::Clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->rules.clear();
}

int FaultInjector::injected() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->injected;
}

// static
fake::FakeResponse FaultInjector::Intercept(const std::shared_ptr<State>& state,
                                            const fake::FakeRequest& request,
                                            const fake::Handler& next) {
  bool found = false;
  Kind kind = kStatus500;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    for (Rule& rule : state->rules) {
      if (rule.count == 0) continue;
      if (!rule.method.empty() && rule.method != request.method) continue;
      if (request.path.compare(0, rule.path.size(), rule.path) != 0) continue;
      if (rule.count > 0) --rule.count;
      kind = rule.kind;
      found = true;
      ++state->injected;
      break;
    }
  }
  if (!found) return next(request);
  if (kind == kStatus500) return fake::FakeResponse::Text(500, "injected fault");
  if (kind == kSlow)
    state->service->SleepUnlessStopped(std::chrono::milliseconds(state->slow_ms.load()));
  fake::FakeResponse response = next(request);
  switch (kind) {
    case kTruncated:
      if (response.stream_fill) {
        response.stream_size /= 2;
      } else {
        response.body.resize(response.body.size() / 2);
      }
      break;
    case kBadPackage:
      for (auto& header : response.headers) {
        if (header.first == "Package-header-length") header.second = "999999";
      }
      break;
    case kWrongType:
      for (auto& header : response.headers) {
        if (header.first == "protobuf-type") header.second = "Protobuf.SpaceHistory";
      }
      break;
    case kDropConnection:
      response.hang = true;
      response.hang_after = 0;
      break;
    default:
      break;
  }
  return response;
}

void E2ETest::SetUp() {
  exit_manager_.reset(new base::AtExitManager);
  loop_.reset(new MessageLoop(MessageLoop::TYPE_UI));
  ui_thread_.reset(new BrindleThread(BrindleThread::UI, loop_.get()));
  ASSERT_TRUE(file_util::CreateNewTempDirectory("e2e_test", &temp_dir_));
  exe_dir_ = temp_dir_.Append("exe");
  data_dir_ = temp_dir_.Append("数据 folder");
  ASSERT_TRUE(file_util::CreateDirectory(exe_dir_.Append("data")));
  ASSERT_TRUE(PathService::Override(base::DIR_EXE, exe_dir_));
  Brindle::PasswordKeyring::SetForTesting(&keyring_);
  account_service_ = std::make_unique<fake::AccountService>(&service_);
  // Push polls are held briefly so that a log-out never waits long.
  account_service_->set_push_hold(std::chrono::milliseconds(300));
}

void E2ETest::TearDown() {
  if (data_layer_running_) StopDataLayer();
  RunPending();
  service_.Stop();
  account_service_.reset();
  Brindle::PasswordKeyring::SetForTesting(nullptr);
  PathService::RemoveOverride(base::DIR_EXE);
  ui_thread_.reset();
  loop_.reset();
  exit_manager_.reset();
  file_util::Delete(temp_dir_, true);
}

void E2ETest::StartDataLayer() { StartDataLayerAt(service_.server_path()); }

void E2ETest::StartDataLayerAt(const std::string& server_path) {
  std::string config = "{\"server_path\": \"" + server_path + "\", \"ca_bundle\": \"" +
                       service_.ca_bundle_path() + "\", \"transfer_iv\": \"" +
                       service_.transfer_iv() + "\"}";
  ASSERT_EQ(static_cast<int>(config.size()),
            file_util::WriteFile(exe_dir_.Append("data").Append("ProviderConfig.json"),
                                 config.data(), static_cast<int>(config.size())));
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  Brindle::EventNotification::GetInstance()->AddObserver(
      static_cast<Brindle::DataEventObserver*>(&events_));
  Brindle::EventNotification::GetInstance()->AddObserver(
      static_cast<Brindle::OperationResultObserver*>(&events_));
  data_layer_running_ = true;
}

void E2ETest::StopDataLayer() {
  Brindle::EventNotification::GetInstance()->RemoveObserver(
      static_cast<Brindle::DataEventObserver*>(&events_));
  Brindle::EventNotification::GetInstance()->RemoveObserver(
      static_cast<Brindle::OperationResultObserver*>(&events_));
  PushMessageManager::Stop();
  DataManagerContext::Shutdown();
  ContactOperation::FailPendingDownloads();
  data_layer_running_ = false;
  RunPending();
}

void E2ETest::AddUser(const std::string& login, const std::string& password, int64 id,
                      const std::string& nick) {
  fake::FakeAccount account;
  account.login_id = login;
  account.password = password;
  account.user_id = id;
  account.nick_name = nick;
  service_.AddAccount(account);
}

int E2ETest::LogIn(const std::wstring& login, const std::wstring& type,
                   const std::wstring& password, scoped_refptr<Protobuf::Account>* account) {
  typedef Recorder<Brindle::AccountManager::LoginStatus, scoped_refptr<Protobuf::Account> >
      LoginRecorder;
  LoginRecorder::Log log;
  Brindle::AccountManager::GetInstance()->Login(kClientVersion, login, type, password, false,
                                                new LoginRecorder(&log));
  EXPECT_TRUE(RunUntil([&log]() { return !log.runs.empty(); }));
  if (log.runs.empty()) return -1;
  EXPECT_EQ(1u, log.runs.size());
  EXPECT_TRUE(log.deleted);
  // The account row is saved from the Worker through DB; let both settle.
  Flush(BrindleThread::WORKER);
  Flush(BrindleThread::DB);
  if (account) *account = std::get<1>(log.runs[0]);
  return std::get<0>(log.runs[0]);
}

bool E2ETest::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    loop_->PostDelayedTask(FROM_HERE, base::NewClosureTask([this]() { loop_->QuitNow(); }), 2);
    loop_->Run();
  }
  return true;
}

void E2ETest::RunPending() { loop_->RunAllPending(); }

void E2ETest::Flush(BrindleThread::ID thread) {
  base::WaitableEvent done(true, false);
  if (BrindleThread::PostTask(thread, FROM_HERE,
                              base::NewClosureTask([&done]() { done.Signal(); })))
    done.Wait();
}

}  // namespace e2e
