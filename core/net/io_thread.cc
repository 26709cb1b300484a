#include "core/net/io_thread.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/thread.h"
#include "core/net/brindle_request_context.h"
#include "core/net/curl_message_pump.h"

namespace Transfer {

void CancelAllRequestsOnIOThread();  // resource_loader_bridge.cc

namespace {

struct RequestContextParams {
  FilePath data_folder;
  FilePath ca_bundle_path;
  int cache_mode = BrindleRequestContext::kCacheModeDisabled;
};

// Guards the thread pointer, the stored parameters and the closed state.
// Never held while the network thread is stopped (its last tasks may call
// EnsureIOThread).
std::mutex g_lock;
std::unique_ptr<RequestContextParams> g_request_context_params;
class IOThread;
IOThread* g_io_thread = nullptr;
bool g_io_thread_started = false;
// Set when a shut-down begins and cleared by InitializeRequestContext: no
// network thread starts in between, so none outlives the shut-down (a worker
// that starts a request then sees the start refused).
bool g_closed = false;
// Written and cleared on the network thread only; atomic because the
// shut-down reads it on its own thread after the network thread is gone.
// (Init can't take g_lock: EnsureIOThread holds it while the thread starts.)
std::atomic<BrindleRequestContext*> g_request_context{nullptr};
std::atomic<bool> g_accept_all_cookies{false};

class IOThread : public base::Thread {
 public:
  // |params| may be null: the context is then built from an empty folder.
  explicit IOThread(std::unique_ptr<RequestContextParams> params)
      : base::Thread("IOThread"), params_(std::move(params)) {}
  ~IOThread() override { Stop(); }

 protected:
  void Init() override {
    std::unique_ptr<RequestContextParams> params = std::move(params_);
    BrindleRequestContext* context =
        params ? new BrindleRequestContext(params->data_folder, params->cache_mode,
                                           params->ca_bundle_path)
               : new BrindleRequestContext(FilePath(), BrindleRequestContext::kCacheModeDisabled);
    context->AddRef();
    g_request_context.store(context);
  }

  void CleanUp() override {
    CancelAllRequestsOnIOThread();
    BrindleRequestContext* context = g_request_context.exchange(nullptr);
    if (context) context->Release();
  }

 private:
  std::unique_ptr<RequestContextParams> params_;
};

}  // namespace

void InitializeNetwork() { net::InitializeCurl(); }

void InitializeRequestContext(const FilePath& data_folder, const FilePath& ca_bundle_path) {
  ShutdownRequestContext();
  std::lock_guard<std::mutex> lock(g_lock);
  CHECK(!g_request_context_params);
  CHECK(!g_request_context);
  CHECK(!g_io_thread);
  g_request_context_params = std::make_unique<RequestContextParams>();
  g_request_context_params->data_folder = data_folder;
  g_request_context_params->ca_bundle_path = ca_bundle_path;
  g_request_context_params->cache_mode = BrindleRequestContext::kCacheModeDisabled;
  g_closed = false;
}

void ShutdownRequestContext() {
  IOThread* thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_closed = true;
    thread = g_io_thread;
    if (!thread) {
      g_request_context_params.reset();
      return;
    }
  }
  // Runs what is due, drops undue delayed tasks, then CleanUp releases the
  // request context on the network thread.
  thread->Stop();
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_io_thread = nullptr;
    g_io_thread_started = false;
  }
  delete thread;
  CHECK(!g_request_context.load()) << "should have been nulled by thread dtor";
}

bool EnsureIOThread() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_io_thread) return g_io_thread_started;
  if (g_closed) return false;
  // The thread's initialisation consumes the stored parameters.
  IOThread* thread = new IOThread(std::move(g_request_context_params));
  g_io_thread = thread;
  base::Thread::Options options;
  options.message_loop_type = MessageLoop::TYPE_IO;
  options.pump_factory = [] { return scoped_refptr<base::MessagePump>(new net::CurlMessagePump); };
  g_io_thread_started = thread->StartWithOptions(options);
  if (!g_io_thread_started) LOG(ERROR) << "IOThread failed to start.";
  return g_io_thread_started;
}

scoped_refptr<base::MessageLoopProxy> GetIOThreadProxy() {
  if (!EnsureIOThread()) {
    LOG(ERROR) << "Failed to create IO thread.";
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_io_thread) return nullptr;
  return g_io_thread->message_loop_proxy();
}

void SetAcceptAllCookies(bool accept) { g_accept_all_cookies.store(accept); }

bool GetAcceptAllCookies() { return g_accept_all_cookies.load(); }

BrindleRequestContext* GetRequestContext() { return g_request_context.load(); }

}  // namespace Transfer
