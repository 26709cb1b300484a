// A user's day with the whole program against the demo world of the fake
// service, one stretch per test so that a failure names its stretch. What
// the screen shows is checked against the fake and on disk.

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "base/file_path.h"
#include "base/file_util.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/account/email_account_page.h"
#include "brindle/gui/account/own_account_page.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/contact/add_contact_dialog.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/contact/contact_page.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/frame/brindle_client_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/home/home_news_list_view.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/gui/home/home_space_panel.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/list/list_item.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/timed_tip_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "core/runtime/unique_id.h"
#include "tests/gui_e2e/program_test.h"

namespace e2e {
namespace {

const QString kDemoLogin = QString::fromUtf8(fake::DemoWorld::kDemoLogin);
const QString kDemoPassword = QString::fromUtf8(fake::DemoWorld::kDemoPassword);

BrindleClientView* ClientView() {
  return static_cast<BrindleClientView*>(root()->views()->GetView(VIEW_ID_CLIENT_VIEW));
}

bool LoggedIn() {
  BrindleClientView* client = ClientView();
  return client && client->logged_in();
}

// The text shown in the own login form's tip, empty when none.
QString LoginTip() {
  TimedTipHost* tip = FindVisibleAs<TimedTipHost>("login.own.tip");
  return tip ? tip->tip_view()->text() : QString();
}

// Whether any regular file below |folder| holds |needle|.
bool AnyFileHolds(const FilePath& folder, const std::string& needle) {
  file_util::FileEnumerator files(folder, true, file_util::FileEnumerator::FILES);
  for (FilePath path = files.Next(); !path.empty(); path = files.Next()) {
    std::string bytes;
    if (file_util::ReadFileToString(path, &bytes) && bytes.find(needle) != std::string::npos)
      return true;
  }
  return false;
}

class DayTest : public ProgramTest {
 protected:
  // The ids and names of |user|'s own albums in the fake.
  std::vector<std::pair<UniqueID, std::string>> OwnAlbums(int64_t user) {
    std::vector<std::pair<UniqueID, std::string>> albums;
    demo_->world()->With(user, [&](fake::FakeUserWorld* world) {
      for (const fake::FakeCollection& album : world->albums)
        albums.emplace_back(UniqueID::FromBytes(album.collection.id()), album.collection.name());
    });
    return albums;
  }

  // Opens "我的相册" from the left panel; the album page once it lists
  // |count| albums, else null.
  AlbumListPage* OpenMyAlbums(size_t count) {
    LeftViewAlbumItem* mine = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE)));
    if (!mine) return nullptr;
    // The list's title row.
    Click(mine, QPoint(mine->width() / 2, 8));
    AlbumListPage* page = nullptr;
    WaitFor([&] {
      page = MainWindowWidget()->findChild<AlbumListPage*>();
      return page && page->isVisible() && page->album_ids().size() == count;
    });
    return page && page->album_ids().size() == count ? page : nullptr;
  }

  UniqueID OwnAlbumNamed(int64_t user, const std::string& name) {
    for (const auto& album : OwnAlbums(user))
      if (album.second == name) return album.first;
    return UniqueID();
  }
};

// First start: no "profile.json", so the cache-folder dialog comes before
// anything else; the folder chosen there holds the user's data afterwards.
TEST_F(DayTest, FirstStartChoosesTheCacheFolder) {
  const FilePath chosen = temp_dir().Append("选择的 folder");
  bool dialog_done = false;
  auto first_run = [&] {
    QWidget* choose = WaitForVisible("cache.choose");
    ASSERT_TRUE(choose) << "no cache-folder dialog";
    Screenshot(choose->window(), "01-cache-folder.png");
    file_dialogs_.set_answer({QString::fromStdString(chosen.value())});
    Click(choose);
    EXPECT_EQ(1, file_dialogs_.runs());
    EXPECT_EQ(FileDialogRequest::CHOOSE_FOLDER, file_dialogs_.last_request().kind);
    QLineEdit* field = FindVisibleAs<QLineEdit>("cache.folder");
    ASSERT_TRUE(field);
    EXPECT_EQ(QString::fromStdString(chosen.value()), field->text());
    Click(FindVisible("dialog.ok"));
    dialog_done = true;
  };
  auto day = [&] {
    ASSERT_TRUE(dialog_done);
    ASSERT_TRUE(WaitForVisible("login.own.id")) << "no login view after the first-run dialog";
    Screenshot(MainWindowWidget(), "02-login.png");
    std::string profile;
    ASSERT_TRUE(file_util::ReadFileToString(ProductFolder().Append("profile.json"), &profile));
    EXPECT_NE(std::string::npos, profile.find(chosen.Append("Driftframe").value())) << profile;
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    // The user's data lands in the chosen folder.
    EXPECT_TRUE(WaitFor([&] { return !file_util::IsDirectoryEmpty(chosen.Append("Driftframe")); }));
  };
  EXPECT_EQ(0, RunProgram(day, first_run));
}

