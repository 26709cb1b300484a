// A sign-in with the machine's clock far off: the service's certificates
// are not valid at that time, none of them, and the sign-in says that the
// clock is wrong (not that the network timed out). The time the TLS layer
// checks certificates at is set by the test; the machine's clock is left
// alone.

#include <string>

#include <gtest/gtest.h>

#include "base/time.h"
#include "core/account/account_manager.h"
#include "core/account/password_keyring.h"
#include "core/context/data_manager_context.h"
#include "core/net/url_request.h"
#include "tests/common/data_layer_test_env.h"
#include "tests/fake_service/fake_service.h"

namespace {

using Brindle::AccountManager;

base::Time UTC(int year, int month, int day) {
  base::Time::Exploded e = {};
  e.year = year;
  e.month = month;
  e.day_of_month = day;
  return base::Time::FromUTCExploded(e);
}

class ClockLoginTest : public data_layer_test::TempExeDirTest {
 protected:
  ClockLoginTest() : data_layer_test::TempExeDirTest("clock_login") {}

  void SetUp() override {
    data_layer_test::TempExeDirTest::SetUp();
    ASSERT_TRUE(service_.Start());
    data_layer_test::AddAccount(&service_, "alice@x.cn", "secret1", 42, "alice");
  }
  void TearDown() override {
    net::URLRequest::SetCertificateTimeForTesting(base::Time());
    DataManagerContext::Shutdown();
    service_.Stop();
    data_layer_test::TempExeDirTest::TearDown();
  }

  int SignIn(const std::string& server_path) {
    WriteProviderConfig(data_layer_test::ProviderConfigJson(server_path, service_.ca_bundle_path(),
                                                            service_.transfer_iv()));
    EXPECT_TRUE(DataManagerContext::Initialize(data_dir_));
    int status = -1;
    AccountManager::GetInstance()->Login(
        L"1.0.0", L"alice@x.cn", L"mail", L"secret1", false,
        [&status](AccountManager::LoginStatus s, scoped_refptr<Protobuf::Account>) { status = s; });
    RunUntil([&status]() { return status >= 0; });
    DataManagerContext::Shutdown();
    return status;
  }

  fake::FakeService service_;
};

TEST_F(ClockLoginTest, ASignInRefusedForTheClockSaysTheClockIsWrong) {
  const base::Time now = base::Time::Now();
  const struct Case {
    const char* name;
    base::Time clock;  // null: the machine's
    bool expired_certificate;
    int status;
  } cases[] = {
      {"the clock in 1970", UTC(1970, 6, 1), false, AccountManager::LOGIN_STATUS_CLOCK_WRONG},
      {"the clock in 2100", UTC(2100, 1, 1), false, AccountManager::LOGIN_STATUS_CLOCK_WRONG},
      {"the clock a few hours off", now + base::TimeDelta::FromHours(5), false,
       AccountManager::LOGIN_STATUS_OK},
      {"the clock right", base::Time(), false, AccountManager::LOGIN_STATUS_OK},
      // The service's own certificate has run out, its authority's has not:
      // the clock is not to blame.
      {"an expired certificate", base::Time(), true, AccountManager::LOGIN_STATUS_NETWORK_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::URLRequest::SetCertificateTimeForTesting(c.clock);
    std::string server_path = service_.server_path();
    if (c.expired_certificate) {
      const std::string root = service_.cert_error_root(fake::CertError::kExpired);
      server_path = root.substr(root.find("://") + 3);
    }
    EXPECT_EQ(c.status, SignIn(server_path));
  }
}

}  // namespace
