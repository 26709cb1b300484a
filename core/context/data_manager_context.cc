#include "core/context/data_manager_context.h"

#include "base/file_util.h"
#include "base/json_reader.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/string_number_conversions.h"
#include "base/utf_string_conversions.h"
#include "core/account/account_manager.h"
#include "core/account/config_operation.h"
#include "core/account/push_message_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_layer_parts.h"
#include "core/context/manager_registry.h"
#include "core/context/user_session.h"
#include "core/library/photo_provider.h"
#include "core/net/io_thread.h"
#include "core/net/network_retry.h"
#include "core/net/transfer_encryptor.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/instance_slot.h"
#include "core/sync/sync_manager.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"

#ifndef BRINDLE_SERVICE_HOST
#define BRINDLE_SERVICE_HOST "photo.brindle.cn"
#endif

namespace {

const int32 kDefaultDisplaySize = 1366;
const int32 kDefaultThumbnailMax = 200;
const int32 kDefaultThumbnailMin = 130;
const int32 kDefaultJpegQuality = 85;
// A copy's side beyond this is refused: PNG and RAW display copies are
// scaled up to the display size, and 4096 px keeps such a bitmap to 64 MB.
const int32 kMaxCopySide = 4096;

// |key|'s integer when it lies in [low, high]; anything else leaves |*out|
// (the default) as it is.
void GetIntInRange(const nlohmann::json& root, const char* key, int32 low, int32 high, int32* out) {
  int value = 0;
  if (!base::JSONGetInt(root, key, &value)) return;
  if (value < low || value > high) {
    LOG(WARNING) << "\"" << key << "\" is out of range (" << value << "); the default is used.";
    return;
  }
  *out = value;
}

// Launched only: WaitUntilStarted() before anything is posted to it.
BrindleThread* LaunchThread(BrindleThread::ID id) {
  BrindleThread* thread = new BrindleThread(id);
  base::Thread::Options options;
  options.message_loop_type = MessageLoop::TYPE_IO;
  if (!thread->Launch(options)) LOG(ERROR) << "A data-layer thread did not start.";
  return thread;
}

BrindleThread* StartThread(BrindleThread::ID id) {
  BrindleThread* thread = LaunchThread(id);
  thread->WaitUntilStarted();
  return thread;
}

}  // namespace

DataManagerContext::DataManagerContext(Brindle::DataLayerParts* owner)
    : m_owner(owner),
      m_workThread(nullptr),
      m_dbThread(nullptr),
      m_serverPath(DefaultServerPath()),
      m_displaySize(kDefaultDisplaySize),
      m_thumbnailMax(kDefaultThumbnailMax),
      m_thumbnailMin(kDefaultThumbnailMin),
      m_jpegQuality(kDefaultJpegQuality) {}

DataManagerContext::~DataManagerContext() { CHECK(!m_workThread); }

// static
DataManagerContext* DataManagerContext::GetInstance() {
  return InstanceSlot<DataManagerContext>::Get();
}

// static
std::string DataManagerContext::DefaultServerPath() {
  return std::string(BRINDLE_SERVICE_HOST) + "/brindle/";
}

// static
bool DataManagerContext::Initialize(const FilePath& data_folder) {
  DataManagerContext* context = GetInstance();
  if (!CHECKED(context)) return false;
  return context->Start(data_folder);
}

