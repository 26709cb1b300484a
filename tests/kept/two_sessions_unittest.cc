// One user signed in from two devices at once at the fake service: each
// sign-in keeps the transfer key its log-in handed out, so the first
// device's requests still decipher after the second signed in.

#include <string>

#include <gtest/gtest.h>

#include "tests/fake_service/fake_service.h"
#include "tests/kept/other_device.h"

namespace kept_test {
namespace {

TEST(TwoSessionsTest, EachSignInKeepsItsOwnKey) {
  // Not started: the requests are handed to the service directly.
  fake::FakeService service;
  fake::FakeAccount account;
  account.login_id = "alice@x.cn";
  account.password = "pass";
  account.user_id = 42;
  service.AddAccount(account);
  const std::string tasks = "[{\"status\":true,\"taskName\":\"a\"}]";
  service.SetUserTasks(42, tasks);

  OtherDevice first(&service), second(&service);
  ASSERT_NO_FATAL_FAILURE(first.SignIn("alice@x.cn", "pass"));
  ASSERT_NO_FATAL_FAILURE(second.SignIn("alice@x.cn", "pass"));
  ASSERT_NE(first.key(), second.key());
  ASSERT_NE(first.cookie(), second.cookie());

  for (const OtherDevice* device : {&first, &second}) {
    SCOPED_TRACE(device == &first ? "the first sign-in" : "the second sign-in");
    const fake::FakeRequest request =
        device->Request("GET", "users/default/task", device->cookie());
    EXPECT_EQ(42, service.UserOf(request));
    EXPECT_EQ(device->key(), service.KeyOf(request));
    const fake::FakeResponse reply = service.Dispatch(request, false);
    ASSERT_EQ(200, reply.status);
    std::string plain;
    ASSERT_TRUE(service.Decrypt(device->key(), reply.body, &plain));
    EXPECT_EQ(tasks, plain);
  }

  // Without a session: the latest sign-in's key, as before.
  EXPECT_EQ(second.key(), service.KeyOf(first.Request("GET", "users/default/task", "")));
  // A key set for the user (a test's own sign-in) is every session's.
  service.SetUserKey(42, "0123456789abcdef");
  EXPECT_EQ("0123456789abcdef",
            service.KeyOf(first.Request("GET", "users/default/task", first.cookie())));
}

}  // namespace
}  // namespace kept_test