// A wrong password shows the service's refusal and no main panes; the right
// one with "记住密码" logs in and the password is kept in the keyring only.
TEST_F(DayTest, WrongPasswordThenLogInRemembered) {
  WriteProfile();
  auto day = [&] {
    ASSERT_TRUE(WaitForLoginView());
    QWidget* id_field = FindVisible("login.own.id");
    ASSERT_TRUE(id_field);
    TypeInto(id_field, kDemoLogin);
    TypeInto(FindVisible("login.own.password"), "wrong-password");
    Click(FindVisible("login.own.submit"));
    // The tip says "signing in" first; the refusal replaces it.
    ASSERT_TRUE(WaitFor([] {
      const QString tip = LoginTip();
      return !tip.isEmpty() && tip != UiText(IDS_LOGIN_SIGNING_IN);
    })) << "no message for a wrong password";
    EXPECT_EQ(QStringLiteral("用户名或密码错误"), LoginTip());
    EXPECT_FALSE(LoggedIn());
    EXPECT_LE(root()->data_layer()->CurrentUserId(), 0);
    Screenshot(MainWindowWidget(), "03-login-wrong-password.png");

    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, true));
    EXPECT_EQ(fake::DemoWorld::kDemoUser, root()->data_layer()->CurrentUserId());
    std::string kept;
    EXPECT_EQ(1u, keyring_.size());
    EXPECT_TRUE(WaitFor([&] { return keyring_.Lookup(fake::DemoWorld::kDemoLogin, "w4k", &kept); }))
        << "the password is not kept";
    EXPECT_EQ(fake::DemoWorld::kDemoPassword, kept);
    EXPECT_FALSE(AnyFileHolds(CacheFolder(), fake::DemoWorld::kDemoPassword))
        << "the password is stored in the clear";
    EXPECT_FALSE(AnyFileHolds(data_home(), fake::DemoWorld::kDemoPassword))
        << "the password is stored in the clear";
  };
  EXPECT_EQ(0, RunProgram(day));
}

