#ifndef BRINDLE_GUI_FRAME_LEFT_VIEW_ITEM_BUTTON_H_
#define BRINDLE_GUI_FRAME_LEFT_VIEW_ITEM_BUTTON_H_

#include "base/basictypes.h"
#include "brindle/gui/controls/bitmap_button.h"

// The expand / collapse arrow of a left-panel entry: a bitmap button showing
// a 4-state image strip (insets 8 and 8) and no text.
class LeftViewItemButton : public BitmapButton {
 public:
  LeftViewItemButton(BrindleThemeProvider& theme, ButtonListener* listener, const ThemeImage& image,
                     QWidget* parent = nullptr);
  ~LeftViewItemButton() override;

 private:
  DISALLOW_COPY_AND_ASSIGN(LeftViewItemButton);
};

#endif  // BRINDLE_GUI_FRAME_LEFT_VIEW_ITEM_BUTTON_H_
