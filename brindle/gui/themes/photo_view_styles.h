#ifndef BRINDLE_GUI_THEMES_PHOTO_VIEW_STYLES_H_
#define BRINDLE_GUI_THEMES_PHOTO_VIEW_STYLES_H_

#include <QRect>

// Where the large photo view places its children, in device-independent
// pixels.

// The title line: the back button, the album's title after it, the close
// button at the right.
struct PhotoTitleStyle {
  QRect back;
  int text_x;
  int text_width;
  int text_drop;    // below the line's middle
  int close_right;  // the close button's left, from the line's right edge
  int close_top;
  int close_width;
  int close_height;
};
inline constexpr PhotoTitleStyle kPhotoTitleStyle = {{2, 3, 86, 24}, 92, 500, 1, 50, 3, 40, 24};

// The toolbar under the photo: its buttons a pixel below its middle, the
// zoom slider between the separators.
struct PhotoToolbarStyle {
  int child_drop;
  int slider_x;  // from the toolbar's left edge
};
inline constexpr PhotoToolbarStyle kPhotoToolbarStyle = {1, 144};

// The photo's pane: the picture inside a one-pixel border, the EXIF panel
// at the right with its open and close tabs, the toolbar along the bottom.
struct PhotoPaneStyle {
  int tab_top;
  int tab_width;
  int tab_height;
  int open_tab_right;   // the open tab's left, from the pane's right edge
  int close_tab_right;  // the close tab's left, likewise (beside the open panel)
  int toolbar_height;
  int image_x;
  int image_width_slack;            // the picture's width: the pane's less this
  int image_width_slack_with_exif;  // likewise, beside the open panel
  int exif_right;                   // the panel's left, from the pane's right edge
};
inline constexpr PhotoPaneStyle kPhotoPaneStyle = {3, 24, 60, 24, 201, 30, 1, 2, 178, 177};

// The thumbnail strip: the band behind the thumbnails, and the current
// photo's thumbnail inside its frame.
struct ThumbnailStripStyle {
  int band_top;
  int band_height_slack;  // the band's height: the strip's less this
  int current_inset;      // the current thumbnail's left inside its frame
  int current_top;
  int current_size;
};
inline constexpr ThumbnailStripStyle kThumbnailStripStyle = {2, 4, 5, 10, 35};

#endif  // BRINDLE_GUI_THEMES_PHOTO_VIEW_STYLES_H_
