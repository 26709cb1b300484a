#ifndef BRINDLE_GUI_CONTROLS_BITMAP_PORTRAIT_BUTTON_H_
#define BRINDLE_GUI_CONTROLS_BITMAP_PORTRAIT_BUTTON_H_

#include "brindle/gui/controls/bitmap_button.h"

// A BitmapButton whose image (the user's avatar) is drawn scaled over the
// whole button.
class BitmapPortraitButton : public BitmapButton {
  Q_OBJECT

 public:
  // `image` as for BitmapButton (kNoThemeImage for none).
  BitmapPortraitButton(BrindleThemeProvider& theme, ButtonListener* listener,
                       const ThemeImage& image, QWidget* parent = nullptr);
  ~BitmapPortraitButton() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DISALLOW_COPY_AND_ASSIGN(BitmapPortraitButton);
};

#endif  // BRINDLE_GUI_CONTROLS_BITMAP_PORTRAIT_BUTTON_H_
