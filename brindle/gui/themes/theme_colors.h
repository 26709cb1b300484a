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
// The one-line notice of a page whose contents are on their way or wait for
// the service (the album pages, the task page): quieter than the placeholder.
inline constexpr QRgb kPageNoticeTextColor = 0xffc8c8c8;

// --- Page container, in-window dialogs and message boxes ---
// The page area behind the pages.
inline constexpr QRgb kPageContainerBackground = 0xffffffff;
// The translucent veil over the window behind an in-window dialog.
inline constexpr QRgb kDialogVeilColor = 0xc8323232;
// In-window dialogs: the title, the OK and Cancel labels, the separator.
inline constexpr QRgb kDialogTitleColor = 0xffffffff;
// Captions and list texts on a dialog's white body ("搜索联系人", the contact
// search's rows).
inline constexpr QRgb kDialogLabelTextColor = 0xff333333;
inline constexpr QRgb kDialogButtonTextColor = 0xffffffff;
inline constexpr QRgb kDialogSeparatorColor = 0xffcccccc;
// A dialog window of its own in the program's look (the update notice, the
// cache folder's choice): its white body; texts in kDialogLabelTextColor.
inline constexpr QRgb kDialogBodyColor = 0xffffffff;
// Behind the skin of a dialog in a window of its own, where its rounded
// corners leave the window's own pixels.
inline constexpr QRgb kDialogEdgeColor = 0xff8a8a8a;

