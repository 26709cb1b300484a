// The day's browse, account and upload stretches again, with the fake
// service failing on purpose through its interceptor: server errors (500),
// slow replies, replies cut short and connections dropped on thumbnails,
// display copies, the avatar and the password; an upload the service
// refuses for want of space. The program must neither crash nor hang, must
// show each failure as it shows failures (tips, error tiles), must show no
// failure as success (checked against the fake), and must work again once
// the faults are spent.

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QLabel>
#include <QTest>

#include "base/file_path.h"
#include "base/file_util.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/tasks/task_page.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/shell/program_root.h"
#include "core/runtime/unique_id.h"
#include "tests/gui_e2e/photo_screen.h"
#include "tests/gui_e2e/program_test.h"

namespace e2e {
namespace {

const QString kDemoLogin = QString::fromUtf8(fake::DemoWorld::kDemoLogin);
const QString kDemoPassword = QString::fromUtf8(fake::DemoWorld::kDemoPassword);

// Faults that hit, in turn, the requests whose path starts with a prefix;
// a request with no fault left goes to its handler untouched. Runs on the
// service's threads.
class FaultPlan {
 public:
  enum Kind {
    kServerError,  // 500 with a plain text body
    kSlow,         // the handler's reply, its head held back for a while
    kCut,          // the handler's reply, half its body, then the connection closes
    kDrop,         // a head promising a body, then the connection closes
  };

  void Add(const std::string& prefix, std::vector<Kind> kinds) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Kind kind : kinds) plan_[prefix].push_back(kind);
  }
  // How many faults planned for |prefix| have not hit a request yet.
  size_t Remaining(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = plan_.find(prefix);
    return found == plan_.end() ? 0 : found->second.size();
  }
  // Whether every fault planned for |prefix| has hit a request.
  bool Spent(const std::string& prefix) const { return Remaining(prefix) == 0; }

  fake::Interceptor interceptor() {
    return [this](const fake::FakeRequest& request, const fake::Handler& next) {
      Kind kind;
      if (!Take(request.path, &kind)) return next(request);
      return Apply(kind, request, next);
    };
  }

 private:
  bool Take(const std::string& path, Kind* kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : plan_) {
      if (path.compare(0, entry.first.size(), entry.first) != 0 || entry.second.empty()) continue;
      *kind = entry.second.front();
      entry.second.pop_front();
      return true;
    }
    return false;
  }

  static fake::FakeResponse Apply(Kind kind, const fake::FakeRequest& request,
                                  const fake::Handler& next) {
    fake::FakeResponse response;
    switch (kind) {
      case kServerError: return fake::FakeResponse::Text(500, "internal error");
      case kSlow:
        response = next(request);
        response.head_delay_ms = 1500;
        return response;
      case kCut: {
        response = next(request);
        const size_t full = response.body.size();
        response.body.resize(full / 2);
        response.Header("Content-Length", std::to_string(full));
        response.close = true;
        return response;
      }
      case kDrop:
        response = fake::FakeResponse::Text(200, std::string());
        response.Header("Content-Length", "64");
        response.close = true;
        return response;
    }
    return response;
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::deque<Kind>> plan_;
};

class FaultsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    service_.SetInterceptor(faults_.interceptor());
    WriteProfile();
  }
  void TearDown() override {
    service_.SetInterceptor(nullptr);
    ProgramTest::TearDown();
  }

  UniqueID OwnAlbumNamed(const std::string& name) {
    UniqueID id;
    demo_->world()->With(fake::DemoWorld::kDemoUser, [&](fake::FakeUserWorld* world) {
      for (const fake::FakeCollection& album : world->albums)
        if (album.collection.name() == name) id = UniqueID::FromBytes(album.collection.id());
    });
    return id;
  }

  // Clicks the album's row in the left panel; its photo page once shown
  // with |count| photos, else null.
  PhotoListPage* OpenAlbum(const UniqueID& album, size_t count) {
    TreeView* tree = nullptr;
    QPoint point;
    if (!WaitFor([&] { return FindOwnAlbumRow(album, &tree, &point); })) return nullptr;
    Click(tree, point);
    PhotoListPage* page = nullptr;
    WaitFor([&] {
      page = ShownPhotoPage();
      return page && page->album_id() == album && page->photo_ids().size() == count;
    });
    return page && page->album_id() == album ? page : nullptr;
  }

  FaultPlan faults_;
};

