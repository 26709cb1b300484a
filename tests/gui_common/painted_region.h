#ifndef TESTS_GUI_COMMON_PAINTED_REGION_H_
#define TESTS_GUI_COMMON_PAINTED_REGION_H_

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

// The union of the regions a widget is asked to paint while it is watched.
class PaintedRegion : public QObject {
 public:
  explicit PaintedRegion(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintedRegion() override { widget_->removeEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) region |= static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  QRegion region;

 private:
  QWidget* widget_;
};

#endif  // TESTS_GUI_COMMON_PAINTED_REGION_H_
