/*
 * Carries out the check, download and install steps of a self-update, each when the caller starts
 * it. m_state names the current step and decides how OnData, OnRequestEnd and NotifyStatus treat
 * what comes in. A request's events pass through DownloadDelegate to the service, and NotifyStatus
 * posts the outcome back to the caller's loop. The reply body of the check is the address the
 * download uses, so a check has to come first. Posted tasks, the running request and the
 * installer's thread each hold a reference to the service.
 */
#include "brindle/shell/update_service.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/rand.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/logging.h"
#include "base/path_service.h"
#include "core/context/data_manager_context.h"
#include "core/net/resource_response_info.h"
#include "core/net/url_request_status.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/brindle_thread.h"

extern char** environ;

namespace brindle_update {

namespace {

// The check's reply is one address; anything longer is not one.
const size_t kMaxReplyBody = 8192;

// Opens a new file beside |archive| for the download; -1 when none can be
// made. Never opens an existing file or follows a link.
int OpenTemporaryFile(const FilePath& archive, FilePath* temp_path) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char random[8];
    if (RAND_bytes(random, sizeof(random)) != 1) return -1;
    static const char kDigits[] = "0123456789abcdef";
    std::string suffix = ".download-";
    for (unsigned char byte : random) {
      suffix.push_back(kDigits[byte >> 4]);
      suffix.push_back(kDigits[byte & 15]);
    }
    // The suffix goes on the archive's full path, so the file lies in the same folder and
    // OnRequestEnd can rename it into place without a copy.
    FilePath path(archive.value() + suffix);
    int fd = open(path.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *temp_path = path;
      return fd;
    }
    // Only a name already taken is worth another random suffix; other errors end the attempts.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// write may take only part of the data, so the rest is offered again. A result of 0 counts as
// failure, or the loop might never end.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

UpdateService::UpdateService(const std::string& version, UpdateServiceDelegate* delegate,
                             const UpdateSource& source)
    : m_version(version),
      m_source(source),
      m_archiveFile(-1),
      m_delegate(delegate),
      m_state(STATE_NONE),
      m_maxPackageSize(kMaxPackageSize),
      m_installing(false) {
  FilePath exe_folder;
  PathService::Get(base::DIR_EXE, &exe_folder);
  m_installerPath = exe_folder.Append("Installer").Append("setup");
  m_archivePath = exe_folder.Append("diff.7z");
}

UpdateService::~UpdateService() {
  if (m_installerThread.joinable()) {
    // The last reference may go on the installer's thread itself.
    if (m_installerThread.get_id() == std::this_thread::get_id())
      m_installerThread.detach();
    else
      m_installerThread.join();
  }
  // An unfinished download still has its temporary file open; this closes and deletes it.
  CloseArchiveFile(false);
  // A request delegate is let go on the Worker thread, where its client
  // answers (here when the Worker is gone).
  if (m_requestDelegate) {
    scoped_refptr<DownloadDelegate> delegate;
    delegate.swap(m_requestDelegate);
    BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, base::OnceClosure([delegate]() {}));
  }
}

void UpdateService::CheckNewVersionAfter(int64 delay_ms) {
  scoped_refptr<UpdateService> self(this);
  BrindleThread::PostDelayedTask(BrindleThread::UI, FROM_HERE,
                                 base::OnceClosure([self]() { self->CheckNewVersion(); }),
                                 delay_ms);
}

void UpdateService::CheckNewVersion() {
  // Set before the post, because the Worker thread reads the state as soon as the step runs. If
  // the post fails, the caller still gets its answer through NotifyStatus(false).
  m_state = STATE_CHECK;
  m_replyLoop = CallerLoop::Current();
  if (!PostToWorker(&UpdateService::DoCheck)) NotifyStatus(false);
}

void UpdateService::DownloadNewVersion() {
  m_state = STATE_DOWNLOAD;
  m_replyLoop = CallerLoop::Current();
  if (!PostToWorker(&UpdateService::DoDownload)) NotifyStatus(false);
}

// Leaves m_replyLoop as the step before set it, so the result goes to that loop.
void UpdateService::InstallNewVersion() {
  m_state = STATE_INSTALL;
  PostToWorker(&UpdateService::DoInstall);
}

void UpdateService::ClearDelegate() { m_delegate = nullptr; }

bool UpdateService::PostToWorker(void (UpdateService::*work)()) {
  scoped_refptr<UpdateService> self(this);
  return BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                                 base::OnceClosure([self, work]() { (self.get()->*work)(); }));
}

