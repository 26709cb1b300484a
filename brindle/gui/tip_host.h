#ifndef BRINDLE_GUI_TIP_HOST_H_
#define BRINDLE_GUI_TIP_HOST_H_

#include <QSize>
#include <QWidget>

#include "base/basictypes.h"

// How long a tip that tells why an action was refused stays when the user
// does nothing: long enough to be read by one who looked away meanwhile.
// The tip goes earlier when the user acts (types, tries again) or another
// tip takes its place.
inline constexpr int kRefusalTipMs = 60000;

// The base of the views that hold one tip (TimedTipHost, TipBubbleHost): the
// tip is laid over the host's whole area and the host asks for the tip's
// preferred size.
class TipHost : public QWidget {
  Q_OBJECT

 public:
  explicit TipHost(QWidget* parent = nullptr);
  ~TipHost() override;

  QSize sizeHint() const override;

 protected:
  // Makes `tip` the host's child, hidden, and the one it lays out.
  void SetTipView(QWidget* tip);

  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* tip_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(TipHost);
};

#endif  // BRINDLE_GUI_TIP_HOST_H_
