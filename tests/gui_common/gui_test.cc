/*
 * Puts thread 0 and the program root around each test and gives tests three ways to wait: drain
 * the message loop, spin Qt until a condition holds, or block until another thread has caught up.
 * The loop exists only after SetUp. The root is built on the first root() call, so options set
 * later miss its construction.
 */
#include "tests/gui_common/gui_test.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "base/file_util.h"
#include "base/once_closure.h"
#include "base/path_service.h"
#include "base/waitable_event.h"
#include "brindle/data/contacts_model.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/notification_model.h"
#include "core/proto/Protobuf.pb.h"

namespace gui_test {

void QtLoopTest::SetUp() {
  ASSERT_TRUE(QCoreApplication::instance()) << "GUI tests run inside a QApplication";
  exit_manager_ = std::make_unique<base::AtExitManager>();
  ui_thread_ = std::make_unique<QtUiThread>();
}

void QtLoopTest::TearDown() {
  ui_thread_.reset();
  // Work posted to thread 0 may have held the root's controller: the root
  // goes after it, and before the exit-time registry its data layer uses.
  root_.reset();
  exit_manager_.reset();
}

ProgramRoot* QtLoopTest::root() {
  if (!root_) root_ = std::make_unique<ProgramRoot>(root_options_);
  return root_.get();
}

void QtLoopTest::RunPending() { loop()->RunAllPending(); }

bool QtLoopTest::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A steady tick, so that waiting for events always ends to look again.
  QTimer tick;
  tick.start(5);
  // The condition is tested before the deadline, so one that already holds succeeds without
  // dispatching an event.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// static
void QtLoopTest::Flush(BrindleThread::ID thread) {
  // The task signals a local by reference, which Wait keeps alive. A failed post skips the wait,
  // which would never end; so would a call from the target thread itself.
  base::WaitableEvent done(true, false);
  if (BrindleThread::PostTask(thread, FROM_HERE, [&done]() { done.Signal(); })) done.Wait();
}

void FakeDataLayerTest::KeepContacts(const scoped_refptr<Protobuf::ContactList>& contacts) {
  root()->modules()->GetNotificationModel()->SetContactList(contacts);
  root()->modules()->GetContactsModel()->Reload();
}

std::vector<int64> FakeDataLayerTest::AddedContacts() {
  std::vector<int64> added;
  for (size_t i = 0; i < fake_.add_new_contact.size(); ++i)
    added.push_back(fake_.add_new_contact.arg<0>(i)->contractid());
  return added;
}

void FakeDataLayerTest::SetUp() {
  QtLoopTest::SetUp();
  root_options().data_layer = &fake_;
  ASSERT_TRUE(file_util::CreateNewTempDirectory("gui_app_data", &app_data_dir_));
  ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_dir_));
}

void FakeDataLayerTest::TearDown() {
  // Thread 0 and the root end first, while the override and the folder they may use still stand.
  QtLoopTest::TearDown();
  PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
  if (!app_data_dir_.empty()) file_util::Delete(app_data_dir_, true);
}

}  // namespace gui_test
