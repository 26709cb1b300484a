/*
 * Covers the life of DataManagerContext: parsing the provider configuration, starting and stopping
 * the Worker and DB threads, and the per-user folders set at log-in. The parsing tests call
 * LoadProviderConfigFrom directly on the shared instance, without starting the threads; the others
 * go through Initialize, which reads the same configuration itself. RunOn serves as the probe for
 * a thread, returning true when the thread took the task and false when it is not running. Misuse
 * is measured as growth of the process-wide check failure count, so tests compare against a value
 * taken just before.
 */
#include <sys/stat.h>

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/file_util.h"
#include "base/logging.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/runtime/brindle_thread.h"
#include "tests/login/login_test_util.h"

namespace {

class DataManagerContextTest : public login_test::DataLayerTest {
 protected:
  void TearDown() override {
    DataManagerContext::Shutdown();
    login_test::DataLayerTest::TearDown();
  }

  // The task writes to a local by reference, so this relies on RunOn returning only once the task
  // has finished. If the thread is not running, the result stays the default id, which belongs to
  // no running thread.
  static std::thread::id ThreadIdOf(BrindleThread::ID id) {
    std::thread::id result;
    RunOn(id, [&]() { result = std::this_thread::get_id(); });
    return result;
  }
};

TEST_F(DataManagerContextTest, ProviderConfigTable) {
  // One configuration text and the five settings expected after loading it. Keys are judged one by
  // one: in "number for string" the server path 5 is refused and the default kept, while
  // thumbnail_max 250 from the same text is taken.
  struct Case {
    const char* name;
    const char* text;  // null: no file
    std::string server_path;
    int display, thumb_max, thumb_min, quality;
  };
  const std::string kDefault = DataManagerContext::DefaultServerPath();
  // Integers must be written as integers, so even 1400.0 falls back to 1366. A size of 4096 is
  // taken and 4097 is not; a quality of 1 is taken, while 0 and 101 are not. A refused number
  // becomes the default and is not clamped to the nearest limit. The two thumbnail sizes are not
  // compared with each other, as the row with a maximum of 1 and a minimum of 4096 shows.
  const Case cases[] = {
      {"absent", nullptr, kDefault, 1366, 200, 130, 85},
      {"trailing comma", "{\"jpeg_quality\": 70,}", kDefault, 1366, 200, 130, 70},
      {"all keys",
       "{\"server_path\":\"h:1/x/\",\"dispaly_size\":1000,\"thumbnail_max\":300,"
       "\"thumbnail_min\":100,\"jpeg_quality\":90}",
       "h:1/x/", 1000, 300, 100, 90},
      {"fraction", "{\"dispaly_size\": 1400.5}", kDefault, 1366, 200, 130, 85},
      {"integral fraction", "{\"dispaly_size\": 1400.0}", kDefault, 1366, 200, 130, 85},
      {"string for integer", "{\"dispaly_size\": \"1400\"}", kDefault, 1366, 200, 130, 85},
      {"number for string", "{\"server_path\": 5, \"thumbnail_max\": 250}", kDefault, 1366, 250,
       130, 85},
      {"array root", "[{\"jpeg_quality\": 70}]", kDefault, 1366, 200, 130, 85},
      {"not json", "jpeg_quality = 70", kDefault, 1366, 200, 130, 85},
      {"empty", "", kDefault, 1366, 200, 130, 85},
      {"correct spelling is not the key", "{\"display_size\": 999}", kDefault, 1366, 200, 130, 85},
      {"sizes out of range",
       "{\"dispaly_size\": 1000000000, \"thumbnail_max\": 0, \"thumbnail_min\": -5, "
       "\"jpeg_quality\": 101}",
       kDefault, 1366, 200, 130, 85},
      {"sizes just out of range",
       "{\"dispaly_size\": 4097, \"thumbnail_max\": 4097, \"thumbnail_min\": 0, "
       "\"jpeg_quality\": 0}",
       kDefault, 1366, 200, 130, 85},
      {"sizes at their limits",
       "{\"dispaly_size\": 4096, \"thumbnail_max\": 1, \"thumbnail_min\": 4096, "
       "\"jpeg_quality\": 1}",
       kDefault, 4096, 1, 4096, 1},
  };
  // All rows load into the same instance, so a load must reset what the text does not set. The
  // quality of 90 from "all keys", for example, has to be back at 85 in the next row.
  DataManagerContext* context = DataManagerContext::GetInstance();
  FilePath file = temp_dir_.Append("ProviderConfig.json");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Without this, a row with null text would read the file of the row before it.
    file_util::Delete(file, false);
    // Null leaves no file at all, while the "empty" row writes a file of zero bytes; both must end
    // at the defaults.
    if (test.text) {
      std::string text(test.text);
      file_util::WriteFile(file, text.data(), static_cast<int>(text.size()));
    }
    context->LoadProviderConfigFrom(file);
    EXPECT_EQ(test.server_path, context->server_path());
    EXPECT_EQ(test.display, context->display_size());
    EXPECT_EQ(test.thumb_max, context->thumbnail_max());
    EXPECT_EQ(test.thumb_min, context->thumbnail_min());
    EXPECT_EQ(test.quality, context->jpeg_quality());
  }
}