void UpdateService::NotifyStatus(bool ok) {
  // The step is copied now, since m_state may have moved on when the closure runs. The delegate is
  // looked up only inside the closure, so a ClearDelegate made before then is respected.
  int state = m_state;
  scoped_refptr<UpdateService> self(this);
  base::OnceClosure notify([self, state, ok]() {
    UpdateServiceDelegate* delegate = self->m_delegate;
    if (!delegate) return;
    if (state == STATE_CHECK)
      delegate->OnCheckNewVersion(ok);
    else if (state == STATE_DOWNLOAD)
      delegate->OnDownloadNewVersion(ok);
    else if (state == STATE_INSTALL)
      delegate->OnInstallNewVersion(ok);
  });
  if (m_replyLoop.valid())
    m_replyLoop.Post(FROM_HERE, std::move(notify));
  else
    BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, std::move(notify));
}

void UpdateService::StartRequest(const scoped_refptr<DownloadDelegate>& delegate) {
  m_requestDelegate = delegate;
  // A failed Start has already dropped the delegate's hold on the service, so its Finish will not
  // report and the end is reported here, once.
  if (!delegate->Start()) OnRequestEnd(false);
}

void UpdateService::DoCheck() {
  m_replyBody.clear();
  StartRequest(new DownloadDelegate(this, m_source.requests->CheckUpdate(m_version)));
}

void UpdateService::DoDownload() {
  // Removes the temporary file of an earlier download that never ended, before m_tempPath is
  // overwritten.
  CloseArchiveFile(false);
  std::string key;
  if (!DecodePublicKey(m_source.context->update_public_key(), &key)) {
    // Nothing is fetched that could not be checked.
    LOG(WARNING) << "no update key: the update is not downloaded";
    OnRequestEnd(false);
    return;
  }
  m_archiveFile = OpenTemporaryFile(m_archivePath, &m_tempPath);
  if (m_archiveFile < 0) {
    OnRequestEnd(false);
    return;
  }
  m_verifier.reset(new PackageVerifier(key, m_version, m_maxPackageSize));
  // m_replyBody still holds the check's reply: OnData adds to it only in STATE_CHECK.
  scoped_refptr<Transfer::WSClient> client = m_source.requests->DownloadUrl(m_replyBody);
  // The reply may carry no more than the largest package accepted.
  client->SetMaxReplyBytes(
      static_cast<int64>(std::min<uint64_t>(m_maxPackageSize, static_cast<uint64_t>(INT64_MAX))));
  StartRequest(new DownloadDelegate(this, client));
}

bool UpdateService::OnData(const char* data, int32 length) {
  if (length <= 0) return true;
  size_t size = static_cast<size_t>(length);
  if (m_state == STATE_CHECK) {
    // With 8000 bytes held, a chunk of 192 still fits and one of 193 ends the check.
    if (m_replyBody.size() + size > kMaxReplyBody) return false;
    m_replyBody.append(data, size);
    return true;
  }
  if (m_state != STATE_DOWNLOAD || m_archiveFile < 0) return false;
  // Checked before it is written: an oversized or malformed package stops
  // at once.
  if (!m_verifier->Update(data, size)) return false;
  return WriteAll(m_archiveFile, data, size);
}

void UpdateService::CloseArchiveFile(bool keep) {
  if (m_archiveFile < 0) return;
  close(m_archiveFile);
  m_archiveFile = -1;
  if (!keep) unlink(m_tempPath.value().c_str());
}

void UpdateService::OnRequestEnd(bool ok) {
  int state = m_state;
  if (state == STATE_CHECK) {
    ok = ok && !m_replyBody.empty();
  } else if (state == STATE_DOWNLOAD) {
    // Flushed to disk before the rename below, so that "diff.7z" does not come to name data that
    // was never written out.
    bool written = m_archiveFile >= 0 && fsync(m_archiveFile) == 0;
    std::string error;
    // Finish runs only after a complete transfer and a good flush, so |error| stays empty, and
    // nothing is logged, when the network or the disk was at fault.
    ok = ok && written && m_verifier && m_verifier->Finish(&error);
    if (!ok && !error.empty()) LOG(WARNING) << "update package refused: " << error;
    CloseArchiveFile(ok);
    // rename replaces an existing "diff.7z" (a link included) without
    // following it.
    if (ok && rename(m_tempPath.value().c_str(), m_archivePath.value().c_str()) != 0) {
      unlink(m_tempPath.value().c_str());
      ok = false;
    }
    m_verifier.reset();
  }
  NotifyStatus(ok);
}

