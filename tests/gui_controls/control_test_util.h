#ifndef TESTS_GUI_CONTROLS_CONTROL_TEST_UTIL_H_
#define TESTS_GUI_CONTROLS_CONTROL_TEST_UTIL_H_

#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QWidget>

#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/themes/brindle_theme_provider.h"

// The controls' theme in these tests: a provider of the tests' own, made at
// first use and kept for the run.
inline BrindleThemeProvider& TestTheme() {
  static BrindleThemeProvider* const theme = new BrindleThemeProvider();
  return *theme;
}

// Records the buttons that were pressed.
class RecordingButtonListener : public ButtonListener {
 public:
  void ButtonPressed(QAbstractButton* sender) override { pressed.push_back(sender); }
  std::vector<QAbstractButton*> pressed;
};

// A strip of `frames` frames, each `w` x `h` and of its own solid colour.
inline QRgb FrameColor(int frame) {
  static const QRgb colors[] = {qRgb(200, 0, 0),   qRgb(0, 200, 0),   qRgb(0, 0, 200),
                                qRgb(200, 200, 0), qRgb(0, 200, 200), qRgb(200, 0, 200),
                                qRgb(90, 90, 90),  qRgb(250, 130, 0), qRgb(20, 60, 120),
                                qRgb(120, 60, 20), qRgb(60, 120, 20), qRgb(250, 250, 250)};
  return colors[frame % 12];
}

inline QImage SolidFrames(int frames, int w, int h) {
  QImage strip(frames * w, h, QImage::Format_ARGB32);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) strip.setPixel(f * w + x, y, FrameColor(f));
  return strip;
}

// The widget painted onto a transparent image of its size.
inline QImage Render(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

inline QRgb Opaque(QRgb pixel) { return QColor(pixel).rgb(); }

#endif  // TESTS_GUI_CONTROLS_CONTROL_TEST_UTIL_H_
