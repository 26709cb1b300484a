#ifndef BRINDLE_GUI_THEMES_CONTACT_STYLES_H_
#define BRINDLE_GUI_THEMES_CONTACT_STYLES_H_

#include <QRect>

// Where the contact page, its rows and its dialogs place their children, in
// device-independent pixels.

// The contact page: the back button and the title at the top left, the list
// below the header.
struct ContactPageStyle {
  int title_gap;  // between the back button and the title
  int list_x;
  int list_top;
  int list_width_slack;   // the list's width: the page's less this
  int list_height_slack;  // the list's height: the page's less the add bar's and this
};
inline constexpr ContactPageStyle kContactPageStyle = {5, 10, 42, 20, 52};

// A row of the contact list (and the list's header row): the face, the
// account and the nickname in their columns; the hovered row's edit and
// delete actions at the right.
struct ContactRowStyle {
  int label_height;  // every text of the row, centred in the row's height
  int column_width;
  int account_header_x;
  int nickname_header_x;
  int face_x;
  int account_after_face;   // the account's left, after the face's width
  int nickname_after_face;  // the nickname's, likewise
  QRect edit_box;           // the edit action: its icon's left and where it takes the mouse
  QRect delete_box;
  QRect edit_text;
  QRect delete_text;
};
inline constexpr ContactRowStyle kContactRowStyle = {
    20,
    180,
    40,
    220,
    10,
    20,
    200,
    {400, 5, 50, 20},
    {460, 5, 50, 20},
    {420, 5, 30, 20},
    {480, 5, 30, 20},
};

// "添加联系人": the search band with its label, field and button, the
// results below it, the buttons at the bottom right.
struct AddContactDialogStyle {
  QRect title;
  int close_right;  // the close button's left, from the dialog's right edge
  int close_top;
  int close_size;
  int band_x;  // the search band
  int band_top;
  int band_height;
  int band_side_slack;  // the band's and the results' width: the dialog's less this
  int label_x;          // the band's label, centred in the band's upper rows
  int label_top;
  int label_height;
  QRect field;
  QRect search;
  int list_x;
  int list_top;
  int list_height;
  QRect ok;
  QRect cancel;
  // A result's columns: a text's width and height, the tick box's width.
  int cell_width;
  int cell_height;
  int tick_width;
};
inline constexpr AddContactDialogStyle kAddContactDialogStyle = {
    {21, 14, 200, 20},
    34,
    14,
    20,
    11,
    39,
    31,
    22,
    21,
    40,
    30,
    {86, 43, 204, 24},
    {290, 43, 45, 24},
    11,
    70,
    150,
    {250, 228, 40, 22},
    {298, 228, 40, 22},
    90,
    20,
    25,
};

// The edit and delete dialogs of a contact row.
struct ContactRowDialogStyle {
  int title_top;
  int title_width;
  int title_height;
  // The edit dialog: the captions at the left, the account and the
  // nickname's field beside them.
  QRect account_caption;
  QRect nickname_caption;
  QRect account;
  QRect nickname_field;
  QRect edit_ok;
  QRect edit_cancel;
  QRect edit_close;
  // The delete dialog: the question (its subject, when it has one, takes
  // the first line) and the buttons.
  QRect delete_message;
  QRect delete_ok;
  QRect delete_cancel;
  QRect delete_close;
};
inline constexpr ContactRowDialogStyle kContactRowDialogStyle = {
    14,
    200,
    20,
    {26, 60, 42, 20},
    {26, 100, 42, 20},
    {70, 60, 150, 20},
    {70, 98, 150, 24},
    {180, 165, 50, 22},
    {235, 165, 50, 22},
    {265, 14, 20, 20},
    {91, 72, 175, 90},
    {190, 165, 50, 22},
    {245, 165, 50, 22},
    {275, 14, 20, 20},
};

#endif  // BRINDLE_GUI_THEMES_CONTACT_STYLES_H_
