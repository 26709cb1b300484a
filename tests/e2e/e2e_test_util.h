// The data layer started as the program starts it, against the loopback fake
// service over TLS: the shared signed-in fixture with the program's own
// log-in, "data/ProviderConfig.json" beside the (stand-in) executable naming
// the fake, its certificate authority and transfer IV, and faults the fake
// injects into its replies.

#ifndef TESTS_E2E_E2E_TEST_UTIL_H_
#define TESTS_E2E_E2E_TEST_UTIL_H_

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/account_manager.h"
#include "core/account/password_keyring.h"
#include "core/proto/message_ref.h"
#include "tests/common/signed_in_test.h"
#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/fake_service.h"

namespace e2e {

using data_layer_test::Heard;
using data_layer_test::Recorder;
using data_layer_test::RecordInto;

const std::wstring kClientVersion = L"1.0.0";

// Faults the fake service injects into the replies of chosen operations,
// installed as the service's interceptor. Each rule matches requests whose
// method equals |method| (empty: any) and whose relative path begins with
// |path|, and spoils the next |count| of them (-1: all).
class FaultInjector {
 public:
  enum Kind {
    kStatus500,       // 500 with a short text, the handler never runs
    kStatus404,       // 404 with a short text: the request itself refused
    kSlow,            // the real reply after a pause
    kTruncated,       // the real reply with its body cut in half
    kBadPackage,      // the real reply with a spoiled package header length
    kWrongType,       // the real reply named as another message type
    kDropConnection,  // the head of the real reply, then nothing until the
                      // client gives up or the service stops
  };
  struct Rule {
    std::string method;
    std::string path;
    Kind kind;
    int count;
  };

  explicit FaultInjector(fake::FakeService* service);
  // Removes the interceptor; replies already being spoiled finish with the
  // rules they saw.
  ~FaultInjector();

  // A rule with |count| kEveryRequest spoils every match until Clear().
  static constexpr int kEveryRequest = -1;
  void Add(const std::string& method, const std::string& path, Kind kind, int count = 1);
  void Clear();
  // Requests spoiled so far.
  int injected() const;
  void set_slow_ms(int ms) { state_->slow_ms = ms; }

 private:
  // Shared with the interceptor, which may still run on a listener thread
  // after the injector is gone.
  struct State {
    fake::FakeService* service = nullptr;
    std::mutex mutex;
    std::vector<Rule> rules;
    int injected = 0;
    std::atomic<int> slow_ms{400};
  };
  static fake::FakeResponse Intercept(const std::shared_ptr<State>& state,
                                      const fake::FakeRequest& request, const fake::Handler& next);

  fake::FakeService* service_;
  std::shared_ptr<State> state_;
};

// The test fixture: the shared fixture on an in-memory keyring with the
// fake's account services, a data folder with a non-ASCII name, and the
// user signed in through the program's own log-in (by the area's SignIn or
// in the test; here nobody is signed in).
class E2ETest : public data_layer_test::SignedInTest {
 protected:
  E2ETest() : SignedInTest("e2e_test", "数据 folder") {}

  // Area hooks of the shared fixture.
  void AddServices() override;
  void ReleaseServices() override;
  void RemoveServices() override;
  std::string ProviderConfig() override { return ProviderConfigAt(service_.server_path()); }
  void SignIn() override {}

  // The provider configuration for |server_path| (no scheme) with the fake's
  // CA bundle and transfer IV.
  std::string ProviderConfigAt(const std::string& server_path);
  void StartDataLayerAt(const std::string& server_path) {
    StartDataLayer(ProviderConfigAt(server_path));
  }

  void AddUser(const std::string& login, const std::string& password, int64 id,
               const std::string& nick);
  // Logs in and waits for the answer; returns the status and fills
  // |account| when given.
  int LogIn(const std::wstring& login, const std::wstring& type, const std::wstring& password,
            scoped_refptr<Protobuf::Account>* account = nullptr);

  std::unique_ptr<fake::AccountService> account_service_;
};

}  // namespace e2e

#endif  // TESTS_E2E_E2E_TEST_UTIL_H_
