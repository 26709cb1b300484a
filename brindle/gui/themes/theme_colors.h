#ifndef BRINDLE_GUI_THEMES_THEME_COLORS_H_
#define BRINDLE_GUI_THEMES_THEME_COLORS_H_

#include <QRgb>

// Every colour the controls and pages paint, as ARGB (0xAARRGGBB, QRgb).
// Code names these constants and writes no colour value of its own; a QColor
// is QColor::fromRgba(kName).
//
// Adding a colour: one line below, in the group of its control or page,
// named after what it colours (kTipTextColor, not kBrown). A colour that two
// places share on purpose (the same list look) is one constant; an equal
// value that only happens to match gets its own name.

// Buttons (BitmapButton and the check boxes built on it).
inline constexpr QRgb kButtonTextColor = 0xff303030;
inline constexpr QRgb kButtonDisabledTextColor = 0xff787878;

// Links: the colour while pressed (the others follow the palette).
inline constexpr QRgb kLinkPressedColor = 0xffc80000;

// The grey labels of message rows.
inline constexpr QRgb kMessageRowLabelColor = 0xff969696;

// The timed tip's text.
inline constexpr QRgb kTimedTipTextColor = 0xff625135;

// Text lists: the simple list and the tree rows.
inline constexpr QRgb kListTextColor = 0xff242424;
inline constexpr QRgb kListSelectedBackground = 0xffe0f9fe;
inline constexpr QRgb kListHotBackground = 0xffeefcff;

// Skinned tree rows (the left panel).
inline constexpr QRgb kSkinnedTreeTextColor = 0xff000000;
inline constexpr QRgb kSkinnedTreeSelectedTextColor = 0xffffffff;

// What CropToFitBitmap centres a picture smaller than the target on.
inline constexpr QRgb kCropMatteColor = 0xffffffff;

// --- Shared pieces of the pages: the tip bubble and the empty-list placeholder.
// The tip bubble's text by kind.
inline constexpr QRgb kTipSuccessTextColor = 0xff333333;
inline constexpr QRgb kTipErrorTextColor = 0xff625135;
inline constexpr QRgb kTipProgressTextColor = 0xff60728e;
// The empty-list placeholder: its message when the page names no colour, and
// its link button's text.
inline constexpr QRgb kEmptyTipDefaultTextColor = 0xffffffff;
inline constexpr QRgb kEmptyTipLinkTextColor = 0xffffffff;

// --- Page container, in-window dialogs and message boxes ---
// The page area behind the pages.
inline constexpr QRgb kPageContainerBackground = 0xffffffff;
// The translucent veil over the window behind an in-window dialog.
inline constexpr QRgb kDialogVeilColor = 0xc8323232;
// In-window dialogs: the title, the OK and Cancel labels, the separator.
inline constexpr QRgb kDialogTitleColor = 0xffffffff;
inline constexpr QRgb kDialogButtonTextColor = 0xffffffff;
inline constexpr QRgb kDialogSeparatorColor = 0xffcccccc;

// --- Photo detail ---
// The EXIF panel's labels and values.
inline constexpr QRgb kExifTextColor = 0xff898989;
// The photo note editor's title and its separator line.
inline constexpr QRgb kPhotoNoteTitleColor = 0xffffffff;
inline constexpr QRgb kPhotoNoteSeparatorColor = 0xffcccccc;
// The photo detail's title text and its toolbar's translucent background.
inline constexpr QRgb kPhotoTitleTextColor = 0xff999997;
inline constexpr QRgb kPhotoToolbarBackground = 0x99000000;

#endif  // BRINDLE_GUI_THEMES_THEME_COLORS_H_
