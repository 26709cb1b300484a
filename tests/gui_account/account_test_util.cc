/*
 * Prepares the signed-in state that the account page tests share and supplies their helpers. SetUp
 * puts one account, user 42, into the fake data layer, starts the modules and routes open-file
 * dialogs to a recording runner; TearDown undoes this in an order that lets widgets die before the
 * modules they use. The message builders return profiles and storage figures for the same user,
 * ready to be given as fake answers. The remaining helpers read the visible tip, save pictures and
 * flush Qt's delayed deletions.
 */
#include "tests/gui_account/account_test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QWidget>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"

namespace account_test {

QStringList FakeFileRunner::Run(QWidget* owner, const FileDialogRequest& request) {
  ++runs;
  last_request = request;
  return answer.isEmpty() ? QStringList() : QStringList{answer};
}

void TestPageHost::ShowPageView(QWidget* view) { view->show(); }
void TestPageHost::HidePageView(QWidget* view) { view->hide(); }

void AccountTest::SetUp() {
  gui_test::FakeDataLayerTest::SetUp();
  fake()->current_user_id = 42;
  fake()->current_login_id = L"me@w4k.cn";
  fake()->current_account_type = L"w4k";
  root()->modules()->InitModules();
  root()->modules()->GetUserProfileModel()->SetAccount(L"w4k", L"me@w4k.cn", 42);
  // Starting the modules and setting the account may already have logged calls. Clearing the log
  // here leaves a test with what happened after the set-up.
  fake()->ClearLog();
  // The runner is a member of the fixture and is registered by address, so TearDown must
  // unregister it before the fixture is destroyed.
  SetFileDialogRunnerForTesting(&runner_);
}

void AccountTest::TearDown() {
  SetFileDialogRunnerForTesting(nullptr);
  // Widgets waiting in deleteLater() are destroyed now, while the modules still exist. The second
  // call at the end collects what the shutdown itself left behind.
  RunDeferredDeletes();
  // A test may have shut the modules down itself, so this happens only while the fake still runs.
  if (fake()->running()) root()->modules()->ShutdownModules();
  gui_test::FakeDataLayerTest::TearDown();
  RunDeferredDeletes();
}

scoped_refptr<Protobuf::User> Profile(const std::string& login_id, const std::string& nickname,
                                      const std::string& mobile, bool mobile_verified) {
  scoped_refptr<Protobuf::User> user(new Protobuf::User);
  user->set_login_id(login_id);
  user->set_account_type("w4k");
  user->set_nick_name(nickname);
  user->set_id(42);
  user->set_mobile(mobile);
  user->set_mobile_verified(mobile_verified);
  user->set_view("normal");
  user->set_gender("F");
  user->set_last_modified(1000);
  return user;
}

scoped_refptr<Protobuf::SpaceInfo> Space(int total_gb, int64 used_bytes) {
  scoped_refptr<Protobuf::SpaceInfo> info(new Protobuf::SpaceInfo);
  info->set_ownerid(42);
  // The sizes are in megabytes while the used amount is in bytes: 5 GB becomes 5 * 1024 = 5120.
  info->set_basesize(total_gb * 1024);
  info->set_albumusedsize(used_bytes);
  info->set_eventusedsize(0);
  info->set_totalsize(total_gb * 1024);
  return info;
}

QString TipOf(TipBubbleHost* host) {
  QWidget* top = host->window();
  // isVisibleTo() asks whether the widget would show if that ancestor were shown, so tips can be
  // read from windows that are not on screen. A host that is its own window has no ancestor to ask
  // about.
  if (top != host && !host->isVisibleTo(top)) return QString();
  if (!host->bubble()->isVisibleTo(host)) return QString();
  return host->bubble()->text();
}

int TipKindOf(TipBubbleHost* host) { return host->bubble()->kind(); }

bool SaveArtefact(QWidget* widget, const QString& name) {
  const QString folder = QStringLiteral(BRINDLE_ACCOUNT_ARTEFACT_DIR);
  QDir().mkpath(folder);
  return widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString WriteTempImage(const QImage& image, const char* format, const std::string& name) {
  // The process id keeps test programs running side by side from overwriting each other's files.
  // Within one process the same name gives the same path, and the caller removes the file.
  const QString path = QDir::temp().filePath(QStringLiteral("gui_account_%1_%2")
                                                 .arg(QCoreApplication::applicationPid())
                                                 .arg(QString::fromStdString(name)));
  image.save(path, format);
  return path;
}

// A null receiver means all objects. Deferred deletions are named explicitly because they
// otherwise wait for the event loop, which these tests may not enter.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace account_test
