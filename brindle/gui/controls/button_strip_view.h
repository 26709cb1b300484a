#ifndef BRINDLE_GUI_CONTROLS_BUTTON_STRIP_VIEW_H_
#define BRINDLE_GUI_CONTROLS_BUTTON_STRIP_VIEW_H_

#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "base/basictypes.h"

// The size a strip of buttons of these preferred sizes asks for: their
// widths with 3 px before, between and after them, by the tallest height.
QSize GetButtonStripPreferredSize(const std::vector<QSize>& buttons);

// The bounds of each button (in the given order, left to right) in a strip of
// `strip` size: aligned to the right edge less 3 px, 3 px apart, each at its
// preferred size and centred vertically.
std::vector<QRect> LayOutButtonStrip(const QSize& strip, const std::vector<QSize>& buttons);

// A row of buttons aligned to the right edge with 3 px gaps (the tool buttons
// of the list pages, the actions of a task row). The buttons are children of
// the strip, owned through it; a button deleted or moved elsewhere leaves the
// strip.
class ButtonStripView : public QWidget {
  Q_OBJECT

 public:
  explicit ButtonStripView(QWidget* parent = nullptr);
  ~ButtonStripView() override;

  // Appends `button` at the right end, as the strip's last child.
  void AddButton(QWidget* button);
  const std::vector<QWidget*>& buttons() const { return buttons_; }

  // The button a point (strip coordinates) goes to: the last visible button
  // whose bounds hold it; null for the strip itself.
  QWidget* GetButtonAt(const QPoint& point) const;

  void Layout();

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  std::vector<QSize> ButtonSizes() const;

  std::vector<QWidget*> buttons_;

  DISALLOW_COPY_AND_ASSIGN(ButtonStripView);
};

#endif  // BRINDLE_GUI_CONTROLS_BUTTON_STRIP_VIEW_H_
