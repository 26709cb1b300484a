/*
 * Puts the home page into surroundings that a test controls and can read back. SetUp starts the
 * modules over the fake data layer, gives the navigator a host widget and registers page
 * factories; after that ShowHome brings up the real page and LoadAlbums supplies the album list.
 * The pages it leads to only append their parameters and their showing to one shared log, which
 * tests can compare. TearDown undoes this in an order that keeps the navigator from holding
 * destroyed objects. The free functions at the end build notification records and picture paths
 * without the fixture.
 */
#include "tests/gui_home/home_test_util.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/shell/app_page_factories.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"

namespace home_test {

PageHostWidget::PageHostWidget() { resize(800, 600); }

void PageHostWidget::ShowPageView(QWidget* view) {
  // In Qt setParent hides the widget, so show() has to come last. The size is taken once per
  // showing and does not follow a later resize of the host.
  view->setParent(this);
  view->setGeometry(rect());
  view->show();
}

void PageHostWidget::HidePageView(QWidget* view) { view->hide(); }

void RecordingPage::SetParams(const NavigationParams* params) {
  std::string text = id_ + "(" + params->command();
  UniqueID album;
  if (params->GetUniqueID(kAlbumParamKey, &album))
    text += " album=" + std::to_string(album.low) + "|" + std::to_string(album.high);
  log_->push_back(text + ")");
}

void RecordingPage::DidShow() { log_->push_back(id_ + " shown"); }

void HomeTest::SetUp() {
  gui_test::FakeDataLayerTest::SetUp();
  UseConfig("{}");
  root()->modules()->InitModules();
  KnowTheUser();
  host_ = std::make_unique<PageHostWidget>();
  host_->show();
  root()->navigator()->SetHost(host_.get());
  RegisterAppPageFactories(root()->makers(), page_context());
  // Registered after the program's own factories so that these ids lead to recording pages. The
  // navigator gets raw pointers; factories_ owns the objects and keeps them alive.
  for (const char* id :
       {kMyAlbumsPageId, kShareAlbumsPageId, kContactPageId, kPhoneAccountPageId, kPhotosPageId}) {
    factories_.push_back(std::make_unique<RecordingPageFactory>(id, &pages_log_));
    root()->navigator()->RegisterFactory(id, factories_.back().get());
  }
  // Drops the calls SetUp itself caused, so a test's log starts empty.
  fake()->ClearLog();
}

void HomeTest::TearDown() {
  // Pages go while their host still exists: shown views are its child widgets, and destroying the
  // host first would delete them along with it.
  root()->navigator()->DestroyAllPages();
  RunDeferredDeletes();
  root()->navigator()->SetHost(nullptr);
  host_.reset();
  if (fake()->running()) root()->modules()->ShutdownModules();
  config_.reset();
  gui_test::FakeDataLayerTest::TearDown();
}

void HomeTest::UseConfig(const char* json) {
  // Destroys the old configuration before the new one is built; the assignment alone would build
  // first and destroy afterwards.
  config_.reset();
  config_ = std::make_unique<gui_test::ScopedProgramConfig>(root(), json);
}

void HomeTest::KnowTheUser() {
  root()->modules()->GetUserProfileModel()->SetAccount(L"w4k", L"alice@x.cn", 42);
}

void HomeTest::LoadAlbums(const std::vector<std::pair<int64, std::string> >& albums) {
  root()->modules()->GetAlbumsModel()->GetAllAlbumIds(nullptr);
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  for (const auto& album : albums) {
    Protobuf::Collection* collection = list->add_collection();
    collection->set_id(Id(album.first).ToBytes());
    collection->set_name(album.second);
    collection->set_type(Protobuf::NONE);
  }
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(fake()->get_all_albums.AnswerLast(list));
}

HomePage* HomeTest::ShowHome() {
  if (!root()->navigator()->NavigateTo(kHomePageId)) return nullptr;
  return dynamic_cast<HomePage*>(current_page());
}

void HomeTest::RunDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

scoped_refptr<PushNotification> Message(const std::wstring& text) {
  scoped_refptr<PushNotification> message(new PushNotification);
  message->event = PUSH_EVENT_NOVICE;
  message->message = text;
  return message;
}

scoped_refptr<PushNotification> Share(const UniqueID& album, int64 user,
                                      const std::wstring& owner) {
  scoped_refptr<SharedAlbumNotification> share(new SharedAlbumNotification);
  share->event = PUSH_EVENT_SHARE;
  share->album_id = album;
  share->user_id = user;
  share->owner_id = owner;
  return share;
}

scoped_refptr<PushNotification> AddedAsContact(int64 owner, const std::wstring& login) {
  scoped_refptr<ContactNotification> contact(new ContactNotification);
  contact->event = PUSH_EVENT_ADDED_AS_CONTACT;
  contact->owner_id = owner;
  contact->owner_login_id = login;
  return contact;
}

scoped_refptr<PushNotificationList> NotificationList(
    std::initializer_list<scoped_refptr<PushNotification> > notifications) {
  scoped_refptr<PushNotificationList> list(new PushNotificationList);
  for (const scoped_refptr<PushNotification>& notification : notifications) list->Add(notification);
  return list;
}

QString ArtefactPath(const QString& name) {
  const QString folder = QStringLiteral(BRINDLE_HOME_ARTEFACT_DIR);
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

}  // namespace home_test
