/*
 * Sets up the arrow as a bitmap button that neither a click nor Tab gives the focus.
 */
#include "brindle/gui/frame/left_view_item_button.h"

LeftViewItemButton::LeftViewItemButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                       const ThemeImage& image, QWidget* parent)
    : BitmapButton(theme, listener, image, parent) {
  setFocusPolicy(Qt::NoFocus);
}

LeftViewItemButton::~LeftViewItemButton() {}
