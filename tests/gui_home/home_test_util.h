// What the home page tests share: the program's modules over the fake data
// layer, a page host, recording pages for the ids the home page leads to,
// and builders of the activity log's records.

#ifndef TESTS_GUI_HOME_HOME_TEST_UTIL_H_
#define TESTS_GUI_HOME_HOME_TEST_UTIL_H_

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "core/account/notification.h"
#include "core/proto/message_ref.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/scoped_program_config.h"

class HomePage;

namespace home_test {

typedef std::vector<std::string> Log;

inline UniqueID Id(int64 n) { return UniqueID(n, 0); }

// Shows pages as its children at its own size.
class PageHostWidget : public QWidget, public PageHost {
 public:
  PageHostWidget();
  void ShowPageView(QWidget* view) override;
  void HidePageView(QWidget* view) override;
};

// A page that logs the navigations to it: "w4k.photos(display album=5|0)".
class RecordingPage : public QWidget, public AppPage {
 public:
  RecordingPage(const std::string& id, Log* log) : id_(id), log_(log) {}
  void SetParams(const NavigationParams* params) override;
  void DidShow() override;
  QWidget* GetView() override { return this; }

 private:
  std::string id_;
  Log* log_;
};

class RecordingPageFactory : public AppPageFactory {
 public:
  RecordingPageFactory(const std::string& id, Log* log) : id_(id), log_(log) {}
  AppPage* Create() override { return new RecordingPage(id_, log_); }

 private:
  std::string id_;
  Log* log_;
};

// The program's modules on the fake data layer, a page host and recording
// pages under every id the home page navigates to (the home page's own
// factory is the program's).
class HomeTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Tells the profile module who is logged in (the space figures need it);
  // done in SetUp.
  void KnowTheUser();
  // Replaces the program's configuration file ("{}" from SetUp on).
  void UseConfig(const char* json);
  // Asks for the album list and answers it with (id, name) pairs.
  void LoadAlbums(const std::vector<std::pair<int64, std::string> >& albums);
  // The page shown now.
  AppPage* current_page() { return root()->navigator()->current_page(); }
  // Navigates to the home page; the page, null when none was made.
  HomePage* ShowHome();
  void RunDeferredDeletes();

  Log pages_log_;
  std::unique_ptr<gui_test::ScopedProgramConfig> config_;
  std::unique_ptr<PageHostWidget> host_;
  std::vector<std::unique_ptr<RecordingPageFactory> > factories_;
};

// Activity-log records.
scoped_refptr<PushNotification> Message(const std::wstring& text);
scoped_refptr<PushNotification> Share(const UniqueID& album, int64 user, const std::wstring& owner);
scoped_refptr<PushNotification> AddedAsContact(int64 owner, const std::wstring& login);
scoped_refptr<PushNotificationList> NotificationList(
    std::initializer_list<scoped_refptr<PushNotification> > notifications);

// The artefact folder's path for `name` (a PNG).
QString ArtefactPath(const QString& name);

}  // namespace home_test

#endif  // TESTS_GUI_HOME_HOME_TEST_UTIL_H_
