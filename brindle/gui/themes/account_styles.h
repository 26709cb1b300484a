#ifndef BRINDLE_GUI_THEMES_ACCOUNT_STYLES_H_
#define BRINDLE_GUI_THEMES_ACCOUNT_STYLES_H_

// Where the account pages' parts and dialogs place their children, in
// device-independent pixels (the pages themselves are in page_styles.h).

// The header band of the account pages: the back button at the left, the
// title and the subtitle after it, both a little above the band's middle.
struct BackHomeHeaderStyle {
  int title_gap;  // between the back button and the title, and before the subtitle
  int text_lift;  // the texts' rise above the band's middle
};
inline constexpr BackHomeHeaderStyle kBackHomeHeaderStyle = {5, 2};

// A form of the account pages and dialogs: a text field stands this much
// higher than its row's caption.
struct AccountFormStyle {
  int field_lift;
};
inline constexpr AccountFormStyle kOwnAccountFormStyle = {3};

// The change-password and verify-email dialogs: the header band across the
// top, the tip line below it, then the form.
struct AccountDialogStyle {
  int header_height;
  int tip_x;
  int tip_y;
  int tip_side_slack;  // the tip's width: the dialog's less this
  int field_lift;      // a field above its caption's row
};
inline constexpr AccountDialogStyle kChangePasswordStyle = {32, 5, 37, 10, 3};
inline constexpr AccountDialogStyle kVerifyEmailStyle = {32, 5, 37, 10, 3};

// The space line: the caption at the left of the bar, a pixel lower.
struct SpaceInfoStyle {
  int caption_top;
};
inline constexpr SpaceInfoStyle kSpaceInfoStyle = {1};

#endif  // BRINDLE_GUI_THEMES_ACCOUNT_STYLES_H_
