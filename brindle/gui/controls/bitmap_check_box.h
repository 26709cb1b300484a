#ifndef BRINDLE_GUI_CONTROLS_BITMAP_CHECK_BOX_H_
#define BRINDLE_GUI_CONTROLS_BITMAP_CHECK_BOX_H_

#include <QImage>

#include "brindle/gui/controls/bitmap_button.h"

// A BitmapButton that cycles through its statuses (0 unchecked, 1 checked,
// 2 a third status) on a click, Return or a Space release. Each status has
// four state frames (frame = status x 4 + state).
class BitmapCheckBox : public BitmapButton {
  Q_OBJECT

 public:
  static const int STATUS_COUNT = 3;

  // Starts unchecked with the theme's default check-box frames
  // (kCheckBoxDefault).
  BitmapCheckBox(BrindleThemeProvider& theme, ButtonListener* listener, QWidget* parent = nullptr);
  ~BitmapCheckBox() override;

  // Cuts `icon` into status_count x 4 frames (status_count 1 or 2). A null
  // icon clears the frames and sets the status count to 0.
  void SetImages(const QImage* icon, int status_count);
  // The same with a theme image: as many statuses as it has 4-frame sets.
  void SetImages(const ThemeImage& image);

  // true sets status 1; false clears status 1 (a third status stays).
  // No listener is told.
  virtual void SetChecked(bool checked);
  bool checked() const { return status_ == 1; }
  int status() const { return status_; }
  int status_count() const { return status_count_; }

  // Draws the check frame at x = 5 instead of centred.
  void set_left_aligned(bool left_aligned) {
    left_aligned_ = left_aligned;
    update();
  }
  bool left_aligned() const { return left_aligned_; }

  const QImage& check_frame(int index) const { return check_frames_[index]; }

  QSize GetContentSize() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  // Moves to the next status, wrapping at the status count.
  void AdvanceStatus();
  void set_status(int status) {
    status_ = status;
    update();
  }
  // Copies 8 frames (2 statuses x 4 states) into the first frames.
  void SetDefaultFrames(const QImage* frames);
  // Tells the listener (and clicked() connections) of a click.
  void EmitClick();

 private:
  QImage check_frames_[STATUS_COUNT * BS_COUNT];
  int status_count_ = 2;
  int status_ = 0;
  bool left_aligned_ = false;

  DISALLOW_COPY_AND_ASSIGN(BitmapCheckBox);
};

// A BitmapCheckBox that unchecks the other members of its group when it
// becomes checked. A group id above 0 makes a group of the radio buttons
// with that id below the same parent.
class BitmapRadioButton : public BitmapCheckBox {
  Q_OBJECT

 public:
  // Starts unchecked with the theme's default radio frames
  // (kRadioButtonDefault).
  BitmapRadioButton(BrindleThemeProvider& theme, ButtonListener* listener,
                    QWidget* parent = nullptr);
  ~BitmapRadioButton() override;

  void SetChecked(bool checked) override;

  void set_group(int group) { group_ = group; }
  int group() const { return group_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // Checks this button; when it was not checked, unchecks the group and
  // tells the listener.
  void Activate();
  void UncheckGroup();

  int group_ = 0;

  DISALLOW_COPY_AND_ASSIGN(BitmapRadioButton);
};

#endif  // BRINDLE_GUI_CONTROLS_BITMAP_CHECK_BOX_H_