// The home page: the space the fake holds, its news, the first-use tasks
// the fake marks done hidden.
TEST_F(DayTest, HomePageShowsSpaceNewsAndTasks) {
  WriteProfile();
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    HomeContentView* home = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      QWidget* window = MainWindowWidget();
      home = window ? window->findChild<HomeContentView*>() : nullptr;
      return home && home->isVisible();
    })) << "no home page";
    // 1 GB used of 5 GB in the fake.
    EXPECT_TRUE(WaitFor([&] {
      return home->space_panel()->usage_label()->text() == QStringLiteral("已使用1.00GB，共5.00GB");
    })) << home->space_panel()->usage_label()->text().toStdString();
    // The fake's news: a share by 小林 and an upload.
    EXPECT_TRUE(WaitFor([&] { return home->news_list()->rows().size() == 2u; }))
        << home->news_list()->rows().size();
    QStringList texts;
    for (QLabel* label : home->news_list()->findChildren<QLabel*>()) texts << label->text();
    const QString all = texts.join('|');
    EXPECT_TRUE(all.contains(QStringLiteral("小林的照片"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("6"))) << all.toStdString();
    // Done in the fake: e-mail checked and an album created.
    const bool done[HOME_TASK_COUNT] = {true, false, true, false, false};
    EXPECT_TRUE(WaitFor([&] { return !home->task_button(0)->isVisibleTo(home); }));
    for (int i = 0; i < HOME_TASK_COUNT; ++i)
      EXPECT_EQ(!done[i], home->task_button(i)->isVisibleTo(home)) << "task " << i;
    Screenshot(MainWindowWidget(), "04-home.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

// The sync fills the left panel with the fake's albums; "我的相册" lists them.
TEST_F(DayTest, SyncFillsLeftPanelAndAlbumPage) {
  WriteProfile();
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    const auto albums = OwnAlbums(fake::DemoWorld::kDemoUser);
    ASSERT_EQ(2u, albums.size());
    LeftViewAlbumItem* mine = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE)));
    ASSERT_TRUE(mine);
    for (const auto& album : albums) {
      EXPECT_TRUE(WaitFor([&] { return mine->FindAlbumRow(album.first) != nullptr; }))
          << "no row for " << album.second;
      if (TreeViewItem* row = mine->FindAlbumRow(album.first)) {
        EXPECT_EQ(QString::fromStdString(album.second), row->text());
      }
    }
    // 小林's album shared with the user.
    LeftViewAlbumItem* friends = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_FRIENDS)));
    ASSERT_TRUE(friends);
    std::vector<UniqueID> shared;
    demo_->world()->With(fake::DemoWorld::kDemoUser, [&](fake::FakeUserWorld* world) {
      for (const fake::FakeCollection& album : world->shared_albums)
        shared.push_back(UniqueID::FromBytes(album.collection.id()));
    });
    ASSERT_EQ(1u, shared.size());
    EXPECT_TRUE(WaitFor([&] { return friends->FindAlbumRow(shared[0]) != nullptr; }));
    EXPECT_TRUE(friends->FindFriendRow(fake::DemoWorld::kFriendUser));

    AlbumListPage* page = OpenMyAlbums(albums.size());
    ASSERT_TRUE(page) << "the album page does not list the fake's albums";
    for (const auto& album : albums) {
      EXPECT_NE(page->album_ids().end(),
                std::find(page->album_ids().begin(), page->album_ids().end(), album.first))
          << album.second;
    }
    Screenshot(MainWindowWidget(), "05-my-albums.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

// The account page: the avatar and space the fake holds, a new avatar
// (cropped to 100x100 and held by the fake, then shown in the top bar), a new
// nickname the top bar shows at once, and a password change that the fake
// holds and the next log-in takes.
TEST_F(DayTest, AccountPageAvatarSpaceAndPassword) {
  WriteProfile();
  // A 300x200 picture the user picks.
  const FilePath picture = temp_dir().Append("头像.jpg");
  const std::string picture_bytes = fake::DemoWorld::MakeJpeg(99, 300, 200);
  ASSERT_EQ(
      static_cast<int>(picture_bytes.size()),
      file_util::WriteFile(picture, picture_bytes.data(), static_cast<int>(picture_bytes.size())));
  const int64_t user = fake::DemoWorld::kDemoUser;
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    BitmapButton* top_avatar = dynamic_cast<BitmapButton*>(WaitForVisible("topbar.avatar"));
    QLabel* name = FindVisibleAs<QLabel>("topbar.name");
    ASSERT_TRUE(top_avatar && name);
    EXPECT_TRUE(WaitFor([&] { return name->text() == QStringLiteral("演示用户"); }))
        << "top bar name: " << name->text().toStdString();
    QImage held;
    ASSERT_TRUE(DecodeAvatarImage(account_->Avatar(user), &held));
    EXPECT_TRUE(WaitFor([&] { return top_avatar->image() == held; }))
        << "the top bar does not show the fake's avatar";

    Click(FindVisible("topbar.manage"));
    AccountPage* page = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      page = MainWindowWidget()->findChild<AccountPage*>();
      return page && page->isVisible();
    })) << "no account page";
    EXPECT_TRUE(WaitFor([&] {
      return page->space_view()->space_label()->text() == QStringLiteral("已使用1.00GB，共5.00GB");
    })) << page->space_view()->space_label()->text().toStdString();
    Screenshot(MainWindowWidget(), "06-account.png");

    // A new avatar.
    const std::string before = account_->Avatar(user);
    EXPECT_TRUE(page->tip_host()->bubble()->text().isEmpty())
        << page->tip_host()->bubble()->text().toStdString();
    file_dialogs_.set_answer({QString::fromStdString(picture.value())});
    Click(WaitForVisible("account.avatar.change"));
    EXPECT_TRUE(WaitFor([&] {
      return page->tip_host()->bubble()->text() == QStringLiteral("头像更新成功！");
    })) << page->tip_host()->bubble()->text().toStdString();
    const std::string now = account_->Avatar(user);
    EXPECT_TRUE(before != now) << "the fake holds the old avatar";
    ASSERT_GE(now.size(), 2u);
    EXPECT_EQ("\xff\xd8", now.substr(0, 2)) << "the fake holds no JPEG";
    const QImage uploaded =
        QImage::fromData(reinterpret_cast<const uchar*>(now.data()), static_cast<int>(now.size()));
    EXPECT_EQ(QSize(100, 100), uploaded.size());
    QImage shown;
    ASSERT_TRUE(DecodeAvatarImage(now, &shown));
    EXPECT_TRUE(WaitFor([&] { return top_avatar->image() == shown; }))
        << "the top bar does not show the new avatar";

    // A new nickname: the top bar shows it as soon as it is saved.
    EmailAccountPage* email_page = dynamic_cast<EmailAccountPage*>(page);
    ASSERT_TRUE(email_page);
    TypeInto(email_page->form()->nickname_field(), QStringLiteral("Demo Star"));
    Click(email_page->form()->save_button());
    fake::FakeProfile profile;
    EXPECT_TRUE(WaitFor([&] {
      return account_->GetProfile(user, &profile) && profile.nick_name == "Demo Star";
    })) << "the fake holds "
        << profile.nick_name;
    EXPECT_TRUE(WaitFor([&] { return name->text() == QStringLiteral("Demo Star"); }))
        << "top bar name: " << name->text().toStdString();

    // The password.
    Click(FindVisible("account.password"));
    ASSERT_TRUE(WaitForVisible("password.old")) << "no password dialog";
    ChangePasswordDialog* dialog = MainWindowWidget()->findChild<ChangePasswordDialog*>();
    ASSERT_TRUE(dialog);
    TypeInto(FindVisible("password.old"), kDemoPassword);
    TypeInto(FindVisible("password.new"), "n3wPass5678");
    TypeInto(FindVisible("password.repeat"), "n3wPass5678");
    Screenshot(MainWindowWidget(), "07-change-password.png");
    Click(FindVisible("password.confirm"));
    ASSERT_TRUE(WaitFor([&] {
      return account_->Password(fake::DemoWorld::kDemoLogin) == "n3wPass5678";
    })) << "the fake holds the old password";
    EXPECT_TRUE(WaitFor([&] {
      dialog = MainWindowWidget()->findChild<ChangePasswordDialog*>();
      return !dialog || dialog->tip_host()->bubble()->text() == QStringLiteral("密码更改成功！");
    }));

    // The next log-in takes the new password.
    ASSERT_TRUE(LogOutThroughTopBar());
    ASSERT_TRUE(LogInThroughView(kDemoLogin, QStringLiteral("n3wPass5678"), false));
    EXPECT_EQ(user, root()->data_layer()->CurrentUserId());
  };
  EXPECT_EQ(0, RunProgram(day));
}

