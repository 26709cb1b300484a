#include "brindle/gui/paint_record.h"
#include "brindle/gui/controls/elided_label.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

namespace {

// A line width no name reaches: the text is laid out on one line, unwrapped.
constexpr qreal kNoWrapWidth = 1 << 24;

PaintRecorder* g_recorder = nullptr;

// The widget `canvas` paints, or null (an image, a pixmap).
const QWidget* PaintedWidget(QPainter* canvas) {
  return dynamic_cast<const QWidget*>(canvas->device());
}

// Tells the recorder of a text drawn in `box` whose characters went to `ink`.
void RecordPaintedText(QPainter* canvas, const QRect& box, int flags, const QString& text,
                       const QRect& ink) {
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

// Whether KeptTextLayout draws `text` itself as drawText would, or leaves it
// to PaintText: one line, aligned left or centred, a plain font and pen.
bool CanKeepLayout(QPainter* canvas, int flags, const QString& text) {
  const int kept = Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom |
                   Qt::AlignVCenter | Qt::AlignAbsolute | Qt::TextSingleLine | Qt::TextDontClip;
  if (!canvas->isActive() || text.isEmpty() || (flags & ~kept) || !(flags & Qt::TextSingleLine))
    return false;
  if ((flags & Qt::AlignLeft) && (flags & Qt::AlignHCenter)) return false;
  // Left (and no horizontal flag) means right in a right-to-left layout.
  if (!(flags & Qt::AlignHCenter) && canvas->layoutDirection() != Qt::LeftToRight) return false;
  if (canvas->pen().style() == Qt::NoPen) return false;
  const QFont& font = canvas->font();
  if (font.underline() || font.overline() || font.strikeOut()) return false;
  // A text of several length variants is drawn in the one that fits.
  return !text.contains(QChar(0x9c));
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
  RecordPaintedText(canvas, box, flags, text, ink);
}

void PaintElidedText(QPainter* canvas, const QRect& box, int flags, const QString& text,
                     Qt::TextElideMode mode) {
  if (!canvas) return;
  PaintText(canvas, box, flags, ElideToWidth(canvas->fontMetrics(), text, box.width(), mode));
}

// KeptTextLayout ----------------------------------------------------------------

KeptTextLayout::KeptTextLayout() {}

KeptTextLayout::~KeptTextLayout() {}

bool KeptTextLayout::Matches(QPainter* canvas, const QSize& size, int flags,
                             const QString& text) const {
  return layout_ && size == size_ && flags == flags_ && canvas->layoutDirection() == direction_ &&
         text == text_ && canvas->device()->logicalDpiY() == dpi_ && canvas->font() == font_;
}

// Lays the text out as QPainter::drawText does for a box: one line (line
// breaks, carriage returns and tabs become spaces), no wrapping, each line
// on a whole pixel below the one before.
void KeptTextLayout::Make(QPainter* canvas, const QSize& size, int flags, const QString& text) {
  text_ = text;
  font_ = canvas->font();
  dpi_ = canvas->device()->logicalDpiY();
  size_ = size;
  flags_ = flags;
  direction_ = canvas->layoutDirection();
  QString line_text = text;
  for (QChar& c : line_text) {
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  }
  layout_ = std::make_unique<QTextLayout>(line_text, font_);
  QTextOption option;
  option.setTextDirection(direction_);
  option.setAlignment(Qt::AlignLeft);
  layout_->setTextOption(option);
  layout_->setCacheEnabled(true);
  const qreal leading = QFontMetricsF(font_).leading();
  width_ = 0;
  height_ = -leading;
  layout_->beginLayout();
  for (;;) {
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(kNoWrapWidth);
    height_ = qCeil(height_ + leading);
    line.setPosition(QPointF(0, height_));
    height_ += line.ascent() + line.descent();
    width_ = qMax(width_, line.naturalTextWidth());
  }
  layout_->endLayout();
}

void KeptTextLayout::Paint(QPainter* canvas, const QRect& box, int flags, const QString& text) {
  if (!canvas) return;
  if (!CanKeepLayout(canvas, flags, text)) {
    PaintText(canvas, box, flags, text);
    return;
  }
  if (!Matches(canvas, box.size(), flags, text)) Make(canvas, box.size(), flags, text);
  const QRectF r(box);
  qreal y = 0;
  if (flags & Qt::AlignBottom)
    y = r.height() - height_;
  else if (flags & Qt::AlignVCenter)
    y = (r.height() - height_) / 2;
  const bool centred = flags & Qt::AlignHCenter;
  const QRectF bounds(r.x() + (centred ? (r.width() - width_) / 2 : 0), r.y() + y, width_, height_);
  const bool clip = !(flags & Qt::TextDontClip) && !r.contains(bounds);
  if (clip) {
    canvas->save();
    canvas->setClipRect(r, Qt::IntersectClip);
  }
  for (int i = 0; i < layout_->lineCount(); ++i) {
    const QTextLine line = layout_->lineAt(i);
    const qreal x = centred ? (r.width() - line.horizontalAdvance()) / 2 : 0;
    line.draw(canvas, QPointF(r.x() + x, r.y() + y));
  }
  if (clip) canvas->restore();
  RecordPaintedText(canvas, box, flags, text, bounds.toAlignedRect());
}
