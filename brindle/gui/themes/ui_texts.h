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
  IDS_EXIF_ORIENTATION,
  IDS_EXIF_EXPOSURE_PROGRAM,
  IDS_EXIF_SHUTTER,
  IDS_EXIF_FOCAL_LENGTH,
  IDS_EXIF_MILLIMETRES,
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
  IDS_PHOTO_NOTE_TITLE,
  IDS_PHOTO_BACK_TO_ALBUM,
  IDS_PHOTO_CLOSE,
  IDS_PHOTO_DOWNLOAD,
  IDS_PHOTO_ROTATE,
  IDS_PHOTO_ADD_NOTE,
  IDS_PHOTO_BEST_SIZE,
  IDS_PHOTO_ACTUAL_SIZE,
  IDS_PHOTO_TITLE_SHARED_SUFFIX,
  IDS_PHOTO_TITLE_OWN,

  // Not a text: the number of names above.
  UI_TEXT_COUNT
};

// The text named `id`; an empty string for a value outside the table.
QString UiText(UiTextId id);

#endif  // BRINDLE_GUI_THEMES_UI_TEXTS_H_