// Log-out while an upload runs asks first; the second user then sees
// nothing of the first; back as the first, the upload resumes and the fake
// holds the photo byte for byte.
TEST_F(DayTest, LogOutDuringUploadThenSecondUser) {
  WriteProfile();
  const FilePath photo = temp_dir().Append("上传 1.jpg");
  const std::string photo_bytes = fake::DemoWorld::MakeJpeg(5, 640, 480);
  ASSERT_EQ(static_cast<int>(photo_bytes.size()),
            file_util::WriteFile(photo, photo_bytes.data(), static_cast<int>(photo_bytes.size())));
  // Originals stall until the fault is cleared: the upload stays unfinished.
  fake::UploadFault stall;
  stall.request = fake::UploadRequest::kOriginal;
  stall.action = fake::UploadFault::kStall;
  stall.times = -1;
  demo_->upload()->AddFault(stall);
  const UniqueID trip = OwnAlbumNamed(fake::DemoWorld::kDemoUser, "Trip");
  ASSERT_TRUE(trip.IsValid());
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    AlbumListPage* page = OpenMyAlbums(2);
    ASSERT_TRUE(page) << "no album page";
    const auto& ids = page->album_ids();
    const int index = static_cast<int>(std::find(ids.begin(), ids.end(), trip) - ids.begin());
    ASSERT_LT(index, static_cast<int>(ids.size()));
    // The pointer over the album brings its hover bar.
    QWidget* item = page->list()->GetItemAt(index);
    ASSERT_TRUE(item);
    QTest::mouseMove(item, item->rect().center());
    ASSERT_TRUE(WaitFor([&] { return page->hover_add_photo_button()->isVisible(); }))
        << "no hover bar";
    file_dialogs_.set_answer({QString::fromStdString(photo.value())});
    Click(page->hover_add_photo_button());
    ASSERT_TRUE(WaitFor([] { return root()->data_layer()->HasTransferTasks(); }))
        << "no upload started";

    Click(FindVisible("topbar.logout"));
    QWidget* ok = WaitForVisible("alert.ok");
    ASSERT_TRUE(ok) << "no question before logging out";
    ConfirmBoxView* box = nullptr;
    for (QWidget* w = ok; w && !box; w = w->parentWidget()) box = dynamic_cast<ConfirmBoxView*>(w);
    ASSERT_TRUE(box);
    // Asked as a log-out: the program goes on.
    EXPECT_EQ(QStringLiteral("登出确认"), box->title());
    EXPECT_EQ(QStringLiteral("当前还有上传/下载任务未完成，是否确认登出？"), box->label()->text());
    Screenshot(MainWindowWidget(), "08-logout-during-upload.png");
    Click(ok);
    ASSERT_TRUE(WaitFor([] { return !LoggedIn() && FindVisible("login.own.id"); }))
        << "the login view did not come back";

    // The second user: none of the first user's albums or transfers.
    ASSERT_TRUE(LogInThroughView("friend@brindle.test", "friend1234", false));
    EXPECT_EQ(fake::DemoWorld::kFriendUser, root()->data_layer()->CurrentUserId());
    const UniqueID friends_own = OwnAlbumNamed(fake::DemoWorld::kFriendUser, "小林的照片");
    LeftViewAlbumItem* mine = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE)));
    ASSERT_TRUE(mine);
    EXPECT_TRUE(WaitFor([&] { return mine->FindAlbumRow(friends_own) != nullptr; }))
        << "the second user's own album is not listed";
    AlbumsModel* albums = root()->modules()->GetAlbumsModel();
    for (const auto& album : OwnAlbums(fake::DemoWorld::kDemoUser)) {
      EXPECT_FALSE(mine->FindAlbumRow(album.first)) << album.second;
      EXPECT_FALSE(albums->FindAlbum(album.first)) << album.second;
    }
    EXPECT_FALSE(root()->data_layer()->HasTransferTasks());
    Screenshot(MainWindowWidget(), "09-second-user.png");
    ASSERT_TRUE(LogOutThroughTopBar());

    // Back as the first user: the upload goes on and completes.
    demo_->upload()->ClearFaults();
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    auto uploaded = [&] {
      for (const std::string& id : demo_->upload()->PhotoIds()) {
        std::string original;
        if (demo_->upload()->Complete(id) && demo_->upload()->Original(id, &original) &&
            original == photo_bytes)
          return true;
      }
      return false;
    };
    EXPECT_TRUE(WaitFor(uploaded)) << "the unfinished upload did not resume";
  };
  EXPECT_EQ(0, RunProgram(day));
}

