#ifndef TESTS_GUI_COMMON_TEST_THEME_H_
#define TESTS_GUI_COMMON_TEST_THEME_H_

#include "brindle/gui/themes/brindle_theme_provider.h"

// The theme provider the tests hand to what they build: the program's, the
// one the shell's composition root hands the pages, so that a view a test
// makes and a page the program makes draw the same images (and a test
// marker set on it reaches both). The one place a test looks it up.
inline BrindleThemeProvider& ProgramTestTheme() { return *BrindleThemeProvider::GetInstance(); }

#endif  // TESTS_GUI_COMMON_TEST_THEME_H_