// A FIFO under the configuration's name used to hold up the start in open();
// a device would have been read without end.
TEST_F(DataManagerContextTest, ProviderConfigThatIsNoFileGivesTheDefaults) {
  DataManagerContext* context = DataManagerContext::GetInstance();
  const FilePath fifo = temp_dir_.Append("fifo.json");
  ASSERT_EQ(0, mkfifo(fifo.value().c_str(), 0600));
  const FilePath folder = temp_dir_.Append("folder.json");
  ASSERT_TRUE(file_util::CreateDirectory(folder));
  const FilePath good = temp_dir_.Append("good.json");
  const std::string text = "{\"jpeg_quality\": 70}";
  ASSERT_EQ(static_cast<int>(text.size()),
            file_util::WriteFile(good, text.data(), static_cast<int>(text.size())));
  for (const FilePath& path : {fifo, folder, FilePath("/dev/zero")}) {
    SCOPED_TRACE(path.value());
    // Loading 70 first makes the 85 below proof of a reset; otherwise a load that returned early
    // and changed nothing would pass as well.
    context->LoadProviderConfigFrom(good);
    ASSERT_EQ(70, context->jpeg_quality());
    context->LoadProviderConfigFrom(path);
    EXPECT_EQ(85, context->jpeg_quality());
    EXPECT_EQ(1366, context->display_size());
  }
}

