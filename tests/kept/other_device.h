// Another device of a user, signed in at the fake service beside the one
// under test: its own sign-in (its session and transfer key), and changes
// it sends as a client of its own would, handed to the service directly.

#ifndef TESTS_KEPT_OTHER_DEVICE_H_
#define TESTS_KEPT_OTHER_DEVICE_H_

#include <string>

#include <gtest/gtest.h>

#include "core/proto/Protobuf.pb.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/message_handlers.h"

namespace kept_test {

class OtherDevice {
 public:
  explicit OtherDevice(fake::FakeService* service) : service_(service) {}

  // Signs in as |login| with |password|. Wrap in ASSERT_NO_FATAL_FAILURE.
  void SignIn(const std::string& login, const std::string& password) {
    Protobuf::Account asked;
    asked.set_login_id(login);
    asked.set_account_type("mail");
    asked.set_password(password);
    fake::FakeRequest request = Request("PUT", "login", std::string());
    request.tls = true;
    asked.SerializePartialToString(&request.body);
    fake::FakeResponse reply = service_->Dispatch(request, true);
    ASSERT_EQ(200, reply.status);
    Protobuf::Account account;
    ASSERT_TRUE(account.ParseFromString(reply.body));
    ASSERT_TRUE(fake::Base64Decode(account.encrypt_key(), &key_));
    const std::string set_cookie = reply.GetHeader("Set-Cookie");
    cookie_ = set_cookie.substr(0, set_cookie.find(';'));
    ASSERT_FALSE(cookie_.empty());
  }

  // Sends |message| enciphered under this device's key; the status.
  int Send(const std::string& method, const std::string& path,
           const google::protobuf::MessageLite& message) {
    std::string plain;
    message.SerializePartialToString(&plain);
    fake::FakeRequest request = Request(method, path, cookie_);
    EXPECT_TRUE(service_->Encrypt(key_, plain, &request.body));
    return service_->Dispatch(request, true).status;
  }

  // A request of this device (a Cookie header when |cookie| is not empty).
  fake::FakeRequest Request(const std::string& method, const std::string& path,
                            const std::string& cookie) const {
    fake::FakeRequest request;
    request.method = method;
    request.path = path;
    request.full_path = service_->root_path() + path;
    request.version = "HTTP/1.1";
    if (!cookie.empty()) request.headers["Cookie"] = cookie;
    return request;
  }

  const std::string& key() const { return key_; }
  const std::string& cookie() const { return cookie_; }

 private:
  fake::FakeService* const service_;
  std::string key_;
  std::string cookie_;
};

}  // namespace kept_test

#endif  // TESTS_KEPT_OTHER_DEVICE_H_
