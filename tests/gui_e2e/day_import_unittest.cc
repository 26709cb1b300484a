// More of the user's day against the demo world: a folder of photos
// imported into "Trip" and followed on the task page, an invitation from the
// contacts page, and a share pushed while the user is signed in. What the
// screen shows is checked against the fake and on disk.

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "brindle/data/albums.h"
#include "brindle/data/brindle_version.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/contact/contact_page.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/message_view.h"
#include "brindle/gui/home/message_line_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/tasks/task_page.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "core/runtime/unique_id.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_e2e/program_test.h"

namespace e2e {
namespace {

const QString kDemoLogin = QString::fromUtf8(fake::DemoWorld::kDemoLogin);
const QString kDemoPassword = QString::fromUtf8(fake::DemoWorld::kDemoPassword);
// Long waits: 200 uploads under the sanitizers on a busy machine.
const int kLongWaitMs = 300000;

bool WriteBytes(const FilePath& path, const std::string& bytes) {
  return file_util::WriteFile(path, bytes.data(), static_cast<int>(bytes.size())) ==
         static_cast<int>(bytes.size());
}

class DayImportTest : public ProgramTest {
 protected:
  // The id of |user|'s own album named |name| in the fake.
  UniqueID OwnAlbumNamed(int64_t user, const std::string& name) {
    UniqueID found;
    demo_->world()->With(user, [&](fake::FakeUserWorld* world) {
      for (const fake::FakeCollection& album : world->albums)
        if (album.collection.name() == name) found = UniqueID::FromBytes(album.collection.id());
    });
    return found;
  }

  // Opens the album through "我的相册" (a double click on its tile) and
  // waits for its photo page with |photos| photos.
  PhotoListPage* OpenOwnAlbum(const UniqueID& album, size_t photos) {
    LeftViewAlbumItem* mine = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE)));
    if (!mine) return nullptr;
    // The list's title row.
    Click(mine, QPoint(mine->width() / 2, 8));
    AlbumListPage* albums = nullptr;
    int index = -1;
    WaitFor([&] {
      albums = VisibleChild<AlbumListPage>();
      if (!albums) return false;
      const auto& ids = albums->album_ids();
      const auto at = std::find(ids.begin(), ids.end(), album);
      index = at == ids.end() ? -1 : static_cast<int>(at - ids.begin());
      return index >= 0 && albums->list()->GetItemAt(index);
    });
    if (index < 0) {
      ADD_FAILURE() << "album page: " << (albums ? "made" : "none") << ", visible "
                    << (albums && albums->isVisible()) << ", "
                    << (albums ? albums->album_ids().size() : 0) << " albums";
      return nullptr;
    }
    // A click selects the tile; a double click opens it.
    QWidget* tile = albums->list()->GetItemAt(index);
    Click(tile);
    QTest::mouseDClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
    PhotoListPage* page = nullptr;
    WaitFor([&] {
      page = VisibleChild<PhotoListPage>();
      return page && page->album_id() == album && page->photo_ids().size() == photos;
    });
    if (page && page->album_id() == album && page->photo_ids().size() == photos) return page;
    ADD_FAILURE() << "photo page: " << (page ? "made" : "none") << ", visible "
                  << (page && page->isVisible()) << ", " << (page ? page->photo_ids().size() : 0)
                  << " photos";
    return nullptr;
  }

  // Clicks the left panel's entry of |page_id| and waits for the page.
  template <class Page>
  Page* OpenLeftPage(const char* page_id) {
    Click(WaitForVisible(QStringLiteral("left.") + page_id));
    Page* page = nullptr;
    WaitFor([&] {
      page = VisibleChild<Page>();
      return page != nullptr;
    });
    return page;
  }
};