// Thumbnails fail in every way while "Trip" opens: the tiles stay empty
// frames, nothing breaks, and once the faults are spent a return to the
// album shows every tile's picture.
TEST_F(FaultsTest, BrowseThroughFaults) {
  faults_.Add("thumbnails",
              {FaultPlan::kServerError, FaultPlan::kCut, FaultPlan::kSlow, FaultPlan::kDrop});
  const UniqueID trip = OwnAlbumNamed("Trip");
  ASSERT_TRUE(trip.IsValid());
  const size_t count = fake::DemoWorld::kTripPhotos;
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    PhotoListPage* page = OpenAlbum(trip, count);
    ASSERT_TRUE(page) << "no photo page for Trip";
    Screenshot(MainWindowWidget(), "60-thumbnails-failing.png");
    // The user leaves and comes back until the faults are spent and every
    // tile on screen has its picture. A visit is over when the screen is
    // filled, or when the program asked for thumbnails and has no request
    // left under way (a failed thumbnail is asked for again on the next
    // visit).
    const ThumbCache* cache = root()->modules()->GetThumbCache();
    auto idle = [cache] {
      return cache->photo_queue().in_flight_count() == 0 &&
             cache->photo_queue().foreground().empty() && cache->photo_queue().background().empty();
    };
    size_t asked = 0;
    for (int visit = 0; visit < 12; ++visit) {
      WaitFor([&] {
        return ScreenFilled(trip, count) ||
               (service_.RequestsFor("thumbnails").size() > asked && idle());
      });
      if (ScreenFilled(trip, count)) break;
      asked = service_.RequestsFor("thumbnails").size();
      root()->navigator()->NavigateTo(kHomePageId);
      ASSERT_TRUE(OpenAlbum(trip, count)) << "Trip did not open again";
    }
    EXPECT_TRUE(faults_.Spent("thumbnails"));
    EXPECT_TRUE(ScreenFilled(trip, count)) << "tiles without pictures after the faults";
    Screenshot(MainWindowWidget(), "61-thumbnails-after-faults.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

// Photos opened large while their display copies fail every way (refused,
// cut short, dropped, slow), the user stepping on without waiting: each
// photo asks for its copy, and once the faults are spent every one shows
// its own picture: the one on screen by itself (its failures are asked
// again after growing pauses), the ones passed on the way when shown again.
TEST_F(FaultsTest, LargePhotosThroughFaults) {
  faults_.Add("photo/dispay", {FaultPlan::kServerError, FaultPlan::kCut, FaultPlan::kDrop,
                               FaultPlan::kSlow, FaultPlan::kServerError, FaultPlan::kCut,
                               FaultPlan::kDrop, FaultPlan::kServerError});
  const UniqueID trip = OwnAlbumNamed("Trip");
  ASSERT_TRUE(trip.IsValid());
  const size_t count = fake::DemoWorld::kTripPhotos;
  const int opened = 5;
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    PhotoListPage* page = OpenAlbum(trip, count);
    ASSERT_TRUE(page) << "no photo page for Trip";
    const std::vector<UniqueID> ids = page->photo_ids();
    PhotoGridItem* tile = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tile = TileOf(page, ids[0])) != nullptr; }));
    DoubleClick(tile);
    PhotoOverlayView* overlay = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      overlay = Overlay();
      return overlay && overlay->shown() && overlay->isVisible();
    })) << "no photo detail after a double click";
    ImageDisplayView* image = overlay->pane()->image();
    QWidget* window = MainWindowWidget()->window();
    auto display_asks = [&](const UniqueID& photo) {
      return service_.RequestsFor("photo/dispay/" + photo.ToHexString()).size();
    };
    auto showing = [&](int k) {
      return WaitFor([&] {
        return image->photo() == ids[k] && image->shows_current_photo() &&
               !image->bitmap().isNull() && !image->load_failed();
      });
    };

    // On through the album without waiting for the pictures: each photo is
    // loaded (its record held, its copy asked for) before the next key.
    auto loaded = [&](int k) {
      return WaitFor([&] { return image->photo() == ids[k] && !image->waiting_for_record(); });
    };
    for (int k = 1; k < opened; ++k) {
      ASSERT_TRUE(loaded(k - 1));
      QTest::keyClick(image, Qt::Key_Right);
    }
    ASSERT_TRUE(loaded(opened - 1));
    Screenshot(window, "65-large-photo-failing.png");
    for (int k = 0; k < opened; ++k)
      EXPECT_TRUE(WaitFor([&] { return display_asks(ids[k]) > 0; }))
          << "photo " << k << " asked nothing";

    // The photo on screen comes by itself.
    EXPECT_TRUE(showing(opened - 1))
        << "the last photo opened shows no picture; failed " << image->load_failed();
    // Every one of the five photos asked, so at least five of the eight
    // faults have been met; how many more depends on which request drew the
    // slow one, which delivers its picture.
    EXPECT_LE(faults_.Remaining("photo/dispay"), 3u);
    Screenshot(window, "66-large-photo-after-faults.png");
    // Every photo passed on the way shows its own when shown again.
    for (int k = opened - 2; k >= 0; --k) {
      QTest::keyClick(image, Qt::Key_Left);
      EXPECT_TRUE(showing(k)) << "photo " << k << " shows no picture";
    }
  };
  EXPECT_EQ(0, RunProgram(day));
}

