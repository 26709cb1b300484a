// The data layer against the loopback fake service: the provider
// configuration that points at it, signing a user in with a transfer key and
// the accounts its log-in accepts.
// Link brindle_fake_service to use it.

#ifndef TESTS_COMMON_DATA_LAYER_TEST_ENV_H_
#define TESTS_COMMON_DATA_LAYER_TEST_ENV_H_

#include <string>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/basictypes.h"
#include "core/net/ws_wrapper.h"
#include "tests/common/ui_loop_test.h"
#include "tests/fake_service/fake_service.h"

namespace data_layer_test {

// The provider configuration for the fake's own address and certificate.
inline std::string ProviderConfigFor(const fake::FakeService& service) {
  return ProviderConfigJson(service.server_path(), service.ca_bundle_path());
}

// User |user_id| is signed in at the fake with |raw_key| as transfer key,
// and the program holds the same key. Wrap in ASSERT_NO_FATAL_FAILURE.
inline void SignIn(fake::FakeService* service, int64 user_id, const std::string& raw_key) {
  service->SetUserKey(user_id, raw_key);
  service->set_current_user(user_id);
  ASSERT_TRUE(WSWrapper::GetInstance()->SetTransferKey(base::Base64Encode(raw_key)));
}

// An account the fake's log-in accepts: |login| with |password| is user
// |user_id| called |nick_name|.
inline void AddAccount(fake::FakeService* service, const std::string& login,
                       const std::string& password, int64 user_id, const std::string& nick_name) {
  fake::FakeAccount account;
  account.login_id = login;
  account.password = password;
  account.user_id = user_id;
  account.nick_name = nick_name;
  service->AddAccount(account);
}

}  // namespace data_layer_test

#endif  // TESTS_COMMON_DATA_LAYER_TEST_ENV_H_