// --- Home page ---
// The section titles (最新动态, 新手任务, 空间信息).
inline constexpr QRgb kHomeTitleTextColor = 0xffffffff;
// The task hint and the storage figures.
inline constexpr QRgb kHomeHintTextColor = 0xff969696;
// The news rows' links and the storage panel's link, normal and highlighted.
inline constexpr QRgb kHomeLinkColor = 0xffe39545;
// --- Account pages, their widgets and dialogs ---
// Captions and values of the account forms and dialogs, the radio buttons'
// text, the space view's texts.
inline constexpr QRgb kAccountLabelColor = 0xffffffff;
// The account pages' links (normal and highlighted).
inline constexpr QRgb kAccountLinkColor = 0xffe39545;
// The left border line of the account forms and the space view.
inline constexpr QRgb kAccountBorderColor = 0xff414141;
// The text of the blue account buttons ("保存", "确认", "验证"): opaque white.
inline constexpr QRgb kAccountButtonTextColor = 0xffffffff;
// Dark text: the phone form's nickname field, the verify-e-mail dialog's
// fields, its send button and its code caption.
inline constexpr QRgb kAccountDarkTextColor = 0xff333333;
// The avatar link while an avatar change or download runs.
inline constexpr QRgb kAvatarLinkBusyColor = 0xffb4b4b4;
// The back-home header: its button's text, the title alone or beside a
// subtitle, the subtitle.
inline constexpr QRgb kBackHomeButtonTextColor = 0xffffffff;
inline constexpr QRgb kBackHomeTitleColor = 0xffffffff;
// Dimmed, yet read at 4.5:1 on the header band.
inline constexpr QRgb kBackHomeDimmedTitleColor = 0xffb0b0b0;
inline constexpr QRgb kBackHomeSubtitleColor = 0xffffffff;
// --- Login view, top bar, About box, unsupported-files notice, remark dialog
// The login view's title (drawn opaque) and its tabs' labels.
inline constexpr QRgb kLoginTitleColor = 0xffffffff;
inline constexpr QRgb kLoginTabTextColor = 0xff000000;
// The login forms: field text, the field labels, the check boxes, the links.
inline constexpr QRgb kLoginFieldTextColor = 0xff333333;
inline constexpr QRgb kLoginLabelColor = 0xff666666;
inline constexpr QRgb kLoginCheckBoxTextColor = 0xff333333;
// The form's links ("注册帐号", "找回密码"): a link's blue on the white card.
inline constexpr QRgb kLoginLinkColor = 0xff1a6ec4;
inline constexpr QRgb kLoginLinkHighlightedColor = 0xff0d4a8a;
// The top bar: the user's name and the two links.
inline constexpr QRgb kTopBarNameColor = 0xffffffff;
inline constexpr QRgb kTopBarLinkColor = 0xffbfbfbf;
inline constexpr QRgb kTopBarLinkHighlightedColor = 0xffdcdcdc;
// The About box: its lines and its feedback link.
inline constexpr QRgb kAboutTextColor = 0xff666666;
inline constexpr QRgb kAboutLinkColor = 0xff2aaae1;
inline constexpr QRgb kAboutLinkHighlightedColor = 0xffff6600;
// The unsupported-files notice: the number of files and the list's ground.
inline constexpr QRgb kNoticeCountColor = 0xff1ca5e0;
inline constexpr QRgb kNoticeTextColor = 0xff000000;
inline constexpr QRgb kNoticeListBackground = 0xffffffff;
// The remark dialog's text.
inline constexpr QRgb kRemarkTextColor = 0xff666666;
// --- The main window, the left panel and the push-message bar ---
// The photo overlay's background until its own views cover it.
inline constexpr QRgb kPhotoOverlayGradientTop = 0xffffff80;
inline constexpr QRgb kPhotoOverlayGradientBottom = 0xff80ffff;
// The push-message bar: message text, the album link in it, the bar's links
// (normal, highlighted, disabled) and the separator between them.
// Each reads at 4.5:1 or better on the bar's cream band.
inline constexpr QRgb kMessageBarTextColor = 0xff5c5647;
inline constexpr QRgb kMessageBarAlbumLinkColor = 0xffa64b00;
inline constexpr QRgb kMessageBarLinkColor = 0xff5a5434;
inline constexpr QRgb kMessageBarLinkHighlightedColor = 0xffa64b00;
inline constexpr QRgb kMessageBarLinkDisabledColor = 0xffdcdcdc;
inline constexpr QRgb kMessageBarSeparatorColor = 0xff6f6858;
// The left panel's entry titles (selected plain entry / any other) and the
// counters on their badges.
inline constexpr QRgb kLeftPanelSelectedTextColor = 0xffffffff;
inline constexpr QRgb kLeftPanelTextColor = 0xff000000;
inline constexpr QRgb kLeftPanelCounterTextColor = 0xffffffff;
// The line under the album lists while the albums are on their way: dark
// enough to read on the panel's light ground (5:1), however long the albums
// take to come.
inline constexpr QRgb kLeftPanelNoticeTextColor = 0xff666666;
// The rename dialog: its label and field text, its buttons' text and title.
inline constexpr QRgb kRenameAlbumTextColor = 0xff666666;
inline constexpr QRgb kRenameAlbumButtonTextColor = 0xffffffff;
inline constexpr QRgb kRenameAlbumTitleColor = 0xffffffff;
// --- Album pages: grid items, title bars, share dialog ---
inline constexpr QRgb kAlbumItemNameColor = 0xffffffff;
inline constexpr QRgb kPhotoItemNameColor = 0xffd2d2d2;
inline constexpr QRgb kPhotoItemNameSelectedColor = 0xffffffff;
inline constexpr QRgb kAlbumItemHoverShade = 0x80000000;
inline constexpr QRgb kPhotoItemHoverShade = 0x99000000;
inline constexpr QRgb kTitleTextColor = 0xffffffff;
inline constexpr QRgb kTitleSubTextColor = 0xffbcbcbc;
inline constexpr QRgb kTitleLinkColor = 0xffffffff;
inline constexpr QRgb kTitleLinkDisabledColor = 0xff333333;
inline constexpr QRgb kTitleLinkHighlightedColor = 0xffbcbcbc;
inline constexpr QRgb kPageButtonTextColor = 0xffffffff;
inline constexpr QRgb kShareListCaptionColor = 0xff000000;
inline constexpr QRgb kShareInviteLinkColor = 0xff0084ff;
// --- Task page and contacts pages ---
// The page header's white button texts and titles.
inline constexpr QRgb kPageHeaderTextColor = 0xffffffff;
// Task tiles: the photo's name, the dark caption strip over the thumbnail.
inline constexpr QRgb kTaskNameColor = 0xffb4b4b6;
// Dark enough that the waiting text, the percentage and the cancel button
// read on it over the lightest photo.
inline constexpr QRgb kTaskCaptionStripColor = 0xd0000000;
// A tile's status area: the waiting text, the error text, the progress bar's
// track and fill (the fill colour also draws the percentage).
inline constexpr QRgb kTaskWaitingTextColor = 0xffc4c4c4;
inline constexpr QRgb kTaskErrorTextColor = 0xffffffff;
inline constexpr QRgb kTaskProgressTrackColor = 0xffffffff;
inline constexpr QRgb kTaskProgressColor = 0xff8dbc20;
// A failed upload's 重试 and 清除 labels.
inline constexpr QRgb kTaskActionTextColor = 0xffcccccc;
// Contact rows: the grey labels, the white labels and action texts of a hot
// or selected row, the line under each row.
inline constexpr QRgb kContactRowTextColor = 0xff969696;
inline constexpr QRgb kContactRowHotTextColor = 0xffffffff;
inline constexpr QRgb kContactRowLineColor = 0xff232426;
// The contacts placeholder's message; the delete question's text.
inline constexpr QRgb kContactEmptyTextColor = 0xff333333;
inline constexpr QRgb kContactDeleteTextColor = 0xff666666;
// --- Photo detail ---
// The EXIF panel's labels and values.
inline constexpr QRgb kExifTextColor = 0xff898989;
// The photo detail's title text and its toolbar's translucent background.
inline constexpr QRgb kPhotoTitleTextColor = 0xff999997;
inline constexpr QRgb kPhotoToolbarBackground = 0x99000000;
// The photo view's message when the picture could not be had.
inline constexpr QRgb kPhotoLoadFailedTextColor = 0xff999997;

#endif  // BRINDLE_GUI_THEMES_THEME_COLORS_H_
