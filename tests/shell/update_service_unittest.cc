/*
 * Runs the update service through check, download and installation against a fake server, with the
 * stub program in the installer's place. The delegate starts the next step after each good result
 * and notes what it was told. RunUpdate turns the message loop until that chain has ended and
 * returns the notes. The tests compare them and then inspect the downloaded archive, the stub's
 * record and any temporary files. StartDataLayer has to come before RunUpdate, which hands the
 * data layer's shared instances to the service.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brindle/shell/update_service.h"
#include "core/context/data_manager_context.h"
#include "core/net/ws_wrapper.h"
#include "tests/common/ui_loop_test.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/update_handlers.h"
#include "tests/shell/shell_test_util.h"
#include "tests/shell/update_test_util.h"

namespace {

using shell_test::Exists;
using shell_test::ReadFile;
using shell_test::Spoil;
using shell_test::WriteFile;

// Drives the service as the program's controller does and notes each result.
class ChainDelegate : public UpdateServiceDelegate {
 public:
  // Set afterwards because the service's constructor already needs the delegate. The pointer is
  // not owned; RunUpdate keeps the service alive while the chain runs.
  void set_service(brindle_update::UpdateService* service) { service_ = service; }
  void OnCheckNewVersion(bool ok) override {
    events.push_back(ok ? "check:ok" : "check:failed");
    // A failed result starts nothing further, so the list of events ends at the step that failed.
    if (ok) service_->DownloadNewVersion();
  }
  void OnDownloadNewVersion(bool ok) override {
    events.push_back(ok ? "download:ok" : "download:failed");
    if (ok) service_->InstallNewVersion();
  }
  void OnInstallNewVersion(bool ok) override { events.push_back(ok ? "notice" : "install:failed"); }

  std::vector<std::string> events;

 private:
  brindle_update::UpdateService* service_ = nullptr;
};

class UpdateServiceTest : public data_layer_test::TempExeDirTest {
 protected:
  UpdateServiceTest() : data_layer_test::TempExeDirTest("update_service_test") {}

  void SetUp() override {
    TempExeDirTest::SetUp();
    keys_ = shell_test::NewKeyPair();
    // The fake must be running before StartDataLayer writes its address into the configuration.
    ASSERT_TRUE(service_.Start());
    installer_ = exe_dir_.Append("Installer").Append("setup").value();
    ASSERT_TRUE(file_util::CreateDirectory(exe_dir_.Append("Installer")));
    // The stub names its files after argv[0]. Through this link, ".record" and ".action" lie in
    // the test's own folder and not beside the built stub.
    ASSERT_EQ(0, symlink(STUB_PROGRAM_PATH, installer_.c_str()));
    archive_ = exe_dir_.Append("diff.7z").value();
  }

  void TearDown() override {
    // The data layer goes first, while the server it talks to is still running.
    DataManagerContext::Shutdown();
    service_.Stop();
    TempExeDirTest::TearDown();
  }

  // Starts the data layer with the fake's address and, unless empty, |key|.
  void StartDataLayer(const std::string& key) {
    std::string config = "{\"server_path\": \"" + service_.server_path() + "\", \"ca_bundle\": \"" +
                         service_.ca_bundle_path() + "\"";
    // Without a key the field is left out altogether, not written as an empty value. The closing
    // brace is added below in either case.
    if (!key.empty()) config += ", \"update_public_key\": \"" + key + "\"";
    // An ASSERT inside a helper returns only from that helper, so its fatal failure has to be
    // passed on here.
    ASSERT_NO_FATAL_FAILURE(WriteProviderConfig(config + "}"));
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  }

  // Runs the chain once: check, and what follows, until it has ended.
  std::vector<std::string> RunUpdate(uint64_t max_size = brindle_update::kMaxPackageSize) {
    // Declared before the service, so it is destroyed after the local reference to it is dropped.
    ChainDelegate delegate;
    scoped_refptr<brindle_update::UpdateService> service = new brindle_update::UpdateService(
        "0.7.9.0", &delegate,
        brindle_update::UpdateSource{WSWrapper::GetInstance(), DataManagerContext::GetInstance()});
    delegate.set_service(service.get());
    service->set_max_package_size(max_size);
    service->CheckNewVersionAfter(0);
    // Ended: a failed step, the notice, or an installer that has finished.
    RunUntil([&] {
      const std::vector<std::string>& e = delegate.events;
      if (e.empty()) return false;
      if (e.back() == "check:failed" || e.back() == "download:failed" || e.back() == "notice")
        return true;
      // An installer that ends without a notice adds no event, so "download:ok" may be last while
      // it still runs. The record shows that the stub has started, and installing() that the
      // service has seen it finish.
      return e.back() == "download:ok" && Exists(installer_ + ".record") && !service->installing();
    });
    // Tasks already posted get their turn, so an unexpected late notice would still appear in the
    // list.
    RunPending();
    // The service is reference-counted and may outlive this function, while the delegate is a
    // local variable.
    service->ClearDelegate();
    return delegate.events;
  }

  // Temporary download files left beside the program.
  int LeftoverDownloads() {
    // The counted names start with "diff.7z.download-", so the finished "diff.7z" itself is not
    // included.
    int count = 0;
    DIR* dir = opendir(exe_dir_.value().c_str());
    while (struct dirent* entry = readdir(dir))
      if (std::string(entry->d_name).rfind("diff.7z.download-", 0) == 0) ++count;
    closedir(dir);
    return count;
  }

  fake::FakeService service_;
  // Takes the address of service_, so it must stay declared after it: members are built in this
  // order and destroyed in reverse.
  fake::UpdateServer updates_{&service_};
  shell_test::KeyPair keys_;
  std::string installer_;
  std::string archive_;
};

// One run of the chain: what the server offers, how the stub ends, and what must be seen
// afterwards. The size limit comes last with a default, so only the row about size has to give it.
struct UpdateCase {
  const char* name;
  std::function<void(fake::UpdateServer*, const std::string& good_package)> serve;
  const char* installer_action;
  std::vector<std::string> events;
  bool installer_runs;
  uint64_t max_size = brindle_update::kMaxPackageSize;
};

TEST_F(UpdateServiceTest, ChecksDownloadsVerifiesAndInstallsOnlyWhatIsSound) {
  ASSERT_NO_FATAL_FAILURE(StartDataLayer(keys_.public_base64()));
  std::string payload = shell_test::Tar(shell_test::ProgramFolderEntries());
  std::string good = shell_test::MakePackage(keys_, "0.7.10.0", payload);
  auto offer = [](const std::string& package) {
    // The package is captured by value. spoilt() passes a temporary that is gone long before the
    // case runs.
    return [package](fake::UpdateServer* server, const std::string&) { server->Offer(package); };
  };
  auto spoilt = [&](Spoil spoil, const std::string& version = "0.7.10.0") {
    return offer(shell_test::MakePackage(keys_, version, payload, spoil));
  };
  const std::vector<std::string> kRefused = {"check:ok", "download:failed"};
  const std::vector<std::string> kInstalled = {"check:ok", "download:ok", "notice"};
  // The installer ran, but the user is told nothing: this is expected for exit code 3 and for an
  // installer killed by a signal, while 0 and 2 bring the notice.
  const std::vector<std::string> kSilent = {"check:ok", "download:ok"};
  const UpdateCase kCases[] = {
      {"no update", [](fake::UpdateServer*, const std::string&) {}, "", {"check:failed"}, false},
      {"check answers 404",
       [](fake::UpdateServer* server, const std::string&) { server->SetCheckReply(404, "x"); },
       "",
       {"check:failed"},
       false},
      {"package answers 404",
       [](fake::UpdateServer* server, const std::string& package) {
         // Offering first and then removing leaves the update announced but its package gone, so
         // the check succeeds and the download fails.
         server->Offer(package);
         server->RemovePackage();
       },
       "", kRefused, false},
      {"installer exits 0", offer(good), "exit:0", kInstalled, true},
      {"installer exits 2", offer(good), "exit:2", kInstalled, true},
      {"installer exits 3", offer(good), "exit:3", kSilent, true},
      {"installer killed", offer(good), "kill", kSilent, true},
      {"flipped byte", spoilt(Spoil::kFlippedPayloadByte), "", kRefused, false},
      {"no signature", spoilt(Spoil::kNoSignature), "", kRefused, false},
      {"other key", spoilt(Spoil::kOtherKey), "", kRefused, false},
      {"older version", spoilt(Spoil::kNone, "0.7.8.0"), "", kRefused, false},
      {"truncated", spoilt(Spoil::kTruncated), "", kRefused, false},
      {"oversize", offer(good), "", kRefused, false, 1024},
  };
  for (const UpdateCase& test : kCases) {
    SCOPED_TRACE(test.name);
    unlink(archive_.c_str());
    // All cases share one folder. A record left by the previous case would end the wait in
    // RunUpdate too early and look as if the installer had run.
    unlink((installer_ + ".record").c_str());
    updates_.Reset();
    test.serve(&updates_, good);
    // An empty action makes the stub exit with 0. It is written each time so that the previous
    // case's action does not stay in force.
    WriteFile(installer_ + ".action", test.installer_action);

    EXPECT_EQ(test.events, RunUpdate(test.max_size));
    EXPECT_EQ("0.7.9.0", updates_.checked_version());
    EXPECT_EQ(test.installer_runs, Exists(installer_ + ".record"));
    // The archive has its final name exactly in the cases where the installer ran; a refused
    // download must leave neither it nor a temporary file.
    EXPECT_EQ(test.installer_runs, Exists(archive_));
    EXPECT_EQ(0, LeftoverDownloads());
    if (test.installer_runs) {
      EXPECT_EQ(good, ReadFile(archive_));
      shell_test::StubRecord record = shell_test::ReadStubRecord(installer_ + ".record");
      // The extra parentheses keep the macro from splitting the braced list at its commas.
      EXPECT_EQ((std::vector<std::string>{installer_, "--quiet", "--install-archive=" + archive_}),
                record.args);
      EXPECT_TRUE(record.fds.empty()) << record.fds.size() << " descriptors inherited";
    }
  }
}

TEST_F(UpdateServiceTest, APlantedLinkIsReplacedNotFollowed) {
  ASSERT_NO_FATAL_FAILURE(StartDataLayer(keys_.public_base64()));
  std::string good = shell_test::MakePackage(keys_, "0.8.0.0",
                                             shell_test::Tar(shell_test::ProgramFolderEntries()));
  updates_.Offer(good);
  WriteFile(installer_ + ".action", "exit:0");
  std::string victim = temp_dir_.Append("victim").value();
  WriteFile(victim, "victim");
  // The archive's name is already taken by a link to another file, as if someone had put it there
  // before the download.
  ASSERT_EQ(0, symlink(victim.c_str(), archive_.c_str()));

  EXPECT_EQ((std::vector<std::string>{"check:ok", "download:ok", "notice"}), RunUpdate());
  EXPECT_EQ("victim", ReadFile(victim));
  struct stat info;
  // lstat looks at the name itself. stat would follow a surviving link and report the victim,
  // which is a regular file too.
  ASSERT_EQ(0, lstat(archive_.c_str(), &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The archive may be read and written by its owner only.
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(good, ReadFile(archive_));
}

TEST_F(UpdateServiceTest, WithoutAKeyNothingIsDownloaded) {
  ASSERT_NO_FATAL_FAILURE(StartDataLayer(std::string()));
  // The payload need not be a tar here, because the package must not even be requested.
  updates_.Offer(shell_test::MakePackage(keys_, "0.8.0.0", "payload"));
  EXPECT_EQ((std::vector<std::string>{"check:ok", "download:failed"}), RunUpdate());
  // Shows that the missing key stops the download before any request, and not only when the
  // package is verified.
  EXPECT_EQ(0, updates_.package_requests());
  EXPECT_FALSE(Exists(archive_));
  EXPECT_EQ(0, LeftoverDownloads());
}

}  // namespace
