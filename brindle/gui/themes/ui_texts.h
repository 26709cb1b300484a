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

  // --- Login view, top bar, About box, unsupported-files notice, remark
  // dialog ---
  // The login view and its two forms.
  IDS_LOGIN_TITLE,
  IDS_LOGIN_OWN_ACCOUNT_TAB,
  IDS_LOGIN_ACCOUNT_LABEL,
  IDS_LOGIN_PASSWORD_LABEL,
  IDS_LOGIN_REMEMBER_PASSWORD,
  IDS_LOGIN_AUTO_LOGIN,
  IDS_LOGIN_REGISTER_LINK,
  IDS_LOGIN_FIND_PASSWORD_LINK,
  // The login forms' checks.
  IDS_LOGIN_EMPTY_FIELDS,
  IDS_LOGIN_ID_TOO_LONG,
  IDS_LOGIN_PASSWORD_LENGTH,
  // What a failed log-in shows, by status.
  IDS_LOGIN_STATUS_FAILED,
  IDS_LOGIN_STATUS_VERSION_UNSUPPORTED,
  IDS_LOGIN_STATUS_NETWORK_ERROR,
  IDS_LOGIN_STATUS_SERVER_ERROR,
  IDS_LOGIN_STATUS_SECURITY_ERROR,
  IDS_LOGIN_STATUS_WRONG_PASSWORD,
  // The top bar's tooltips (also the buttons' accessible names) and links.
  IDS_TOP_BAR_FEEDBACK,
  IDS_TOP_BAR_ABOUT,
  IDS_TOP_BAR_MINIMIZE,
  IDS_TOP_BAR_MAXIMIZE,
  IDS_TOP_BAR_RESTORE,
  IDS_TOP_BAR_CLOSE,
  IDS_TOP_BAR_MANAGE_TOOLTIP,
  IDS_TOP_BAR_MANAGE_LINK,
  IDS_TOP_BAR_LOGOUT_LINK,
  IDS_TOP_BAR_LOGOUT_TOOLTIP,
  // The About box.
  IDS_ABOUT_TITLE,
  IDS_ABOUT_RIGHTS,
  IDS_ABOUT_VERSION_PREFIX,
  IDS_ABOUT_FEEDBACK_LINK,
  // The unsupported-files notice: "有" <count> "个文件格式不符合要求。".
  IDS_UNSUPPORTED_FILES_TITLE,
  IDS_UNSUPPORTED_FILES_LEAD,
  IDS_UNSUPPORTED_FILES_TAIL,
  IDS_UNSUPPORTED_FILES_CAPTION,
  // The remark dialog.
  IDS_REMARK_TITLE,
  IDS_REMARK_PLACEHOLDER,

  // Not a text: the number of names above.
  UI_TEXT_COUNT
};

// The text named `id`; an empty string for a value outside the table.
QString UiText(UiTextId id);

#endif  // BRINDLE_GUI_THEMES_UI_TEXTS_H_
