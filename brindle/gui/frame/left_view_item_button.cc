#include "brindle/gui/frame/left_view_item_button.h"

LeftViewItemButton::LeftViewItemButton(ButtonListener* listener, const ThemeImage& image,
                                       QWidget* parent)
    : BitmapButton(listener, image, parent) {
  setFocusPolicy(Qt::NoFocus);
}

LeftViewItemButton::~LeftViewItemButton() {}
