// The self-updater: asks the service for a newer client, downloads the
// update package beside the program and runs the installer on it.
//
// Driven step by step from the UI thread by its UpdateServiceDelegate:
//
//   scoped_refptr<brindle_update::UpdateService> service =
//       new brindle_update::UpdateService(brindle::kVersion, delegate, source);
//   service->CheckNewVersionAfter(UpdateService::kCheckDelayMs);  // or CheckNewVersion()
//   // delegate->OnCheckNewVersion(true)    -> service->DownloadNewVersion();
//   // delegate->OnDownloadNewVersion(true) -> service->InstallNewVersion();
//   // delegate->OnInstallNewVersion(true)  -> tell the user
//   ...
//   service->ClearDelegate();  // before the delegate goes
//
// The check and the download run on the Worker thread; the installer is
// waited for on a thread of its own, so a stuck installer blocks no request.
// Results come back on the loop that started the step (thread 0 when it had
// none). A failed step ends the update without a status for the install
// step (installer not started, killed or exit code above 2).
//
// Nothing downloaded is trusted before it is verified: the package streams
// into a new temporary file beside the program (O_EXCL, O_NOFOLLOW, 0600),
// is hashed on the way and is renamed to "diff.7z" only when its signature
// (under "update_public_key" of data/ProviderConfig.json), product, newer
// version, size and digest check out; otherwise the file is deleted. Without
// a key nothing is downloaded. A write error or more than 512 MiB fails the
// download.

#ifndef BRINDLE_SHELL_UPDATE_SERVICE_H_
#define BRINDLE_SHELL_UPDATE_SERVICE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "brindle/shell/update_package.h"
#include "core/net/ws_client.h"

class DataManagerContext;
class WSWrapper;

// Hears the three steps' results on the UI thread.
class UpdateServiceDelegate {
 public:
  virtual void OnCheckNewVersion(bool ok) = 0;
  virtual void OnDownloadNewVersion(bool ok) = 0;
  virtual void OnInstallNewVersion(bool ok) = 0;

 protected:
  virtual ~UpdateServiceDelegate() {}
};

namespace brindle_update {

class DownloadDelegate;

// What the update service talks through: the request builder and the data
// layer's root, which holds the update key of data/ProviderConfig.json.
// Neither may be null; both outlive every service made over them (the
// program root hands the data layer's own to the controller).
struct UpdateSource {
  WSWrapper* requests = nullptr;
  DataManagerContext* context = nullptr;
};

class UpdateService : public base::RefCountedThreadSafe<UpdateService> {
 public:
  enum enumUpdateState { STATE_NONE = 0, STATE_CHECK = 1, STATE_DOWNLOAD = 2, STATE_INSTALL = 3 };

  // |delegate| is not owned; see ClearDelegate. The requests go through
  // |source|. The paths are taken from the program's folder:
  // "Installer/setup" and "diff.7z".
  UpdateService(const std::string& version, UpdateServiceDelegate* delegate,
                const UpdateSource& source);

  // How long after start-up the program checks for an update.
  static constexpr int64 kCheckDelayMs = 15000;

  // UI thread: CheckNewVersion after |delay_ms| (kCheckDelayMs in the
  // program), on thread 0; the pending check holds the service.
  void CheckNewVersionAfter(int64 delay_ms);
  // UI thread. Each starts its step on the Worker thread.
  void CheckNewVersion();
  void DownloadNewVersion();
  void InstallNewVersion();
  // Sends |ok| to the delegate's slot of the current step on the reply loop.
  void NotifyStatus(bool ok);
  // UI thread: no result reaches the delegate afterwards.
  void ClearDelegate();

  const FilePath& installer_path() const { return m_installerPath; }
  const FilePath& archive_path() const { return m_archivePath; }
  // Whether an installer is being waited for.
  bool installing() const { return m_installing; }
  // The largest package accepted (kMaxPackageSize unless changed; tests).
  void set_max_package_size(uint64_t size) { m_maxPackageSize = size; }

 private:
  friend class base::RefCountedThreadSafe<UpdateService>;
  friend class DownloadDelegate;
  ~UpdateService();

  // Worker thread.
  void DoCheck();
  void DoDownload();
  void DoInstall();
  void StartRequest(const scoped_refptr<DownloadDelegate>& delegate);
  // From the request delegate. OnData answers false when the download must
  // stop (write error, bad or oversized package).
  bool OnData(const char* data, int32 length);
  void OnRequestEnd(bool ok);
  void CloseArchiveFile(bool keep);
  // The installer's own thread.
  void RunInstaller();
  // Posts |work| to the Worker thread holding a reference; false when the
  // Worker takes no tasks.
  bool PostToWorker(void (UpdateService::*work)());

  const std::string m_version;
  const UpdateSource m_source;
  FilePath m_installerPath;
  FilePath m_archivePath;
  // The temporary file being downloaded into (Worker thread).
  int m_archiveFile;
  FilePath m_tempPath;
  std::unique_ptr<PackageVerifier> m_verifier;
  std::string m_replyBody;
  UpdateServiceDelegate* m_delegate;  // UI thread only
  CallerLoop m_replyLoop;
  scoped_refptr<DownloadDelegate> m_requestDelegate;
  std::atomic<int> m_state;
  uint64_t m_maxPackageSize;
  std::thread m_installerThread;
  std::atomic<bool> m_installing;

  DISALLOW_COPY_AND_ASSIGN(UpdateService);
};

// The reply delegate of one request: keeps the HTTP code and hands the
// body to the service. Holds the service while its request runs.
class DownloadDelegate final : public Transfer::WSResponseDelegate,
                               public base::RefCountedThreadSafe<DownloadDelegate> {
 public:
  DownloadDelegate(UpdateService* service, const scoped_refptr<Transfer::WSClient>& client);

  bool Start();

  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override;
  void OnReceivedData(const char* data, int32 length) override;
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override;

 private:
  friend class base::RefCountedThreadSafe<DownloadDelegate>;
  ~DownloadDelegate();
  // Ends the request once: the client is let go and the service told.
  void Finish(bool ok);

  scoped_refptr<UpdateService> m_service;
  scoped_refptr<Transfer::WSClient> m_client;
  int m_responseCode;
};

}  // namespace brindle_update

#endif  // BRINDLE_SHELL_UPDATE_SERVICE_H_