bool DataManagerContext::Start(const FilePath& data_folder) {
  if (!file_util::DirectoryExists(data_folder) && !file_util::CreateDirectory(data_folder))
    return false;
  {
    base::AutoLock lock(m_folderLock);
    m_dataFolder = data_folder;
  }

  // Threads of an earlier start that was never shut down are stopped first,
  // so they neither leak nor keep running beside the new ones.
  CHECK(!m_workThread);
  CHECK(!m_dbThread);
  StopThreads();
  // Side by side, not one after the other.
  m_workThread = LaunchThread(BrindleThread::WORKER);
  m_dbThread = LaunchThread(BrindleThread::DB);
  m_workThread->WaitUntilStarted();
  m_dbThread->WaitUntilStarted();

  LoadProviderConfig();
  Transfer::InitializeRequestContext(data_folder,
                                     m_caBundle.empty() ? FilePath() : FilePath(m_caBundle));
  Transfer::SetAcceptAllCookies(true);
  WSWrapper* factory = WSWrapper::GetInstance();
  factory->SetTransferIV(m_transferIV.empty() ? std::string(kDefaultTransferIV, kTransferIVSize)
                                              : m_transferIV);
  factory->SetBaseURL("http://" + m_serverPath, "https://" + m_serverPath);
  // Work that waits on the network learns of its return from a light probe
  // of the service, sent from the Worker.
  BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, []() {
    Brindle::ServiceAnswers::StartProbing(
        []() { return WSWrapper::GetInstance()->ProbeService(); });
  });
  // The managers of the user about to sign in.
  if (m_owner) m_owner->BeginSession();
  return true;
}

void DataManagerContext::StopThreads() {
  // The DB thread goes first: its queued work may still post to Worker.
  BrindleThread* db = m_dbThread;
  m_dbThread = nullptr;
  delete db;
  BrindleThread* worker = m_workThread;
  m_workThread = nullptr;
  delete worker;
}

void DataManagerContext::LoadProviderConfig() {
  FilePath exe_folder;
  FilePath config;  // empty when the program's folder is unknown: defaults
  if (PathService::Get(base::DIR_EXE, &exe_folder))
    config = exe_folder.Append("data").Append("ProviderConfig.json");
  LoadProviderConfigFrom(config);
}

void DataManagerContext::LoadProviderConfigFrom(const FilePath& path) {
  // Each start reads the file afresh: what it lacks takes the default.
  m_serverPath = DefaultServerPath();
  m_displaySize = kDefaultDisplaySize;
  m_thumbnailMax = kDefaultThumbnailMax;
  m_thumbnailMin = kDefaultThumbnailMin;
  m_jpegQuality = kDefaultJpegQuality;
  m_transferIV.clear();
  m_caBundle.clear();
  m_updatePublicKey.clear();

  std::string text;
  // A regular file only: a FIFO or a device under its name must not hold
  // up the start.
  if (!file_util::ReadRegularFileToString(path, &text)) return;
  nlohmann::json root;
  if (!base::JSONReader::Read(text, &root) || !root.is_object()) return;

  base::JSONGetString(root, "server_path", &m_serverPath);
  GetIntInRange(root, "dispaly_size", 1, kMaxCopySide, &m_displaySize);
  GetIntInRange(root, "thumbnail_max", 1, kMaxCopySide, &m_thumbnailMax);
  GetIntInRange(root, "thumbnail_min", 1, kMaxCopySide, &m_thumbnailMin);
  GetIntInRange(root, "jpeg_quality", 1, 100, &m_jpegQuality);

  std::string iv;
  if (base::JSONGetString(root, "transfer_iv", &iv)) {
    if (iv.size() == static_cast<size_t>(kTransferIVSize))
      m_transferIV = iv;
    else
      LOG(WARNING) << "\"transfer_iv\" is not 16 bytes long; the built-in one is used.";
  }
  std::string ca_bundle;
  if (base::JSONGetString(root, "ca_bundle", &ca_bundle) && !ca_bundle.empty()) {
    FilePath bundle(ca_bundle);
    // A relative path is taken relative to the configuration's folder.
    if (bundle.value()[0] != '/') bundle = path.DirName().Append(ca_bundle);
    m_caBundle = bundle.value();
  }
  base::JSONGetString(root, "update_public_key", &m_updatePublicKey);
}

