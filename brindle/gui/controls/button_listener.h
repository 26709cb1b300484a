#ifndef BRINDLE_GUI_CONTROLS_BUTTON_LISTENER_H_
#define BRINDLE_GUI_CONTROLS_BUTTON_LISTENER_H_

class QAbstractButton;

// Receives the clicks of the program's buttons (BitmapButton and its kin).
class ButtonListener {
 public:
  virtual void ButtonPressed(QAbstractButton* sender) = 0;

 protected:
  virtual ~ButtonListener() {}
};

#endif  // BRINDLE_GUI_CONTROLS_BUTTON_LISTENER_H_
