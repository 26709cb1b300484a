#include "brindle/shell/deferred_app_icon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>

#include "base/logging.h"

DeferredAppIcon::DeferredAppIcon(std::function<QIcon()> make_icon)
    : make_icon_(std::move(make_icon)) {
  CHECK(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(this);
}

DeferredAppIcon::~DeferredAppIcon() {
  if (step_ == Step::kWaitingForPaint && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
}

bool DeferredAppIcon::eventFilter(QObject* watched, QEvent* event) {
  if (step_ != Step::kWaitingForPaint || event->type() != QEvent::Paint) return false;
  // The paint under way ends within this turn; the icon comes on the next.
  // A queued call to this object dies with it.
  step_ = Step::kQueued;
  QCoreApplication::instance()->removeEventFilter(this);
  QMetaObject::invokeMethod(
      this, [this] { SetIcon(); }, Qt::QueuedConnection);
  return false;
}

void DeferredAppIcon::SetIcon() {
  step_ = Step::kSet;
  const QIcon icon = make_icon_();
  if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
}