// static
void DataManagerContext::OnLogin(const std::wstring& user_id) {
  DataManagerContext* context = GetInstance();
  if (!CHECKED(context)) return;
  FilePath user_folder;
  FilePath cache_folder;
  FilePath spare_folder;
  {
    base::AutoLock lock(context->m_folderLock);
    context->m_userId = WideToUTF8(user_id);
    context->m_curUserFolder = context->m_dataFolder.Append(context->m_userId);
    context->m_cacheFloder = context->m_curUserFolder.Append("data");
    user_folder = context->m_curUserFolder;
    cache_folder = context->m_cacheFloder;
    spare_folder = context->m_spareFolder;
  }
  // Failures show up later, when the databases and files are opened.
  file_util::CreateDirectory(cache_folder);

  if (!context->m_dbThread) context->m_dbThread = StartThread(BrindleThread::DB);

  Brindle::UserSession* session = context->m_owner ? context->m_owner->session() : nullptr;
  if (!CHECKED(session)) return;
  int64 cache_user = cache::CacheManager::kNoUser;
  if (!base::StringToInt64(WideToUTF8(user_id), &cache_user))
    cache_user = cache::CacheManager::kNoUser;
  session->OpenCache(user_folder, cache_folder, spare_folder, cache_user);
  Brindle::ManagerRegistry* registry = context->m_owner->registry();
  Brindle::PhotoImporter* importer = registry->GetPhotoImporter();
  // Uploads kept from the last run that the cache can store only later go
  // in this run too.
  registry->GetCacheManager()->SetRestoredUploadsSink(
      [importer](const std::vector<UniqueID>& photos) { importer->AddRestoredUploads(photos); });
  importer->LoadUploadList();
  registry->RequestDownloadList();
  // The user's changes that waited, or were out, when the last run ended.
  registry->GetPhotoProvider()->SendKeptChanges();
}

// static
void DataManagerContext::Shutdown() {
  DataManagerContext* context = GetInstance();
  if (!CHECKED(context && context->m_owner)) return;
  Brindle::ManagerRegistry* registry = context->m_owner->registry();

  Brindle::ServiceAnswers::StopProbing();
  if (PushMessageManager* push = registry->push_message_manager()) push->Stop();
  if (Brindle::PhotoImporter* importer = registry->photo_importer()) importer->Final();
  if (Brindle::PhotoExporter* exporter = registry->photo_exporter()) exporter->Final();
  if (Brindle::SyncManager* sync = registry->sync_manager()) sync->Final();
  if (cache::CacheManager* cache = registry->cache_manager()) cache->Final();
  if (Brindle::AccountManager* account = registry->account_manager()) account->Final();

  // Stopping DB runs what is queued there first (the cache's final pass).
  BrindleThread* db = context->m_dbThread;
  context->m_dbThread = nullptr;
  delete db;

  Transfer::ShutdownRequestContext();

  if (Brindle::PhotoImporter* importer = registry->photo_importer()) importer->ShutdownThread();
  if (Brindle::PhotoExporter* exporter = registry->photo_exporter()) exporter->ShutdownThread();

  BrindleThread* worker = context->m_workThread;
  context->m_workThread = nullptr;
  delete worker;

  // Face-photo requests still waiting get their (failed) answer now that no
  // download can finish.
  ContactOperation::FailPendingDownloads();

  registry->DestroyManagers(false);
}

// static
FilePath DataManagerContext::GetCurUserFolder() {
  DataManagerContext* context = GetInstance();
  if (!CHECKED(context)) return FilePath();
  base::AutoLock lock(context->m_folderLock);
  CHECK(!context->m_curUserFolder.empty());
  return context->m_curUserFolder;
}

// static
FilePath DataManagerContext::GetCacheFolder() {
  DataManagerContext* context = GetInstance();
  if (!CHECKED(context)) return FilePath();
  base::AutoLock lock(context->m_folderLock);
  CHECK(!context->m_cacheFloder.empty());
  return context->m_cacheFloder;
}

// static
FilePath DataManagerContext::GetSpareFolder() {
  DataManagerContext* context = GetInstance();
  if (!CHECKED(context)) return FilePath();
  base::AutoLock lock(context->m_folderLock);
  return context->m_spareFolder;
}

// static
void DataManagerContext::SetSpareFolder(const FilePath& folder) {
  DataManagerContext* context = GetInstance();
  if (!CHECKED(context)) return;
  base::AutoLock lock(context->m_folderLock);
  context->m_spareFolder = folder;
}

FilePath DataManagerContext::data_folder() const {
  base::AutoLock lock(m_folderLock);
  return m_dataFolder;
}

std::string DataManagerContext::user_id() const {
  base::AutoLock lock(m_folderLock);
  return m_userId;
}