// The account page through failing replies: a slow space answer still
// arrives; an avatar the service refuses (500) or whose connection drops
// before it is taken is reported failed and the fake keeps the old one; a password change
// answered with 500 or a dropped connection is reported failed and the
// fake keeps the old password. Then both succeed.
TEST_F(FaultsTest, AccountThroughFaults) {
  faults_.Add("users/default/spaceinfo", {FaultPlan::kSlow});
  faults_.Add("uploadHeadPortrait", {FaultPlan::kServerError, FaultPlan::kDrop});
  faults_.Add("modifyPassword", {FaultPlan::kServerError, FaultPlan::kDrop});
  const FilePath picture = temp_dir().Append("头像.jpg");
  const std::string picture_bytes = fake::DemoWorld::MakeJpeg(99, 300, 200);
  ASSERT_EQ(
      static_cast<int>(picture_bytes.size()),
      file_util::WriteFile(picture, picture_bytes.data(), static_cast<int>(picture_bytes.size())));
  const int64_t user = fake::DemoWorld::kDemoUser;
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    Click(WaitForVisible("topbar.manage"));
    AccountPage* page = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      page = MainWindowWidget()->findChild<AccountPage*>();
      return page && page->isVisible();
    })) << "no account page";
    EXPECT_TRUE(WaitFor([&] {
      return page->space_view()->space_label()->text() == QStringLiteral("已使用1.00GB，共5.00GB");
    })) << page->space_view()->space_label()->text().toStdString();

    // The avatar: refused, dropped, then taken. A tip keeps its last
    // text, so an attempt is over once the service saw its request and the
    // page takes a new picture again.
    const std::string before = account_->Avatar(user);
    file_dialogs_.set_answer({QString::fromStdString(picture.value())});
    auto tip = [&] { return page->tip_host()->bubble()->text(); };
    for (int attempt = 0; attempt < 3; ++attempt) {
      const size_t sent = service_.RequestsFor("uploadHeadPortrait").size();
      QWidget* link = WaitForVisible("account.avatar.change");
      ASSERT_TRUE(link);
      Click(link);
      const QString expected =
          attempt < 2 ? QStringLiteral("头像更新失败！") : QStringLiteral("头像更新成功！");
      EXPECT_TRUE(WaitFor([&] {
        return service_.RequestsFor("uploadHeadPortrait").size() > sent && link->isEnabled() &&
               tip() == expected;
      })) << "attempt "
          << attempt << ": " << tip().toStdString();
      if (attempt == 2) break;
      EXPECT_EQ(before, account_->Avatar(user)) << "attempt " << attempt;
      if (attempt == 0) Screenshot(MainWindowWidget(), "62-avatar-failed.png");
    }
    EXPECT_TRUE(faults_.Spent("uploadHeadPortrait"));
    EXPECT_NE(before, account_->Avatar(user)) << "the fake holds the old avatar";

    // The password: refused, dropped, then changed.
    Click(FindVisible("account.password"));
    ASSERT_TRUE(WaitForVisible("password.old")) << "no password dialog";
    ChangePasswordDialog* dialog = MainWindowWidget()->findChild<ChangePasswordDialog*>();
    ASSERT_TRUE(dialog);
    auto dialog_tip = [&] { return dialog->tip_host()->bubble()->text(); };
    for (int attempt = 0; attempt < 2; ++attempt) {
      const size_t sent = service_.RequestsFor("modifyPassword").size();
      TypeInto(FindVisible("password.old"), kDemoPassword);
      TypeInto(FindVisible("password.new"), "n3wPass5678");
      TypeInto(FindVisible("password.repeat"), "n3wPass5678");
      QWidget* confirm = FindVisible("password.confirm");
      ASSERT_TRUE(confirm);
      Click(confirm);
      EXPECT_TRUE(WaitFor([&] {
        return service_.RequestsFor("modifyPassword").size() > sent && confirm->isEnabled() &&
               dialog_tip() == QStringLiteral("密码更改失败！");
      })) << "attempt "
          << attempt << ": " << dialog_tip().toStdString();
      EXPECT_EQ(std::string(fake::DemoWorld::kDemoPassword),
                account_->Password(fake::DemoWorld::kDemoLogin))
          << "attempt " << attempt;
      if (attempt == 0) Screenshot(MainWindowWidget(), "63-password-failed.png");
    }
    EXPECT_TRUE(faults_.Spent("modifyPassword"));
    TypeInto(FindVisible("password.old"), kDemoPassword);
    TypeInto(FindVisible("password.new"), "n3wPass5678");
    TypeInto(FindVisible("password.repeat"), "n3wPass5678");
    Click(FindVisible("password.confirm"));
    EXPECT_TRUE(WaitFor([&] {
      return account_->Password(fake::DemoWorld::kDemoLogin) == "n3wPass5678";
    })) << "the fake holds the old password";
  };
  EXPECT_EQ(0, RunProgram(day));
}

