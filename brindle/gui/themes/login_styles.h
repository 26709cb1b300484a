#ifndef BRINDLE_GUI_THEMES_LOGIN_STYLES_H_
#define BRINDLE_GUI_THEMES_LOGIN_STYLES_H_

#include <QRect>

// Where the login view and its forms place their children, in
// device-independent pixels.

// A login form: the picture at the left, the two fields at the right.
struct LoginFormStyle {
  QRect picture;
  QRect login_field;
  QRect password_field;
};
inline constexpr LoginFormStyle kLoginFormStyle = {
    {0, 0, 255, 205}, {270, 29, 190, 28}, {270, 65, 190, 28}};

// The login view: the panel in the view, the tabs and the forms inside the
// panel's border.
struct LoginViewStyle {
  QRect panel;
  int panel_border;  // the tabs' and the forms' left, inside the panel's
};
inline constexpr LoginViewStyle kLoginViewStyle = {{125, 152, 480, 272}, 1};

#endif  // BRINDLE_GUI_THEMES_LOGIN_STYLES_H_
