#ifndef BRINDLE_GUI_CONTROLS_IMAGE_PROGRESS_BAR_H_
#define BRINDLE_GUI_CONTROLS_IMAGE_PROGRESS_BAR_H_

#include <QImage>
#include <QMargins>
#include <QWidget>

#include "base/basictypes.h"

class BrindleThemeProvider;

// A progress bar drawn from three theme images: background, fill and frame.
class ImageProgressBar : public QWidget {
  Q_OBJECT

 public:
  // `kind` false: the blue bar (kProgressBlueBackground, kProgressBlueFill,
  // kProgressBlueFrame); true: the green one, taken from `theme`.
  ImageProgressBar(BrindleThemeProvider& theme, bool kind, QWidget* parent = nullptr);
  ~ImageProgressBar() override;

  // Below 0 empties the fill (without a repaint); above 100 fills the bar.
  void SetPercent(int percent);
  int percent() const { return percent_; }
  int fill_width() const { return fill_width_; }
  // False: the blue bar; true: the green one.
  bool kind() const { return kind_; }

  // The frame image's size.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int FillWidthFor(int percent) const;

  BrindleThemeProvider& theme_;
  bool kind_;
  QImage background_;
  QImage fill_;
  QImage frame_;
  QMargins background_insets_;
  QMargins frame_insets_;
  int percent_ = 0;
  int fill_width_ = 0;

  DISALLOW_COPY_AND_ASSIGN(ImageProgressBar);
};

#endif  // BRINDLE_GUI_CONTROLS_IMAGE_PROGRESS_BAR_H_
