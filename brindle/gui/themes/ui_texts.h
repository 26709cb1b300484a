#ifndef BRINDLE_GUI_THEMES_UI_TEXTS_H_
#define BRINDLE_GUI_THEMES_UI_TEXTS_H_

#include <QString>

// Every text the controls and pages show, by name. The texts themselves (in
// Simplified Chinese, exactly as the program shows them) are in ui_texts.cc;
// code names them, UiText(IDS_SCROLL_HERE), and writes no Chinese literal of
// its own.
//
// Adding a text: an IDS_ name below, in the group of its control or page,
// and its `case` in UiText (ui_texts.cc). The compiler warns about a name
// without a case (-Wswitch) and the page-kit tests fail on it.
enum UiTextId {
  // File dialogs: the window titles.
  IDS_FILE_DIALOG_OPEN_TITLE,
  IDS_FILE_DIALOG_SAVE_TITLE,

  // The scroll bar's context menu; the edges and the line steps differ for a
  // horizontal bar.
  IDS_SCROLL_HERE,
  IDS_SCROLL_TOP,
  IDS_SCROLL_BOTTOM,
  IDS_SCROLL_LEFT_EDGE,
  IDS_SCROLL_RIGHT_EDGE,
  IDS_SCROLL_PAGE_UP,
  IDS_SCROLL_PAGE_DOWN,
  IDS_SCROLL_UP,
  IDS_SCROLL_DOWN,
  IDS_SCROLL_LEFT,
  IDS_SCROLL_RIGHT,

  // --- In-window message boxes, app-modal dialogs, the cache folder
  // dialog and the quit question ---
  // In-window dialogs' buttons.
  IDS_DIALOG_OK,
  IDS_DIALOG_CANCEL,
  // App-modal dialogs' buttons.
  IDS_APP_MODAL_OK,
  IDS_APP_MODAL_CANCEL,
  // The first-run cache folder dialog and its refusal.
  IDS_CACHE_SETTINGS_TITLE,
  IDS_CACHE_SETTINGS_CAPTION,
  IDS_CACHE_SETTINGS_CHOOSE,
  IDS_CACHE_SETTINGS_MESSAGE_TITLE,
  IDS_CACHE_SETTINGS_NOT_WRITABLE,
  // Asked before quitting or logging out while transfers run.
  IDS_QUIT_CONFIRM_TITLE,
  IDS_QUIT_CONFIRM_TEXT,

  // --- The main window, the left panel and the push-message bar ---
  // The window title without a user, and after the user's name.
  IDS_MAIN_WINDOW_TITLE,
  IDS_MAIN_WINDOW_USER_TITLE_SUFFIX,
  // The push-message bar: its links and separator, and the message texts
  // after the sender's name.
  IDS_MESSAGE_BAR_PREVIOUS,
  IDS_MESSAGE_BAR_NEXT,
  IDS_MESSAGE_BAR_SEPARATOR,
  IDS_MESSAGE_BAR_VIEW_ALL,
  IDS_MESSAGE_BAR_SHARED_ALBUM,
  IDS_MESSAGE_BAR_OPEN_ALBUM,
  IDS_MESSAGE_BAR_ADDED_CONTACT,
  // The left panel's entries.
  IDS_LEFT_PANEL_HOME,
  IDS_LEFT_PANEL_CONTACTS,
  IDS_LEFT_PANEL_TASKS,
  IDS_LEFT_PANEL_ALBUMS,
  IDS_LEFT_PANEL_MY_ALBUMS,
  IDS_LEFT_PANEL_OTHER_ALBUMS,
  IDS_LEFT_PANEL_FRIEND_ALBUMS,
  // A counter of 1000 or more.
  IDS_LEFT_PANEL_COUNT_OVERFLOW,
  // The album menu of the left panel's rows.
  IDS_ALBUM_MENU_ADD_PHOTOS,
  IDS_ALBUM_MENU_ADD_CONTACT,
  IDS_ALBUM_MENU_REFUSE_SHARE,
  IDS_ALBUM_MENU_RENAME,
  IDS_ALBUM_MENU_DELETE,
  // The rename dialog: title, label and buttons.
  IDS_RENAME_ALBUM_TITLE,
  IDS_RENAME_ALBUM_LABEL,
  IDS_RENAME_ALBUM_OK,
  IDS_RENAME_ALBUM_CANCEL,

  // Not a text: the number of names above.
  UI_TEXT_COUNT
};

// The text named `id`; an empty string for a value outside the table.
QString UiText(UiTextId id);

#endif  // BRINDLE_GUI_THEMES_UI_TEXTS_H_
