#ifndef BRINDLE_GUI_THEMES_THEME_IMAGE_H_
#define BRINDLE_GUI_THEMES_THEME_IMAGE_H_

#include <QMargins>

// What the code knows of one theme image: its resource id, the frames side
// by side in it and the widths its painters keep unscaled. Every image has
// one constant (kButtonDefault, kScrollThumb, ...) in the generated header
// "brindle/gui/themes/theme_constants.h", made from theme_manifest.txt; the
// image itself comes from BrindleThemeProvider::GetImage.
//
// For a scroll bar's thumb and track the insets are the caps at the two ends
// along the bar: top and bottom for a vertical bar, left and right for a
// horizontal one.
struct ThemeImage {
  int id = 0;
  int frames = 1;
  QMargins insets;

  // The "no image" value (id 0), which the controls take as none.
  constexpr bool is_none() const { return id == 0; }
};

inline constexpr ThemeImage kNoThemeImage{};

// The image set of a scroll bar. Skins are declared in the manifest by
// name (kDefaultScrollSkin, ...) and generated with the image constants.
struct ScrollSkin {
  ThemeImage prev_arrow;
  ThemeImage next_arrow;
  ThemeImage thumb;
  ThemeImage track;
};

// A named constant, for the generated lists of every image and skin.
template <typename T>
struct ThemeEntry {
  const char* name;
  const T* value;
};

#endif  // BRINDLE_GUI_THEMES_THEME_IMAGE_H_
