#ifndef BRINDLE_GUI_CONTROLS_LOADING_THROBBER_H_
#define BRINDLE_GUI_CONTROLS_LOADING_THROBBER_H_

#include <memory>

#include <QImage>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/repeat_timer.h"

class BrindleThemeProvider;

// A busy indicator that shows the frames of an image strip of square frames
// one after another, one frame per frame time, while it runs.
class LoadingThrobber : public QWidget {
  Q_OBJECT

 public:
  // `paint_while_stopped`: show the first frame while stopped. A null
  // `timer` means a QTimer. The frames are painted through `theme`, the
  // provider they come from.
  LoadingThrobber(BrindleThemeProvider& theme, int frame_time_ms, bool paint_while_stopped,
                  QWidget* parent = nullptr, std::unique_ptr<OneShotTimer> timer = nullptr);
  ~LoadingThrobber() override;

  // The strip's frames are as wide as it is high.
  void SetFrames(const QImage& strip);

  void Start();
  void Stop();
  bool running() const { return running_; }
  int frame_index() const { return frame_index_; }
  int frame_count() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Advance();

  BrindleThemeProvider& theme_;
  QImage frames_;
  bool paint_while_stopped_;
  bool running_ = false;
  int frame_index_ = 0;
  std::unique_ptr<RepeatTimer> timer_;

  DISALLOW_COPY_AND_ASSIGN(LoadingThrobber);
};

#endif  // BRINDLE_GUI_CONTROLS_LOADING_THROBBER_H_
