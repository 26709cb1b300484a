#ifndef TESTS_LOGIN_LOGIN_TEST_UTIL_H_
#define TESTS_LOGIN_LOGIN_TEST_UTIL_H_

#include "core/account/password_keyring.h"
#include "tests/common/ui_loop_test.h"

namespace login_test {

// A test with its own exit-time registry (fresh singletons), a UI loop on the
// test thread registered as thread 0, an in-memory keyring and a temporary
// folder that also stands in for the executable's folder.
class DataLayerTest : public data_layer_test::TempExeDirTest {
 protected:
  DataLayerTest() : data_layer_test::TempExeDirTest("login_test") { run_until_rounds_ = 20000; }

  void SetUp() override {
    data_layer_test::TempExeDirTest::SetUp();
    Brindle::PasswordKeyring::SetForTesting(&keyring_);
  }

  void TearDown() override {
    Brindle::PasswordKeyring::SetForTesting(nullptr);
    data_layer_test::TempExeDirTest::TearDown();
  }

  Brindle::InMemoryPasswordKeyring keyring_;
};

}  // namespace login_test

#endif  // TESTS_LOGIN_LOGIN_TEST_UTIL_H_
