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
  // What the file dialog's size, type and date columns are made wide for.
  IDS_FILE_DIALOG_SIZE_SAMPLE,
  IDS_FILE_DIALOG_TYPE_SAMPLE,
  IDS_FILE_DIALOG_FOLDER_TYPE,
  IDS_FILE_DIALOG_DATE_SAMPLE,
  IDS_FILE_DIALOG_SAVE_TITLE,
  IDS_FOLDER_DIALOG_TITLE,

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
  // What a confirmation is about, above its question: one item by name,
  // or the first of several and how many there are.
  IDS_CONFIRM_SUBJECT_ONE,
  IDS_CONFIRM_SUBJECT_ALBUMS,
  IDS_CONFIRM_SUBJECT_PHOTOS,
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
  IDS_LOGOUT_CONFIRM_TITLE,
  IDS_LOGOUT_CONFIRM_TEXT,

  // --- Home page ---
  // The section titles and the first-use tasks' hint.
  IDS_HOME_NEWS_TITLE,
  IDS_HOME_NEWS_EMPTY,
  IDS_HOME_TASKS_TITLE,
  IDS_HOME_TASKS_HINT,
  // The storage panel: title, the figures before they arrive (a printf
  // format of two whole numbers), the figures (a printf format: used, then
  // total) and the link that invites friends.
  IDS_HOME_SPACE_TITLE,
  IDS_HOME_SPACE_INITIAL_FORMAT,
  IDS_HOME_SPACE_USAGE_FORMAT,
  IDS_HOME_SPACE_EXPAND,
  // News rows: before the sharer's id, after it, and around a user's name
  // in the add button's tooltip.
  IDS_HOME_NEWS_YOUR_CONTACT,
  IDS_HOME_NEWS_SHARED_ALBUM,
  IDS_HOME_NEWS_ADDED_YOU,
  IDS_HOME_NEWS_ADD_PREFIX,
  IDS_HOME_NEWS_ADD_SUFFIX,
  // A name quoted in running text.
  IDS_QUOTED_NAME,
  // --- Program start-up and the workflow controller ---
  // Told after an update was installed.
  IDS_UPDATE_DONE_TITLE,
  IDS_UPDATE_DONE_TEXT,
  // A second start on a profile a running program holds: the title and the
  // text (%1: the folder in use).
  IDS_PROFILE_IN_USE_TITLE,
  IDS_PROFILE_IN_USE_TEXT,
  IDS_DATA_FOLDER_IN_USE_TEXT,
  // A change the service refused or that failed on the way: the message's
  // title and its text by kind of change.
  IDS_FAILED_TITLE,
  IDS_FAILED_CREATE_ALBUM,
  IDS_FAILED_DELETE_ALBUM,
  IDS_FAILED_REFUSE_SHARE,
  IDS_FAILED_CHANGE_ALBUM,
  IDS_FAILED_SHARE_ALBUM,
  IDS_FAILED_DELETE_PHOTOS,
  IDS_FAILED_MOVE_PHOTOS,
  IDS_FAILED_CHANGE_PHOTO,
  IDS_FAILED_ADD_CONTACT,
  IDS_FAILED_CHANGE_CONTACT,
  IDS_FAILED_DELETE_CONTACT,
  // The photo cache's notices: its database set aside and made anew (%1:
  // the file kept), the queued uploads carried over (%1: how many) or lost
  // (%1: their names; %1: how many more), and work that could not be kept
  // (at exit, or from the last run) by kind (%1: names or a count).
  IDS_CACHE_NOTICE_TITLE,
  IDS_CACHE_SET_ASIDE_TEXT,
  IDS_CACHE_SET_ASIDE_NO_ROOM,
  IDS_CACHE_UPLOADS_KEPT,
  IDS_CACHE_UPLOADS_WAITING,
  IDS_CACHE_UPLOADS_LOST,
  IDS_CACHE_UPLOADS_UNNAMED,
  IDS_CACHE_UPLOADS_UNNAMED_ONLY,
  IDS_CACHE_CHANGES_LOST,
  IDS_CACHE_CHANGES_UNKNOWN,
  IDS_CACHE_UPLOADS_UNREADABLE,
  IDS_CACHE_NOT_KEPT_AT_EXIT,
  IDS_CACHE_NOT_KEPT_LAST_RUN,
  IDS_CACHE_KEPT_FILE_DAMAGED,
  IDS_CACHE_KEPT_FILE_LOST,
  IDS_CACHE_KEPT_FILE_UNKNOWN,
  IDS_CACHE_CANNOT_STORE,
  IDS_CACHE_IMPORTS_WAIT,
  IDS_CACHE_NOT_KEPT_PHOTOS,
  IDS_CACHE_NOT_KEPT_ALBUMS,
  IDS_CACHE_NOT_KEPT_EXPORTS,
  IDS_CACHE_NOT_KEPT_OTHER,
  // Between the names of a list, and after a list cut short (%1: how many
  // are not named).
  IDS_NAME_LIST_SEPARATOR,
  IDS_NAME_LIST_MORE,
  // "profile.json" that cannot be read, asked before the data folder is
  // chosen: the text (%1: the file; %2: why), the folder it names (%1) or
  // that none can be made out, why by kind, and the answers.
  IDS_PROFILE_UNREADABLE_TEXT,
  IDS_PROFILE_UNREADABLE_NAMES,
  IDS_PROFILE_UNREADABLE_NAMES_NONE,
  IDS_PROFILE_UNREADABLE_NOT_A_FILE,
  IDS_PROFILE_UNREADABLE_TOO_LARGE,
  IDS_PROFILE_UNREADABLE_CANNOT_READ,
  IDS_PROFILE_UNREADABLE_NOT_SETTINGS,
  IDS_PROFILE_USE_NAMED_FOLDER,
  IDS_PROFILE_CHOOSE_AGAIN,
  IDS_PROFILE_QUIT,
  // --- Account pages, their widgets and dialogs ---
  // Account pages: the page title, the form captions, links and buttons.
  IDS_ACCOUNT_TITLE,
  IDS_ACCOUNT_DIALOG_TITLE,
  IDS_ACCOUNT_EMAIL_LOGIN_CAPTION,
  IDS_ACCOUNT_PHONE_LOGIN_CAPTION,
  IDS_ACCOUNT_LOGIN_CAPTION,
  IDS_ACCOUNT_CHANGE_PASSWORD,
  IDS_ACCOUNT_NICKNAME_CAPTION,
  IDS_ACCOUNT_GENDER_CAPTION,
  IDS_ACCOUNT_MALE,
  IDS_ACCOUNT_FEMALE,
  IDS_ACCOUNT_MOBILE_CAPTION,
  IDS_ACCOUNT_ADD_MOBILE,
  IDS_ACCOUNT_EMAIL_CAPTION,
  IDS_ACCOUNT_ADD_EMAIL,
  IDS_ACCOUNT_SERVICE_ID_CAPTION,
  IDS_ACCOUNT_SAVE,
  IDS_ACCOUNT_VERIFY,
  IDS_ACCOUNT_MANAGE,
  IDS_ACCOUNT_SOURCE_CAPTION,
  IDS_ACCOUNT_PARTNER_EMAIL_CAPTION,
  IDS_ACCOUNT_VERIFY_EMAIL,
  IDS_ACCOUNT_VERIFY_MOBILE,
  // The account-source names of the partner services (also sent in profiles).
  IDS_ACCOUNT_SOURCE_KORVEX,
  IDS_ACCOUNT_SOURCE_OWN,
  IDS_ACCOUNT_SOURCE_MIRVEL,
  // The faces of the account buttons' font.
  IDS_ACCOUNT_BUTTON_FACE,
  IDS_ACCOUNT_BUTTON_FALLBACK_FACE,
  // Account page tips.
  IDS_ACCOUNT_NICKNAME_TOO_LONG,
  IDS_ACCOUNT_SAVING,
  IDS_ACCOUNT_SAVED,
  IDS_ACCOUNT_SAVE_FAILED,
  IDS_ACCOUNT_DOWNLOAD_FAILED,
  IDS_AVATAR_UPDATE_FAILED,
  IDS_AVATAR_BAD_FORMAT,
  IDS_AVATAR_UPDATED,
  IDS_AVATAR_DOWNLOAD_FAILED,
  // Account widgets: the avatar editor, the storage-space view, the
  // back-home header. The space texts are formats (%1 used, %2 total).
  IDS_AVATAR_CHANGE,
  IDS_AVATAR_CHANGING,
  IDS_AVATAR_FILE_FILTER,
  IDS_SPACE_CAPTION,
  IDS_SPACE_INITIAL_FORMAT,
  IDS_SPACE_USED_FORMAT,
  IDS_SPACE_EXPAND,
  IDS_BACK_HOME,
  // The change-password dialog.
  IDS_PASSWORD_OLD_CAPTION,
  IDS_PASSWORD_NEW_CAPTION,
  IDS_PASSWORD_REPEAT_CAPTION,
  IDS_PASSWORD_CONFIRM,
  IDS_PASSWORD_EMPTY,
  IDS_PASSWORD_ILLEGAL,
  IDS_PASSWORD_LENGTH,
  IDS_PASSWORD_MISMATCH,
  IDS_PASSWORD_UNCHANGED,
  IDS_PASSWORD_CHANGING,
  IDS_PASSWORD_CHANGED,
  IDS_PASSWORD_CHANGE_FAILED,
  // The verify-e-mail dialog.
  IDS_VERIFY_ACCOUNT_CAPTION,
  IDS_VERIFY_EMAIL_CAPTION,
  IDS_VERIFY_SEND_MAIL,
  IDS_VERIFY_CODE_CAPTION,
  IDS_VERIFY_EMAIL_EMPTY,
  IDS_VERIFY_EMAIL_INVALID,
  IDS_VERIFY_CODE_REQUESTING,
  IDS_VERIFY_CODE_SENT,
  IDS_VERIFY_CODE_SEND_FAILED,
  IDS_VERIFY_CODE_TOO_OFTEN,
  IDS_VERIFY_EMAIL_TAKEN,
  IDS_VERIFY_CODE_EMPTY,
  IDS_VERIFY_CODE_INVALID,
  IDS_VERIFY_VERIFYING,
  IDS_VERIFY_DONE,
  IDS_VERIFY_FAILED,
  IDS_VERIFY_CODE_REJECTED,
  IDS_VERIFY_SERVER_ERROR,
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
  // Shown while a log-in waits for the service.
  IDS_LOGIN_SIGNING_IN,
  IDS_LOGIN_STATUS_SERVER_ERROR,
  IDS_LOGIN_STATUS_SECURITY_ERROR,
  IDS_LOGIN_STATUS_WRONG_PASSWORD,
  IDS_LOGIN_STATUS_CLOCK_WRONG,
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
  // One line of the list: a reason (%1) and the file's path (%2).
  IDS_UNSUPPORTED_FILES_LINE,
  // Why a file was not imported, beside the task texts of the importer's
  // codes 1 to 3: nothing at the path, a file of 0 bytes, not a regular
  // file, a picture whose data is cut off or broken, any other reason.
  IDS_IMPORT_REFUSED_NOT_FOUND,
  IDS_IMPORT_REFUSED_EMPTY,
  IDS_IMPORT_REFUSED_NOT_REGULAR,
  IDS_IMPORT_REFUSED_DAMAGED,
  IDS_IMPORT_REFUSED_OTHER,
  // The remark dialog.
  IDS_REMARK_TITLE,
  IDS_REMARK_PLACEHOLDER,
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
  IDS_LEFT_PANEL_NO_OWN_ALBUMS,
  IDS_LEFT_PANEL_NO_FRIEND_ALBUMS,
  // Under the album lists until the first synchronisation completed.
  IDS_LEFT_PANEL_ALBUMS_SYNCING,
  // While a failed one waits for the network, or for the service to answer
  // well again.
  IDS_LEFT_PANEL_ALBUMS_WAITING,
  IDS_LEFT_PANEL_ALBUMS_CANNOT_STORE,
  IDS_LEFT_PANEL_ALBUMS_SERVICE_WAITING,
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
  // In place of the placeholder until a synchronisation completed, and
  // while a failed one waits to start again (for the network, or for the
  // service to answer well again).
  IDS_ALBUMS_SYNCING,
  IDS_ALBUMS_CANNOT_STORE,
  IDS_ALBUMS_SYNC_WAITING,
  IDS_ALBUMS_SYNC_SERVICE_WAITING,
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
  IDS_TASK_STOPPED,
  IDS_TASK_EMPTY,
  // Over the tiles while a transfer waits to be tried again: for the
  // network, or for the service to answer well again.
  IDS_TASK_WAITING_FOR_NETWORK,
  IDS_TASK_WAITING_ONES_FOR_NETWORK,
  IDS_TASK_WAITING_FOR_SERVICE,
  IDS_TASK_WAITING_ONES_FOR_SERVICE,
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
  // Why a download failed: its original could not be fetched, its file
  // could not be written (for no reason told below), the disk is full, the
  // folder may not be written, the folder is gone.
  IDS_TASK_EXPORT_ERROR_DOWNLOAD,
  IDS_TASK_EXPORT_ERROR_SAVE,
  IDS_TASK_EXPORT_ERROR_DISK_FULL,
  IDS_TASK_EXPORT_ERROR_READ_ONLY,
  IDS_TASK_EXPORT_ERROR_FOLDER_GONE,
  // An album export's summary of its failed photos: how many ("%1").
  IDS_TASK_EXPORT_SUMMARY,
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
  // --- Photo detail: the image view, the thumbnail strip, the EXIF panel and
  // the note editor ---
  IDS_PHOTO_PREVIOUS,
  IDS_PHOTO_NEXT,
  IDS_EXIF_TITLE,
  IDS_EXIF_NAME,
  IDS_EXIF_SIZE,
  IDS_EXIF_MAKE,
  IDS_EXIF_MODEL,
  IDS_EXIF_TIME,
  IDS_EXIF_FILE_TIME,
  IDS_EXIF_ORIENTATION,
  IDS_EXIF_EXPOSURE_PROGRAM,
  IDS_EXIF_SHUTTER,
  IDS_EXIF_FOCAL_LENGTH,
  IDS_EXIF_MILLIMETRES,
  // The size ("%1 × %2"), after a shutter time, before an f-number.
  IDS_EXIF_SIZE_FORMAT,
  IDS_EXIF_SECONDS,
  IDS_EXIF_APERTURE_PREFIX,
  IDS_EXIF_35MM_EQUIVALENT,
  IDS_EXIF_APERTURE,
  IDS_EXIF_ISO,
  IDS_EXIF_EXPOSURE_BIAS,
  IDS_EXIF_FLASH,
  IDS_EXIF_METERING,
  IDS_EXIF_WHITE_BALANCE,
  IDS_EXIF_LONGITUDE,
  IDS_EXIF_LATITUDE,
  IDS_EXIF_EAST,
  IDS_EXIF_WEST,
  IDS_EXIF_NORTH,
  IDS_EXIF_SOUTH,
  IDS_EXIF_UNKNOWN,
  IDS_EXIF_OTHER,
  IDS_EXIF_PROGRAM_MANUAL,
  IDS_EXIF_PROGRAM_NORMAL,
  IDS_EXIF_PROGRAM_APERTURE,
  IDS_EXIF_PROGRAM_SHUTTER,
  IDS_EXIF_PROGRAM_ACTION,
  IDS_EXIF_PROGRAM_PORTRAIT,
  IDS_EXIF_PROGRAM_LANDSCAPE,
  IDS_EXIF_FLASH_NONE,
  IDS_EXIF_FLASH_FIRED,
  IDS_EXIF_METERING_AVERAGE,
  IDS_EXIF_METERING_CENTRE,
  IDS_EXIF_METERING_SPOT,
  IDS_EXIF_METERING_MULTI_SPOT,
  IDS_EXIF_METERING_PATTERN,
  IDS_EXIF_METERING_PARTIAL,
  IDS_EXIF_WB_AUTO,
  IDS_EXIF_WB_MANUAL,
  IDS_PHOTO_BACK_TO_ALBUM,
  IDS_PHOTO_CLOSE,
  IDS_PHOTO_DOWNLOAD,
  IDS_PHOTO_ROTATE,
  IDS_PHOTO_ADD_NOTE,
  IDS_PHOTO_BEST_SIZE,
  IDS_PHOTO_ACTUAL_SIZE,
  IDS_PHOTO_TITLE_SHARED_SUFFIX,
  IDS_PHOTO_TITLE_OWN,
  // The photo view when the photo's picture could not be had.
  IDS_PHOTO_LOAD_FAILED,
  // --- Photo list page ---
  IDS_PHOTOS_NOTE,
  IDS_PHOTOS_SELECT_ALL,
  IDS_PHOTOS_SET_COVER,
  IDS_PHOTOS_TITLE_OTHERS,
  IDS_PHOTOS_COUNT,
  IDS_PHOTOS_COUNT_SHARED,
  IDS_PHOTOS_EMPTY_LINK,
  IDS_PHOTOS_EMPTY,
  IDS_PHOTOS_DELETE_TEXT,
  IDS_PHOTOS_REFUSE_TITLE,
  IDS_PHOTOS_REFUSE_TEXT,

  // Not a text: the number of names above.
  UI_TEXT_COUNT
};

// The text named `id`; an empty string for a value outside the table.
QString UiText(UiTextId id);

#endif  // BRINDLE_GUI_THEMES_UI_TEXTS_H_
