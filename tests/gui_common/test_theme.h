#ifndef TESTS_GUI_COMMON_TEST_THEME_H_
#define TESTS_GUI_COMMON_TEST_THEME_H_

#include "brindle/gui/themes/brindle_theme_provider.h"

// The theme provider a test hands to what it builds without a program root
// (kit controls, painters, lone views): one per test program, made on first
// use and never destroyed (its pixmaps must not outlive the application).
// Views made from a test root's page context take the root's theme instead.
inline BrindleThemeProvider& TestTheme() {
  static BrindleThemeProvider* const theme = new BrindleThemeProvider;
  return *theme;
}

#endif  // TESTS_GUI_COMMON_TEST_THEME_H_
