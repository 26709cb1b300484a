// The data layer of one user signed in against the loopback fake service: a
// UI loop on the test thread (thread 0), the test's own owner of the data
// layer with the user's session (begun as the data layer starts, its cache
// opened at the sign-in, ended as the data layer stops in TearDown), the
// Worker and DB threads, one recorder of the event hub and readers of the
// cache. An area's fixture adds its handler set (its
// world builders) in AddServices and lets it go in RemoveServices; an area
// whose user signs in through the program's own log-in replaces SignIn.
// Link brindle_fake_service to use it.

#ifndef TESTS_COMMON_SIGNED_IN_TEST_H_
#define TESTS_COMMON_SIGNED_IN_TEST_H_

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/account_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_manager_context.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/unique_id.h"
#include "tests/common/data_layer_test_env.h"
#include "tests/common/hub_recorder.h"
#include "tests/common/ui_loop_test.h"
#include "tests/fake_service/fake_service.h"

namespace data_layer_test {

// The signed-in user and the transfer key the program and the fake share.
const int64 kSignedInUser = 42;
const char kSignedInKey[] = "0123456789abcdef";

class SignedInTest : public TempExeDirTest {
 protected:
  explicit SignedInTest(const char* prefix, const char* data_folder = "data folder")
      : TempExeDirTest(prefix, data_folder) {}

  // Area hooks.
  // The area's handlers, added before the service starts.
  virtual void AddServices() {}
  // Called each time before the data layer stops.
  virtual void ReleaseServices() {}
  // Called after the service stopped.
  virtual void RemoveServices() {}
  // The provider configuration the data layer starts with.
  virtual std::string ProviderConfig() { return ProviderConfigFor(service_); }
  // Signs the user in once the data layer has started. Here user 42 holds
  // the same transfer key at the fake and in the program, and the data
  // layer is told of the log-in (the user's cache is made for user 42); an
  // area that signs in through the program's own log-in (or in the test)
  // replaces it.
  virtual void SignIn() {
    ASSERT_NO_FATAL_FAILURE(data_layer_test::SignIn(&service_, kSignedInUser, kSignedInKey));
    ASSERT_TRUE(RunOn(BrindleThread::WORKER,
                      []() { DataManagerContext::OnLogin(std::to_wstring(kSignedInUser)); }));
  }

  void SetUp() override {
    TempExeDirTest::SetUp();
    AddServices();
    ASSERT_TRUE(service_.Start());
    ASSERT_NO_FATAL_FAILURE(StartDataLayer());
    ASSERT_NO_FATAL_FAILURE(SignIn());
  }

  void TearDown() override {
    if (data_layer_running_) StopDataLayer();
    service_.Stop();
    RemoveServices();
    TempExeDirTest::TearDown();
  }

  // Writes |config| as the provider configuration beside the stand-in
  // executable, starts the data layer and the recorder of its hub.
  void StartDataLayer() { StartDataLayer(ProviderConfig()); }
  void StartDataLayer(const std::string& config) {
    ASSERT_NO_FATAL_FAILURE(WriteProviderConfig(config));
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
    hub_.Start();
    data_layer_running_ = true;
  }
  // Stops the recorder and the data layer, as a log-out or the program's
  // end does, and runs what that posted to the UI loop.
  void StopDataLayer() {
    hub_.Stop();
    ReleaseServices();
    DataManagerContext::Shutdown();
    data_layer_running_ = false;
    loop_->RunAllPending();
  }
  bool data_layer_running() const { return data_layer_running_; }

  // Lets every task already queued on the Worker and DB threads, and what
  // they post to the UI loop, run.
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      RunOn(BrindleThread::WORKER, []() {});
      RunOn(BrindleThread::DB, []() {});
      loop_->RunAllPending();
    }
  }

  // The cache the readers below read: the signed-in user's (null while the
  // data layer is stopped), or the one a test puts in its place.
  cache::CacheManager* cache() {
    if (read_cache_) return read_cache_;
    return session() ? session()->cache() : nullptr;
  }
  void ReadCache(cache::CacheManager* cache) { read_cache_ = cache; }

  // Cache reads, answered on the UI loop.
  scoped_refptr<Protobuf::CollectionList> CachedAlbums() {
    scoped_refptr<Protobuf::CollectionList> result;
    bool done = false;
    cache()->GetAllCollection([&](const scoped_refptr<Protobuf::CollectionList>& list) {
      result = list;
      done = true;
    });
    RunUntil([&] { return done; });
    return result;
  }
  scoped_refptr<Protobuf::Collection> CachedAlbum(const UniqueID& id) {
    scoped_refptr<Protobuf::Collection> result;
    bool done = false;
    cache()->GetCollection(id, [&](const scoped_refptr<Protobuf::Collection>& album) {
      result = album;
      done = true;
    });
    RunUntil([&] { return done; });
    return result;
  }
  std::vector<std::string> CachedPhotoIds(const UniqueID& album) {
    std::vector<std::string> result;
    bool done = false;
    cache()->GetCollectionPhotoList(
        album, [&](const UniqueID&, const scoped_refptr<Protobuf::IdList>& list) {
          if (list.get()) result.assign(list->id().begin(), list->id().end());
          done = true;
        });
    RunUntil([&] { return done; });
    return result;
  }
  scoped_refptr<Protobuf::ShareToList> CachedShareList(const UniqueID& album) {
    scoped_refptr<Protobuf::ShareToList> result;
    bool done = false;
    cache()->GetCollectionSharedList(
        album, [&](const UniqueID&, const scoped_refptr<Protobuf::ShareToList>& list) {
          result = list;
          done = true;
        });
    RunUntil([&] { return done; });
    return result;
  }
  scoped_refptr<Protobuf::ContactList> CachedContacts() {
    scoped_refptr<Protobuf::ContactList> result;
    bool done = false;
    cache()->GetAllNewContacts([&](const scoped_refptr<Protobuf::ContactList>& list) {
      result = list;
      done = true;
    });
    RunUntil([&] { return done; });
    return result;
  }

  fake::FakeService service_;
  HubRecorder hub_;

 private:
  bool data_layer_running_ = false;
  cache::CacheManager* read_cache_ = nullptr;
};

}  // namespace data_layer_test

#endif  // TESTS_COMMON_SIGNED_IN_TEST_H_
