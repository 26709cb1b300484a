// The account suites' fixtures: the profile manager with a Worker thread
// that runs nothing (the test plays the operations' hand-backs), and the
// account services of user 42 against the loopback fake service (link
// brindle_fake_service for the second).

#ifndef TESTS_ACCOUNT_ACCOUNT_FIXTURES_H_
#define TESTS_ACCOUNT_ACCOUNT_FIXTURES_H_

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/config_operation.h"
#include "core/account/head_portrait_view.h"
#include "core/account/profile_manager.h"
#include "core/account/push_message_manager.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/net/ws_wrapper.h"
#include "tests/common/data_layer_test_env.h"
#include "tests/common/ui_loop_test.h"
#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/fake_service.h"

namespace account_test {

using Brindle::ProfileManager;

const int64 kUserId = 42;
const char kTransferKey[] = "fedcba9876543210";

// The manager's calls wait on a Worker thread that runs nothing; the test
// plays the operations' hand-backs. The manager is the test's own, built
// over the request factory.
class ProfileManagerTest : public data_layer_test::UILoopTest {
 protected:
  void SetUp() override {
    data_layer_test::UILoopTest::SetUp();
    worker_.reset(new data_layer_test::ParkedThread(BrindleThread::WORKER));
    NewManager();
  }
  void TearDown() override {
    worker_.reset();
    owned_.reset();
    data_layer_test::UILoopTest::TearDown();
  }

  // Deletes the manager (as log-out does) and builds the next one.
  void NewManager() {
    owned_.reset();
    owned_ = std::make_unique<ProfileManager>(transport());
    manager_ = owned_.get();
  }
  // What an operation the test builds itself is built with: it answers the
  // test's manager.
  Brindle::ProfileOperationParts Parts() const {
    Brindle::ProfileOperationParts parts;
    parts.manager = manager_;
    parts.transport = transport();
    return parts;
  }

  std::unique_ptr<data_layer_test::ParkedThread> worker_;
  std::unique_ptr<ProfileManager> owned_;
  ProfileManager* manager_ = nullptr;
};

// Records what the top bar is given.
class TopBar : public Brindle::HeadPortraitView {
 public:
  void SetAvatarImage(const std::string& image_bytes) override { images.push_back(image_bytes); }
  std::vector<std::string> images;
};

class AccountServiceTest : public data_layer_test::TempExeDirTest {
 protected:
  AccountServiceTest() : data_layer_test::TempExeDirTest("account_test") {}

  void SetUp() override {
    data_layer_test::TempExeDirTest::SetUp();
    account_ = std::make_unique<fake::AccountService>(&service_);
    account_->set_push_hold(std::chrono::seconds(2));
    ASSERT_TRUE(service_.Start());
    ASSERT_NO_FATAL_FAILURE(WriteProviderConfig(data_layer_test::ProviderConfigFor(service_)));
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));

    // Signed in as user 42 with a transfer key.
    ASSERT_NO_FATAL_FAILURE(data_layer_test::SignIn(&service_, kUserId, kTransferKey));
  }

  void TearDown() override {
    push_manager()->Stop();
    DataManagerContext::Shutdown();
    ContactOperation::FailPendingDownloads();
    RunPending();
    service_.Stop();
    account_.reset();
    data_layer_test::TempExeDirTest::TearDown();
  }

  fake::FakeService service_;
  std::unique_ptr<fake::AccountService> account_;
};

}  // namespace account_test

#endif  // TESTS_ACCOUNT_ACCOUNT_FIXTURES_H_
