// A page that shows the service's albums asks for fresh data as it opens: a
// sync that waits for its retry runs at once. And the data proxy tells what
// the waiting sync, uploads and exports wait for (the network or the
// service's errors), for the screens to name it. On the fake data layer.

#include <memory>
#include <vector>

#include <QWidget>

#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "gtest/gtest.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_models/models_test.h"

namespace {

using Brindle::WaitingWork;
using Brindle::WaitReason;
using gui_test::Collection;
using gui_test::Id;

class FreshDataTest : public gui_test::ModelsTest {
 protected:
  void TearDown() override {
    root()->modules()->ShutdownModules();
    gui_test::ModelsTest::TearDown();
  }

  size_t SyncsAsked() { return fake()->LogOf("RunWaitingSync").size(); }
};

// Opening 我的相册, the shared albums or an album (also another album in the
// same page) asks once each; building a page asks nothing.
TEST_F(FreshDataTest, OpeningAnAlbumPageRunsAWaitingSync) {
  LoadAlbums({Collection(1, "a"), Collection(2, "b")});
  QWidget parent;
  auto mine = std::make_unique<MyAlbumsPage>(page_context());
  auto shared = std::make_unique<SharedAlbumsPage>(page_context());
  auto photos = std::make_unique<PhotoListPage>(page_context());
  for (QWidget* page : std::vector<QWidget*>{mine.get(), shared.get(), photos.get()})
    page->setParent(&parent);
  RunPending();
  EXPECT_EQ(0u, SyncsAsked());

  mine->WillShow();
  EXPECT_EQ(1u, SyncsAsked());
  shared->WillShow();
  EXPECT_EQ(2u, SyncsAsked());
  for (int64 album : {1, 2}) {
    NavigationParams params("display");
    params.SetUniqueID(kAlbumParamKey, Id(album));
    photos->SetParams(&params);
  }
  EXPECT_EQ(4u, SyncsAsked());
  // Signing in starts its own sync (not through this path).
  EXPECT_TRUE(fake()->LogOf("StartSync").empty());
}

class ReasonRecorder : public DataProxyObserver {
 public:
  void OnWaitReason(WaitingWork work, WaitReason reason) override {
    heard.emplace_back(work, reason);
  }
  std::vector<std::pair<WaitingWork, WaitReason> > heard;
};

// What each piece of work waits for, as the data layer tells it: kNone while
// it does not wait; observers hear each change once.
TEST_F(FreshDataTest, TheProxyTellsWhatTheWaitingWorkWaitsFor) {
  DataProxy* proxy = manager()->GetDataProxy();
  ASSERT_TRUE(proxy);
  ReasonRecorder recorder;
  proxy->observers().AddObserver(&recorder);
  for (WaitingWork work : {WaitingWork::kSync, WaitingWork::kUploads, WaitingWork::kExports})
    EXPECT_EQ(WaitReason::kNone, proxy->wait_reason(work));

  Raise(&Brindle::DataEventObserver::OnWaitReason, WaitingWork::kSync, WaitReason::kServiceErrors);
  Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(4000));
  Raise(&Brindle::DataEventObserver::OnWaitReason, WaitingWork::kUploads, WaitReason::kNetwork);
  Raise(&Brindle::DataEventObserver::OnUploadsWaiting, true);
  EXPECT_EQ(WaitReason::kServiceErrors, proxy->wait_reason(WaitingWork::kSync));
  EXPECT_EQ(WaitReason::kNetwork, proxy->wait_reason(WaitingWork::kUploads));
  EXPECT_EQ(WaitReason::kNone, proxy->wait_reason(WaitingWork::kExports));

  // Told again alike: no news.
  Raise(&Brindle::DataEventObserver::OnWaitReason, WaitingWork::kSync, WaitReason::kServiceErrors);
  EXPECT_EQ(2u, recorder.heard.size());

  // The sync runs again and the uploads go on: nothing waits.
  Raise(&Brindle::DataEventObserver::OnSyncStarted);
  Raise(&Brindle::DataEventObserver::OnUploadsWaiting, false);
  for (WaitingWork work : {WaitingWork::kSync, WaitingWork::kUploads, WaitingWork::kExports})
    EXPECT_EQ(WaitReason::kNone, proxy->wait_reason(work));
  proxy->observers().RemoveObserver(&recorder);
}

}  // namespace
