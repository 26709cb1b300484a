#ifndef TESTS_TRANSPORT_TRANSPORT_TEST_UTIL_H_
#define TESTS_TRANSPORT_TRANSPORT_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "core/net/resource_loader_bridge.h"
#include "tests/fake_service/fake_service.h"

namespace transport_test {

// One fake service and one network layer for the whole test program: the
// request context trusts the fake's CA and keeps its cookies in a temporary
// folder.
class TransportEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  static fake::FakeService* service();
  static const FilePath& data_folder();
};

// Runs |task| on the network thread and waits until it has run.
void RunOnIOThread(std::function<void()> task);

// Waits until the network thread has run everything queued before now
// (twice, so that what those tasks queued has run too).
void FlushIOThread();

// A peer for a test that listens only to the body and the end: every other
// report is taken and let be (a redirect is not followed, a certificate
// error is not answered).
class QuietPeer : public Transfer::ResourceLoaderBridge::Peer {
 public:
  void OnUploadProgress(uint64, uint64) override {}
  bool OnReceivedRedirect(const GURL&, const Transfer::ResourceResponseInfo&, bool*,
                          GURL*) override {
    return false;
  }
  void OnReceivedResponse(const Transfer::ResourceResponseInfo&) override {}
  void OnDownloadedData(int) override {}
  void OnSSLCertificateError(Transfer::SSLErrorHandler*) override {}
};

// The description of a request.
inline Transfer::ResourceLoaderBridge::RequestInfo MakeInfo(
    const std::string& method, const std::string& url, const std::string& headers = std::string(),
    int load_flags = 0) {
  Transfer::ResourceLoaderBridge::RequestInfo info;
  info.method = method;
  info.url = GURL(url);
  info.headers = headers;
  info.load_flags = load_flags;
  return info;
}

}  // namespace transport_test

#endif  // TESTS_TRANSPORT_TRANSPORT_TEST_UTIL_H_