// A folder of 200 photos imported into "Trip": the photo page lists them,
// the task page shows the uploads with their progress, 全部停止 pauses and
// 全部开始 resumes them, rows leave as the uploads finish, and the fake then
// holds every photo byte for byte in "Trip".
TEST_F(DayImportTest, ImportFolderIntoTripFollowedOnTaskPage) {
  WriteProfile();
  const int kPhotos = 200;
  const FilePath folder = temp_dir().Append("旅行 照片");
  ASSERT_TRUE(file_util::CreateDirectory(folder));
  QStringList paths;
  std::map<std::string, std::string> files;  // file name -> bytes
  for (int i = 1; i <= kPhotos; ++i) {
    const std::string name = "DSC_" + std::to_string(10000 + i).substr(1) + ".jpg";
    // Small pictures keep the import affordable under the sanitizers.
    const std::string bytes =
        fake::DemoWorld::MakeJpeg(static_cast<uint32_t>(i) * 2654435761u, 160, 120);
    ASSERT_TRUE(WriteBytes(folder.Append(name), bytes));
    files[name] = bytes;
    paths << QString::fromStdString(folder.Append(name).value());
  }
  // Originals stall until the user stops and starts the uploads again.
  fake::UploadFault stall;
  stall.request = fake::UploadRequest::kOriginal;
  stall.action = fake::UploadFault::kStall;
  stall.times = -1;
  demo_->upload()->AddFault(stall);
  const UniqueID trip = OwnAlbumNamed(fake::DemoWorld::kDemoUser, "Trip");
  ASSERT_TRUE(trip.IsValid());
  const size_t trip_before = static_cast<size_t>(fake::DemoWorld::kTripPhotos);

  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    PhotoListPage* trip_page = OpenOwnAlbum(trip, trip_before);
    ASSERT_TRUE(trip_page) << "no photo page of Trip";
    file_dialogs_.set_answer(paths);
    Click(trip_page->add_photo_button());
    ASSERT_EQ(1, file_dialogs_.runs());
    EXPECT_EQ(FileDialogRequest::OPEN_FILES, file_dialogs_.last_request().kind);

    // The task page: every upload, the first one running.
    TaskPage* tasks = OpenLeftPage<TaskPage>("w4k.task");
    ASSERT_TRUE(tasks) << "no task page";
    TaskListData* model = tasks->model();
    ASSERT_TRUE(
        WaitFor([&] { return model->built() && model->upload_count() == kPhotos; }, kLongWaitMs))
        << "the task page lists " << model->upload_count();
    // The photo whose original the fake is holding.
    std::string running_id;
    ASSERT_TRUE(WaitFor([&] {
      for (const std::string& id : demo_->upload()->PhotoIds()) {
        TaskViewItem* tile = model->GetUploadTile(UniqueID::FromBytes(id));
        if (tile && tile->GetState() == TaskRecord::kRunning) running_id = id;
      }
      return !running_id.empty();
    })) << "no upload running on the task page";
    TaskViewItem* running = model->GetUploadTile(UniqueID::FromBytes(running_id));
    EXPECT_TRUE(files.count(running->name().toStdString())) << running->name().toStdString();
    EXPECT_GE(running->progress(), 0);
    EXPECT_LE(running->progress(), 100);
    EXPECT_TRUE(model->running());
    EXPECT_TRUE(tasks->stop_button()->isEnabled());
    EXPECT_FALSE(tasks->start_button()->isEnabled());
    Screenshot(MainWindowWidget(), "40-import-progress.png");

    // 全部停止: the queue pauses and the page lists the uploads afresh.
    Click(FindVisible("task.stop"));
    EXPECT_TRUE(WaitFor([&] {
      return !model->running() && tasks->start_button()->isEnabled() &&
             !tasks->stop_button()->isEnabled() && model->upload_count() == kPhotos;
    })) << "全部停止 did not pause the uploads";
    Screenshot(MainWindowWidget(), "41-import-stopped.png");

    // 全部开始 with the fake answering again: rows leave as uploads finish.
    demo_->upload()->ClearFaults();
    Click(FindVisible("task.start"));
    EXPECT_TRUE(WaitFor([&] {
      return model->running() && tasks->stop_button()->isEnabled() &&
             !tasks->start_button()->isEnabled();
    })) << "全部开始 did not resume the uploads";
    EXPECT_TRUE(
        WaitFor([&] { return model->upload_count() < static_cast<size_t>(kPhotos); }, kLongWaitMs))
        << "no finished upload left the task page";
    // Still shown running (a list asked for by 全部停止 may come after
    // 全部开始); an emptied list shows its placeholder with both disabled.
    EXPECT_TRUE(model->running());
    if (model->upload_count() > 0) {
      EXPECT_TRUE(tasks->stop_button()->isEnabled());
      EXPECT_FALSE(tasks->start_button()->isEnabled());
    }
    Screenshot(MainWindowWidget(), "42-import-rows-leaving.png");
    EXPECT_TRUE(WaitFor([&] { return model->upload_count() == 0; }, kLongWaitMs))
        << model->upload_count() << " uploads still listed";
    EXPECT_TRUE(WaitFor([&] { return tasks->empty_tip() && tasks->empty_tip()->isVisible(); }))
        << "no empty-list placeholder";
    Screenshot(MainWindowWidget(), "43-import-done.png");

    // Trip lists the imported photos.
    PhotoListPage* trip_after = OpenOwnAlbum(trip, trip_before + kPhotos);
    EXPECT_TRUE(trip_after) << "Trip does not list the imported photos";
    if (trip_after) Screenshot(MainWindowWidget(), "44-trip-after-import.png");

    // The fake holds each photo byte for byte, in Trip.
    std::map<std::string, int> held;  // original bytes -> count
    std::vector<std::string> uploaded;
    for (const std::string& id : demo_->upload()->PhotoIds()) {
      std::string original;
      if (demo_->upload()->Complete(id) && demo_->upload()->Original(id, &original)) {
        ++held[original];
        uploaded.push_back(id);
      }
    }
    for (const auto& file : files)
      EXPECT_EQ(1, held[file.second]) << file.first << " is not held once";
    EXPECT_EQ(static_cast<size_t>(kPhotos), uploaded.size());
    std::vector<std::string> trip_ids;
    demo_->world()->WithAlbum(trip.ToBytes(),
                              [&](int64_t, fake::FakeUserWorld*, fake::FakeCollection* album) {
                                trip_ids = album->photo_ids;
                              });
    EXPECT_EQ(trip_before + kPhotos, trip_ids.size());
    for (const std::string& id : uploaded) {
      EXPECT_NE(trip_ids.end(), std::find(trip_ids.begin(), trip_ids.end(), id))
          << "an uploaded photo is not in Trip";
    }
  };
  EXPECT_EQ(0, RunProgram(day));

  // On disk: the imported files are as they were.
  for (const auto& file : files) {
    std::string bytes;
    EXPECT_TRUE(file_util::ReadFileToString(folder.Append(file.first), &bytes)) << file.first;
    EXPECT_TRUE(bytes == file.second) << file.first << " changed";
  }
}

