// Thread 0 while the data layer floods it with answers (a long outage ends
// and everything waiting comes back at once): a slice of tasks cut short by
// its limits lets what Qt has due by then (a timer, input, a paint) run
// before the next slice, also when a post arrives meanwhile, so that one
// turn of Qt's loop holds at most one slice.

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include "brindle/shell/qt_message_pump.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"

namespace {

class UiTurnsTest : public gui_test::QtLoopTest {};

// Notes how many tasks had run when it got its event.
class EventNote : public QObject {
 public:
  explicit EventNote(const int* ran) : ran_(ran) {}
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    at = *ran_;
    return true;
  }
  int at = -1;

 private:
  const int* ran_;
};

TEST_F(UiTurnsTest, ATimerDueWhenASliceIsCutShortRunsBeforeTheNextSlice) {
  const int kPerSlice = 10;
  const int kTasks = 3 * kPerSlice;
  const struct {
    const char* name;
    // Whether the task that starts the timer also posts a task: that post
    // sends a wake-up which waits in Qt's queue behind the cut.
    bool posts;
  } cases[] = {{"a plain flood", false}, {"a flood whose task posts another", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A thread 0 whose slices are cut by their count alone.
    EndUiThread();
    QtMessagePump::SliceLimits limits;
    limits.max_tasks = kPerSlice;
    limits.max_time = base::TimeDelta::FromHours(1);
    QtUiThread ui_thread(limits);
    MessageLoop* loop = ui_thread.loop();

    int ran = 0;
    int timer_at = -1;
    EventNote note(&ran);
    bool posted_ran = false;
    for (int i = 0; i < kTasks; ++i) {
      loop->PostTask(FROM_HERE, [&, i] {
        ++ran;
        if (i != kPerSlice / 2) return;
        if (c.posts) loop->PostTask(FROM_HERE, [&] { posted_ran = true; });
        QTimer::singleShot(0, [&] { timer_at = ran; });
        QCoreApplication::postEvent(&note, new QEvent(QEvent::User));
      });
    }
    ASSERT_TRUE(RunUntil(
        [&] { return ran == kTasks && timer_at >= 0 && note.at >= 0 && posted_ran == c.posts; }));
    EXPECT_EQ(kPerSlice, timer_at) << "the timer ran after " << timer_at << " tasks";
    EXPECT_EQ(kPerSlice, note.at) << "the event came after " << note.at << " tasks";
  }
}

}  // namespace
