/*
 * Plays a strip of square frames in a loop. While running, each tick of the repeat timer calls
 * Advance(), which moves frame_index_ on and asks for a repaint, and paintEvent() draws that frame
 * centred. Start() and Stop() both go back to frame 0.
 */
#include "brindle/gui/controls/loading_throbber.h"

#include <QPainter>

#include "brindle/gui/paint_utils.h"
#include "brindle/gui/repeat_timer.h"

LoadingThrobber::LoadingThrobber(BrindleThemeProvider& theme, int frame_time_ms,
                                 bool paint_while_stopped, QWidget* parent,
                                 std::unique_ptr<OneShotTimer> timer)
    : QWidget(parent), theme_(theme), paint_while_stopped_(paint_while_stopped) {
  // A frame time of 0 or less becomes 1 ms.
  timer_ = std::make_unique<RepeatTimer>(
      frame_time_ms > 0 ? frame_time_ms : 1, [this](bool) { Advance(); }, 0, std::move(timer));
}

LoadingThrobber::~LoadingThrobber() { timer_->Stop(); }

void LoadingThrobber::SetFrames(const QImage& strip) {
  frames_ = strip;
  frame_index_ = 0;
  updateGeometry();
  update();
}

int LoadingThrobber::frame_count() const {
  if (frames_.isNull() || frames_.height() <= 0) return 0;
  // A 96x16 strip has 6 frames; a strip narrower than it is high counts as one.
  return std::max(frames_.width() / frames_.height(), 1);
}

void LoadingThrobber::Start() {
  if (running_) return;
  running_ = true;
  frame_index_ = 0;
  timer_->Start();
  update();
}

void LoadingThrobber::Stop() {
  if (!running_) return;
  running_ = false;
  timer_->Stop();
  frame_index_ = 0;
  update();
}

void LoadingThrobber::Advance() {
  const int count = frame_count();
  // After frame 5 of 6 comes 0. Without frames the test avoids a remainder by zero.
  frame_index_ = count ? (frame_index_ + 1) % count : 0;
  update();
}

QSize LoadingThrobber::sizeHint() const {
  return frames_.isNull() ? QSize(0, 0) : QSize(frames_.height(), frames_.height());
}

void LoadingThrobber::paintEvent(QPaintEvent*) {
  if (!running_ && !paint_while_stopped_) return;
  const int count = frame_count();
  if (!count) return;
  QPainter canvas(this);
  const int size = frames_.height();
  PaintStripFrame(theme_, &canvas, frames_, (width() - size) / 2, (height() - size) / 2, count,
                  frame_index_);
}
