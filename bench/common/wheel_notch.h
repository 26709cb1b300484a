// The wheel of the GUI benchmarks that scroll a page notch by notch.
#ifndef BENCH_COMMON_WHEEL_NOTCH_H_
#define BENCH_COMMON_WHEEL_NOTCH_H_

#include <cstdlib>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace bench_wheel {

// One notch of the wheel (120 a notch; negative: toward the end) over the
// middle of `view`, and the paint it brings. Kept out of line, so that a run
// under callgrind counts the notches alone: --toggle-collect='*WheelNotch*'.
__attribute__((noinline)) inline void WheelNotch(QWidget* view, int delta) {
  const QPoint local = view->rect().center();
  QWheelEvent wheel(QPointF(local), QPointF(view->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  QCoreApplication::processEvents();
}

// The most notches each way: BRINDLE_BENCH_WHEEL_STEPS, else no cap.
inline int WheelStepCap() {
  const char* text = std::getenv("BRINDLE_BENCH_WHEEL_STEPS");
  const int steps = text ? std::atoi(text) : 0;
  return steps > 0 ? steps : 1000000;
}

}  // namespace bench_wheel

#endif  // BENCH_COMMON_WHEEL_NOTCH_H_
