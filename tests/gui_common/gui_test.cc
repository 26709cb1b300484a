#include "tests/gui_common/gui_test.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "base/file_util.h"
#include "base/once_closure.h"
#include "base/path_service.h"
#include "base/waitable_event.h"
#include "brindle/data/gui_data_manager.h"

namespace gui_test {

void QtLoopTest::SetUp() {
  ASSERT_TRUE(QCoreApplication::instance()) << "GUI tests run inside a QApplication";
  exit_manager_ = std::make_unique<base::AtExitManager>();
  ui_thread_ = std::make_unique<QtUiThread>();
}

void QtLoopTest::TearDown() {
  ui_thread_.reset();
  exit_manager_.reset();
  GuiDataManager::SetModuleFactoryForTesting(nullptr);
}

void QtLoopTest::RunPending() { loop()->RunAllPending(); }

bool QtLoopTest::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A steady tick, so that waiting for events always ends to look again.
  QTimer tick;
  tick.start(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// static
void QtLoopTest::Flush(BrindleThread::ID thread) {
  base::WaitableEvent done(true, false);
  if (BrindleThread::PostTask(thread, FROM_HERE, [&done]() { done.Signal(); })) done.Wait();
}

void FakeDataLayerTest::SetUp() {
  QtLoopTest::SetUp();
  installed_ = std::make_unique<ScopedDataLayer>(&fake_);
  ASSERT_TRUE(file_util::CreateNewTempDirectory("gui_app_data", &app_data_dir_));
  ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_dir_));
}

void FakeDataLayerTest::TearDown() {
  QtLoopTest::TearDown();
  installed_.reset();
  PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
  if (!app_data_dir_.empty()) file_util::Delete(app_data_dir_, true);
}

}  // namespace gui_test
