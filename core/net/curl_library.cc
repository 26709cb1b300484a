#include "core/net/curl_library.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/logging.h"

namespace net {

namespace {

const char kLibraryName[] = "libcurl.so.4";

// --- Stand-ins, for a program that cannot load libcurl -----------------------

// The one multi handle the stand-ins hand out: its waits sleep until woken
// or timed out, so the pump's loop neither spins nor stops.
struct StandInMulti {
  std::mutex lock;
  std::condition_variable woken;
  bool wake = false;
};

// Allocated once and never deleted, so a thread still waiting while the process exits does not
// find its mutex destroyed.
StandInMulti& TheStandInMulti() {
  static StandInMulti* multi = new StandInMulti;
  return *multi;
}

CURLcode StandInGlobalInit(long) { return CURLE_FAILED_INIT; }
const char* StandInEasyStrerror(CURLcode) { return "libcurl is not installed"; }
CURL* StandInEasyInit() { return nullptr; }
CURLcode StandInEasySetopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode StandInEasyGetinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
CURLcode StandInEasyPause(CURL*, int) { return CURLE_FAILED_INIT; }
void StandInEasyCleanup(CURL*) {}
void StandInEasyReset(CURL*) {}
// Hands back the list it was given, so a list that starts as null stays null and there is nothing
// to free.
curl_slist* StandInSlistAppend(curl_slist* list, const char*) { return list; }
void StandInSlistFreeAll(curl_slist*) {}
CURLM* StandInMultiInit() { return reinterpret_cast<CURLM*>(&TheStandInMulti()); }
// Refuses at once, because StandInMultiInfoRead would never report the transfer as finished.
CURLMcode StandInMultiAddHandle(CURLM*, CURL*) { return CURLM_BAD_EASY_HANDLE; }
CURLMcode StandInMultiRemoveHandle(CURLM*, CURL*) { return CURLM_OK; }
CURLMcode StandInMultiPerform(CURLM*, int* running) {
  if (running) *running = 0;
  return CURLM_OK;
}
CURLMsg* StandInMultiInfoRead(CURLM*, int* left) {
  if (left) *left = 0;
  return nullptr;
}
CURLMcode StandInMultiTimeout(CURLM*, long* timeout_ms) {
  // In libcurl's terms -1 means that no timeout is set, which leaves the length of the wait to the
  // caller.
  if (timeout_ms) *timeout_ms = -1;
  return CURLM_OK;
}
CURLMcode StandInMultiPoll(CURLM*, curl_waitfd*, unsigned int, int timeout_ms, int* numfds) {
  if (numfds) *numfds = 0;
  StandInMulti& multi = TheStandInMulti();
  std::unique_lock<std::mutex> lock(multi.lock);
  // The flag is tested before sleeping, so a wakeup sent before the poll ends it immediately, and
  // a spurious wake goes back to waiting.
  multi.woken.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                       [&multi] { return multi.wake; });
  // Cleared under the lock, so a wakeup is used up by one poll. Several wakeups sent before a poll
  // count as one.
  multi.wake = false;
  return CURLM_OK;
}
CURLMcode StandInMultiWakeup(CURLM*) {
  StandInMulti& multi = TheStandInMulti();
  {
    // Setting the flag under the lock keeps it from falling between the poll's test and its sleep,
    // where the notification would be lost.
    std::lock_guard<std::mutex> lock(multi.lock);
    multi.wake = true;
  }
  multi.woken.notify_all();
  return CURLM_OK;
}
const char* StandInMultiStrerror(CURLMcode) { return "libcurl is not installed"; }
CURLMcode StandInMultiCleanup(CURLM*) { return CURLM_OK; }

const CurlCalls kStandIns = {
    StandInGlobalInit,        StandInEasyStrerror, StandInEasyInit,      StandInEasySetopt,
    StandInEasyGetinfo,       StandInEasyPause,    StandInEasyCleanup,   StandInEasyReset,
    StandInSlistAppend,       StandInSlistFreeAll, StandInMultiInit,     StandInMultiAddHandle,
    StandInMultiRemoveHandle, StandInMultiPerform, StandInMultiInfoRead, StandInMultiTimeout,
    StandInMultiPoll,         StandInMultiWakeup,  StandInMultiStrerror, StandInMultiCleanup,
};

// --- The library ---------------------------------------------------------------

template <typename Fn>
bool Find(void* handle, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!*fn) LOG(ERROR) << kLibraryName << " lacks " << name;
  return *fn != nullptr;
}

struct Loaded {
  CurlCalls calls = kStandIns;
  bool loaded = false;
};

Loaded Load() {
  Loaded result;
  // Never closed: libcurl keeps its global state for the process's life.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Read once into a variable, because dlerror clears its message when called and may return
    // null.
    const char* error = dlerror();
    LOG(ERROR) << kLibraryName << " cannot be loaded (" << (error ? error : "no reason given")
               << "): the program cannot reach the service";
    return result;
  }
  // Filled separately and copied into the result only when complete. The && chain stops at the
  // first missing function, leaving later members unset, so a partial table must not get out.
  CurlCalls calls;
  const bool found = Find(handle, "curl_global_init", &calls.global_init) &&
                     Find(handle, "curl_easy_strerror", &calls.easy_strerror) &&
                     Find(handle, "curl_easy_init", &calls.easy_init) &&
                     Find(handle, "curl_easy_setopt", &calls.easy_setopt) &&
                     Find(handle, "curl_easy_getinfo", &calls.easy_getinfo) &&
                     Find(handle, "curl_easy_pause", &calls.easy_pause) &&
                     Find(handle, "curl_easy_cleanup", &calls.easy_cleanup) &&
                     Find(handle, "curl_easy_reset", &calls.easy_reset) &&
                     Find(handle, "curl_slist_append", &calls.slist_append) &&
                     Find(handle, "curl_slist_free_all", &calls.slist_free_all) &&
                     Find(handle, "curl_multi_init", &calls.multi_init) &&
                     Find(handle, "curl_multi_add_handle", &calls.multi_add_handle) &&
                     Find(handle, "curl_multi_remove_handle", &calls.multi_remove_handle) &&
                     Find(handle, "curl_multi_perform", &calls.multi_perform) &&
                     Find(handle, "curl_multi_info_read", &calls.multi_info_read) &&
                     Find(handle, "curl_multi_timeout", &calls.multi_timeout) &&
                     Find(handle, "curl_multi_poll", &calls.multi_poll) &&
                     Find(handle, "curl_multi_wakeup", &calls.multi_wakeup) &&
                     Find(handle, "curl_multi_strerror", &calls.multi_strerror) &&
                     Find(handle, "curl_multi_cleanup", &calls.multi_cleanup);
  if (!found) {
    LOG(ERROR) << kLibraryName << " is too old: the program cannot reach the service";
    return result;
  }
  result.calls = calls;
  result.loaded = true;
  return result;
}

// The static is initialized once even when several threads arrive together. A failed load is
// remembered too: installing the library later has no effect until the program restarts.
const Loaded& TheLibrary() {
  static const Loaded library = Load();
  return library;
}

}  // namespace

const CurlCalls& Curl() { return TheLibrary().calls; }

// Curl() gives a full table in both cases; this tells which one it is.
bool CurlLoaded() { return TheLibrary().loaded; }

}  // namespace net
