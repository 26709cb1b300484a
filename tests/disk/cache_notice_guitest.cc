// What the photo cache tells reaches the user once, in words that name what
// matters; a cache made anew for a damaged one is filled from the service
// at once.

#include <functional>
#include <string>
#include <vector>

#include "brindle/data/albums.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/shell/storage_messages.h"
#include "core/cache/cache_notice.h"
#include "core/runtime/event_notification.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"

namespace {

// Checks the path of a cache notice from the data layer to the user. In the fixture's tests the
// fake data layer raises events; the recording observer on the data proxy, the fake's log of
// requests and the albums model then show what the modules made of them. The other tests need no
// modules: they fill a notice by hand and look for phrases in the text built from it. The
// fixture's modules must exist before the observer is added and until it is removed.
class NoticeObserver : public DataProxyObserver {
 public:
  void OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) override {
    notices.push_back(notice);
  }
  std::vector<scoped_refptr<cache::CacheNotice> > notices;
};

class CacheNoticeTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    root()->modules()->InitModules();
    proxy()->observers().AddObserver(&observer_);
    // Requests logged while the modules start are dropped here, so the counts a test makes cover
    // only what its own events cause.
    fake()->ClearLog();
  }
  void TearDown() override {
    // The proxy is reached through the modules, so the observer has to come off before they are
    // shut down; it is registered by address and dies with the fixture.
    proxy()->observers().RemoveObserver(&observer_);
    root()->modules()->ShutdownModules();
    gui_test::FakeDataLayerTest::TearDown();
  }
  DataProxy* proxy() { return root()->modules()->GetDataProxy(); }

  NoticeObserver observer_;
};

