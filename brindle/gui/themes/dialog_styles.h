#ifndef BRINDLE_GUI_THEMES_DIALOG_STYLES_H_
#define BRINDLE_GUI_THEMES_DIALOG_STYLES_H_

#include <QRect>

// Where the in-window dialogs place their children, in device-independent
// pixels, as page_styles.h does for the pages: one plain table per dialog.
// A dialog's title, buttons and close button are its own fields even where
// they equal another dialog's.

// The frame a skinned dialog draws around its contents.
struct DialogSkinStyle {
  QRect title;  // the bold title at the top left
};
inline constexpr DialogSkinStyle kDialogSkinStyle = {{26, 14, 200, 20}};

// "关于": the close button; the lines follow their own table in the dialog.
struct AboutStyle {
  QRect close;
};
inline constexpr AboutStyle kAboutStyle = {{270, 14, 20, 20}};

// The message and confirmation boxes. The buttons stand at fixed offsets
// from the box's right and bottom; the text fills the box below the
// subject line.
struct AlertBoxStyle {
  QRect title;
  int close_right;  // the close button's left, from the box's right edge
  int close_top;
  int close_size;
  int ok_right;       // the OK button's left beside a cancel button, from the right edge
  int single_right;   // the cancel button's (or a lone button's) left, likewise
  int button_bottom;  // the buttons' top, up from the box's bottom
  int text_x;
  int text_top;         // the subject's line (or the text, without one)
  int text_side_slack;  // the text's width: the box's less this
  int text_foot_slack;  // the text's bottom, up from the box's bottom
};
inline constexpr AlertBoxStyle kAlertBoxStyle = {
    {26, 14, 200, 20}, 40, 14, 20, 135, 70, 35, 25, 49, 50, 57,
};

// The note dialog: the picture at the left, the note's field beside it.
struct RemarkStyle {
  QRect picture;
  QRect field;
  QRect ok;
  QRect cancel;
  QRect close;
};
inline constexpr RemarkStyle kRemarkStyle = {
    {21, 49, 128, 128}, {159, 49, 213, 128}, {268, 190, 50, 22},
    {323, 190, 50, 22}, {353, 14, 20, 20},
};

// The notice listing the files an import passed over.
struct UnsupportedFilesStyle {
  QRect close;
};
inline constexpr UnsupportedFilesStyle kUnsupportedFilesStyle = {{460, 14, 20, 20}};

// The share dialog: the album's shared users at the left, the contact picker
// at the right, the buttons below both.
struct ShareDialogStyle {
  QRect title;
  QRect shared_list;
  QRect picker;
  int close_right;  // the close button's left, from the dialog's right edge
  int close_top;
  int close_size;
  int button_top;
  int button_width;
  int button_height;
  // A list's caption line and the picker's invitation link after it.
  QRect caption;
  QPoint invite;
  // A picker row: the check box, centred in the row's height.
  int check_x;
  int check_width;
  int check_height;
  // The shared-user row's remove icon, where it takes the mouse.
  QRect remove_hit;
  // Without contacts: the line and the add button below it, centred in one
  // column.
  int empty_x;
  int empty_width;
  int empty_button_drop;  // the button's top, below the line's row
  int least_list_height;  // the rows' host while no row shows
};
inline constexpr ShareDialogStyle kShareDialogStyle = {
    {21, 14, 200, 20},
    {11, 39, 300, 351},
    {311, 39, 300, 351},
    34,
    14,
    20,
    398,
    40,
    22,
    {10, 3, 200, 20},
    {200, 3},
    10,
    28,
    20,
    {250, 3, 20, 24},
    60,
    180,
    30,
    1,
};

// "改变相册名称": the label and the name's field on one line, the buttons
// below at the right.
struct RenameAlbumStyle {
  QRect title;
  int label_x;
  int label_y;
  int field_gap;  // the field's left, after the label's width
  int field_y;
  int field_width;
  QRect ok;
  QRect cancel;
  QRect close;
};
inline constexpr RenameAlbumStyle kRenameAlbumStyle = {
    {26, 14, 200, 20}, 25, 55, 27, 53, 200, {175, 110, 50, 22}, {240, 110, 50, 22},
    {270, 14, 20, 20},
};

// A dialog in a window of its own, in the program's look: the message
// boxes' frame (AlertBoxStyle) around a body and a row of buttons that
// grow with their contents.
struct AppModalSkinStyle {
  QRect title;      // its width grows with the window
  int close_right;  // the close button's left, from the window's right edge
  int close_top;
  int close_size;
  int band_height;  // the title band, which moves the window
  int body_left;
  int body_top;
  int body_right;
  int body_gap;        // at least between the body and the separator
  int foot_height;     // the separator's height above the bottom edge
  int buttons_bottom;  // below the buttons
  int button_gap;
  int separator_inset;
  int least_width;
};
inline constexpr AppModalSkinStyle kAppModalSkinStyle = {
    {26, 14, 200, 20}, 40, 14, 20, 39, 25, 49, 20, 12, 39, 11, 15, 11, 370,
};

// The first start's choice of the cache folder: the caption, the folder's
// field and the chooser button after it.
struct CacheSettingsStyle {
  int caption_width;
  int caption_height;
  int field_y;  // the field's and the chooser's top
  int field_height;
};
inline constexpr CacheSettingsStyle kCacheSettingsStyle = {100, 15, 40, 30};

#endif  // BRINDLE_GUI_THEMES_DIALOG_STYLES_H_
