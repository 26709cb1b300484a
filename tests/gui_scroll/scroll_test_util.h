/*
 * Feeds input to the scroll and tree tests and supplies test doubles with predictable answers. The
 * mouse helpers all go through SendMouse and the application's delivery, while KeyEvent and
 * WheelEvent only build an event for the caller to hand to a handler. RecordingController and
 * FakeMeasurer replace real scrolling and font metrics, so the expected numbers can be worked out
 * by hand.
 */
#ifndef TESTS_GUI_SCROLL_SCROLL_TEST_UTIL_H_
#define TESTS_GUI_SCROLL_SCROLL_TEST_UTIL_H_

#include <utility>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/tree/tree_view_item.h"

// Delivers a mouse event at `pos` (widget coordinates) through the
// application, as a real one would arrive.
inline bool SendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
  // The flag is read after delivery, so it tells whether the event was consumed.
  return event.isAccepted();
}

inline bool Press(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
  return SendMouse(widget, QEvent::MouseButtonPress, pos, button, button);
}

inline bool Release(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
  // Qt's button state is the one after the event: a press includes its own button, a release no
  // longer does.
  return SendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

inline bool DoubleClick(QWidget* widget, const QPoint& pos) {
  return SendMouse(widget, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
}

inline bool Move(QWidget* widget, const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton) {
  return SendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

inline QKeyEvent KeyEvent(int key) { return QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier); }

inline QWheelEvent WheelEvent(int delta) {
  // The delta is the vertical angle; Qt counts 120 for a usual wheel step, negative towards the
  // user.
  return QWheelEvent(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, delta), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
}

// A controller that records the positions it is given and answers fixed
// increments.
class RecordingController : public ScrollBarController {
 public:
  void ScrollToPosition(ExtensiveScrollBar* source, int position) override {
    positions.push_back(position);
  }
  int GetScrollIncrement(ExtensiveScrollBar* source, bool is_page, bool is_positive) override {
    return is_page ? page : line;
  }
  // Gives -1 until a position has been recorded.
  int last() const { return positions.empty() ? -1 : positions.back(); }

  std::vector<int> positions;
  int line = 10;
  int page = 100;
};

// Text widths of 7 pixels a character and a 12-pixel font.
class FakeMeasurer : public TreeTextMeasurer {
 public:
  int GetStringWidth(const QString& text, const QFont& font) override {
    return 7 * static_cast<int>(text.size());
  }
  int GetFontHeight(const QFont& font) override { return 12; }
};

#endif  // TESTS_GUI_SCROLL_SCROLL_TEST_UTIL_H_