// 邀请 on the contacts page opens the service's invitation address, only
// when it is an http/https address on the service's or the web site's host;
// any other answer opens the web site's log-in page instead.
TEST_F(DayImportTest, ContactsInviteOpensOnlyTheServicesAddress) {
  WriteProfile();
  // The web site on a host name of its own, so that its log-in page is told
  // apart from the service's addresses.
  const QUrl root(QString::fromStdString(service_.http_root()));
  const QString web_host = QStringLiteral("http://localhost:%1").arg(root.port());
  FilePath exe;
  ASSERT_TRUE(PathService::Get(base::DIR_EXE, &exe));
  const std::string config = demo_->PagesConfigJson(web_host.toStdString());
  ASSERT_TRUE(WriteBytes(exe.Append("data").Append("config.json"), config));
  const QString login_page = web_host + "/user/login.htm?src=pc";
  const QString invitation =
      QStringLiteral("http://127.0.0.1/invite?from=%1").arg(fake::DemoWorld::kDemoUser);
  gui_test::RecordingUrlOpener opener;

  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    ContactPage* page = OpenLeftPage<ContactPage>("w4k.contact");
    ASSERT_TRUE(page) << "no contacts page";
    ASSERT_TRUE(WaitForVisible("contact.invite"));
    Screenshot(MainWindowWidget(), "45-contacts-invite.png");

    const struct {
      const char* what;
      bool queued;  // else the fake's own answer
      int status;
      const char* reply;
      QString opened;
    } cases[] = {
        {"the service's invitation", false, 200, "", invitation},
        {"another host", true, 200, "http://elsewhere.example/invite?from=1001", login_page},
        {"a script address", true, 200, "javascript:alert(1)", login_page},
        {"a local file", true, 200, "file:///etc/passwd", login_page},
        {"a refusal", true, 200, "ERROR", login_page},
        {"a failed request", true, 500, "", login_page},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      opener.Clear();
      if (c.queued) account_->SetInviteReply(c.status, c.reply);
      Click(FindVisible("contact.invite"));
      ASSERT_TRUE(WaitFor([&] { return !opener.urls().empty(); })) << "nothing opened";
      ASSERT_EQ(1u, opener.urls().size());
      const QUrl opened = opener.urls()[0];
      EXPECT_EQ(c.opened, opened.toString());
      EXPECT_TRUE(opened.scheme() == "http" || opened.scheme() == "https");
      EXPECT_TRUE(opened.host() == root.host() || opened.host() == QUrl(web_host).host())
          << opened.toString().toStdString();
    }
  };
  EXPECT_EQ(0, RunProgram(day));
}

