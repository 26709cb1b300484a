#ifndef BRINDLE_GUI_CONTROLS_ROW_VIEWS_H_
#define BRINDLE_GUI_CONTROLS_ROW_VIEWS_H_

#include <QString>
#include <QWidget>

#include "base/basictypes.h"

class QLabel;

// Children in lines, left to right, 4 pixels apart, wrapping when a line
// would reach the view's width; a line always takes at least one child.
// Children keep their sizes and are centred vertically in their line. The
// contents margins are the insets.
class WrappingRowView : public QWidget {
  Q_OBJECT

 public:
  explicit WrappingRowView(QWidget* parent = nullptr);
  ~WrappingRowView() override;

  // Adds a grey (kMessageRowLabelColor) plain-text label at its preferred size.
  QLabel* AddLabel(const QString& text);
  // Adds a child at its current size.
  void AddView(QWidget* view);

  int GetHeightForWidth(int width) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return GetHeightForWidth(width); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Lays the children out for `width`; moves them when `apply`. Returns the
  // height the lines take (0 without children).
  int LayoutLines(int width, bool apply) const;

  DISALLOW_COPY_AND_ASSIGN(WrappingRowView);
};

// One row of children from x = 22, 4 pixels apart, at their preferred sizes
// and centred vertically; always 38 pixels high. When the row is narrower
// than its content, mode 1 (one child) narrows that child and modes 2 and 3
// narrow the last text (label or link; a button after it keeps its size).
class PaddedRowView : public QWidget {
  Q_OBJECT

 public:
  explicit PaddedRowView(int mode, QWidget* parent = nullptr);
  ~PaddedRowView() override;

  void AddItem(QWidget* view);
  // Adds a grey (kMessageRowLabelColor) plain-text label.
  QLabel* AddLabel(const QString& text);
  // The row's tooltip, shown as plain text.
  void SetTooltip(const QString& text);
  QString tooltip() const { return tooltip_; }

  // 22 + the sum of (child preferred width + 4).
  int GetContentWidth() const;
  // The end x of the last layout.
  int end_x() const { return end_x_; }
  int mode() const { return mode_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return 38; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Places the children in the row's width.
  void Layout();

 private:
  int mode_;
  int end_x_ = 100;
  QString tooltip_;

  DISALLOW_COPY_AND_ASSIGN(PaddedRowView);
};

#endif  // BRINDLE_GUI_CONTROLS_ROW_VIEWS_H_
