#ifndef BRINDLE_GUI_CONTROLS_TIP_BUBBLE_VIEW_H_
#define BRINDLE_GUI_CONTROLS_TIP_BUBBLE_VIEW_H_

#include <memory>

#include <QImage>
#include <QRgb>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/tip_host.h"

class ImageView;
class QLabel;
class BrindleThemeProvider;
class TipBubbleHost;

// The look of a tip: success, error or work in progress.
enum TipKind {
  TIP_SUCCESS = 0,
  TIP_ERROR = 1,
  TIP_PROGRESS = 2,
};

// A strip with an icon and one line of text whose look tells the tip's kind;
// it hides itself (through its host) a fixed time after the last tip. A kind
// outside TipKind takes the progress colour, paints no background and leaves
// the icons as they were. The text is plain text.
class TipBubbleView : public QWidget {
  Q_OBJECT

 public:
  // `host` (not owned) is told to hide the bubble when the time is up. A
  // null `timer` means a QTimer. `theme` (not owned; outlives the bubble)
  // gives the backgrounds, icons and font.
  TipBubbleView(BrindleThemeProvider& theme, TipBubbleHost* host, int interval_ms,
                std::unique_ptr<OneShotTimer> timer = nullptr);
  ~TipBubbleView() override;

  // A non-empty text restarts the time (the bubble hides one full interval
  // later; an error, which tells why something was refused, kRefusalTipMs
  // later) and shows the text in the kind's look; an empty text only stops
  // the timer.
  void SetTip(const QString& text, int kind);

  QString text() const { return text_; }
  int kind() const { return kind_; }
  QLabel* label() const { return label_; }
  // The icon of a kind (TIP_SUCCESS..TIP_PROGRESS).
  ImageView* icon(int kind) const;
  RepeatTimer* timer() const { return hide_timer_.get(); }

  // The label's colour for a kind.
  static QRgb TextColorOf(int kind);

  void Layout();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static bool IsKnownKind(int kind);
  void OnHideTimer();

  BrindleThemeProvider& theme_;
  TipBubbleHost* host_;
  QString text_;
  QLabel* label_;
  const int interval_ms_;
  int kind_ = TIP_PROGRESS;
  // By kind: success, error, progress.
  ImageView* icons_[3];
  std::unique_ptr<RepeatTimer> hide_timer_;

  DISALLOW_COPY_AND_ASSIGN(TipBubbleView);
};

// The view a page places where its result messages appear: it holds one
// TipBubbleView over its whole area, hidden until the first tip.
class TipBubbleHost : public TipHost {
  Q_OBJECT

 public:
  // `theme`: the bubble's look (not owned; outlives the host).
  TipBubbleHost(BrindleThemeProvider& theme, int interval_ms, QWidget* parent = nullptr,
                std::unique_ptr<OneShotTimer> timer = nullptr);
  ~TipBubbleHost() override;

  // A non-empty text shows the bubble with it; an empty text hides the
  // bubble at once and stops its timer (the last text and kind stay).
  void ShowTip(const QString& text, int kind);
  void SetBubbleVisible(bool visible);

  TipBubbleView* bubble() const { return bubble_; }

 private:
  TipBubbleView* bubble_;

  DISALLOW_COPY_AND_ASSIGN(TipBubbleHost);
};

#endif  // BRINDLE_GUI_CONTROLS_TIP_BUBBLE_VIEW_H_