// 小林 shares a new album while the user is signed in: the pushed notice
// waits for the synchronisation that brings the album, then shows in the
// message bar with a link that opens the album. The update check meanwhile
// answers "no update" and nothing is offered.
TEST_F(DayImportTest, PushedShareOfANewAlbumReachesTheMessageBar) {
  WriteProfile();
  // The service holds a poll open until it has something to say (longer
  // than this stretch runs).
  account_->set_push_hold(std::chrono::seconds(600));
  const std::string kName = "小林的新相册";
  const int kPhotos = 4;
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    LeftViewAlbumItem* friends = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_FRIENDS)));
    ASSERT_TRUE(friends);
    // The first synchronisation is done: 小林's shared album is listed.
    ASSERT_TRUE(WaitFor([&] { return friends->FindFriendRow(fake::DemoWorld::kFriendUser); }));
    AlbumsModel* albums = root()->modules()->GetAlbumsModel();

    // One poll waits at the service: the program does not poll again while
    // it is out.
    ASSERT_TRUE(WaitFor([&] { return account_->waiting_polls() == 1; })) << "no poll held open";
    const int polls_before = account_->push_polls();

    const UniqueID album = UniqueID::FromBytes(demo_->ShareNewAlbumWithDemoUser(kName, kPhotos));
    EXPECT_FALSE(albums->FindAlbum(album)) << "known before the sync";
    MessageView* bar = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      bar = static_cast<MessageView*>(root()->views()->GetView(VIEW_ID_MESSAGE_BAR));
      return bar && bar->isVisible() && bar->has_message();
    })) << "the share notice did not reach the message bar";
    // The share answered the held poll, and the next one is held again.
    EXPECT_TRUE(WaitFor(
        [&] { return account_->push_polls() > polls_before && account_->waiting_polls() == 1; }));
    // The notice came after the synchronisation brought the album.
    EXPECT_TRUE(albums->FindAlbum(album));
    EXPECT_TRUE(WaitFor([&] { return friends->FindAlbumRow(album) != nullptr; }));
    QStringList texts;
    Link* album_link = nullptr;
    for (QLabel* label : bar->text_view()->findChildren<QLabel*>()) {
      texts << label->text();
      if (label->text() == QString::fromStdString(kName)) album_link = qobject_cast<Link*>(label);
    }
    // The sender: 小林 by name once the contacts are loaded, else by login.
    const QString all = texts.join(QString());
    EXPECT_TRUE(all.startsWith(QStringLiteral("小林")) ||
                all.startsWith(QString::fromUtf8(fake::DemoWorld::kFriendLogin)))
        << texts.join('|').toStdString();
    ASSERT_TRUE(album_link) << "no link to the album: " << texts.join('|').toStdString();
    Screenshot(MainWindowWidget(), "50-share-notice.png");

    // The link opens the album with the fake's photos.
    Click(album_link);
    PhotoListPage* page = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      page = VisibleChild<PhotoListPage>();
      return page && page->album_id() == album &&
             page->photo_ids().size() == static_cast<size_t>(kPhotos);
    })) << "the link did not open the shared album";
    Screenshot(MainWindowWidget(), "51-shared-album.png");

    // The update check (made a while after start) finds no update.
    ASSERT_TRUE(WaitFor([&] { return !demo_->updates()->checked_version().empty(); }))
        << "no update check";
    EXPECT_EQ(std::string(brindle::kVersion), demo_->updates()->checked_version());
    EXPECT_EQ(0, demo_->updates()->package_requests());
    EXPECT_FALSE(FindVisible("alert.ok")) << "something was offered";
  };
  EXPECT_EQ(0, RunProgram(day));
}

// The second user: his name, and his own albums in the left panel,
// none of the first user's.
TEST_F(DayImportTest, SecondUserSeesHisOwnAlbums) {
  WriteProfile();
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(QString::fromUtf8(fake::DemoWorld::kFriendLogin),
                                 QString::fromUtf8(fake::DemoWorld::kFriendPassword), false));
    EXPECT_EQ(fake::DemoWorld::kFriendUser, root()->data_layer()->CurrentUserId());
    QLabel* name = qobject_cast<QLabel*>(WaitForVisible("topbar.name"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(WaitFor([&] { return name->text() == QStringLiteral("小林"); }))
        << "top bar name: " << name->text().toStdString();
    LeftViewAlbumItem* mine = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE)));
    ASSERT_TRUE(mine);
    for (const char* name : {"小林的照片", "小林的旅行", "小林的猫"}) {
      const UniqueID album = OwnAlbumNamed(fake::DemoWorld::kFriendUser, name);
      ASSERT_TRUE(album.IsValid()) << name;
      EXPECT_TRUE(WaitFor([&] { return mine->FindAlbumRow(album) != nullptr; }))
          << "no row for " << name;
    }
    for (const char* name : {"Trip", "10000张"}) {
      EXPECT_FALSE(mine->FindAlbumRow(OwnAlbumNamed(fake::DemoWorld::kDemoUser, name))) << name;
    }
    Screenshot(MainWindowWidget(), "52-second-user-albums.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

}  // namespace
}  // namespace e2e
