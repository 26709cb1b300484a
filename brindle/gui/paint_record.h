#ifndef BRINDLE_GUI_PAINT_RECORD_H_
#define BRINDLE_GUI_PAINT_RECORD_H_

#include <memory>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QTextLayout;
class QWidget;

// What the kit's painters drew, for the screen checks of the tests: every
// text drawn with PaintText and every theme image drawn through the painters
// of paint_utils.h is told to the recorder set here, if any, in the
// coordinates of the widget painted. UI thread only; no recorder is set in
// the program.

struct PaintedText {
  const QWidget* widget = nullptr;
  // The box the text was given and where its characters went.
  QRect box;
  QRect ink;
  int flags = 0;
  QString text;
  QFont font;
  QColor color;
};

struct PaintedImage {
  const QWidget* widget = nullptr;
  // Where it went, and the part of `image` (in its 1x pixels) drawn there.
  QRect target;
  QRect source;
  QImage image;
  enum Kind {
    PICTURE,  // drawn once at its size: an icon, a picture
    TILE,     // repeated over an area: a page or row background
    STRETCH,  // nine-part, three-part or scaled: a frame, a bar, a band
    PHOTO,    // a photo's picture (a tile's thumbnail or cover), `source`
              // in the picture's own pixels
  };
  Kind kind = PICTURE;
};

class PaintRecorder {
 public:
  virtual ~PaintRecorder() {}
  virtual void OnText(const PaintedText& text) = 0;
  virtual void OnImage(const PaintedImage& image) = 0;
};

// Sets (null: clears) the recorder.
void SetPaintRecorderForTesting(PaintRecorder* recorder);
PaintRecorder* GetPaintRecorder();

// Reports a drawing of `canvas` in its current coordinates to the recorder
// (nothing without one, or when the canvas paints no widget).
void RecordPaintedImage(QPainter* canvas, const QRect& target, const QImage& image,
                        const QRect& source, PaintedImage::Kind kind);

// QPainter::drawText for a box: `text` in the canvas's font and pen, told to
// the recorder. Every text the kit and the pages paint themselves goes here.
void PaintText(QPainter* canvas, const QRect& box, int flags, const QString& text);

// PaintText of as much of `text` as fits the box's width, with "…" where
// `mode` says when it does not.
void PaintElidedText(QPainter* canvas, const QRect& box, int flags, const QString& text,
                     Qt::TextElideMode mode = Qt::ElideRight);

// PaintText for a text painted again and again in a box of the same size (a
// tile's name): the text is laid out at its first paint and the layout kept,
// so a later paint only draws the glyphs. The same pixels, the same ink and
// the same record as PaintText. The layout is made again when the text, the
// canvas's font (or its device's resolution), the box's size, the flags or
// the layout direction change. Single-line texts aligned left (left to right)
// or centred; anything else is handed to PaintText at every paint.
class KeptTextLayout {
 public:
  KeptTextLayout();
  ~KeptTextLayout();

  void Paint(QPainter* canvas, const QRect& box, int flags, const QString& text);

 private:
  bool Matches(QPainter* canvas, const QSize& size, int flags, const QString& text) const;
  void Make(QPainter* canvas, const QSize& size, int flags, const QString& text);

  std::unique_ptr<QTextLayout> layout_;
  QString text_;
  QFont font_;
  int dpi_ = 0;
  QSize size_;
  int flags_ = 0;
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  // The lines' bounds: the widest line and the lines' height.
  qreal width_ = 0;
  qreal height_ = 0;

  KeptTextLayout(const KeptTextLayout&) = delete;
  KeptTextLayout& operator=(const KeptTextLayout&) = delete;
};

#endif  // BRINDLE_GUI_PAINT_RECORD_H_
