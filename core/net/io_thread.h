#ifndef CORE_NET_IO_THREAD_H_
#define CORE_NET_IO_THREAD_H_

#include "base/file_path.h"
#include "base/message_loop_proxy.h"
#include "base/ref_counted.h"

namespace Transfer {

class BrindleRequestContext;

// Loads and prepares libcurl on the calling thread (tests, benchmarks). The
// program leaves it to the network thread, which does it as its loop starts;
// a second call does nothing.
void InitializeNetwork();

// Stores the data folder (the cookie file "Cookies" lives there) and an
// optional PEM file of certificate authorities to trust instead of the
// system's, for the request context that the network thread builds when it
// starts. Shuts down a network layer that is still running first.
void InitializeRequestContext(const FilePath& data_folder,
                              const FilePath& ca_bundle_path = FilePath());

// Stops the network thread (which destroys the request context and commits
// the cookies) or, without one, discards the stored parameters. From its
// first step on, the network layer is closed: no thread starts again until
// the next InitializeRequestContext, so requests started meanwhile (from
// workers still running) are refused instead of starting a thread that
// would outlive the shut-down.
void ShutdownRequestContext();

// Creates and starts the network thread "IOThread" on first use; true when
// it runs. Safe from any thread; two first callers never make two threads.
// A start that failed is reported as failed on every later call. False
// without a thread while the network layer is closed (see above).
bool EnsureIOThread();

// The network thread's loop handle (starting the thread first); null when
// the thread can't be had.
scoped_refptr<base::MessageLoopProxy> GetIOThreadProxy();

// Allows cookies for requests whose URL lies outside their first-party
// site. Off at program load; the data layer turns it on at start.
void SetAcceptAllCookies(bool accept);
bool GetAcceptAllCookies();

// The network thread's request context (null elsewhere, and before start).
BrindleRequestContext* GetRequestContext();

}  // namespace Transfer

#endif  // CORE_NET_IO_THREAD_H_
