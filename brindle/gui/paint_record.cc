#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/paint_record.h"

#include <QPainter>
#include <QWidget>

namespace {

PaintRecorder* g_recorder = nullptr;

// The widget `canvas` paints, or null (an image, a pixmap).
const QWidget* PaintedWidget(QPainter* canvas) {
  return dynamic_cast<const QWidget*>(canvas->device());
}

}  // namespace

void SetPaintRecorderForTesting(PaintRecorder* recorder) { g_recorder = recorder; }

PaintRecorder* GetPaintRecorder() { return g_recorder; }

void RecordPaintedImage(QPainter* canvas, const QRect& target, const QImage& image,
                        const QRect& source, PaintedImage::Kind kind) {
  if (!g_recorder || !canvas) return;
  const QWidget* widget = PaintedWidget(canvas);
  if (!widget) return;
  PaintedImage painted;
  painted.widget = widget;
  painted.target = canvas->worldTransform().mapRect(target);
  painted.source = source;
  painted.image = image;
  painted.kind = kind;
  g_recorder->OnImage(painted);
}

void PaintText(QPainter* canvas, const QRect& box, int flags, const QString& text) {
  if (!canvas) return;
  QRect ink;
  canvas->drawText(box, flags, text, &ink);
  if (!g_recorder) return;
  const QWidget* widget = PaintedWidget(canvas);
  if (!widget || text.isEmpty()) return;
  PaintedText painted;
  painted.widget = widget;
  painted.box = canvas->worldTransform().mapRect(box);
  painted.ink = canvas->worldTransform().mapRect(ink);
  painted.flags = flags;
  painted.text = text;
  painted.font = canvas->font();
  painted.color = canvas->pen().color();
  g_recorder->OnText(painted);
}

void PaintElidedText(QPainter* canvas, const QRect& box, int flags, const QString& text,
                     Qt::TextElideMode mode) {
  if (!canvas) return;
  PaintText(canvas, box, flags, ElideToWidth(canvas->fontMetrics(), text, box.width(), mode));
}