TEST_F(CacheNoticeTest, ANoticeIsPassedOnAndANewCacheIsFilledAtOnce) {
  struct Case {
    const char* name;
    cache::CacheNotice::Kind kind;
    // True when the notice must lead to exactly one StartSync request, false when it must lead to
    // none.
    bool syncs;
  } cases[] = {
      {"a damaged database set aside", cache::CacheNotice::kDatabaseSetAside, true},
      {"work of the last run not kept", cache::CacheNotice::kWritesNotKept, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases run on the same fixture. Without clearing the list and the log, the second case
    // would count two notices and still see the first one's StartSync.
    observer_.notices.clear();
    fake()->ClearLog();
    scoped_refptr<cache::CacheNotice> notice(new cache::CacheNotice(c.kind));
    fake()->Raise(&Brindle::DataEventObserver::OnCacheNotice, notice);
    ASSERT_EQ(1u, observer_.notices.size());
    // Compares the pointers: observers get the very object that was raised, not a copy.
    EXPECT_EQ(notice, observer_.notices[0]);
    EXPECT_EQ(c.syncs ? 1u : 0u, fake()->LogOf("StartSync").size());
  }
}

// A cache that cannot be written is what the album pages say, not that the
// albums are on their way, until a synchronisation stores them.
TEST_F(CacheNoticeTest, ACacheThatCannotBeWrittenIsWhatTheAlbumPagesSay) {
  AlbumsModel* albums = root()->modules()->GetAlbumsModel();
  ASSERT_TRUE(albums);
  // Asks the model again at each call, so the same lambda shows the state after each event raised
  // below.
  auto page_notice = [albums]() {
    return GetAlbumPageNotice(false, albums->albums_synced(), albums->sync_waiting(),
                              albums->cache_cannot_store());
  };
  EXPECT_EQ(AlbumPageNotice::kSyncing, page_notice());
  fake()->Raise(
      &Brindle::DataEventObserver::OnCacheNotice,
      scoped_refptr<cache::CacheNotice>(new cache::CacheNotice(cache::CacheNotice::kCannotStore)));
  EXPECT_TRUE(albums->cache_cannot_store());
  EXPECT_EQ(AlbumPageNotice::kCannotStore, page_notice());
  // A synchronisation that waits for the service does not hide it.
  fake()->Raise(&Brindle::DataEventObserver::OnSyncWaiting, int64(5000));
  EXPECT_EQ(AlbumPageNotice::kCannotStore, page_notice());
  // With all four arguments true the answer is still kCannotStore: that state outranks the others.
  EXPECT_EQ(AlbumPageNotice::kCannotStore, GetAlbumPageNotice(true, true, true, true));
  // Completion clears the flag, and with it the page moves on to the empty tip rather than back to
  // kSyncing.
  fake()->Raise(&Brindle::DataEventObserver::OnSyncCompleted);
  EXPECT_FALSE(albums->cache_cannot_store());
  EXPECT_EQ(AlbumPageNotice::kEmptyTip, page_notice());
}

TEST(CacheNoticeTextTest, TheTextsNameWhatWasKeptAndWhatWasNot) {
  scoped_refptr<cache::CacheNotice> set_aside(
      new cache::CacheNotice(cache::CacheNotice::kDatabaseSetAside));
  set_aside->set_aside = FilePath("/data/42/photo.db.damaged-20260101-120000");
  set_aside->uploads_kept = 3;
  set_aside->not_kept.photos = {"海边.jpg"};
  set_aside->unnamed_uploads = 2;
  const QString text = CacheNoticeText(*set_aside);
  // The counts are told apart by their numbers: 3 uploads kept gives "3张", 2 unnamed ones give
  // "2张".
  for (const char* part : {"/data/42/photo.db.damaged-20260101-120000", "3张", "海边.jpg", "2张"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();

  scoped_refptr<cache::CacheNotice> unreadable(
      new cache::CacheNotice(cache::CacheNotice::kDatabaseSetAside));
  unreadable->readable = false;
  EXPECT_TRUE(CacheNoticeText(*unreadable).contains(QString::fromUtf8("无法读取")));

  cache::NotKept not_kept;
  // More photos than the text names: p0 to p19 are listed and the remaining 25 - 20 = 5 are summed
  // up as "另有5项". The absence of p20.jpg, checked at the end, pins the limit at exactly 20.
  for (int i = 0; i < 25; ++i) not_kept.photos.push_back("p" + std::to_string(i) + ".jpg");
  not_kept.albums = {"旅行"};
  not_kept.exports = 4;
  not_kept.other = 7;
  scoped_refptr<cache::CacheNotice> last_run(
      new cache::CacheNotice(cache::CacheNotice::kWritesNotKept));
  last_run->not_kept = not_kept;
  const QString lines = CacheNoticeText(*last_run);
  for (const char* part : {"上次运行", "p0.jpg", "p19.jpg", "另有5项", "旅行", "4张", "7项"})
    EXPECT_TRUE(lines.contains(QString::fromUtf8(part))) << part << "\n" << lines.toStdString();
  EXPECT_FALSE(lines.contains(QStringLiteral("p20.jpg")));
}

// A set-aside notice asks for a new import only of photos known to be lost,
// and names them; what waits or was kept is named as such.
TEST(CacheNoticeTextTest, ASetAsideNoticeAsksToImportAgainOnlyWhatIsLost) {
  // The leading "请" matters: the text for waiting uploads says "无需重新导入", which holds the same verb
  // but must not count as a request to import again.
  const QString again = QString::fromUtf8("请重新导入");
  struct Case {
    const char* name;
    std::function<void(cache::CacheNotice*)> fill;
    bool asks_again;
    std::vector<const char*> shown;
    // Phrases that would mislead in this case. They also catch what |shown| cannot: "有2张" is found
    // inside "另有2张" too, so only the ban on "另有" proves that the text does not speak of further
    // photos when none was named.
    std::vector<const char*> not_shown;
  } cases[] = {
      {"nothing was waiting", [](cache::CacheNotice*) {}, false, {"正在从服务器重新同步"}, {}},
      {"every upload kept",
       [](cache::CacheNotice* n) { n->uploads_kept = 3; },
       false,
       {"3张", "继续上传"},
       {}},
      {"uploads that could not be read, by name",
       [](cache::CacheNotice* n) {
         n->not_kept.photos = {"IMG_0001.jpg", "海边.jpg"};
       },
       true,
       {"IMG_0001.jpg", "海边.jpg"},
       {}},
      {"no room for a new cache: the uploads wait",
       [](cache::CacheNotice* n) {
         // The uploads go into |uploads_waiting|, not |not_kept|: they are still to be carried
         // over, so the text names them without asking for an import, and it must not claim a new
         // synchronisation is under way.
         n->new_cache_made = false;
         n->uploads_waiting = {"IMG_0002.jpg"};
       },
       false,
       {"IMG_0002.jpg", "暂时无法新建", "无需重新导入"},
       {"正在从服务器重新同步"}},
      {"uploads none of which could be named",
       [](cache::CacheNotice* n) { n->unnamed_uploads = 2; },
       true,
       {"有2张"},
       {"另有"}},
      {"uploads beyond those named",
       [](cache::CacheNotice* n) {
         n->not_kept.photos = {"IMG_0003.jpg"};
         n->unnamed_uploads = 2;
       },
       true,
       {"IMG_0003.jpg", "另有2张"},
       {}},
      {"a file that could not be read at all",
       [](cache::CacheNotice* n) { n->readable = false; },
       true,
       {"无法得知"},
       {"需要重新导入"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh notice for each case, so that |fill| sets only what differs from the defaults and
    // nothing carries over from the case before.
    scoped_refptr<cache::CacheNotice> notice(
        new cache::CacheNotice(cache::CacheNotice::kDatabaseSetAside));
    notice->set_aside = FilePath("/data/42/photo.db.damaged-20260101-120000");
    c.fill(notice.get());
    const QString text = CacheNoticeText(*notice);
    // Checked in both directions: a missing request fails where photos are lost, and a needless
    // one fails where they are kept or waiting.
    EXPECT_EQ(c.asks_again, text.contains(again)) << text.toStdString();
    for (const char* part : c.shown)
      EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    for (const char* part : c.not_shown)
      EXPECT_FALSE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
  }
}

}  // namespace
