#ifndef BRINDLE_GUI_THEMES_FRAME_STYLES_H_
#define BRINDLE_GUI_THEMES_FRAME_STYLES_H_

#include <QRect>

// Where the main window's parts (the top bar, the left panel, the message
// bar and the home page's message lines) place their children, in
// device-independent pixels.

// The top bar: the avatar at the top left, the user's name after it in a
// slot of its own (a longer name ends with "…"), so that the account links
// after the slot, a pixel higher than the name, never move.
struct TopBarStyle {
  QRect avatar;
  int link_lift;
  int name_slot;
};
inline constexpr TopBarStyle kTopBarStyle = {{7, 7, 20, 20}, 1, 150};

// A left panel row's counters: the count inside its badge.
struct LeftViewCounterStyle {
  int text_inset;  // from the badge's left and right
  int text_lift;   // above the row's middle
};
inline constexpr LeftViewCounterStyle kLeftViewCounterStyle = {4, 1};

// The message bar: the gap before its close button.
struct MessageBarStyle {
  int spacer_width;
};
inline constexpr MessageBarStyle kMessageBarStyle = {5};

// A message line of the home page: its background stops short of the line's
// bottom.
struct MessageLineStyle {
  int background_bottom_gap;
};
inline constexpr MessageLineStyle kMessageLineStyle = {2};

#endif  // BRINDLE_GUI_THEMES_FRAME_STYLES_H_
