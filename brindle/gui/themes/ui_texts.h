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

  // --- Album pages: titles, grid items, album list pages, share dialog ---
  IDS_TITLE_DASH,
  IDS_ALBUM_TITLE_COUNT,
  IDS_ALBUM_TITLE_MINE,
  IDS_ALBUM_TITLE_OTHERS,
  IDS_ALBUM_TITLE_FRIENDS,
  IDS_ALBUM_TITLE_OWNER_SUFFIX,
  IDS_IMPORT_FILTER_IMAGES,
  IDS_IMPORT_FILTER_JPEG_PNG,
  IDS_IMPORT_FILTER_RAW,
  IDS_EXPORT_ALBUM_PROMPT,
  IDS_EXPORT_PHOTOS_PROMPT,
  IDS_EXPORT_PHOTOS_TEXT,
  IDS_EXPORT_NO_ALBUM_TITLE,
  IDS_EXPORT_NO_ALBUM_TEXT,
  IDS_ALBUMS_BACK_HOME,
  IDS_ALBUMS_OPEN,
  IDS_ALBUMS_ADD_PHOTO,
  IDS_ALBUMS_SHARE,
  IDS_ALBUMS_SHARE_ALBUM,
  IDS_ALBUMS_RENAME,
  IDS_ALBUMS_DOWNLOAD,
  IDS_ALBUMS_DELETE,
  IDS_ALBUMS_CREATE,
  IDS_ALBUMS_REFUSE,
  IDS_ALBUMS_EMPTY_LINK,
  IDS_ALBUMS_EMPTY_MINE,
  IDS_ALBUMS_EMPTY_SHARED,
  IDS_ALBUMS_DELETE_TEXT,
  IDS_ALBUMS_REFUSE_TITLE,
  IDS_ALBUMS_REFUSE_TEXT,
  IDS_ALBUMS_NEW_NAME,
  IDS_SHARE_TITLE,
  IDS_SHARE_TO,
  IDS_SHARE_ACCOUNT,
  IDS_SHARE_NICKNAME,
  IDS_SHARE_SOURCE,
  IDS_SHARE_CHOOSE_CONTACTS,
  IDS_SHARE_CHOOSE,
  IDS_SHARE_INVITE,
  IDS_SHARE_NO_CONTACTS,

  // Not a text: the number of names above.
  UI_TEXT_COUNT
};

// The text named `id`; an empty string for a value outside the table.
QString UiText(UiTextId id);

#endif  // BRINDLE_GUI_THEMES_UI_TEXTS_H_