void UpdateService::DoInstall() {
  // The finished request's delegate goes here, on the Worker thread.
  m_requestDelegate = nullptr;
  // exchange sets the flag and tells its old value in one step, so a second request during a
  // running install is dropped.
  if (m_installing.exchange(true)) return;
  // The earlier installer thread has cleared m_installing and is about to end, but must still be
  // joined: assigning to a joinable std::thread terminates the program.
  if (m_installerThread.joinable()) m_installerThread.join();
  scoped_refptr<UpdateService> self(this);
  m_installerThread = std::thread([self]() { self->RunInstaller(); });
}

void UpdateService::RunInstaller() {
  std::string installer = m_installerPath.value();
  std::string archive_switch = "--install-archive=" + m_archivePath.value();
  // Built before fork: in the child of a multi-threaded process only async-signal-safe calls are
  // allowed until execve, which rules out allocating memory there.
  std::vector<char*> argv = {installer.data(), const_cast<char*>("--quiet"), archive_switch.data(),
                             nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    // No shell and no inherited descriptors beyond the standard three.
    syscall(SYS_close_range, 3U, ~0U, 0U);
    // The signal mask survives execve, so signals blocked on this thread would stay blocked in the
    // installer.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), environ);
    // Reached only if execve failed. _exit skips the exit handlers and stream flushing copied from
    // the parent.
    _exit(127);
  }
  int status = 0;
  bool waited = false;
  if (pid > 0) {
    pid_t done;
    while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    waited = done == pid;
  }
  // Exit codes 0 to 2 are reported as true; a higher code, a signal or a failed fork sends the
  // delegate nothing.
  if (waited && WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    LOG(INFO) << "update install " << code;
    // 127: the installer could not be started.
    if (code <= 2) NotifyStatus(true);
  } else if (waited) {
    LOG(WARNING) << "update installer ended by signal " << WTERMSIG(status);
  }
  // Cleared last, after the status is posted; until then DoInstall starts no other installer.
  m_installing = false;
}

DownloadDelegate::DownloadDelegate(UpdateService* service,
                                   const scoped_refptr<Transfer::WSClient>& client)
    : m_service(service), m_client(client), m_responseCode(0) {}

DownloadDelegate::~DownloadDelegate() {
  // Detached first, so that Cancel cannot call back into an object being destroyed.
  if (m_client) {
    m_client->DetachDelegate();
    m_client->Cancel();
  }
}

bool DownloadDelegate::Start() {
  if (m_client && m_client->Start(this)) return true;
  m_service = nullptr;
  return false;
}

void DownloadDelegate::OnReceivedResponse(const Transfer::ResourceResponseInfo& info) {
  m_responseCode = info.response_code();
}

void DownloadDelegate::OnReceivedData(const char* data, int32 length) {
  if (m_service && !m_service->OnData(data, length)) Finish(false);
}

void DownloadDelegate::OnCompletedRequest(const net::URLRequestStatus& status,
                                          const std::string& security_info,
                                          const base::Time& completion_time) {
  // A transfer can succeed and still carry an error page, so the HTTP code must be 200 as well.
  // Without a response it is still 0, which fails.
  Finish(status.is_success() && m_responseCode == 200);
}

void DownloadDelegate::Finish(bool ok) {
  // Taking the reference out of m_service makes any later call return at once and breaks the cycle
  // in which service and delegate hold each other. The local copy keeps the service alive until
  // OnRequestEnd returns.
  scoped_refptr<UpdateService> service;
  service.swap(m_service);
  if (!service) return;
  if (!ok && m_client) {
    // Stop a transfer that is no longer wanted; no later event comes here.
    m_client->DetachDelegate();
    m_client->Cancel();
  }
  service->OnRequestEnd(ok);
}

}  // namespace brindle_update
