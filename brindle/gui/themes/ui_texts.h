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

  // --- Task page and contacts pages ---
  // The header buttons of the task and contacts pages.
  IDS_PAGE_BACK_HOME,
  // The task page: title, run buttons, the hovered tile's cancel button.
  IDS_TASK_PAGE_TITLE,
  IDS_TASK_START_ALL,
  IDS_TASK_STOP_ALL,
  IDS_TASK_CANCEL_TOOLTIP,
  // Section headers, a failed upload's buttons, the waiting look, the placeholder.
  IDS_TASK_UPLOAD_SECTION,
  IDS_TASK_DOWNLOAD_SECTION,
  IDS_TASK_RETRY,
  IDS_TASK_CLEAR,
  IDS_TASK_WAITING,
  IDS_TASK_EMPTY,
  // A failed task's text by the importer's error code (1 to 9).
  IDS_TASK_ERROR_FILE_TOO_LARGE,
  IDS_TASK_ERROR_CANNOT_OPEN_FILE,
  IDS_TASK_ERROR_UNSUPPORTED_TYPE,
  IDS_TASK_ERROR_FILE_GONE,
  IDS_TASK_ERROR_NETWORK,
  IDS_TASK_ERROR_SERVER,
  IDS_TASK_ERROR_ALBUM_GONE,
  IDS_TASK_ERROR_NO_FREE_SPACE,
  IDS_TASK_ERROR_PHOTO_GONE,
  // The contacts page, its list header and row actions.
  IDS_CONTACT_PAGE_TITLE,
  IDS_CONTACT_ADD,
  IDS_CONTACT_INVITE,
  IDS_CONTACT_EMPTY,
  IDS_CONTACT_ACCOUNT_HEADER,
  IDS_CONTACT_NICKNAME_HEADER,
  IDS_CONTACT_EDIT,
  IDS_CONTACT_DELETE,
  // The edit and delete dialogs.
  IDS_CONTACT_EDIT_TITLE,
  IDS_CONTACT_ACCOUNT_LABEL,
  IDS_CONTACT_NICKNAME_LABEL,
  IDS_CONTACT_DELETE_TITLE,
  IDS_CONTACT_DELETE_QUESTION,
  // The add-contact dialog (its title is IDS_CONTACT_ADD).
  IDS_CONTACT_SEARCH,
  IDS_CONTACT_SEARCH_LABEL,
  IDS_CONTACT_SEARCH_NICKNAME,
  IDS_CONTACT_SEARCH_SOURCE,
  IDS_CONTACT_SEARCH_CHOOSE,

  // Not a text: the number of names above.
  UI_TEXT_COUNT
};

// The text named `id`; an empty string for a value outside the table.
QString UiText(UiTextId id);

#endif  // BRINDLE_GUI_THEMES_UI_TEXTS_H_
