#ifndef CORE_NET_CURL_LIBRARY_H_
#define CORE_NET_CURL_LIBRARY_H_

#include <curl/curl.h>

namespace net {

// The calls of libcurl the network layer makes, loaded from "libcurl.so.4"
// at run time instead of linked: libcurl needs two dozen libraries of its
// own (Kerberos, LDAP, SSH, RTMP, GnuTLS, ...), and mapping and relocating
// them at the program's start took a sixth of the time to the first window.
// The network thread's pump loads them as its loop starts, beside the
// window's making, never on the thread that starts the network.
//
// Without libcurl (a broken install) the failure is logged once and
// stand-ins answer: every transfer fails to start, the pump's waits still
// wait, so requests fail as on a cut network instead of crashing.
struct CurlCalls {
  CURLcode (*global_init)(long flags);
  const char* (*easy_strerror)(CURLcode code);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  CURLcode (*easy_pause)(CURL* handle, int bitmask);
  void (*easy_cleanup)(CURL* handle);
  void (*easy_reset)(CURL* handle);
  curl_slist* (*slist_append)(curl_slist* list, const char* line);
  void (*slist_free_all)(curl_slist* list);
  CURLM* (*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_perform)(CURLM* multi, int* running);
  CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
  CURLMcode (*multi_timeout)(CURLM* multi, long* timeout_ms);
  CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd extra_fds[], unsigned int extra_nfds,
                          int timeout_ms, int* numfds);
  CURLMcode (*multi_wakeup)(CURLM* multi);
  const char* (*multi_strerror)(CURLMcode code);
  CURLMcode (*multi_cleanup)(CURLM* multi);
};

// libcurl's calls, loaded by the first caller (any thread; the others wait
// for it). Never null.
const CurlCalls& Curl();

// Whether libcurl was loaded (false: the stand-ins answer). Loads it first.
bool CurlLoaded();

}  // namespace net

#endif  // CORE_NET_CURL_LIBRARY_H_
