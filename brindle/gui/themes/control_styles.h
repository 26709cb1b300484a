#ifndef BRINDLE_GUI_THEMES_CONTROL_STYLES_H_
#define BRINDLE_GUI_THEMES_CONTROL_STYLES_H_

#include <QRect>

// The paddings of the controls the pages share, in device-independent
// pixels: where a control places its own parts inside its bounds.

// A text field over a background image: the field stands this far inside
// the image on every side (centred in the image's height on one line).
struct ImageTextfieldStyle {
  int padding;
};
inline constexpr ImageTextfieldStyle kImageTextfieldStyle = {8};

// The tip that hides itself after a while: the text inside the bubble, and
// the bubble's usual size (it grows to fit a longer text).
struct TimedTipStyle {
  int text_x;
  int text_y;
  int text_width_slack;  // the text's width: the bubble's less this (the
                         // pointer's side keeps the text clear of it)
  int text_bottom;       // room below the last line
  int width;
  int height;
};
inline constexpr TimedTipStyle kTimedTipStyle = {10, 10, 25, 8, 134, 53};

// The plain list: its bounds until its owner lays it out.
struct SimpleListStyle {
  QRect initial_bounds;
};
inline constexpr SimpleListStyle kSimpleListStyle = {{0, 0, 100, 100}};

// A tree row's text inside the part the row keeps for it.
struct TreeTextStyle {
  int indent;       // from the part's left
  int drop;         // from the part's top
  int height_trim;  // the text's height: the part's less this
};
inline constexpr TreeTextStyle kTreeViewTextStyle = {2, 1, 2};
inline constexpr TreeTextStyle kSkinnedTreeTextStyle = {2, 1, 2};

#endif  // BRINDLE_GUI_THEMES_CONTROL_STYLES_H_
