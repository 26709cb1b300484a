#include "brindle/shell/qt_message_pump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "base/logging.h"
#include "base/sanitizer_annotations.h"
#include "core/runtime/brindle_thread.h"

namespace {

QEvent::Type WakeUpEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

// Receives the wake-up events on the pump's thread.
class QtMessagePump::WakeUpReceiver : public QObject {
 public:
  explicit WakeUpReceiver(QtMessagePump* pump) : pump_(pump) {}

  bool event(QEvent* event) override {
    // Qt's queue hands the event over under a lock of its own.
    base::HappensAfter(event);
    if (event->type() != WakeUpEventType()) return QObject::event(event);
    pump_->OnWakeUp();
    return true;
  }

 private:
  QtMessagePump* pump_;
};

QtMessagePump::QtMessagePump() : QtMessagePump(SliceLimits()) {}

QtMessagePump::QtMessagePump(const SliceLimits& limits)
    : limits_(limits),
      receiver_(new WakeUpReceiver(this)),
      timer_(new QTimer),
      resume_(new QTimer) {
  CHECK(QCoreApplication::instance());
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    timer_due_ = base::TimeTicks();
    DoSlice();
  });
  resume_->setSingleShot(true);
  resume_->setInterval(0);
  QObject::connect(resume_.get(), &QTimer::timeout, [this] { DoSlice(); });
}

QtMessagePump::~QtMessagePump() {
  if (attached_loop_) attached_loop_->RemoveDestructionObserver(this);
}

void QtMessagePump::Attach(MessageLoop* loop) {
  CHECK(!attached_loop_);
  attached_loop_ = loop;
  delegate_ = loop;
  loop->AddDestructionObserver(this);
}

void QtMessagePump::WillDestroyCurrentMessageLoop() {
  attached_loop_->RemoveDestructionObserver(this);
  attached_loop_ = nullptr;
  delegate_ = nullptr;
  timer_->stop();
  timer_due_ = base::TimeTicks();
  resume_->stop();
}

void QtMessagePump::Run(Delegate* delegate) {
  Delegate* outer_delegate = delegate_;
  delegate_ = delegate;
  QEventLoop event_loop;
  RunState state;
  state.event_loop = &event_loop;
  runs_.push_back(&state);
  // The first slice looks at what is already queued.
  ScheduleWork();
  event_loop.exec();
  runs_.pop_back();
  if (!attached_loop_) delegate_ = outer_delegate;
}

void QtMessagePump::Quit() {
  if (!CHECKED(!runs_.empty())) return;
  RunState* state = runs_.back();
  state->quit = true;
  state->event_loop->exit();
}

void QtMessagePump::ScheduleWork() {
  // At most one wake-up waits in Qt's queue.
  if (wake_up_pending_.exchange(true, std::memory_order_acq_rel)) return;
  QEvent* wake_up = new QEvent(WakeUpEventType());
  base::HappensBefore(wake_up);
  QCoreApplication::postEvent(receiver_.get(), wake_up);
}

void QtMessagePump::ScheduleDelayedWork(const base::TimeTicks& delayed_work_time) {
  SetTimer(delayed_work_time);
}

void QtMessagePump::SetTimer(const base::TimeTicks& due) {
  if (due.is_null()) {
    if (!timer_due_.is_null()) timer_->stop();
    timer_due_ = base::TimeTicks();
    return;
  }
  if (due == timer_due_ && timer_->isActive()) return;
  int64 delay_ms = (due - base::TimeTicks::Now()).InMillisecondsRoundedUp();
  timer_due_ = due;
  timer_->start(static_cast<int>(std::clamp<int64>(delay_ms, 0, INT_MAX)));
}

void QtMessagePump::OnWakeUp() {
  wake_up_pending_.store(false, std::memory_order_release);
  // A slice cut short goes on from its timer, after what Qt has due; a
  // wake-up posted meanwhile (a post from another thread) would run ahead
  // of that and make the turn two slices long.
  if (resume_->isActive()) return;
  DoSlice();
}

void QtMessagePump::DoSlice() {
  // The Run this slice belongs to; a Quit of it ends the slice at once.
  RunState* run = runs_.empty() ? nullptr : runs_.back();
  const base::TimeTicks start = base::TimeTicks::Now();
  for (int done = 0;; ++done) {
    if (!delegate_) return;
    if (done >= limits_.max_tasks || base::TimeTicks::Now() - start >= limits_.max_time) {
      // Let Qt dispatch what waits (timers, input, painting), then go on.
      resume_->start();
      return;
    }
    bool did_work = delegate_->DoWork();
    if (!delegate_) return;
    if (run && run->quit) break;

    base::TimeTicks next_delayed_work;
    did_work |= delegate_->DoDelayedWork(&next_delayed_work);
    SetTimer(next_delayed_work);
    if (run && run->quit) break;
    if (did_work) continue;

    if (!delegate_->DoIdleWork()) return;
    if (run && run->quit) break;
  }
  // Quit: whoever runs after the Run returns finds the rest.
  ScheduleWork();
}

QtUiThread::QtUiThread() : QtUiThread(QtMessagePump::SliceLimits()) {}

QtUiThread::QtUiThread(const QtMessagePump::SliceLimits& limits) {
  scoped_refptr<QtMessagePump> pump(new QtMessagePump(limits));
  loop_ = std::make_unique<MessageLoop>(pump, MessageLoop::TYPE_UI);
  pump->Attach(loop_.get());
  thread_ = std::make_unique<BrindleThread>(BrindleThread::UI, loop_.get());
}

QtUiThread::~QtUiThread() {
  thread_.reset();
  loop_.reset();
}
