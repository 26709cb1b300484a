/*
 * Shared helpers that drive a list control in tests and record what it does. A tile with a
 * settable size counts size queries and state changes, and a listener turns callbacks into one
 * text log. The event helpers deliver mouse and key events straight to a widget and return once
 * they are handled, while layouts are posted and need RunPending() before geometry is read.
 */
#ifndef TESTS_GUI_LIST_LIST_TEST_UTIL_H_
#define TESTS_GUI_LIST_LIST_TEST_UTIL_H_

#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/list/list_item.h"

// A tile of a fixed preferred size that counts how often the layout asked.
class TestTile : public ListItem {
 public:
  explicit TestTile(QSize size = QSize(165, 185)) : size_(size) {}

  QSize sizeHint() const override {
    // Mutable because sizeHint() is const. Comparing the counter before and after a step shows
    // whether a layout ran in between.
    ++size_queries;
    return size_;
  }
  void SetPreferredSize(const QSize& size) {
    size_ = size;
    // Tells the parent that the size hint changed; by itself, storing the new size starts no
    // layout.
    updateGeometry();
  }

  mutable int size_queries = 0;
  int hot_changes = 0;
  int selected_changes = 0;

 protected:
  void OnHotChanged(bool hot) override {
    ++hot_changes;
    ListItem::OnHotChanged(hot);
  }
  void OnSelectedChanged(bool selected) override {
    ++selected_changes;
    ListItem::OnSelectedChanged(selected);
  }

 private:
  QSize size_;
};

// Records every listener call as text, in order.
class RecordingListener : public ListCtrlListener {
 public:
  void OnSelectionChanged(ListCtrl* list) override { calls += "changed "; }
  void OnItemPressed(int index, const QPoint& point) override { Log("pressed", index, point); }
  void OnItemRightPressed(int index, const QPoint& point) override {
    Log("rpressed", index, point);
  }
  void ShowContextMenu(int index, const QPoint& point) override { Log("menu", index, point); }
  void OnItemClicked(int index, const QPoint& point) override { Log("clicked", index, point); }
  bool OnItemDoubleClicked(int index) override {
    calls += "double(" + std::to_string(index) + ") ";
    return double_click_handled;
  }
  // The one callback that leaves no trace in the log.
  bool CanDrag() override { return can_drag; }
  void WriteDragData(QMimeData* data) override {
    calls += "write ";
    data->setData("application/x-test", "payload");
  }

  void Log(const char* what, int index, const QPoint& point) {
    // The text carries the point as well, as in pressed(3@20,15), so coordinates can be checked
    // along with the order.
    calls += std::string(what) + "(" + std::to_string(index) + "@" + std::to_string(point.x()) +
             "," + std::to_string(point.y()) + ") ";
  }

  std::string calls;
  bool double_click_handled = true;
  bool can_drag = false;
};

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons,
                    modifiers);
  QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Qt's buttons() includes the button that caused a press but not the one that caused a release,
  // so the button is passed twice here and Release() passes NoButton as the state.
  SendMouse(widget, QEvent::MouseButtonPress, pos, button, button, modifiers);
}

inline void Release(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
}

inline void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &event);
}

// Runs what is posted (the coalesced layouts).
inline void RunPending() { QCoreApplication::processEvents(); }

#endif  // TESTS_GUI_LIST_LIST_TEST_UTIL_H_
