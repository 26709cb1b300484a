#ifndef TESTS_LOGIN_LOGIN_TEST_UTIL_H_
#define TESTS_LOGIN_LOGIN_TEST_UTIL_H_

#include "tests/common/ui_loop_test.h"

namespace login_test {

// A test with its own exit-time registry (fresh singletons), a UI loop on the
// test thread registered as thread 0, an in-memory keyring (keyring_) and a temporary
// folder that also stands in for the executable's folder.
class DataLayerTest : public data_layer_test::TempExeDirTest {
 protected:
  DataLayerTest() : data_layer_test::TempExeDirTest("login_test") { run_until_rounds_ = 20000; }
};

}  // namespace login_test

#endif  // TESTS_LOGIN_LOGIN_TEST_UTIL_H_