TEST_F(DataManagerContextTest, TransportKeysOfOurOwn) {
  DataManagerContext* context = DataManagerContext::GetInstance();
  FilePath file = temp_dir_.Append("ProviderConfig.json");
  struct Case {
    const char* text;
    std::string iv;
    std::string ca;
  };
  // The 16-character transfer_iv is kept, while "short" and the number 5 both give an empty one.
  // An absolute ca_bundle is kept as written, and a relative one is resolved against the folder of
  // the configuration file, so "certs/ca.pem" lands under temp_dir_. An empty ca_bundle stays
  // empty and does not turn into that folder.
  const Case cases[] = {
      {"{\"transfer_iv\": \"0123456789012345\", \"ca_bundle\": \"/etc/ca.pem\"}",
       "0123456789012345", "/etc/ca.pem"},
      {"{\"transfer_iv\": \"short\", \"ca_bundle\": \"certs/ca.pem\"}", "",
       temp_dir_.Append("certs").Append("ca.pem").value()},
      {"{\"transfer_iv\": 5, \"ca_bundle\": \"\"}", "", ""},
      {"{}", "", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    std::string text(test.text);
    file_util::WriteFile(file, text.data(), static_cast<int>(text.size()));
    context->LoadProviderConfigFrom(file);
    EXPECT_EQ(test.iv, context->transfer_iv());
    EXPECT_EQ(test.ca, context->ca_bundle());
  }
}

TEST_F(DataManagerContextTest, InitializeReadsTheConfigBesideTheProgram) {
  WriteProviderConfig("{\"jpeg_quality\": 70, \"server_path\": \"127.0.0.1:9/brindle/\",}");
  // Neither of the two levels is made by the test, so Initialize has to create the parents too.
  FilePath nested = data_dir_.Append("a").Append("b");
  ASSERT_TRUE(DataManagerContext::Initialize(nested));
  EXPECT_TRUE(file_util::DirectoryExists(nested));
  DataManagerContext* context = DataManagerContext::GetInstance();
  EXPECT_EQ(70, context->jpeg_quality());
  EXPECT_EQ("127.0.0.1:9/brindle/", context->server_path());
  EXPECT_EQ(nested, context->data_folder());
  EXPECT_TRUE(RunOn(BrindleThread::WORKER, []() {}));
  EXPECT_TRUE(RunOn(BrindleThread::DB, []() {}));
  DataManagerContext::Shutdown();
  EXPECT_FALSE(RunOn(BrindleThread::WORKER, []() {}));
  EXPECT_FALSE(RunOn(BrindleThread::DB, []() {}));
}

TEST_F(DataManagerContextTest, UncreatableDataFolderStartsNothing) {
  // A regular file stands where a parent folder is needed, so creating the data folder must fail,
  // and Initialize must give up before the Worker starts.
  FilePath blocker = temp_dir_.Append("file");
  ASSERT_EQ(1, file_util::WriteFile(blocker, "x", 1));
  EXPECT_FALSE(DataManagerContext::Initialize(blocker.Append("data")));
  EXPECT_FALSE(RunOn(BrindleThread::WORKER, []() {}));
}

TEST_F(DataManagerContextTest, FoldersBeforeLogInAreEmptyAndReported) {
  // Each of the two getters below is expected to add one check failure as well as return an empty
  // path.
  int checks = logging::GetCheckFailureCount();
  EXPECT_TRUE(DataManagerContext::GetCacheFolder().empty());
  EXPECT_TRUE(DataManagerContext::GetCurUserFolder().empty());
  EXPECT_EQ(checks + 2, logging::GetCheckFailureCount());
}

// A closure that sets |destroyed| when it is destroyed (run or not).
base::OnceClosure FlagOnDestroy(bool* destroyed) {
  // The flag's address is held by a unique_ptr whose deleter sets the flag and frees nothing.
  // Moving the closure leaves the old pointer null, and a null pointer runs no deleter, so only
  // the destruction of the last holder sets the flag. The bool must therefore outlive the closure.
  auto set = [](bool* flag) { *flag = true; };
  return [flag = std::unique_ptr<bool, decltype(set)>(destroyed, set)] {};
}

TEST_F(DataManagerContextTest, InitializeAgainReplacesLeftoverThreads) {
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  // A task far in the future on the first Worker and DB: stopping a thread
  // drops (destroys) it.
  bool worker_task_gone = false, db_task_gone = false;
  ASSERT_TRUE(BrindleThread::PostDelayedTask(BrindleThread::WORKER, FROM_HERE,
                                             FlagOnDestroy(&worker_task_gone), 1000000));
  ASSERT_TRUE(BrindleThread::PostDelayedTask(BrindleThread::DB, FROM_HERE,
                                             FlagOnDestroy(&db_task_gone), 1000000));
  int checks = logging::GetCheckFailureCount();
  // No Shutdown comes in between. The second start still succeeds, but it adds two check failures,
  // and the tasks waiting on the old threads must be destroyed before it returns, since the flags
  // are read straight after.
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  EXPECT_EQ(checks + 2, logging::GetCheckFailureCount());
  EXPECT_TRUE(worker_task_gone);
  EXPECT_TRUE(db_task_gone);
  EXPECT_TRUE(RunOn(BrindleThread::WORKER, []() {}));
  EXPECT_TRUE(RunOn(BrindleThread::DB, []() {}));
}

TEST_F(DataManagerContextTest, LogInSetsFoldersAndKeepsTheDbThread) {
  // The second round logs in another user after a restart, which shows that the folders kept from
  // the first round are replaced.
  for (const wchar_t* user : {L"42", L"1000007"}) {
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
    // Log-in must not restart the DB thread; the same id is expected again after OnLogin.
    std::thread::id db_before = ThreadIdOf(BrindleThread::DB);
    ASSERT_TRUE(RunOn(BrindleThread::WORKER, [user]() { DataManagerContext::OnLogin(user); }));
    // One side is a std::wstring, so this compares the text and not the two pointers.
    std::string id = user == std::wstring(L"42") ? "42" : "1000007";
    FilePath user_folder = data_dir_.Append(id);
    EXPECT_EQ(user_folder, DataManagerContext::GetCurUserFolder());
    EXPECT_EQ(user_folder.Append("data"), DataManagerContext::GetCacheFolder());
    EXPECT_EQ(id, DataManagerContext::GetInstance()->user_id());
    EXPECT_TRUE(file_util::DirectoryExists(user_folder.Append("data")));
    EXPECT_EQ(db_before, ThreadIdOf(BrindleThread::DB));
    // The task lists were asked for: the queues and the cache exist.
    Brindle::ManagerRegistry* registry = Brindle::ManagerRegistry::GetInstance();
    EXPECT_TRUE(registry->photo_importer());
    EXPECT_TRUE(registry->photo_exporter());
    EXPECT_TRUE(registry->cache_manager());
    DataManagerContext::Shutdown();
    EXPECT_EQ(nullptr, registry->photo_importer());
    EXPECT_EQ(nullptr, registry->cache_manager());
    // The folders keep their values until the next log-in.
    EXPECT_EQ(user_folder, DataManagerContext::GetCurUserFolder());
  }
}

}  // namespace
