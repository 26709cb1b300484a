#ifndef BRINDLE_GUI_TIMED_TIP_VIEW_H_
#define BRINDLE_GUI_TIMED_TIP_VIEW_H_

#include <memory>

#include <QImage>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/tip_host.h"

class QLabel;
class BrindleThemeProvider;
class RepeatTimer;

// A small tip on the theme's timed-tip background that hides its host a fixed time after its
// last text was set. Its preferred size fits its text: the background's
// usual 134 x 53, wider up to its widest (on one line when it can) and
// taller for the lines beyond.
class TimedTipView : public QWidget {
  Q_OBJECT

 public:
  // `host` (not owned) is hidden when the time is up. A null `timer` means a
  // QTimer. `theme` (not owned; outlives the tip) gives the background and
  // the font.
  TimedTipView(BrindleThemeProvider& theme, QWidget* host, int interval_ms,
               std::unique_ptr<OneShotTimer> timer = nullptr);
  ~TimedTipView() override;

  // A non-empty text restarts the time and shows the text; an empty text only
  // stops the timer.
  void SetText(const QString& text);
  QString text() const { return text_; }
  // Stops the timer and empties the text.
  void ClearText();

  QLabel* label() const { return label_; }
  RepeatTimer* timer() const { return timer_.get(); }

  // The widest the tip may grow to fit its text (the room its owner has).
  void set_max_width(int width) { max_width_ = width; }
  // The size that shows `text` whole, within the widest.
  QSize FittingSize(const QString& text) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnTimeUp();
  // The label in the bubble's text area, as wide as its lines need.
  void PlaceLabel();

  BrindleThemeProvider& theme_;
  QWidget* host_;
  QLabel* label_;
  QImage background_;
  std::unique_ptr<RepeatTimer> timer_;
  QString text_;
  int max_width_;

  DISALLOW_COPY_AND_ASSIGN(TimedTipView);
};

// Holds one TimedTipView over its whole area (the login forms' message tip).
class TimedTipHost : public TipHost {
  Q_OBJECT

 public:
  // `theme`: the tip's look (not owned; outlives the host).
  TimedTipHost(BrindleThemeProvider& theme, int interval_ms, QWidget* parent = nullptr,
               std::unique_ptr<OneShotTimer> timer = nullptr);
  ~TimedTipHost() override;

  // A non-empty text shows the tip with that text; an empty text hides the
  // tip and clears it.
  void SetTip(const QString& text);
  // Shows the tip with |text| until the next SetTip, without hiding it when
  // the time is up (what it says lasts, like a log-in under way).
  void SetLastingTip(const QString& text);

  TimedTipView* tip_view() const { return tip_view_; }
  // The widest the tip may grow to fit its text.
  void SetMaxTipWidth(int width) { tip_view_->set_max_width(width); }

 private:
  TimedTipView* tip_view_;

  DISALLOW_COPY_AND_ASSIGN(TimedTipHost);
};

#endif  // BRINDLE_GUI_TIMED_TIP_VIEW_H_