// Contacts: the fake's list, a search that finds a new user who is then
// added, a rename and a delete, each held by the fake.
TEST_F(DayTest, ContactsSearchAddRenameDelete) {
  WriteProfile();
  const int64_t me = fake::DemoWorld::kDemoUser;
  fake::LibraryService* library = demo_->library();
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    Click(WaitForVisible("left.w4k.contact"));
    ContactPage* page = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      page = MainWindowWidget()->findChild<ContactPage*>();
      return page && page->isVisible() && page->list()->items().size() == 2u;
    })) << "the contacts page does not list the fake's two contacts";
    ASSERT_TRUE(page->list()->FindItem(fake::DemoWorld::kFriendUser));
    ASSERT_TRUE(page->list()->FindItem(fake::DemoWorld::kOtherContact));
    Screenshot(MainWindowWidget(), "10-contacts.png");

    // Search and add.
    Click(FindVisible("contact.add"));
    TypeInto(WaitForVisible("contact.add.field"), fake::DemoWorld::kStrangerLogin);
    Click(FindVisible("contact.add.search"));
    AddContactDialog* dialog = MainWindowWidget()->findChild<AddContactDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitFor([&] { return dialog->list()->rows().size() == 1u; }))
        << "the search found " << dialog->list()->rows().size();
    ContactSearchRow* row = dialog->list()->rows()[0];
    EXPECT_EQ(fake::DemoWorld::kStranger, row->contact()->contractid());
    Click(row->tick_box());
    EXPECT_TRUE(row->ticked());
    Screenshot(MainWindowWidget(), "11-add-contact.png");
    Click(FindVisible("contact.add.ok"));
    EXPECT_TRUE(WaitFor([&] { return library->HasContact(me, fake::DemoWorld::kStranger); }))
        << "the fake does not hold the new contact";
    EXPECT_TRUE(WaitFor([&] { return page->list()->FindItem(fake::DemoWorld::kStranger); }));

    // Rename 小林 through the row's painted edit action.
    ContactItemView* item = page->list()->FindItem(fake::DemoWorld::kFriendUser);
    ASSERT_TRUE(item);
    const QPoint edit(425, 15);
    ASSERT_EQ(ContactItemView::kAreaEdit, ContactItemView::AreaAt(edit));
    // A click selects the row; its actions then answer clicks.
    Click(item, QPoint(100, 15));
    ASSERT_TRUE(WaitFor([&] { return item->selected(); }));
    Click(item, edit);
    QWidget* name_field = WaitForVisible("contact.edit.field");
    ASSERT_TRUE(name_field) << "no rename dialog";
    TypeInto(name_field, QStringLiteral("林同学"));
    EXPECT_EQ(QStringLiteral("林同学"), name_field->findChild<QLineEdit*>()->text());
    Click(FindVisible("contact.edit.ok"));
    EXPECT_TRUE(WaitFor([&] {
      return library->ContactMemo(me, fake::DemoWorld::kFriendUser) == "林同学";
    })) << "the fake holds "
        << library->ContactMemo(me, fake::DemoWorld::kFriendUser);

    // Delete 阿明.
    item = page->list()->FindItem(fake::DemoWorld::kOtherContact);
    ASSERT_TRUE(item);
    const QPoint remove(485, 15);
    ASSERT_EQ(ContactItemView::kAreaDelete, ContactItemView::AreaAt(remove));
    // A click selects the row; its actions then answer clicks.
    Click(item, QPoint(100, 15));
    ASSERT_TRUE(WaitFor([&] { return item->selected(); }));
    Click(item, remove);
    QWidget* ok = WaitForVisible("contact.delete.ok");
    ASSERT_TRUE(ok) << "no delete question";
    Click(ok);
    EXPECT_TRUE(WaitFor([&] { return !library->HasContact(me, fake::DemoWorld::kOtherContact); }))
        << "the fake still holds the deleted contact";
    EXPECT_TRUE(WaitFor([&] { return !page->list()->FindItem(fake::DemoWorld::kOtherContact); }));
    EXPECT_TRUE(library->HasContact(me, fake::DemoWorld::kFriendUser));
    Screenshot(MainWindowWidget(), "12-contacts-changed.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

}  // namespace
}  // namespace e2e
