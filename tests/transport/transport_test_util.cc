/*
 * Brings up the fake service and the network layer once for the whole test program and gives tests
 * a way to run code on the network thread. The environment registers itself during static
 * initialisation, so linking this code in is enough.
 */
#include "tests/transport/transport_test_util.h"

#include <cstdlib>

#include "base/file_util.h"
#include "base/logging.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/net/io_thread.h"

namespace transport_test {

namespace {
fake::FakeService* g_service = nullptr;
FilePath* g_data_folder = nullptr;
}  // namespace

void TransportEnvironment::SetUp() {
  // The fake lives on loopback: never through a proxy of the machine.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  Transfer::InitializeNetwork();
  g_service = new fake::FakeService;
  ASSERT_TRUE(g_service->Start());
  FilePath temp;
  ASSERT_TRUE(file_util::GetTempDir(&temp));
  g_data_folder = new FilePath;
  ASSERT_TRUE(file_util::CreateTemporaryDirInDir(temp, "transport_test", g_data_folder));
  Transfer::InitializeRequestContext(*g_data_folder, FilePath(g_service->ca_bundle_path()));
  Transfer::SetAcceptAllCookies(true);
}

void TransportEnvironment::TearDown() {
  // Requests still running are ended first, while the service they talk to exists.
  Transfer::ShutdownRequestContext();
  delete g_service;
  g_service = nullptr;
  if (g_data_folder) file_util::Delete(*g_data_folder, true);
  delete g_data_folder;
  g_data_folder = nullptr;
}

fake::FakeService* TransportEnvironment::service() { return g_service; }
const FilePath& TransportEnvironment::data_folder() { return *g_data_folder; }

// The caller blocks until the task is done, which is why tasks may capture locals by reference,
// and why a call from the network thread itself would wait for ever.
void RunOnIOThread(std::function<void()> task) {
  base::WaitableEvent done(true, false);
  scoped_refptr<base::MessageLoopProxy> io = Transfer::GetIOThreadProxy();
  ASSERT_TRUE(io.get());
  ASSERT_TRUE(io->PostTask(FROM_HERE, [&] {
    task();
    done.Signal();
  }));
  done.Wait();
}

void FlushIOThread() {
  RunOnIOThread([] {});
  RunOnIOThread([] {});
}

namespace {
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new TransportEnvironment);
}  // namespace

}  // namespace transport_test