// An upload the service refuses for want of space: the task page's tile
// shows "您的可用空间不足" and the fake holds no finished photo.
TEST_F(FaultsTest, UploadRefusedForWantOfSpace) {
  const FilePath photo = temp_dir().Append("上传 1.jpg");
  const std::string photo_bytes = fake::DemoWorld::MakeJpeg(5, 640, 480);
  ASSERT_EQ(static_cast<int>(photo_bytes.size()),
            file_util::WriteFile(photo, photo_bytes.data(), static_cast<int>(photo_bytes.size())));
  fake::UploadFault no_space;
  no_space.request = fake::UploadRequest::kOriginal;
  no_space.action = fake::UploadFault::kStatus;
  no_space.status = 500;
  no_space.body = "126";
  no_space.times = -1;
  demo_->upload()->AddFault(no_space);
  const UniqueID trip = OwnAlbumNamed("Trip");
  ASSERT_TRUE(trip.IsValid());
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    PhotoListPage* page = OpenAlbum(trip, fake::DemoWorld::kTripPhotos);
    ASSERT_TRUE(page) << "no photo page for Trip";
    file_dialogs_.set_answer({QString::fromStdString(photo.value())});
    Click(page->add_photo_button());
    ASSERT_TRUE(WaitFor([] { return root()->data_layer()->HasTransferTasks(); }))
        << "no upload started";

    Click(WaitForVisible(QStringLiteral("left.%1").arg(QString::fromUtf8(kTaskPageId))));
    TaskPage* tasks = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      tasks = MainWindowWidget()->findChild<TaskPage*>();
      return tasks && tasks->isVisible() && tasks->model() && tasks->model()->upload_count() == 1;
    })) << "no upload on the task page";
    TaskViewItem* tile = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      for (TaskViewItem* item : tasks->findChildren<TaskViewItem*>()) {
        if (item->is_upload() && item->GetState() == TaskStatusView::kError) tile = item;
      }
      return tile != nullptr;
    })) << "the refused upload shows no error";
    if (tile) {
      EXPECT_EQ(QStringLiteral("您的可用空间不足"), tile->status_view().text());
    }
    Screenshot(MainWindowWidget(), "64-upload-no-space.png");
    for (const std::string& id : demo_->upload()->PhotoIds())
      EXPECT_FALSE(demo_->upload()->Complete(id)) << "the fake holds a finished upload";
  };
  EXPECT_EQ(0, RunProgram(day));
}

}  // namespace
}  // namespace e2e
